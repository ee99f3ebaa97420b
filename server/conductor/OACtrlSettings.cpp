// The controller's sensor data and settings kept in step with the hardware:
// base data, sensor status, settings groups applied, parameter files and
// the hardware id.

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <memory>

#include "acquisition/grabmaster/GrabMaster.h"
#include "cameras/IEEE1394Camera.h"
#include "comm/doortalk/SettingsForUDoorCoder.h"
#include "detection/OmbrelDetection.h"
#include "devices/gearhub/GearHub.h"
#include "sensor/SensorDataCoder.h"
#include "sensor/SensorDataSaver.h"
#include "sensor/SensorDesc.h"
#include "server/conductor/AppSettings.h"
#include "server/conductor/ConductorLog.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/OACtrl.h"
#include "server/conductor/OACtrlRows.h"
#include "server/conductor/OmbrelSurvey.h"
#include "server/conductor/modules/StereoCalib.h"
#include "support/tracer/ScopeTrace.h"
#include "settings/CameraProcessingSettings.h"
#include "settings/Detector2DSettings.h"
#include "settings/Detector3DSettings.h"
#include "settings/LogSettings.h"
#include "settings/LogWorkSettings.h"
#include "settings/OmbrelControlSettings.h"
#include "settings/OmbrelMonitorSettings.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RBEditSettings.h"
#include "settings/SettingsInterface.h"
#include "settings/StereoCalibSettings.h"
#include "settings/SurveySettings.h"

#undef CONDUCTOR_SOURCE
#define CONDUCTOR_SOURCE "OACtrl"

namespace {

// Sensor model names by product code.
const char* const kModelNames[] = {"Ombrel", "Quillet", "BrevonK7", "BrevonK7", "Tamra"};

// The description of the sensor whose data are known.
SensorDesc knownSensor(const boost::shared_ptr<GearHub>& hub)
{
    // Both lookups are checked before the description is read: a missing hub or a hub without
    // sensor data throws here, so a caller that gets past this line can use `_pGearHub` without
    // testing it again.
    if (!hub || !hub->getSDC()) CONDUCTOR_THROW("no sensor data");
    return hub->getSDC()->getSensorDescription();
}

// Sends the stored text of one group to the client; the store is only read. A caller that has
// changed a local copy must store it first, or the client is sent the old values.
void sendGroup(oisa::SettingsForUDoorCoder& coder, const AppSettings& store,
               OAData::SettingTypes type)
{
    coder.onSettings(type, store.getSettings(type)->toString());
}

// Work-log mode: bit 0 the first flag, bit 1 the second (values 0 to 3).
bool firstFlag(int v)
{
    // Value 1 sets only this flag, 2 only the other and 3 both; for 0, or a number outside the
    // range, both functions return false and the log item is switched off.
    return v == 1 || v == 3;
}
bool secondFlag(int v)
{
    return v == 2 || v == 3;
}

// The level of module i; a name without one is reported, never read past
// the list.
bool levelOf(const LogSettings& logs, std::uint32_t i, const std::string& name,
             OAData::LogLevels& level)
{
    // `level` is written only when the lookup succeeds. On false it keeps what the caller had in
    // it, which may be nothing at all, so callers must test the result before they use it.
    try {
        level = logs.level(static_cast<OAData::LogModules>(i));
        return true;
    } catch (const Error&) {
        LOG4CPLUS_ERROR(conductorLogger(), "No log level for " << name);
        return false;
    }
}

// Applies the stored work-log group: each of the six outputs is split into its two flags and
// handed to the survey with its item and sub-item. For example, `_detectionData` of 2 calls
// `enableLog(DETECTION, DATA, false, true)`. It overwrites what diagnostic mode has set, so
// `considerSettings` calls it only while that mode is off.
void applyWorkLogs(const LogWorkSettings& work)
{
    OmbrelSurvey& survey = OmbrelSurvey::getInstance();
    const struct {
        LogWorkSettings::Output value;
        OmbrelSurvey::LogItem item;
        OmbrelSurvey::LogSubItem sub;
    } fields[] = {
        {work._sbcCalibData, OmbrelSurvey::STEREO_CALIBRATION, OmbrelSurvey::DATA},
        {work._tipCalibData, OmbrelSurvey::TIP_CALIBRATION, OmbrelSurvey::DATA},
        {work._detectionData, OmbrelSurvey::DETECTION, OmbrelSurvey::DATA},
        {work._sbcCalibStatus, OmbrelSurvey::STEREO_CALIBRATION, OmbrelSurvey::STATUS},
        {work._tipCalibStatus, OmbrelSurvey::TIP_CALIBRATION, OmbrelSurvey::STATUS},
        {work._detectionStatus, OmbrelSurvey::DETECTION, OmbrelSurvey::STATUS},
    };
    for (const auto& f : fields)
        survey.enableLog(f.item, f.sub, firstFlag(f.value), secondFlag(f.value));
    // Of the six combinations, only the detection status carries a level of its own, set apart
    // from the flags.
    survey.setLogLevel(OmbrelSurvey::DETECTION, OmbrelSurvey::STATUS,
                       static_cast<OAData::LogLevels>(work._detectStatusLevel));
}

}  // namespace

