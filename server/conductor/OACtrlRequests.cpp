#include <stdlib.h>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/filesystem.hpp>
#include <boost/shared_ptr.hpp>
#include <cmath>

#include "acquisition/grabmaster/CamVideoCfg.h"
#include "acquisition/grabmaster/GrabMaster.h"
#include "bodies/stiffset/Stiffset.h"
#include "cameras/IEEE1394Camera.h"
#include "comm/doortalk/OAForUDoorCoder.h"
#include "comm/doortalk/StatusForUDoorCoder.h"
#include "comm/doortalk/StiffsetDBForUDoorCoder.h"
#include "detection/OmbrelDetection.h"
#include "devices/gearhub/GearHub.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBCoordSystem.h"
#include "frame/StiffsetDB.h"
#include "platform/win/TempPath.h"
#include "sensor/KorvoData.h"
#include "server/conductor/AppSettings.h"
#include "server/conductor/ConductorLog.h"
#include "server/conductor/OACtrl.h"
#include "server/conductor/OmbrelSurvey.h"
#include "server/conductor/PathPolicy.h"
#include "support/tracer/ScopeTrace.h"
#include "support/admin/FileTools.h"
#include "ui/components/tools/LogDlg.h"

#undef CONDUCTOR_SOURCE
#define CONDUCTOR_SOURCE "OACtrl"

namespace {

// Camera 0's rate as the streaming parameters leave it: the camera's own
// when they ignore it, else theirs when enabled; 0.0 when none.
double frameRateInForce(grabMaster::GrabMaster& grabber)
{
    const grabMaster::CamVideoCfg& cfg =
        grabber.getDefaultStreamingParams().camVideoCfg(su::Camera0);
    if (cfg.isFrameRateIgnored()) {
        const IEEE1394Camera& cam = grabber.cam(su::Camera0);
        return cam.isFrameRateFeatureAvailable() && cam.isFrameRateFeatureEnabled()
                   ? cam.getFrameRate()
                   : 0.0;
    }
    return cfg.isFrameRateEnabled() ? cfg.getFrameRate() : 0.0;
}

OAData::SetDetectResult detectResult(int code)
{
    return static_cast<OAData::SetDetectResult>(code);
}

// Removes a folder with its content when the scope ends, however it ends.
class FolderGuard {
public:
    explicit FolderGuard(std::string folder) : _folder(std::move(folder)) {}
    ~FolderGuard()
    {
        boost::system::error_code ec;
        boost::filesystem::remove_all(_folder, ec);
        if (ec)
            LOG4CPLUS_ERROR(conductorLogger(),
                            "could not remove " << _folder << " : " << ec.message());
    }
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;

private:
    std::string _folder;
};

// A private work folder (mode 0700) under the temporary folder.
std::string makeWorkFolder()
{
    char temp[1024];
    const win::DWORD length = win::GetTempPathA(sizeof temp, temp);
    if (length == 0 || length >= sizeof temp) CONDUCTOR_THROW("Could not get Temp Path");
    std::string folder = std::string(temp) + "YUISDH-XXXXXX";
    if (!::mkdtemp(folder.data())) CONDUCTOR_THROW("Could not get Temp Path");
    return folder;
}

}  // namespace

void OACtrl::onGetRefFrame()
{
    if (_pOACoder)
        _pOACoder->onReferenceFrame(_pRefFrame->getRefId(), _pRefFrame->detectionRequired());
}

void OACtrl::onSetFrequency(double fFreq)
{
    SCOPE_TRACE(t_, conductorLogger(), "OACtrl::onSetFrequency(fFreq= " << fFreq << ")");
    const boost::shared_ptr<grabMaster::GrabMaster> grabber =
        _pGearHub ? _pGearHub->getVideoGrabber() : boost::shared_ptr<grabMaster::GrabMaster>();
    if (!grabber) {
        if (_pOACoder) _pOACoder->onFrequencySet(0.0);
        return;
    }
    if (_pGearHub->isVideoOk()) {
        const IEEE1394Camera& cam = grabber->cam(su::Camera0);
        const double lowest = cam.getFrameRateMin(), highest = cam.getFrameRateMax();
        double f = fFreq;
        if (lowest > f) f = lowest;
        if (highest < f) f = highest;
        // NaN passes neither bound and changes nothing.
        if (f >= lowest && f <= highest) {
            grabMaster::GrabParams params = grabber->getDefaultStreamingParams();
            params.camVideoCfg(su::Camera0).enableFrameRate(true);
            params.camVideoCfg(su::Camera0).setFrameRate(f);
            grabber->setDefaultStreamingParams(params);
        }
    }
    if (_pOACoder) _pOACoder->onFrequencySet(frameRateInForce(*grabber));
}

