/*
 * Stands between the device manager, the client's services and the module of the current main
 * action. Device events come in through the handlers, which update the sensor status or the
 * detection as the event requires, report to the client through the coders and pass the event on
 * to the module, if there is one. setMainAction swaps that module, and notifyAction tells the
 * client about it. The five coders made in the constructor are called untested, while the server,
 * settings, device manager and application-control coder may be null and are tested before use.
 */
#include "server/conductor/OACtrl.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/make_shared.hpp>
#include <memory>
#include <sstream>

#include "acquisition/grabmaster/CamVideoCfg.h"
#include "acquisition/grabmaster/GrabMaster.h"
#include "cameras/IEEE1394Camera.h"
#include "comm/doortalk/OAForUDoorCoder.h"
#include "comm/doortalk/ProbeForUDoorCoder.h"
#include "comm/doortalk/SettingsForUDoorCoder.h"
#include "comm/doortalk/StatusForUDoorCoder.h"
#include "comm/doortalk/StiffsetDBForUDoorCoder.h"
#include "comm/doortalk/TipDBForUDoorCoder.h"
#include "comm/oadi/CommServer.h"
#include "detection/OmbrelDetection.h"
#include "devices/gearhub/GearHub.h"
#include "frame/RBCoordSystem.h"
#include "frame/StiffsetDB.h"
#include "server/conductor/AppSettings.h"
#include "server/conductor/ConductorLog.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/OAUtoSettingsCB.h"
#include "server/conductor/OAUtoStatusCB.h"
#include "server/conductor/OAUtoStiffsetDBCB.h"
#include "server/conductor/OAUtoTipDBCB.h"
#include "server/conductor/OmbrelSurvey.h"
#include "settings/CameraProcessingSettings.h"
#include "sensor/SensorDataCoder.h"
#include "sensor/SensorDesc.h"
#include "support/admin/WendrixProductReg.h"
#include "support/lang/TxtData.h"
#include "ui/components/tools/LogDlg.h"

#undef CONDUCTOR_SOURCE
#define CONDUCTOR_SOURCE "OACtrl"

namespace {

// Names are compared whole and with their case, so "polyworks" does not pass for "PolyWorks".
const char* const kClientNames[] = {"PowerInspect", "MetrologXG", "MicrologXG",
                                    "SorlaneInspection", "Inca3D", "Polygonia",
                                    "PolyWorks", "OSP", ""};

}  // namespace

OACtrl::OACtrl(boost::shared_ptr<AppSettings> settings, boost::shared_ptr<GearHub> gearHub,
               boost::shared_ptr<oadi::CommServer> server,
               boost::shared_ptr<oisa::OAForUDoorCoder> oaCoder)
    : oapm::Action(std::move(gearHub)), _pServer(std::move(server)), _pSettings(std::move(settings))
{
    // A database that does not load stays as loaded: empty or in part. Without
    // its folder there is none, and the controller still serves the rest.
    try {
        // The pointer is set before load runs, so a failing load leaves the object in place, while
        // a failing StiffsetDB constructor leaves the pointer null. Only Error and its subclasses
        // are caught; other exceptions leave the controller's constructor.
        _pStiffsetDb = boost::make_shared<StiffsetDB>(_pSettings ? _pSettings->getStiffsetDBPath()
                                                                 : std::string());
        _pStiffsetDb->load();
    } catch (const Error& e) {
        LOG4CPLUS_ERROR(conductorLogger(), "no rigid-body database: " << e.what());
    }

    _pStatusCoder = boost::make_shared<oisa::StatusForUDoorCoder>();
    _pSettingsCoder = boost::make_shared<oisa::SettingsForUDoorCoder>();
    _pTipDBCoder = boost::make_shared<oisa::TipDBForUDoorCoder>();
    _pRbDBCoder = boost::make_shared<oisa::StiffsetDBForUDoorCoder>();
    _pProbeCoder = boost::make_shared<oisa::ProbeForUDoorCoder>();
    // Without a server the coders still exist and are only left unregistered, which lets the event
    // handlers use them without a test.
    if (_pServer) {
        _pServer->addCoder(_pStatusCoder, _pServer, -1);
        _pServer->addCoder(_pSettingsCoder, _pServer, -1);
        _pServer->addCoder(_pTipDBCoder, _pServer, -1);
        _pServer->addCoder(_pRbDBCoder, _pServer, -1);
        _pServer->addCoder(_pProbeCoder, _pServer, -1);
    }
    // The doors own the handlers; the probe-button service only sends.
    _pStatusCoder->setCallback(boost::make_shared<OAUtoStatusCB>(*this));
    // Like the status handler above, these are made on a plain reference to the controller, which
    // does not keep it alive: they must not be called once it is gone.
    _pSettingsCoder->setCallback(boost::make_shared<OAUtoSettingsCB>(*this));
    _pTipDBCoder->setCallback(boost::make_shared<OAUtoTipDBCB>(*this));
    _pRbDBCoder->setCallback(boost::make_shared<OAUtoStiffsetDBCB>(*this));

    _pOACoder = std::move(oaCoder);
    _eMainAction = OAData::NoAction;
    _pRefFrame = boost::make_shared<RBCoordSystem>();
    if (_pSettings) _pSettings->logSettings();

    // The two images' blobs and sub-pixel centres on the engine's two
    // workers: the same results, in the same order, off the main thread.
    _pDetection = boost::make_shared<OmbrelDetection>(_volumeChecker, _cam0Adaptation,
                                                      _cam1Adaptation, true);
    _pDetection->setImageLogPath(OmbrelSurvey::getInstance().getDetectionDirPath());
    addModuleRows();
}

