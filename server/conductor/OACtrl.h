#pragma once

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "comm/doortalk/OAData.h"
#include "comm/doortalk/StatusData.h"
#include "comm/doortalk/UtoOACB.h"
#include "detection/CameraAdaptation.h"
#include "detection/VolumeChecker.h"
#include "frame/Action.h"
#include "frame/OmbrelMonitor.h"

class AppSettings;
class CameraProcessingSettings;
class GearHub;
class LogDlg;
class OmbrelDetection;
class RBCoordSystem;
class StiffsetDB;
namespace oadi {
class CommServer;
class Coder;
}
namespace oisa {
class OAForUDoorCoder;
class StatusForUDoorCoder;
class SettingsForUDoorCoder;
class TipDBForUDoorCoder;
class StiffsetDBForUDoorCoder;
class ProbeForUDoorCoder;
class StatusToUCB;
class SettingsToUCB;
class TipDBToUCB;
class StiffsetDBToUCB;
}  // namespace oisa

// Seconds to whole microseconds, halves up; above 65 535 clamped (logged).
std::uint16_t toMicroseconds(float seconds);

// The central controller: answers the application-control requests, keeps
// the running action and its module, and receives the events of the
// devices, the probe and the system monitor. Server main thread only.
class OACtrl : public oapm::Action, public OmbrelMonitorCB, public oisa::UtoOACB {
public:
    // A row of the module table: how the module of an action (or of a
    // measure mode) is made, handed to its door and re-initialised. An
    // action without a row is refused as not ready.
    struct ModuleRow {
        using CoderPtr = boost::shared_ptr<oadi::Coder>;
        using ModulePtr = boost::shared_ptr<oapm::Action>;
        // The server-side coder of the module's service.
        std::function<CoderPtr()> makeCoder;
        // Reads the module's settings groups, constructs it on the coder and
        // makes its post-construction calls. `trajectoryFile` is the tip
        // position calibration's file (empty for the other actions).
        std::function<ModulePtr(OACtrl&, const CoderPtr&, const std::string& trajectoryFile)>
            makeModule;
        // Gives the module to the coder's door as its request handler.
        std::function<void(const ModulePtr&, const CoderPtr&)> attach;
        // Re-initialises the running module with settings read afresh.
        std::function<void(OACtrl&, oapm::Action&, const std::string& trajectoryFile)>
            changeSettings;
        // Measure modules only: stops the measurement logger (called whatever
        // the mode, from the row of mode 0) and acknowledges after the reset.
        std::function<void()> stopLogger;
        std::function<void(oapm::Action&)> acknowledge;
    };

    OACtrl(boost::shared_ptr<AppSettings> settings, boost::shared_ptr<GearHub> gearHub,
           boost::shared_ptr<oadi::CommServer> server,
           boost::shared_ptr<oisa::OAForUDoorCoder> oaCoder);
    // Releases the running module's callbacks first.
    ~OACtrl() override;
    OACtrl(const OACtrl&) = delete;
    OACtrl& operator=(const OACtrl&) = delete;

    // Coders already registered stay on the previous server.
    void setServer(boost::shared_ptr<oadi::CommServer> server);

    void setShutdownFunction(std::function<void()> function);
    // Titles the window with text 4 of the library's text domain.
    void setConsole(boost::shared_ptr<LogDlg> console);
    void clearWindows();

    boost::shared_ptr<RBProbe> getProbe() const { return _pProbe; }
    boost::shared_ptr<StiffsetDB> getStiffsetDb() const { return _pStiffsetDb; }
    // The service coders seen as their events interfaces: a call sends.
    boost::shared_ptr<oisa::StatusToUCB> statusComm() const;
    boost::shared_ptr<oisa::SettingsToUCB> settingsComm() const;
    boost::shared_ptr<oisa::TipDBToUCB> tipDBComm() const;
    boost::shared_ptr<oisa::StiffsetDBToUCB> rbDBComm() const;
    boost::shared_ptr<RBCoordSystem> getRefFrame() const { return _pRefFrame; }
    boost::shared_ptr<AppSettings> settings() const { return _pSettings; }
    boost::shared_ptr<oadi::CommServer> server() const { return _pServer; }
    // Ends the main action, then starts `nextAction` or else measuring.
    void killMainAction(OAData::Actions nextAction);
    // Re-initialises the running module when it is `action`.
    void changeActionSettings(OAData::Actions action);

