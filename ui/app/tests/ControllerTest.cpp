// The controller against the scripted server: the service of each action,
// the stale coder that measuring closes, the release after the handler, the
// answers to refused actions, the status model, the user access, the
// advice and the send-file question.
#include <gtest/gtest.h>

#include <boost/weak_ptr.hpp>
#include <algorithm>
#include <tuple>
#include <fstream>
#include <set>

#include "comm/doortalk/StereoCalibToUCB.h"
#include "comm/doortalk/TipPosCalibToUCB.h"
#include "comm/doortalk/UforDetectorDoorCoder.h"
#include "comm/doortalk/UforStatusDoorCoder.h"
#include "comm/doortalk/UforStiffsetDBDoorCoder.h"
#include "comm/doortalk/UforTipDBDoorCoder.h"
#include "comm/doortalk/UforImagePreviewDoorCoder.h"
#include "comm/doortalk/UforRBEditDoorCoder.h"
#include "comm/doortalk/UforRFDetectorDoorCoder.h"
#include "comm/doortalk/UforRFExtendDoorCoder.h"
#include "comm/doortalk/UforReflectorDoorCoder.h"
#include "comm/doortalk/UforStereoCalibDoorCoder.h"
#include "comm/doortalk/UforTipDirCalibDoorCoder.h"
#include "comm/doortalk/UforTipPosCalibDoorCoder.h"
#include "comm/netlink/OwadClient.h"
#include "comm/oadi/CommDoor.h"
#include "platform/mfc/WinUser.h"
#include "platform/widgetry/MsgWnd.h"
#include "support/lang/TxtData.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/OadiTestSupport.h"
#include "testing/TestSupport.h"
#include "tools/prefpages/GuiOspPassword.h"
#include "ui/app/KorvoError.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OSPOwadClientCB.h"
#include "ui/app/OspDetectToUCB.h"
#include "ui/app/OspOAToUCB.h"
#include "ui/app/OspGui/ImagePreviewWnd.h"
#include "ui/app/OspGui/OspImagePreviewToUCB.h"
#include "ui/app/OspRBEditToUCB.h"
#include "ui/app/TextFormat.h"
#include "ui/app/tests/KorvoHarness.h"

namespace {

using korvotest::KorvoHarness;
using testsupport::makePacket;
using testsupport::PacketValue;

// The coder a door hands a message id to.
struct DoorPeek : oadi::CommDoor {
    // Reads the protected dispatcher of a door that is no DoorPeek. Naming the member through the
    // derived class satisfies the access rule, while the resulting pointer has the type of a
    // CommDoor member and so works on any door.
    static boost::shared_ptr<oadi::Coder> coderOf(oadi::CommDoor& door, int id)
    {
        oadi::Dispatcher oadi::CommDoor::*dispatcher = &DoorPeek::_dispatcher;
        return (door.*dispatcher).getCoder(id, 0);
    }
};

// Every message id that a service coder of an action decodes.
const std::vector<int>& serviceIds()
{
    // Built on the first call and kept, since the search below tries tens of thousands of ids
    // against nine coders.
    static const std::vector<int> ids = [] {
        std::vector<boost::shared_ptr<oadi::Coder>> coders = {
            boost::make_shared<oisa::UforStereoCalibDoorCoder>(), boost::make_shared<oisa::UforTipPosCalibDoorCoder>(),
            boost::make_shared<oisa::UforTipDirCalibDoorCoder>(), boost::make_shared<oisa::UforRFDetectorDoorCoder>(),
            boost::make_shared<oisa::UforRFExtendDoorCoder>(), boost::make_shared<oisa::UforRBEditDoorCoder>(),
            boost::make_shared<oisa::UforDetectorDoorCoder>(), boost::make_shared<oisa::UforReflectorDoorCoder>(),
            boost::make_shared<oisa::UforImagePreviewDoorCoder>()};
        std::vector<int> out;
        // Asks the coders themselves instead of repeating their ids here. The break enters an id
        // once even if several coders decode it.
        for (int id = 0; id < 70000; ++id)
            for (const auto& c : coders)
                if (c->handled(id)) {
                    out.push_back(id);
                    break;
                }
        return out;
    }();
    return ids;
}

// Starts the program against a scripted loopback server and drives the controller with events sent
// from there. The tests judge the result by the controller's state, by the coders on the client's
// door and by the requests that came back.
class KorvoController : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctrl = h.startIdentified(server);
        ASSERT_TRUE(ctrl);
        // Taken before any action opens, so that doorCoders() can tell these permanent coders from
        // those of a service.
        startupCoders = {boost::shared_ptr<oadi::Coder>(ctrl), boost::shared_ptr<oadi::Coder>(theApp.statusCoder()),
                         boost::shared_ptr<oadi::Coder>(theApp.tipDBCoder()),
                         boost::shared_ptr<oadi::Coder>(theApp.stiffsetDBCoder()),
                         boost::shared_ptr<oadi::Coder>(ctrl->settingsCoder())};
    }
    void TearDown() override { ctrl.reset(); }

    // Sends an event and waits until the client handled it (a view-flags
    // event behind it flips the console flag).
    void deliver(int id, std::initializer_list<std::string> args)
    {
        server.server->sendPacket(makePacket(id, args), -1);
        // The flag is sent as the opposite of its present value, so the wait cannot succeed early.
        // Packets are handled in order: with the console hidden, "true" goes out behind the event,
        // and once the console shows, the event has been handled.
        const bool console = !ctrl->consoleShown();
        server.server->sendPacket(makePacket(13, {console ? "true" : "false", "false", "false"}), -1);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return ctrl->consoleShown() == console; }));
    }
    // The action coders the client's door holds for the services' ids.
    std::set<oadi::Coder*> doorCoders()
    {
        // A set, because one coder decodes several ids and must count once.
        std::set<oadi::Coder*> out;
        for (int id : serviceIds()) {
            const auto c = DoorPeek::coderOf(*theApp.client(), id);
            if (!c) continue;
            bool startup = false;
            // Compared by address: a coder that was there at the start is no sign of an open
            // service.
            for (const auto& s : startupCoders) startup = startup || s.get() == c.get();
            if (!startup) out.insert(c.get());
        }
        return out;
    }
    std::set<oadi::Coder*> only(const boost::shared_ptr<oadi::Coder>& c)
    {
        // A null coder gives the empty set, which equals an empty door. Tests that expect an open
        // service therefore check its coder as well.
        return c ? std::set<oadi::Coder*>{c.get()} : std::set<oadi::Coder*>{};
    }
    // Returns what has reached the server up to now. Requests travel through a socket, so a test
    // must pump messages until the one it expects is there.
    std::vector<PacketValue> requests(int id)
    {
        std::vector<PacketValue> out;
        for (const PacketValue& p : server.coder->packets())
            if (p.id == id) out.push_back(p);
        return out;
    }

    // Destruction runs in reverse order: the coder references and the server go before the harness
    // that runs the program.
    KorvoHarness h;
    testsupport::LoopbackServer server{{2, 3, 8, 19, 22, 5, 53, 100, 130, 152}};
    boost::shared_ptr<OSPCtrl> ctrl;
    std::vector<boost::shared_ptr<oadi::Coder>> startupCoders;
};

