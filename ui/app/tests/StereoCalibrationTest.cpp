// The stereo calibration's receiver, its free-volume window and the targets
// viewers against the scripted server: the confirmed mode's window, the
// errors' boxes, the state replay, the window's displays and buttons, its
// pixels and its reference images.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <array>

#include "platform/mfc/Gui.h"
#include "platform/widgetry/FireWnd.h"
#include "platform/widgetry/MsgWnd.h"
#include "ui/app/OspGui/CalibTxWnd.h"
#include "platform/win/Faults.h"
#include "support/lang/TxtData.h"
#include "comm/doortalk/UforStereoCalibDoorCoder.h"
#include "testing/InputDriver.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/OadiTestSupport.h"
#include "testing/TestSupport.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OspGui/FirstCalibTxWnd.h"
#include "ui/app/OspGui/TargetsViewer.h"
#include "ui/app/OspStereoCalibToUCB.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"
#include "ui/components/tools/ProgressBar.h"

namespace stereocalibtest {

using korvotest::KorvoHarness;
using testsupport::makePacket;
using testsupport::PacketValue;

std::string text(unsigned id) { return TxtData::getInstance().gettext(id); }

struct Box {
    std::string text;
    win::HWND owner;
};

// A list of (x, y) points.
std::vector<Vector> points(std::initializer_list<std::pair<double, double>> xy)
{
    std::vector<Vector> out;
    for (const auto& p : xy) {
        Vector v(2, Vector::ZERO);
        v[0] = p.first;
        v[1] = p.second;
        out.push_back(v);
    }
    return out;
}

std::vector<Vector> row(int n, double y)
{
    std::vector<Vector> out;
    for (int i = 0; i < n; ++i) out.push_back(points({{0.1 + 0.15 * i, y}})[0]);
    return out;
}

// The program on the scripted server with the stereo calibration accepted.
class KorvoStereoCalib : public korvotest::ManualClockFirst, public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(korvotest::startOnScriptedServer(h, server));
        ctrl = theApp.controller();
        widgetry::setMsgWndResponder([this](const widgetry::MsgWndRequest& r) {
            boxes.push_back({r.text, r.owner});
            return widgetry::kNoAnswer;
        });
    }
    void TearDown() override
    {
        receiver.reset();
        ctrl.reset();
        h.shutdown();
        win::clearInjectedFailures();
    }

    // Sends an event and waits until the client handled it (a view-flags
    // event behind it flips the console flag).
    void deliver(int id, std::vector<std::string> args)
    {
        oadi::StPacket p(id);
        for (const std::string& a : args) p.addArg(a);
        server.server->sendPacket(p, -1);
        const bool console = !ctrl->consoleShown();
        server.server->sendPacket(makePacket(13, {console ? "true" : "false", "false", "false"}), -1);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return ctrl->consoleShown() == console; }));
    }
    // The server accepts action 1; the receiver is the controller's.
    void accept()
    {
        deliver(9, {"1", "0"});
        ASSERT_EQ(ctrl->currentAction(), OAData::StereoCalib);
        receiver = boost::dynamic_pointer_cast<OspStereoCalibToUCB>(ctrl->stereoCalibCoder()->getCB());
        ASSERT_TRUE(receiver);
    }
    void notify(int what) { deliver(35, {std::to_string(what)}); }
    void modeSet(int mode) { deliver(41, {std::to_string(mode), "0", "0", "0", "0", "0", "0"}); }
    void error(int code) { deliver(36, {std::to_string(code)}); }
    void progress(int percent, bool ok, const std::vector<Vector>& first, const std::vector<Vector>& second,
                  bool all = false)
    {
        std::vector<std::string> args = {std::to_string(percent), ok ? "true" : "false",
                                         std::to_string(first.size()), std::to_string(second.size())};
        for (const auto* list : {&first, &second})
            for (const Vector& v : *list) {
                args.push_back(std::to_string(v[0]));
                args.push_back(std::to_string(v[1]));
            }
        args.push_back(all ? "true" : "false");
        deliver(37, args);
    }
    // Accepted, started and confirmed in free volume: the window.
    FirstCalibTxWnd* openFreeVolume()
    {
        accept();
        if (HasFatalFailure()) return nullptr;
        notify(0);
        modeSet(0);
        return receiver ? receiver->freeVolumeWindow().get() : nullptr;
    }
    std::vector<PacketValue> requests(int id)
    {
        std::vector<PacketValue> out;
        for (const PacketValue& p : server.coder->packets())
            if (p.id == id) out.push_back(p);
        return out;
    }
    bool awaitRequests(int id, std::size_t n)
    {
        return win::pumpMessagesUntil([&] { return requests(id).size() >= n; });
    }
    std::vector<Box> boxesWith(const std::string& t) const
    {
        std::vector<Box> out;
        for (const Box& b : boxes)
            if (b.text == t) out.push_back(b);
        return out;
    }

    korvotest::FixedDesktop desktop;
    KorvoHarness h;
    testsupport::LoopbackServer server{{2, 3, 8, 22, 5, 53, 100, 152, 30, 31, 32, 33, 34}};
    boost::shared_ptr<OSPCtrl> ctrl;
    boost::shared_ptr<OspStereoCalibToUCB> receiver;
    std::vector<Box> boxes;
    testsupport::InputDriver input;
};