// Rounds seconds to whole microseconds and keeps the result within 16 bits. 0.00002 s gives 20 and
// 0.07 s gives 70000, which is clamped to 65535 with a warning.
std::uint16_t toMicroseconds(float seconds)
{
    // Adding 0.5 before the floor rounds to the nearest number: a product of 19.9999 from float
    // arithmetic still becomes 20, where a plain cast would give 19.
    const double us = std::floor(static_cast<double>(seconds * 1000000.0f) + 0.5);
    if (us > 65535.0) {
        LOG4CPLUS_WARN(conductorLogger(), "Shutter time above 65535 us clamped");
        return 65535;
    }
    // The range is settled before the cast, since converting a negative or too large double to a
    // 16-bit integer is undefined. Zero, negative values and NaN, which fails both comparisons,
    // end as 0.
    return us > 0.0 ? static_cast<std::uint16_t>(us) : 0;
}

// Writes the sensor description and the data of both cameras to a pair of files, then gives the
// monitor the calibration date. Without sensor data it logs an error and leaves files and monitor
// as they are.
void OACtrl::fillBaseData()
{
    SCOPE_TRACE(trace, conductorLogger(), "Detector::fillBaseData()");
    const boost::shared_ptr<SensorDataCoder> sdc =
        _pGearHub ? _pGearHub->getSDC() : boost::shared_ptr<SensorDataCoder>();
    if (!sdc) {
        LOG4CPLUS_ERROR(conductorLogger(), "fillBaseData without sensor data");
        return;
    }
    OmbrelSurvey& survey = OmbrelSurvey::getInstance();
    // Both files under one date name, even across a second's turn.
    const OmbrelSurvey::path path0 = survey.getSensorBaseFilePath(0);
    const std::string file0 = path0.string();
    // `replace_extension` changes the path it is called on, so it works on a copy. The second name
    // differs from the first only in its extension, without asking the survey for a second,
    // possibly later, date.
    const std::string file1 = OmbrelSurvey::path(path0).replace_extension(g_cam1BaseFileExt).string();
    const SensorDesc desc = sdc->getSensorDescription();
    const CamData cam0 = sdc->getCameraData(CamIdx0);
    const CamData cam1 = sdc->getCameraData(CamIdx1);
    SensorDataSaver saver;
    if (!saver.saveTo(file0, file1, desc, cam0, cam1))
        LOG4CPLUS_WARN(conductorLogger(), "Could not save ic files!");
    // Reached after a failed save too: the date comes from the description in memory, not from the
    // files.
    OmbrelMonitor::getInstance().setCalibrationData(desc.getUserTxDate());
}

// Writes the time base of the group, held in microseconds, to the cameras in seconds: 20 becomes
// 0.00002. The hub and its grabber are used unchecked, so callers must have made sure of both.
void OACtrl::applyShutterTimeBases(const CameraProcessingSettings& group)
{
    grabMaster::GrabMaster& grabber = *_pGearHub->getVideoGrabber();
    for (su::StereoCamId c : {su::Camera0, su::Camera1}) {
        IEEE1394Camera& cam = grabber.cam(c);
        // The feature is asked for per camera; one without it is passed over and the other is
        // still set.
        if (cam.isShutterTimeBaseAvailable())
            cam.setShutterTimeBase(static_cast<float>(group._nShutterTimeBase * 0.000001));
    }
}

