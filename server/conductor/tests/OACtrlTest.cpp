// The central controller's device events and notifications, over a server
// door that keeps what it sends.

#include "server/conductor/OACtrl.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cmath>
#include <cstdlib>

#include "acquisition/grabmaster/GrabMaster.h"
#include "cameras/IEEE1394VideoServer.h"
#include "comm/doortalk/OAForUDoorCoder.h"
#include "comm/oadi/StPacket.h"
#include "devices/gearhub/GearHub.h"
#include "platform/mfc/WinUser.h"
#include "platform/win/Window.h"
#include "sensor/VideoDevice.h"
#include "testing/CamSimTestSupport.h"
#include "testing/DoorTalkTestSupport.h"
#include "testing/GearHubFakes.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/OadiTestSupport.h"
#include "testing/TestSupport.h"
#include "comm/doortalk/SettingsForUDoorCoder.h"
#include "comm/doortalk/StatusForUDoorCoder.h"
#include "comm/doortalk/StiffsetDBForUDoorCoder.h"
#include "comm/doortalk/TipDBForUDoorCoder.h"
#include "frame/RBProbe.h"
#include "server/conductor/OAUtoSettingsCB.h"
#include "server/conductor/OAUtoStatusCB.h"
#include "server/conductor/OAUtoStiffsetDBCB.h"
#include "server/conductor/OAUtoTipDBCB.h"
#include "server/conductor/tests/ControllerFixture.h"
#include "server/conductor/tests/SurveyFixture.h"
#include "support/lang/TxtData.h"
#include "ui/components/tools/LogDlg.h"
#include "ui/components/tools/ToolsLibrary.h"

namespace oactrltest {

using Journal = std::vector<std::string>;
using testsupport::wireOf;

std::string wire(int id, std::initializer_list<int> args)
{
    // The expected text goes through the same packet class as the real one, so the tests compare
    // ids and arguments without spelling out the framing. With id 25 and argument 1 it is
    // "<25,1>\r\n".
    oadi::StPacket p(id);
    for (int a : args) p.addArg(a);
    return wireOf(p);
}

// A process module that records the events it receives.
class TestModule : public oapm::Action {
public:
    // The journal is only referred to and must outlive the module, since the controller still
    // calls clearCB on it while being destroyed.
    explicit TestModule(Journal& journal) : oapm::Action(nullptr), _journal(journal) {}
    void onSensorFound() override { _journal.push_back("sensorFound"); }
    void onSensorFailed() override { _journal.push_back("sensorFailed"); }
    void onSensorDataError() override { _journal.push_back("sensorDataError"); }
    void onVideoReady() override { _journal.push_back("videoReady"); }
    void onVideoFailed() override { _journal.push_back("videoFailed"); }
    void clearCB(bool all) override { _journal.push_back(all ? "clearCB true" : "clearCB false"); }
    void setProbe(boost::shared_ptr<RBProbe> probe) override
    {
        // The base class runs first, as it stores the pointer that probe() hands out; the journal
        // entry then marks a call that went through.
        oapm::Action::setProbe(probe);
        _journal.push_back("setProbe");
    }
    boost::shared_ptr<RBProbe> probe() const { return _pProbe; }
    void reset() override { _journal.push_back("reset"); }
    void removeProbe() override { _journal.push_back("removeProbe"); }
    // A value that stands out: finding 42 in a packet proves that the controller asked the module,
    // and -1 shows that it did not.
    int getStatus() const override { return 42; }

private:
    Journal& _journal;
};

// A controller without a settings store, wired to a recording door in the way a server would use
// it. A test starts a module with run, fires events at the controller and compares the door's wire
// and the module's journal.
struct Controller {
    explicit Controller(boost::shared_ptr<GearHub> hub = nullptr)
        : ctrl(boost::make_shared<OACtrl>(nullptr, std::move(hub), door, coder))
    {
        door->addCoder(coder, door, -1);
        // Set in the body because the controller must exist first, and it is itself built with
        // this coder.
        coder->setCallback(ctrl);
    }
    ~Controller()
    {
        // The callback is taken off first, while the controller is alive, so the coder no longer
        // refers to it. The door then gives up its coders, which hold the door in turn.
        coder->removeCB();
        ctrl->clearCB(false);
        door->removeAllCoders();
    }
    // The controller and the caller share the module, so a test can look into it after the
    // controller has acted on it.
    boost::shared_ptr<TestModule> run(OAData::Actions action)
    {
        auto module = boost::make_shared<TestModule>(heard);
        ctrl->setMainAction(action, module);
        return module;
    }