void OACtrl::onSetStandBy(bool bStandItBy)
{
    SCOPE_TRACE(t_, conductorLogger(), "OACtrl::onSetStandBy(bStandItBy= " << bStandItBy << ")");
    if (_pGearHub) {
        if (bStandItBy)
            _pGearHub->standBy();
        else
            _pGearHub->wakeUp();
    }
    const StatusData::SensorStatus st = getSensorStatus();
    _eSensorStatus = st;
    _pStatusCoder->onSensorStatus(st);
    if (bStandItBy && _pMainAction) _pMainAction->onVideoFailed();
}

void OACtrl::onSetReferenceFrame(const std::string& rbId, bool dynamic)
{
    SCOPE_TRACE(t_, conductorLogger(),
                "Detector::onSetReferenceFrame(rbId= " << rbId << ",dynamic= " << dynamic << ")");
    OmbrelMonitor& monitor = OmbrelMonitor::getInstance();
    if (rbId.empty()) {
        _pRefFrame->useSensorRef();
        monitor.setCSStatus(static_cast<StatusData::CSStatus>(0));
        if (_pOACoder)
            _pOACoder->onReferenceFrame(_pRefFrame->getRefId(), _pRefFrame->detectionRequired());
        if ((_eMainAction == OAData::Measure || _eMainAction == OAData::ImagePreview) &&
            _pMainAction)
            _pMainAction->reset();
        notifyCsStatus(true);
        return;
    }
    Rb::Stiffset body;
    const StiffsetDB::Result result =
        _pStiffsetDb ? _pStiffsetDb->getRB(rbId, body) : StiffsetDB::UnknownId;
    if (result != StiffsetDB::Success) {
        _pRbDBCoder->onStiffsetError(static_cast<OAData::DBResult>(result));
        notifyCsStatus(true);
        return;
    }
    _pRefFrame->setStiffset(body);
    monitor.setCSStatus(static_cast<StatusData::CSStatus>(4));
    _pRefFrame->detectIt(dynamic);
    const boost::shared_ptr<grabMaster::GrabMaster> grabber =
        _pGearHub ? _pGearHub->getVideoGrabber() : boost::shared_ptr<grabMaster::GrabMaster>();
    if (dynamic && grabber && _pGearHub->isSensorConnected() && _pGearHub->isVideoOk()) {
        grabMaster::GrabParams params = grabber->getDefaultStreamingParams();
        _pDetection->setDefaultShutter(params);
        if (_pDetection->shouldShutterChange()) {
            LOG4CPLUS_DEBUG(conductorLogger(), "setDefaultStreamingParams : default shutter");
            grabber->setDefaultStreamingParams(params);
        }
    }
    if ((_eMainAction == OAData::Measure || (_eMainAction == OAData::ImagePreview && dynamic)) &&
        _pMainAction)
        _pMainAction->reset();
    const bool detectionRequired = _pRefFrame->detectionRequired();
    if (_pOACoder) _pOACoder->onReferenceFrame(_pRefFrame->getRefId(), detectionRequired);
    // A static reference frame is located once, by its own action.
    if (!detectionRequired) onAction(static_cast<OAData::Actions>(4));
    notifyCsStatus(true);
}

namespace {

void superUserInfo(const boost::shared_ptr<oisa::OAForUDoorCoder>& coder,
                   const boost::shared_ptr<LogDlg>& console)
{
    if (!coder) return;
    coder->onSuperUserInfo(console && console->isVisible(), false,
                           OmbrelSurvey::getInstance().isItemLogStarted(OmbrelSurvey::IMAGES));
}

}  // namespace

void OACtrl::onViewConsole(bool show)
{
    if (_pConsole) {
        if (show)
            _pConsole->startLog();
        else
            _pConsole->stopLog();
        _pConsole->showIt(show);
    }
    superUserInfo(_pOACoder, _pConsole);
}

void OACtrl::onLogImages(bool on)
{
    LOG4CPLUS_TRACE(conductorLogger(), "                  images log : " << (on ? 1 : 0));
    if (on)
        OmbrelSurvey::getInstance().startItemLog(OmbrelSurvey::IMAGES);
    else
        OmbrelSurvey::getInstance().stopItemLog(OmbrelSurvey::IMAGES);
    superUserInfo(_pOACoder, _pConsole);
}

void OACtrl::onRelay(std::string text)
{
    if (_pOACoder) _pOACoder->onRelay(text);
}

