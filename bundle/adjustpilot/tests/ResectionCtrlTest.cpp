/*
 * Runs the stereo and mono resection controllers on synthetic scenes with a known true pose, and
 * checks the refined pose, the refused inputs and the log records. A test fills a Container, moves
 * the pose off the truth where the solver should have work to do, collects the ObsPoint3D models,
 * then calls setDataColl before solve, the order the controllers need. The solve writes its result
 * into the pose and frames held by the container, so the tests read it back from there. The log
 * tests attach a LogCapture between setDataColl and solve, so they see the records of the solve
 * alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/MonoResectionCtrl.h"
#include "bundle/adjustpilot/StereoResectionCtrl.h"
#include "bundle/adjustpilot/tests/SyntheticSensor.h"
#include "bundle/adjustsolve/CFBundle.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/Observation.h"
#include "bundle/adjuststore/RigidTx.h"
#include "bundle/adjuststore/SensorTx.h"
#include "library/processing/math/LMSolver.h"

using aptest::Both;
using aptest::vec;
using bctrl::MonoResectionCtrl;
using bctrl::StereoResectionCtrl;

using aptest::expectError;

namespace {

// Returns the list as it stands at the time of the call, so a test must finish adding or removing
// frames and observations before it calls this.
bdl::ParamsColl observations(const bdl::Container& c)
{
    bdl::ParamsColl models;
    c.getParamsColl("ObsPoint3D", models);
    return models;
}

// The record of the controller's own (the base writes other INFO records).
std::string recordStartingWith(const testsupport::LogCapture& log, const std::string& prefix)
{
    // The first match in log order wins. compare() clips its range to the length of the message,
    // so one shorter than the prefix just counts as different.
    for (const std::string& m : log.messages(log4cplus::INFO_LOG_LEVEL))
        if (m.compare(0, prefix.size(), prefix) == 0) return m;
    // With no match the caller compares against an empty string, which shows up as a failed
    // expectation.
    return {};
}

// Values of records: scientific, 5 decimals, each followed by a tab.
const char* const kPerturbed =
    "1.20000e-01\t-1.80000e-01\t1.60000e-01\t6.00000e-02\t-2.00000e-02\t1.25000e+00\t";
// The finest last digit here is worth 1e-7 (in -3.00000e-02), so a pose within 1e-8 of the truth
// still prints as exactly this text.
const char* const kTruePose =
    "1.00000e-01\t-2.00000e-01\t1.50000e-01\t5.00000e-02\t-3.00000e-02\t1.20000e+00\t";
// The variances are checked for form only, not for value. MatchesRegex has to match the whole
// text, so a seventh number or a missing tab fails as surely as a missing number.
const std::string kSixScientific = [] {
    std::string one = "-?[0-9]\\.[0-9]{5}e[-+][0-9]{2}\t", six;
    for (int k = 0; k < 6; ++k) six += one;
    return six;
}();

// Starts the pose away from the truth so that the solver has work to do.
void perturb(bdl::SensorTx* pose)
{
    // kPerturbed is the printed form of these six values, so the two must be changed together.
    pose->setMatrixTH(MatrixTH(0.12, -0.18, 0.16, 0.06, -0.02, 1.25));
}

}  // namespace

TEST(StereoResectionCtrl, RefinesTheSensorPoseAndItsFrames)
{
    bdl::Container c;
    aptest::fillContainer(c, std::vector<unsigned int>(6, Both), true);
    bdl::SensorTx* pose = c.getSensorTx("0", "0");
    perturb(pose);
    bdl::ParamsColl models = observations(c);
    StereoResectionCtrl ctrl;
    ctrl.setDataColl(models, pose);
    ctrl.solve();
    EXPECT_EQ(ctrl.getLMSolver().getEndFlag(), 0);
    // Six points seen by both cameras make 12 observations, and each gives two equations, one per
    // pixel coordinate: 24.
    EXPECT_EQ(ctrl.getCostFun().getNbEquations(), 24u);
    EXPECT_LT(aptest::maxAbsDiff(pose->getMatrixTH(), aptest::truePose()), 1e-8);
    // The frame of camera 1 has to follow the refined pose. A point goes through the sensor pose
    // first and the rigid transformation second, so the rigid one stands on the left of the
    // product.
    const MatrixTH frame1 = c.getFrameTx("0", "1", "0")->getMatrixTH();
    EXPECT_LT(aptest::maxAbsDiff(frame1, MatrixTH(aptest::trueRigid() * aptest::truePose())), 1e-8);
}

// Each case starts from a valid stereo scene, which setUp then spoils. The message tells which
// check refused it, so a case must pass the checks that come before the one it is meant for.
TEST(StereoResectionCtrl, RefusesFramesThatAreNotOneStereoPair)
{
    struct Case {
        const char* name;
        std::function<void(bdl::Container&)> setUp;
        const char* msg;
    };
    // Gives pose "0" a further frame, seen by camera 2. The observation is needed as well, since
    // the controller is handed a list of observations, not of frames.
    const auto addCamera2 = [](bdl::Container& c) {
        c.createCameraAndRigidTx("2", "0")->setParams(vis::FirstLightMode, aptest::camera());
        c.createFrameTx("0", "2", "0");
        bdl::Observation* o = c.createObservation("0", "2", "0", "Point3D", "p0");
        o->setParams(vec({600.0, 500.0}));
    };
    const std::vector<Case> cases = {
        {"one frame", [](bdl::Container& c) { c.remove(c.getFrameTx("0", "1", "0")); },
         "Need observations in two frames (and only two frames) to compute stereo resection"},
        {"three frames", addCamera2,
         "Need observations in two frames (and only two frames) to compute stereo resection"},
        {"frame without camera",
         [](bdl::Container& c) { c.getFrameTx("0", "1", "0")->setCamera(nullptr); },
         "Invalid link from frameTx to camera"},
        {"two frames of camera 0",
         [](bdl::Container& c) { c.getFrameTx("0", "1", "0")->setCamera(c.getCamera("0", "0")); },
         "Stereo frameTx pair camera id should differ"},
        {"cameras 0 and 2",
         [&](bdl::Container& c) {
             // Adding camera 2 and dropping the frame of camera 1 leaves two frames with different
             // cameras, so the count and the "should differ" checks pass and the test of the id
             // itself is reached.
             addCamera2(c);
             c.remove(c.getFrameTx("0", "1", "0"));
         },
         "Invalid camera id, should be 0 or 1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh container for each case, because setUp changes it for good.
        bdl::Container c;
        aptest::fillContainer(c, std::vector<unsigned int>(4, Both), true);
        k.setUp(c);
        // Collected after setUp, so the list reflects the spoiled scene.
        bdl::ParamsColl models = observations(c);
        StereoResectionCtrl ctrl;
        expectError([&] { ctrl.setDataColl(models, c.getSensorTx("0", "0")); }, k.msg);
        // The base stays uninitialised.
        expectError([&] { ctrl.solve(); }, "Init controler before use");
    }
}

TEST(StereoResectionCtrl, FramesOfOtherPosesAreNotCounted)
{
    bdl::Container c;
    aptest::fillContainer(c, std::vector<unsigned int>(4, Both), true);
    // A second pose with its own frame of camera 0. Counted along with the two frames of pose "0"
    // it would make three, and setDataColl would refuse the data.
    c.createSensorTx("1", "0");
    c.createFrameTx("1", "0", "0");
    bdl::Observation* foreign = c.createObservation("1", "0", "0", "Point3D", "p0");
    foreign->setParams(vec({600.0, 500.0}));
    bdl::SensorTx* pose = c.getSensorTx("0", "0");
    perturb(pose);
    bdl::ParamsColl models = observations(c);
    // The flag is true before the solve, so the false value found afterwards is the work of the
    // solve.
    ASSERT_TRUE(foreign->getBoolUsable());
    StereoResectionCtrl ctrl;
    ASSERT_NO_THROW(ctrl.setDataColl(models, pose));
    testsupport::LogCapture log("AdjustPilot");
    bctrl::g_AdjustPilotLogger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
    ctrl.solve();
    // The two frames taken are those of pose "0", camera 0 first.
    const std::string before = recordStartingWith(log, "Init parameters for ");
    std::vector<std::string> frames;
    // Cuts the text from each "FrameTx" to the end of its line. Starting the next search at at + 1
    // moves past the match just found; without it the loop would not end.
    for (std::size_t at = before.find("FrameTx"); at != std::string::npos;
         at = before.find("FrameTx", at + 1))
        frames.push_back(before.substr(at, before.find('\n', at) - at));
    EXPECT_EQ(frames, (std::vector<std::string>{"FrameTx ;0 ;0 ;0 ;", "FrameTx ;0 ;1 ;0 ;"}));
    EXPECT_EQ(ctrl.getLMSolver().getEndFlag(), 0);
    EXPECT_LT(aptest::maxAbsDiff(pose->getMatrixTH(), aptest::truePose()), 1e-8);
    // The frame count leaves pose "1" out, but the models go to the solve as
    // given: the equations are those of the whole list (eight observations of
    // pose "0" and the foreign one). The foreign observation is linked to no
    // unknown, so the filter withdraws it from the solution (not as an
    // outlier): neither the RMS nor the outlier count sees it.
    EXPECT_EQ(ctrl.getNbEquations(), 18u);
    EXPECT_FALSE(foreign->getBoolUsable());
    EXPECT_EQ(ctrl.getNbOutliers(), 0u);
    EXPECT_LT(ctrl.getObsPoint3DRmsU(), 1e-9);
    EXPECT_LT(ctrl.getObsPoint3DRmsV(), 1e-9);
}

TEST(StereoResectionCtrl, RecordsListCameraZeroFirst)
{
    bdl::Container c;
    // Camera 1's frame is created first, so it comes first in the lists.
    aptest::fillContainer(c, {aptest::Cam1, Both, Both, Both}, true);
    bdl::SensorTx* pose = c.getSensorTx("0", "0");
    perturb(pose);
    bdl::ParamsColl models = observations(c);
    StereoResectionCtrl ctrl;
    ctrl.setDataColl(models, pose);
    testsupport::LogCapture log("AdjustPilot");
    bctrl::g_AdjustPilotLogger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
    ctrl.solve();

    const std::string before = recordStartingWith(log, "Init parameters for ");
    // The perturbed values are expected here, so this record must be written before the solver
    // moves the pose.
    EXPECT_THAT(before, ::testing::StartsWith("Init parameters for SensorTx ;0 ;0 ;\n" +
                                              std::string(kPerturbed) +
                                              "\n\nInit parameters for FrameTx ;0 ;0 ;0 ;\n"));
    EXPECT_THAT(before, ::testing::HasSubstr("\n\nInit parameters for FrameTx ;0 ;1 ;0 ;\n"));

    const std::string after = recordStartingWith(log, "Final parameters for ");
    // Splits the record at the newlines. getline drops the newline but keeps the tab that ends a
    // row of values, and a newline at the very end adds no extra entry.
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> out;
        std::istringstream in(after);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }();
    // An assertion rather than an expectation, because the checks below index up to lines[8]. Only
    // the sensor pose has a covariance block; the frames have their values alone.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "Final parameters for SensorTx ;0 ;0 ;");
    EXPECT_EQ(lines[2], "Diagonal for associated covariance matrix");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "Final parameters for FrameTx ;0 ;0 ;0 ;");
    EXPECT_EQ(lines[8], "Final parameters for FrameTx ;0 ;1 ;0 ;");
    EXPECT_EQ(lines[1], kTruePose);
    // Six variances, each followed by a tab.
    EXPECT_THAT(lines[3], ::testing::MatchesRegex(kSixScientific));
}

TEST(MonoResectionCtrl, RefinesTheFrameAndLogsItsRecords)
{
    bdl::Container c;
    aptest::fillContainer(c, std::vector<unsigned int>(6, aptest::Cam0), false);
    bdl::SensorTx* pose = c.getSensorTx("0", "0");
    perturb(pose);
    bdl::FrameTx* frame = c.getFrameTx("0", "0", "0");
    // Here the frame itself is refined, not the sensor pose. updateParams carries the perturbed
    // pose over into the frame, whose start values are then expected to print as kPerturbed.
    frame->updateParams();
    bdl::ParamsColl models = observations(c);
    MonoResectionCtrl ctrl;
    ctrl.setDataColl(models, frame);
    testsupport::LogCapture log("AdjustPilot");
    bctrl::g_AdjustPilotLogger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
    ctrl.solve();
    EXPECT_EQ(ctrl.getLMSolver().getEndFlag(), 0);
    EXPECT_LT(aptest::maxAbsDiff(frame->getMatrixTH(), aptest::truePose()), 1e-8);

    EXPECT_EQ(recordStartingWith(log, "Init parameters for "),
              "Init parameters for FrameTx ;0 ;0 ;0 ;\n" + std::string(kPerturbed) + "\n\n");
    const std::string final = recordStartingWith(log, "Final parameters for ");
    const std::string head = "Final parameters for FrameTx ;0 ;0 ;0 ;\n" + std::string(kTruePose) +
                             "\nDiagonal for associated covariance matrix\n";
    EXPECT_EQ(final.substr(0, head.size()), head);
    // substr throws when its start lies past the end. The min turns a record that is too short
    // into an ordinary failed match.
    EXPECT_THAT(final.substr(std::min(head.size(), final.size())),
                ::testing::MatchesRegex(kSixScientific + "\n"));
}

// The level is WARN and the solve succeeds, so no event of any level may reach the capture,
// including the INFO records that the base writes.
TEST(MonoResectionCtrl, NoRecordWhenInfoIsOff)
{
    bdl::Container c;
    aptest::fillContainer(c, std::vector<unsigned int>(6, aptest::Cam0), false);
    bdl::FrameTx* frame = c.getFrameTx("0", "0", "0");
    frame->updateParams();
    bdl::ParamsColl models = observations(c);
    MonoResectionCtrl ctrl;
    ctrl.setDataColl(models, frame);
    testsupport::LogCapture log("AdjustPilot");
    bctrl::g_AdjustPilotLogger.setLogLevel(log4cplus::WARN_LOG_LEVEL);
    ctrl.solve();
    EXPECT_TRUE(log.events().empty());
}
