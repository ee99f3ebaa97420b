/*
 * Stores each status value from the server in the controller and then updates the windows that
 * depend on it. The order matters, since refreshes such as refreshDialogs() and updateAdvice()
 * take no arguments and so get no value from the event itself. Events are dropped when there is no
 * controller, and the main and detection windows are optional. Sensor status 4 is the exception to
 * the pattern: it shuts the server down and ends the program.
 */
#include "ui/app/OspStatusToUCB.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/UforTipDBDoorCoder.h"
#include "platform/timekeep/Sleep.h"
#include "platform/widgetry/DisplayMsgWnd.h"
#include "platform/win/Window.h"
#include "support/lang/TxtData.h"
#include "ui/app/DlgRBDBEdit.h"
#include "ui/app/DlgTipDBEdit.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OspGui/CWndProbeDetection.h"
#include "ui/app/TextFormat.h"
#include "ui/app/TrovixApp.h"

namespace {
std::string eventText(unsigned id) { return TxtData::getInstance().gettext(id); }
}  // namespace

OspStatusToUCB::OspStatusToUCB() = default;

OspStatusToUCB::~OspStatusToUCB() = default;

// Until this has run both pointers are null: the handlers still set the controller's values but
// skip these windows. The receiver shares ownership, so it keeps both objects alive.
void OspStatusToUCB::setWindows(const boost::shared_ptr<CMainWindow>& mainWindow,
                                const boost::shared_ptr<CWndProbeDetection>& detectionWindow)
{
    _pMainWindow = mainWindow;
    _pDetectionWindow = detectionWindow;
}

void OspStatusToUCB::refreshDialogs()
{
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    if (!ctrl) return;
    // A dialog object can exist without its window, so both the pointer and the window are checked
    // before the refresh.
    if (const auto tipDB = ctrl->tipDBWindow(); tipDB && tipDB->IsWindow()) tipDB->refreshState();
    refreshRigidBodyDialog();
}

void OspStatusToUCB::refreshRigidBodyDialog()
{
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    if (!ctrl) return;
    if (const auto rbDB = ctrl->stiffsetDBWindow(); rbDB && rbDB->GetSafeHwnd()) rbDB->refresh();
}

void OspStatusToUCB::onProbeStatus(StatusData::ProbeStatus status)
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    const int p = static_cast<int>(status);
    ctrl->setProbeStatus(p);
    if (_pMainWindow) _pMainWindow->showProbeLine(p);
    // A probe ready: the tips and their calibrations again.
    if ((p == 10 || p == 11 || p == 13) && _pMainWindow && _pMainWindow->line(1) && ctrl->tipDBCoder()) ctrl->tipDBCoder()->onListTipsCal();
    refreshDialogs();
}

void OspStatusToUCB::onProbeDetectStatus(StatusData::ProbeDetectStatus status)
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    ctrl->setProbeDetectStatus(static_cast<int>(status));
    if (_pDetectionWindow) _pDetectionWindow->SetProbeState(static_cast<int>(status));
}

void OspStatusToUCB::onSensorStatus(StatusData::SensorStatus status)
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    const int s = static_cast<int>(status);
    // Has to be read before the new status is stored. The server state is then updated unless
    // calibration was possible both before and after: true to false updates it, and so does false
    // to false.
    const bool before = ctrl->canStereoCalibrate();
    ctrl->setSensorStatusValue(s);
    const bool after = ctrl->canStereoCalibrate();
    if (!(before && after)) theApp.updateServerState(ctrl->scaleBarsAvailable(), ctrl->sensorAvailable());
    if (s == 4) {
        // The sensor cannot work: the server goes, then the program.
        LOG4CPLUS_FATAL(g_logger, "fatal sensor status: the program ends");
        ctrl->shutdownServer();
        displayMsgWnd(eventText(202), 0, 0, MsgWnd::MSG_INFO, eventText(161), eventText(6), eventText(7), nullptr);
        timekeep::sleepMs(300.0);
        win::PostQuitMessage(0);
        // PostQuitMessage only queues the quit, so without this return the handler would go on to
        // update windows for a program that is ending.
        return;
    }
    if (_pMainWindow) _pMainWindow->showSensorStatus(s);
    if (s == 13 || s == 14 || s == 15 || s == 16 || s == 19) ctrl->setSensorStatusValue(s);
    refreshDialogs();
    ctrl->updateAdvice();
}

void OspStatusToUCB::onTipStatus(StatusData::TipStatus status)
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    ctrl->setTipStatus(static_cast<int>(status));
    refreshDialogs();
    // Only status 2 counts as calibrated. OspTipDBToUCB::onTipActivated sets the same scale: 0
    // without a tip, 1 for an uncalibrated one, 2 for a calibrated one.
    if (_pMainWindow) _pMainWindow->setTipCalibrated(static_cast<int>(status) == 2);
}

void OspStatusToUCB::onCSStatus(StatusData::CSStatus status, unsigned short count)
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    ctrl->setCSStatus(static_cast<int>(status));
    // Status and count are both stored before any window is updated, so no refresh below runs with
    // a new status and an old count.
    ctrl->setCSCount(count);
    if (_pDetectionWindow) _pDetectionWindow->SetDynRBState(static_cast<int>(status));
    if (const auto& detection = ctrl->detectionWindow()) detection->UpdateInfo();
    refreshRigidBodyDialog();
}

void OspStatusToUCB::onWarming(int minutes)
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    // Warming is stored directly as sensor status 12. It does not pass through onSensorStatus, so
    // the server state is not updated here.
    ctrl->setSensorStatusValue(12);
    // Without advice the minutes go straight to the main window's display and the dialogs are
    // refreshed. Otherwise the main window is given the minutes first and the advice is updated
    // after that.
    if (ctrl->warmingWithoutAdvice()) {
        if (_pMainWindow) _pMainWindow->showWarming(minutes);
        refreshDialogs();
    } else {
        if (_pMainWindow) _pMainWindow->setWarmingMinutes(minutes);
        ctrl->updateAdvice();
    }
}

void OspStatusToUCB::onLowBattery(unsigned long, unsigned short level)
{
    if (const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance())
        ctrl->showMessage(korvo::formatText(eventText(304), static_cast<int>(level)));
}