// Hands each adaptation the time base its camera reports, not the one in the group, so the
// adaptation follows what the hardware really uses. It must therefore run after
// `applyShutterTimeBases`, as it does in both callers; before it, the adaptations would get the
// previous value.
void OACtrl::applyAdaptationTimeBases()
{
    grabMaster::GrabMaster& grabber = *_pGearHub->getVideoGrabber();
    _cam0Adaptation.setShutterTimeBase(
        toMicroseconds(grabber.cam(su::Camera0).getShutterTimeBase()));
    _cam1Adaptation.setShutterTimeBase(
        toMicroseconds(grabber.cam(su::Camera1).getShutterTimeBase()));
}

void OACtrl::applyDefaultExposures(CameraProcessingSettings& group)
{
    const bool lowered0 = _cam0Adaptation.setDefaultExposureTimes(group._nDefaultExposureMax,
                                                                  group._nDefaultExposureTime);
    // Both results are taken before they are tested. Joined in one `||` expression, a true result
    // for camera 0 would skip the call for camera 1.
    const bool lowered1 = _cam1Adaptation.setDefaultExposureTimes(group._nDefaultExposureMax,
                                                                  group._nDefaultExposureTime);
    // The group goes back to the store only if one of the cameras reported a change, so an
    // unchanged default does not touch the store.
    if (lowered0 || lowered1) _pSettings->setSettings(OAData::SETTINGS_CAMERA_PROCESSING, &group);
}

void OACtrl::applyDefaultStreaming()
{
    grabMaster::GrabMaster& grabber = *_pGearHub->getVideoGrabber();
    // Works on the grabber's current streaming parameters, so what the detection does not set
    // keeps its value. They are handed back only if the detection then reports that the shutter
    // has to change.
    grabMaster::GrabParams params = grabber.getDefaultStreamingParams();
    _pDetection->setDefaultShutter(params);
    if (_pDetection->shouldShutterChange()) {
        LOG4CPLUS_DEBUG(conductorLogger(), "setDefaultStreamingParams : default shutter");
        grabber.setDefaultStreamingParams(params);
    }
}

// Brings the cameras and both adaptations to the stored defaults. Without a working video grabber
// nothing is applied. Unlike the camera case of `considerSettings`, it has no handler, so an error
// from a camera goes on to the caller.
void OACtrl::handleOmbrelSensorSettings()
{
    SCOPE_TRACE(trace, conductorLogger(), "Detector::handleOmbrelSensorSettings()");
    CameraProcessingSettings group =
        readSettingsGroup<CameraProcessingSettings>(*this, OAData::SETTINGS_CAMERA_PROCESSING);
    const boost::shared_ptr<grabMaster::GrabMaster> grabber =
        _pGearHub ? _pGearHub->getVideoGrabber() : boost::shared_ptr<grabMaster::GrabMaster>();
    if (_pGearHub && _pGearHub->isVideoOk() && grabber) {
        // The order matters: the cameras get their time base first, then the adaptations read it
        // back, and the default exposures and the streaming shutter follow.
        applyShutterTimeBases(group);
        _cam0Adaptation.setOffset(grabber->cam(su::Camera0).getShutterOffset());
        _cam1Adaptation.setOffset(grabber->cam(su::Camera1).getShutterOffset());
        applyAdaptationTimeBases();
        applyDefaultExposures(group);
        applyDefaultStreaming();
        // Uses the grey level kept by the controller, not the one in the group just read.
        // `considerSettings` refreshes that member when the camera processing group is applied.
        _cam0Adaptation.setGreyLevel(_nMeanGreyLevel);
        _cam1Adaptation.setGreyLevel(_nMeanGreyLevel);
    }
    LOG4CPLUS_DEBUG(conductorLogger(), "Shutters set default");
}

