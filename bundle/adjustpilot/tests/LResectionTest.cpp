/*
 * Tests the linear computation of a sensor pose from the observations in a container. The scenes
 * vary how many points are seen by both cameras or by a single one, which decides between the
 * stereo stage and the mono stage per camera. computePose writes the pose into the container's
 * SensorTx and reports success, so the tests compare that object with the truth, or with the
 * identity when nothing may have changed. The log records show which stages ran and with how many
 * points.
 */
#include "bundle/adjustpilot/LResection.h"

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/tests/SyntheticSensor.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/Observation.h"
#include "bundle/adjuststore/SensorTx.h"
#include "library/processing/math/Random.h"

using aptest::Both;
using aptest::Cam0;
using aptest::Cam1;
using aptest::maxAbsDiff;
using bctrl::LResection;

namespace {

// Refers to the transformation inside the container, so it shows whatever the latest computePose
// stored there.
const MatrixTH& poseOf(const bdl::Container& c)
{
    return c.getSensorTx("0", "0")->getMatrixTH();
}

// Expands (count, camera mask) runs to one entry per point: {2, Both}, {4, Cam0}, {5, Cam1} gives
// eleven entries in that order.
std::vector<unsigned int> seen(std::initializer_list<std::pair<unsigned int, unsigned int>> runs)
{
    std::vector<unsigned int> out;
    for (const auto& r : runs) out.insert(out.end(), r.first, r.second);
    return out;
}

// Keeps the text of the records and drops the level.
std::vector<std::string> traces(const std::vector<std::pair<int, std::string>>& records)
{
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.second);
    return out;
}

}  // namespace