OACtrl::~OACtrl()
{
    // The module's coder stays on the door: the server object removes them all.
    // The module goes before the detection and the names it was made on.
    if (_pMainAction) {
        // clearCB makes the module let go of its coder; resetting the two pointers alone would
        // leave module and coder holding each other.
        _pMainAction->clearCB(false);
        _pMainCoder.reset();
        _pMainAction.reset();
    }
}

void OACtrl::setServer(boost::shared_ptr<oadi::CommServer> server) { _pServer = std::move(server); }

void OACtrl::setProbe(boost::shared_ptr<RBProbe> probe)
{
    oapm::Action::setProbe(std::move(probe));
    // The argument may be empty after the move, so the module gets the pointer that the base
    // keeps.
    if (_pMainAction) _pMainAction->setProbe(_pProbe);
}

// The coder that takes the client's requests is also the sender: this and the next three methods
// hand out the same objects as sending interfaces.
boost::shared_ptr<oisa::StatusToUCB> OACtrl::statusComm() const { return _pStatusCoder; }

boost::shared_ptr<oisa::SettingsToUCB> OACtrl::settingsComm() const { return _pSettingsCoder; }

boost::shared_ptr<oisa::TipDBToUCB> OACtrl::tipDBComm() const { return _pTipDBCoder; }

boost::shared_ptr<oisa::StiffsetDBToUCB> OACtrl::rbDBComm() const { return _pRbDBCoder; }

void OACtrl::setShutdownFunction(std::function<void()> function)
{
    _pShutdownFunction = std::move(function);
}

void OACtrl::setConsole(boost::shared_ptr<LogDlg> console)
{
    _pConsole = std::move(console);
    if (_pConsole) _pConsole->setTitleBarText(TxtData::getInstance().getDomainText(g_textDomain, 4));
}

void OACtrl::clearWindows() { _pConsole.reset(); }

// After this, notifyAction, onVideoReady and onIdentify no longer report through the
// application-control coder. The flag makes no difference.
void OACtrl::clearCB(bool) { _pOACoder.reset(); }

// Only swaps the module and records the action; the client learns of it from notifyAction. Passing
// the current module again keeps its link to its coder.
void OACtrl::setMainAction(OAData::Actions action, boost::shared_ptr<oapm::Action> module,
                           boost::shared_ptr<oadi::Coder> coder)
{
    // A module replaced here lets go of its coder, which holds it back.
    if (_pMainAction && _pMainAction != module) _pMainAction->clearCB(false);
    _eMainAction = action;
    _pMainAction = std::move(module);
    _pMainCoder = std::move(coder);
}

// Measuring counts as idle, like having no action; every other action makes this false.
bool OACtrl::isIdle() const
{
    return _eMainAction == OAData::NoAction || _eMainAction == OAData::Measure;
}

bool OACtrl::isTipActivationAllowed() const
{
    return _eMainAction != OAData::TipPosCalib && _eMainAction != OAData::TipDirCalib &&
           _eMainAction != OAData::RBEdit;
}

