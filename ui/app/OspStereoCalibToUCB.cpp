/*
 * Opens one of two calibration windows once the server confirms the mode, and plays the later
 * events into it. Most events are wrapped as steps and passed to pace(), which posts them to the
 * open window's pacer, so that a result can stay on screen before the events behind it. Without a
 * window a step runs at once and, finding neither pointer set, does nothing. Errors bypass the
 * pacer and show their message directly. onStart requests the mode and hides the other windows;
 * onModeSet then creates the calibration window for the mode that was really set.
 */
#include "ui/app/OspStereoCalibToUCB.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/UforStereoCalibDoorCoder.h"
#include "support/lang/TxtData.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OspGui/CalibTxWnd.h"
#include "ui/app/OspGui/FirstCalibTxWnd.h"
#include "ui/app/SystemTrayNotificationReceiver.h"

namespace {

// Gives the text id for an error code. Codes 1 and 2 share text 104, and an unknown code gives 0,
// for which onError shows an empty text.
unsigned errorText(int code)
{
    switch (code) {
    case 0: return 103;
    case 1:
    case 2: return 104;
    case 3: return 212;
    case 4: return 136;
    case 5: return 135;
    case 6: return 134;
    case 7: return 305;
    case 8: return 306;
    case 9: return 313;
    default: return 0;
    }
}

void calibBox(OSPCtrl& ctrl, const std::string& text, win::HWND parent)
{
    ctrl.msgBox(text, 0, 200, MsgWnd::MSG_INFO, "", parent);
}

// The calibration windows' owner: the main window's tray notification window.
win::HWND mainWindowHandle(const OSPCtrl& ctrl)
{
    const boost::shared_ptr<CMainWindow>& main = ctrl.mainWindow();
    // A null result leaves the calibration window without an owner; it is given when either the
    // main window or its tray receiver is missing.
    if (!main || !main->getTrayReceiver()) return nullptr;
    return main->getTrayReceiver()->m_hWnd;
}

// Without a system tray the main window is the only way to the menu: it
// comes back when the calibration ends, however it ends. With a tray the
// operator brings it back from the icon.
void showMainWindowWithoutTray()
{
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    // The destructor runs this too, so the shutdown check keeps the main window from popping up
    // while the program closes.
    if (!ctrl || ctrl->isShuttingDown()) return;
    const boost::shared_ptr<CMainWindow>& main = ctrl->mainWindow();
    // The visibility check makes a second call harmless, as when onEnd and then the destructor
    // both get here. The window is shown without taking the focus from the one in use.
    if (main && main->m_hWnd && !main->hasTrayIcon() && !main->IsWindowVisible()) main->ShowWindow(SW_SHOWNOACTIVATE);
}

}  // namespace

OspStereoCalibToUCB::OspStereoCalibToUCB() = default;

// The action ended, with or without its end event.
OspStereoCalibToUCB::~OspStereoCalibToUCB() { showMainWindowWithoutTray(); }

void OspStereoCalibToUCB::onStart()
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    // This is only a request. The server answers with onModeSet, and the mode given there may
    // differ from the one asked for.
    ctrl->stereoCalibCoder()->onSetMode(static_cast<OAData::SensorCalibMode>(ctrl->stereoCalibMode()));
    if (ctrl->detectionWindow()) ctrl->showDetectionWindow(false);
    if (const boost::shared_ptr<CMainWindow>& main = ctrl->mainWindow())
        if (main->m_hWnd) main->ShowWindow(SW_HIDE);
}

void OspStereoCalibToUCB::onError(StereoCalibData::Error error)
{
    const int code = static_cast<int>(error);
    LOG4CPLUS_TRACE(g_logger, "onError " << code);
    const unsigned id = errorText(code);
    const std::string text = id ? TxtData::getInstance().gettext(id) : std::string();
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    // The message's parent is the guided window if there is one, else the free-volume window, else
    // null, as before the mode event.
    const win::HWND window = _pGuidedWnd ? _pGuidedWnd->hwnd() : _pFreeWnd ? _pFreeWnd->hwnd() : nullptr;
    if (code == 0) {
        // Once per restart: not again while the window waits for progress.
        if (const boost::shared_ptr<CalibTxWnd> guided = _pGuidedWnd) {
            if (guided->isRestartPending()) return;
            calibBox(*ctrl, text, window);
            // The local pointer still holds the window here, even if the member was reset while
            // the message was up.
            guided->restartDisplay();
            return;
        }
        // With neither window open, code 0 shows no message at all.
        if (!_pFreeWnd || _pFreeWnd->isRestartPending()) return;
        calibBox(*ctrl, text, window);
        _pFreeWnd->markRestart();
    } else if (code == 1 || code == 2) {
        calibBox(*ctrl, text, window);
    } else {
        // Codes from 3 up show their message without the calibration window as parent.
        calibBox(*ctrl, text, nullptr);
    }
}