// Works out the status by testing the hub from the most basic condition upwards; the first one
// that fails decides. Only a connected sensor with known data, working video and no standby gets
// as far as the temperature. The result is reported to the monitor as well as returned, but
// `_eSensorStatus` is only read here.
StatusData::SensorStatus OACtrl::getSensorStatus()
{
    SCOPE_TRACE(trace, conductorLogger(), "Detector::getSensorStatus()");
    int status = 1;
    if (!_pGearHub || !_pGearHub->isHdwCreated()) {
        status = 1;
    } else if (!_pGearHub->isSensorConnected()) {
        // A controller already in status 1 stays there while no sensor is connected; from any
        // other status it becomes 2.
        status = _eSensorStatus == 1 ? 1 : 2;
    } else if (!_pGearHub->isSensorDataKnown()) {
        // In the same way status 3 is kept while the sensor data are unknown, and any other status
        // becomes 8.
        status = _eSensorStatus == 3 ? 3 : 8;
    } else if (!_pGearHub->isVideoOk()) {
        status = 7;
    } else if (_pGearHub->isStandBy()) {
        status = 9;
    } else {
        // Indexed by the temperature status, 1 to 8: 3 gives 13, and 4 and 8 both give 15. Entry 0
        // only fills its place, as 0 is handled apart below.
        static const int kByTemperature[] = {-1, 16, 14, 13, 15, 12, 10, 11, 15};
        const int t = static_cast<int>(_pGearHub->getTemperatureStatus());
        if (t == 0) {
            const boost::shared_ptr<SensorDataCoder> sdc = _pGearHub->getSDC();
            // With temperature status 0 the answer depends on the sensor's trajectory checksum: 20
            // if there is one, 19 if it is zero or the sensor data are missing.
            status = sdc && sdc->getSensorDescription().getTrajectoryChecksum() != 0 ? 20 : 19;
        } else {
            // The range is checked before the table is read, so a temperature status that is
            // negative or above 8 gives 0 instead of reading outside the table.
            status = t > 0 && t <= 8 ? kByTemperature[t] : 0;
        }
    }
    const auto result = static_cast<StatusData::SensorStatus>(status);
    OmbrelMonitor::getInstance().setSensorStatus(result,
                                                 _pGearHub ? _pGearHub->getMaxDiffToRef() : 0.0);
    return result;
}

// Goes through the groups in the order of their type numbers, sending each one and then applying
// it. The text is taken before `considerSettings` runs, so what that call changes in the store is
// not part of the text just sent. Needs the coder and the store to be present.
void OACtrl::sendAndConsiderAllSettings()
{
    for (int t = 0; t < OAData::SETTINGS_COUNT; ++t) {
        const auto type = static_cast<OAData::SettingTypes>(t);
        sendGroup(*_pSettingsCoder, *_pSettings, type);
        considerSettings(type);
    }
}