    surveytest::LiveSession session;
    boost::shared_ptr<testsupport::RecordingServerDoor> door =
        boost::make_shared<testsupport::RecordingServerDoor>();
    boost::shared_ptr<oisa::OAForUDoorCoder> coder = boost::make_shared<oisa::OAForUDoorCoder>();
    // Outlives the controller, whose destructor tells the module.
    Journal heard;
    // Declared last, so it is built from the finished door and coder and destroyed before them.
    boost::shared_ptr<OACtrl> ctrl;
};

TEST(OACtrl, SensorEventsGiveTheStatusAndReachTheModuleExceptSensorFound)
{
    struct Case {
        void (OACtrl::*event)();
        int state;
        const char* forwarded;  // null: not forwarded
    };
    // Found is the one event of the four that stops at the controller; the three failures go on to
    // the module as well.
    const Case cases[] = {
        {&OACtrl::onSensorFound, 3, nullptr},
        {&OACtrl::onSensorFailed, 6, "sensorFailed"},
        {&OACtrl::onVideoFailed, 7, "videoFailed"},
        {&OACtrl::onSensorDataError, 8, "sensorDataError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Each row gets a fresh controller, so neither the recorded state nor the journal carries
        // over from the row before.
        Controller t;
        t.run(OAData::Measure);
        (t.ctrl.get()->*c.event)();
        ASSERT_FALSE(t.door->wire.empty());
        // Without devices the status sent is 1, whatever the event recorded.
        EXPECT_EQ(t.door->wire.back(), wire(25, {1}));
        // getSensorState gives what the event recorded, while the packet above carried the
        // computed status: after a failure 6 is recorded and 1 is sent.
        EXPECT_EQ(t.ctrl->getSensorState(), static_cast<StatusData::SensorStatus>(c.state));
        EXPECT_EQ(t.heard, c.forwarded ? Journal{c.forwarded} : Journal{});
    }
}

TEST(OACtrl, ActionTableDecidesIdlenessTipActivationAndResets)
{
    struct Case {
        OAData::Actions action;
        bool idle, tipAllowed, reset;
    };
    // The columns do not follow from one another. Tip position calibration forbids tip activation
    // and is still reset, while stereo calibration allows it and is not. Only no action and
    // measuring count as idle.
    const Case cases[] = {
        {OAData::NoAction, true, true, false},      {OAData::StereoCalib, false, true, false},
        {OAData::TipPosCalib, false, false, true},  {OAData::TipDirCalib, false, false, true},
        {static_cast<OAData::Actions>(4), false, true, false},
        {static_cast<OAData::Actions>(5), false, true, false},
        {OAData::RBEdit, false, false, false},      {OAData::Measure, true, true, true},
        {static_cast<OAData::Actions>(8), false, true, false},
        {OAData::ImagePreview, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action));
        Controller t;
        // Even the row without an action gets a module, so its missing reset comes from the action
        // and not from having nothing to call.
        t.run(c.action);
        EXPECT_EQ(t.ctrl->isIdle(), c.idle);
        EXPECT_EQ(t.ctrl->isTipActivationAllowed(), c.tipAllowed);
        t.ctrl->activateTipDetection();
        EXPECT_EQ(t.heard, c.reset ? Journal{"reset"} : Journal{});
    }
    Controller none;
    none.ctrl->activateTipDetection();  // no module: nothing to reset
    EXPECT_TRUE(none.ctrl->isIdle());
}

TEST(OACtrl, NotifyActionSendsTheModeThenTheActionWithTheStereoModuleStatus)
{
    Controller t;
    t.ctrl->notifyAction();
    // The mode goes out before the action. Without a module the action is 0 and the status -1.
    EXPECT_EQ(t.door->wire, (Journal{wire(12, {0}), wire(11, {0, -1})}));

    t.door->clear();
    t.run(OAData::StereoCalib);
    t.ctrl->notifyAction();
    // Stereo calibration is action 1 and the one case here that carries its module's status.
    EXPECT_EQ(t.door->wire, (Journal{wire(12, {0}), wire(11, {1, 42})}));

    t.door->clear();
    t.run(OAData::Measure);
    t.ctrl->notifyAction();
    // The measuring module would answer 42 too, yet -1 is sent: the controller does not pass on a
    // status for this action.
    EXPECT_EQ(t.door->wire, (Journal{wire(12, {0}), wire(11, {7, -1})}));
}

TEST(OACtrl, RemoveProbeReachesTheModule)
{
    Controller t;
    t.run(OAData::Measure);
    t.ctrl->removeProbe();
    EXPECT_EQ(t.heard, (Journal{"removeProbe"}));
}

using ctrltest::VideoHub;

std::string frequencyWire(double frequency)
{
    // Frequencies are doubles and need their own helper. The second argument must match the one
    // the controller uses, or the texts would differ even for equal rates.
    oadi::StPacket p(4);
    p.addArg(frequency, 5);
    return wireOf(p);
}

void videoReadyReport()
{
    // Run once with a camera that has the frame-rate property and once with one that lacks it.
    for (bool feature : {true, false}) {
        SCOPED_TRACE(feature);
        VideoHub h(feature);
        ASSERT_TRUE(h.hub->getVideoGrabber());
        // A starting condition: by default the stream leaves the camera's rate alone, so the rate
        // reported later is the camera's own.
        ASSERT_TRUE(h.hub->getVideoGrabber()
                        ->getDefaultStreamingParams()
                        .camVideoCfg(su::Camera0)
                        .isFrameRateIgnored());
        // Stays at zero for the camera without the property, and zero is then the frequency the
        // controller has to report.
        double expected = 0.0;
        if (feature) {
            // Read straight from the simulated camera, so the expected value does not pass through
            // the controller under test.
            ASSERT_EQ(h.cam0->getAbsolute(camsim::PropertyId::FrameRate, expected),
                      camsim::Status::Ok);
        }
        Controller t(h.hub);
        t.run(OAData::Measure);
        t.ctrl->onVideoReady();
        // Must stop the function on failure, since the next checks index both packets. The status
        // comes first and the frequency second.
        ASSERT_EQ(t.door->wire.size(), 2u);
        EXPECT_EQ(t.door->wire[0], wire(25, {static_cast<int>(t.ctrl->getSensorStatus())}));
        EXPECT_EQ(t.door->wire[1], frequencyWire(expected));
        if (feature) {
            // Without this check a rate of zero from the camera would let both runs pass without
            // telling them apart.
            EXPECT_GT(expected, 0.0);
        }
        EXPECT_EQ(t.heard, (Journal{"videoReady"}));
    }
}

// The acquisition's loggers stay in a child process: the session tests
// expect them not to exist yet.
TEST(OACtrl, VideoReadyReportsStatusAndTheCameraFrameRate)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The function's failures are turned into the child's exit code, the only result the parent
    // looks at.
    EXPECT_EXIT(
        {
            videoReadyReport();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A rate above the camera's range is stored and replied as its maximum; NaN
// changes nothing.
void frameRateRequests()
{
    VideoHub h(true);
    Controller t(h.hub);
    ASSERT_TRUE(h.hub->isVideoOk());
    grabMaster::GrabMaster& grabber = *h.hub->getVideoGrabber();
    const double highest = grabber.cam(su::Camera0).getFrameRateMax();
    // Twice the maximum is certain to be out of range whatever the simulated camera allows.
    t.ctrl->onSetFrequency(highest * 2.0);
    const auto& cfg = grabber.getDefaultStreamingParams().camVideoCfg(su::Camera0);
    EXPECT_TRUE(cfg.isFrameRateEnabled());
    EXPECT_EQ(cfg.getFrameRate(), highest);
    // NaN compares false with any limit, so a range check by comparison alone would not catch it.
    // The stored rate must stay at the maximum set before.
    t.ctrl->onSetFrequency(std::nan(""));
    EXPECT_EQ(grabber.getDefaultStreamingParams().camVideoCfg(su::Camera0).getFrameRate(), highest);
    // Both requests are answered. The reply to NaN repeats the rate that was kept, so the client
    // learns the value in force.
    EXPECT_EQ(t.door->wire, (Journal{frequencyWire(highest), frequencyWire(highest)}));
}

TEST(OACtrl, FrameRateRequestIsClampedToTheCamera)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            frameRateRequests();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(OACtrl, VideoReadyWithoutAcquisitionStillReportsStatusAndForwards)
{
    Controller t;
    t.run(OAData::Measure);
    // Puts a failure on record first; clearing wire and journal then leaves only what onVideoReady
    // causes. The full comparison below also shows that no frequency packet is sent without a
    // grabber.
    t.ctrl->onSensorFailed();
    t.door->clear();
    t.heard.clear();
    t.ctrl->onVideoReady();
    EXPECT_EQ(t.door->wire, (Journal{wire(25, {1})}));
    EXPECT_EQ(t.heard, (Journal{"videoReady"}));
}

// The five service coders hold the door (with the controller), the first
// four with their handlers; a controller without settings has no rigid-body
// database.
TEST(OACtrl, ServiceCodersAreOnTheDoorWithTheirHandlers)
{
    surveytest::LiveSession session;
    auto door = boost::make_shared<testsupport::RecordingServerDoor>();
    // The baseline for counting who shares the door; the later checks are differences from it.
    const long before = door.use_count();
    {
        testsupport::LogCapture log("Conductor");
        OACtrl ctrl(nullptr, nullptr, door, nullptr);
        EXPECT_TRUE(log.contains("no rigid-body database: "));
        EXPECT_FALSE(ctrl.getStiffsetDb());
        EXPECT_TRUE(ctrl.getRefFrame());
        // Six more owners: the five service coders and the controller itself.
        EXPECT_EQ(door.use_count(), before + 6);

        auto status = boost::dynamic_pointer_cast<oisa::StatusForUDoorCoder>(ctrl.statusComm());
        auto settings = boost::dynamic_pointer_cast<oisa::SettingsForUDoorCoder>(ctrl.settingsComm());
        auto tipDB = boost::dynamic_pointer_cast<oisa::TipDBForUDoorCoder>(ctrl.tipDBComm());
        auto rbDB = boost::dynamic_pointer_cast<oisa::StiffsetDBForUDoorCoder>(ctrl.rbDBComm());
        ASSERT_TRUE(status && settings && tipDB && rbDB);
        EXPECT_TRUE(boost::dynamic_pointer_cast<OAUtoStatusCB>(status->getCB()));
        EXPECT_TRUE(boost::dynamic_pointer_cast<OAUtoSettingsCB>(settings->getCB()));
        EXPECT_TRUE(boost::dynamic_pointer_cast<OAUtoTipDBCB>(tipDB->getCB()));
        EXPECT_TRUE(boost::dynamic_pointer_cast<OAUtoStiffsetDBCB>(rbDB->getCB()));

        // Sent straight through the coder, so the value goes out as given. The controller's own
        // event would have sent 1 here, as there are no devices.
        ctrl.statusComm()->onSensorStatus(StatusData::SensorFound);
        EXPECT_EQ(door->wire, (Journal{wire(25, {3})}));
    }
    // The door keeps the coders until it removes them.
    EXPECT_EQ(door.use_count(), before + 5);
    door->removeAllCoders();
    EXPECT_EQ(door.use_count(), before);
}

// Replies and events reach a client of a real server door; after clearCB the
// controller's replies do not (the status event after them arrives first).
TEST(OACtrl, EventsReachAConnectedClientAndClearCBSilencesReplies)
{
    surveytest::LiveSession session;
    testsupport::LoopbackServer lb({900});
    auto oaCoder = boost::make_shared<oisa::OAForUDoorCoder>();
    lb.server->addCoder(oaCoder, lb.server, -1);
    auto ctrl = boost::make_shared<OACtrl>(nullptr, nullptr, lb.server, oaCoder);
    unsigned int id = 0;
    testsupport::RawSocket client = lb.connect(&id);
    // Marked by hand because this client sends no identification of its own.
    lb.server->markIdentified(id, "OSP", "1.0.0");

    const std::string found = wire(25, {3});
    ctrl->statusComm()->onSensorStatus(StatusData::SensorFound);
    // The length of the expected text tells the helper how many bytes to wait for, so each read
    // ends at a packet boundary.
    EXPECT_EQ(testsupport::receivePumping(client, found.size()), found);
    const std::string replies = wire(12, {0}) + wire(11, {0, -1});
    ctrl->notifyAction();
    EXPECT_EQ(testsupport::receivePumping(client, replies.size()), replies);

    ctrl->clearCB(false);
    ctrl->notifyAction();
    // Together with notifyAction and onIdentify this makes three calls that must stay silent once
    // the callbacks are cleared.
    ctrl->onRequire(static_cast<OAData::OAMessages>(1), "warm up");
    ctrl->onIdentify("OSP", "1.0.0");
    const std::string failed = wire(25, {6});
    ctrl->statusComm()->onSensorStatus(StatusData::SensorFailed);
    // Bytes arrive in the order they were sent, so a reply that slipped out earlier would fill
    // this read and break the comparison. This proves the silence without waiting for a timeout.
    EXPECT_EQ(testsupport::receivePumping(client, failed.size()), failed);
    lb.server->stop();
}

TEST(OACtrl, SetProbeReachesTheModuleAndRefusesAnEmptyProbe)
{
    const auto probe = boost::make_shared<RBProbe>();
    {
        // Without a running module the controller keeps the probe itself.
        Controller alone;
        alone.ctrl->setProbe(probe);
        EXPECT_EQ(alone.ctrl->getProbe(), probe);
    }
    Controller t;
    const auto module = t.run(OAData::Measure);
    t.ctrl->setProbe(probe);
    EXPECT_EQ(t.ctrl->getProbe(), probe);
    EXPECT_EQ(module->probe(), probe);
    // The refusal is an error whose message is the failed condition. It comes before anything is
    // changed: controller and module both keep the old probe, and the journal has one entry.
    EXPECT_EQ(testsupport::errorMessage([&] { t.ctrl->setProbe(nullptr); }),
              "pProbe.get() != NULL");
    EXPECT_EQ(t.ctrl->getProbe(), probe);
    EXPECT_EQ(module->probe(), probe);
    EXPECT_EQ(t.heard, (Journal{"setProbe"}));
}

// The title is text 4 of the library's domain in the current language.
TEST(OACtrl, ConsoleIsTitledInTheCurrentLanguageAndReleased)
{
    testsupport::TempDir root("oactrl-lang");
    // Both languages are on disk, so a French title shows that the current language was used and
    // not just the only file present.
    const std::pair<const char*, const char*> texts[] = {{"EN", "Tracker server"},
                                                         {"FR", "Serveur du suiveur"}};
    for (const auto& t : texts) {
        boost::filesystem::create_directories(root.path / "lang" / t.first);
        testsupport::writeFile(
            (root.path / "lang" / t.first / (std::string("Brevon_") + t.first + ".txt")).string(),
            std::string("3;other\n4;") + t.second + "\n");
    }
    TxtData& txt = TxtData::getInstance();
    // The texts are shared by the whole process, so they are emptied before this test fills them
    // and again at its end.
    txt.clear();
    txt.setRoot(root.path.string());
    txt.setLanguage("FR");
    txt.loadDomainFromText("Brevon");

    Controller t;
    auto console = boost::make_shared<LogDlg>(uitools::moduleInstance(), -16);
    t.ctrl->setConsole(console);
    char title[64] = {};
    ASSERT_TRUE(win::IsWindow(console->mainWindow()));
    win::GetWindowText(console->mainWindow(), title, sizeof title);
    EXPECT_STREQ(title, "Serveur du suiveur");
    t.ctrl->clearWindows();
    // Only the test's own pointer is left, so clearWindows has released the controller's share of
    // the console.
    EXPECT_EQ(console.use_count(), 1);
    // A null console is accepted, and clearing the windows afterwards must cope with having none.
    t.ctrl->setConsole(nullptr);
    t.ctrl->clearWindows();
    txt.clear();
}

// The module's callbacks go first; its coder stays on the door, which the
// server object empties.
TEST(OACtrl, DestructionClearsTheModuleAndLeavesItsCoderOnTheDoor)
{
    surveytest::LiveSession session;
    auto door = boost::make_shared<testsupport::RecordingServerDoor>();
    Journal heard;
    auto module = boost::make_shared<TestModule>(heard);
    auto coder = boost::make_shared<testsupport::RecordingCoder>(std::initializer_list<int>{900});
    // The test puts the coder on the door itself; the controller is only told about it together
    // with the module below.
    door->addCoder(coder, door, -1);
    {
        OACtrl ctrl(nullptr, nullptr, door, nullptr);
        // The scope ends right after this, so the journal holds just what the destructor does to
        // the module.
        ctrl.setMainAction(OAData::Measure, module, coder);
    }
    EXPECT_EQ(heard, (Journal{"clearCB false"}));
    // The controller has let go of the module; the test's pointer is the last one.
    EXPECT_EQ(module.use_count(), 1);
    // The id is the one the coder was made for. Its count of one shows that the door still
    // delivers to it after the controller is gone.
    door->receivePacket(oadi::StPacket(900), 1);
    EXPECT_EQ(coder->count(), 1u);
    door->removeAllCoders();
}

}  // namespace oactrltest
