/*
 * Runs the complete line estimation on a synthetic scene and checks its status, estimate, outlier
 * flags and log text. Each run sets the observations, optionally a direction, then computes and
 * reads the results; the status records how far that sequence has got. The fixture attaches a
 * capturing appender to the controller's global logger, which lets tests see which passes ran.
 * Noise and random sampling start from a set seed, and estimates are turned from spherical to
 * two-plane form before being compared with the true line.
 */
#include <gtest/gtest.h>
#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <cmath>
#include <string>
#include <vector>

#include "library/processing/math/LineUtils.h"
#include "library/processing/math/Random.h"
#include "library/processing/math/Sph.h"
#include "vision/sightkit/LineIntersectorCtrl.h"
#include "vision/sightkit/tests/LineScene.h"
#include "vision/sightkit/tests/TestHelpers.h"

using vistest::expectError;
using vistest::LineScene;
using vistest::vec;

namespace {

// Collects the messages of the controller's logger, at trace level.
class Capture : public log4cplus::Appender {
public:
    // Must run here, in the derived class: destructorImpl calls the virtual close, which can no
    // longer reach this class once the base destructor has started.
    ~Capture() override { destructorImpl(); }
    void close() override {}
    std::string text;

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override
    {
        // Messages pile up over the whole test, so a search covers every run made so far.
        text += event.getMessage() + "\n";
    }
};

// Owns the scene and the log capture for one test. SetUp and TearDown must stay paired because the
// logger they change is global.
class LineIntersectorCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _capture = new Capture;
        // The shared pointer takes ownership; the raw pointer is kept just to read the text and
        // stays valid as long as _appender does.
        _appender = log4cplus::SharedAppenderPtr(_capture);
        vis::g_lineIntersectorCtrlLogger.addAppender(_appender);
        vis::g_lineIntersectorCtrlLogger.setLogLevel(log4cplus::TRACE_LOG_LEVEL);
        // Seeds the generator before any noise is drawn, so each test sees the same data on every
        // run.
        initRandGene(3);
    }
    void TearDown() override
    {
        // Without the removal, later tests would still write into this capture. NOT_SET_LOG_LEVEL
        // makes the logger inherit its level again.
        vis::g_lineIntersectorCtrlLogger.removeAppender(_appender);
        vis::g_lineIntersectorCtrlLogger.setLogLevel(log4cplus::NOT_SET_LOG_LEVEL);
    }
    const std::string& log() const { return _capture->text; }

    // Observations of the first n cameras with 0.05 px noise; the one at
    // index outlier (if any) 20 px off.
    std::vector<vis::Line2DData> observations(int n, int outlier = -1) const
    {
        std::vector<vis::Line2DData> obs;
        for (int i = 0; i < n; ++i) {
            const double off = i == outlier ? 20.0 : 0.0;
            // The common offset moves both ends the same way, so an outlier is a shifted line and
            // not a tilted one; the noise is drawn separately for each end.
            obs.push_back(_scene.observe(i, off + vaUnif(0.05), off + vaUnif(0.05)));
        }
        return obs;
    }

    // Two-plane form of the controller's estimate.
    static Vector cartesian(const Vector& spherical)
    {
        // The conversion fills a vector the caller has sized: four spherical parameters become
        // eight values.
        Vector l(8);
        sphericalToCartLineCoords(spherical, l);
        return l;
    }

    LineScene _scene;

private:
    Capture* _capture = nullptr;
    log4cplus::SharedAppenderPtr _appender;
};

}  // namespace

TEST_F(LineIntersectorCtrlTest, RecoversTheLineAndRejectsOneOutlier)
{
    // Any two observations fit a line exactly, so an outlier can be named
    // only from four observations on.
    for (int n = 3; n <= 6; ++n) {
        // With n = 3 every observation is good; from n = 4 on, the second one is shifted by 20 px.
        const int outlier = n >= 4 ? 1 : -1;
        vis::LineIntersectorCtrl ctrl;
        ctrl.setLine2DDataColl(observations(n, outlier));
        ctrl.computeEstimation();
        ASSERT_EQ(ctrl.getStatus(), vis::LIC_EstimationSuccess) << n << log();
        EXPECT_LT(_scene.distanceTo(cartesian(ctrl.getEstimParams())), 1e-3) << n;
        EXPECT_EQ(ctrl.getNbOutliers(), outlier < 0 ? 0u : 1u) << n;
        const auto& obs = ctrl.getLine2DDataColl();
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(obs[static_cast<size_t>(i)].getStatus(),
                      i == outlier ? vis::Line2DData::Outlier : vis::Line2DData::Inlier)
                << n << " " << i;
        // One error of 20 px among n observations gives an RMS near 20 / sqrt(n): 10 for four,
        // about 8.2 for six. The factor 0.9 leaves room for the noise.
        if (outlier >= 0) {
            // The RMS counts the outlier too.
            EXPECT_GT(ctrl.getRmsAfter(), 0.9 * 20.0 / std::sqrt(n));
            EXPECT_LT(obs[0].getPt2DProjDistRms(), 0.2);
        }
        EXPECT_NE(
            log().find(n < 4 ? "Robust estimation used : FALSE" : "Robust estimation used : TRUE"),
            std::string::npos)
            << n;
    }
}

