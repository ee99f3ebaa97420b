/*
 * Passes the tip-axis calibration's events on to the calibration window, which is created together
 * with this receiver. Each handler posts a lambda to the window's pacer instead of calling the
 * window directly, so a display step waits its turn behind results still being shown. The second
 * argument of post is true for the results (onDone, onFailed and onSaved) and false for the other
 * events.
 */
#include "ui/app/OspTipDirCalibToUCB.h"

#include <log4cplus/loggingmacros.h>

#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OspGui/CalibTipAxisWnd.h"

namespace {

win::HWND axisWindowParent()
{
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    // Without a controller the window is created with no parent.
    return ctrl ? ctrl->mainWindowHandle() : nullptr;
}

}  // namespace

OspTipDirCalibToUCB::OspTipDirCalibToUCB() : _pWnd(new CalibTipAxisWnd(axisWindowParent())) {}

OspTipDirCalibToUCB::~OspTipDirCalibToUCB() = default;

void OspTipDirCalibToUCB::onStart()
{
    LOG4CPLUS_TRACE(g_logger, "OspTipDirCalibToUCB::onStart");
    CalibTipAxisWnd* w = _pWnd.get();
    w->pacer().post([w] { w->show(true); }, false);
}

void OspTipDirCalibToUCB::onShotState(int shots, int required)
{
    LOG4CPLUS_TRACE(g_logger, "TipDir Calib Progress " << shots << " out of " << required);
    CalibTipAxisWnd* w = _pWnd.get();
    w->pacer().post([w, shots, required] { w->onShotState(shots, required); }, false);
}

// The results stay on screen a while before the events behind them.
void OspTipDirCalibToUCB::onDone(bool ok)
{
    CalibTipAxisWnd* w = _pWnd.get();
    w->pacer().post([w, ok] { w->onDone(ok); }, true);
}

void OspTipDirCalibToUCB::onFailed()
{
    CalibTipAxisWnd* w = _pWnd.get();
    // A failure is displayed like a calibration that ended with ok false.
    w->pacer().post([w] { w->onDone(false); }, true);
}

void OspTipDirCalibToUCB::onSaved(bool ok)
{
    CalibTipAxisWnd* w = _pWnd.get();
    w->pacer().post([w, ok] { w->onSaved(ok); }, true);
}

// The loss is shown after the results the server sent before it went.
void OspTipDirCalibToUCB::onServerLost()
{
    CalibTipAxisWnd* w = _pWnd.get();
    w->pacer().post([w] { w->onServerLost(); }, false);
}