std::vector<std::string> errorLines(const testsupport::LogCapture& log)
{
    return log.messages(log4cplus::ERROR_LOG_LEVEL);
}

TEST_F(KorvoStereoCalib, TheReceiverOpensTheWindowOfTheConfirmedMode)
{
    struct Case {
        int asked, confirmed;
        std::vector<std::string> lines;
        bool told, window, guided;
    };
    const std::vector<Case> cases = {
        {3, 0, {"Free Volume forced 0"}, true, true, false},
        {0, 0, {}, false, true, false},
        {3, 2, {"Free Volume forced 2", "Forced Calibration method is not FreeVolume ! 2"}, true, false, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        ctrl->setStereoCalibMode(c.asked);
        ctrl->showDetectionWindow(true);
        boxes.clear();
        accept();
        const std::size_t modes = requests(31).size(), aborts = requests(32).size();
        notify(0);
        ASSERT_TRUE(awaitRequests(31, modes + 1));
        EXPECT_EQ(requests(31).back(), (PacketValue{31, {std::to_string(c.asked)}}));
        EXPECT_FALSE(ctrl->isDetectionWindowVisible());
        testsupport::LogCapture log("Trovix");
        modeSet(c.confirmed);
        std::vector<std::string> lines;
        for (const std::string& l : errorLines(log))
            if (l.find("orced") != std::string::npos) lines.push_back(l);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(boxesWith(text(303)).size(), c.told ? 1u : 0u);
        if (c.told) {
            // It belongs to the calibration window, shown before it: the
            // window system keeps it above that window.
            const win::HWND window =
                c.guided ? receiver->guidedWindow()->hwnd() : receiver->freeVolumeWindow()->hwnd();
            EXPECT_EQ(boxesWith(text(303))[0].owner, window);
        }
        FirstCalibTxWnd* wnd = receiver->freeVolumeWindow().get();
        ASSERT_EQ(wnd != nullptr, c.window);
        if (wnd) {
            EXPECT_TRUE(win::IsWindowVisible(wnd->hwnd()));
            win::RECT r;
            win::GetWindowRect(wnd->hwnd(), &r);
            EXPECT_EQ(r.left, (1920 - 900) / 2);
            EXPECT_EQ(r.top, (1040 - 800) / 2);
            EXPECT_EQ(r.right - r.left, 900);
            EXPECT_EQ(r.bottom - r.top, 800);
            EXPECT_EQ(wnd->coder(), ctrl->stereoCalibCoder());
        }
        // A guided mode opens the guided window, nothing is aborted.
        EXPECT_EQ(receiver->guidedWindow() != nullptr, c.guided);
        EXPECT_EQ(requests(32).size(), aborts);
        // The server ends the action.
        notify(7);
        if (wnd) {
            EXPECT_FALSE(wnd->coder());
        }
        deliver(9, {"1", "4"});
        EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
        receiver.reset();
    }
    EXPECT_TRUE(requests(32).empty());
}

TEST_F(KorvoStereoCalib, ErrorsShowTheirTextsAndCodeZeroOncePerRestart)
{
    accept();
    // Before any window: codes 0 nothing, 1 a box without parent.
    error(0);
    EXPECT_TRUE(boxesWith(text(103)).empty());
    error(1);
    ASSERT_EQ(boxesWith(text(104)).size(), 1u);
    EXPECT_EQ(boxesWith(text(104))[0].owner, nullptr);
    notify(0);
    modeSet(0);
    FirstCalibTxWnd* wnd = receiver->freeVolumeWindow().get();
    ASSERT_TRUE(wnd);
    const win::HWND hwnd = wnd->hwnd();
    // Code 0: once until a progress event.
    progress(40, true, row(2, 0.5), row(2, 0.5));
    error(0);
    error(0);
    ASSERT_EQ(boxesWith(text(103)).size(), 1u);
    EXPECT_EQ(boxesWith(text(103))[0].owner, hwnd);
    EXPECT_EQ(wnd->message()->GetText(), text(13));
    EXPECT_EQ(wnd->progress()->GetPos(), 0);
    EXPECT_TRUE(wnd->isRestartPending());
    progress(10, true, row(2, 0.5), row(2, 0.5));
    EXPECT_FALSE(wnd->isRestartPending());
    error(0);
    EXPECT_EQ(boxesWith(text(103)).size(), 2u);

    struct Code {
        int code;
        std::string shown;
        bool owned;
    };
    const std::vector<Code> codes = {{2, text(104), true},  {3, text(212), false}, {4, text(136), false},
                                     {5, text(135), false}, {6, text(134), false}, {7, text(305), false},
                                     {8, text(306), false}, {9, text(313), false}, {42, "", false}};
    for (const Code& c : codes) {
        SCOPED_TRACE(c.code);
        boxes.clear();
        error(c.code);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.shown);
        EXPECT_EQ(boxes[0].owner, c.owned ? hwnd : nullptr);
    }
}