TEST_F(LineIntersectorCtrlTest, SmallCollections)
{
    vis::LineIntersectorCtrl ctrl;
    // A single view fixes just a plane through the camera, so the controller reports a status
    // instead of throwing, and no pass is started.
    ctrl.setLine2DDataColl(observations(1));
    ctrl.computeEstimation();
    EXPECT_EQ(ctrl.getStatus(), vis::LIC_NotEnoughtData);
    EXPECT_NE(log().find("Estimation status : LIC_NotEnoughtData"), std::string::npos);
    EXPECT_EQ(log().find("Starting line intersection non linear pass"), std::string::npos);
    expectError([&] { ctrl.getEstimParams(); }, "Call computeEstimation before use");
    // The failed run used up the set-up: the status is no longer LIC_InitDone, so another
    // computation needs a new collection first.
    expectError([&] { ctrl.computeEstimation(); },
                "Invalid controller status, call setLine2DDataColl before use");

    for (int n : {2, 3}) {
        // The same controller works again after a failure once a new collection is set.
        ctrl.setLine2DDataColl(observations(n));
        ctrl.computeEstimation();
        ASSERT_EQ(ctrl.getStatus(), vis::LIC_EstimationSuccess);
        EXPECT_EQ(ctrl.getNbOutliers(), 0u);
        EXPECT_LT(_scene.distanceTo(cartesian(ctrl.getEstimParams())), 1e-3);
        EXPECT_LT(ctrl.getRmsAfter(), 0.05);
        EXPECT_EQ(ctrl.getEstimCov().getRow(), 4);
    }
    EXPECT_NE(log().find("Robust estimation used : FALSE"), std::string::npos);
    EXPECT_NE(log().find("InitDone  ;Line3DId"), std::string::npos);
    EXPECT_NE(log().find("TRUE      ;edge           ;cam0"), std::string::npos);

    // An observation that was never initialised.
    ctrl.setLine2DDataColl({_scene.observe(0), vis::Line2DData()});
    // An uninitialised observation is a caller's error and throws, unlike too few observations.
    // The exception leaves the status at LIC_InitDone.
    expectError([&] { ctrl.computeEstimation(); }, "Call init before use");
    EXPECT_EQ(ctrl.getStatus(), vis::LIC_InitDone);
}

TEST_F(LineIntersectorCtrlTest, ImposedDirection)
{
    // A direction 0.01 rad off the true one: only the offsets are refined.
    Vector dir = _scene.dir + vec({0.0, 0.01, -0.004});
    vis::LineIntersectorCtrl ctrl;
    ctrl.setLine2DDataColl(observations(5));
    // Set after the collection and before the computation, the direction keeps the status at
    // LIC_InitDone.
    ctrl.setLine3DInputDir(dir);
    EXPECT_EQ(ctrl.getStatus(), vis::LIC_InitDone);
    EXPECT_TRUE(ctrl.isLine3DInputDirSet());
    ctrl.computeEstimation();
    ASSERT_EQ(ctrl.getStatus(), vis::LIC_EstimationSuccess);
    Vector angles(2);
    cartToSph(dir, angles);
    // Compared exactly, not within a tolerance: the two angles must pass through the refinement
    // unchanged.
    EXPECT_EQ(ctrl.getEstimParams()[0], angles[0]);
    EXPECT_EQ(ctrl.getEstimParams()[1], angles[1]);
    // The imposed angles get a unit diagonal and the checked terms beside it are zero. The offsets
    // are really estimated, so their variance is positive and small.
    const Matrix& cov = ctrl.getEstimCov();
    EXPECT_EQ(cov[0][0], 1.0);
    EXPECT_EQ(cov[1][1], 1.0);
    EXPECT_EQ(cov[0][1], 0.0);
    EXPECT_EQ(cov[0][2], 0.0);
    EXPECT_GT(cov[2][2], 0.0);
    EXPECT_LT(cov[2][2], 1e-3);
    // The line keeps the imposed direction and passes close to the true one.
    const Vector l = cartesian(ctrl.getEstimParams());
    EXPECT_LT(pointToLine3DDist(_scene.point, l), 0.01);
    EXPECT_NE(log().find("Line 3D Direction fixed (non linear pass only) : TRUE"),
              std::string::npos);

    // Direction changes outside LIC_InitDone return to LIC_InitNotDone.
    ctrl.resetLine3DDirection();
    // The run had succeeded, so dropping the direction invalidates its result and the observations
    // must be set again.
    EXPECT_EQ(ctrl.getStatus(), vis::LIC_InitNotDone);
    EXPECT_FALSE(ctrl.isLine3DInputDirSet());
    expectError([&] { ctrl.getLine3DInputDir(); }, "Set line3D input direction before use");
    expectError(
        [&] {
            ctrl.setLine3DInputDir(vec({0, 0, 0}));
        },
        "Invalid line3D input direction null vector");
    expectError(
        [&] {
            ctrl.setLine3DInputDir(vec({1, 0}));
        },
        "Invalid line3D input direction vector size");
    ctrl.setLine3DInputDir(dir);
    // The direction comes back exactly as given, without being scaled to unit length.
    EXPECT_TRUE(ctrl.getLine3DInputDir() == dir);
}

TEST(LineIntersectorCtrlStatus, Names)
{
    const struct {
        vis::LIC_Status status;
        const char* name;
    } cases[] = {
        {vis::LIC_InitNotDone, "LIC_InitNotDone"},
        {vis::LIC_InitDone, "LIC_InitDone"},
        {vis::LIC_NotEnoughtData, "LIC_NotEnoughtData"},
        {vis::LIC_SimpleEstimationFailed, "LIC_SimpleEstimationFailed"},
        {vis::LIC_RobustEstimationFailed, "LIC_RobustEstimationFailed"},
        {vis::LIC_NonLinearEstimationFailed, "LIC_NonLinearEstimationFailed"},
        {vis::LIC_EstimationSuccess, "LIC_EstimationSuccess"},
    };
    for (const auto& c : cases) EXPECT_EQ(vis::toString(c.status), c.name);
    // A value outside the named ones is refused instead of being given a default name.
    expectError([] { vis::toString(vis::LIC_Status(7)); },
                "Invalid LineIntersectorCtrl status enum value");
}
