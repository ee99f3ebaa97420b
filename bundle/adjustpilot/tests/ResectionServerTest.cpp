/*
 * Feeds ResectionServer with 3D points and their pixels in one or two cameras, and checks the
 * estimated pose, its statistics, the outlier flags, the log and the errors for calls made out of
 * order. setUpSensor gives the server its cameras, feed projects points through the true pose with
 * the same camera models, and computePose then does the estimation. The order matters: camera
 * parameters, and the rigid transformation for camera 1, must be set before pixels are added, and
 * results can be read only after a successful computePose. The random generator is seeded in tests
 * that compare a pose, so their noise is repeatable.
 */
#include "bundle/adjustpilot/ResectionServer.h"

#include <cmath>
#include <functional>
#include <set>

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/tests/SyntheticSensor.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/Observation.h"
#include "bundle/adjuststore/SensorTx.h"
#include "library/processing/math/Random.h"

using aptest::apply;
using aptest::Both;
using aptest::Cam0;
using aptest::Cam1;
using aptest::maxAbsDiff;
using aptest::vec;
using bctrl::ResectionServer;

using aptest::expectError;

namespace {

// The server keeps camera parameters per light mode, and its error messages call these two modes
// IR and Visible.
const vis::LightMode IR = vis::FirstLightMode;
const vis::LightMode Visible = vis::SecondLightMode;

void setUpSensor(ResectionServer& server, bool stereo)
{
    // feed projects with these same camera arguments. If the two places differ, the pixels no
    // longer fit the sensor and even noise-free data gives a wrong pose.
    server.setCamera0(aptest::camera(-0.05, 1e-3), IR);
    if (stereo) {
        server.setCamera1(aptest::camera(0.03), IR);
        // Needed before the first pixel of camera 1, which the server otherwise refuses.
        server.setRigidTx(aptest::trueRigidParams());
    }
}

using Gross = std::set<std::pair<int, unsigned int>>;  // (camera, point)

// Observations of objectPoints(seen.size()) under truePose(), with Gaussian
// pixel noise of sigma and offsets added to the gross observations.
struct Feed {
    // One bit mask per point: bit 0 stands for camera 0 and bit 1 for camera 1. The length of the
    // vector is the number of points.
    std::vector<unsigned int> seen;
    double sigma;
    // Being a set, it can be compared directly with the result of flaggedOutliers, whatever the
    // order of insertion.
    Gross gross;
};

// setUpSensor must have run on the server first, with stereo set if any mask contains camera 1.
// Points are named "p0", "p1" and so on by index, and flaggedOutliers relies on these names.
void feed(ResectionServer& server, const std::vector<unsigned int>& seen, double sigma = 0.0,
          const Gross& gross = {})
{
    const Feed f{seen, sigma, gross};
    const std::vector<Vector> pts = aptest::objectPoints(static_cast<unsigned int>(f.seen.size()));
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const std::string id = "p" + std::to_string(i);
        server.addPoint3D(id, pts[i]);
        const Vector pc = apply(aptest::truePose(), pts[i]);
        for (int cam = 0; cam < 2; ++cam) {
            // Skips the camera if its bit is not set, so a point with Cam0 gets no pixel in camera
            // 1.
            if (!(f.seen[i] & (1u << cam))) continue;
            // Camera 0 sits at the sensor origin, so pc is already in its frame. For camera 1 the
            // rigid transformation has to be applied on top.
            Vector px = cam == 0
                            ? aptest::pixelOf(aptest::camera(-0.05, 1e-3), pc)
                            : aptest::pixelOf(aptest::camera(0.03), apply(aptest::trueRigid(), pc));
            // Two draws per observation, one for each coordinate. Changing the number or order of
            // draws changes the noise that a given seed produces.
            px[0] += vaGauss(f.sigma);
            px[1] += vaGauss(f.sigma);
            if (f.gross.count({cam, static_cast<unsigned int>(i)})) {
                // The shift is about 31 pixels long (the root of 25² + 18²), some 300 times the
                // sigma of 0.1 used in the outlier test.
                px[0] += 25.0;
                px[1] -= 18.0;
            }
            if (cam == 0)
                server.addPoint2DCam0(id, px, IR);
            else
                server.addPoint2DCam1(id, px, IR);
        }
    }
}