// Event 9 carries an action and an answer: 0 opens the service, 4 ends it. Event 12 sets the mode,
// which decides the service that measuring opens, and event 11 reports the action that the server
// is running.
TEST_F(KorvoController, TheActionTableOpensAndClosesEachService)
{
    // Measuring in mode 0, 1 and 7.
    deliver(9, {"7", "0"});
    EXPECT_EQ(ctrl->currentAction(), OAData::Measure);
    ASSERT_TRUE(ctrl->detectorCoder());
    EXPECT_TRUE(boost::dynamic_pointer_cast<OspDetectToUCB>(ctrl->detectorCoder()->getCB()));
    EXPECT_EQ(doorCoders(), only(ctrl->detectorCoder()));

    // A calibration while measuring is open: the error, measuring kept.
    deliver(9, {"1", "0"});
    EXPECT_EQ(ctrl->currentAction(), OAData::Measure);
    EXPECT_EQ(doorCoders(), only(ctrl->detectorCoder()));
    // The getter demands that its own action is current, and the error carries the failed
    // condition. This shows that the refused calibration did not become the current action.
    EXPECT_EQ(testsupport::errorMessage([&] { ctrl->stereoCalibCoder(); }), "_currentAction == OAData::StereoCalib");

    deliver(9, {"7", "4"});
    EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
    EXPECT_TRUE(doorCoders().empty());
    EXPECT_FALSE(ctrl->detectorCoder());

    // Mode 1 makes the same measuring action open the reflector service instead of the detector.
    deliver(12, {"1"});
    deliver(9, {"7", "0"});
    ASSERT_TRUE(ctrl->reflectorCoder());
    EXPECT_EQ(doorCoders(), only(ctrl->reflectorCoder()));
    deliver(9, {"7", "4"});
    EXPECT_TRUE(doorCoders().empty());
    EXPECT_FALSE(ctrl->reflectorCoder());

    // In mode 7 measuring becomes the current action but puts no service on the door. Ending it
    // then fails for want of a coder and leaves the action as it is.
    deliver(12, {"7"});
    deliver(9, {"7", "0"});
    EXPECT_EQ(ctrl->currentAction(), OAData::Measure);
    EXPECT_TRUE(doorCoders().empty());
    EXPECT_EQ(testsupport::errorMessage([&] { ctrl->endAction(OAData::Measure); }), "_pCoderDoor.get() != NULL");
    EXPECT_EQ(ctrl->currentAction(), OAData::Measure);
    // Only a measuring service of another mode gets out of it.
    deliver(12, {"0"});
    // Measuring is still current here, yet the repeated event opens the detector because the mode
    // is now 0.
    deliver(9, {"7", "0"});
    EXPECT_EQ(doorCoders(), only(ctrl->detectorCoder()));
    deliver(11, {"0", "-1"});
    EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
    EXPECT_TRUE(doorCoders().empty());

    // Each exclusive action in turn; only rigid-body editing asks for its body.
    ctrl->setStiffsetToEdit("BODY");
    // The getters are wrapped in functions because each may be called only while its action runs;
    // calling them while the table is built would raise the error seen above.
    const std::vector<std::pair<int, std::function<boost::shared_ptr<oadi::Coder>()>>> rows = {
        {1, [&] { return boost::shared_ptr<oadi::Coder>(ctrl->stereoCalibCoder()); }},
        {2, [&] { return boost::shared_ptr<oadi::Coder>(ctrl->tipPosCalibCoder()); }},
        {3, [&] { return boost::shared_ptr<oadi::Coder>(ctrl->tipDirCalibCoder()); }},
        {4, [&] { return boost::shared_ptr<oadi::Coder>(ctrl->rfDetectorCoder()); }},
        {5, [&] { return boost::shared_ptr<oadi::Coder>(ctrl->rfExtendCoder()); }},
        {6, [&] { return boost::shared_ptr<oadi::Coder>(ctrl->rbEditCoder()); }},
        {9, [&] { return boost::shared_ptr<oadi::Coder>(ctrl->imagePreviewCoder()); }},
    };
    // A row must end its action before the next begins, since an open service blocks another
    // exclusive action.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        deliver(9, {std::to_string(row.first), "0"});
        ASSERT_EQ(ctrl->currentAction(), row.first);
        const auto coder = row.second();
        ASSERT_TRUE(coder);
        EXPECT_EQ(doorCoders(), only(coder));
        EXPECT_EQ(ctrl->coderDoor(), coder);
        // The server reports the running action again: nothing changes.
        deliver(11, {std::to_string(row.first), "2"});
        EXPECT_EQ(ctrl->coderDoor(), coder);
        // The server reports no action: the service closes.
        deliver(11, {"0", "-1"});
        EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
        EXPECT_TRUE(doorCoders().empty());
    }
    // The request may still be on its way, so wait for it. Comparing the whole list also catches a
    // second request 130 that has arrived.
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return requests(130).size() >= 1; }));
    EXPECT_EQ(requests(130), (std::vector<PacketValue>{{130, {"BODY"}}}));

    // Open-action errors leave the state as it was.
    EXPECT_EQ(testsupport::errorMessage([&] { ctrl->endAction(OAData::StereoCalib); }), "_pCoderDoor.get() != NULL");
    // Both calls are made with no action running, so there is no coder to close, and 0 is refused
    // as the name of an interface.
    EXPECT_EQ(testsupport::errorMessage([&] { ctrl->checkInterfaceEnd(0); }), "what != None");
    EXPECT_NO_THROW(ctrl->checkInterfaceEnd(1));
    // Events outside the tables open nothing.
    deliver(9, {"13", "0"});
    EXPECT_TRUE(doorCoders().empty());
}


