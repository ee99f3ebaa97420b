/*
 * Turns the tip-position calibration's events into the display of the calibration window. All
 * handlers but onError post to the window's pacer; post's second argument is true for the results
 * (onDone, onFailed and onSaved) and false for the other events. The lambdas hold copies of the
 * event's values, since they may run after the handler has returned.
 */
#include "ui/app/OspTipPosCalibToUCB.h"

#include <log4cplus/loggingmacros.h>

#include "support/lang/TxtData.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "library/processing/math/Euler.h"
#include "ui/app/OspGui/CalibTipWnd.h"

namespace {

win::HWND positionWindowParent()
{
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    return ctrl ? ctrl->mainWindowHandle() : nullptr;
}

}  // namespace

OspTipPosCalibToUCB::OspTipPosCalibToUCB() : _pWnd(new CalibTipWnd(positionWindowParent())) {}

OspTipPosCalibToUCB::~OspTipPosCalibToUCB() = default;

void OspTipPosCalibToUCB::onStart(bool guided)
{
    LOG4CPLUS_TRACE(g_logger, "OspTipPosCalibToUCB::onStart (" << guided << ")");
    CalibTipWnd* w = _pWnd.get();
    w->pacer().post(
        [w, guided] {
            // The view mode is set while the window is still hidden, so that it appears in the
            // right layout.
            w->setViewMode(guided);
            if (const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef()) ctrl->showMainWindow(false);
            w->show(true);
        },
        false);
}

void OspTipPosCalibToUCB::onError(ActionError error)
{
    // ActionNoError gives text 103, ActionError3 text 213 and every other value text 214, so a new
    // error code shows 214 until it gets a case here.
    const unsigned id = error == ActionNoError ? 103 : error == ActionError3 ? 213 : 214;
    LOG4CPLUS_INFO(g_logger, "tip calibration error " << static_cast<int>(error));
    // The message box does not go through the pacer, so it can come up before display steps
    // already queued. Without a controller the error is only logged.
    if (const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef())
        ctrl->msgBox(TxtData::getInstance().gettext(id), 0, 200, MsgWnd::MSG_INFO, "", _pWnd->hwnd());
}

void OspTipPosCalibToUCB::onProgress(int percent, bool accepted, bool second, const Euler& first, const Euler& other)
{
    LOG4CPLUS_TRACE(g_logger, "TipPos Calib Progress " << percent << "% with " << (accepted ? 1 : 0));
    CalibTipWnd* w = _pWnd.get();
    // The angles are captured by value because the references are only sure to be valid during
    // this call.
    w->pacer().post([w, percent, accepted, second, first, other] { w->onProgress(percent, accepted, second, first, other); },
                    false);
}

void OspTipPosCalibToUCB::onSuspended(bool suspended)
{
    CalibTipWnd* w = _pWnd.get();
    w->pacer().post([w, suspended] { w->onSuspended(suspended); }, false);
}

void OspTipPosCalibToUCB::onCompute()
{
    CalibTipWnd* w = _pWnd.get();
    w->pacer().post([w] { w->onCompute(); }, false);
}

// The results stay on screen a while before the events behind them.
void OspTipPosCalibToUCB::onDone(bool ok, double value)
{
    CalibTipWnd* w = _pWnd.get();
    w->pacer().post([w, ok, value] { w->onDone(ok, value); }, true);
}

void OspTipPosCalibToUCB::onFailed()
{
    CalibTipWnd* w = _pWnd.get();
    // A failure has no value to report, so 0.0 goes with ok false.
    w->pacer().post([w] { w->onDone(false, 0.0); }, true);
}

void OspTipPosCalibToUCB::onSaved(bool ok)
{
    CalibTipWnd* w = _pWnd.get();
    w->pacer().post([w, ok] { w->onSaved(ok); }, true);
}

void OspTipPosCalibToUCB::onResetDone(bool suspended)
{
    CalibTipWnd* w = _pWnd.get();
    w->pacer().post([w, suspended] { w->onResetDone(suspended); }, false);
}

// The loss is shown after the results the server sent before it went.
void OspTipPosCalibToUCB::onServerLost()
{
    CalibTipWnd* w = _pWnd.get();
    w->pacer().post([w] { w->onServerLost(); }, false);
}
