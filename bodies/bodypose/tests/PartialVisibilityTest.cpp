// Identification of bodies seen in part, among spurious points, on both
// identification paths: the distance identifier with its refiner, and the
// tree identifier. Refusals are allowed; a wrong identification is not.
#include <gtest/gtest.h>
#include <log4cplus/logger.h>

#include <cstdio>
#include <random>

#include "testing/PartialVisibilityScenes.h"

namespace {

constexpr int kFramesPerSize = 2000;
constexpr int kBodiesPerSize = 20;

class Quiet {
public:
    Quiet() : _root(log4cplus::Logger::getRoot()), _level(_root.getLogLevel())
    {
        _root.setLogLevel(log4cplus::WARN_LOG_LEVEL);
    }
    ~Quiet() { _root.setLogLevel(_level); }

private:
    log4cplus::Logger _root;
    log4cplus::LogLevel _level;
};

TEST(PartialVisibility, NoWrongIdentificationOnEitherPath)
{
    Quiet quiet;
    std::mt19937 random(55);
    for (int n = 3; n <= 8; ++n) {
        const auto tally =
            testsupport::partial::run(random, n, kFramesPerSize, kBodiesPerSize);
        std::printf("body of %d targets: wrong %d / %d, refused %.1f %% / %.1f %% "
                    "(distances / tree)\n",
                    n, tally.wrong[0], tally.wrong[1], tally.refusedPercent(0),
                    tally.refusedPercent(1));
        EXPECT_EQ(tally.wrong[0], 0) << "distance identifier, body of " << n;
        EXPECT_EQ(tally.wrong[1], 0) << "tree identifier, body of " << n;
        // Most frames hold a point within 2 mm of a target, often as good a
        // match as the target's own: refused, but not all frames are.
        EXPECT_LT(tally.refused[0], kFramesPerSize * 8 / 10) << n;
        EXPECT_LT(tally.refused[1], kFramesPerSize * 8 / 10) << n;
    }
}

}  // namespace
