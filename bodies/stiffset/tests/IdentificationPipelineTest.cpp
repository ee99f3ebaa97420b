// Identifier, identification refiner and orientation refiner together, over
// seeded frames of noisy, partly hidden bodies among stray points.
#include <gtest/gtest.h>
#include <log4cplus/logger.h>

#include <cstdio>
#include <random>

#include "bodies/stiffset/IdentificationRefiner.h"
#include "bodies/stiffset/Identifier.h"
#include "bodies/stiffset/OrientationRefiner.h"
#include "bodies/stiffset/Stiffset.h"
#include "library/processing/math/Random.h"
#include "testing/RigidBodyScenes.h"

namespace {

using Rb::Stiffset;
using testsupport::BodyFrame;
using testsupport::FrameSettings;
using Bodies = std::vector<boost::shared_ptr<Stiffset>>;
using Couples = std::map<int, int>;

constexpr double kThreshold = 0.3;  // identifier tolerance, mm
// Distances of a body differ by more than the tolerance and the noise: no
// pair of targets can be taken for another.
constexpr double kDistinct = 0.45;

// Quiet loggers: the frames are many.
class QuietStiffset {
public:
    QuietStiffset() : _logger(log4cplus::Logger::getInstance("Stiffset"))
    {
        _logger.setLogLevel(log4cplus::WARN_LOG_LEVEL);
    }
    ~QuietStiffset() { _logger.setLogLevel(log4cplus::NOT_SET_LOG_LEVEL); }

private:
    log4cplus::Logger _logger;
};

// Every couple names its own point, or none.
::testing::AssertionResult rightOrNone(const Couples& couples, const BodyFrame& frame)
{
    for (const auto& c : couples)
        if (c.second != -1 && frame.truth.at(c.second) != c.first)
            return ::testing::AssertionFailure()
                   << "target " << c.first << " given point " << c.second << ", which is "
                   << frame.truth.at(c.second);
    return ::testing::AssertionSuccess();
}

struct Outcome {
    bool identified = false;
    std::size_t proposed = 0;
    Couples chosen;
};

// The identifier's own proposals are checked too when `proposalsRight`.
Outcome identifyFrame(Bodies& bodies, BodyFrame& frame, bool proposalsRight)
{
    Outcome outcome;
    if (frame.points.size() < 3) return outcome;  // nothing to identify from
    Rb::Identifier identifier;
    identifier.setDistThreshold(kThreshold);
    identifier.initFromEstmTargets(frame.pointers());
    identifier.initFromNominalTargets(&bodies);
    identifier.doIt();
    std::vector<Couples> proposals;
    identifier.getIdentifiedCouples(0, proposals);
    outcome.proposed = identifier.getNbSolutions(0);
    if (proposalsRight) {
        for (const auto& p : proposals) EXPECT_TRUE(rightOrNone(p, frame)) << "identifier";
    }

    Rb::IdentificationRefiner refiner;
    refiner.setDistThreshold(kThreshold);
    refiner.setEstmTargets(frame.pointers());
    refiner.setRbs(bodies);
    refiner.setRetroProjLines(frame.lines);
    refiner.setSolution({proposals});
    std::vector<Couples> chosen;
    std::vector<Rb::RBEval> evals(1);
    if (!refiner.refine(chosen, evals)) {
        for (const auto& c : chosen[0]) EXPECT_EQ(c.second, -1);
        EXPECT_FALSE(evals[0].isSolValid());
        return outcome;
    }
    EXPECT_TRUE(rightOrNone(chosen[0], frame)) << "identification refiner";

    Rb::OrientationRefiner orientation;
    orientation.setRbs(bodies);
    orientation.addSolution(chosen);
    orientation.setRetroProjLines(frame.lines);
    std::vector<Couples> refined;
    outcome.identified = orientation.refine(refined, evals);
    EXPECT_TRUE(rightOrNone(refined[0], frame)) << "orientation refiner";
    outcome.chosen = refined[0];
    return outcome;
}

TEST(IdentificationPipeline, NeverAWrongAssignmentOverSeededFrames)
{
    QuietStiffset quiet;
    std::mt19937 random(2024);
    int frames = 0, identifiable = 0, identified = 0, complete = 0, strays = 0;
    for (int b = 0; b < 40; ++b) {
        const int n = 4 + b % 7;
        Bodies bodies{
            testsupport::makeIdentifiableBody(random, "B" + std::to_string(b), n, 300, kDistinct)};
        const bool detectFirst = b % 4 == 3;
        if (detectFirst) bodies[0]->setListTargetsToDetect({1});
        std::uniform_int_distribution<int> hidden(0, n - 2), stray(0, 6);
        for (int f = 0; f < 25; ++f, ++frames) {
            SCOPED_TRACE("body " + std::to_string(b) + " frame " + std::to_string(f));
            FrameSettings settings;
            settings.hidden = hidden(random);
            settings.stray = stray(random);
            BodyFrame frame = testsupport::makeFrame(random, *bodies[0], settings);
            strays += static_cast<int>(frame.points.size()) - frame.visible;
            const Outcome outcome = identifyFrame(bodies, frame, true);
            bool detectSeen = true;
            if (detectFirst)
                detectSeen =
                    std::find(frame.truth.begin(), frame.truth.end(), 1) != frame.truth.end();
            if (frame.visible >= 3 && detectSeen)
                ++identifiable;
            else
                EXPECT_FALSE(outcome.identified);
            identified += outcome.identified;
            if (outcome.identified) {
                int found = 0;
                for (const auto& c : outcome.chosen) found += c.second != -1;
                complete += found == frame.visible;
            }
        }
    }
    EXPECT_EQ(frames, 1000);
    EXPECT_GT(strays, 2500);  // about three per frame
    // Refusals are allowed, but the bodies are identifiable: nearly all frames
    // with enough targets are identified, most with every visible target.
    EXPECT_GT(identified, identifiable * 9 / 10);
    EXPECT_GT(complete, identified * 8 / 10);
    EXPECT_GT(identifiable, 600);
}

// A seeded Monte Carlo on the numeric library's generator: bodies of 3 to 8
// targets, all seen, among up to six stray points none of which is near a
// target (none mimics one in a triangle). Never a wrong identification, and
// few refusals: about 1 frame in 100 at four targets (a point that three
// nearly aligned others place poorly, twice over), at most 1 in 200 beyond.
TEST(IdentificationPipeline, MonteCarloWithoutStraysNearTargetsRarelyRefuses)
{
    QuietStiffset quiet;
    initRandGene(20261219);
    testsupport::NumericLibraryBits random;
    struct Count {
        int trials = 0, refused = 0;
    };
    std::map<int, Count> counts;
    const std::pair<int, int> runs[] = {{3, 1000}, {4, 2000}, {5, 1000}, {6, 1000}, {8, 500}};
    for (const auto& [n, trials] : runs) {
        Count& c = counts[n];
        Bodies bodies;
        for (int f = 0; f < trials; ++f) {
            if (f % 20 == 0)
                bodies = {testsupport::makeIdentifiableBody(random, "N" + std::to_string(n), n, 300,
                                                            kDistinct)};
            SCOPED_TRACE(std::to_string(n) + " targets, frame " + std::to_string(f));
            FrameSettings settings;
            settings.stray = static_cast<int>(random() % 7);
            BodyFrame frame = testsupport::makeFrame(random, *bodies[0], settings);
            const Outcome outcome = identifyFrame(bodies, frame, true);
            ++c.trials;
            c.refused += !outcome.identified;
        }
    }
    for (const auto& [n, c] : counts) {
        std::printf("%d targets: %d of %d frames refused\n", n, c.refused, c.trials);
        // At most one frame in `per` refused.
        const int per = n == 4 ? 80 : 200;
        if (n >= 4) {
            EXPECT_LE(c.refused * per, c.trials) << n << " targets";
        }
    }
}

// A body that looks the same in several attitudes cannot be identified: the
// identifier offers every attitude, the refiner keeps none.
TEST(IdentificationPipeline, SymmetricBodiesWithoutNormalsAreRefused)
{
    QuietStiffset quiet;
    std::vector<Bodies> shapes;
    {
        boost::shared_ptr<Stiffset> rectangle(new Stiffset("rectangle"));
        rectangle->insertTarget(1, -40, -25, 0);
        rectangle->insertTarget(2, 40, -25, 0);
        rectangle->insertTarget(3, 40, 25, 0);
        rectangle->insertTarget(4, -40, 25, 0);
        boost::shared_ptr<Stiffset> centred(new Stiffset(*rectangle));
        centred->setId("centred");
        centred->insertTarget(5, 0, 0, 0);
        boost::shared_ptr<Stiffset> pentagon(new Stiffset("pentagon"));
        for (int k = 0; k < 5; ++k)
            pentagon->insertTarget(k + 1, 60 * std::cos(0.4 * M_PI * k),
                                   60 * std::sin(0.4 * M_PI * k), 0);
        shapes = {{rectangle}, {centred}, {pentagon}};
    }
    std::mt19937 random(77);
    std::uniform_int_distribution<int> hidden(0, 1), stray(0, 4);
    int offered = 0;
    for (auto& bodies : shapes)
        for (int f = 0; f < 60; ++f) {
            SCOPED_TRACE(bodies[0]->getId() + " frame " + std::to_string(f));
            FrameSettings settings;
            settings.hidden = hidden(random);
            settings.stray = stray(random);
            BodyFrame frame = testsupport::makeFrame(random, *bodies[0], settings);
            const Outcome outcome = identifyFrame(bodies, frame, false);
            EXPECT_FALSE(outcome.identified);
            EXPECT_GE(outcome.proposed, 2u);
            offered += outcome.proposed > 1;
        }
    EXPECT_EQ(offered, 180);
}

}  // namespace