// Sends the mode before the action. The status is -1 except for a stereo calibration with a
// module: measuring goes out as Measure with -1, the calibration with whatever getStatus returns.
void OACtrl::notifyAction() const
{
    int status = -1;
    if (_eMainAction == OAData::StereoCalib && _pMainAction) status = _pMainAction->getStatus();
    if (!_pOACoder) return;
    _pOACoder->onModeSet(_eMode);
    _pOACoder->onInfoAction(_eMainAction, status);
}

void OACtrl::removeProbe()
{
    oapm::Action::removeProbe();
    if (_pMainAction) _pMainAction->removeProbe();
}

// Restarts the module through its reset, for the four actions listed; an action of another kind is
// left running as it is.
void OACtrl::activateTipDetection()
{
    if (!_pMainAction) return;
    switch (_eMainAction) {
    case OAData::TipPosCalib:
    case OAData::TipDirCalib:
    case OAData::Measure:
    case OAData::ImagePreview:
        _pMainAction->reset();
        break;
    default:
        break;
    }
}

void OACtrl::onSensorFound()
{
    _eSensorStatus = StatusData::SensorFound;
    _pStatusCoder->onSensorStatus(getSensorStatus());
}

void OACtrl::onSensorFailed()
{
    LOG4CPLUS_TRACE(conductorLogger(), "OACtrl::onSensorFailed ");
    _eSensorStatus = StatusData::SensorFailed;
    _pStatusCoder->onSensorStatus(getSensorStatus());
    // The client is told first and the module last, so whatever the module sends in answer follows
    // the status.
    if (_pMainAction) _pMainAction->onSensorFailed();
}

// Takes new sensor data into use. The module is told first, so the detection has not yet been
// given the new data while the module's handler runs. Without a device manager or sensor data, the
// checksum and the detection are not updated here, but the temperature report and fillBaseData
// still run.
void OACtrl::onSensorDataSaved()
{
    if (_pMainAction) _pMainAction->onSensorDataSaved();
    OmbrelMonitor& monitor = OmbrelMonitor::getInstance();
    monitor.setTxTypeCompatible(true);
    const boost::shared_ptr<SensorDataCoder> sdc =
        _pGearHub ? _pGearHub->getSDC() : boost::shared_ptr<SensorDataCoder>();
    if (sdc) monitor.setUserTxTrajChecksum(sdc->getSensorDescription().getTrajectoryChecksum());
    onTemperatureInfo();
    if (sdc) {
        const SensorDesc& desc = sdc->getSensorDescription();
        log4cplus::Logger logger = conductorLogger();
        // The text is built only when it will be logged. The separator goes before each value but
        // the first.
        if (logger.isEnabledFor(log4cplus::DEBUG_LOG_LEVEL)) {
            const boost::array<double, 6> tx = desc.getUserTx();
            std::ostringstream line;
            line << "Saved User Tx is ";
            for (std::size_t i = 0; i < tx.size(); ++i) line << (i ? " , " : "") << tx[i];
            LOG4CPLUS_DEBUG(logger, line.str());
        }
        // The sensor and both cameras go in before checkData and initAllIsSet, which would
        // otherwise run on a mix of old and new data.
        _pDetection->setSensor(desc);
        _pDetection->setCamData(CamIdx0, sdc->getCameraData(CamIdx0));
        _pDetection->setCamData(CamIdx1, sdc->getCameraData(CamIdx1));
        _pDetection->checkData(desc);
        _pDetection->initAllIsSet();
    }
    fillBaseData();
}

// Unlike onSensorDataSaved, this hands nothing to the detection, which keeps whatever data it had.
void OACtrl::onSensorDataError()
{
    if (_pMainAction) _pMainAction->onSensorDataError();
    OmbrelMonitor::getInstance().setTxTypeCompatible(true);
    onTemperatureInfo();
    _eSensorStatus = StatusData::SensorDataError;
    _pStatusCoder->onSensorStatus(getSensorStatus());
}

