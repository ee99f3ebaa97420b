/*
 * Compares the probe direction check, the mean direction and the robust centroid with results the
 * tests work out on their own. The direction check is held against a closed formula over a grid of
 * rotations. The mean and the centroid get small hand-made point sets, with the log captured
 * because some refusals show both in the returned false and in an error record. The centroid cases
 * share one table, whose robust column decides which outputs must be filled and which must be left
 * alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "detection/ProbeDirection.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Random.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::raises;
using testsupport::vec;

const double pdtDeg = 0.017453292519943295;

TEST(CheckProbeDirection, ClosedFormOverRotationsAndAngles)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // About X by a, then about Y by b: |d_z| = |cos a cos b|.
    for (double a : {0.0, 20.0, 45.0, 89.0, 90.0, 135.0, 180.0}) {
        for (double b : {0.0, 30.0, -60.0}) {
            // The angles go in as (0, b, a), so a turns about X and b about Y. The offset 1, 2, 3
            // has no part in the expected value and must not change the answer.
            const MatrixTH pose(0.0, b * pdtDeg, a * pdtDeg, 1, 2, 3);
            const double dz = std::fabs(std::cos(a * pdtDeg) * std::cos(b * pdtDeg));
            for (double maxAngle : {0.0, 10.0, 44.0, 46.0, 80.0, 91.0, 180.0}) {
                // The limit is met when its cosine is no larger than |d_z|. With a = 45 and b = 0,
                // |d_z| is 0.707: 44 degrees gives 0.719 and is refused, 46 gives 0.695 and
                // passes. At 91 and 180 the cosine is negative, so each pose of the grid passes.
                const double lhs = std::cos(maxAngle * pdtDeg);
                EXPECT_EQ(checkProbeDirection(pose, maxAngle), lhs <= dz)
                    << a << " " << b << " " << maxAngle;
            }
            EXPECT_FALSE(checkProbeDirection(pose, nan));
        }
    }
    const MatrixTH identity;
    EXPECT_TRUE(checkProbeDirection(identity, 0.0));
    const MatrixTH facingAway(0.0, 0.0, 180.0 * pdtDeg, 0, 0, 0);
    EXPECT_TRUE(checkProbeDirection(facingAway, 1.0));
    const MatrixTH sideways(0.0, 0.0, 90.0 * pdtDeg, 0, 0, 0);
    EXPECT_FALSE(checkProbeDirection(sideways, 89.9));
    EXPECT_TRUE(checkProbeDirection(sideways, 180.0));
    // The NaN sits in the z-z element. Ordered comparisons with NaN are false, so even 180
    // degrees, which let the sideways pose through, has to refuse this one.
    double nanPose[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, nan, 0, 0, 0, 0, 1};
    EXPECT_FALSE(checkProbeDirection(MatrixTH(nanPose), 180.0));
}

TEST(ComputeMeanDir, MeanAndRefusals)
{
    Vector mean;
    // The third vector is flagged as an outlier, so its length of 9 has no weight: (1, 1, 0) over
    // its norm gives 0.707 twice.
    EXPECT_TRUE(computeMeanDir({vec({1, 0, 0}), vec({0, 1, 0}), vec({0, 0, 9})}, mean,
                               {false, false, true}));
    EXPECT_NEAR(mean[0], std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(mean[1], std::sqrt(0.5), 1e-15);
    EXPECT_EQ(mean[2], 0.0);

    testsupport::LogCapture log("Analyzer");
    EXPECT_FALSE(computeMeanDir({vec({1, 0, 0}), vec({0, 1, 0})}, mean, {true, true}));
    // The refusal also clears the mean left by the call above to three zeros.
    EXPECT_EQ(testsupport::values(mean), std::vector<double>(3, 0.0));
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "computeMeanDir has no Inlier."));
    EXPECT_FALSE(computeMeanDir({vec({0, 0, 1}), vec({0, 0, -1})}, mean, {false, false}));
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "computeMeanDir result norm is 0."));

    EXPECT_TRUE(raises([&] { computeMeanDir({}, mean, {}); },
                       "Can't compute, empty data collection"));
    EXPECT_TRUE(raises([&] { computeMeanDir({vec({0, 0, 1})}, mean, {false, false}); },
                       "Can't compute, dirColl and vOutlier are different sizes"));
}

TEST(ComputeRobustCentroid, TableOfCases)
{
    // Nine points near (1, 2, 3) and one far away.
    std::vector<Vector> cloud;
    const double offs[9][3] = {{0.01, 0, 0}, {-0.01, 0, 0}, {0, 0.01, 0},
                               {0, -0.01, 0}, {0, 0, 0.01}, {0, 0, -0.01},
                               {0.005, 0.005, 0}, {-0.005, 0, 0.005}, {0, -0.005, -0.005}};
    for (const auto& o : offs) cloud.push_back(vec({1 + o[0], 2 + o[1], 3 + o[2]}));
    cloud.push_back(vec({40, -20, 9}));
    Vector inlierMean(3);
    // The nine offsets cancel on each axis, so this is (1, 2, 3) up to rounding.
    for (int i = 0; i < 9; ++i) inlierMean += cloud[i] / 9.0;

    // A limit of -1 refuses nothing. The ratio is scaled by the number of points: 0.05 of 10 is
    // 0.5, which one outlier exceeds, while 0.2 allows 2.
    const struct {
        const char* name;
        std::vector<Vector> points;
        double maxRms, maxRatio;
        bool ok, robust;
        const char* log;
    } cases[] = {
        {"none", {}, -1, -1, false, false, nullptr},
        {"one", {vec({4, 5, 6})}, -1, -1, true, false, nullptr},
        {"three", {vec({0, 0, 0}), vec({3, 0, 0}), vec({0, 3, 6})}, -1, -1, true, false, nullptr},
        {"ten", cloud, -1, -1, true, true, nullptr},
        {"ten, rms limit", cloud, 1e-4, -1, false, true, " refused for rms > 0.0001"},
        {"ten, ratio limit", cloud, -1, 0.05, false, true, " refused for outliers count > 0.5"},
        {"ten, loose limits", cloud, 1.0, 0.2, true, true, nullptr},
    };
    for (const auto& c : cases) {
        for (unsigned seed : {2u, 77u, 1001u}) {
            initRandGene(seed);
            testsupport::LogCapture log("Analyzer");
            Vector centroid;
            // Values no estimate would give, so that an output left untouched can be told from one
            // that was written.
            double rms = -5.0;
            int nbOutliers = -5;
            std::vector<bool> flags{true, true};
            const bool ok = computeRobustCentroid(c.points, centroid, c.maxRms, c.maxRatio, rms,
                                                  nbOutliers, flags);
            EXPECT_EQ(ok, c.ok) << c.name;
            if (!c.robust) {
                EXPECT_TRUE(flags.empty()) << c.name;
                EXPECT_EQ(rms, -5.0) << c.name;
                EXPECT_EQ(nbOutliers, -5) << c.name;
                if (c.points.size() == 1) {
                    EXPECT_EQ(centroid, c.points[0]);
                }
                if (c.points.size() == 3) {
                    EXPECT_LT(testsupport::maxAbsDiff(centroid, vec({1, 1, 2})), 1e-15);
                    EXPECT_TRUE(log.has(log4cplus::DEBUG_LOG_LEVEL,
                                        "computeRobustCentroid does simple estimation"));
                }
                continue;
            }
            ASSERT_EQ(flags.size(), 10u) << c.name;
            for (int i = 0; i < 10; ++i) EXPECT_EQ(flags[i], i == 9) << c.name << " " << i;
            EXPECT_EQ(nbOutliers, 1) << c.name;
            // Holds for the refused cases too: a limit turns the result to false but the outputs
            // are still filled.
            EXPECT_LT(testsupport::maxAbsDiff(centroid, inlierMean), 1e-12) << c.name;
            EXPECT_GT(rms, 0.0);
            // Six points lie 0.01 from the mean and three 0.0071, which makes a plain RMS of about
            // 0.0091.
            EXPECT_LT(rms, 0.011);
            const auto errors = log.messages(log4cplus::ERROR_LOG_LEVEL);
            if (c.log) {
                ASSERT_EQ(errors.size(), 1u) << c.name;
                std::ostringstream expected;
                expected << "computeRobustCentroid  Inlier RMS = " << rms
                         << " Outlier # = 1 Nb Data = 10" << c.log;
                EXPECT_EQ(errors[0], expected.str());
            } else {
                EXPECT_TRUE(errors.empty()) << c.name;
            }
        }
    }
}

}  // namespace
