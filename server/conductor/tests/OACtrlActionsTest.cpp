// The controller's action dispatch over test rows: replies on the
// application-control service, coders on the door, modules made, ended and
// re-initialised.

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <boost/make_shared.hpp>
#include <map>
#include <stdexcept>

#include "bodies/stiffset/Stiffset.h"
#include "comm/doortalk/OAForUDoorCoder.h"
#include "comm/oadi/StPacket.h"
#include "detection/VolumeChecker.h"
#include "devices/gearhub/GearHub.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBCoordSystem.h"
#include "platform/win/Registry.h"
#include "sensor/SensorDesc.h"
#include "server/conductor/AppSettings.h"
#include "server/conductor/OACtrl.h"
#include "server/conductor/OACtrlRows.h"
#include "server/conductor/tests/ControllerFixture.h"
#include "server/conductor/tests/SurveyFixture.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RFDetectorSettings.h"
#include "server/conductor/modules/StereoCalib.h"
#include "server/conductor/modules/StereoCalibSP.h"
#include "settings/StereoCalibSettings.h"
#include "testing/DoorTalkTestSupport.h"
#include "testing/GearHubFakes.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/OadiTestSupport.h"
#include "testing/ScaleBarScenes.h"
#include "testing/TestSupport.h"

namespace oactrlactionstest {

using ctrltest::SavedMonitor;
using ctrltest::SensorHub;
using ctrltest::Store;

using Journal = std::vector<std::string>;
using testsupport::wireOf;

// Builds an expected reply from a packet id and its integer arguments, in order. The last test
// spells one such text out: id 35 with the argument 7 reads "<35,7>\r\n".
std::string wire(int id, std::initializer_list<int> args)
{
    oadi::StPacket p(id);
    for (int a : args) p.addArg(a);
    return wireOf(p);
}
// Packet 9 carries the action id, then a code. In these tests 0 starts the action, 1 refuses it as
// busy, 2 refuses it as not ready or without a module, and 4 ends it. So accept(7, 4) followed by
// accept(1, 0) reads: measuring ended, action 1 started.
std::string accept(int action, int code)
{
    return wire(9, {action, code});
}
// Packet 12 names the mode in force, not the one asked for: a refused request for mode 1 while in
// mode 0 is answered with modeSet(0).
std::string modeSet(int mode)
{
    return wire(12, {mode});
}
// Packet 10 carries the reference's id and whether it is being detected. After a reset it holds an
// empty id and false.
std::string referenceFrame(const std::string& id, bool detect)
{
    oadi::StPacket p(10);
    p.addArg(id);
    p.addArg(detect);
    return wireOf(p);
}

// Tags of the test rows: the action id, 70 and 71 for the measure modes.
const int kMeasure0 = 70;
// The measure tags lie above the action ids given rows here (1 to 9), so both kinds of row can
// share the maps of coders and modules without a clash.
const int kMeasure1 = 71;
// Gives each row a packet id of its own, such as 901 for action 1 and 970 for measure mode 0. A
// packet with that id tells whether this row's coder is on the door, and it stays clear of the
// request ids 2 and 3.
int coderId(int tag)
{
    return 900 + tag;
}

// The next action a module ended itself with, as the server program keeps it.
int g_nextAction = -1;
// Only notes the request. A module that ends itself therefore stays the main action until the test
// passes g_nextAction to killMainAction.
void recordNextAction(int next)
{
    g_nextAction = next;
}

class TestModule : public oapm::Action {
public:
    TestModule(int tag, Journal& journal) : oapm::Action(nullptr), _tag(tag), _journal(journal) {}
    // The note is written before the hook runs, so the call is in the journal even when the hook
    // throws.
    void clearCB(bool all) override
    {
        note(all ? "clearCB true" : "clearCB false");
        if (onClear) onClear();
    }
    void reset() override { note("reset"); }
    // Noted after the base class has taken the probe. "setProbe" is expected in a journal only in
    // the test that first gives the fixture's controller a probe.
    void setProbe(boost::shared_ptr<RBProbe> probe) override
    {
        oapm::Action::setProbe(probe);
        note("setProbe");
    }
    // When false, killMainAction refuses to end the module, unless the next action is
    // OAData::Error.
    bool canBeDestroyed() const override { return destroyable; }
    // Ends itself as a module does: on an error its text first.
    void end(int next, const std::string& error = std::string())
    {
        // The text has to be in place before autoDestroy, which hands control to the registered
        // function. The controller logs it when it ends the module on an error.
        if (!error.empty()) _sError = error;
        autoDestroy(next);
    }
    int tag() const { return _tag; }

    bool destroyable = true;
    // Runs in the middle of the module's end, which lets a test lose readiness or raise an
    // exception exactly there.
    std::function<void()> onClear;

private:
    void note(const std::string& what) { _journal.push_back(what + " " + std::to_string(_tag)); }
    int _tag;
    Journal& _journal;
};

// Wires a controller to a recording door and to rows whose callbacks write into one journal. A
// test sends a request, then compares door->wire (the replies), journal (the calls on rows and
// modules) and the controller's state. Tests that need settings or a sensor hub build a second
// controller on the same door and coder and borrow rows from here.
struct Dispatch {
    Dispatch()
    {
        // The monitor is a single object for the whole process. Its callback is taken off before
        // setReady changes the statuses.
        OmbrelMonitor::getInstance().removeCB();
        setReady(true);
        // With the coder on the door and the controller as its callback, a packet given to
        // door->receivePacket reaches the controller as a client's request. Most tests skip this
        // path and call onAction directly.
        door->addCoder(oaCoder, door, -1);
        oaCoder->setCallback(ctrl);
        // The ids are 1 StereoCalib, 2 TipPosCalib, 3 TipDirCalib, 4 RFDetector, 5 RFExtend, 6
        // RBEdit and 9 ImagePreview. 0 (NoAction) and 7 (Measure) both lead to the measure rows,
        // and 8 gets no row.
        for (int a : {1, 2, 3, 4, 5, 6, 9})
            ctrl->setActionRow(static_cast<OAData::Actions>(a), row(a));
        ctrl->setMeasureRow(OAData::ProbeMeasure, row(kMeasure0));
        ctrl->setMeasureRow(OAData::ReflectorMeasure, row(kMeasure1));
        // The function is static state of oapm::Action, shared by all modules, so the destructor
        // sets it back to null for whatever runs next.
        oapm::Action::setAutoDestroyFunc(&recordNextAction);
        g_nextAction = -1;
    }
    // Runs while every member still exists: the coder lets go of the controller, the controller of
    // its module, and the door of its coders. Only then are the members destroyed.
    ~Dispatch()
    {
        oapm::Action::setAutoDestroyFunc(nullptr);
        oaCoder->removeCB();
        ctrl->clearCB(false);
        door->removeAllCoders();
    }
    // The row callbacks capture this and the modules refer to journal, so a copy would leave them
    // pointing into the first object.
    Dispatch(const Dispatch&) = delete;
    Dispatch& operator=(const Dispatch&) = delete;

