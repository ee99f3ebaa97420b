// The controller's probe, device and monitor events and its status
// notifications.

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/OAForUDoorCoder.h"
#include "comm/doortalk/ProbeForUDoorCoder.h"
#include "comm/doortalk/SettingsForUDoorCoder.h"
#include "comm/doortalk/StatusForUDoorCoder.h"
#include "detection/OmbrelDetection.h"
#include "devices/gearhub/GearHub.h"
#include "frame/OmbrelMonitor.h"
#include "sensor/SensorDataCoder.h"
#include "sensor/SensorDesc.h"
#include "sensor/SensorDevices.h"
#include "server/conductor/AppSettings.h"
#include "server/conductor/ConductorLog.h"
#include "server/conductor/HistoryUseLog.h"
#include "server/conductor/LocalTime.h"
#include "server/conductor/OACtrl.h"
#include "server/conductor/OmbrelSurvey.h"
#include "support/tracer/ScopeTrace.h"
#include "settings/Detector2DSettings.h"

#undef CONDUCTOR_SOURCE
// Turns events from the probe, the sensor, the cameras and the monitor into status messages for
// the clients, and passes many of them on to the running module. Probe and coordinate system
// states are written to the OmbrelMonitor singleton first and sent from there, which lets the
// notify functions skip what has not changed. The sensor status is instead compared with
// _eSensorStatus, kept in the controller. When the sensor's data become known, the detection is
// set up and the stored settings are applied before the module hears of it. Images pass a
// readiness test before they reach the module.
#define CONDUCTOR_SOURCE "OACtrl"

namespace {

// Probe status by no-probe cause 0 to 9; any other cause gives 4.
const int kProbeStatusByCause[] = {4, 5, 6, 3, 7, 8, 9, 10, 11, 4};

// Uses the hub's own two temperatures; onImages instead writes the temperatures carried by the
// images.
void writeWarmData(GearHub& hub)
{
    OmbrelSurvey::getInstance().writeWarmData(hub.getTemperature(0), hub.getTemperature(1),
                                              hub.getTemperatureStatus());
}

}  // namespace

void OACtrl::notifyProbeStatus(bool bForce)
{
    OmbrelMonitor& monitor = OmbrelMonitor::getInstance();
    // Unforced calls are cheap and can be made often. The status is marked as sent after the coder
    // call, so if that call throws, the change is still pending for the next one.
    if (!bForce && !monitor.hasProbeStatusChanged()) return;
    _pStatusCoder->onProbeStatus(monitor.getProbeStatus());
    monitor.setProbeStatusSent();
}

void OACtrl::notifyProbeDetectStatus(bool bForce)
{
    OmbrelMonitor& monitor = OmbrelMonitor::getInstance();
    // onImages comes here unforced for image pairs that pass its readiness test, so clients hear
    // of a detection change once and not with every pair.
    if (!bForce && !monitor.hasProbeDetectionChanged()) return;
    _pStatusCoder->onProbeDetectStatus(monitor.getProbeDetectStatus());
    monitor.setProbeDetectStatusSent();
}

void OACtrl::notifyCsStatus(bool bForce)
{
    OmbrelMonitor& monitor = OmbrelMonitor::getInstance();
    if (!bForce && !monitor.hasCsStatusChanged()) return;
    _pStatusCoder->onCSStatus(monitor.getCSStatus(), monitor.getCSNbIdent());
    monitor.setCSStatusSent();
}

void OACtrl::onProbeStreamOpened(bool opened)
{
    // A stream that failed to open gives 2 whatever the probe; an opened one gives 13 with a
    // defined probe and 4 without a probe or with an undefined one.
    const int status = !opened ? 2 : (_pProbe && _pProbe->isProbeDefined() ? 13 : 4);
    OmbrelMonitor::getInstance().setProbeStatus(static_cast<StatusData::ProbeStatus>(status));
    notifyProbeStatus(false);
}

void OACtrl::onLoadProbe()
{
    SCOPE_TRACE(trace, conductorLogger(), "Detector::onLoadProbe()");
    OmbrelMonitor::getInstance().setProbeStatus(static_cast<StatusData::ProbeStatus>(12));
    // Forced, so clients are told of every load even when the previous status was the same.
    notifyProbeStatus(true);
}

