#include "ui/app/OspTipPosCalibToUCB.h"

#include <log4cplus/loggingmacros.h>

#include "support/lang/TxtData.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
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
    _pWnd->setViewMode(guided);
    if (const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef()) ctrl->showMainWindow(false);
    _pWnd->show(true);
}

void OspTipPosCalibToUCB::onError(ActionError error)
{
    const unsigned id = error == ActionNoError ? 103 : error == ActionError3 ? 213 : 214;
    LOG4CPLUS_INFO(g_logger, "tip calibration error " << static_cast<int>(error));
    if (const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef())
        ctrl->msgBox(TxtData::getInstance().gettext(id), 0, 200, MsgWnd::MSG_INFO, "", _pWnd->hwnd());
}

void OspTipPosCalibToUCB::onProgress(int percent, bool accepted, bool second, const Euler& first, const Euler& other)
{
    LOG4CPLUS_TRACE(g_logger, "TipPos Calib Progress " << percent << "% with " << (accepted ? 1 : 0));
    _pWnd->onProgress(percent, accepted, second, first, other);
}

void OspTipPosCalibToUCB::onSuspended(bool suspended) { _pWnd->onSuspended(suspended); }

void OspTipPosCalibToUCB::onCompute() { _pWnd->onCompute(); }

void OspTipPosCalibToUCB::onDone(bool ok, double value) { _pWnd->onDone(ok, value); }

void OspTipPosCalibToUCB::onFailed() { _pWnd->onDone(false, 0.0); }

void OspTipPosCalibToUCB::onSaved(bool ok) { _pWnd->onSaved(ok); }

void OspTipPosCalibToUCB::onResetDone(bool suspended) { _pWnd->onResetDone(suspended); }

void OspTipPosCalibToUCB::onServerLost() { _pWnd->onServerLost(); }