void OACtrl::onSetObjectToDetect(std::string sId, std::vector<double> coordinates, bool normals,
                                 unsigned short minTargets, bool detect, bool remove)
{
    SCOPE_TRACE(t_, conductorLogger(), "Detector::onSetObjectToDetect(sId= " << sId << ",...)");
    const auto reply = [&](int code) {
        if (_pOACoder) _pOACoder->onObjectToDetectSet(sId, detect, detectResult(code));
    };
    const auto resetModule = [&] {
        if (_pMainAction) _pMainAction->reset();
    };
    const auto mark = [&] {
        if (detect)
            _setObjectsToDetect.insert(sId);
        else
            _setObjectsToDetect.erase(sId);
    };
    const std::size_t per = normals ? 7 : 3;
    const std::size_t n = coordinates.size();
    const std::size_t count = n / per;
    if (n % per != 0 || count == 1 || count == 2) return reply(3);
    const bool known = _pStiffsetDb && _pStiffsetDb->exist(sId);
    if (known && count > 0) return reply(remove && !detect ? 3 : 1);
    if (known) {
        if (detect && remove) return reply(3);
        if (detect || !remove) {
            mark();
            resetModule();
            return reply(0);
        }
        // Deleting: not while it is being detected.
        if (_setObjectsToDetect.count(sId)) return reply(3);
        const StiffsetDB::Result result = _pStiffsetDb->delRB(sId);
        reply(result != StiffsetDB::Success ? 4 : 0);
        _pRbDBCoder->onStiffsetDeleted(sId, static_cast<OAData::DBResult>(result));
        return;
    }
    if (count == 0) return reply(2);
    if (remove) {
        mark();
        resetModule();
        return reply(0);
    }
    // The id becomes the name of a rigid-body file.
    if (minTargets < 3 || minTargets > count || !conductor::isPlainFileName(sId)) return reply(3);
    Rb::Stiffset body(sId);
    for (std::size_t i = 0; i < count; ++i) {
        const double* v = coordinates.data() + per * i;
        if (normals)
            body.insertTarget(static_cast<int>(i), v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
        else
            body.insertTarget(static_cast<int>(i), v[0], v[1], v[2]);
    }
    body.setNbMinTargets(minTargets);
    body.setBestFitRmsThreshold(0.25);
    if (!_pStiffsetDb || _pStiffsetDb->addRB(body) != StiffsetDB::Success) return reply(4);
    _pRbDBCoder->onStiffsetCopied(sId, static_cast<unsigned>(body.getNbTargets()),
                                  static_cast<OAData::DBResult>(0), false);
    mark();
    resetModule();
    reply(0);
}

void OACtrl::onFile(const std::string& sFileName, int nSize, std::string)
{
    SCOPE_TRACE(t_, conductorLogger(),
                "Detector::onFile(sFileName= " << sFileName << ",nSize= " << nSize << ", ...)");
    const std::string ext = admin::getFileNameExtension(sFileName);
    const bool trajectory = ext == ".sbtj" || ext == ".tvtj";
    const bool bundle = ext == ".sbcf" || ext == ".bvcf" || ext == ".clcf";
    if (!trajectory && !bundle) return;
    // The client names a file the server reads.
    std::string source;
    try {
        if (_pSettings)
            source = conductor::checkClientPath(sFileName, conductor::clientPathRoots(*_pSettings),
                                                conductor::PathUse::Read);
    } catch (const Error&) {
        source.clear();
    }
    if (source.empty()) {
        LOG4CPLUS_ERROR(conductorLogger(), "Path refused : " << sFileName);
        return;
    }

    if (trajectory) {
        std::string leaf = admin::getFileLeaf(sFileName);
        if (!conductor::isPlainFileName(leaf)) {
            LOG4CPLUS_ERROR(conductorLogger(), "Refused trajectory name " << leaf);
            return;
        }
        // A probe trajectory keeps its own extension.
        const std::string target = ext == ".sbtj" ? _pSettings->buildSbTrajectoryPath(leaf)
                                                  : _pSettings->getTrajectoryPath() + "/" + leaf;
        if (admin::exist(target)) {
            const std::string backup = target + ".old";
            if (admin::exist(backup)) admin::eraseFile(backup);
            admin::renameFile(target, backup);
        }
        admin::copyFile(source, target);
        return;
    }

    const std::string work = makeWorkFolder();
    const FolderGuard guard(work);
    std::string date, camera0, camera1, parameterFile;
    std::map<std::string, std::string> stylusFiles, scaleBars;
    if (!readKorvoData(source, work, date, camera0, camera1, stylusFiles, scaleBars, parameterFile))
        return;
    if (ext == ".sbcf")
        handleSBData(scaleBars);
    else if (ext == ".clcf")
        handleIniFile(parameterFile);
}