void OACtrl::onChangeProbe()
{
    SCOPE_TRACE(trace, conductorLogger(), "Detector::onChangeProbe()");
    OmbrelMonitor& monitor = OmbrelMonitor::getInstance();
    LOG4CPLUS_TRACE(conductorLogger(),
                    "OACtrl::onChangeProbe " << (_pProbe ? _pProbe->getActiveProbeId() : 0));
    monitor.setProbeStatus(StatusData::ProbeReadyForTipCalib);
    notifyProbeStatus(true);
    // Without a defined tip, the monitor's tip and detection states stay as they were. With one, a
    // calibrated tip gives tip status 2 and detection status 4, an uncalibrated one 1 and 0.
    if (_pProbe && _pProbe->isProbeTipDefined()) {
        const bool calibrated = _pProbe->isProbeTipCalibrated();
        monitor.setTipStatus(static_cast<StatusData::TipStatus>(calibrated ? 2 : 1));
        _pStatusCoder->onTipStatus(monitor.getTipStatus());
        monitor.setProbeDetected(static_cast<StatusData::ProbeDetectStatus>(calibrated ? 4 : 0));
        activateTipDetection();
    }
    notifyProbeDetectStatus(true);
    // The module is told last, when the monitor and the clients already have the new probe's
    // state.
    if (_pMainAction) _pMainAction->onChangeProbe();
}

void OACtrl::onNoProbe()
{
    // Having no probe object counts as cause 0, which the table maps to status 4.
    const int cause = _pProbe ? static_cast<int>(_pProbe->getNoProbeInfo()) : 0;
    if (cause == 9)
        LOG4CPLUS_ERROR(conductorLogger(), "onNoProbe() called while reason is success !");
    // The range test protects the table index. Cause 4, for example, gives status 7, while cause
    // 12 falls outside and gives 4.
    const int status = cause >= 0 && cause <= 9 ? kProbeStatusByCause[cause] : 4;
    OmbrelMonitor& monitor = OmbrelMonitor::getInstance();
    monitor.setProbeStatus(static_cast<StatusData::ProbeStatus>(status));
    notifyProbeStatus(true);
    monitor.setProbeDetected(StatusData::ProbeDetectNone);
    notifyProbeDetectStatus(true);
}

void OACtrl::onButton(unsigned long id, ButtonsStatus status, ButtonsEvents events)
{
    SCOPE_TRACE(trace, conductorLogger(), "Detector::onButton(id= " << id << ", ...)");
    // The module gets the event before the clients do, and before a press can switch the measure
    // mode and replace that module.
    if (_pMainAction) _pMainAction->onButton(id, status, events);
    if (events.button[0] == BE_Clicked) _pProbeCoder->onProbeOk();
    if (events.button[2] == BE_Clicked) {
        _pProbeCoder->onProbeCancel();
    } else if (events.button[2] == BE_Pressed && _eMainAction == OAData::Measure) {
        onReqMode(_eMode == OAData::ReflectorMeasure ? OAData::ProbeMeasure
                                                     : OAData::ReflectorMeasure);
    }
    // For button 0 a click is sent as OK and a release as the long OK, so the two reach clients as
    // different events.
    if (events.button[0] == BE_Released) _pProbeCoder->onProbeOkLong();
}

void OACtrl::onLowBattery(unsigned long id, unsigned short percent)
{
    SCOPE_TRACE(trace, conductorLogger(),
                "Detector::onLowBattery(id= " << id << ",percent= " << percent << ")");
    HistoryUseLog::getInstance().Info(
        conductor::historyField("Trovix", 15) + conductor::historyField(";Low Battery", 20) +
        ";id=;" + conductor::historyField(std::to_string(id), 10) + ";" + "%=;" +
        conductor::historyField(std::to_string(percent), 10) + ";");
    _pStatusCoder->onLowBattery(id, percent);
}

void OACtrl::onSensorDataKnown(bool known)
{
    const StatusData::SensorStatus st = getSensorStatus();
    _eSensorStatus = st;
    _pStatusCoder->onSensorStatus(st);
    // Measuring starts here if nothing is running, even when the sensor's data are not known.
    if (_eMainAction == OAData::NoAction) onAction(OAData::Measure);
    const boost::shared_ptr<SensorDataCoder> coder =
        _pGearHub ? _pGearHub->getSDC() : boost::shared_ptr<SensorDataCoder>();
    if (known && coder) {
        const SensorDesc desc = coder->getSensorDescription();
        OmbrelMonitor::getInstance().setUserTxTrajChecksum(desc.getTrajectoryChecksum());
        // The detection receives the description and both cameras' data before checkData and
        // initAllIsSet are called on it.
        _pDetection->setSensor(desc);
        _pDetection->setCamData(CamIdx0, coder->getCameraData(CamIdx0));
        _pDetection->setCamData(CamIdx1, coder->getCameraData(CamIdx1));
        _pDetection->checkData(desc);
        updateParametersFromSensor();
        _pDetection->initAllIsSet();
        if (coder->wereResidualLoaded()) {
            if (const boost::shared_ptr<SensorDevices> device = _pGearHub->getSensorDevice())
                device->saveResiduals();
        }
        // When the residuals do not pass, their correction is switched off in three places that
        // must agree: the detection, the stored settings and the clients' copy. The group is read
        // before it is changed, so its other values survive the write.
        if (!_pDetection->checkResiduals() && _pSettings) {
            _pDetection->rcEnable(false);
            Detector2DSettings group;
            _pSettings->getSettings(OAData::SETTINGS_DETECTOR_2D, &group);
            group._bCorrectResiduals = false;
            _pSettings->setSettings(OAData::SETTINGS_DETECTOR_2D, &group);
            _pSettingsCoder->onSettings(OAData::SETTINGS_DETECTOR_2D, group.toString());
            onAdvice(static_cast<OAData::OAMessages>(3), "");
        }
        fillBaseData();
        onWarming(0);
        handleOmbrelSensorSettings();
        handleOmbrelSensorProperties();
    } else if (_pGearHub) {
        // Also taken when the data are reported as known but the hub has no sensor data coder.
        _pGearHub->resetTemperatureFrequency(_pGearHub->getTemperatureStatus(), true);
    }
    // Comes last so that the module finds the detection and settings already updated for this
    // sensor.
    if (_pMainAction) _pMainAction->onSensorDataKnown(known);
}