// The server gone during a workflow whose windows have no place to say so
// (the reference-frame steps, the rigid-body editing, the image preview): a
// message says so and its OK leaves the workflow; the windows' own way out
// (the creation window's Cancel, the preview's Close) leaves it as well.
// The server back, the message goes.
TEST_F(KorvoController, TheServerGoneAMessageSaysSoAndItsOkOrTheWindowsWayOutLeaves)
{
    const std::string lost = TxtData::getInstance().gettext(32);
    // The responder reads this variable by reference, so a case can change the answer without
    // installing a new responder.
    int answer = widgetry::kNoAnswer;
    std::vector<std::string> shown;
    // Answers the loss message alone; other windows stay unanswered, but their texts are recorded
    // too.
    widgetry::setMsgWndResponder([&](const widgetry::MsgWndRequest& r) {
        shown.push_back(r.text);
        return r.text == lost ? answer : widgetry::kNoAnswer;
    });
    struct Case {
        int action;
        const char* way;
    };
    // Actions 6 and 9 come twice, once left through the message's OK and once through their own
    // window.
    const Case cases[] = {{4, "ok"}, {5, "ok"}, {6, "ok"}, {9, "ok"}, {6, "cancel"}, {9, "close"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.action) + " " + c.way);
        deliver(9, {std::to_string(c.action), "0"});
        ASSERT_EQ(ctrl->currentAction(), c.action);
        // Set before the connection drops, because the responder is asked as soon as the message
        // appears.
        answer = std::string(c.way) == "ok" ? 1 : widgetry::kNoAnswer;
        shown.clear();
        server.server->disconnect();
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return !ctrl->serverConnected(); }, std::chrono::seconds(2)));
        // A close with the program's requests still unread reaches it as a
        // reset: the coded loss may follow the message.
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), lost);
        // rfind with position 0 tests for a beginning: a later message may be the coded loss,
        // which starts with text 143, and nothing else.
        for (std::size_t i = 1; i < shown.size(); ++i)
            EXPECT_EQ(shown[i].rfind(TxtData::getInstance().gettext(143), 0), 0u) << shown[i];
        if (std::string(c.way) == "cancel") cbQuit();
        if (std::string(c.way) == "close") {
            const auto receiver = boost::dynamic_pointer_cast<OspImagePreviewToUCB>(ctrl->imagePreviewCoder()->getCB());
            ASSERT_TRUE(receiver);
            const win::HWND panel = receiver->panel()->hwnd();
            // Posted, not sent, so the panel handles it in the message loop run by the wait below.
            win::PostMessage(panel, win::WM_COMMAND, ImagePreviewWnd::closeId, 0);
        }
        EXPECT_TRUE(win::pumpMessagesUntil([&] { return ctrl->currentAction() == OAData::NoAction; }))
            << "the workflow was not left";
        // OK has ended the message. After Cancel or Close the workflow is left but the message
        // stays until the server is back.
        EXPECT_EQ(ctrl->serverLostMessage() != nullptr, std::string(c.way) != "ok");

        // Emptied before the server listens again, so that what is recorded afterwards belongs to
        // the new connection.
        server.coder->clear();
        // The same port as before, since that is where the program looks for its server.
        server.server->setLocalPort(server.port);
        server.server->listen();
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return ctrl->serverConnected(); }, std::chrono::seconds(10)));
        EXPECT_FALSE(ctrl->serverLostMessage());
        // The next case starts after the requests of the new connection are in, so they cannot mix
        // with its events.
        ASSERT_TRUE(KorvoHarness::awaitConnectionRequests(server));
    }
}