// Records the events a receiver gets.
class RecordingReceiver : public oisa::StereoCalibToUCB {
public:
    void onStart() override { events.push_back("start"); }
    void onSuspended(bool s) override { events.push_back(s ? "suspended true" : "suspended false"); }
    void onCompute() override { events.push_back("compute"); }
    void onDone(bool ok, double a, double b) override
    {
        events.push_back(std::string("done ") + (ok ? "true " : "false ") + std::to_string(a) + " " + std::to_string(b));
    }
    void onFailed() override { events.push_back("failed"); }
    void onSaved(bool ok) override { events.push_back(ok ? "saved true" : "saved false"); }
    void onEnd() override { events.push_back("end"); }
    std::vector<std::string> events;
};

TEST(KorvoStereoCalibReplay, EachStateReplaysItsEvents)
{
    const std::vector<std::pair<int, std::vector<std::string>>> table = {
        {-1, {}},
        {0, {"start", "suspended false"}},
        {1, {"start", "compute"}},
        {2, {"start", "done true 0.000000 0.000000"}},
        {3, {"start"}},
        {4, {"start", "saved true"}},
        {5, {"start", "saved false"}},
        {6, {"start", "failed"}},
        {7, {"start", "end"}},
        {8, {"start"}},
    };
    for (const auto& r : table) {
        SCOPED_TRACE(r.first);
        RecordingReceiver rec;
        replayStereoCalibState(rec, r.first);
        EXPECT_EQ(rec.events, r.second);
    }
}

TEST_F(KorvoStereoCalib, AKnownStateIsReplayedWhenTheServerReportsTheRunningCalibration)
{
    // The server reports a calibration under way in state 0 (running).
    deliver(11, {"1", "0"});
    ASSERT_EQ(ctrl->currentAction(), OAData::StereoCalib);
    ASSERT_TRUE(awaitRequests(31, 1));
    EXPECT_EQ(requests(31).back(), (PacketValue{31, {"3"}}));
}

TEST_F(KorvoStereoCalib, ASavedCalibrationClearsTheAdviceAndTheEndShowsTheDetectionWindow)
{
    FirstCalibTxWnd* wnd = openFreeVolume();
    ASSERT_TRUE(wnd);
    ctrl->setAdvice("calibrate", false);
    ASSERT_NE(ctrl->adviceState(), 0);
    notify(6);  // not saved: the advice stays
    EXPECT_NE(ctrl->adviceState(), 0);
    EXPECT_EQ(wnd->message()->GetText(), text(27));
    passHold();  // each result stays a while before the next
    notify(5);
    EXPECT_EQ(ctrl->adviceState(), 0);
    EXPECT_TRUE(ctrl->adviceText().empty());
    EXPECT_EQ(wnd->message()->GetText(), text(26));
    // The end: the detection window comes back only for probe status 13.
    ctrl->setProbeStatus(2);
    notify(7);
    passHold();
    EXPECT_FALSE(ctrl->isDetectionWindowVisible());
    EXPECT_FALSE(wnd->coder());
    // A click after the end sends nothing.
    const std::size_t before = server.coder->packets().size();
    win::SendMessage(wnd->hwnd(), win::WM_COMMAND, FirstCalibTxWnd::abortId, 0);
    testsupport::settleGui();
    EXPECT_EQ(server.coder->packets().size(), before);
    ctrl->setProbeStatus(13);
    notify(7);
    EXPECT_TRUE(ctrl->isDetectionWindowVisible());
}

// The main window hides while a calibration runs. Without a system tray it
// is the only way to the menu: it comes back when the calibration ends,
// whatever the ending (the end event of a cancelled, done or failed one, in
// guided or free volume, the action ended without it, the server lost);
// with a tray it stays hidden (the icon brings it back).
class KorvoStereoCalibTray : public KorvoStereoCalib, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        mfc::setSystemTrayForTesting(GetParam() ? 1 : 0);
        KorvoStereoCalib::SetUp();
    }
    void TearDown() override
    {
        KorvoStereoCalib::TearDown();
        mfc::setSystemTrayForTesting(-1);
    }
};