void OACtrl::onImages(grabMaster::GrabParams& params, const ImageSample& img0,
                      const ImageSample& img1)
{
    SCOPE_TRACE(trace, conductorLogger(), "Detector::onImages(...)");
    OmbrelMonitor& monitor = OmbrelMonitor::getInstance();
    if (_pGearHub) {
        const int ts = _pGearHub->getTemperatureStatus();
        // Temperature states 6 and 7 are recorded with a time to idle of 0 instead of the hub's
        // value.
        monitor.addAcqData(ts == 6 || ts == 7 ? 0 : _pGearHub->getTimeToIdle());
        OmbrelSurvey& survey = OmbrelSurvey::getInstance();
        survey.addAcqData(img0, img1, _pGearHub->getTimeFromFirstTemperature());
        const boost::posix_time::ptime now = conductor::localNow();
        // The first pair is written at once because the time is still unset, later ones after more
        // than 180 whole seconds: 180 is too early, 181 is enough. The time moves only when
        // something was written, so a pair without both temperatures leaves the next one free to
        // try.
        if (_tLastWarmData.is_not_a_date_time() || (now - _tLastWarmData).total_seconds() > 180) {
            if (img0.isTemperatureAvailable() && img1.isTemperatureAvailable()) {
                survey.writeWarmData(img0.getTemperature(), img1.getTemperature(),
                                     _pGearHub->getTemperatureStatus());
                _tLastWarmData = now;
            }
        }
    }
    // The acquisition and temperature records above are kept even when the system is not ready;
    // the module and the two notifications below are skipped.
    if (!monitor.systemReadyFor(_eMainAction)) return;
    if (_pMainAction) _pMainAction->onImages(params, img0, img1);
    // Called after the module has handled the images, so a change it made to the monitor goes out
    // with the same pair.
    notifyProbeDetectStatus(false);
    notifyCsStatus(false);
    LOG4CPLUS_TRACE(conductorLogger(), "OACtrl::onImages end");
}

void OACtrl::onTemperatureInfo()
{
    SCOPE_TRACE(trace, conductorLogger(), "Detector::onTemperatureInfo()");
    const StatusData::SensorStatus st = getSensorStatus();
    if (st == _eSensorStatus) return;
    // Warm data are written once, on the step from 12 or below to above 12. Going from 12 to 13
    // writes them; going from 13 to 14 just sends the new status.
    if (_eSensorStatus <= 12 && st > 12 && _pGearHub) writeWarmData(*_pGearHub);
    _eSensorStatus = st;
    _pStatusCoder->onSensorStatus(st);
}

void OACtrl::onWarming(int progress)
{
    const StatusData::SensorStatus st = getSensorStatus();
    // During status 12 clients get the progress, and _eSensorStatus is not touched. Any other
    // status is stored and sent even if unchanged, and storing it keeps onTemperatureInfo from
    // sending it again.
    if (st == 12) {
        _pStatusCoder->onWarming(progress);
        return;
    }
    _eSensorStatus = st;
    _pStatusCoder->onSensorStatus(st);
    if (st > 12 && _pGearHub) writeWarmData(*_pGearHub);
}

void OACtrl::onAdvice(OAData::OAMessages message, const std::string& text)
{
    // The sensor status is brought up to date first, so a client reads the message with the
    // current status at hand.
    onTemperatureInfo();
    if (_pOACoder) _pOACoder->onAdvice(message, text, false);
}

void OACtrl::onRequire(OAData::OAMessages message, const std::string& text)
{
    onTemperatureInfo();
    // Differs from onAdvice in the last argument alone, true instead of false; both use the same
    // client message.
    if (_pOACoder) _pOACoder->onAdvice(message, text, true);
}
