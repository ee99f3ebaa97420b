#include "ui/app/OspStereoCalibToUCB.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/UforStereoCalibDoorCoder.h"
#include "support/lang/TxtData.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OspGui/FirstCalibTxWnd.h"

namespace {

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

}  // namespace

OspStereoCalibToUCB::OspStereoCalibToUCB() = default;

OspStereoCalibToUCB::~OspStereoCalibToUCB() = default;

void OspStereoCalibToUCB::onStart()
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    ctrl->stereoCalibCoder()->onSetMode(static_cast<OAData::SensorCalibMode>(ctrl->stereoCalibMode()));
    // The main window hides with it once the program has one.
    if (ctrl->detectionWindow()) ctrl->showDetectionWindow(false);
}

void OspStereoCalibToUCB::onError(StereoCalibData::Error error)
{
    const int code = static_cast<int>(error);
    LOG4CPLUS_TRACE(g_logger, "onError " << code);
    const unsigned id = errorText(code);
    const std::string text = id ? TxtData::getInstance().gettext(id) : std::string();
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    const win::HWND window = _pFreeWnd ? _pFreeWnd->hwnd() : nullptr;
    if (code == 0) {
        // Once per restart: not again while the window waits for progress.
        if (!_pFreeWnd || _pFreeWnd->isRestartPending()) return;
        calibBox(*ctrl, text, window);
        _pFreeWnd->markRestart();
    } else if (code == 1 || code == 2) {
        calibBox(*ctrl, text, window);
    } else {
        calibBox(*ctrl, text, nullptr);
    }
}

void OspStereoCalibToUCB::onModeSet(OAData::SensorCalibMode mode, const double[3], const double[3])
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    const int set = static_cast<int>(mode);
    if (set != ctrl->stereoCalibMode()) {
        LOG4CPLUS_ERROR(g_logger, "Free Volume forced " << set);
        if (set != 0) LOG4CPLUS_ERROR(g_logger, "Forced Calibration method is not FreeVolume ! " << set);
        calibBox(*ctrl, TxtData::getInstance().gettext(303), nullptr);
    }
    if (set == 0) {
        _pFreeWnd.reset(new FirstCalibTxWnd(nullptr));
        _pFreeWnd->setCoder(ctrl->stereoCalibCoder());
        _pFreeWnd->show(true);
    } else {
        // No guided window yet: the server ends the action.
        LOG4CPLUS_ERROR(g_logger, "StereoCalib: no window for the guided mode " << set << ", aborted");
        ctrl->stereoCalibCoder()->onAbort();
    }
}

void OspStereoCalibToUCB::onProgress(int percent, bool ok, std::vector<Vector>& first, std::vector<Vector>& second,
                                     bool all)
{
    LOG4CPLUS_TRACE(g_logger, "Stereo Calib Progress " << percent << "% with " << (ok ? 1 : 0));
    if (_pFreeWnd) _pFreeWnd->onProgress(percent, ok, second, first, all);
}

void OspStereoCalibToUCB::onSuspended(bool suspended)
{
    if (_pFreeWnd) _pFreeWnd->onSuspended(suspended);
}

void OspStereoCalibToUCB::onChangeBar(std::string bar, int step)
{
    if (_pFreeWnd) _pFreeWnd->onChangeBar(std::move(bar), step);
}

void OspStereoCalibToUCB::onCompute()
{
    if (_pFreeWnd) _pFreeWnd->onCompute();
}

void OspStereoCalibToUCB::onDone(bool ok, double value, double second)
{
    if (_pFreeWnd) _pFreeWnd->onDone(ok, value, second);
}

void OspStereoCalibToUCB::onFailed()
{
    if (_pFreeWnd) _pFreeWnd->onFailed();
}

void OspStereoCalibToUCB::onSaved(bool ok)
{
    if (_pFreeWnd) _pFreeWnd->onSaved(ok);
    if (ok) OSPCtrl::getInstance()->onStereoCalibSaved();
}

void OspStereoCalibToUCB::onResetDone(bool suspended)
{
    if (_pFreeWnd) _pFreeWnd->onResetDone(suspended);
}

void OspStereoCalibToUCB::onEnd()
{
    LOG4CPLUS_TRACE(g_logger, "StereoCalib onEnd ");
    if (_pFreeWnd) _pFreeWnd->onEnd();
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (ctrl->probeStatus() == 13) ctrl->showDetectionWindow(true);
}

void replayStereoCalibState(oisa::StereoCalibToUCB& receiver, int state)
{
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