    // The monitor as a fake that says ready or not for every action.
    static void setReady(bool ready)
    {
        // Only the sensor status differs between the two cases, 13 for ready and 3 for not ready.
        // The other statuses get the same values each time, so a test can switch back and forth.
        // Being static, it can be called from an onClear hook that captures nothing.
        OmbrelMonitor& m = OmbrelMonitor::getInstance();
        m.setTxTypeCompatible(true);
        m.setSensorStatus(static_cast<StatusData::SensorStatus>(ready ? 13 : 3), 0.0);
        m.setProbeStatus(StatusData::ProbeReadyForTipCalib);
        m.setTipStatus(static_cast<StatusData::TipStatus>(1));
        m.setCSStatus(static_cast<StatusData::CSStatus>(1));
    }

    // Builds a row whose callbacks note their call and check that the controller hands back the
    // coder and module this row made last. The callbacks capture the fixture, so a controller
    // given such a row must not use it after the fixture is gone.
    OACtrl::ModuleRow row(int tag)
    {
        OACtrl::ModuleRow r;
        r.makeCoder = [this, tag] {
            // A new coder each time, replacing the previous one in the map. onDoor therefore asks
            // about the latest coder of the tag.
            auto coder = boost::make_shared<testsupport::RecordingCoder>(
                std::initializer_list<int>{coderId(tag)});
            coders[tag] = coder;
            return coder;
        };
        r.makeModule = [this, tag](OACtrl&, const OACtrl::ModuleRow::CoderPtr& coder,
                                   const std::string& trajectory) {
            // Asks the door at the moment the module is made. An action's coder is already there
            // ("make 1 on door"), while a measure coder is added later and leaves plain "make 70".
            journal.push_back("make " + std::to_string(tag) + (onDoor(tag) ? " on door" : "") +
                              (trajectory.empty() ? "" : " " + trajectory));
            // Thrown after the note and before the module is stored, so a failed making still
            // shows in the journal and modules[tag] keeps its old value.
            if (throwingTag == tag) throw std::runtime_error("no module today");
            EXPECT_EQ(coder, coders[tag]);
            auto module = boost::make_shared<TestModule>(tag, journal);
            // The fixture keeps a reference of its own, so a module can still be examined after
            // the controller has released it.
            modules[tag] = module;
            return module;
        };
        r.attach = [this, tag](const OACtrl::ModuleRow::ModulePtr& module,
                               const OACtrl::ModuleRow::CoderPtr& coder) {
            EXPECT_EQ(module, modules[tag]);
            EXPECT_EQ(coder, coders[tag]);
            journal.push_back("attach " + std::to_string(tag));
        };
        r.changeSettings = [this, tag](OACtrl&, oapm::Action& module,
                                       const std::string& trajectory) {
            EXPECT_EQ(&module, modules[tag].get());
            journal.push_back("settings " + std::to_string(tag) +
                              (trajectory.empty() ? "" : " " + trajectory));
        };
        // Only the row of mode 0 gets these two callbacks. That is why mode 1 journals no
        // "acknowledge", and why a "stopLogger" on leaving mode 1 must come from the row of mode
        // 0.
        if (tag == kMeasure0) {
            r.stopLogger = [this] { journal.push_back("stopLogger"); };
            r.acknowledge = [this](oapm::Action& module) {
                EXPECT_EQ(&module, modules[kMeasure0].get());
                journal.push_back("acknowledge");
            };
        }
        return r;
    }

    // Whether the door hands the row's coder its packets.
    bool onDoor(int tag)
    {
        // Indexing adds an empty entry for a tag that never had a coder, which then counts as not
        // on the door.
        const auto coder = coders[tag];
        if (!coder) return false;
        // Compares the count before and after because the coder also counts the packets of earlier
        // calls. Each call sends one real packet through the door.
        const std::size_t before = coder->count();
        door->receivePacket(oadi::StPacket(coderId(tag)), 1);
        return coder->count() > before;
    }
    boost::shared_ptr<TestModule> running() const
    {
        // Null when the controller has no module or when its module is not a TestModule.
        return boost::dynamic_pointer_cast<TestModule>(ctrl->getMainAction());
    }
    // Measuring in mode 0, with the door and the journal cleared.
    void measure()
    {
        // A failed ASSERT here leaves this helper only, not the test that called it.
        ctrl->onAction(OAData::Measure);
        ASSERT_EQ(ctrl->getCurrentAction(), OAData::Measure);
        ASSERT_TRUE(running());
        clear();
    }
    void clear()
    {
        door->clear();
        journal.clear();
    }