ResultPacer* OspStereoCalibToUCB::pacer() const
{
    if (_pGuidedWnd) return &_pGuidedWnd->pacer();
    if (_pFreeWnd) return &_pFreeWnd->pacer();
    return nullptr;
}

// Takes over the step and may run it after the event method has returned, so a step must hold its
// own copies of the event's values. The result flag is true for onDone, onFailed and onSaved only.
void OspStereoCalibToUCB::pace(std::function<void()> step, bool result)
{
    if (ResultPacer* p = pacer())
        p->post(std::move(step), result);
    else
        step();
}

void OspStereoCalibToUCB::onInfo(double value)
{
    // The step looks up the window when it runs, not when it is posted. Only the guided window
    // takes this value.
    pace([this, value] {
        if (const boost::shared_ptr<CalibTxWnd> guided = _pGuidedWnd) guided->onInfo(value);
    }, false);
}

void OspStereoCalibToUCB::onModeSet(OAData::SensorCalibMode mode, const double first[3], const double second[3])
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    const int set = static_cast<int>(mode);
    // True when the server chose another mode than the controller asked for. With 1 requested and
    // 0 confirmed, the free-volume window opens and text 303 is shown over it.
    const bool forced = set != ctrl->stereoCalibMode();
    if (forced) {
        LOG4CPLUS_ERROR(g_logger, "Free Volume forced " << set);
        if (set != 0) LOG4CPLUS_ERROR(g_logger, "Forced Calibration method is not FreeVolume ! " << set);
    }
    win::HWND window = nullptr;
    if (set == 0) {
        _pFreeWnd.reset(new FirstCalibTxWnd(mainWindowHandle(*ctrl)));
        // The coder is set before the window is shown, so the window already has it when the
        // operator can first act. The guided window below keeps the same order.
        _pFreeWnd->setCoder(ctrl->stereoCalibCoder());
        _pFreeWnd->show(true);
        window = _pFreeWnd->hwnd();
    } else {
        // Despite the [3] in the signature the parameters are plain pointers, so both must lead to
        // three values. They are copied into local arrays for the window's constructor.
        double lo[3] = {first[0], first[1], first[2]}, hi[3] = {second[0], second[1], second[2]};
        _pGuidedWnd.reset(new CalibTxWnd(lo, hi, mainWindowHandle(*ctrl)));
        _pGuidedWnd->setDoor(ctrl->stereoCalibCoder());
        _pGuidedWnd->show(true);
        window = _pGuidedWnd->hwnd();
    }
    // The message belongs to the calibration window: shown after it, as its
    // own, it stays above it.
    if (forced) calibBox(*ctrl, TxtData::getInstance().gettext(303), window);
}

void OspStereoCalibToUCB::onProgress(int percent, bool ok, std::vector<Vector>& first, std::vector<Vector>& second,
                                     bool all)
{
    LOG4CPLUS_TRACE(g_logger, "Stereo Calib Progress " << percent << "% with " << (ok ? 1 : 0));
    // The vectors arrive as references to the caller's data, so they are captured by value for a
    // step that may run later. The mutable keyword lets those copies be passed on as non-const.
    pace([this, percent, ok, first, second, all]() mutable {
        if (const boost::shared_ptr<CalibTxWnd> guided = _pGuidedWnd) guided->onProgress(percent, ok, second, first, all);
        if (const boost::shared_ptr<FirstCalibTxWnd> free = _pFreeWnd) free->onProgress(percent, ok, second, first, all);
    }, false);
}

void OspStereoCalibToUCB::OnNewMeasure(bool detected, unsigned int calibPercent, unsigned int brickPercent, bool in1,
                                       const Vector& brick1, double size1, bool in2, const Vector& brick2,
                                       double size2, Vector a, Vector b, Vector c, Vector d, bool dazzled)
{
    // The window drains the message queue inside: it stays alive until the
    // call returns even when an end of the action is handled in there.
    pace([=] {
        if (const boost::shared_ptr<CalibTxWnd> guided = _pGuidedWnd)
            guided->OnNewMeasure(detected, calibPercent, brickPercent, in1, brick1, size1, in2, brick2, size2, a, b, c,
                                 d, dazzled);
    }, false);
}

