// The server killed (SIGKILL, so its socket closes in order) under the
// program on a real display with a window manager, real clicks through the X
// test extension: while measuring the status window shows the loss within
// 2 s and the tray menu offers no sensor calibration; during the tip
// calibration and the free-volume calibration their window says so within
// 2 s and its Cancel closes it; each time the server started again brings
// the status lines back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <signal.h>

#include <chrono>
#include <functional>

#include "comm/doortalk/UforStereoCalibDoorCoder.h"
#include "comm/doortalk/UforTipPosCalibDoorCoder.h"
#include "platform/mfc/Gui.h"
#include "support/lang/TxtData.h"
#include "testing/XDisplay.h"
#include "testing/simdefault/SimulatedServer.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OSPOwadClientCB.h"
#include "ui/app/OspGui/CalibTipWnd.h"
#include "ui/app/OspGui/FirstCalibTxWnd.h"
#include "ui/app/OspStereoCalibToUCB.h"
#include "ui/app/OspTipPosCalibToUCB.h"
#include "ui/app/Panel.h"
#include "ui/app/SystemTrayNotificationReceiver.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"

namespace {

using Clock = std::chrono::steady_clock;

// Expected texts come from the program's own table, so the comparisons do not spell out wording
// here.
std::string text(unsigned id) { return TxtData::getInstance().gettext(id); }

// Waits while pumping messages. The program runs inside the test process, so a plain sleep would
// keep its windows from updating and the condition from coming true.
bool until(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    return win::pumpMessagesUntil(done, limit);
}

// A real left click in the middle of a control, where it is on the screen.
bool clickOnScreen(win::HWND control)
{
    // The click goes to a screen position and not to the handle, so the control has to be visible
    // and uncovered at its centre.
    const win::RECT r = korvotest::windowRectOf(control);
    return testsupport::realClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Owns the simulated server and knows how the status window looks without it and with it, so that
// each stage can kill the server, time the reaction and bring it back.
class ServerLoss {
public:
    ServerLoss()
    {
        sim.treeOptions = {"--stereo-calibration", "free"};
    }

    simdefault::SimulatedServer sim{{BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_SIM_SCENARIO, TRACKER_SIM_DIR}};

    bool lostShown() const
    {
        // Lost means the big panel with text 32 in place of the status lines, in a visible window.
        // The pointers are tested first because this is polled while panels come and go.
        const auto& main = theApp._pMainWindow;
        return main && main->bigPanel() && main->bigPanel()->getText() == text(32) && !main->line(0) &&
               main->IsWindowVisible();
    }
    // The sensor line again, with a status the new server reported.
    bool linesBack() const
    {
        // The reverse of lostShown, with more to it: the controller must be connected, and the
        // sensor line must have moved on from the combination of texts 36 and 297, so lines that
        // merely exist are not enough.
        const auto& main = theApp._pMainWindow;
        const auto& ctrl = theApp.controller();
        return main && !main->bigPanel() && main->line(0) && main->line(3) && ctrl && ctrl->serverConnected() &&
               main->line(0)->getText() != text(36) + ": " + text(297);
    }
    // SIGKILL by its PID; the time from the kill until `shown` held (or
    // more than 2 s).
    std::chrono::milliseconds kill(const std::function<bool()>& shown)
    {
        // The clock starts before the signal, so the result covers the whole reaction as the
        // operator would see it.
        const auto killed = Clock::now();
        ::kill(sim.server->pid(), SIGKILL);
        // Waits longer than the 2 s allowed, so a slow reaction is reported with its real time,
        // say 3100 ms. The wait may also run out, so callers check the condition again afterwards.
        until(shown, std::chrono::seconds(5));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed);
        // Waits for the process to be gone before a restart can follow; the time was taken above,
        // so this does not add to it.
        sim.server->waitExit(std::chrono::milliseconds(10000));
        return took;
    }
    ::testing::AssertionResult restart()
    {
        if (!sim.start()) return ::testing::AssertionFailure() << "Brevd did not start again";
        if (!until([&] { return linesBack(); }, std::chrono::seconds(60)))
            return ::testing::AssertionFailure() << "the status lines did not come back";
        return ::testing::AssertionSuccess();
    }
};

// The tray menu opened by a real right click on the status window: whether
// its item of text `item` is enabled (-1 when no menu or no such item
// showed). A real Escape closes it.
int menuItemEnabled(unsigned item)
{
    int enabled = -1;
    bool seen = false;
    // A timer looks at the menu, so the check also runs if the open menu keeps an event loop of
    // its own and the wait below cannot test its condition meanwhile.
    QTimer poll;
    poll.setInterval(20);
    const auto started = Clock::now();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            // Without a menu the polling stops after 10 s; the wait below then runs out and the
            // result stays -1.
            if (Clock::now() - started > std::chrono::seconds(10)) poll.stop();
            return;
        }
        // The first tick that finds the menu reads the item and sends Escape; later ticks just
        // watch for it to close.
        if (!seen) {
            seen = true;
            for (QAction* a : menu->actions())
                if (a->text() == QString::fromLatin1(text(item).c_str())) enabled = a->isEnabled() ? 1 : 0;
            testsupport::xdotool({"key", "Escape"});
            return;
        }
        // Escape did not close it in 5 s: closed here, so that the test goes on.
        if (Clock::now() - started > std::chrono::seconds(5)) menu->close();
    });
    poll.start();
    const win::RECT r = korvotest::windowRectOf(theApp._pMainWindow->m_hWnd);
    // Button 3 is the right button in X. On failure the local timer is destroyed with the
    // function, so its lambda cannot run on dead locals.
    if (!testsupport::realClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, 3)) return -1;
    // Also waits for the popup to go, since a menu left open would take the next real click.
    until([&] { return seen && !QApplication::activePopupWidget(); }, std::chrono::seconds(15));
    poll.stop();
    return enabled;
}

}  // namespace