    // Declared first and so destroyed last, after the controller and everything else that may
    // touch the monitor.
    SavedMonitor savedMonitor;
    surveytest::LiveSession session;
    boost::shared_ptr<testsupport::RecordingServerDoor> door =
        boost::make_shared<testsupport::RecordingServerDoor>();
    boost::shared_ptr<oisa::OAForUDoorCoder> oaCoder = boost::make_shared<oisa::OAForUDoorCoder>();
    // Stands before the modules and the controller so that it outlives them, since the modules
    // write into it by reference.
    Journal journal;
    std::map<int, boost::shared_ptr<testsupport::RecordingCoder>> coders;
    std::map<int, boost::shared_ptr<TestModule>> modules;
    // -1 matches no row. Setting it to a row's tag makes that row's makeModule throw.
    int throwingTag = -1;
    // Declared last because it needs the door and the coder, and so destroyed first. It has
    // neither settings nor a sensor hub, which is why the journals from this controller show no
    // trajectory path.
    boost::shared_ptr<OACtrl> ctrl = boost::make_shared<OACtrl>(nullptr, nullptr, door, oaCoder);
};

TEST(OACtrlActions, MeasuringStartsWithItsModuleAfterTheAcceptanceAndItsCoderLast)
{
    Dispatch t;
    // Reserves client 3 on the application-control coder to show that the measure coder does not
    // take the reservation over.
    t.oaCoder->reserveDestSockId(3);
    t.ctrl->onAction(OAData::Measure);
    EXPECT_EQ(t.door->wire, (Journal{modeSet(0), accept(7, 0)}));
    // "make 70" without "on door" shows that the coder was not yet reachable while the module was
    // made. The onDoor check below shows that it is afterwards, so packets cannot reach a
    // half-prepared module.
    EXPECT_EQ(t.journal, (Journal{"make 70", "attach 70", "reset 70", "acknowledge"}));
    EXPECT_EQ(t.ctrl->getCurrentAction(), OAData::Measure);
    EXPECT_EQ(t.running(), t.modules[kMeasure0]);
    EXPECT_TRUE(t.onDoor(kMeasure0));
    // The measure coder keeps the default destination: every client.
    EXPECT_EQ(t.coders[kMeasure0]->reservedSockId(), oadi::Coder::kNoDestination);
}

TEST(OACtrlActions, EachActionWhileMeasuringEndsMeasuringAndRunsItsModuleOnItsCoder)
{
    for (int a : {1, 2, 3, 4, 5, 6, 9}) {
        SCOPED_TRACE(a);
        Dispatch t;
        t.measure();
        // Held so that its reference count can be read after the controller has let go of it.
        const auto measureModule = t.running();
        t.ctrl->onAction(static_cast<OAData::Actions>(a));
        // The end of measuring is told before the new action is accepted, so a client never sees
        // two actions running at once.
        EXPECT_EQ(t.door->wire, (Journal{accept(7, 4), accept(a, 0)}));
        const std::string made = "make " + std::to_string(a) + " on door";
        // An action's module is neither reset nor acknowledged, unlike the measure module. The old
        // module is cleared before the new one is made.
        EXPECT_EQ(t.journal,
                  (Journal{"stopLogger", "clearCB true 70", made, "attach " + std::to_string(a)}));
        EXPECT_EQ(t.ctrl->getCurrentAction(), a);
        EXPECT_EQ(t.running(), t.modules[a]);
        // A count of 3 would mean that the controller, or something it handed the module to, still
        // keeps it.
        EXPECT_EQ(measureModule.use_count(), 2);  // the test's and the fixture's
        EXPECT_FALSE(t.onDoor(kMeasure0));
        EXPECT_TRUE(t.onDoor(a));
    }
}

// The replies as a client reads them from a real server door.
TEST(OACtrlActions, AClientOnLoopbackReadsTheRepliesInOrder)
{
    Dispatch t;
    testsupport::LoopbackServer lb({899});
    lb.server->addCoder(t.oaCoder, lb.server, -1);
    // From here the controller replies through the real server and no longer through the recording
    // door.
    t.ctrl->setServer(lb.server);
    unsigned int id = 0;
    testsupport::RawSocket client = lb.connect(&id);
    lb.server->markIdentified(id, "OSP", "1.1.0");
    t.ctrl->onAction(OAData::Measure);
    t.ctrl->onAction(OAData::StereoCalib);
    t.ctrl->onAction(OAData::TipPosCalib);
    t.ctrl->killMainAction(OAData::NoAction);
    // Traced: Measure gives the mode and 7,0. StereoCalib gives 7,4 and 1,0. TipPosCalib meets the
    // running action and gives 2,1. The kill gives 1,4, then the mode and 7,0 as measuring
    // returns.
    const std::string expected = modeSet(0) + accept(7, 0) + accept(7, 4) + accept(1, 0) +
                                 accept(2, 1) + accept(1, 4) + modeSet(0) + accept(7, 0);
    EXPECT_EQ(testsupport::receivePumping(client, expected.size()), expected);
    // The controller is cleared while the server still runs, before the server stops and drops its
    // coders.
    t.ctrl->clearCB(false);
    lb.server->stop();
    lb.server->removeAllCoders();
}

TEST(OACtrlActions, ModuleCodersCarryTheApplicationControlDestination)
{
    for (int a : {1, 2, 3, 4, 5, 6, 9}) {
        SCOPED_TRACE(a);
        Dispatch t;
        t.oaCoder->reserveDestSockId(3);
        t.ctrl->onAction(static_cast<OAData::Actions>(a));
        // Nothing was running, so the acceptance stands alone, without the end of measuring before
        // it.
        EXPECT_EQ(t.door->wire, (Journal{accept(a, 0)}));
        EXPECT_EQ(t.door->destinations, (std::vector<int>{3}));
        ASSERT_TRUE(t.coders[a]);
        // Unlike the measure coder, an action's coder takes over the client reserved on the
        // application-control coder.
        EXPECT_EQ(t.coders[a]->reservedSockId(), 3u);
    }
}

TEST(OACtrlActions, RequestsWhileAnActionRunsAreRefusedAsBusyAndChangeNothing)
{
    Dispatch t;
    // Gives action 4 something to spoil: refused as not ready it resets the reference, refused as
    // busy it must leave "REF" alone.
    t.ctrl->getRefFrame()->setStiffset(Rb::Stiffset("REF"));
    t.ctrl->onAction(OAData::StereoCalib);
    t.clear();
    // The list holds the running action itself (1), measuring (0 and 7) and ids without a row (8
    // and 42). All get code 1, so the busy check comes before the look for a row, which would give
    // 8 and 42 code 2.
    for (int a : {0, 1, 2, 4, 7, 8, 9, 42}) {
        SCOPED_TRACE(a);
        t.door->clear();
        t.ctrl->onAction(static_cast<OAData::Actions>(a));
        EXPECT_EQ(t.door->wire, (Journal{accept(a, 1)}));
    }
    t.ctrl->onReqMode(OAData::ReflectorMeasure);
    // A mode request has no busy code. The client learns of the refusal by reading mode 0 where it
    // asked for 1.
    EXPECT_EQ(t.door->wire.back(), modeSet(0));
    EXPECT_EQ(t.ctrl->getMode(), OAData::ProbeMeasure);
    EXPECT_TRUE(t.journal.empty());
    EXPECT_EQ(t.ctrl->getCurrentAction(), OAData::StereoCalib);
    EXPECT_EQ(t.ctrl->getRefFrame()->getRefId(), "REF");
}

TEST(OACtrlActions, NotReadyRefusesTheActionAndMeasuringComesBackWhenTheEndingLostIt)
{
    {
        Dispatch t;
        Dispatch::setReady(false);
        t.ctrl->onAction(OAData::StereoCalib);
        EXPECT_EQ(t.door->wire, (Journal{accept(1, 2)}));
        EXPECT_TRUE(t.journal.empty());
        EXPECT_EQ(t.ctrl->getCurrentAction(), OAData::NoAction);
    }
    {
        // Readiness lost while measuring ends: the refusal, then measuring again.
        Dispatch t;
        t.measure();
        // The request is still allowed when it arrives. Readiness goes only while the measure
        // module is being cleared, so the second check, after measuring has ended, is the one that
        // refuses.
        t.running()->onClear = [] { Dispatch::setReady(false); };
        t.ctrl->onAction(OAData::StereoCalib);
        // Measuring is accepted again although the system is still not ready. Without that restart
        // the controller would be left with no action.
        EXPECT_EQ(t.door->wire, (Journal{accept(7, 4), accept(1, 2), modeSet(0), accept(7, 0)}));
        EXPECT_EQ(t.ctrl->getCurrentAction(), OAData::Measure);
        EXPECT_EQ(t.running(), t.modules[kMeasure0]);
    }
    {
        // A module ending itself into an action the system is not ready for.
        Dispatch t;
        t.ctrl->onAction(OAData::ImagePreview);
        t.clear();
        Dispatch::setReady(false);
        // The module has only asked to end so far. The kill below does the work, with StereoCalib
        // as the action to follow.
        t.running()->end(OAData::StereoCalib);
        ASSERT_EQ(g_nextAction, OAData::StereoCalib);
        t.ctrl->killMainAction(static_cast<OAData::Actions>(g_nextAction));
        EXPECT_EQ(t.door->wire, (Journal{accept(9, 4), accept(1, 2), modeSet(0), accept(7, 0)}));
        EXPECT_EQ(t.ctrl->getCurrentAction(), OAData::Measure);
    }
}

TEST(OACtrlActions, MeasureOrNoActionWhileMeasuringRecreatesTheMeasureModule)
{
    for (int a : {0, 7}) {
        SCOPED_TRACE(a);
        Dispatch t;
        t.measure();
        const auto before = t.running();
        t.ctrl->onAction(static_cast<OAData::Actions>(a));
        EXPECT_EQ(t.door->wire, (Journal{accept(7, 4), modeSet(0), accept(7, 0)}));
        // The whole sequence is expected even though the same kind of module follows: the old one
        // is cleared and a new one is made, attached, reset and acknowledged.
        EXPECT_EQ(t.journal, (Journal{"stopLogger", "clearCB true 70", "make 70", "attach 70",
                                      "reset 70", "acknowledge"}));
        EXPECT_NE(t.running(), before);
        EXPECT_EQ(t.ctrl->getCurrentAction(), OAData::Measure);
        EXPECT_TRUE(t.onDoor(kMeasure0));
    }
    // Not ready: the running module is registered again and reset, no refusal.
    Dispatch t;
    // With a probe set, registering the module again becomes visible in the journal as "setProbe
    // 70".
    t.ctrl->setProbe(boost::make_shared<RBProbe>());
    t.measure();
    const auto before = t.running();
    Dispatch::setReady(false);
    t.ctrl->onAction(OAData::Measure);
    // Only the mode is sent. There is no accept(7, 4) because the module was never ended, and no
    // code 2 because measuring is not refused.
    EXPECT_EQ(t.door->wire, (Journal{modeSet(0)}));
    EXPECT_EQ(t.journal, (Journal{"setProbe 70", "reset 70"}));
    EXPECT_EQ(t.running(), before);
    EXPECT_TRUE(t.onDoor(kMeasure0));
}

TEST(OACtrlActions, ReferenceFrameDetectionRefusedAsNotReadyResetsTheReference)
{
    Dispatch t;
    t.ctrl->getRefFrame()->setStiffset(Rb::Stiffset("REF"));
    // Turns detection on so that the false in the expected packet 10 shows the refusal turning it
    // off.
    t.ctrl->getRefFrame()->detectIt(true);
    Dispatch::setReady(false);
    t.ctrl->onAction(OAData::RFDetector);
    EXPECT_EQ(t.door->wire, (Journal{accept(4, 2), referenceFrame("", false)}));
    EXPECT_TRUE(t.ctrl->getRefFrame()->isSensorRefUsed());
    EXPECT_EQ(OmbrelMonitor::getInstance().getCSStatus(), StatusData::NoCS);
}

TEST(OACtrlActions, ModeRequestsSwitchTheMeasureModuleOrStartMeasuring)
{
    {
        Dispatch t;
        t.measure();
        // The new mode is announced between the end and the new start of measuring, so a client
        // knows the mode before the first data arrive.
        t.ctrl->onReqMode(OAData::ReflectorMeasure);
        EXPECT_EQ(t.door->wire, (Journal{accept(7, 4), modeSet(1), accept(7, 0)}));
        // A switch of modes clears the old module with false, while an action or a fresh measuring
        // clears it with true. The new module is not acknowledged, as the row of mode 1 has no
        // such callback.
        EXPECT_EQ(t.journal,
                  (Journal{"stopLogger", "clearCB false 70", "make 71", "attach 71", "reset 71"}));
        EXPECT_EQ(t.running(), t.modules[kMeasure1]);
        EXPECT_FALSE(t.onDoor(kMeasure0));
        EXPECT_TRUE(t.onDoor(kMeasure1));
        t.clear();
        // The mode in force: answered, nothing else.
        t.ctrl->onReqMode(OAData::ReflectorMeasure);
        EXPECT_EQ(t.door->wire, (Journal{modeSet(1)}));
        EXPECT_TRUE(t.journal.empty());
        // Back to 0: the logger stops from the row of mode 0 whatever runs.
        t.clear();
        t.ctrl->onReqMode(OAData::ProbeMeasure);
        EXPECT_EQ(t.journal.front(), "stopLogger");
        EXPECT_EQ(t.running(), t.modules[kMeasure0]);
    }
    // Idle: the mode is refused and measuring starts in the mode in force.
    Dispatch t;
    t.ctrl->onReqMode(OAData::ReflectorMeasure);
    // The first modeSet(0) answers the refused request. The second belongs to the start of
    // measuring and comes with its acceptance.
    EXPECT_EQ(t.door->wire, (Journal{modeSet(0), modeSet(0), accept(7, 0)}));
    EXPECT_EQ(t.ctrl->getMode(), OAData::ProbeMeasure);
    EXPECT_EQ(t.running(), t.modules[kMeasure0]);
}

// The client library's polling modes 2 to 5 measure with the probe's module,
// made afresh (so acknowledged) at each change, in the mode asked for.
TEST(OACtrlActions, PollingModesMeasureWithTheProbeModuleInTheModeAsked)
{
    Dispatch t;
    t.measure();
    // Starting from mode 0, no two neighbours in this order are equal, so every step is a real
    // change. A repeated mode would just be answered, without a new module.
    for (int mode : {4, 2, 3, 5, 0}) {
        SCOPED_TRACE(mode);
        t.ctrl->onReqMode(static_cast<OAData::OmbrelMode>(mode));
        EXPECT_EQ(t.door->wire, (Journal{accept(7, 4), modeSet(mode), accept(7, 0)}));
        EXPECT_EQ(t.journal, (Journal{"stopLogger", "clearCB false 70", "make 70", "attach 70",
                                      "reset 70", "acknowledge"}));
        EXPECT_EQ(t.ctrl->getMode(), mode);
        EXPECT_EQ(t.running(), t.modules[kMeasure0]);
        EXPECT_TRUE(t.onDoor(kMeasure0));
        t.clear();
        // The polling modes have no row of their own, so new settings must find the way to the row
        // of mode 0.
        t.ctrl->changeActionSettings(OAData::Measure);
        EXPECT_EQ(t.journal, (Journal{"settings 70"}));
        t.clear();
    }
    // From a polling mode to the reflectors and back.
    t.ctrl->onReqMode(static_cast<OAData::OmbrelMode>(4));
    // The one step here that changes the module's kind: mode 4 runs on row 70, the reflector mode
    // on row 71, and the next request leads back to 70.
    t.ctrl->onReqMode(OAData::ReflectorMeasure);
    EXPECT_EQ(t.running(), t.modules[kMeasure1]);
    t.clear();
    t.ctrl->onReqMode(static_cast<OAData::OmbrelMode>(4));
    EXPECT_EQ(t.door->wire, (Journal{accept(7, 4), modeSet(4), accept(7, 0)}));
    EXPECT_EQ(t.running(), t.modules[kMeasure0]);
}

TEST(OACtrlActions, AModuleEndingOnAnErrorLogsItsTextAndMeasuringRestarts)
{
    Dispatch t;
    t.ctrl->onAction(OAData::TipDirCalib);
    t.clear();
    testsupport::LogCapture log("Conductor");
    OmbrelMonitor::getInstance().setProbeDetected(static_cast<StatusData::ProbeDetectStatus>(2));
    // Marks the detection status as already sent, so that finding it in the replies below shows it
    // being sent again by force.
    OmbrelMonitor::getInstance().setProbeDetectStatusSent();
    // Would make the kill refuse for any other next action, as the test of refused kills shows.
    t.running()->destroyable = false;  // an error ends it anyway
    t.running()->end(OAData::Error, "tip lost");
    ASSERT_EQ(g_nextAction, OAData::Error);
    t.ctrl->killMainAction(static_cast<OAData::Actions>(g_nextAction));
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "Error ending Action 3 : tip lost"));
    // The tip calibrations' clean-up: tip status and forced detection status.
    EXPECT_EQ(t.door->wire,
              (Journal{wire(26, {1}), wire(24, {2}), accept(3, 4), modeSet(0), accept(7, 0)}));
    // Only the first entry is checked, because the restart of measuring writes its own entries
    // after it.
    EXPECT_EQ(t.journal.front(), "clearCB true 3");
    EXPECT_EQ(t.ctrl->getCurrentAction(), OAData::Measure);
    EXPECT_FALSE(t.onDoor(3));
}

