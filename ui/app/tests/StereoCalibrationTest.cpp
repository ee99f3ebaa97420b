// The stereo calibration's receiver, its free-volume window and the targets
// viewers against the scripted server: the confirmed mode's window, the
// errors' boxes, the state replay, the window's displays and buttons, its
// pixels and its reference images.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>

#include "platform/mfc/Gui.h"
#include "platform/widgetry/FireWnd.h"
#include "platform/widgetry/MsgWnd.h"
#include "platform/win/Faults.h"
#include "support/lang/TxtData.h"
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
class KorvoStereoCalib : public ::testing::Test {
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
        bool told, window, aborted;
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
            EXPECT_EQ(boxesWith(text(303))[0].owner, nullptr);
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
        if (c.aborted) {
            EXPECT_TRUE(awaitRequests(32, aborts + 1));
        }
        // The server ends the action.
        notify(7);
        if (wnd) {
            EXPECT_FALSE(wnd->coder());
        }
        deliver(9, {"1", "4"});
        EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
        receiver.reset();
    }
    EXPECT_EQ(requests(32).size(), 1u);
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
    notify(5);
    EXPECT_EQ(ctrl->adviceState(), 0);
    EXPECT_TRUE(ctrl->adviceText().empty());
    EXPECT_EQ(wnd->message()->GetText(), text(26));
    // The end: the detection window comes back only for probe status 13.
    ctrl->setProbeStatus(2);
    notify(7);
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

}  // namespace stereocalibtest