// A receiver that knows when it goes.
template <class Base>
struct WatchedReceiver : Base {
    // The flag belongs to the test and is written by the destructor, so it must outlive the
    // receiver.
    explicit WatchedReceiver(bool* gone) : _gone(gone) {}
    ~WatchedReceiver() override { *_gone = true; }
    bool* _gone;
};

struct StereoEvents : WatchedReceiver<oisa::StereoCalibToUCB> {
    using WatchedReceiver::WatchedReceiver;
    // Keeps the values in the order they arrive, so a test sees how often the handler ran as well
    // as with what.
    void onSuspended(bool s) override { suspended.push_back(s); }
    std::vector<bool> suspended;
};

// The calibration never gets an end event here: measuring itself has to close the old service, and
// a calibration opened later must get a fresh coder that receives the events.
TEST_F(KorvoController, MeasuringClosesAServiceLeftOpenByAnotherAction)
{
    deliver(9, {"1", "0"});
    ASSERT_TRUE(ctrl->stereoCalibCoder());
    bool oldGone = false;
    // The test keeps no reference to this receiver, so the flag turns true once the coder lets go
    // of it.
    ctrl->stereoCalibCoder()->setCallback(boost::make_shared<WatchedReceiver<oisa::StereoCalibToUCB>>(&oldGone));
    // A weak pointer does not keep the coder alive; its expiry shows that neither the door nor the
    // controller still holds it.
    boost::weak_ptr<oadi::Coder> oldCoder = ctrl->stereoCalibCoder();

    // The program reconnected during the calibration; the server measures again.
    deliver(9, {"7", "0"});
    EXPECT_EQ(ctrl->currentAction(), OAData::Measure);
    EXPECT_EQ(doorCoders(), only(ctrl->detectorCoder()));
    EXPECT_TRUE(oldGone);
    EXPECT_TRUE(oldCoder.expired());

    // End measuring first; an open measuring service would refuse the calibration.
    deliver(9, {"7", "4"});
    deliver(9, {"1", "0"});
    const auto coder = ctrl->stereoCalibCoder();
    ASSERT_TRUE(coder);
    EXPECT_EQ(doorCoders(), only(coder));
    bool newGone = false;
    // Declared after its flag, so this reference also goes before the flag does.
    const auto events = boost::make_shared<StereoEvents>(&newGone);
    coder->setCallback(events);
    // Event 39 reaches the receiver through the new coder; a single entry means that it was
    // delivered once.
    deliver(39, {"true"});
    EXPECT_EQ(events->suspended, std::vector<bool>{true});
    // The receiver goes here, while its flag still lives (the controller's
    // end would write it into a stack frame long gone).
    coder->setCallback(nullptr);
}

// Ends its own action from inside its handler. Freeing the receiver at that moment would leave the
// rest of the handler running on a destroyed object, so the release has to wait until the handler
// returns.
struct DrainingReceiver : WatchedReceiver<oisa::TipPosCalibToUCB> {
    using WatchedReceiver::WatchedReceiver;
    void onSuspended(bool) override
    {
        // A window of this receiver runs the message loop, and the end of
        // the action is handled meanwhile. The client delivers no packet
        // inside another's delivery, so the end arrives as the nested event
        // it would be.
        testsupport::settleGui();
        theApp.client()->receivePacket(testsupport::makePacket(9, {"2", "4"}), 0);
        testsupport::settleGui();
        // The action is over at once, even inside the handler; what waits is the release of the
        // service.
        ended = OSPCtrl::getInstance()->currentAction() == OAData::NoAction;
        // Still false while this object lives, as its destructor is what sets it.
        goneInHandler = *_gone;
        handlerDone = true;
    }
    // The starting values are the failing ones, so a handler that never ran cannot pass the test.
    bool ended = false;
    bool goneInHandler = true;
    bool handlerDone = false;
};