    bool isIdle() const;
    bool isTipActivationAllowed() const;
    void notifyAction() const;
    // The monitor's status to the clients when forced or changed since it
    // was last sent; then marked as sent.
    void notifyProbeStatus(bool bForce);
    void notifyProbeDetectStatus(bool bForce);
    void notifyCsStatus(bool bForce);
    void activateTipDetection();
    void considerSettings(OAData::SettingTypes type);
    StatusData::SensorStatus getSensorStatus();
    void fillBaseData();
    void setMeasureAction(OAData::OmbrelMode mode);

    // oapm::Action
    void onSensorFound() override;
    void onSensorFailed() override;
    void onSensorDataKnown(bool known) override;
    void onSensorDataSaved() override;
    void onSensorDataError() override;
    void onProbeStreamOpened(bool ok) override;
    void onVideoReady() override;
    void onVideoFailed() override;
    void onImages(grabMaster::GrabParams& params, const ImageSample& img0,
                  const ImageSample& img1) override;
    // Releases the application-control coder: no reply reaches a client after it.
    void clearCB(bool) override;
    void reset() override {}
    // Raises "pProbe.get() != NULL" for an empty pointer, changing nothing.
    void setProbe(boost::shared_ptr<RBProbe> probe) override;
    void removeProbe() override;

    // OmbrelMonitorCB
    void onTemperatureInfo() override;
    void onAdvice(OAData::OAMessages message, const std::string& text) override;
    void onRequire(OAData::OAMessages message, const std::string& text) override;
    void onWarming(int progress) override;

    // RBProbeCB
    void onLoadProbe() override;
    void onButton(unsigned long id, ButtonsStatus status, ButtonsEvents events) override;
    void onChangeProbe() override;
    void onNoProbe() override;
    void onLowBattery(unsigned long id, unsigned short percent) override;

    // oisa::UtoOACB
    void onIdentify(const std::string& name, std::string version) override;
    void onResetSensor() override {}
    void onShutdownServer() override;
    void onAction(OAData::Actions action) override;
    void onReqMode(OAData::OmbrelMode mode) override;
    void onGetRefFrame() override;
    void onSetFrequency(double fFreq) override;
    void onSetStandBy(bool bStandItBy) override;
    void onSetReferenceFrame(const std::string& rbId, bool dynamic) override;
    void onViewConsole(bool show) override;
    void onLogImages(bool on) override;
    void onRelay(std::string text) override;
    void onSetObjectToDetect(std::string sId, std::vector<double> coordinates, bool normals,
                             unsigned short minTargets, bool detect, bool remove) override;
    // Trajectories and data bundles, from a path the server reads.
    void onFile(const std::string& sFileName, int nSize, std::string data) override;

    // State, for the server object and the tests.
    OAData::Actions getCurrentAction() const { return _eMainAction; }
    OAData::OmbrelMode getMode() const { return _eMode; }
    StatusData::SensorStatus getSensorState() const { return _eSensorStatus; }
    boost::shared_ptr<oapm::Action> getMainAction() const { return _pMainAction; }
    // Runs `module` as the current action; `coder` is its service's coder,
    // registered on the server door by the caller.
    void setMainAction(OAData::Actions action, boost::shared_ptr<oapm::Action> module,
                       boost::shared_ptr<oadi::Coder> coder = nullptr);
    // Rows of the module table: actions 1-6 and 9, and the measure modes.
    void setActionRow(OAData::Actions action, ModuleRow row);
    void setMeasureRow(OAData::OmbrelMode mode, ModuleRow row);