void OACtrl::onVideoReady()
{
    LOG4CPLUS_TRACE(conductorLogger(), "onVideoReady ");
    // Here the status is asked for and stored back, where the failure handlers store a fixed value
    // first.
    const StatusData::SensorStatus s = getSensorStatus();
    _eSensorStatus = s;
    _pStatusCoder->onSensorStatus(s);
    const boost::shared_ptr<grabMaster::GrabMaster> grabber =
        _pGearHub ? _pGearHub->getVideoGrabber() : boost::shared_ptr<grabMaster::GrabMaster>();
    if (grabber && _pOACoder) {
        const grabMaster::CamVideoCfg& cfg = grabber->getDefaultStreamingParams().camVideoCfg(su::Camera0);
        // The rate comes from Camera0 alone. If the configuration ignores the frame rate, the
        // camera's own rate counts, provided that feature is available and enabled; otherwise the
        // configured rate counts, if enabled. A configured and enabled 15 gives 15; an ignored
        // rate with the camera's feature off gives 0.
        double frequency = 0.0;
        if (cfg.isFrameRateIgnored()) {
            const IEEE1394Camera& cam = grabber->cam(su::Camera0);
            if (cam.isFrameRateFeatureAvailable() && cam.isFrameRateFeatureEnabled())
                frequency = cam.getFrameRate();
        } else if (cfg.isFrameRateEnabled()) {
            frequency = cfg.getFrameRate();
        }
        _pOACoder->onFrequencySet(frequency);
    }
    // Comes last, so that the status and the frequency are sent before the module acts.
    if (_pMainAction) _pMainAction->onVideoReady();
}

void OACtrl::onVideoFailed()
{
    LOG4CPLUS_TRACE(conductorLogger(), "onGrabError ");
    _eSensorStatus = StatusData::SensorVideoFailed;
    _pStatusCoder->onSensorStatus(getSensorStatus());
    if (_pMainAction) _pMainAction->onVideoFailed();
}

void OACtrl::onTemperatureCompBaseCancelled()
{
    LOG4CPLUS_TRACE(conductorLogger(), "onTemperatureCompBaseCancelled ");
    onAdvice(static_cast<OAData::OAMessages>(2), "");
    if (!_pSettings) return;
    CameraProcessingSettings group;
    // The whole group is read, one flag cleared and the group written back, so that the other
    // camera settings keep their values.
    _pSettings->getSettings(OAData::SETTINGS_CAMERA_PROCESSING, &group);
    group._bTemperatureUVComp = false;
    _pSettings->setSettings(OAData::SETTINGS_CAMERA_PROCESSING, &group);
    // The client gets the group as read back from the settings, not the local copy, so it sees
    // what the settings now hold.
    _pSettingsCoder->onSettings(OAData::SETTINGS_CAMERA_PROCESSING,
                                _pSettings->getSettings(OAData::SETTINGS_CAMERA_PROCESSING)->toString());
}

void OACtrl::onIdentify(const std::string& name, std::string version)
{
    bool accepted = false;
    for (const char* known : kClientNames) accepted = accepted || name == known;
    unsigned V = 0, R = 0, U = 0;
    if (_pSettings) _pSettings->getVRU(V, R, U);
    unsigned v = 0, r = 0, u = 0;
    admin::decodeVersion(version, v, r, u);
    // Compatible means that the server is at least as new as the client, compared number by
    // number. Server 5.2.1 takes client 5.1.9, since 2 > 1 decides before the last number is
    // looked at, but refuses 5.2.2. Without settings the server counts as 0.0.0.
    const bool compatible = V > v || (V == v && (R > r || (R == r && U >= u)));
    LOG4CPLUS_INFO(conductorLogger(), "Client Identification " << name << " active " << accepted
                                                               << " compatible " << compatible);
    if (!_pOACoder) return;
    // An unknown name is reported as error 2 whatever the version; error 1 means a known name with
    // a version newer than the server's.
    if (accepted && compatible)
        _pOACoder->onIdentify(true, IdentificationOk);
    else
        _pOACoder->onIdentify(false, static_cast<IdentificationError>(accepted ? 1 : 2));
}

void OACtrl::onShutdownServer()
{
    // First no new client: one that connects now would only see the server go.
    if (_pServer) _pServer->stopListening();
    LOG4CPLUS_WARN(conductorLogger(), "OACtrl::onShutdownServer()");
    // The action is switched before clearHdw, while the device manager still has its hardware.
    setMeasureAction(OAData::ProbeMeasure);
    if (_pGearHub) _pGearHub->clearHdw();
    // Comes last, after the listening and the hardware have been dealt with. The test is needed
    // because calling an empty std::function throws.
    if (_pShutdownFunction) _pShutdownFunction();
}