// Expands (count, mask) runs into one mask per point: {{4, Both}, {5, Cam0}, {3, Cam1}} gives 12
// entries, the first four being Both.
std::vector<unsigned int> seenRuns(
    std::initializer_list<std::pair<unsigned int, unsigned int>> runs)
{
    std::vector<unsigned int> out;
    for (const auto& r : runs) out.insert(out.end(), r.first, r.second);
    return out;
}

Gross flaggedOutliers(const ResectionServer& server, unsigned int n)
{
    Gross out;
    for (unsigned int i = 0; i < n; ++i)
        for (int cam = 0; cam < 2; ++cam) {
            // There is no observation where a camera did not see the point or where n exceeds the
            // number of points fed, hence the test for null below.
            const bdl::Observation* obs = server.getContainer().getObservation(
                "0", cam == 0 ? "0" : "1", "0", "Point3D", "p" + std::to_string(i));
            if (obs && obs->getBoolOutlier()) out.insert({cam, i});
        }
    return out;
}

}  // namespace

TEST(ResectionServer, RecoversExactPose)
{
    struct Case {
        const char* name;
        bool stereo;
        std::vector<unsigned int> seen;
        // Two values per observation. The mixed case has 4 * 2 + 5 + 3 = 16 observations, hence
        // 32.
        unsigned int nbData;
    };
    const std::vector<Case> cases = {
        {"mono, six points", false, seenRuns({{6, Cam0}}), 12},
        {"stereo, three points in both cameras", true, seenRuns({{3, Both}}), 12},
        {"stereo sensor, camera 1 only", true, seenRuns({{7, Cam1}}), 14},
        {"stereo, mixed", true, seenRuns({{4, Both}, {5, Cam0}, {3, Cam1}}), 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        initRandGene(21);
        ResectionServer server;
        setUpSensor(server, c.stereo);
        feed(server, c.seen);
        ASSERT_TRUE(server.computePose());
        // Also with camera 1 alone the result is the pose of the sensor, not that of the camera 1
        // frame.
        EXPECT_LT(maxAbsDiff(server.getEstimPose(), aptest::truePose()), 1e-9);
        EXPECT_EQ(server.getNbData(), c.nbData);
        EXPECT_LT(server.getRmsAfter(), 1e-6);
    }
}

TEST(ResectionServer, NoisyPoseLiesWithinItsStandardDeviations)
{
    const double sigma = 0.2;  // pixels
    for (bool stereo : {false, true}) {
        SCOPED_TRACE(stereo);
        // Each run has a fixed seed, so the statistical limits below either hold on every run or
        // on none.
        initRandGene(stereo ? 4 : 9);
        ResectionServer server;
        setUpSensor(server, stereo);
        feed(server, seenRuns({{30, stereo ? Both : Cam0}}), sigma);
        ASSERT_TRUE(server.computePose());
        EXPECT_EQ(server.getNbOutliers(), 0u);
        // The residuals should be about as large as the noise put in: between 0.14 and 0.26 pixels
        // for a sigma of 0.2.
        EXPECT_GT(server.getRmsAfter(), 0.7 * sigma);
        EXPECT_LT(server.getRmsAfter(), 1.3 * sigma);
        EXPECT_LE(server.getRmsAfter(), server.getRmsBefore());

        // The estimated transformation: the sensor pose (stereo) or the frame
        // of camera 0, equal to it since camera 0 sits at the sensor origin.
        const bdl::Container& c = server.getContainer();
        const bdl::Parameter* est = c.getFrameTx("0", "0", "0");
        if (stereo) est = c.getSensorTx("0", "0");
        const Vector want = vec({0.1, -0.2, 0.15, 0.05, -0.03, 1.2});
        const Vector& got = est->getParams();
        const Matrix& cov = est->getCovMatrix();
        for (int k = 0; k < 6; ++k) {
            // The diagonal of the covariance matrix holds variances, so the root gives the
            // standard deviation in the unit of the parameter.
            const double sd = std::sqrt(cov[k][k]);
            EXPECT_GT(sd, 0.0) << k;
            // Four standard deviations leave room for noise, while a covariance that is far too
            // small would still fail.
            EXPECT_LT(std::fabs(got[k] - want[k]), 4.0 * sd) << k;
        }
    }
}

TEST(ResectionServer, FlagsExactlyTheGrossOutliers)
{
    struct Case {
        const char* name;
        bool stereo;
        Feed feed;
    };
    const std::vector<Case> cases = {
        {"mono", false, {seenRuns({{30, Cam0}}), 0.1, {{0, 3}, {0, 17}, {0, 26}}}},
        {"stereo", true, {seenRuns({{25, Both}}), 0.1, {{0, 2}, {1, 2}, {1, 11}, {0, 20}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        initRandGene(13);
        ResectionServer server;
        setUpSensor(server, c.stereo);
        feed(server, c.feed.seen, c.feed.sigma, c.feed.gross);
        ASSERT_TRUE(server.computePose());
        EXPECT_EQ(server.getNbOutliers(), c.feed.gross.size());
        // Equality of the sets catches both a missed outlier and a good observation flagged by
        // mistake. Asking for 30 points is harmless with 25, as those without an observation are
        // skipped.
        EXPECT_EQ(flaggedOutliers(server, 30), c.feed.gross);
        EXPECT_LT(maxAbsDiff(server.getEstimPose(), aptest::truePose()), 1e-3);
    }
}

TEST(ResectionServer, LogsItsSummary)
{
    initRandGene(21);
    ResectionServer server;
    setUpSensor(server, false);
    feed(server, seenRuns({{6, Cam0}}));
    testsupport::LogCapture log("AdjustPilot");
    bctrl::g_AdjustPilotLogger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
    ASSERT_TRUE(server.computePose());
    const std::vector<std::string> info = log.messages(log4cplus::INFO_LOG_LEVEL);
    // Keeps size() - 3 from wrapping below zero. The summary is counted from the end because other
    // INFO records may come before it.
    ASSERT_GE(info.size(), 4u);
    EXPECT_EQ(info.front(), "Starting Resection Server...\n");
    EXPECT_EQ(info[info.size() - 3], "Nb data / outliers :     12 / 0");
    EXPECT_THAT(info[info.size() - 2], ::testing::StartsWith("Rms before / after :     "));
    EXPECT_EQ(info.back(), "Resection Server Successful\n\n");
}

// Three points in a single camera are too few for the linear pass. computePose reports this by
// returning false with one warning, not by throwing, and the getters behave as if it had never
// been called.
TEST(ResectionServer, FailedLinearPassIsReportedAndHidesResults)
{
    ResectionServer server;
    setUpSensor(server, false);
    feed(server, seenRuns({{3, Cam0}}));
    testsupport::LogCapture log("AdjustPilot");
    bctrl::g_AdjustPilotLogger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
    EXPECT_FALSE(server.computePose());
    EXPECT_EQ(log.messages(log4cplus::WARN_LOG_LEVEL),
              std::vector<std::string>{"Resection Server : Linear Pass Failed\n\n"});
    expectError([&] { server.getEstimPose(); }, "Call computePose before use");
}

TEST(ResectionServer, ResultsOnlyWhileValid)
{
    ResectionServer server;
    const std::vector<std::function<void()>> getters = {
        [&] { server.getEstimPose(); },  [&] { server.getRmsBefore(); },
        [&] { server.getRmsAfter(); },   [&] { server.getNbData(); },
        [&] { server.getNbOutliers(); },
    };
    for (const auto& g : getters) expectError(g, "Call computePose before use");
    setUpSensor(server, false);
    feed(server, seenRuns({{6, Cam0}}));
    ASSERT_TRUE(server.computePose());
    for (const auto& g : getters) EXPECT_NO_THROW(g());
    // A new point is enough to invalidate the results, even with no observation of it.
    server.addPoint3D("extra", vec({0.0, 0.0, 0.0}));
    for (const auto& g : getters) expectError(g, "Call computePose before use");
}

// The calls are ordered so that each one fails on a single missing piece, which is then supplied
// before the next check.
TEST(ResectionServer, SetUpChecks)
{
    const Vector px = vec({600.0, 500.0});
    ResectionServer server;
    server.addPoint3D("a", vec({0.0, 0.0, 0.0}));
    expectError([&] { server.addPoint3D("b", vec({0.0, 0.0})); }, "Invalid point3D vector size");
    expectError([&] { server.addPoint2DCam0("a", px, IR); }, "Set IR camera 0 params before use");
    server.setCamera0(aptest::camera(), IR);
    expectError([&] { server.addPoint2DCam0("a", px, Visible); },
                "Set Visible camera 0 params before use");
    expectError([&] { server.addPoint2DCam1("a", px, IR); }, "Set IR camera 1 params before use");
    server.setCamera1(aptest::camera(), Visible);
    // Parameters set for one light mode do not serve the other: camera 1 now has Visible only, so
    // IR is still refused.
    expectError([&] { server.addPoint2DCam1("a", px, IR); }, "Set IR camera 1 params before use");
    expectError([&] { server.addPoint2DCam1("a", px, Visible); }, "Set rigidTx params before use");
    // The refused calls must not leave a half-made observation behind.
    EXPECT_EQ(server.getContainer().getNbObservation(), 0u);
    server.setRigidTx(aptest::trueRigidParams());
    server.addPoint2DCam1("a", px, Visible);
    server.addPoint2DCam0("a", px, IR);
    EXPECT_EQ(server.getContainer().getNbObservation(), 2u);

    expectError([&] { server.setParallaxThreshold(-1.0); },
                "Invalid parallax threshold, should be >= 0");
    // The refused value leaves the threshold at its default of 1.0.
    EXPECT_EQ(server.getParallaxThreshold(), 1.0);
    EXPECT_TRUE(server.isRobustEstimationActive());
    server.activateRobustEstimation(false);
    EXPECT_FALSE(server.isRobustEstimationActive());
}

TEST(ResectionServer, ClearObsKeepsSensorAndPointsClearAllForgetsThem)
{
    initRandGene(21);
    ResectionServer server;
    setUpSensor(server, true);
    feed(server, seenRuns({{6, Both}}));
    ASSERT_TRUE(server.computePose());

    // Drops the observations and the estimated pose, and with them the results. Points, cameras
    // and the rigid transformation stay, so the pixels below can be added without repeating that
    // set-up.
    server.clearObs();
    EXPECT_EQ(server.getContainer().getNbObservation(), 0u);
    EXPECT_EQ(server.getContainer().getSensorTx("0", "0"), nullptr);
    expectError([&] { server.getNbData(); }, "Call computePose before use");
    // Same points and cameras, camera 1 only this time.
    const std::vector<Vector> pts = aptest::objectPoints(6);
    for (std::size_t i = 0; i < pts.size(); ++i)
        server.addPoint2DCam1(
            "p" + std::to_string(i),
            aptest::pixelOf(aptest::camera(0.03),
                            apply(aptest::trueRigid(), apply(aptest::truePose(), pts[i]))),
            IR);
    ASSERT_TRUE(server.computePose());
    EXPECT_LT(maxAbsDiff(server.getEstimPose(), aptest::truePose()), 1e-9);

    // Also forgets the cameras, as the refused pixel below shows, so the whole set-up has to be
    // done again.
    server.clearAll();
    EXPECT_EQ(server.getContainer().getNbTotObjects(), 0u);
    server.addPoint3D("a", vec({0.0, 0.0, 0.0}));
    expectError(
        [&] {
            server.addPoint2DCam0("a", vec({1.0, 2.0}), IR);
        },
        "Set IR camera 0 params before use");
}