TEST_F(KorvoController, AClosedServiceIsReleasedOnlyAfterItsHandlerReturns)
{
    deliver(9, {"2", "0"});
    ASSERT_TRUE(ctrl->tipPosCalibCoder());
    bool gone = false;
    bool ended = false, goneInHandler = true, handlerDone = false;
    // The results live in the receiver and vanish with it, so its destructor copies them to the
    // test's variables.
    struct Receiver : DrainingReceiver {
        Receiver(bool* gone, bool* e, bool* g, bool* d) : DrainingReceiver(gone), _e(e), _g(g), _d(d) {}
        // A derived destructor runs before that of its base, which sets the gone flag. Once gone
        // is true, the three copies are therefore complete.
        ~Receiver() override
        {
            *_e = ended;
            *_g = goneInHandler;
            *_d = handlerDone;
        }
        bool *_e, *_g, *_d;
    };
    // The coder gets the sole reference; one kept by the test would hold off the destruction it
    // waits for.
    ctrl->tipPosCalibCoder()->setCallback(
        boost::make_shared<Receiver>(&gone, &ended, &goneInHandler, &handlerDone));
    server.server->sendPacket(makePacket(87, {"true"}), -1);
    // Waits for the destruction itself, which has to come through the message loop after the
    // handler has returned.
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return gone; }));
    EXPECT_TRUE(handlerDone);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(goneInHandler);
    // The count of nested deliveries is back at zero, so later releases are no longer put off.
    EXPECT_EQ(OSPCtrl::dispatchDepth(), 0);
    EXPECT_TRUE(doorCoders().empty());
    // Outside any event a closed service goes at once.
    deliver(9, {"2", "0"});
    bool direct = false;
    ctrl->tipPosCalibCoder()->setCallback(boost::make_shared<WatchedReceiver<oisa::TipPosCalibToUCB>>(&direct));
    // Called straight from the test with no delivery running. The flag is checked without pumping
    // messages, so the release must happen within the call.
    ctrl->endAction(OAData::TipPosCalib);
    EXPECT_TRUE(direct);
}

TEST_F(KorvoController, RefusedActionsShowTheirTextOrNothing)
{
    TxtData& texts = TxtData::getInstance();
    // The text for a refusal, or an empty string for none. Action 5 with answer 2 gives text 106,
    // action 9 with answer 1 gives 107 and with answer 2 nothing. Actions 6, 7 and 8 show nothing
    // for any of the answers.
    const auto expected = [&](int action, int answer) -> std::string {
        if (action >= 1 && action <= 3) return texts.gettext(answer == 1 ? 100 : answer == 2 ? 101 : 107);
        if (action == 4 || action == 5 || action >= 10) return texts.gettext(answer == 1 ? 105 : answer == 2 ? 106 : 107);
        if (action == 9 && answer == 1) return texts.gettext(107);
        return "";
    };
    // An undefined text would come back as the same placeholder on both sides of the comparison
    // and hide a wrong number.
    for (unsigned id : {100u, 101u, 105u, 106u, 107u}) ASSERT_NE(texts.gettext(id), texts.getUndefinedText()) << id;
    // The windows shown, read back from the window tree: the visible text
    // control of each, then the window ended through the queue.
    std::vector<MsgWnd*> shown;
    // No answer is given, so the windows stay open for their texts to be read from the screen.
    widgetry::setMsgWndResponder([&](const widgetry::MsgWndRequest& r) {
        shown.push_back(r.window);
        return widgetry::kNoAnswer;
    });
    const auto shownTexts = [&] {
        std::vector<std::string> out;
        for (MsgWnd* w : shown) {
            const win::HWND hwnd = w->GetSafeHwnd();
            EXPECT_TRUE(win::IsWindowVisible(hwnd));
            const win::HWND text = win::GetDlgItem(hwnd, MsgWnd::kTextId);
            EXPECT_TRUE(text && win::IsWindowVisible(text));
            // Zeroed, so a window without its text control adds an empty string and fails the
            // comparison.
            char buffer[1024] = {};
            if (text) win::GetWindowText(text, buffer, sizeof buffer);
            out.push_back(buffer);
        }
        // Ends the windows after all of them have been read. The list is emptied straight after,
        // as its pointers must not be used again and the next case starts with none.
        for (MsgWnd* w : shown) ctrl->endMsgLess(1, w);
        shown.clear();
        return out;
    };
    for (int action = 1; action <= 13; ++action)
        for (int answer : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(action) + " " + std::to_string(answer));
            deliver(9, {std::to_string(action), std::to_string(answer)});
            // Action 13 lies outside the table and shows nothing, though expected() would give it
            // a text like 10 to 12.
            const std::string want = action <= 12 ? expected(action, answer) : "";
            // No text means no window at all, not a window with an empty text.
            EXPECT_EQ(shownTexts(), want.empty() ? std::vector<std::string>{} : std::vector<std::string>{want});
            EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
        }
}