// One program instance goes through all three losses in turn, so each stage relies on the restart
// that ended the one before; that is why the restarts are asserted.
TEST(ServerLossXvfb, AKilledServerIsShownLostAndEachWorkflowWindowLetsTheOperatorOut)
{
    testsupport::WindowManagerSession wm;
    ASSERT_TRUE(wm.running()) << wm.error();
    mfc::followPrimaryScreen();
    ServerLoss s;
    ASSERT_TRUE(s.sim.start());
    // Needs the data home and root of the simulation, which is already started. Being declared
    // after it, the harness is also destroyed before it.
    korvotest::KorvoHarness h(s.sim.dataHome(), s.sim.root());
    ASSERT_TRUE(korvotest::startMeasuring(h));
    const boost::shared_ptr<OSPCtrl> ctrl = theApp.controller();
    ASSERT_TRUE(until([&] { return s.linesBack(); }, std::chrono::seconds(30)));
    // The baseline: 1 proves that the menu opens and holds the item, so the 0 expected after the
    // kill means disabled and not missing.
    EXPECT_EQ(menuItemEnabled(47), 1) << "sensor calibration offered while the server runs";

    // Measuring.
    {
        SCOPED_TRACE("measuring");
        const auto took = s.kill([&] { return s.lostShown(); });
        EXPECT_TRUE(s.lostShown());
        EXPECT_LT(took.count(), 2000) << "the loss shown after " << took.count() << " ms";
        EXPECT_EQ(menuItemEnabled(47), 0) << "sensor calibration offered without a server";
        ASSERT_TRUE(s.restart());
        EXPECT_EQ(menuItemEnabled(47), 1);
    }

    // The tip calibration, acquiring.
    {
        SCOPED_TRACE("tip calibration");
        bool active = false;
        // Asks again each second, up to 30 times, until the controller reports both the right tip
        // and status 2.
        for (int attempt = 0; attempt < 30 && !active; ++attempt) {
            ASSERT_TRUE(s.sim.activateTip());
            active = until([&] { return ctrl->activeTip() == simdefault::kTipName && ctrl->tipStatus() == 2; },
                           std::chrono::seconds(1));
        }
        ASSERT_TRUE(active);
        ASSERT_TRUE(korvotest::askUntilStarted(
            OAData::TipPosCalib, [&] { ctrl->onAction(OAData::TipPosCalib); },
            [&] { return ctrl->currentAction() == OAData::TipPosCalib && ctrl->tipPosCalibCoder(); }));
        boost::shared_ptr<OspTipPosCalibToUCB> receiver =
            boost::dynamic_pointer_cast<OspTipPosCalibToUCB>(ctrl->tipPosCalibCoder()->getCB());
        ASSERT_TRUE(receiver);
        // A raw pointer, with the receiver released at once: a reference held here would keep the
        // window alive after Cancel. The pointer is therefore good only until the window closes,
        // and the handle is what gets checked after that.
        CalibTipWnd* wnd = receiver->window().get();
        receiver.reset();  // the action's alone
        const win::HWND hwnd = wnd->hwnd();
        ASSERT_TRUE(until([&] { return win::IsWindowVisible(hwnd) && wnd->button(CalibTipWnd::resumeId); },
                          std::chrono::seconds(30)));
        testsupport::settleGui();
        ASSERT_TRUE(clickOnScreen(wnd->button(CalibTipWnd::resumeId)->GetHandle()));
        // The suspend button appearing is the sign that the acquisition runs, so the kill below
        // hits it in progress.
        ASSERT_TRUE(until([&] { return wnd->button(CalibTipWnd::suspendId) != nullptr; }, std::chrono::seconds(30)))
            << "the acquisition did not start";
        // Reads wnd by reference, so it must not be called once wnd has been set to null.
        const auto shows = [&] { return wnd->message() && wnd->message()->GetText() == text(32); };
        const auto took = s.kill(shows);
        ASSERT_TRUE(shows());
        EXPECT_LT(took.count(), 2000) << "the window said so after " << took.count() << " ms";
        EXPECT_TRUE(s.lostShown());
        ASSERT_TRUE(wnd->button(CalibTipWnd::abortId));
        EXPECT_EQ(wnd->button(CalibTipWnd::abortId)->GetText(), text(7));
        testsupport::settleGui();
        ASSERT_TRUE(clickOnScreen(wnd->button(CalibTipWnd::abortId)->GetHandle()));
        wnd = nullptr;
        EXPECT_TRUE(until([&] { return !win::IsWindow(hwnd); }, std::chrono::seconds(10))) << "Cancel left it open";
        EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
        ASSERT_TRUE(s.restart());
        // Nothing asks for the measurement here; the program has to return to it by itself once
        // the server is back.
        EXPECT_TRUE(until([&] { return ctrl->currentAction() == OAData::Measure; }, std::chrono::seconds(30)));
    }

    // The free-volume stereo calibration, acquiring.
    {
        SCOPED_TRACE("free-volume calibration");
        // Mode 0 leads to the free-volume window awaited below. The command then goes straight to
        // the tray receiver, so the start takes the menu's path without opening the menu.
        ctrl->setStereoCalibMode(0);
        ASSERT_TRUE(korvotest::askUntilStarted(
            OAData::StereoCalib,
            [] { ::win::SendMessage(theApp._pMainWindow->getTrayReceiver()->m_hWnd, win::WM_COMMAND, 3, 0); },
            [&] { return ctrl->currentAction() == OAData::StereoCalib; }));
        boost::shared_ptr<OspStereoCalibToUCB> receiver =
            boost::dynamic_pointer_cast<OspStereoCalibToUCB>(ctrl->stereoCalibCoder()->getCB());
        ASSERT_TRUE(receiver);
        // The receiver can exist before its window does, so the window is awaited before its
        // pointer is taken.
        ASSERT_TRUE(until([&] { return receiver->freeVolumeWindow() != nullptr; }, std::chrono::seconds(30)));
        FirstCalibTxWnd* wnd = receiver->freeVolumeWindow().get();
        // Released for the same reason as in the tip calibration: Cancel must be able to destroy
        // the window.
        receiver.reset();
        const win::HWND hwnd = wnd->hwnd();
        ASSERT_TRUE(until([&] { return win::IsWindowVisible(hwnd) && wnd->button(FirstCalibTxWnd::resumeId); },
                          std::chrono::seconds(30)));
        testsupport::settleGui();
        ASSERT_TRUE(clickOnScreen(wnd->button(FirstCalibTxWnd::resumeId)->GetHandle()));
        ASSERT_TRUE(until([&] { return wnd->button(FirstCalibTxWnd::suspendId) != nullptr; },
                          std::chrono::seconds(30)))
            << "the acquisition did not start";
        const auto shows = [&] { return wnd->message() && wnd->message()->GetText() == text(32); };
        const auto took = s.kill(shows);
        ASSERT_TRUE(shows());
        EXPECT_LT(took.count(), 2000) << "the window said so after " << took.count() << " ms";
        EXPECT_TRUE(s.lostShown());
        ASSERT_TRUE(wnd->button(FirstCalibTxWnd::abortId));
        testsupport::settleGui();
        ASSERT_TRUE(clickOnScreen(wnd->button(FirstCalibTxWnd::abortId)->GetHandle()));
        wnd = nullptr;
        EXPECT_TRUE(until([&] { return !win::IsWindow(hwnd); }, std::chrono::seconds(10))) << "Cancel left it open";
        EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
        ASSERT_TRUE(s.restart());
    }
    // After three lost servers the program must still end normally, with exit code 0.
    EXPECT_EQ(h.shutdown(), 0);
}