TEST_P(KorvoStereoCalibTray, TheMainWindowComesBackAtTheEndOnlyWithoutATray)
{
    const bool tray = GetParam();
    const boost::shared_ptr<CMainWindow> main = theApp._pMainWindow;
    ASSERT_EQ(main->hasTrayIcon(), tray);
    struct Ending {
        const char* name;
        int mode;
        std::function<void()> end;
    };
    const std::vector<Ending> endings = {
        {"end event, guided", 3, [&] { notify(7); }},
        {"end event after the computation failed, free volume", 0, [&] { notify(3), notify(4), notify(7); }},
        {"end event after saving, guided", 1, [&] { notify(3), notify(5), notify(7); }},
        {"measuring without the end event", 0, [&] { deliver(9, {"7", "0"}); }},
        {"server lost", 3,
         [&] { theApp.clientCallback()->onConnectionAborted(oadi::CommDoor::ConnectionBroken); }},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        if (ctrl->currentAction() != OAData::NoAction && ctrl->currentAction() != OAData::Measure) {
            ADD_FAILURE() << "another action runs";
            return;
        }
        if (ctrl->currentAction() == OAData::Measure) deliver(9, {"7", "4"});
        main->ShowWindow(SW_SHOW);
        accept();
        notify(0);
        modeSet(e.mode);
        EXPECT_FALSE(main->IsWindowVisible());
        receiver.reset();  // the controller's alone
        e.end();
        testsupport::settleGui();
        EXPECT_EQ(main->IsWindowVisible() != FALSE, !tray || std::string(e.name) == "server lost");
        if (ctrl->currentAction() == OAData::StereoCalib) deliver(9, {"1", "4"});
    }
}

INSTANTIATE_TEST_SUITE_P(Tray, KorvoStereoCalibTray, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "WithTray" : "WithoutTray"; });

TEST_F(KorvoStereoCalib, TheFontsFollowTheScreensResolution)
{
    for (const auto& r : std::vector<std::array<int, 4>>{{96, 20, 12, 14}, {120, 16, 9, 11}}) {
        SCOPED_TRACE(r[0]);
        mfc::setScreenDpi(r[0]);
        FirstCalibTxWnd wnd(nullptr);
        mfc::setScreenDpi(96);
        EXPECT_EQ(wnd.bigFont(), r[1]);
        EXPECT_EQ(wnd.smallFont(), r[2]);
        EXPECT_EQ(wnd.buttonFont(), r[3]);
        EXPECT_FALSE(win::IsWindowVisible(wnd.hwnd()));
    }
}