    // What the rows give the modules they make.
    boost::shared_ptr<GearHub> getGearHub() const { return _pGearHub; }
    OmbrelDetection& detection() const { return *_pDetection; }
    VolumeChecker& volumeChecker() { return _volumeChecker; }
    std::set<std::string>& objectsToDetect() { return _setObjectsToDetect; }

protected:
    void onTemperatureCompBaseCancelled();
    // Once the sensor's data are known; they use its sensor data coder.
    void handleOmbrelSensorSettings();
    void handleOmbrelSensorProperties();
    void updateParametersFromSensor();
    // Takes over every group of a binary settings archive; a failure is logged.
    void handleIniFile(std::string& sIniFile);
    // Installs the scale bars of an unpacked bundle (name -> its folder) and
    // sends the reloaded settings.
    void handleSBData(std::map<std::string, std::string>& scaleBars);

private:
    // The rows the server offers (the modules' units add theirs there).
    void addModuleRows();
    // Rows of the tip position and direction calibrations.
    void addTipCalibRows();
    const ModuleRow* actionRow(int action) const;
    void createModule(OAData::Actions action, const ModuleRow& row);
    // Message 9 to `dest` alone (kNoDestination: every client).
    void replyAction(OAData::Actions action, OAData::Accept accept, unsigned int dest);
    void undoModule(OAData::Actions action);
    void endMeasureModule();
    void restoreDefaultShutter();
    std::string tipTrajectoryFile(bool atCreation) const;
    // Camera steps shared by the sensor settings and the camera-processing group.
    void applyShutterTimeBases(const CameraProcessingSettings& group);
    void applyAdaptationTimeBases();
    void applyDefaultExposures(CameraProcessingSettings& group);
    void applyDefaultStreaming();
    // Sends every settings group to the client and takes each one over.
    void sendAndConsiderAllSettings();

    std::uint16_t _nMeanGreyLevel = 200;
    CameraAdaptation _cam0Adaptation;
    CameraAdaptation _cam1Adaptation;
    StatusData::SensorStatus _eSensorStatus = StatusData::SensorStatusInitial;
    std::function<void()> _pShutdownFunction;
    VolumeChecker _volumeChecker;
    boost::shared_ptr<oadi::CommServer> _pServer;
    boost::shared_ptr<StiffsetDB> _pStiffsetDb;
    boost::shared_ptr<RBCoordSystem> _pRefFrame;
    boost::shared_ptr<AppSettings> _pSettings;
    boost::shared_ptr<oapm::Action> _pMainAction;
    OAData::Actions _eMainAction = OAData::NoAction;
    OAData::OmbrelMode _eMode = OAData::ProbeMeasure;
    boost::shared_ptr<oadi::Coder> _pMainCoder;
    // The connection that asked for the running action (1-6, 9) and the one
    // that asked for the reflector mode; 0xffff: none.
    unsigned int _nActionRequester = 0xffff;
    unsigned int _nReflectorRequester = 0xffff;
    boost::shared_ptr<oisa::StatusForUDoorCoder> _pStatusCoder;
    boost::shared_ptr<oisa::SettingsForUDoorCoder> _pSettingsCoder;
    boost::shared_ptr<oisa::TipDBForUDoorCoder> _pTipDBCoder;
    boost::shared_ptr<oisa::StiffsetDBForUDoorCoder> _pRbDBCoder;
    boost::shared_ptr<oisa::ProbeForUDoorCoder> _pProbeCoder;
    boost::shared_ptr<oisa::OAForUDoorCoder> _pOACoder;
    boost::shared_ptr<LogDlg> _pConsole;
    boost::shared_ptr<OmbrelDetection> _pDetection;
    std::set<std::string> _setObjectsToDetect;
    boost::posix_time::ptime _tLastWarmData;
    ModuleRow _actionRows[10];
    ModuleRow _measureRows[2];
};