// Runs through the combinations of sensor status, warming permission, advice, action, probe, tip
// and reference frame, and compares thirteen answers of the controller with the rules written out
// here.
TEST_F(KorvoController, ReadinessChecksFollowTheReportedState)
{
    const auto isIn = [](int v, std::initializer_list<int> l) { return std::find(l.begin(), l.end(), v) != l.end(); };
    int checked = 0;
    for (int a = 0; a <= 3; ++a) {
        // The advice state, set while nothing measures (no question).
        ctrl->setSensorStatusValue(0);
        // The four advice states: 0 for none, 1 for the value "A", 2 for another value, and 3 for
        // another value with the flag set.
        if (a == 0) ctrl->clearAdvice();
        else ctrl->setAdvice(a == 1 ? "A" : "x", a == 3);
        ASSERT_EQ(ctrl->adviceState(), a);
        for (int act : {0, 1, 7, 9}) {
            // Started directly, without the server, with 0 standing for no action. It is ended
            // again after the inner loops, so the next round begins with none running.
            if (act) ctrl->startAction(static_cast<OAData::Actions>(act), -1);
            for (int s = 0; s <= 21; ++s)
                for (int w = 0; w <= 1; ++w)
                    for (int p : {12, 13})
                        for (int t : {0, 1, 2})
                            for (int ref = 0; ref <= 3; ++ref) {
                                ctrl->setSensorStatusValue(s);
                                ctrl->setAllowWarmingMeasure(w);
                                // Only 12 and 13 are tried; they lie on both sides of the limit at
                                // 13, and neither shows a message window.
                                ctrl->setProbeStatus(p);
                                ctrl->setTipStatus(t);
                                // Bit 0 gives the frame a name and bit 1 sets its flag: 1 is "RF"
                                // without the flag, 2 the flag without a name, 3 both.
                                ctrl->setReferenceFrame(ref & 1 ? "RF" : "", ref & 2);
                                // Statuses 10 to 12 count as ready only with the warming
                                // permission: status 11 is ready with w = 1 and not with w = 0.
                                const bool ready = isIn(s, {13, 14, 17, 19, 20}) || (isIn(s, {10, 11, 12}) && w);
                                const bool measuring = act == 0 || act == 7;
                                const bool allowed = measuring && a != 3 && ready;
                                const bool calib = act == 1;
                                // Status 20 always gives false and 18 gives false during action 1.
                                // The listed statuses give false during action 1 with the warming
                                // permission: status 11, action 1 and w = 1 give false, while w =
                                // 0 gives true.
                                bool keep = true;
                                if (isIn(s, {10, 11, 12, 13, 14, 17, 19})) keep = !(calib && w);
                                if (s == 18) keep = act != 1;
                                if (s == 20) keep = false;
                                const bool tipDB = (s == 20 || (w && isIn(s, {10, 11, 12, 13, 14, 17, 19}))) && p == 13;
                                // The order must match the list of calls below, as the two are
                                // compared by position. With s = 11, w = 1, a = 0, act = 7, p =
                                // 13, t = 2 and ref = 1, all are true but probeAndTipReady, whose
                                // statuses do not include 11.
                                const std::vector<bool> want = {
                                    s != 0 && s != 5, a != 3 && ready, allowed, measuring && (a == 3 || ready),
                                    allowed && p >= 13 && t != 0, allowed && (ref & 1), allowed && ref == 1,
                                    isIn(s, {13, 14, 19, 20}) && p >= 13 && t == 2 && a != 3, s >= 10,
                                    act == 0 || act == 7 || act == 9, !w || a == 0, keep, tipDB};
                                const std::vector<bool> got = {
                                    ctrl->sensorAvailable(), ctrl->canMeasure(), ctrl->measureAllowed(),
                                    ctrl->measureAllowedOrMandatory(), ctrl->measureAllowedWithTip(),
                                    ctrl->measureAllowedWithReference(), ctrl->measureAllowedWithFreeReference(),
                                    ctrl->probeAndTipReady(), ctrl->sensorStatusFrom10(), ctrl->noExclusiveAction(),
                                    ctrl->warmingWithoutAdvice(), ctrl->keepStatusVisible(), ctrl->tipDBNeeded()};
                                // Stops at the first difference and prints its combination,
                                // instead of reporting thousands that follow from it.
                                ASSERT_EQ(got, want) << "S " << s << " W " << w << " A " << a << " act " << act
                                                     << " P " << p << " T " << t << " ref " << ref;
                                ++checked;
                            }
            if (act) ctrl->endAction(static_cast<OAData::Actions>(act));
        }
    }
    // 16896 combinations; the count shows that no loop was cut short.
    EXPECT_EQ(checked, 4 * 4 * 22 * 2 * 2 * 3 * 4);
    // A known tip needs no tip database window.
    ctrl->setSensorStatusValue(20);
    // The loops left the probe at 13 and the tip status at 2, which with sensor status 20 would
    // ask for the tip database. Naming the tip changes its status to 1 and removes that need.
    ctrl->setActiveTip("T1");
    EXPECT_FALSE(ctrl->tipDBNeeded());
    EXPECT_EQ(ctrl->tipStatus(), 1);
}