TEST_F(KorvoStereoCalib, ProgressFlagsTheFirstFourTargetsAndTheBarMessageWaitsForAnAcceptedOne)
{
    FirstCalibTxWnd* wnd = openFreeVolume();
    ASSERT_TRUE(wnd);
    // Each camera's list: the event's first goes left, its second right.
    progress(30, true, row(6, 0.2), row(2, 0.7));
    EXPECT_EQ(wnd->leftView()->targets().size(), 6u);
    EXPECT_EQ(wnd->leftView()->visible(), (std::vector<bool>{true, true, true, true, false, false}));
    EXPECT_EQ(wnd->rightView()->visible(), (std::vector<bool>{true, true}));
    EXPECT_NEAR(wnd->rightView()->targets()[1][1], 0.7, 1e-6);
    EXPECT_EQ(wnd->progress()->GetPos(), 30);
    EXPECT_EQ(wnd->lamp()->GetColor(), 2);
    progress(55, false, row(6, 0.2), row(3, 0.7), true);
    EXPECT_EQ(wnd->progress()->GetPos(), 30);
    EXPECT_EQ(wnd->lamp()->GetColor(), 1);
    EXPECT_EQ(wnd->rightView()->visible(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(wnd->rightView()->singleColour());
    progress(150, true, {}, {});
    EXPECT_EQ(wnd->progress()->GetPos(), 100);

    // Bar names: the part before the first '-'.
    for (const auto& n : std::vector<std::pair<std::string, std::string>>{
             {"SIMBAR", "SIMBAR"}, {"BAR-1200-B", "BAR"}, {"-X", ""}, {"A-", "A"}}) {
        deliver(38, {n.first, "0"});
        EXPECT_EQ(wnd->barNameBox()->GetText(), n.second) << n.first;
    }
    EXPECT_FALSE(wnd->barMessage());
    win::RECT marker = wnd->marker()->GetRect();
    EXPECT_EQ(marker.top, 140);
    // Step 1: the marker at line 2 and the bar message until an accepted progress.
    deliver(38, {"SIMBAR-Z", "1"});
    ASSERT_TRUE(wnd->barMessage());
    EXPECT_EQ(wnd->marker()->GetRect().top, 180);
    progress(10, false, row(2, 0.5), row(2, 0.5));
    EXPECT_TRUE(wnd->barMessage());
    progress(10, true, row(2, 0.5), row(2, 0.5));
    EXPECT_FALSE(wnd->barMessage());
    // A negative accepted progress starts the second position afresh.
    deliver(38, {"SIMBAR", "0"});
    progress(-1, true, row(4, 0.5), row(4, 0.5));
    EXPECT_EQ(wnd->progress()->GetPos(), 0);
    EXPECT_EQ(wnd->lamp()->GetColor(), 0);
    EXPECT_TRUE(wnd->leftView()->targets().empty());
    EXPECT_TRUE(wnd->rightView()->targets().empty());
    EXPECT_EQ(wnd->message()->GetText(), text(13));
    EXPECT_EQ(wnd->marker()->GetRect().top, 180);
    ASSERT_TRUE(wnd->button(FirstCalibTxWnd::resumeId));
    EXPECT_EQ(win::GetFocus(), wnd->button(FirstCalibTxWnd::resumeId)->GetHandle());
    const win::HWND hwnd = wnd->hwnd();
    receiver.reset();
    ctrl.reset();
    h.shutdown();
    // No cycle keeps the window alive once the program let everything go.
    EXPECT_FALSE(win::IsWindow(hwnd));
}

TEST_F(KorvoStereoCalib, EachButtonSendsItsRequestAndEachSetFocusesItsButton)
{
    FirstCalibTxWnd* wnd = openFreeVolume();
    ASSERT_TRUE(wnd);
    const auto ids = [&] { return korvotest::shownButtons(*wnd); };
    // The command a button's click sends (the captions of texts 6 and 7 are
    // long enough to cover the neighbouring buttons); resume and suspend
    // are clicked for real.
    const auto clickButton = [&](int id) {
        ASSERT_TRUE(wnd->button(id)) << id;
        if (id == FirstCalibTxWnd::resumeId || id == FirstCalibTxWnd::suspendId)
            korvotest::clickControl(input, wnd->button(id)->GetHandle());
        else
            win::SendMessage(wnd->hwnd(), win::WM_COMMAND, static_cast<win::WPARAM>(id),
                             reinterpret_cast<win::LPARAM>(wnd->button(id)->GetHandle()));
        testsupport::settleGui();
    };
    const auto focused = [&](int id) {
        return wnd->button(id) && win::GetFocus() == wnd->button(id)->GetHandle() &&
               wnd->rememberedFocus() == wnd->button(id)->GetHandle();
    };
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(wnd->button(1)->GetText(), text(22));
    // Made with the focus on resume; nothing remembered yet.
    EXPECT_EQ(win::GetFocus(), wnd->button(1)->GetHandle());
    EXPECT_FALSE(wnd->rememberedFocus());
    // Reset keeps the buttons; resume leaves Cancel alone and asks to suspend.
    clickButton(0);
    ASSERT_TRUE(awaitRequests(33, 1));
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2}));
    clickButton(1);
    ASSERT_TRUE(awaitRequests(30, 1));
    EXPECT_EQ(ids(), (std::vector<int>{2}));  // Cancel alone until the answer
    deliver(39, {"false"});
    EXPECT_EQ(wnd->message()->GetText(), text(14));
    EXPECT_EQ(ids(), (std::vector<int>{3}));
    EXPECT_TRUE(focused(3));
    clickButton(3);
    ASSERT_TRUE(awaitRequests(30, 2));
    deliver(39, {"true"});
    EXPECT_EQ(wnd->message()->GetText(), text(15));
    EXPECT_TRUE(focused(1));

    // Computation, result, retry, reset done: the acquisition display is back.
    notify(2);
    EXPECT_FALSE(wnd->controlsPresent());
    EXPECT_FALSE(wnd->line1());
    EXPECT_FALSE(wnd->titleBox());
    EXPECT_EQ(wnd->message()->GetText(), text(16));
    EXPECT_EQ(wnd->message()->GetRect().top, 50);
    EXPECT_FALSE(win::IsWindowVisible(wnd->progress()->m_hWnd));
    EXPECT_TRUE(ids().empty());
    deliver(35, {"3", "true", "0.034", "1"});
    EXPECT_EQ(wnd->message()->GetText(), text(99) + "  : 0.03 " + text(158));
    EXPECT_EQ(ids(), (std::vector<int>{2, 5}));
    EXPECT_TRUE(focused(5));
    passHold();  // the result stays a while before the next
    notify(4);
    EXPECT_EQ(wnd->message()->GetText(), text(18));
    EXPECT_EQ(ids(), (std::vector<int>{9, 10}));
    EXPECT_TRUE(focused(9));
    clickButton(9);
    ASSERT_TRUE(awaitRequests(33, 2));
    EXPECT_EQ(wnd->message()->GetRect().top, 620);
    deliver(40, {"true"});
    ASSERT_TRUE(wnd->controlsPresent());
    EXPECT_EQ(wnd->line1()->GetText(), text(90));
    EXPECT_EQ(wnd->line2()->GetText(), text(91));
    EXPECT_EQ(wnd->marker()->GetRect().top, 140);
    EXPECT_EQ(wnd->titleBox()->GetText(), text(88));
    EXPECT_EQ(wnd->barNameBox()->GetText(), "");
    EXPECT_TRUE(win::IsWindowVisible(wnd->progress()->m_hWnd));
    EXPECT_FALSE(wnd->computing());
    EXPECT_TRUE(focused(1));

    // Save, not saved, save again; abort from each set.
    notify(2);
    deliver(35, {"3", "true", "0.5", "0"});
    clickButton(5);
    ASSERT_TRUE(awaitRequests(34, 1));
    EXPECT_EQ(requests(34).back(), (PacketValue{34, {"true"}}));
    EXPECT_EQ(wnd->message()->GetText(), text(109));
    EXPECT_EQ(ids(), (std::vector<int>{2}));  // Cancel alone until the answer
    notify(6);
    EXPECT_EQ(ids(), (std::vector<int>{7, 8}));
    EXPECT_TRUE(focused(7));
    clickButton(7);
    ASSERT_TRUE(awaitRequests(34, 2));
    notify(6);
    clickButton(8);
    ASSERT_TRUE(awaitRequests(32, 1));
    EXPECT_EQ(ids(), (std::vector<int>{2}));  // Cancel alone until the answer
    notify(4);
    clickButton(10);
    ASSERT_TRUE(awaitRequests(32, 2));
    deliver(39, {"true"});
    clickButton(2);
    ASSERT_TRUE(awaitRequests(32, 3));
    EXPECT_EQ(requests(30).size(), 2u);
    EXPECT_EQ(requests(33).size(), 2u);
}

