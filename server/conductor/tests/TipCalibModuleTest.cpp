// The tip calibration modules driven as the controller drives them, on
// scripted detection results, with their coders on a loopback door and the
// user side's coder decoding what reaches the client.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <iomanip>
#include <sstream>

#include "comm/doortalk/TipDirCalibForUDoorCoder.h"
#include "comm/doortalk/TipPosCalibForUDoorCoder.h"
#include "comm/doortalk/UforTipDirCalibDoorCoder.h"
#include "comm/doortalk/UforTipPosCalibDoorCoder.h"
#include "library/processing/math/Euler.h"
#include "server/conductor/HistoryUseLog.h"
#include "server/conductor/modules/TipDirCalib.h"
#include "server/conductor/modules/TipDirCalibSP.h"
#include "server/conductor/modules/TipPosCalib.h"
#include "server/conductor/modules/TipPosCalibSP.h"
#include "server/conductor/tests/ControllerFixture.h"
#include "server/conductor/tests/SurveyFixture.h"
#include "server/conductor/tests/TipCalibFixture.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/TipCalibSettings.h"
#include "testing/DoorTalkTestSupport.h"
#include "testing/VideoHub.h"

namespace tipmoduletest {

using tipcalibtest::pivotPose;
using tipcalibtest::vec;

// Collects the values passed to the destroy function of the actions. It is a global because that
// function is a plain pointer and cannot reach the fixture. The tests expect 0 for an end with no
// next action and 3 when the direction calibration should follow.
std::vector<int> g_sepuku;
void recordSepuku(int next)
{
    g_sepuku.push_back(next);
}

// What the client's coders decode, one text per message.
struct PosClient : oisa::TipPosCalibToUCB {
    // Filled while the module or user coder is being called, so tests compare it right after the
    // call, with no waiting.
    std::vector<std::string> messages;
    void onStart(bool t) override { messages.push_back(std::string("start ") + (t ? "1" : "0")); }
    void onError(ActionError e) override { messages.push_back("error " + std::to_string(e)); }
    // The two angle sets are left out of the text; a test that cares about them looks at the wire
    // instead. A third of the poses done, located and accepted reads "progress 33 1 1".
    void onProgress(int p, bool d, bool a, const Euler&, const Euler&) override
    {
        messages.push_back("progress " + std::to_string(p) + (d ? " 1" : " 0") + (a ? " 1" : " 0"));
    }
    void onSuspended(bool s) override { messages.push_back(s ? "suspended 1" : "suspended 0"); }
    void onCompute() override { messages.push_back("compute"); }
    // The number is dropped, so expected texts do not depend on the noise of the poses.
    void onDone(bool v, double) override { messages.push_back(v ? "done 1" : "done 0"); }
    void onFailed() override { messages.push_back("failed"); }
    void onSaved(bool s) override { messages.push_back(s ? "saved 1" : "saved 0"); }
    void onResetDone(bool s) override { messages.push_back(s ? "resetDone 1" : "resetDone 0"); }
    void onEnd() override { messages.push_back("end"); }
};

struct DirClient : oisa::TipDirCalibToUCB {
    std::vector<std::string> messages;
    void onStart() override { messages.push_back("start"); }
    void onError(ActionError e) override { messages.push_back("error " + std::to_string(e)); }
    // Shots taken, then shots required: "shots 3/4" means one is still to come.
    void onShotState(int s, int r) override
    {
        messages.push_back("shots " + std::to_string(s) + "/" + std::to_string(r));
    }
    void onCompute() override { messages.push_back("compute"); }
    void onDone(bool v) override { messages.push_back(v ? "done 1" : "done 0"); }
    void onFailed() override { messages.push_back("failed"); }
    void onSaved(bool s) override { messages.push_back(s ? "saved 1" : "saved 0"); }
    void onEnd() override { messages.push_back("end"); }
};

using Texts = std::vector<std::string>;

// Poses of a position calibration.
const int kPoses = 100;

// Left-aligned, blank-padded, never cut (computed apart from the library).
std::string pad(const std::string& text, std::size_t width)
{
    // The length test comes first because the subtraction is unsigned and would wrap for a longer
    // text. "TipPosCalib" has 11 characters, so a width of 15 adds 4 blanks.
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Holds what both calibrations share. Its members outlive those of the derived fixtures, so the
// folder, the doors and the settings are still there while a module is being destroyed.
struct Base : ::testing::Test, tipcalibtest::Detection {
    ctrltest::SavedMonitor savedMonitor;
    surveytest::LiveSession session;
    testsupport::VideoHub video;
    testsupport::TempDir dir{"tip-calib"};
    testsupport::LoopbackDoors doors;
    testsupport::LogCapture conductorLog{"Conductor"};
    testsupport::LogCapture historyLog{"HistoryUse"};
    ProbeDetectorSettings detectorSettings;
    TipCalibSettings tipSettings;
    // Seeded per test, so the poses of one test do not depend on which tests ran before it.
    std::mt19937 random{17};

    Base()
    {
        // The list is global and would otherwise still hold the requests of the previous test.
        g_sepuku.clear();
        // Recording replaces the destruction, so a module that has asked to end can still be
        // inspected and even restarted by the test.
        oapm::Action::setAutoDestroyFunc(&recordSepuku);
        OmbrelMonitor& m = OmbrelMonitor::getInstance();
        m.setProbeStatus(StatusData::ProbeStatus(13));
        // Starts at 1 so that the 2 expected after a save shows a real change.
        m.setTipStatus(StatusData::TipStatus(1));
        // Equal to the number of poses the tests feed, so one feedPivot(kPoses) runs a calibration
        // up to its result.
        tipSettings._posDetectionCount = kPoses;
        // High enough that giving up does not interfere; the test of the give-up lowers it to 2.
        tipSettings._maxTryCount = 1000;
        tipSettings._posStDevThreshold = 0.1;
        tipSettings._posRmsThreshold = 0.5;
        tipSettings._dirDetectionCount = 4;
        detectorSettings._probeRmsThreshold = 0.25;
        detectorSettings._mandatoryTargetMask = 511;
        detectorSettings._nTargetFixedAngle = 180;
    }
    // The function pointer is shared by all actions and must not stay set once the test is over.
    ~Base() override { oapm::Action::setAutoDestroyFunc(nullptr); }
    void setReady(bool ready)
    {
        // 13 is also the value set by the constructor, so each test begins with the monitor ready.
        OmbrelMonitor::getInstance().setProbeStatus(StatusData::ProbeStatus(ready ? 13 : 1));
    }
    static ButtonsEvents click(int button)
    {
        // The other two entries stay 0. Indices start at zero while the comments in the tests
        // count from one: click(1) is the second button.
        ButtonsEvents e{{0, 0, 0}};
        e.button[button] = BE_Clicked;
        return e;
    }
    std::vector<std::string> history() const
    {
        std::vector<std::string> out;
        // Only the text of each captured entry is kept, in the order of logging.
        for (const auto& e : historyLog.snapshot()) out.push_back(e.second);
        return out;
    }
    std::string writeTrajectory(const std::string& text)
    {
        const std::string path = (dir.path / "probeTrajectory.tvtj").string();
        testsupport::writeFile(path, text);
        return path;
    }
};

// Sets up both ends of the connection: the module talks through the server's coder, and the client
// receives what the user's coder decodes. No module exists until the test calls start, so settings
// and files can be prepared first.
struct TipPosModule : Base {
    boost::shared_ptr<oisa::TipPosCalibForUDoorCoder> coder =
        boost::make_shared<oisa::TipPosCalibForUDoorCoder>();
    boost::shared_ptr<oisa::UforTipPosCalibDoorCoder> userCoder =
        boost::make_shared<oisa::UforTipPosCalibDoorCoder>();
    boost::shared_ptr<PosClient> client = boost::make_shared<PosClient>();
    std::unique_ptr<tipcalibtest::ProbeModel> model;
    boost::shared_ptr<oapm::TipPosCalib> module;
    // In the probe frame; this is the point the estimator has to find. `fixed` is where the tip
    // rests in the sensor frame.
    const Vector tip = vec(1.5, -2.0, -95.0);
    const Vector fixed = vec(30.0, -40.0, 1600.0);

    TipPosModule()
    {
        userCoder->setCallback(client);
        doors.user->addCoder(userCoder, doors.user, -1);
        doors.server->addCoder(coder, doors.server, -1);
        // The first test checks that each recorded destination is this one.
        coder->reserveDestSockId(1);
    }
    ~TipPosModule() override
    {
        // The module was given the coder and the coder was given the module, so both links are
        // undone before the members go. The pointer is null when a test has already released its
        // module.
        if (module) module->clearCB(true);
        coder->removeCB();
    }
    void start(bool bent = false, const std::string& trajectory = "")
    {
        // The model is built once per test, so `bent` has no effect on later calls or when the
        // test has made the model itself.
        if (!model) model.reset(new tipcalibtest::ProbeModel(dir, bent));
        module =
            boost::make_shared<oapm::TipPosCalib>(video.hub, engine, volume, model->probe, coder,
                                                  detectorSettings, tipSettings, trajectory);
        coder->setCallback(module);
    }
    void feedPivot(int n, double noise = 0.02)
    {
        // Noise is in mm per axis, angles are in radians. The angles spread over 0.6 on each side
        // because a pivot cannot be worked out from poses that share one orientation.
        std::normal_distribution<double> gauss(0.0, noise);
        std::uniform_real_distribution<double> angle(-0.6, 0.6);
        for (int i = 0; i < n; ++i) {
            MatrixTH m = pivotPose(angle(random), angle(random), angle(random), tip, fixed);
            Vector t = m.getVectorPos();
            // Noise is added to the translation after the pose is computed, so the tip misses the
            // fixed point slightly and the RMS is not zero.
            for (int k = 0; k < 3; ++k) t[k] += gauss(random);
            m.setVectorPos(t);
            // The pose has to be stored before the images are handed over, since the engine
            // answers from it during that call.
            engine.locate(m);
            module->onImages(gp, img0, img1);
        }
    }
    // Builds the expected history line with the RMS read from the processor, so call it after the
    // computation and while the module still exists. It checks the layout and the rounding to
    // three decimals, not the RMS value. The event brings its own leading semicolon:
    // ";ComputeSuccess" has 15 characters and gets 5 blanks.
    std::string line(const char* event) const
    {
        std::ostringstream rms;
        rms << std::fixed << std::setprecision(3) << module->processor().getRMS();
        return pad("TipPosCalib", 15) + pad(event, 20) + ";tip=;" +
               pad(model->probe->getTipDb()
                       ? (model->probe->isProbeTipBended() ? "bent tip" : "straight tip")
                       : "",
                   15) +
               ";rms=;" + pad(rms.str(), 10) + ";";
    }
};

TEST_F(TipPosModule, StraightTipIsSavedWithTheDefaultDirection)
{
    start();
    EXPECT_EQ(client->messages, (Texts{"start 0"}));
    // The module starts suspended and the same request toggles both ways, so this first one
    // resumes it. It goes through the user's coder to cover the request's way over the doors.
    userCoder->onSuspend();
    EXPECT_EQ(client->messages.back(), "suspended 0");
    client->messages.clear();
    feedPivot(kPoses);
    // Poses 1 to 99 give a progress message each. The 100th gives none and brings compute, done
    // and saved instead: 99 + 3 = 102 messages.
    ASSERT_EQ(client->messages.size(), kPoses - 1 + 3u);
    EXPECT_EQ(client->messages[0], "progress 1 1 1");
    EXPECT_EQ(client->messages[kPoses - 2], "progress 99 1 1");
    EXPECT_EQ(Texts(client->messages.begin() + kPoses - 1, client->messages.end()),
              (Texts{"compute", "done 1", "saved 1"}));
    EXPECT_EQ(module->state(), oapm::TipPosCalib::Saved);
    EXPECT_TRUE(module->canBeDestroyed());
    // Every event went to the reserved destination only.
    for (int d : doors.server->destinations) EXPECT_EQ(d, 1);

    // The tip database file holds the pivot and the default direction.
    double x, y, z;
    module->processor().getPivotPoint(x, y, z);
    // The noise of 0.02 mm largely averages out over 100 poses, which leaves room for a tighter
    // bound than the noise itself.
    EXPECT_LT(tipcalibtest::distance(vec(x, y, z), tip), 0.01);
    // A new database object reads the file, so the checks below see what was written and not what
    // the probe holds in memory.
    TipDB reread;
    ASSERT_TRUE(reread.restore(model->tipDbPath));
    const ProbeTipCalib calib = reread.tipCalibData(model->tip, model->probe->getFrontage());
    double cx, cy, cz, di, dj, dk;
    calib.coord(cx, cy, cz);
    calib.dir(di, dj, dk);
    // Exact equality is intended: the coordinates must survive the file without any rounding.
    EXPECT_EQ(cx, x);
    EXPECT_EQ(cy, y);
    EXPECT_EQ(cz, z);
    EXPECT_NEAR(di, 0.0, 1e-12);
    EXPECT_NEAR(dj, 0.6, 1e-12);
    EXPECT_NEAR(dk, -0.8, 1e-12);
    EXPECT_EQ(OmbrelMonitor::getInstance().getTipStatus(), 2);
    // Compared before the second save below, while the list holds only the lines of the automatic
    // one.
    EXPECT_EQ(history(), (Texts{line(";ComputeSuccess"), line(";SaveSuccess")}));

    // Request 83 saves again; request 81 ends with no next action.
    client->messages.clear();
    userCoder->onSave(false);
    // A single message: saving again does not compute again.
    EXPECT_EQ(client->messages, (Texts{"saved 1"}));
    userCoder->onAbort();
    EXPECT_EQ(g_sepuku, (std::vector<int>{0}));
    EXPECT_EQ(module->state(), oapm::TipPosCalib::Ended);
    module->clearCB(true);
    EXPECT_EQ(client->messages.back(), "end");
    // With the pointer empty, the fixture's destructor does not clear the callbacks a second time.
    module.reset();
}

TEST_F(TipPosModule, BentTipKeepsThePositionPendingAndAsksForTheDirection)
{
    const std::string path = writeTrajectory("h\n100;0;0;0;1;0;0;0;1;0;1000\n");
    // The trajectory file exists and is offered, yet the start message says 0, because a bent tip
    // is calibrated without one.
    start(true, path);
    EXPECT_EQ(client->messages, (Texts{"start 0"}));
    EXPECT_FALSE(module->usesTrajectory());
    // A settings change passes a path whatever the tip: still none.
    module->init(detectorSettings, tipSettings, path);
    EXPECT_FALSE(module->usesTrajectory());
    // Needed once more because acquisition has to be resumed before poses count.
    module->onSuspend();
    client->messages.clear();
    feedPivot(kPoses);
    // For a bent tip, "saved 1" means that the position was handed to the probe. The checks below
    // show that no file was written.
    EXPECT_EQ(Texts(client->messages.end() - 3, client->messages.end()),
              (Texts{"compute", "done 1", "saved 1"}));
    // The module ends by itself here, whereas a straight tip stays in the Saved state until the
    // user leaves.
    EXPECT_EQ(g_sepuku, (std::vector<int>{3}));
    EXPECT_EQ(module->state(), oapm::TipPosCalib::Ended);
    double x, y, z;
    module->processor().getPivotPoint(x, y, z);
    // The direction calibration takes its position from here, so it has to equal the estimate
    // exactly.
    const Vector pending = model->probe->getTipCalPos();
    EXPECT_EQ(pending[0], x);
    EXPECT_EQ(pending[1], y);
    EXPECT_EQ(pending[2], z);
    // A position alone does not make the tip calibrated; the direction is still missing.
    EXPECT_FALSE(model->probe->isProbeTipCalibrated());
    EXPECT_FALSE(boost::filesystem::exists(model->tipDbPath));
    // There is no save line, since nothing has reached the database yet.
    EXPECT_EQ(history(), (Texts{line(";ComputeSuccess")}));
}

TEST_F(TipPosModule, TrajectoryFilesAreCheckedAtLoading)
{
    struct Case {
        const char* text;  // nullptr: no file
        bool used;
        const char* log;
    };
    const std::string path = (dir.path / "probeTrajectory.tvtj").string();
    // After a header line, each row starts with its number of measures. Refused are a missing
    // file, a total of two measures, a header with no rows, a row with zero measures and a row of
    // 9 fields instead of 11. The last case is accepted with 2 + 3 = 5 measures and also shows
    // that Windows line ends are read.
    const Case cases[] = {
        {nullptr, false, "Could not load probe trajectory "},
        {"h\n2;0;0;0;1;0;0;0;1;0;1\n", false, "Error loading probe trajectory "},
        {"h only\n", false, "Error loading probe trajectory "},
        {"h\n4;0;0;0;1;0;0;0;1;0;1\n0;0;0;0;1;0;0;0;1;0;1\n", false,
         "Error loading probe trajectory "},
        {"h\n4;0;0;0;1;0;0;0;1\n", false, "Error loading probe trajectory "},
        {"h\r\n2;0;0;0;100;0;0;0;100;0;1\r\n3;0;0;0;100;0;0;0;100;0;1\r\n", true, nullptr},
    };
    // Made up front so that all cases share one probe and start only builds a new module.
    model.reset(new tipcalibtest::ProbeModel(dir, false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(none)");
        // Removes the file of the previous case, which the case without a file would otherwise
        // find.
        boost::filesystem::remove(path);
        if (c.text) testsupport::writeFile(path, c.text);
        client->messages.clear();
        start(false, path);
        // A refused file does not stop the calibration: it starts without a trajectory.
        EXPECT_EQ(client->messages, (Texts{c.used ? "start 1" : "start 0"}));
        EXPECT_EQ(module->usesTrajectory(), c.used);
        // A missing file is a warning that names the path; a file with bad content is an error.
        if (c.log && std::string(c.log).find("Could") == 0) {
            EXPECT_TRUE(conductorLog.has(log4cplus::WARN_LOG_LEVEL, c.log + path));
        } else if (c.log) {
            EXPECT_TRUE(conductorLog.has(log4cplus::ERROR_LOG_LEVEL, c.log));
        }
        // The old module is detached and released before the next start gives the same coder a new
        // callback.
        module->clearCB(false);
        coder->removeCB();
        module.reset();
    }
    // With the trajectory: the progress counts its five measures.
    start(false, path);
    module->onSuspend();
    client->messages.clear();
    // Zero angles fit the first row of the file. One measure of five gives 20 percent.
    engine.locate(pivotPose(0.0, 0.0, 0.0, tip, fixed));
    module->onImages(gp, img0, img1);
    EXPECT_EQ(client->messages, (Texts{"progress 20 1 1"}));
    // Angles travel with eight decimals.
    EXPECT_NE(doors.server->wire.back().find("0.00000000"), std::string::npos);
    // Together with the check above, this pins the length: eight zeros after the point are found,
    // nine are not.
    EXPECT_EQ(doors.server->wire.back().find("0.000000000"), std::string::npos);
    // Half a radian away from the trajectory the probe is located but not accepted: the last flag
    // drops to 0 and the count stays at one.
    engine.locate(pivotPose(0.5, 0.0, 0.0, tip, fixed));
    module->onImages(gp, img0, img1);
    EXPECT_EQ(client->messages.back(), "progress 20 1 0");
    // A count below three is raised, with a warning. Three poses are too few
    // for the estimator: a failed computation, from which a reset restarts.
    tipSettings._posDetectionCount = 2;
    // The empty path also drops the trajectory, so progress is now counted against 3 and no longer
    // against 5.
    module->init(detectorSettings, tipSettings, "");
    EXPECT_TRUE(conductorLog.contains("raised to 3"));
    module->onSuspend();
    client->messages.clear();
    for (double a : {0.1, 0.2, 0.3}) {
        engine.locate(pivotPose(a, -a, 0.0, tip, fixed));
        module->onImages(gp, img0, img1);
    }
    // The percentages are cut, not rounded: 2 of 3 gives 66. The third pose leads to the
    // computation instead of a progress message.
    EXPECT_EQ(client->messages, (Texts{"progress 33 1 1", "progress 66 1 1", "compute", "done 0"}));
    EXPECT_EQ(module->state(), oapm::TipPosCalib::Ended);
    // Ended after a failed computation holds no result, so a save request raises an error instead
    // of writing something.
    EXPECT_TRUE(testsupport::raises([&] { module->onSave(true); },
                                    "Not yet estimated or estimation has failed"));
    module->onReset();
    EXPECT_EQ(module->state(), oapm::TipPosCalib::Acquiring);
}

TEST_F(TipPosModule, ErrorsOfDevicesMonitorAndGiveUp)
{
    start();
    module->onSuspend();
    client->messages.clear();
    module->onVideoFailed();
    // The reset is reported before the error that caused it.
    EXPECT_EQ(client->messages, (Texts{"resetDone 1", "error 1"}));
    module->onVideoFailed();
    // A second failure in a row adds no message: the count is still two.
    EXPECT_EQ(client->messages.size(), 2u);
    // Both calls are needed to go on: the video has to be back, and the reset has left the module
    // suspended.
    module->onVideoReady();
    module->onSuspend();
    client->messages.clear();
    module->onProbeStreamOpened(true);
    // While acquiring, error 2 arrives twice, once after the reset and once more; the end of this
    // test shows a single one outside acquisition.
    EXPECT_EQ(client->messages, (Texts{"resetDone 1", "error 2", "error 2"}));
    module->onVideoReady();
    module->onSuspend();

    // The monitor not ready: suspended, error 3, resume refused.
    setReady(false);
    client->messages.clear();
    feedPivot(1);
    EXPECT_EQ(client->messages, (Texts{"suspended 1", "error 3"}));
    // The request is answered, but with "suspended 1": the client learns that nothing was resumed.
    module->onSuspend();
    EXPECT_EQ(client->messages.back(), "suspended 1");
    setReady(true);
    module->onSuspend();
    EXPECT_EQ(client->messages.back(), "suspended 0");

    // Give-up: error 0 and a reset.
    tipSettings._maxTryCount = 2;
    // The new limit takes effect only through init, after which the module has to be resumed
    // again.
    module->init(detectorSettings, tipSettings, "");
    module->onSuspend();
    client->messages.clear();
    engine.hide();
    // Two failed tries are allowed and reported with progress 0. The third exceeds the limit and
    // brings the reset and the error.
    for (int i = 0; i < 3; ++i) module->onImages(gp, img0, img1);
    EXPECT_EQ(client->messages,
              (Texts{"progress 0 0 0", "progress 0 0 0", "resetDone 1", "error 0"}));
    // Giving up does not end the calibration; the user can start over from an empty acquisition.
    EXPECT_EQ(module->state(), oapm::TipPosCalib::Acquiring);

    // Outside acquisition: error 2 once. Save before an estimate: refused.
    EXPECT_TRUE(testsupport::raises([&] { module->onSave(true); },
                                    "Not yet estimated or estimation has failed"));
    module->onAbort();
    client->messages.clear();
    module->onProbeStreamOpened(false);
    EXPECT_EQ(client->messages, (Texts{"error 2"}));
}

TEST_F(TipPosModule, SaveFailureKeepsStateFourAndButtonsFollowTheirTable)
{
    start();
    module->onSuspend();
    // Writing fails: the database path is a folder.
    boost::filesystem::create_directories(model->tipDbPath);
    // start has already built the model, so its path could be turned into a folder just above.
    client->messages.clear();
    feedPivot(kPoses);
    // The computation succeeds and only the save fails, which keeps the two results apart for the
    // client.
    EXPECT_EQ(Texts(client->messages.end() - 3, client->messages.end()),
              (Texts{"compute", "done 1", "saved 0"}));
    EXPECT_EQ(module->state(), oapm::TipPosCalib::SaveFailed);
    EXPECT_EQ(history(), (Texts{line(";ComputeSuccess"), line(";SaveFailure")}));
    // The result exists only in memory at this point, so the module does not agree to be
    // destroyed, unlike in the Saved state.
    EXPECT_FALSE(module->canBeDestroyed());
    client->messages.clear();
    // State 4, not suspended: buttons 1 and 3 do nothing, 2 too.
    for (int b : {0, 1, 2}) module->onButton(7, probetest::buttonsUp(), click(b));
    EXPECT_TRUE(client->messages.empty());
    // In particular the first button does not abort here, which would lose the unsaved result.
    EXPECT_TRUE(g_sepuku.empty());
    // Other events than a click are ignored.
    module->onButton(7, probetest::buttonsUp(), ButtonsEvents{{BE_Pressed, BE_Released, 2}});
    EXPECT_TRUE(client->messages.empty());

    // State 0, suspended: 2 resumes, 3 resets, 1 aborts.
    module->onReset();
    // Clears the reset message, so the list below holds only what the buttons cause. The reset has
    // also left the module suspended.
    client->messages.clear();
    module->onButton(7, probetest::buttonsUp(), click(1));
    EXPECT_EQ(client->messages, (Texts{"suspended 0"}));
    module->onButton(7, probetest::buttonsUp(), click(2));  // running: nothing
    // The first button is ignored as well while running, so a click during the pivoting cannot
    // abort. The list stays unchanged after both clicks.
    module->onButton(7, probetest::buttonsUp(), click(0));
    EXPECT_EQ(client->messages, (Texts{"suspended 0"}));
    // The second button toggles: it suspends now, which makes the other two active.
    module->onButton(7, probetest::buttonsUp(), click(1));
    EXPECT_EQ(client->messages.back(), "suspended 1");
    module->onButton(7, probetest::buttonsUp(), click(2));
    EXPECT_EQ(client->messages.back(), "resetDone 1");
    module->onButton(7, probetest::buttonsUp(), click(0));
    EXPECT_EQ(g_sepuku, (std::vector<int>{0}));
    // State 5: 1 resets, 3 aborts.
    client->messages.clear();
    module->onButton(7, probetest::buttonsUp(), click(0));
    EXPECT_EQ(client->messages, (Texts{"resetDone 1"}));
    EXPECT_EQ(module->state(), oapm::TipPosCalib::Acquiring);
    // Brings the module back to state 5, which the reset by the first button has just left.
    module->onAbort();
    module->onButton(7, probetest::buttonsUp(), click(2));
    // Three requests so far: the first button while suspended, the direct abort, and the third
    // button in state 5.
    EXPECT_EQ(g_sepuku, (std::vector<int>{0, 0, 0}));
    // State 3: 2 quits.
    boost::filesystem::remove_all(model->tipDbPath);
    // With the folder gone the same module can save after a reset and a full new set of poses.
    module->onReset();
    module->onSuspend();
    feedPivot(kPoses);
    ASSERT_EQ(module->state(), oapm::TipPosCalib::Saved);
    // Emptied so that the two clicks below are judged on their own: the first button must add
    // nothing, the second exactly one request.
    g_sepuku.clear();
    module->onButton(7, probetest::buttonsUp(), click(0));
    EXPECT_TRUE(g_sepuku.empty());
    module->onButton(7, probetest::buttonsUp(), click(1));
    EXPECT_EQ(g_sepuku, (std::vector<int>{0}));
}

// Like the position fixture, but the model exists from the start because the direction is measured
// only for a bent tip with a pending position.
struct TipDirModule : Base {
    boost::shared_ptr<oisa::TipDirCalibForUDoorCoder> coder =
        boost::make_shared<oisa::TipDirCalibForUDoorCoder>();
    boost::shared_ptr<oisa::UforTipDirCalibDoorCoder> userCoder =
        boost::make_shared<oisa::UforTipDirCalibDoorCoder>();
    boost::shared_ptr<DirClient> client = boost::make_shared<DirClient>();
    tipcalibtest::ProbeModel model{dir, true};
    boost::shared_ptr<oapm::TipDirCalib> module;
    const double pending[3] = {20.0, 5.0, -80.0};

    TipDirModule()
    {
        userCoder->setCallback(client);
        doors.user->addCoder(userCoder, doors.user, -1);
        doors.server->addCoder(coder, doors.server, -1);
        // Stands for the result of a position calibration, which this module does not measure but
        // saves along with the direction.
        model.probe->setTipCalPos(pending);
    }
    ~TipDirModule() override
    {
        if (module) module->clearCB(true);
        coder->removeCB();
    }
    // Kept apart from the constructor so that a test can change the settings before the module
    // reads them.
    void start()
    {
        module = boost::make_shared<oapm::TipDirCalib>(video.hub, engine, volume, model.probe,
                                                       coder, detectorSettings, tipSettings);
        coder->setCallback(module);
    }
    // The tip on a point of the plane z = 0.3 x + 1500 (sensor frame).
    void locateOn(double x, double y, double dz, double a)
    {
        // `dz` moves the tip off the plane along z. For x = 40 and dz = 0 the tip is at z = 0.3 *
        // 40 + 1500 = 1512. The angles vary with `a` while the tip still reaches the given point.
        engine.locate(pivotPose(a, -a / 2, 0.1, vec(pending[0], pending[1], pending[2]),
                                vec(x, y, 0.3 * x + 1500.0 + dz)));
    }
    // One image pair, answered with the pose or the hidden state set last.
    void pairNow() { module->onImages(gp, img0, img1); }
    // Same layout as for the position, without an RMS field.
    std::string line(const char* event) const
    {
        return pad("TipDirCalib", 15) + pad(event, 20) + ";tip=;" + pad("bent tip", 15) + ";";
    }
};

TEST_F(TipDirModule, FourShotsAreSavedWithThePendingPosition)
{
    tipSettings._dirDetectionCount = 3;  // taken as 4, with a warning
    start();
    EXPECT_TRUE(conductorLog.contains("taken as 4"));
    EXPECT_EQ(client->messages, (Texts{"start"}));
    // A shot cannot be requested before the first image pair has put the processor in one of these
    // two states. The pair below does so even though the probe is hidden.
    EXPECT_TRUE(testsupport::raises([&] { module->onShot(); },
                                    "state() == AgainSuccess || state() == AgainFailed"));
    engine.hide();
    pairNow();
    // Not located: the shot is answered and dropped.
    userCoder->onShot();
    pairNow();
    // The answer still comes, so the client is not left waiting, but the count does not move.
    EXPECT_EQ(client->messages.back(), "shots 0/4");
    const double xy[4][2] = {{0, 0}, {40, 0}, {40, 30}, {0, 30}};
    client->messages.clear();
    for (int i = 0; i < 4; ++i) {
        // The points are the corners of a rectangle of 40 by 30 mm. Three lie on the plane and the
        // fourth is 2 mm off it, which gives the direction its side. The angle grows from 0 to 0.3
        // rad.
        locateOn(xy[i][0], xy[i][1], i == 3 ? -2.0 : 0.0, 0.1 * i);
        // The request comes first and the next image pair fulfils it.
        userCoder->onShot();
        pairNow();
    }
    // The fourth shot starts the computation and the save without any further request.
    EXPECT_EQ(client->messages, (Texts{"shots 1/4", "shots 2/4", "shots 3/4", "shots 4/4",
                                       "compute", "done 1", "saved 1"}));
    EXPECT_EQ(module->state(), oapm::TipDirCalib::Saved);
    // The file: pending position, the direction of the processor.
    TipDB reread;
    ASSERT_TRUE(reread.restore(model.tipDbPath));
    const ProbeTipCalib calib = reread.tipCalibData(model.tip, model.probe->getFrontage());
    double c[3], d[3], want[3];
    calib.coord(c[0], c[1], c[2]);
    calib.dir(d[0], d[1], d[2]);
    // The saved direction is compared with the processor's own, so this checks the storage and not
    // the estimate.
    module->processor().getDirection(want[0], want[1], want[2]);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(c[k], pending[k]);
        EXPECT_EQ(d[k], want[k]);
    }
    EXPECT_EQ(history(), (Texts{line(";ComputeSuccess"), line(";SaveSuccess")}));
    EXPECT_EQ(OmbrelMonitor::getInstance().getTipStatus(), 2);

    // State 3: the first button does nothing, the second ends the action.
    module->onButton(7, probetest::buttonsUp(), click(0));
    EXPECT_TRUE(g_sepuku.empty());
    module->onButton(7, probetest::buttonsUp(), click(1));
    EXPECT_EQ(g_sepuku, (std::vector<int>{0}));
}

TEST_F(TipDirModule, CancelAfterTheFourthShotRecordsANewOne)
{
    start();
    // A pair with no probe found, needed before the first onShot.
    engine.hide();
    pairNow();
    const double xy[4][2] = {{0, 0}, {40, 0}, {40, 30}, {0, 30}};
    // Only three shots, so that the database path can be blocked before the fourth one triggers
    // the save.
    for (int i = 0; i < 3; ++i) {
        locateOn(xy[i][0], xy[i][1], 0.0, 0.1 * i);
        module->onShot();
        pairNow();
    }
    // Writing fails: the database path is a folder.
    boost::filesystem::create_directories(model.tipDbPath);
    locateOn(0, 30, -2.0, 0.3);
    module->onShot();
    // Cleared between request and images, so the list holds only what the fourth shot brings.
    client->messages.clear();
    pairNow();
    EXPECT_EQ(client->messages, (Texts{"shots 4/4", "compute", "done 1", "saved 0"}));
    EXPECT_EQ(module->state(), oapm::TipDirCalib::SaveFailed);
    EXPECT_EQ(history().back(), line(";SaveFailure"));
    // State 4: the third button retries the save.
    client->messages.clear();
    module->onButton(7, probetest::buttonsUp(), click(2));
    // The folder is still there, so the retry fails too, but it neither computes again nor leaves
    // state 4.
    EXPECT_EQ(client->messages, (Texts{"saved 0"}));
    // ... and the second aborts.
    module->onButton(7, probetest::buttonsUp(), click(1));
    EXPECT_EQ(g_sepuku, (std::vector<int>{0}));
    EXPECT_EQ(module->state(), oapm::TipDirCalib::Ended);
    // Lets the save at the end of the test succeed.
    boost::filesystem::remove_all(model.tipDbPath);

    // Cancel reopens with three points; the still-set request takes a new one.
    module->onCancelLastShot();
    EXPECT_EQ(client->messages.back(), "shots 3/4");
    // Cancelling works even after the abort has put the module in state Ended, and it removes one
    // shot, not all four.
    EXPECT_EQ(module->state(), oapm::TipDirCalib::Acquiring);
    // The new fourth point lies on the other side of the plane. No onShot precedes the images
    // here.
    locateOn(0, 30, 2.0, 0.3);
    client->messages.clear();
    pairNow();
    EXPECT_EQ(client->messages, (Texts{"shots 4/4", "compute", "done 1", "saved 1"}));
}

TEST_F(TipDirModule, DegenerateShotsFailAndButtonsFollowTheirTable)
{
    start();
    engine.hide();
    pairNow();
    // Monitor not ready: the second button takes no shot.
    setReady(false);
    client->messages.clear();
    module->onButton(7, probetest::buttonsUp(), click(1));
    pairNow();
    EXPECT_TRUE(client->messages.empty());
    // No request is pending: the click was dropped, not kept until the monitor is ready again.
    EXPECT_FALSE(module->processor().useMeasure());
    setReady(true);
    // Errors 1 and 2 clear the sensor: shot requests are ignored until video.
    module->onVideoFailed();
    module->onSensorDataError();
    module->onProbeStreamOpened(true);
    // All three are reported, and unlike the position calibration there is no reset message before
    // them.
    EXPECT_EQ(client->messages, (Texts{"error 1", "error 2", "error 2"}));
    module->onShot();
    // The request raises nothing and leaves no trace, since there is no sensor to take the shot
    // with.
    EXPECT_FALSE(module->processor().useMeasure());
    module->onVideoReady();
    // Video alone is not enough: a pair has to be processed before the button can request a shot.
    pairNow();
    // Second button in state 0 with the monitor ready: a shot each.
    for (double x : {0.0, 10.0, 20.0, 30.0}) {
        // The tip moves along x only, at x = 0, 10, 20 and 30 with y and z fixed. Points on one
        // line do not determine a plane, so the computation has to fail.
        engine.locate(
            pivotPose(0.1, 0.0, 0.0, vec(pending[0], pending[1], pending[2]), vec(x, 0.0, 1500.0)));
        module->onButton(7, probetest::buttonsUp(), click(1));
        pairNow();
    }
    // The direction calibration sends "failed" before "done 0"; the position calibration sends
    // only the latter.
    EXPECT_EQ(Texts(client->messages.end() - 4, client->messages.end()),
              (Texts{"shots 4/4", "compute", "failed", "done 0"}));
    EXPECT_EQ(module->state(), oapm::TipDirCalib::Ended);
    EXPECT_TRUE(testsupport::raises([&] { module->onSave(true); },
                                    "Not yet estimated or estimation has failed"));
    // State 5: the second button does nothing, the third cancels the last shot.
    module->onButton(7, probetest::buttonsUp(), click(1));
    // The last message is unchanged, so the click was ignored.
    EXPECT_EQ(client->messages.back(), "done 0");
    module->onButton(7, probetest::buttonsUp(), click(2));
    // Three shots are kept after the failure, so only the last one has to be taken again.
    EXPECT_EQ(client->messages.back(), "shots 3/4");
    EXPECT_EQ(module->state(), oapm::TipDirCalib::Acquiring);
    // The first button aborts in state 0.
    EXPECT_TRUE(g_sepuku.empty());
    module->onButton(7, probetest::buttonsUp(), click(0));
    // The single request comes from this click: the failed computation has not asked for an end by
    // itself.
    EXPECT_EQ(g_sepuku, (std::vector<int>{0}));
    EXPECT_EQ(module->state(), oapm::TipDirCalib::Ended);
}

}  // namespace tipmoduletest
