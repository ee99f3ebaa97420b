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

// The central controller: answers the application-control requests, keeps
// the running action and its module, and receives the events of the
// devices, the probe and the system monitor. Server main thread only.
class OACtrl : public oapm::Action, public OmbrelMonitorCB, public oisa::UtoOACB {
public:
    // A row of the action table: makes the module of an action, or refuses
    // (empty pointer). Without a row an action is refused as not ready.
    using ModuleMaker = std::function<boost::shared_ptr<oapm::Action>(OACtrl&)>;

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
    void killMainAction(OAData::Actions action);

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
    void onWarming(int) override {}

    // oisa::UtoOACB
    void onIdentify(const std::string& name, std::string version) override;
    void onResetSensor() override {}
    void onShutdownServer() override;
    void onAction(OAData::Actions action) override;
    void onReqMode(OAData::OmbrelMode mode) override { setMeasureAction(mode); }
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
    // Adds a row to the action table.
    void setModuleMaker(OAData::Actions action, ModuleMaker maker);

protected:
    void onTemperatureCompBaseCancelled();
    // Installs the scale bars of an unpacked bundle (name -> its folder) and
    // sends the reloaded settings.
    void handleSBData(std::map<std::string, std::string>& scaleBars);

private:
    void endMainAction();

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
    ModuleMaker _makers[16];
};