TEST(OACtrlActions, KillWithoutModuleOrWhileItRefusesChangesNothing)
{
    Dispatch t;
    {
        testsupport::LogCapture log("Conductor");
        t.ctrl->killMainAction(OAData::NoAction);
        // The log holds the failed condition as source text, so rewording that check in the
        // controller breaks this test.
        EXPECT_TRUE(log.contains("\"_pMainAction.get() != NULL\""));
        EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "Error in killMainAction"));
    }
    EXPECT_TRUE(t.door->wire.empty());
    t.ctrl->onAction(OAData::RBEdit);
    t.clear();
    t.running()->destroyable = false;
    testsupport::LogCapture log("Conductor");
    t.ctrl->killMainAction(OAData::NoAction);
    // The condition names both ways to pass: an error as next action, or a module that agrees to
    // go. Here neither holds, since the next action is NoAction and destroyable is false.
    EXPECT_TRUE(
        log.contains("\"( nextAction == OAData::Error ) || _pMainAction->canBeDestroyed()\""));
    EXPECT_TRUE(t.door->wire.empty());
    EXPECT_TRUE(t.journal.empty());
    EXPECT_EQ(t.ctrl->getCurrentAction(), OAData::RBEdit);
    EXPECT_TRUE(t.onDoor(OAData::RBEdit));
}