TEST_F(KorvoStereoCalib, AltF4AbortsAndTheWindowLivesOn)
{
    FirstCalibTxWnd* wnd = openFreeVolume();
    ASSERT_TRUE(wnd);
    testsupport::settleGui();
    win::SetFocus(wnd->button(FirstCalibTxWnd::resumeId)->GetHandle());
    input.key(Qt::Key_F4, Qt::AltModifier);
    testsupport::settleGui();
    ASSERT_TRUE(awaitRequests(32, 1));
    EXPECT_TRUE(win::IsWindow(wnd->hwnd()));
    EXPECT_FALSE(win::IsWindowVisible(wnd->hwnd()));
    EXPECT_FALSE(wnd->button(FirstCalibTxWnd::resumeId));
    // Later events still reach it, until the action ends.
    deliver(39, {"true"});
    EXPECT_EQ(wnd->message()->GetText(), text(15));
    progress(20, true, row(3, 0.5), row(3, 0.5));
    EXPECT_EQ(wnd->progress()->GetPos(), 20);
    notify(7);
    deliver(9, {"1", "4"});
    EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
    receiver.reset();
    testsupport::settleGui();
}

TEST_F(KorvoStereoCalib, AClassThatCannotBeRegisteredIsAnError)
{
    win::injectFailure(win::WinCall::RegisterClass, win::ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_TRUE(testsupport::raises<KorvoError>([] { FirstCalibTxWnd wnd(nullptr); },
                                                win::FormatMessage(win::ERROR_NOT_ENOUGH_MEMORY)));
    win::clearInjectedFailures();
    win::injectFailure(win::WinCall::GetClassInfo, win::ERROR_ACCESS_DENIED);
    EXPECT_TRUE(testsupport::raises<KorvoError>([] { FirstCalibTxWnd wnd(nullptr); },
                                                win::FormatMessage(win::ERROR_ACCESS_DENIED)));
    win::clearInjectedFailures();
    // The viewer: a lookup failure is its error; a failed registration is
    // logged, and the window that cannot then be made is its error.
    testsupport::HandlerWindow parent(400, 300);
    // A viewer unregisters its class while its window still exists, which
    // fails: the class stays registered once a viewer was made.
    win::UnregisterClass(TargetsViewer::kClassName, g_hInstance);
    win::injectFailure(win::WinCall::GetClassInfo, win::ERROR_ACCESS_DENIED);
    EXPECT_TRUE(testsupport::raises<OmbrelServerPanelError>([&] { new TargetsViewer(parent.hwnd(), 0, 0, 10, 10); },
                                                            win::FormatMessage(win::ERROR_ACCESS_DENIED)));
    win::clearInjectedFailures();
    testsupport::LogCapture log("Trovix");
    win::injectFailure(win::WinCall::RegisterClass, win::ERROR_NOT_ENOUGH_MEMORY);
    bool raised = false;
    try {
        new TargetsViewer(parent.hwnd(), 0, 0, 10, 10);
    } catch (const OmbrelServerPanelError&) {
        raised = true;
    }
    EXPECT_TRUE(raised);
    const std::vector<std::string> errors = log.messages(log4cplus::ERROR_LOG_LEVEL);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], "TargetsViewer  Could not be registered " + win::FormatMessage(win::ERROR_NOT_ENOUGH_MEMORY));
    // Through the receiver: the event fails, the action stays for the abort.
    ctrl->setStereoCalibMode(0);  // no box to register first
    accept();
    notify(0);
    win::injectFailure(win::WinCall::RegisterClass, win::ERROR_NOT_ENOUGH_MEMORY);
    modeSet(0);
    EXPECT_FALSE(receiver->freeVolumeWindow());
    EXPECT_EQ(ctrl->currentAction(), OAData::StereoCalib);

}