void OspStereoCalibToUCB::onSuspended(bool suspended)
{
    pace([this, suspended] {
        if (const boost::shared_ptr<CalibTxWnd> guided = _pGuidedWnd) {
            guided->onSuspended(suspended);
            return;
        }
        if (_pFreeWnd) _pFreeWnd->onSuspended(suspended);
    }, false);
}

void OspStereoCalibToUCB::onChangeBar(std::string bar, int step)
{
    pace([this, bar, step] {
        if (const boost::shared_ptr<CalibTxWnd> guided = _pGuidedWnd) guided->onChangeBar(bar, step);
        if (_pFreeWnd) _pFreeWnd->onChangeBar(bar, step);
    }, false);
}

void OspStereoCalibToUCB::onCompute()
{
    pace([this] {
        if (const boost::shared_ptr<CalibTxWnd> guided = _pGuidedWnd) guided->onCompute();
        if (_pFreeWnd) _pFreeWnd->onCompute();
    }, false);
}

void OspStereoCalibToUCB::onDone(bool ok, double value, double second)
{
    // The results stay on screen a while before the events behind them.
    pace([this, ok, value, second] {
        if (const boost::shared_ptr<CalibTxWnd> guided = _pGuidedWnd) guided->onDone(ok, value, second);
        if (_pFreeWnd) _pFreeWnd->onDone(ok, value, second);
    }, true);
}

void OspStereoCalibToUCB::onFailed()
{
    pace([this] {
        if (const boost::shared_ptr<CalibTxWnd> guided = _pGuidedWnd) guided->onFailed();
        if (_pFreeWnd) _pFreeWnd->onFailed();
    }, true);
}

void OspStereoCalibToUCB::onSaved(bool ok)
{
    pace([this, ok] {
        if (const boost::shared_ptr<CalibTxWnd> guided = _pGuidedWnd) guided->onSaved(ok);
        if (_pFreeWnd) _pFreeWnd->onSaved(ok);
    }, true);
    // Not paced: the controller learns of a successful save at once, while the window may show it
    // later. A failed save reaches the window only.
    if (ok) OSPCtrl::getInstance()->onStereoCalibSaved();
}

void OspStereoCalibToUCB::onResetDone(bool suspended)
{
    pace([this, suspended] {
        if (const boost::shared_ptr<CalibTxWnd> guided = _pGuidedWnd) guided->onResetDone(suspended);
        if (_pFreeWnd) _pFreeWnd->onResetDone(suspended);
    }, false);
}

void OspStereoCalibToUCB::onEnd()
{
    LOG4CPLUS_TRACE(g_logger, "StereoCalib onEnd ");
    pace([this] {
        if (const boost::shared_ptr<CalibTxWnd> guided = _pGuidedWnd) guided->onEnd();
        if (_pFreeWnd) _pFreeWnd->onEnd();
    }, false);
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    // This and the next line do not wait for the paced step above. The detection window, hidden by
    // onStart, comes back only for probe status 13.
    if (ctrl->probeStatus() == 13) ctrl->showDetectionWindow(true);
    showMainWindowWithoutTray();
}

// The loss is shown after the results the server sent before it went.
void OspStereoCalibToUCB::onServerLost()
{
    // With a calibration window open the loss waits its turn in that window's pacer. Otherwise the
    // controller shows its own message at once, so the operator is told in one place only.
    if (_pGuidedWnd || _pFreeWnd) {
        pace([this] {
            if (_pGuidedWnd) _pGuidedWnd->onServerLost();
            if (_pFreeWnd) _pFreeWnd->onServerLost();
        }, false);
        return;
    }
    if (const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance()) ctrl->showServerLostMessage();
}

void replayStereoCalibState(oisa::StereoCalibToUCB& receiver, int state)
{
    // A negative state means there is nothing to replay, not even onStart. State 3, or one above
    // 7, gets onStart alone, while state 2 gets onStart and then onDone with zeros for both
    // values.
    if (state < 0) return;
    receiver.onStart();
    switch (state) {
    case 0: receiver.onSuspended(false); break;
    case 1: receiver.onCompute(); break;
    case 2: receiver.onDone(true, 0.0, 0.0); break;
    case 4: receiver.onSaved(true); break;
    case 5: receiver.onSaved(false); break;
    case 6: receiver.onFailed(); break;
    case 7: receiver.onEnd(); break;
    default: break;
    }
}