// Ending an action ends it whatever fails on the way: a module whose clean-up
// raises is still released, its end replied and measuring started again.
TEST(OACtrlActions, AModuleWhoseClearingFailsStillEnds)
{
    Dispatch t;
    t.ctrl->onAction(OAData::RBEdit);
    // Set on the running module, since each start makes a new one with an empty hook.
    t.running()->onClear = [] { throw std::runtime_error("window gone"); };
    t.clear();
    testsupport::LogCapture log("Conductor");
    t.ctrl->killMainAction(OAData::NoAction);
    EXPECT_TRUE(log.contains("window gone"));
    // The same replies as for a clean end, so clients do not notice that the clearing failed.
    EXPECT_EQ(t.door->wire, (Journal{accept(6, 4), modeSet(0), accept(7, 0)}));
    EXPECT_EQ(t.ctrl->getCurrentAction(), OAData::Measure);
    EXPECT_EQ(t.running(), t.modules[kMeasure0]);
    EXPECT_FALSE(t.onDoor(OAData::RBEdit));
}

// Over real cameras whose detection settings were never set up, restoring
// the default shutter raises ("shutter ... should be smaller than max 1"):
// the failure is logged and the action ends all the same.
void shutterFailureEnds()
{
    // Works on a second controller over this hub, with the rows, door and coder of the fixture.
    // The fixture's own controller stays idle, so its replies cannot mix in.
    ctrltest::VideoHub h(true);
    Dispatch t;
    OACtrl ctrl(nullptr, h.hub, t.door, t.oaCoder);
    ctrl.setActionRow(OAData::RFExtend, t.row(OAData::RFExtend));
    ctrl.setMeasureRow(OAData::ProbeMeasure, t.row(kMeasure0));
    ctrl.setMeasureRow(OAData::ReflectorMeasure, t.row(kMeasure1));
    ctrl.onAction(OAData::RFExtend);
    ASSERT_EQ(ctrl.getCurrentAction(), OAData::RFExtend);
    t.clear();
    {
        testsupport::LogCapture log("Conductor");
        ctrl.killMainAction(OAData::NoAction);
        EXPECT_TRUE(log.contains("Default shutter not restored"));
        EXPECT_TRUE(log.contains("should be smaller than max"));
    }
    EXPECT_EQ(t.door->wire, (Journal{accept(5, 4), modeSet(0), accept(7, 0)}));
    EXPECT_EQ(ctrl.getCurrentAction(), OAData::Measure);
    // Asked of this controller directly, because t.running() looks at the fixture's controller.
    EXPECT_EQ(ctrl.getMainAction(), t.modules[kMeasure0]);
    // A switch of measure modes ends the measure module the same way.
    t.clear();
    ctrl.onReqMode(OAData::ReflectorMeasure);
    EXPECT_EQ(t.door->wire, (Journal{accept(7, 4), modeSet(1), accept(7, 0)}));
    EXPECT_EQ(ctrl.getMainAction(), t.modules[kMeasure1]);
    // The fixture's destructor clears only its own controller, so this one is cleared by hand
    // while the rows' fixture still exists.
    ctrl.clearCB(false);
}