TEST_F(KorvoController, RigidBodiesAndTheReferenceFrame)
{
    // Names and counts pair up by position. "B" gets 4 and "A" gets 5, the second "B" with its 6
    // is ignored, and "C" has no count and is left out.
    ctrl->setStiffsetList({"B", "A", "B", "C"}, {4, 5, 6});
    EXPECT_EQ(ctrl->stiffsets(), (std::map<std::string, unsigned>{{"A", 5}, {"B", 4}}));
    // Adding a known name keeps its old count, so "A" stays at 5, while setting the count of the
    // unknown "D" enters it.
    ctrl->addStiffset("A", 9);
    ctrl->setStiffsetTargetCount("D", 7);
    ctrl->removeStiffset("B");
    // Removing a name that is not there changes nothing.
    ctrl->removeStiffset("missing");
    EXPECT_EQ(ctrl->stiffsets(), (std::map<std::string, unsigned>{{"A", 5}, {"D", 7}}));

    deliver(10, {"D", "true"});
    EXPECT_EQ(ctrl->referenceFrame(), "D");
    EXPECT_TRUE(ctrl->referenceFrameFlag());
    EXPECT_EQ(ctrl->referenceTargetCount(), 7u);
    // A frame that is not in the list is accepted, with a target count of 0.
    ctrl->setReferenceFrame("unknown", false);
    EXPECT_EQ(ctrl->referenceTargetCount(), 0u);

    // The extension flag stays with its reference frame only.
    ctrl->setReferenceFrameExtended(true);
    // The same name with another flag keeps the extension; another name drops it.
    ctrl->setReferenceFrame("unknown", true);
    EXPECT_TRUE(ctrl->referenceFrameExtended());
    ctrl->setReferenceFrame("A", false);
    EXPECT_FALSE(ctrl->referenceFrameExtended());
}

TEST_F(KorvoController, TheAccessLockMatchesTheStoredCodes)
{
    UserSettings& settings = ctrl->userSettings();
    // The settings hold coded texts, and the controller is given coded texts to compare with them,
    // so both sides go through codeString.
    settings.setUserLevel(3, ctrl->codeString("level3code"));
    settings.setUserLevel(2, ctrl->codeString("abcde"));
    settings.setUserLevel(4, ctrl->codeString("level4code"));

    ctrl->setUserPasswd(ctrl->codeString("level3code"));
    EXPECT_EQ(ctrl->getPasswdUserLevel(), 3);
    // Giving the same password again keeps the level instead of switching it off.
    ctrl->setUserPasswd(ctrl->codeString("level3code"));
    EXPECT_EQ(ctrl->getPasswdUserLevel(), 3);
    // This code is stored for level 2, yet it gives no access because it is too short.
    ctrl->setUserPasswd(ctrl->codeString("abcde"));
    EXPECT_EQ(ctrl->getPasswdUserLevel(), 0);
    ctrl->setUserPasswd(ctrl->codeString("wrong-password"));
    EXPECT_EQ(ctrl->getPasswdUserLevel(), 0);

    // The server imposes a level; one whose code is too short gives 0.
    deliver(15, {"4"});
    EXPECT_EQ(ctrl->getPasswdUserLevel(), 4);
    // A level set directly follows the same rule as one from the server.
    ctrl->forceUserLevel(2);
    EXPECT_EQ(ctrl->getPasswdUserLevel(), 0);
    // No code is stored for level 9, so the result is 0 here too.
    deliver(15, {"9"});
    EXPECT_EQ(ctrl->getPasswdUserLevel(), 0);

    // The lock of the settings pages codes every text the same way.
    const GuiOspPassword lock;
    // The samples include an empty text and the highest byte values. If the two codings differed,
    // a code stored by the settings pages would not match in the controller.
    for (const std::string& text : {std::string(""), std::string("abc"), std::string("0123456789abcdef"),
                                   std::string("\xfa\xfb\xfc\xfd\xfe\xff", 6)})
        EXPECT_EQ(ctrl->codeString(text), lock.codeString(text));
    // A fixed result, because the comparison above would still hold if both codings changed
    // together, and codes already stored would then stop matching.
    EXPECT_EQ(ctrl->codeString("abc"), std::string("did"));
}

TEST_F(KorvoController, TheAdviceQuestionShowsOncePerAdviceWhileMeasuring)
{
    TxtData& texts = TxtData::getInstance();
    // Status 13 counts as ready, so what follows depends on the advice alone.
    ctrl->setSensorStatusValue(13);
    ctrl->setAdvice("A", false);
    EXPECT_EQ(ctrl->adviceState(), 1);
    EXPECT_NE(ctrl->adviceText().find(texts.gettext(307)), std::string::npos);
    EXPECT_FALSE(ctrl->adviceWnd());  // nothing measures yet

    // The flag makes the advice mandatory: ordinary measuring is blocked although the sensor is
    // ready, and only the check that allows for the mandatory case stays true.
    ctrl->setAdvice("0.25", true);
    EXPECT_EQ(ctrl->adviceState(), 3);
    EXPECT_FALSE(ctrl->canMeasure());
    EXPECT_FALSE(ctrl->measureAllowed());
    EXPECT_TRUE(ctrl->measureAllowedOrMandatory());

    h.messages.clear();
    // Without the flag the same value becomes state 2, so the earlier mandatory advice is
    // replaced.
    deliver(14, {"1", "0.25", "false"});
    EXPECT_EQ(ctrl->adviceState(), 2);
    EXPECT_NE(ctrl->adviceText().find(korvo::formatText(texts.gettext(203), std::string("0.25"))), std::string::npos);
    // The start of measuring brings up the question that was held back until now.
    deliver(9, {"7", "0"});
    ASSERT_TRUE(ctrl->adviceWnd());
    EXPECT_EQ(h.messages, std::vector<std::string>{ctrl->adviceWnd()->GetText()});
    // Updating with the same advice must not ask again, so the message count stays at one.
    ctrl->updateAdvice();
    EXPECT_EQ(h.messages.size(), 1u);

    // The answer is posted and handled in the message loop, so wait for both effects: the window
    // gone and the calibration asked for with its mode.
    ctrl->adviceWnd()->postAnswer(MsgWnd::kFirstButton);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !ctrl->adviceWnd() && !requests(2).empty(); }));
    EXPECT_EQ(requests(2), (std::vector<PacketValue>{{2, {"1"}}}));
    EXPECT_EQ(ctrl->stereoCalibMode(), 1);

    // Advice values outside the table and a cleared advice.
    deliver(14, {"5", "x", "false"});
    // An unknown kind leaves the advice as it was; kind 0 below clears both state and text.
    EXPECT_EQ(ctrl->adviceState(), 2);
    deliver(14, {"0", "", "false"});
    EXPECT_EQ(ctrl->adviceState(), 0);
    EXPECT_TRUE(ctrl->adviceText().empty());
}

