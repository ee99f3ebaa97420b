// The status events against the scripted server: the main window's sensor
// and probe lines, their colours and whether (and how long) the window pops
// up, on the manual clock, against tables written from the status rules; the
// fatal sensor status, warming, the coordinate system and low battery.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "platform/mfc/Gui.h"
#include "platform/timekeep/Clock.h"
#include "comm/doortalk/UforStatusDoorCoder.h"
#include "settings/OmbrelMonitorSettings.h"
#include "testing/GuiTestSupport.h"
#include "testing/TestSupport.h"
#include "ui/app/DlgRBDBEdit.h"
#include "ui/app/DlgTipDBEdit.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OspGui/CWndProbeDetection.h"
#include "ui/app/Panel.h"
#include "ui/app/tests/KorvoHarness.h"

namespace {
namespace status_events {

using korvotest::korvoText;

// How the main window answers a line change.
enum class Popup {
    None,   // stays as it was (hidden)
    Timed,  // shown, hidden again 2000 ms later
    Stays,  // shown, no hide timer
};
const char* popupName(Popup p) { return p == Popup::None ? "none" : p == Popup::Timed ? "2000 ms" : "stays"; }

std::string sensorLabel(unsigned key) { return korvoText(36) + ": " + korvoText(key); }
std::string sensorNoBlank(unsigned key) { return korvoText(36) + ":" + korvoText(key); }

// The line a case leaves: its text and colour state (kUnchanged: the
// baseline's "-" in white).
struct Line {
    std::string text;
    int state;
};
const Line kUnchanged{"-", 0};

class KorvoStatusEvents : public korvotest::ScriptedProgramTest {
protected:
    KorvoStatusEvents() : ScriptedProgramTest({1, 2, 8, 53}) {}
    void SetUp() override
    {
        mfc::setSystemTrayForTesting(1);
        ScriptedProgramTest::SetUp();
        ASSERT_TRUE(ctrl);
        main = ctrl->mainWindow();
        ASSERT_TRUE(main && main->line(0));
        ASSERT_TRUE(main->hasTrayIcon());
        clock.emplace(1000.0);
        // The scale bars are there: only the sensor decides readiness.
        ctrl->setScaleBarsAvailable(true);
    }
    void TearDown() override
    {
        main.reset();
        ScriptedProgramTest::TearDown();
        clock.reset();
        mfc::setSystemTrayForTesting(-1);
    }

    // Each case starts from the ready lines, the window hidden, its line
    // texts "-" in white.
    void baseline(int sensorStatus)
    {
        ctrl->setSensorStatusValue(sensorStatus);
        main->showNotReady(true, true);
        for (int i = 0; i < 4; ++i) {
            main->line(i)->setText("-");
            main->line(i)->setState(0);
        }
        main->KillTimer(CMainWindow::kHideTimer);
        main->ShowWindow(SW_HIDE);
        testsupport::settleGui();
    }
    bool shown() const { return win::IsWindowVisible(main->m_hWnd) != FALSE; }
    void advance(double ms)
    {
        clock->advance(ms);
        testsupport::settleGui();
    }
    // Delivers an event whose handler sleeps `sleepMs` on the clock: a
    // helper thread advances the clock once the sleep began.
    void deliverSleeping(int id, std::initializer_list<std::string> args, double sleepMs)
    {
        const timekeep::Duration due = timekeep::Clock::instance().now() + timekeep::fromMs(sleepMs);
        std::thread advancer([this, due, sleepMs] {
            if (timekeep::Clock::instance().awaitWaitFor(due, std::chrono::seconds(30))) clock->advance(sleepMs);
        });
        deliver(id, args);
        advancer.join();
    }
    void expectPopup(Popup popup)
    {
        SCOPED_TRACE(popupName(popup));
        switch (popup) {
            case Popup::None: EXPECT_FALSE(shown()); break;
            case Popup::Timed:
                EXPECT_TRUE(shown());
                advance(1999);
                EXPECT_TRUE(shown());
                advance(1);
                EXPECT_FALSE(shown());
                break;
            case Popup::Stays:
                EXPECT_TRUE(shown());
                advance(5000);
                EXPECT_TRUE(shown());
                break;
        }
    }
    void expectLine(int i, const Line& line)
    {
        EXPECT_EQ(main->line(i)->getText(), line.text) << "line " << i;
        EXPECT_EQ(main->line(i)->state(), line.state) << "line " << i;
    }