// The acquisition's loggers stay in a child process (see OACtrlTest).
TEST(OACtrlActions, AShutterThatCannotBeRestoredIsLoggedAndTheActionStillEnds)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Failed checks in the child process are not counted in the parent. The child therefore turns
    // them into exit code 1, and only code 0 passes.
    EXPECT_EXIT(
        {
            shutterFailureEnds();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(OACtrlActions, ANextActionGivenAtTheEndStartsInsteadOfMeasuring)
{
    Dispatch t;
    t.ctrl->onAction(OAData::RFExtend);
    t.clear();
    t.ctrl->killMainAction(OAData::TipPosCalib);
    // No mode and no accept(7, 0) appear between the two, so measuring is not started briefly in
    // between.
    EXPECT_EQ(t.door->wire, (Journal{accept(5, 4), accept(2, 0)}));
    EXPECT_EQ(t.ctrl->getCurrentAction(), OAData::TipPosCalib);
    EXPECT_EQ(t.running(), t.modules[2]);
}

TEST(OACtrlActions, AnIdWithoutAModuleIsRefusedAndMeasuringGoesOn)
{
    Dispatch t;
    t.measure();
    const auto before = t.running();
    for (int a : {8, 10, 11, 12, 13, -1, 100}) {
        SCOPED_TRACE(a);
        t.clear();
        testsupport::LogCapture log("Conductor");
        t.ctrl->onAction(static_cast<OAData::Actions>(a));
        // There is no accept(7, 4), so the row is looked up before measuring is ended. An unknown
        // id costs the client its request but not its measurement.
        EXPECT_EQ(t.door->wire, (Journal{accept(a, 2)}));
        EXPECT_TRUE(
            log.has(log4cplus::ERROR_LOG_LEVEL, "No module for action " + std::to_string(a)));
        EXPECT_TRUE(t.journal.empty());
        EXPECT_EQ(t.running(), before);
        EXPECT_EQ(t.ctrl->getCurrentAction(), OAData::Measure);
    }
    // A module's action whose row holds no module.
    Dispatch bare;
    OACtrl ctrl(nullptr, nullptr, bare.door, bare.oaCoder);
    // The row exists but all its callbacks are empty. It is refused like a missing row, with code
    // 2, instead of an empty callback being called.
    ctrl.setActionRow(OAData::ImagePreview, OACtrl::ModuleRow());
    bare.door->clear();
    ctrl.onAction(OAData::ImagePreview);
    EXPECT_EQ(bare.door->wire, (Journal{accept(9, 2)}));
    EXPECT_EQ(ctrl.getCurrentAction(), OAData::NoAction);
    ctrl.clearCB(false);
}

// Requests through the door: an action asked for while measuring answers
// its requester alone, its module's coder is the requester's before the
// module is made, and its end goes to the requester; the measure's end and
// restart go to every client. The reflector mode's coder is the asker's.
TEST(OACtrlActions, RequestsThroughTheDoorAnswerTheRequesterAlone)
{
    Dispatch t;
    t.measure();
    // Packet 2 asks for an action and packet 3, further down, for a mode. The second argument of
    // receivePacket is the asking client.
    oadi::StPacket ask(2);
    ask.addArg(static_cast<int>(OAData::RBEdit));
    t.door->receivePacket(ask, 5);
    EXPECT_EQ(t.door->wire, (Journal{accept(7, 4), accept(6, 0)}));
    // The two lists run in parallel: accept(7, 4) went to -1, which is every client, and accept(6,
    // 0) to client 5.
    EXPECT_EQ(t.door->destinations, (std::vector<int>{-1, 5}));
    ASSERT_TRUE(t.coders[OAData::RBEdit]);
    EXPECT_EQ(t.coders[OAData::RBEdit]->reservedSockId(), 5u);
    // The reservation lasts for the one request. If it stayed, later replies meant for every
    // client would reach client 5 alone.
    EXPECT_EQ(t.oaCoder->reservedSockId(), oadi::Coder::kNoDestination);

    t.clear();
    t.ctrl->killMainAction(OAData::NoAction);
    EXPECT_EQ(t.door->wire, (Journal{accept(6, 4), modeSet(0), accept(7, 0)}));
    // The end still finds client 5 although the application-control coder no longer reserves it.
    // The mode and the restart go out to all again.
    EXPECT_EQ(t.door->destinations, (std::vector<int>{5, -1, -1}));
    // The measure stream is every client's.
    ASSERT_TRUE(t.coders[kMeasure0]);
    EXPECT_EQ(t.coders[kMeasure0]->reservedSockId(), oadi::Coder::kNoDestination);

    t.clear();
    oadi::StPacket mode(3);
    mode.addArg(static_cast<int>(OAData::ReflectorMeasure));
    t.door->receivePacket(mode, 4);
    ASSERT_TRUE(t.coders[kMeasure1]);
    EXPECT_EQ(t.coders[kMeasure1]->reservedSockId(), 4u);
    // Only the mode's coder belongs to client 4. The replies about the switch go to every client,
    // since it changes what all of them receive.
    for (int d : t.door->destinations) EXPECT_EQ(d, -1);
}

TEST(OACtrlActions, AModuleThatFailsToBeMadeIsUndoneAndMeasuringRestarts)
{
    Dispatch t;
    t.measure();
    // Set after measuring has started, and matched only by row 2, so the fall-back can still make
    // the measure module.
    t.throwingTag = OAData::TipPosCalib;
    testsupport::LogCapture log("Conductor");
    t.ctrl->onAction(OAData::TipPosCalib);
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "Error in onAction"));
    // The acceptance goes out before the module is made. When the making fails, the client has
    // already read 2,0, so a 2,4 must follow to take it back.
    EXPECT_EQ(t.door->wire,
              (Journal{accept(7, 4), accept(2, 0), accept(2, 4), modeSet(0), accept(7, 0)}));
    EXPECT_FALSE(t.onDoor(OAData::TipPosCalib));
    EXPECT_EQ(t.ctrl->getCurrentAction(), OAData::Measure);
    EXPECT_EQ(t.running(), t.modules[kMeasure0]);
    t.clear();
    // The controller is not left refusing as busy.
    t.throwingTag = -1;
    // Works only if the failed attempt left no trace: a controller still holding action 2 would
    // answer with code 1.
    t.ctrl->onAction(OAData::TipPosCalib);
    EXPECT_EQ(t.door->wire, (Journal{accept(7, 4), accept(2, 0)}));
}