// Applies one stored group to the parts that depend on it: detection, hub, cameras, monitor,
// survey and actions. It reads the group from the store itself, so a changed group must be stored
// before the call. A type without a case is ignored.
void OACtrl::considerSettings(OAData::SettingTypes type)
{
    SCOPE_TRACE(trace, conductorLogger(), "Detector::considerSettings(eSettTyp= " << type << ")");
    OmbrelSurvey& survey = OmbrelSurvey::getInstance();
    switch (type) {
        case OAData::SETTINGS_CAMERA_PROCESSING: {
            auto group = readSettingsGroup<CameraProcessingSettings>(*this, type);
            const boost::shared_ptr<SensorDataCoder> sdc =
                _pGearHub ? _pGearHub->getSDC() : boost::shared_ptr<SensorDataCoder>();
            // Compensation is asked for, but flag 0 of the sensor description is not set: it is
            // switched off in the detection and the controller is told of the cancelling. Without
            // sensor data the flag cannot be checked, and the wish of the group is passed on as it
            // is.
            if (sdc && !sdc->getSensorDescription().getFlags()[0] && group._bTemperatureUVComp) {
                _pDetection->tcEnable(false);
                onTemperatureCompBaseCancelled();
                // Read again so that the steps below work with what the store holds after the
                // cancelling, not with the copy made before it.
                group = readSettingsGroup<CameraProcessingSettings>(*this, type);
            } else {
                _pDetection->tcEnable(group._bTemperatureUVComp);
            }
            // Kept in the controller because `handleOmbrelSensorSettings` takes the grey level
            // from here when it sets up the adaptations.
            _nMeanGreyLevel = static_cast<std::uint16_t>(group._nMeanGreyLevel);
            if (_pGearHub) {
                _pGearHub->setTemperatureParams(group._nTemperatureAnalysisPeriod,
                                                group._nTemperatureWorkingPeriod);
                _pGearHub->resetTemperatureFrequency(_pGearHub->getTemperatureStatus(), true);
            }
            if (sdc) OmbrelMonitor::getInstance().setTxTypeCompatible(true);
            _pDetection->setParams(group);
            if (_pGearHub && _pGearHub->isSensorConnected() && _pGearHub->isVideoOk() &&
                _pGearHub->getVideoGrabber()) {
                // A camera error ends only the shutter part. It is logged here so that the stereo
                // calibration still gets its new settings and the main action is still reset.
                try {
                    applyShutterTimeBases(group);
                    applyAdaptationTimeBases();
                    applyDefaultExposures(group);
                    _cam0Adaptation.setGreyLevel(_nMeanGreyLevel);
                    _cam1Adaptation.setGreyLevel(_nMeanGreyLevel);
                    applyDefaultStreaming();
                } catch (const Error& e) {
                    LOG4CPLUS_ERROR(conductorLogger(),
                                    "Considering SttCameraProcessing :" << e.what());
                }
                LOG4CPLUS_DEBUG(conductorLogger(), "Shutters set back to default");
            }
            // The stereo calibration is built with `_bRevertCameraY` from this group, so a change
            // here has to reach it as well.
            changeActionSettings(OAData::StereoCalib);
            if (_pMainAction) _pMainAction->reset();
            break;
        }
        case OAData::SETTINGS_DETECTOR_2D: {
            auto group = readSettingsGroup<Detector2DSettings>(*this, type);
            _pDetection->setParams(group);
            // The residuals are checked only once the detection has the new parameters, and only
            // while sensor data and video are there to check against.
            if (_pGearHub && _pGearHub->isSensorDataKnown() && _pGearHub->isVideoOk() &&
                !_pDetection->checkResiduals()) {
                _pDetection->rcEnable(false);
                group._bCorrectResiduals = false;
                // The correction is cleared in three places: in the detection, in the store and,
                // by sending the group again, at the client. Leaving one out would make them
                // disagree about whether residuals are corrected. The advice then tells the user.
                _pSettings->setSettings(type, &group);
                _pSettingsCoder->onSettings(type, group.toString());
                onAdvice(static_cast<OAData::OAMessages>(3), "");
            }
            // The stereo calibration holds its own copy of the 2D detector group and has to be
            // given the new one.
            changeActionSettings(OAData::StereoCalib);
            if (_pMainAction) _pMainAction->reset();
            break;
        }
        case OAData::SETTINGS_DETECTOR_3D: {
            auto group = readSettingsGroup<Detector3DSettings>(*this, type);
            _pDetection->setParams(group);
            // The volume checker keeps the clipping planes apart from the detection, so both must
            // be given them from the same group.
            _volumeChecker.setClippingPlanes(group._nearClippingPlane, group._farClippingPlane);
            _volumeChecker.setClippingZ(group._bConstrainToClipPlanes);
            if (_pMainAction) _pMainAction->reset();
            break;
        }
        // Nothing is applied directly here; the five actions named are each told to take up their
        // changed settings.
        case OAData::SETTINGS_PROBE_DETECTOR:
            for (OAData::Actions a : {OAData::Measure, OAData::TipPosCalib, OAData::TipDirCalib,
                                      OAData::RBEdit, OAData::ImagePreview})
                changeActionSettings(a);
            break;
        case OAData::SETTINGS_STEREO_CALIB: {
            auto group = readSettingsGroup<StereoCalibSettings>(*this, type);
            // The group may hold a bare trajectory name, so the full path is built before the
            // checksum is computed from it. The monitor gets the checksum of the trajectory in the
            // settings, while `getSensorStatus` looks at the one in the sensor.
            const std::string path = _pSettings->buildSbTrajectoryPath(group._sTrajectoryFullPath);
            OmbrelMonitor::getInstance().setSettingsTrajChecksum(
                oapm::StereoCalib::computeTrajectoryChecksum(path));
            changeActionSettings(OAData::StereoCalib);
            break;
        }
        case OAData::SETTINGS_TIP_CALIB:
            changeActionSettings(OAData::TipPosCalib);
            changeActionSettings(OAData::TipDirCalib);
            break;
        case OAData::SETTINGS_RF_DETECTOR: {
            const auto probe =
                readSettingsGroup<ProbeDetectorSettings>(*this, OAData::SETTINGS_PROBE_DETECTOR);
            auto autoMeasure =
                readSettingsGroup<OmbrelControlSettings>(*this, OAData::SETTINGS_AUTO_MEASURE);
            // The one-shot counts of the probe group are carried over into the auto-measure group,
            // which is stored again; its other fields keep their values. The casts keep 16 bits,
            // so counts up to 65535 pass unchanged.
            autoMeasure._nDetectionCount = static_cast<std::uint16_t>(probe._oneShotAcqCount);
            autoMeasure._maxTryCount = static_cast<std::uint16_t>(probe._oneShotAcqCountToResign);
            _pSettings->setSettings(OAData::SETTINGS_AUTO_MEASURE, &autoMeasure);
            for (OAData::Actions a : {OAData::Measure, OAData::RBEdit, OAData::ImagePreview})
                changeActionSettings(a);
            break;
        }
        case OAData::SETTINGS_RB_EDIT: {
            auto group = readSettingsGroup<RBEditSettings>(*this, type);
            _pDetection->setParams(group);
            changeActionSettings(OAData::Measure);
            changeActionSettings(OAData::RBEdit);
            if (_pMainAction) _pMainAction->reset();
            break;
        }
        // Sets the log level of each module from the stored group.
        case OAData::SETTINGS_LOG: {
            const auto surveyGroup =
                readSettingsGroup<SurveySettings>(*this, OAData::SETTINGS_SURVEY);
            // In diagnostic mode the levels belong to the survey case below, and a changed log
            // group is only stored. It takes effect when that mode is switched off, because the
            // survey case then reads this group.
            if (surveyGroup._bDiagnosticMode) break;
            const auto logs = readSettingsGroup<LogSettings>(*this, type);
            const auto setLevel = [&](const std::string& name, std::uint32_t i) {
                OAData::LogLevels level;
                // `level` has no value until the lookup succeeds, so a module without a level must
                // leave here.
                if (!levelOf(logs, i, name, level)) return;
                if (!survey.setModLevel(name, level))
                    LOG4CPLUS_ERROR(conductorLogger(), "Cannot setModLevel to Log module " << name);
            };
            // This name is set in addition to the listed modules and shares the level of module 0.
            setLevel("Brevon", 0);
            for (std::uint32_t i = 0; i < logs.moduleCount(); ++i) setLevel(logs.moduleName(i), i);
            break;
        }
        case OAData::SETTINGS_LOG_WORK: {
            const auto work = readSettingsGroup<LogWorkSettings>(*this, type);
            const auto surveyGroup =
                readSettingsGroup<SurveySettings>(*this, OAData::SETTINGS_SURVEY);
            // Diagnostic mode has its own work-log switches, which must not be overwritten by the
            // stored ones. They are applied once the survey group turns the mode off.
            if (!surveyGroup._bDiagnosticMode) applyWorkLogs(work);
            break;
        }
        // Switches between diagnostic and normal logging. Both directions are handled here:
        // turning the mode on overrides the module levels and work logs, turning it off restores
        // them from the two stored log groups, which are left unchanged by either.
        case OAData::SETTINGS_SURVEY: {
            const auto surveyGroup = readSettingsGroup<SurveySettings>(*this, type);
            const auto logs = readSettingsGroup<LogSettings>(*this, OAData::SETTINGS_LOG);
            const bool diagnostic = surveyGroup._bDiagnosticMode;
            for (std::uint32_t i = 0; i < logs.moduleCount(); ++i) {
                const std::string name = logs.moduleName(i);
                // Holds for diagnostic mode, where each allowed module gets the debug level and
                // the others keep theirs. In normal mode `levelOf` replaces it with the stored
                // level, or the module is skipped.
                OAData::LogLevels level = OAData::LOG_DEBUG;
                if (diagnostic) {
                    if (!survey.isDiagnosticAllowed(name)) continue;
                } else if (!levelOf(logs, i, name, level)) {
                    continue;
                }
                if (!survey.setModLevel(name, level))
                    LOG4CPLUS_ERROR(conductorLogger(), "Cannot set Log level for " << name);
            }
            if (!diagnostic) {
                applyWorkLogs(readSettingsGroup<LogWorkSettings>(*this, OAData::SETTINGS_LOG_WORK));
            } else {
                const std::pair<OmbrelSurvey::LogItem, OmbrelSurvey::LogSubItem> items[] = {
                    {OmbrelSurvey::STEREO_CALIBRATION, OmbrelSurvey::DATA},
                    {OmbrelSurvey::TIP_CALIBRATION, OmbrelSurvey::DATA},
                    {OmbrelSurvey::DETECTION, OmbrelSurvey::DATA},
                    {OmbrelSurvey::STEREO_CALIBRATION, OmbrelSurvey::STATUS},
                    {OmbrelSurvey::TIP_CALIBRATION, OmbrelSurvey::STATUS},
                    {OmbrelSurvey::DETECTION, OmbrelSurvey::STATUS},
                };
                // Turns on the first flag and clears the second for the same six combinations as
                // `applyWorkLogs`, as if each stored output were 1.
                for (const auto& it : items) survey.enableLog(it.first, it.second, true, false);
                survey.setLogLevel(OmbrelSurvey::DETECTION, OmbrelSurvey::STATUS,
                                   OAData::LOG_TRACE);
            }
            break;
        }
        case OAData::SETTINGS_OMBREL_MONITOR: {
            auto group = readSettingsGroup<OmbrelMonitorSettings>(*this, type);
            OmbrelMonitor& monitor = OmbrelMonitor::getInstance();
            // The monitor must take the group first, as the compression mode given to the survey
            // on the next line is read back from it.
            monitor.init(group);
            survey.setImageCompressionMode(monitor.getImageCompressionMode());
            if (_pGearHub) {
                _pGearHub->setValidTemperatureRange(static_cast<double>(group._minTemperature),
                                                    static_cast<double>(group._maxTemperature));
                _pGearHub->setWorkingTemperatureRange(
                    static_cast<double>(group._referenceTemperatureRange));
                _pGearHub->setAnalysisDelay(static_cast<unsigned int>(group._tempAnalysisPeriod));
                _pGearHub->setTempGradientThresholds(group._fTemperatureHighGradientThreshold,
                                                     group._fTemperatureLowGradientThreshold);
                double t0 = 0.0, t1 = 0.0;
                unsigned int status = 0;
                // The survey fills both temperatures and the status; they reach the hub only if it
                // reports the sensor as warm, so the zeros above are never passed on as
                // measurements after a negative answer.
                if (survey.isSensorWarm(t0, t1, status)) _pGearHub->setItWarm(t0, t1, status);
            }
            break;
        }
        case OAData::SETTINGS_IMAGE_PREVIEW:
            changeActionSettings(OAData::ImagePreview);
            break;
        default:
            break;
    }
}