// The discs a viewer paints: (colour, centre) of each blob, found from the
// grab by the pixels of each colour.
struct Disc {
    win::COLORREF colour;
    int x, y;
};

// Counts the pixels of a colour in the grab.
int pixelsOf(const QImage& image, win::COLORREF colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (testsupport::pixelAt(image, x, y) == colour) ++n;
    return n;
}

// The number of separate discs of a colour (4-connected blobs).
int discsOf(const QImage& image, win::COLORREF colour)
{
    std::vector<char> seen(image.width() * image.height(), 0);
    int blobs = 0;
    for (int y0 = 0; y0 < image.height(); ++y0)
        for (int x0 = 0; x0 < image.width(); ++x0) {
            if (seen[y0 * image.width() + x0] || testsupport::pixelAt(image, x0, y0) != colour) continue;
            ++blobs;
            std::vector<std::pair<int, int>> stack{{x0, y0}};
            seen[y0 * image.width() + x0] = 1;
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                for (const auto& d : {std::make_pair(1, 0), std::make_pair(-1, 0), std::make_pair(0, 1), std::make_pair(0, -1)}) {
                    const int nx = x + d.first, ny = y + d.second;
                    if (nx < 0 || ny < 0 || nx >= image.width() || ny >= image.height()) continue;
                    if (seen[ny * image.width() + nx] || testsupport::pixelAt(image, nx, ny) != colour) continue;
                    seen[ny * image.width() + nx] = 1;
                    stack.push_back({nx, ny});
                }
            }
        }
    return blobs;
}

constexpr win::COLORREF kGreen = win::RGB(0, 255, 0);
constexpr win::COLORREF kRed = win::RGB(255, 0, 0);
constexpr win::COLORREF kYellow = win::RGB(255, 255, 0);

TEST_F(KorvoStereoCalib, TheViewerPaintsFromTheRightAndTheBottom)
{
    testsupport::HandlerWindow parent(300, 200);
    win::ShowWindow(parent.hwnd(), win::SW_SHOW);
    auto* view = new TargetsViewer(parent.hwnd(), 0, 0, 200, 100);
    view->setBounds(10, 20, 30, 40);
    view->setRadius(5);
    const auto grab = [&] { return testsupport::grabWindow(view->hwnd()); };
    // Empty: black.
    QImage g = grab();
    ASSERT_EQ(g.width(), 200);
    EXPECT_EQ(pixelsOf(g, win::RGB(0, 0, 0)), 200 * 100);
    // (xmin, ymin) on the bottom-right corner, (xmax, ymax) on the top-left.
    view->setTargets(points({{10, 20}, {30, 40}}), {true, false}, false);
    g = grab();
    EXPECT_EQ(testsupport::pixelAt(g, 197, 97), kGreen);
    EXPECT_EQ(testsupport::pixelAt(g, 2, 2), kRed);
    EXPECT_EQ(testsupport::pixelAt(g, 100, 50), win::RGB(0, 0, 0));
    // The middle, single colour: all yellow whatever the flags.
    view->setTargets(points({{20, 30}, {15, 25}}), {true, false}, true);
    g = grab();
    EXPECT_EQ(testsupport::pixelAt(g, 100, 50), kYellow);
    EXPECT_EQ(testsupport::pixelAt(g, 150, 75), kYellow);
    EXPECT_EQ(pixelsOf(g, kGreen) + pixelsOf(g, kRed), 0);
    // Fewer flags than positions: the rest red (no read past the flags).
    view->setTargets(points({{20, 30}, {15, 25}, {25, 35}}), {true}, false);
    g = grab();
    EXPECT_EQ(discsOf(g, kGreen), 1);
    EXPECT_EQ(discsOf(g, kRed), 2);
    EXPECT_EQ(testsupport::pixelAt(g, 100, 50), kGreen);
    // A range of zero width: on the right and bottom edges.
    view->setBounds(5, 5, 5, 5);
    view->setTargets(points({{0, 0}, {9, 9}}), {true, true}, false);
    g = grab();
    EXPECT_EQ(testsupport::pixelAt(g, 198, 98), kGreen);
    EXPECT_EQ(testsupport::pixelAt(g, 100, 50), win::RGB(0, 0, 0));
    view->clear();
    EXPECT_EQ(pixelsOf(grab(), win::RGB(0, 0, 0)), 200 * 100);
    // The parent's destruction takes the viewer (AddressSanitizer checks it).
}

}  // namespace stereocalibtest