// When neither the action's module nor the measure's can be made, the
// fall-back to measuring is answered once.
TEST(OACtrlActions, AFallBackWithoutAnyModuleIsAnsweredOnce)
{
    Dispatch t;
    t.measure();
    t.throwingTag = OAData::TipPosCalib;
    // Empties the row while its module is running. The running module can still be ended, but no
    // new one can be made.
    t.ctrl->setMeasureRow(OAData::ProbeMeasure, OACtrl::ModuleRow());
    t.ctrl->onAction(OAData::TipPosCalib);
    // The last two replies appear once. If the fall-back failed by starting itself again, they
    // would be repeated.
    EXPECT_EQ(t.door->wire,
              (Journal{accept(7, 4), accept(2, 0), accept(2, 4), modeSet(0), accept(7, 0)}));
    // The action stays Measure even though there is no module behind it.
    EXPECT_EQ(t.ctrl->getCurrentAction(), OAData::Measure);
}

TEST(OACtrlActions, AModeWithoutAModuleIsRefusedBeforeAnythingChanges)
{
    Dispatch t;
    t.measure();
    const auto before = t.running();
    for (int mode : {6, -1, 100}) {
        SCOPED_TRACE(mode);
        t.clear();
        testsupport::LogCapture log("Conductor");
        t.ctrl->onReqMode(static_cast<OAData::OmbrelMode>(mode));
        EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                            "Not allowed Measure Mode " + std::to_string(mode)));
        // The answer is the old mode, with no accept(7, 4) before it, so the mode is checked
        // before the running module is touched.
        EXPECT_EQ(t.door->wire, (Journal{modeSet(0)}));
        EXPECT_TRUE(t.journal.empty());
        EXPECT_EQ(t.ctrl->getMode(), OAData::ProbeMeasure);
        EXPECT_EQ(t.running(), before);
        EXPECT_TRUE(t.onDoor(kMeasure0));
    }
    // Later requests still measure.
    t.clear();
    // Shows that the refused number was not kept, since measuring starts again in mode 0.
    t.ctrl->onAction(OAData::Measure);
    EXPECT_EQ(t.door->wire, (Journal{accept(7, 4), modeSet(0), accept(7, 0)}));
}

TEST(OACtrlActions, ChangeActionSettingsReachesOnlyTheRunningRow)
{
    Dispatch t;
    t.measure();
    t.ctrl->changeActionSettings(OAData::StereoCalib);  // not running: nothing
    EXPECT_TRUE(t.journal.empty());
    t.ctrl->changeActionSettings(OAData::Measure);
    EXPECT_EQ(t.journal, (Journal{"settings 70"}));

    struct Case {
        int action;
        const char* record;  // null: the row re-initialises
    };
    const Case cases[] = {
        {1, nullptr},
        {3, nullptr},
        {6, nullptr},
        {9, nullptr},
        {4, nullptr},
        {5, nullptr},
        {10, "should not be there (not authorized action)"},
        {8, "should not be there (not authorized default) 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        Dispatch d;
        Journal heard;
        // Puts the module in place directly, without onAction, so that even 8 and 10, which have
        // no row, can be the running action. The same expression fills the modules map, which the
        // row's changeSettings callback checks against.
        d.ctrl->setMainAction(
            static_cast<OAData::Actions>(c.action),
            d.modules[c.action] = boost::make_shared<TestModule>(c.action, d.journal));
        testsupport::LogCapture log("Conductor");
        d.ctrl->changeActionSettings(static_cast<OAData::Actions>(c.action));
        // The two ids without a row must leave an error record and an untouched journal. The
        // others must write exactly one "settings" entry.
        if (c.record) {
            EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, c.record));
            EXPECT_TRUE(d.journal.empty());
        } else {
            EXPECT_EQ(d.journal, (Journal{"settings " + std::to_string(c.action)}));
        }
    }
}

// A sensor data coder whose description cannot be read.
class BrokenCoder : public ghtest::FakeCoder {
public:
    const SensorDesc& getSensorDescription() const override
    {
        throw std::runtime_error("no sensor");
    }
};

TEST(OACtrlActions, StereoCalibrationCleanUpSetsTheVolumeOrLogsItsFailureAndEndsAnyway)
{
    {
        auto coder = boost::make_shared<ghtest::FakeCoder>();
        SensorDesc desc;
        desc.setCalibVolume({{1000, 800, 600, 0, 0, -2000, 0, 0, 0, 0}});
        coder->setRecords(desc, CamData(), CamData());
        SensorHub h(coder);
        // Makes sure that the hub really took this coder, as the clean-up reads its sensor
        // description through the hub.
        ASSERT_EQ(h.hub->getSDC(), coder);
        Dispatch t;
        OACtrl ctrl(nullptr, h.hub, t.door, t.oaCoder);
        ctrl.setActionRow(OAData::StereoCalib, t.row(OAData::StereoCalib));
        ctrl.setMeasureRow(OAData::ProbeMeasure, t.row(kMeasure0));
        ctrl.onAction(OAData::StereoCalib);
        // Starting the action does not define the volume. It is defined when the action ends, as
        // the check after the kill shows.
        EXPECT_FALSE(ctrl.volumeChecker().isVolumeDefined());
        t.clear();
        ctrl.killMainAction(OAData::NoAction);
        EXPECT_TRUE(ctrl.volumeChecker().isVolumeDefined());
        EXPECT_EQ(t.door->wire, (Journal{accept(1, 4), modeSet(0), accept(7, 0)}));
        ctrl.clearCB(false);
    }
    auto broken = boost::make_shared<BrokenCoder>();
    SensorHub h(broken);
    ASSERT_EQ(h.hub->getSDC(), broken);
    Dispatch t;
    OACtrl ctrl(nullptr, h.hub, t.door, t.oaCoder);
    ctrl.setActionRow(OAData::StereoCalib, t.row(OAData::StereoCalib));
    ctrl.setMeasureRow(OAData::ProbeMeasure, t.row(kMeasure0));
    ctrl.onAction(OAData::StereoCalib);
    t.clear();
    testsupport::LogCapture log("Conductor");
    ctrl.killMainAction(OAData::NoAction);
    // The description raises during the clean-up. The error is logged, and the replies below are
    // the same as when the volume could be set.
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "Error in kill Action, ignore if no sensor is connected"));
    EXPECT_EQ(t.door->wire, (Journal{accept(1, 4), modeSet(0), accept(7, 0)}));
    EXPECT_EQ(ctrl.getCurrentAction(), OAData::Measure);
    ctrl.clearCB(false);
}