// Loads a parameter file, puts its groups in the store, saves them and then sends and applies them
// all. An empty name does nothing. Errors are logged and do not reach the caller.
void OACtrl::handleIniFile(std::string& sIniFile)
{
    SCOPE_TRACE(trace, conductorLogger(), "Detector::handleIniFile(sIniFile= " << sIniFile << ")");
    if (sIniFile.empty()) return;
    try {
        if (!_pSettings) CONDUCTOR_THROW("no settings store");
        SettingsInterface files;
        // The whole file is loaded into a separate object before the first group is stored, so a
        // file that fails to load leaves the store as it was.
        files.load(sIniFile, SettingsInterface::BINARY_FORMAT);
        // Takes the common base class, so one helper stores groups of different types. The type
        // given must match the group, since nothing here compares the two.
        const auto put = [&](OAData::SettingTypes type, const Settings& group) {
            _pSettings->setSettings(type, &group);
        };
        put(OAData::SETTINGS_CAMERA_PROCESSING, files.GetCameraProcessingSettings());
        put(OAData::SETTINGS_DETECTOR_2D, files.GetDetector2DSettings());
        put(OAData::SETTINGS_DETECTOR_3D, files.GetDetector3DSettings());
        put(OAData::SETTINGS_PROBE_DETECTOR, files.GetProbeDetectorSettings());
        put(OAData::SETTINGS_STEREO_CALIB, files.GetStereoCalibSettings());
        put(OAData::SETTINGS_RF_DETECTOR, files.GetRFDetectorSettings());
        put(OAData::SETTINGS_RB_EDIT, files.GetRBEditSettings());
        put(OAData::SETTINGS_LOG, files.GetLogSettings());
        put(OAData::SETTINGS_LOG_WORK, files.GetLogWorkSettings());
        put(OAData::SETTINGS_SURVEY, files.GetSurveySettings());
        put(OAData::SETTINGS_OMBREL_MONITOR, files.GetOmbrelMonitorSettings());
        put(OAData::SETTINGS_OIS, files.GetOisSettings());
        put(OAData::SETTINGS_TIP_CALIB, files.GetTipCalibSettings());
        put(OAData::SETTINGS_FONCTIONALITY, files.GetFonctionalitySettings());
        put(OAData::SETTINGS_TARGETS_TRACKING, files.GetTargetsTrackingSettings());
        put(OAData::SETTINGS_IMAGE_PREVIEW, files.GetImagePreviewSettings());
        put(OAData::SETTINGS_AUTO_MEASURE, files.GetAutoMeasureSettings());
        // Saving comes before applying: an error while a group is being applied does not keep the
        // new values from being saved.
        _pSettings->saveSettings();
        sendAndConsiderAllSettings();
    } catch (const std::exception& e) {
        LOG4CPLUS_ERROR(conductorLogger(), "Parameter file not applied: " << e.what());
    } catch (...) {
        // Catches what is not derived from `std::exception`, so that nothing thrown while loading
        // or applying leaves the method.
        LOG4CPLUS_ERROR(conductorLogger(), "Parameter file not applied: unknown error");
    }
}