TEST_F(KorvoController, TheSendFileAnswerSendsTheFileOrShowsWhyNot)
{
    const std::string path = h.dir / "track.sbtj";
    testsupport::writeFile(path, "a,b");
    ctrl->askSendFile(path);
    ASSERT_TRUE(ctrl->sendFileWnd());
    EXPECT_NE(ctrl->sendFileWnd()->GetText().find(path), std::string::npos);
    ctrl->sendFileWnd()->postAnswer(MsgWnd::kFirstButton);
    // The request carries the path of the file, not its content.
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !requests(19).empty(); }));
    EXPECT_EQ(requests(19), (std::vector<PacketValue>{{19, {path}}}));
    EXPECT_FALSE(ctrl->sendFileWnd());

    // An empty path only closes the question.
    ctrl->askSendFile(path);
    // The first question is open at this point. It goes without an answer, and the count of
    // requests at the end shows that nothing was sent for it.
    ctrl->askSendFile("");
    EXPECT_FALSE(ctrl->sendFileWnd());

    // The file goes between the question and the answer.
    h.messages.clear();
    ctrl->askSendFile(path);
    // Removed after the question appeared, so the file has to be checked again when the answer
    // comes.
    boost::filesystem::remove(path);
    ctrl->sendFileWnd()->postAnswer(MsgWnd::kFirstButton);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !ctrl->sendFileWnd(); }));
    // Sends a request 5 as a marker. Requests arrive in order, so once it is there, a request 19
    // sent before it would be there too; the count of 1 is the earlier successful send.
    ctrl->onGetRefFrame();
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !requests(5).empty(); }));
    EXPECT_EQ(requests(19).size(), 1u);
    ASSERT_EQ(h.messages.size(), 2u);  // the question, then the error
    EXPECT_EQ(h.messages[1].rfind(path, 0), 0u);
}

TEST_F(KorvoController, MeasuringEventsChangeNothing)
{
    deliver(9, {"7", "0"});
    // The controller's own receiver, called directly below, so no server event can account for a
    // change.
    const auto receiver = ctrl->detectorCoder()->getCB();
    ASSERT_TRUE(receiver);
    // make_tuple copies the values, so the state taken before the calls cannot change with the
    // controller. The messages are part of it: a window shown would count as a change.
    const auto state = [&] {
        return std::make_tuple(ctrl->currentAction(), ctrl->sensorStatusValue(), ctrl->probeStatus(), ctrl->tipStatus(),
                               ctrl->referenceFrame(), ctrl->stiffsets(), ctrl->adviceState(), h.messages);
    };
    const auto before = state();
    // The pose has 1 in its first element and 0 in the other fifteen; its content does not matter,
    // as nothing may be taken from it.
    double point[3] = {1, 2, 3}, dir[3] = {0, 0, 1}, pose[16] = {1};
    receiver->onMeasure(point, dir, OAData::OneShot);
    receiver->onPose("RF", 1.0, pose, {1, 2}, OAData::Tracking);
    receiver->onPose(true, 1.0, pose, OAData::Tracking);
    receiver->onAcknowledge();
    receiver->onMeasureFailed();
    EXPECT_EQ(state(), before);
}

TEST_F(KorvoController, ProbeStatusesWithAMessageShowIt)
{
    TxtData& texts = TxtData::getInstance();
    // The gap at 8 is part of the table: that status shows nothing, although 7 and 9 on either
    // side have texts.
    const std::map<int, unsigned> shown = {{5, 192}, {6, 193}, {7, 194}, {9, 196}, {10, 197}};
    for (int status = 0; status <= 14; ++status) {
        SCOPED_TRACE(status);
        // Emptied for each status, so a message cannot be counted for the next one.
        h.messages.clear();
        ctrl->setProbeStatus(status);
        EXPECT_EQ(ctrl->probeStatus(), status);
        const auto it = shown.find(status);
        // The status itself is stored whether or not it has a message; those outside the table
        // must leave the list empty.
        EXPECT_EQ(h.messages, it == shown.end() ? std::vector<std::string>{}
                                                : std::vector<std::string>{texts.gettext(it->second)});
    }
}

}  // namespace
