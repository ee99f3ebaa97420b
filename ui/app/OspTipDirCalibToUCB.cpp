#include "ui/app/OspTipDirCalibToUCB.h"

#include <log4cplus/loggingmacros.h>

#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OspGui/CalibTipAxisWnd.h"

namespace {

win::HWND axisWindowParent()
{
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    return ctrl ? ctrl->mainWindowHandle() : nullptr;
}

}  // namespace

OspTipDirCalibToUCB::OspTipDirCalibToUCB() : _pWnd(new CalibTipAxisWnd(axisWindowParent())) {}

OspTipDirCalibToUCB::~OspTipDirCalibToUCB() = default;

void OspTipDirCalibToUCB::onStart()
{
    LOG4CPLUS_TRACE(g_logger, "OspTipDirCalibToUCB::onStart");
    _pWnd->show(true);
}

void OspTipDirCalibToUCB::onShotState(int shots, int required)
{
    LOG4CPLUS_TRACE(g_logger, "TipDir Calib Progress " << shots << " out of " << required);
    _pWnd->onShotState(shots, required);
}

void OspTipDirCalibToUCB::onDone(bool ok) { _pWnd->onDone(ok); }

void OspTipDirCalibToUCB::onFailed() { _pWnd->onDone(false); }

void OspTipDirCalibToUCB::onSaved(bool ok) { _pWnd->onSaved(ok); }

void OspTipDirCalibToUCB::onServerLost() { _pWnd->onServerLost(); }