// Takes over what the sensor itself determines: the calibrated volume goes to the volume checker,
// the time base and its limits to the camera group. That group is stored and sent, but not applied
// to the hardware here. Throws if no sensor data are known.
void OACtrl::handleOmbrelSensorProperties()
{
    SCOPE_TRACE(trace, conductorLogger(), "Detector::handleOmbrelSensorProperties()");
    const SensorDesc desc = knownSensor(_pGearHub);
    _volumeChecker.initVolume(desc.getCalibVolume());
    auto group =
        readSettingsGroup<CameraProcessingSettings>(*this, OAData::SETTINGS_CAMERA_PROCESSING);
    try {
        const boost::shared_ptr<grabMaster::GrabMaster> grabber = _pGearHub->getVideoGrabber();
        // Both cameras must offer the time base; the values are then read from camera 0 and stand
        // for both.
        const bool available = grabber && grabber->cam(su::Camera0).isShutterTimeBaseAvailable() &&
                               grabber->cam(su::Camera1).isShutterTimeBaseAvailable();
        IEEE1394Camera* cam = available ? &grabber->cam(su::Camera0) : nullptr;
        // Without the feature, minimum, maximum and current value all become 20, which leaves a
        // range of a single value. With it, a maximum of 0.001 s is stored as 1000.
        group._nSTBMax = cam ? toMicroseconds(cam->getShutterTimeBaseMax()) : 20;
        group._nSTBMin = cam ? toMicroseconds(cam->getShutterTimeBaseMin()) : 20;
        group._nShutterTimeBase = cam ? toMicroseconds(cam->getShutterTimeBase()) : 20;
    } catch (const Error& e) {
        LOG4CPLUS_ERROR(conductorLogger(), "during handleOmbrelSensorProperties : " << e.what());
    }
    // Also done after a camera error, with the fields read until then changed and the rest as they
    // were in the store.
    _pSettings->setSettings(OAData::SETTINGS_CAMERA_PROCESSING, &group);
    sendGroup(*_pSettingsCoder, *_pSettings, OAData::SETTINGS_CAMERA_PROCESSING);
}