    std::optional<timekeep::ManualClock> clock;
    boost::shared_ptr<CMainWindow> main;
};

// Sensor statuses 0 to 21 (4 apart), each from the ready status 20.
TEST_F(KorvoStatusEvents, SensorStatusesSetLineZeroAndPopTheWindowAsTheTableSays)
{
    struct Case {
        int status;
        Line line;
        Popup popup;
        // Not ready afterwards: the lines hidden behind the big panel with
        // texts 315 and 317.
        bool notReady;
    };
    const Line warming{sensorLabel(95), 2};
    const Case cases[] = {
        {0, kUnchanged, Popup::Stays, true},
        {1, {sensorLabel(297), 2}, Popup::Stays, false},
        {2, {sensorLabel(292), 2}, Popup::Stays, false},
        {3, {sensorLabel(38), 0}, Popup::Stays, false},
        {5, {sensorLabel(270), 2}, Popup::Stays, true},
        {6, {sensorLabel(295), 2}, Popup::Stays, false},
        {7, {sensorLabel(42), 2}, Popup::Stays, false},
        {8, {sensorLabel(294), 2}, Popup::Stays, false},
        {9, {sensorLabel(323), 2}, Popup::Timed, false},
        {10, warming, Popup::Stays, false},
        {11, {sensorLabel(199), 2}, Popup::Stays, false},
        // The warming again: no minutes known since the last end.
        {12, warming, Popup::Stays, false},
        {13, {sensorLabel(97), 3}, Popup::Stays, false},
        {14, {sensorNoBlank(98), 3}, Popup::Stays, false},
        {15, {korvoText(168), 2}, Popup::Stays, false},
        {16, {korvoText(168), 2}, Popup::Stays, false},
        {17, kUnchanged, Popup::None, false},
        {18, kUnchanged, Popup::None, false},
        {19, {sensorNoBlank(309), 3}, Popup::Stays, false},
        {20, {sensorLabel(40), 1}, Popup::Timed, false},
        {21, kUnchanged, Popup::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("sensor status " + std::to_string(c.status));
        baseline(20);
        deliver(25, {std::to_string(c.status)});
        EXPECT_EQ(ctrl->sensorStatusValue(), c.status);
        expectLine(0, c.line);
        // The probe line is not the sensor's.
        expectLine(1, kUnchanged);
        ASSERT_EQ(main->bigPanel() != nullptr, c.notReady);
        if (c.notReady) {
            EXPECT_EQ(main->bigPanel()->getText(), korvoText(315) + "\n" + korvoText(317));
            EXPECT_FALSE(win::IsWindowVisible(main->line(0)->m_hWnd));
        }
        expectPopup(c.popup);
        // The same status again changes no text: nothing pops up.
        if (c.popup != Popup::None && !c.notReady) {
            main->KillTimer(CMainWindow::kHideTimer);
            main->ShowWindow(SW_HIDE);
            deliver(25, {std::to_string(c.status)});
            EXPECT_FALSE(shown());
        }
    }
}

// Probe statuses 0 to 14, with a sensor status that lets the window hide
// (20) and one that keeps it shown (3).
TEST_F(KorvoStatusEvents, ProbeStatusesSetLineOneAndPopTheWindowAsTheTableSays)
{
    struct Case {
        int status;
        Line line;
        // Whether a change announces itself (as the sensor status says).
        bool announced;
        bool waits300;
    };
    const Line notReady{korvoText(39), 2};
    const Line ready{korvoText(37) + ": " + korvoText(44), 1};
    const Case cases[] = {
        {1, {korvoText(298), 2}, true, false}, {2, {korvoText(293), 2}, true, false},
        {3, notReady, true, true},             {4, notReady, true, true},
        {5, notReady, true, true},             {6, notReady, true, true},
        {7, notReady, true, true},             {8, {korvoText(195), 0}, false, false},
        {9, notReady, true, true},             {10, ready, false, false},
        {11, ready, false, false},             {12, {korvoText(43), 0}, true, false},
        {13, ready, false, false},             {14, kUnchanged, false, false},
    };
    for (const int sensor : {20, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("sensor " + std::to_string(sensor) + ", probe status " + std::to_string(c.status));
            baseline(sensor);
            if (ctrl->detectionWindow()) ctrl->detectionWindow()->ShowWindow(SW_HIDE);
            const std::size_t tipLists = requests(53).size();
            if (c.waits300)
                deliverSleeping(23, {std::to_string(c.status)}, 300);
            else
                deliver(23, {std::to_string(c.status)});
            EXPECT_EQ(ctrl->probeStatus(), c.status);
            expectLine(1, c.line);
            expectLine(2, kUnchanged);
            const bool probeReady = c.status == 10 || c.status == 11 || c.status == 13;
            if (probeReady) {
                // The detection window comes up and the tips are asked for.
                ASSERT_TRUE(ctrl->detectionWindow());
                EXPECT_TRUE(ctrl->detectionWindow()->IsWindowVisible());
                EXPECT_TRUE(awaitRequests(53, tipLists + 1));
            }
            expectPopup(!c.announced ? Popup::None : sensor == 20 ? Popup::Timed : Popup::Stays);
        }
    }
}

// The waiting probe statuses keep the old line until the 300 ms have passed.
TEST_F(KorvoStatusEvents, ANotReadyProbeStatusWaitsThreeHundredMillisecondsOnTheClock)
{
    baseline(20);
    const timekeep::Duration due = timekeep::Clock::instance().now() + timekeep::fromMs(300);
    std::string during;
    std::thread advancer([&] {
        if (!timekeep::Clock::instance().awaitWaitFor(due, std::chrono::seconds(30))) return;
        clock->advance(299);
        // The GUI thread still sleeps: nothing of the window changed.
        during = "asleep";
        clock->advance(1);
    });
    deliver(23, {"5"});
    advancer.join();
    EXPECT_EQ(during, "asleep");
    expectLine(1, {korvoText(39), 2});
}

TEST_F(KorvoStatusEvents, ProbeStatusZeroEmptiesTheTipLinesAndRestoresWithoutTheTimer)
{
    baseline(20);
    main->SetTimer(CMainWindow::kHideTimer, CMainWindow::kHideDelayMs);
    deliver(23, {"0"});
    expectLine(1, {korvoText(296), 1});
    expectLine(2, {"", 1});
    expectLine(3, {"", 1});
    expectPopup(Popup::Stays);
}

// The window pops up without taking the keys from the window in use.
TEST_F(KorvoStatusEvents, APopUpLeavesTheKeyboardFocusWhereItWas)
{
    baseline(20);
    const boost::shared_ptr<DlgTipDBEdit> tips = ctrl->tipDBWindow();
    ASSERT_TRUE(tips && tips->IsWindow());
    tips->ShowWindow(SW_SHOW);
    CWnd* field = tips->GetDlgItem(DlgTipDBEdit::IDC_NAME);
    ASSERT_TRUE(field);
    field->SetFocus();
    testsupport::settleGui();
    ASSERT_EQ(win::GetFocus(), field->GetSafeHwnd());
    deliver(23, {"2"});
    deliver(25, {"7"});
    EXPECT_TRUE(shown());
    EXPECT_EQ(win::GetFocus(), field->GetSafeHwnd());
    EXPECT_EQ(win::GetActiveWindow(), tips->GetSafeHwnd());
}

// Without an active tip the readiness check opens the tip database with the
// focus, once: the status events that follow leave it open and the focus
// where the operator put it.
TEST_F(KorvoStatusEvents, TheReadinessCheckOpensTheTipDatabaseOnceAndLeavesTheFocusAfterwards)
{
    baseline(20);
    ctrl->setActiveTip("");
    const boost::shared_ptr<DlgTipDBEdit> tips = ctrl->tipDBWindow();
    ASSERT_TRUE(tips && tips->IsWindow());
    tips->ShowWindow(SW_HIDE);
    testsupport::settleGui();
    deliver(23, {"13"});
    EXPECT_TRUE(tips->IsWindowVisible());
    // The operator types into another window of the program.
    const boost::shared_ptr<DlgRBDBEdit> bodies = ctrl->stiffsetDBWindow();
    ASSERT_TRUE(bodies && bodies->IsWindow());
    bodies->ShowWindow(SW_SHOW);
    bodies->nameField().SetFocus();
    testsupport::settleGui();
    for (const char* probe : {"13", "12", "13"}) deliver(23, {probe});
    deliver(25, {"20"});
    EXPECT_TRUE(tips->IsWindowVisible());
    EXPECT_EQ(win::GetFocus(), bodies->nameField().GetSafeHwnd());
    EXPECT_EQ(win::GetActiveWindow(), bodies->GetSafeHwnd());
    // Closed without a tip, it opens again.
    tips->ShowWindow(SW_HIDE);
    deliver(23, {"13"});
    EXPECT_TRUE(tips->IsWindowVisible());
}

TEST_F(KorvoStatusEvents, SensorStatusFourShowsItsMessageAndEndsTheMessageLoop)
{
    baseline(20);
    std::vector<std::string> modal;
    widgetry::setMsgWndResponder([&](const widgetry::MsgWndRequest& r) {
        modal.push_back(r.text + "|" + r.title);
        return 1;
    });
    deliverSleeping(25, {"4"}, 300);
    widgetry::setMsgWndResponder(nullptr);
    EXPECT_EQ(modal, std::vector<std::string>{korvoText(202) + "|" + korvoText(161)});
    EXPECT_TRUE(ctrl->isShuttingDown());
    // The server is asked to shut down (application-control message 1).
    EXPECT_TRUE(win::pumpMessagesUntil([&] {
        for (const testsupport::PacketValue& p : server.coder->packets())
            if (p.id == 1) return true;
        return false;
    }));
    win::MSG quit{};
    ASSERT_TRUE(win::PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 0u);
}

TEST_F(KorvoStatusEvents, WarmingShowsTheMinutesReceivedAndKeepsTheLastPositiveOnes)
{
    for (const bool allow : {false, true}) {
        SCOPED_TRACE(allow ? "measuring while warming" : "no measuring while warming");
        ctrl->setAllowWarmingMeasure(allow);
        baseline(12);
        deliver(28, {"15"});
        EXPECT_EQ(ctrl->sensorStatusValue(), 12);
        expectLine(0, {korvoText(36) + ": 15 " + korvoText(96) + " ", allow ? 3 : 2});
        EXPECT_EQ(main->warmingMinutes(), 15);
        deliver(28, {"0"});
        expectLine(0, {korvoText(36) + ": 0 " + korvoText(96) + " ", allow ? 3 : 2});
        EXPECT_EQ(main->warmingMinutes(), 15);
        // Status 12 shows the stored minutes again.
        deliver(25, {"12"});
        expectLine(0, {korvoText(36) + ": 15 " + korvoText(96) + " ", allow ? 3 : 2});
        // Its end forgets them.
        deliver(25, {"11"});
        expectLine(0, {sensorLabel(199), allow ? 3 : 2});
        EXPECT_EQ(main->warmingMinutes(), -1);
    }
}

TEST_F(KorvoStatusEvents, AnAdviceDuringWarmingOnlyStoresTheMinutes)
{
    ctrl->setAllowWarmingMeasure(true);
    baseline(12);
    ctrl->setAdvice("calibration", false);
    ASSERT_FALSE(ctrl->warmingWithoutAdvice());
    deliver(28, {"7"});
    EXPECT_EQ(main->warmingMinutes(), 7);
    // The advice line is shown in place of the warming.
    expectLine(0, {korvoText(209), 3});
}

// The controller's advice takes line 0 by its kind and the sensor status.
TEST_F(KorvoStatusEvents, TheAdviceShowsOnLineZeroByItsKind)
{
    struct Case {
        int sensor;
        const char* advice;
        bool mandatory;
        Line line;
    };
    const Case cases[] = {
        {20, "A", false, {korvoText(308), 3}},        {20, "drift", false, {korvoText(209), 3}},
        {19, "drift", false, {korvoText(209), 3}},    {13, "drift", false, {sensorLabel(97), 3}},
        {14, "drift", false, {sensorNoBlank(98), 3}}, {20, "drift", true, {korvoText(211), 2}},
        // No advice line while the sensor cannot measure.
        {3, "drift", true, kUnchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sensor) + " " + c.advice + (c.mandatory ? " mandatory" : ""));
        baseline(c.sensor);
        ctrl->setAdvice(c.advice, c.mandatory);
        expectLine(0, c.line);
        ctrl->clearAdvice();
    }
    // Cleared, the sensor's own line comes back.
    baseline(20);
    ctrl->setAdvice("A", false);
    ctrl->clearAdvice();
    expectLine(0, {sensorLabel(40), 1});
}

// The monitor settings: the warming line's colour follows at once; switched
// off during the warming the status's display comes back.
TEST_F(KorvoStatusEvents, TheMonitorSettingsRedisplayTheWarmingLine)
{
    const auto monitor = [](bool allow) {
        OmbrelMonitorSettings s;
        s._bAllowWarmingMeasure = allow;
        return s.toString();
    };
    ctrl->applyMonitorSettings(monitor(false));
    baseline(12);
    deliver(28, {"15"});
    const std::string minutes = korvoText(36) + ": 15 " + korvoText(96) + " ";
    expectLine(0, {minutes, 2});
    ASSERT_TRUE(ctrl->detectionWindow());
    EXPECT_FALSE(ctrl->detectionWindow()->measureEnabled());
    ctrl->applyMonitorSettings(monitor(true));
    expectLine(0, {minutes, 3});
    EXPECT_TRUE(ctrl->canMeasure());
    EXPECT_TRUE(ctrl->detectionWindow()->measureEnabled());

    baseline(10);
    ctrl->applyMonitorSettings(monitor(false));
    expectLine(0, {sensorLabel(95), 2});
    EXPECT_FALSE(ctrl->detectionWindow()->measureEnabled());
}

TEST_F(KorvoStatusEvents, ACoordinateSystemStatusReachesTheControllerTheDetectionWindowAndTheRigidBodyDialog)
{
    ctrl->setReferenceFrame("REF", false);
    ctrl->setStiffsetList({"REF"}, {4});
    ASSERT_TRUE(ctrl->detectionWindow());
    deliver(27, {"2", "3"});
    EXPECT_EQ(ctrl->csCount(), 3);
    EXPECT_EQ(ctrl->detectionWindow()->dynRBState(), 2);
    EXPECT_EQ(ctrl->detectionWindow()->refInfo().find("3/"), 2u) << ctrl->detectionWindow()->refInfo();
    deliver(27, {"0", "0"});
    EXPECT_EQ(ctrl->csCount(), 0);
    EXPECT_EQ(ctrl->detectionWindow()->dynRBState(), 0);
    // The rigid-body dialog is refreshed once per event.
    const boost::shared_ptr<DlgRBDBEdit> rbDB = ctrl->stiffsetDBWindow();
    ASSERT_TRUE(rbDB);
    const int before = rbDB->refreshCount();
    theApp.statusCoder()->getCB()->onCSStatus(static_cast<StatusData::CSStatus>(1), 5);
    EXPECT_EQ(rbDB->refreshCount(), before + 1);
    EXPECT_EQ(ctrl->csCount(), 5);
}

TEST_F(KorvoStatusEvents, TipStatusAndLowBattery)
{
    baseline(20);
    deliver(26, {"2"});
    EXPECT_EQ(ctrl->tipStatus(), 2);
    expectLine(3, {korvoText(70) + ": " + korvoText(67), 1});
    deliver(26, {"1"});
    EXPECT_EQ(ctrl->tipStatus(), 1);
    EXPECT_EQ(main->line(3)->getText(), korvoText(70) + ": " + korvoText(69));

    h.messages.clear();
    deliver(29, {"4711", "7"});
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_NE(h.messages[0].find(" 7 "), std::string::npos) << h.messages[0];
    EXPECT_EQ(h.messages[0].find("%d"), std::string::npos) << h.messages[0];
}

}  // namespace status_events
}  // namespace