TEST(OACtrlActions, TipPositionRowGetsTheTrajectoryFileOfCreationThenOfReinitialisation)
{
    Store store;
    Dispatch t;
    OACtrl ctrl(store.settings, nullptr, t.door, t.oaCoder);
    ctrl.setActionRow(OAData::TipPosCalib, t.row(OAData::TipPosCalib));
    // The two calls take the file of the same name from different folders: making the module uses
    // trajectories, new settings use stylii.
    ctrl.onAction(OAData::TipPosCalib);
    ctrl.changeActionSettings(OAData::TipPosCalib);
    const std::string data = (store.root.path / "data").string();
    EXPECT_EQ(t.journal,
              (Journal{"make 2 on door " + data + "/trajectories/probeTrajectory.tvtj", "attach 2",
                       "settings 2 " + data + "/stylii/probeTrajectory.tvtj"}));
    ctrl.clearCB(false);
}

// The measure row reads the stored groups afresh at each re-initialisation.
TEST(OACtrlActions, MeasureModuleIsReinitialisedWithTheStoredGroups)
{
    Store store;
    Dispatch t;
    OACtrl ctrl(store.settings, nullptr, t.door, t.oaCoder);
    OACtrl::ModuleRow row = t.row(kMeasure0);
    std::vector<std::pair<int, double>> seen;
    // Takes the place of the journalling callback and reads both groups through the controller it
    // is given. It refers to seen, which is destroyed before ctrl, so it must not be called after
    // the test body.
    row.changeSettings = [&](OACtrl& c, oapm::Action&, const std::string&) {
        const auto pd =
            readSettingsGroup<ProbeDetectorSettings>(c, OAData::SETTINGS_PROBE_DETECTOR);
        const auto rf = readSettingsGroup<RFDetectorSettings>(c, OAData::SETTINGS_RF_DETECTOR);
        seen.emplace_back(pd._nLaserLogicalId, rf._csRmsThreshold);
    };
    ctrl.setMeasureRow(OAData::ProbeMeasure, row);
    ctrl.onAction(OAData::Measure);
    ASSERT_TRUE(ctrl.getMainAction());
    ProbeDetectorSettings pd;
    store.settings->getSettings(OAData::SETTINGS_PROBE_DETECTOR, &pd);
    RFDetectorSettings rf;
    store.settings->getSettings(OAData::SETTINGS_RF_DETECTOR, &rf);
    // Recorded while the store still holds the first values, to compare with the second call.
    ctrl.changeActionSettings(OAData::Measure);
    // Adding 3 and wrapping at 8 stays within 0 to 7 and never gives the same id back: 6 becomes
    // 1, for example.
    pd._nLaserLogicalId = static_cast<std::uint16_t>((pd._nLaserLogicalId + 3) % 8);
    rf._csRmsThreshold += 1.5;
    store.settings->setSettings(OAData::SETTINGS_PROBE_DETECTOR, &pd);
    store.settings->setSettings(OAData::SETTINGS_RF_DETECTOR, &rf);
    ctrl.changeActionSettings(OAData::Measure);
    // Two entries for two calls of changeActionSettings, so starting to measure did not run the
    // callback itself.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_EQ(seen[1], std::make_pair(static_cast<int>(pd._nLaserLogicalId), rf._csRmsThreshold));
    ctrl.clearCB(false);
}

TEST(OACtrlActions, StereoCalibrationRowMakesTheModuleOnFullPathsAndReinitialisesIt)
{
    Store store;
    Dispatch t;
    OACtrl ctrl(store.settings, nullptr, t.door, t.oaCoder);
    // No row is set for StereoCalib, so the controller's own row makes a real oapm::StereoCalib.
    // Only measuring uses a recording row.
    ctrl.setMeasureRow(OAData::ProbeMeasure, t.row(kMeasure0));
    ctrl.setProbe(boost::make_shared<RBProbe>());
    StereoCalibSettings calib;
    store.settings->getSettings(OAData::SETTINGS_STEREO_CALIB, &calib);
    calib._sbName = "BAR-A1";
    calib._bAllowFreeCalib = true;
    store.settings->setSettings(OAData::SETTINGS_STEREO_CALIB, &calib);
    std::string name = calib._sbName;
    const std::string full = store.settings->buildFullScaleBarPath(name);
    // The folder must exist before the two bars are saved. One scale bar name stands for two
    // files, one for XY and one for Z, with names built from the same full path.
    boost::filesystem::create_directories(boost::filesystem::path(full).parent_path());
    scalebarscene::bar("BAR-A1-horiz").save(StereoCalibSettings::buildXYName(full));
    scalebarscene::bar("BAR-A1-45deg").save(StereoCalibSettings::buildZName(full));

    ctrl.onAction(OAData::StereoCalib);
    ASSERT_EQ(ctrl.getCurrentAction(), OAData::StereoCalib);
    auto module = boost::dynamic_pointer_cast<oapm::StereoCalib>(ctrl.getMainAction());
    ASSERT_TRUE(module);
    // The bars are found under the full path: the mode is taken.
    module->onSetMode(OAData::NoTrajectory);
    EXPECT_EQ(module->getStatus(), 0);
    EXPECT_EQ(module->processor().getXYScaleBarId(), "BAR-A1-horiz");

    // New settings reach the module: bars no longer found end it.
    calib._sbName = "OTHER";
    // No bars were saved under the new name, so the module cannot find them when it is given the
    // settings again.
    store.settings->setSettings(OAData::SETTINGS_STEREO_CALIB, &calib);
    ctrl.changeActionSettings(OAData::StereoCalib);
    EXPECT_EQ(module->getStatus(), 7);
    // The module has asked to end with NoAction, which replaces the -1 set by the fixture. The
    // request is only recorded, so the test performs the kill itself.
    EXPECT_EQ(g_nextAction, 0);
    // Cleared after the module's request to end, so the event 35 expected below must be sent
    // during the kill.
    t.clear();
    ctrl.killMainAction(OAData::NoAction);
    // The module's end (event 35, notification 7) reaches every client.
    EXPECT_EQ(t.door->wire,
              (Journal{"<35,7>\r\n", accept(1, 4), modeSet(0), accept(7, 0)}));
    EXPECT_EQ(ctrl.getCurrentAction(), OAData::Measure);
    ctrl.clearCB(false);
}

}  // namespace oactrlactionstest