// Matches the settings to the connected sensor. Another hardware id than the stored one updates
// the store for it and sends and applies all the groups; the same id applies only the camera
// processing group again. Throws without sensor data or store.
void OACtrl::updateParametersFromSensor()
{
    SCOPE_TRACE(trace, conductorLogger(), "Detector::updateParametersFromSensor()");
    const SensorDesc desc = knownSensor(_pGearHub);
    if (!_pSettings) CONDUCTOR_THROW("no settings store");
    const unsigned product = desc.getProduct();
    // The id is the model name followed by the hardware version: product 1 with version 3 gives
    // "Quillet3". Products 2 and 3 share a name and so share ids. A product of 5 or more has no
    // name here, and its id is the version alone, "3".
    std::string id =
        product < sizeof kModelNames / sizeof kModelNames[0] ? kModelNames[product] : "";
    id += std::to_string(static_cast<unsigned>(desc.getHdwVersion()));
    if (id != _pSettings->getHdwId()) {
        // The store must be updated before anything is sent, since the sending and the applying
        // both read the groups from it.
        _pSettings->updateSettings(id);
        sendAndConsiderAllSettings();
        _pSettingsCoder->onModified(!_pSettings->areSettingsModified());
    } else {
        considerSettings(OAData::SETTINGS_CAMERA_PROCESSING);
    }
}