namespace stereocalibtest {

testsupport::ImageTolerance kGdiTolerance(const QImage& image)
{
    return testsupport::ImageTolerance{image.width() * image.height() / 500, 16};
}

void expectReference(const QImage& image, const std::string& name)
{
    testsupport::expectMatchesReference(image, name, kGdiTolerance(image));
    EXPECT_LE(testsupport::referenceMeanDifference(image, name), 0.5) << name;
}

TEST_F(KorvoStereoCalib, ReferenceImages)
{
    ctrl->setStereoCalibMode(0);
    FirstCalibTxWnd* wnd = openFreeVolume();
    ASSERT_TRUE(wnd);
    deliver(38, {"SIMBAR-XY", "0"});
    deliver(39, {"false"});
    progress(42, true, points({{0.15, 0.2}, {0.35, 0.3}, {0.55, 0.25}, {0.75, 0.35}, {0.3, 0.7}, {0.7, 0.75}}),
             points({{0.2, 0.25}, {0.4, 0.35}, {0.6, 0.3}, {0.8, 0.4}, {0.35, 0.75}, {0.65, 0.8}}));
    QImage running = testsupport::grabWindow(wnd->hwnd());
    EXPECT_EQ(discsOf(running, kGreen), 8);
    EXPECT_EQ(discsOf(running, kRed), 4);
    expectReference(running, "FreeVolumeWnd-running");
    notify(2);
    deliver(35, {"3", "true", "0.034", "1"});
    expectReference(testsupport::grabWindow(wnd->hwnd()), "FreeVolumeWnd-computed");
}


// The server gone while running, Pause's answer never coming: the message
// says so with Cancel alone, whose press ends the calibration in the program
// and the window with it. Before any window, a message does, whose OK leaves.
TEST_F(KorvoStereoCalib, TheServerGoneTheWindowSaysSoAndCancelLeaves)
{
    ctrl->setStereoCalibMode(0);
    FirstCalibTxWnd* wnd = openFreeVolume();
    ASSERT_TRUE(wnd);
    deliver(38, {"SIMBAR-XY", "0"});
    deliver(39, {"false"});
    progress(42, true, points({{0.15, 0.2}, {0.35, 0.3}, {0.55, 0.25}, {0.75, 0.35}}),
             points({{0.2, 0.25}, {0.4, 0.35}, {0.6, 0.3}, {0.8, 0.4}}));
    korvotest::clickControl(input, wnd->button(FirstCalibTxWnd::suspendId)->GetHandle());
    ASSERT_TRUE(awaitRequests(30, 1));
    const auto ids = [&] { return korvotest::shownButtons(*wnd); };
    EXPECT_EQ(ids(), std::vector<int>{FirstCalibTxWnd::abortId});
    server.server->disconnect();
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return wnd->message()->GetText() == text(32); }, std::chrono::seconds(2)));
    ASSERT_EQ(ids(), std::vector<int>{FirstCalibTxWnd::abortId});
    EXPECT_EQ(wnd->button(FirstCalibTxWnd::abortId)->GetText(), text(7));
    EXPECT_EQ(win::GetFocus(), wnd->button(FirstCalibTxWnd::abortId)->GetHandle());
    testsupport::settleGui();
    expectReference(testsupport::grabWindow(wnd->hwnd()), "FreeVolumeWnd-lost");
    const win::HWND hwnd = wnd->hwnd();
    const win::HWND cancel = wnd->button(FirstCalibTxWnd::abortId)->GetHandle();
    receiver.reset();
    wnd = nullptr;
    korvotest::clickControl(input, cancel);
    // The program leaves the action on a timer, which the test\'s clock runs.
    passHold();
    EXPECT_TRUE(win::pumpMessagesUntil([&] { return !win::IsWindow(hwnd); })) << "Cancel left the window";
    EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
}

}  // namespace stereocalibtest