TEST(LResection, RecoversExactPoseForEveryKindOfScene)
{
    struct Case {
        const char* name;
        std::vector<unsigned int> seen;
        bool stereo;
        std::vector<std::string> log;
    };
    // Three stereo points suffice and no mono record follows. With two, as in the mixed case, both
    // cameras go through the mono stage. The point counts 5, 7 and 9 are chosen to reach the
    // different mono methods named in the cases, so changing a count may change what is tested.
    const std::vector<Case> cases = {
        {"stereo, three points", seen({{3, Both}}), true, {"Nb stereo data for resection : 3"}},
        {"mono, plain best fit",
         seen({{5, Cam0}}),
         false,
         {"Nb stereo data for resection : 0", "Nb mono data for camera 0 resection : 5"}},
        {"mono, robust best fit",
         seen({{7, Cam0}}),
         false,
         {"Nb stereo data for resection : 0", "Nb mono data for camera 0 resection : 7"}},
        {"mono, robust depths",
         seen({{9, Cam0}}),
         false,
         {"Nb stereo data for resection : 0", "Nb mono data for camera 0 resection : 9"}},
        {"camera 1 only",
         seen({{6, Cam1}}),
         true,
         {"Nb stereo data for resection : 0", "Nb mono data for camera 1 resection : 6"}},
        {"mixed",
         seen({{2, Both}, {4, Cam0}, {5, Cam1}}),
         true,
         {"Nb stereo data for resection : 2", "Nb mono data for camera 0 resection : 4",
          "Nb mono data for camera 1 resection : 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded anew for each case, so the random draws do not depend on the cases before it.
        initRandGene(11);
        bdl::Container container;
        aptest::fillContainer(container, c.seen, c.stereo);
        LResection lin;
        testsupport::LogCapture log("AdjustPilot");
        ASSERT_TRUE(lin.computePose(container));
        EXPECT_LT(maxAbsDiff(poseOf(container), aptest::truePose()), 1e-9);
        // Compares the whole list, so an additional or reordered record fails as well.
        EXPECT_EQ(traces(log.events()), c.log);
    }
}

TEST(LResection, TooFewPointsLeaveThePoseUntouched)
{
    struct Case {
        const char* name;
        std::vector<unsigned int> seen;
        bool stereo;
        double threshold;
    };
    // The mono stage needs four points in one camera. Three in each make six in total, yet neither
    // camera has enough. In the last case the five stereo points are rejected by the threshold and
    // do not count for the mono stage either.
    const std::vector<Case> cases = {
        {"mono, three points", seen({{3, Cam0}}), false, 1.0},
        {"three per camera", seen({{3, Cam0}, {3, Cam1}}), true, 1.0},
        {"stereo points dropped at threshold 0", seen({{5, Both}}), true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bdl::Container container;
        aptest::fillContainer(container, c.seen, c.stereo);
        LResection lin;
        lin.setParallaxThreshold(c.threshold);
        EXPECT_FALSE(lin.computePose(container));
        // Compared exactly: the pose still has to be the identity it started with, not merely
        // close to it.
        EXPECT_EQ(maxAbsDiff(poseOf(container), MatrixTH()), 0.0);
    }
}

TEST(LResection, ManyMonoPointsUseATenPointSample)
{
    initRandGene(5);
    bdl::Container container;
    aptest::fillContainer(container, seen({{25, Cam0}}), false);
    LResection lin;
    testsupport::LogCapture log("AdjustPilot");
    ASSERT_TRUE(lin.computePose(container));
    EXPECT_LT(maxAbsDiff(poseOf(container), aptest::truePose()), 1e-9);
    // The camera sees 25 points, but the mono stage works on a random sample of ten, hence the
    // seed above.
    EXPECT_EQ(traces(log.events()).back(), "Nb mono data for camera 0 resection : 10");
}

TEST(LResection, RobustDepthsDropAGrossOutlier)
{
    initRandGene(2);
    bdl::Container container;
    aptest::fillContainer(container, seen({{10, Cam0}}), false);
    bdl::Observation* bad = container.getObservation("0", "0", "0", "Point3D", "p3");
    Vector px = bad->getParams();
    // A shift of 80 pixels in one of ten points, far beyond anything the exact data could explain.
    px[0] += 80.0;
    bad->setParams(px);
    LResection lin;
    testsupport::LogCapture log("AdjustPilot");
    ASSERT_TRUE(lin.computePose(container));
    EXPECT_LT(maxAbsDiff(poseOf(container), aptest::truePose()), 1e-9);
    // The count is that of the points left after the outlier was dropped, 10 - 1.
    EXPECT_EQ(traces(log.events()).back(), "Nb mono data for camera 0 resection : 9");

    // Without robust estimation the outlier spoils the pose.
    LResection plain;
    // The same container is solved again, so the good pose is overwritten. The call still
    // succeeds: without the robust step a bad point costs accuracy but is not reported.
    plain.activateRobustEstimation(false);
    ASSERT_TRUE(plain.computePose(container));
    EXPECT_GT(maxAbsDiff(poseOf(container), aptest::truePose()), 1e-4);
}

TEST(LResection, StereoGapIsComparedStrictly)
{
    // Exact rays meet (gap ~ 0): kept at any positive threshold, dropped at 0.
    bdl::Container container;
    aptest::fillContainer(container, seen({{3, Both}}), true);
    LResection lin;
    // The threshold can be changed between runs on one object and applies from the next
    // computePose.
    lin.setParallaxThreshold(1e-6);
    EXPECT_TRUE(lin.computePose(container));
    // A point seen by both cameras never enters the mono stage, so with the
    // stereo points gone nothing is left.
    lin.setParallaxThreshold(0.0);
    EXPECT_FALSE(lin.computePose(container));
}

TEST(LResection, TwoCamerasWithoutCameraOneUseTheMonoStage)
{
    bdl::Container container;
    aptest::fillContainer(container, seen({{5, Cam0}}), false);
    // The sensor now has two cameras, but none with identity 1. Counting cameras alone would
    // suggest a stereo pair, while the points can only be used through camera 0.
    container.createCameraAndRigidTx("2", "0")->setParams(vis::FirstLightMode, aptest::camera());
    LResection lin;
    ASSERT_TRUE(lin.computePose(container));
    EXPECT_LT(maxAbsDiff(poseOf(container), aptest::truePose()), 1e-9);
}

TEST(LResection, Settings)
{
    LResection lin;
    EXPECT_EQ(lin.getParallaxThreshold(), 1.0);
    EXPECT_TRUE(lin.isRobustEstimationActive());
    try {
        lin.setParallaxThreshold(-0.5);
        ADD_FAILURE() << "no error";
    } catch (const bctrl::AdjustPilotError& e) {
        EXPECT_THAT(e.what(),
                    ::testing::HasSubstr("\"Invalid parallax threshold, should be >= 0\""));
    }
    // The refused value must not have been stored; the default stays in force.
    EXPECT_EQ(lin.getParallaxThreshold(), 1.0);
    lin.activateRobustEstimation(false);
    EXPECT_FALSE(lin.isRobustEstimationActive());
}
