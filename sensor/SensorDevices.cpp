/*
 * Drives the hardware life of a stereo sensor through a few flags. The handle* calls and
 * setVideoType are open only while _bCreated is false; createHandledHdw closes them and clearHdw
 * opens them again. createGrabMaster makes the acquisition control, which needs created hardware,
 * handled video, cameras that match the description and no stand-by. The description and camera
 * data passed there are kept, so a later found event can build the control without the caller.
 * Events of the discovery device end at the video callback when one is set.
 */
#include "sensor/SensorDevices.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <stdexcept>

#include "acquisition/grabmaster/GrabMaster.h"
#include "correction/residual_mesh/RegularMesh.h"
#include "sensor/CamData.h"
#include "sensor/SensorDataCoder.h"
#include "sensor/SensorDesc.h"
#include "sensor/SensorLogger.h"
#include "sensor/VideoDevice.h"

namespace {

constexpr char kSensorDevicesSource[] = "SensorDevices";

// The line comes from the caller's __LINE__, so the Error points at the refused operation and not
// at this helper.
[[noreturn]] void sensorDevicesRaise(int line, const std::string& message)
{
    throw Error(line, kSensorDevicesSource, message, &g_sensorLogger, 40000);
}

void sensorDevicesTrace(const std::string& text)
{
    LOG4CPLUS_TRACE(g_sensorLogger, text);
}

const char* sensorDevicesFlag(bool b)
{
    return b ? "1" : "0";
}

void sensorDevicesSaveMesh(const boost::shared_ptr<rc::RegularMesh>& mesh, const std::string& file)
{
    // The exception ends up in the catch of saveResiduals, which stops there: with camera 0's V
    // mesh missing, its U file is written and both files of camera 1 are skipped.
    if (!mesh) throw std::runtime_error("no residual mesh for " + file);
    mesh->save(file);
}

}  // namespace

SensorDevices::SensorDevices() = default;
SensorDevices::SensorDevices(const SensorDevices& other) = default;
SensorDevices& SensorDevices::operator=(const SensorDevices& other) = default;

SensorDevices::~SensorDevices()
{
    // The control uses the cameras of the discovery device's server.
    _pGrabMaster.reset();
}

void SensorDevices::setHandled(std::uint32_t part, bool on, const char* refusal)
{
    // The handled parts are frozen while hardware exists, because clearVideo and createGrabMaster
    // decide by the same bits that createHandledHdw used.
    if (_bCreated) sensorDevicesRaise(__LINE__, refusal);
    if (on)
        _nHandled |= part;
    else
        _nHandled &= ~part;
}

void SensorDevices::handleData(bool on)
{
    setHandled(kData, on, "SensorDevices::handleData Cannot handle data once hdw created");
}

void SensorDevices::handleTrig(bool on)
{
    setHandled(kTrig, on, "SensorDevices::handleTrig Cannot handle data once hdw created");
}

void SensorDevices::handleTemperature(bool on)
{
    setHandled(kTemperature, on,
               "SensorDevices::handleTemperature Cannot handle data once hdw created");
}

void SensorDevices::handleVideo(bool on, boost::shared_ptr<DeviceHandlerCB> cb)
{
    // This comes first so that a refusal leaves the callback and the video type as they were.
    setHandled(kVideo, on, "SensorDevices::handleVideo Cannot handle data once hdw created");
    if (on) {
        _pVideoCB = cb;
    } else {
        // An undefined type is the only one setVideoType accepts while video is not handled, so
        // dropping video must also drop the type.
        _eVideoType = UndefinedVS;
        _pVideoCB.reset();
    }
}

void SensorDevices::setVideoType(VideoServerType type)
{
    if (_bCreated)
        sensorDevicesRaise(__LINE__,
                           "SensorDevices::setVideoType Cannot handle data once hdw created");
    if (type == NbVideoServerTypes)
        sensorDevicesRaise(__LINE__, "SensorDevices::setVideoType(NbVideoServerTypes)");
    // Both sides must agree: a real type needs handled video, and UndefinedVS needs video not
    // handled. So handleVideo(true, cb) has to come before setVideoType with a real type.
    if ((type != UndefinedVS) != isVideoHandled())
        sensorDevicesRaise(__LINE__,
                           "SensorDevices::setVideoType(" + std::to_string(static_cast<int>(type)) +
                               ") while handled is " + sensorDevicesFlag(isVideoHandled()));
    _eVideoType = type;
}

void SensorDevices::setDataPath(std::string path)
{
    // No check of _bCreated here: the path is read only when a file name is built, so it may
    // change at any time.
    _sDataPath = std::move(path);
}

void SensorDevices::standBy()
{
    sensorDevicesTrace("SensorDevices::standBy");
    // An existing control is kept; the flag only stops createGrabMaster from making a new one.
    _bStandBy = true;
}

// Makes no control by itself. One appears at the next createGrabMaster call or the next found
// event.
void SensorDevices::wakeUp()
{
    sensorDevicesTrace("SensorDevices::wakeUp");
    _bStandBy = false;
}

void SensorDevices::createHandledHdw()
{
    sensorDevicesTrace("SensorDevices::createHandledHdw");
    if (_bCreated)
        sensorDevicesRaise(__LINE__,
                           "SensorDevices::createHandledHdw Cannot create hdw when not cleared");
    // Set before clearVideo, which raises while the flag is false. If a later step throws, the
    // flag stays set and clearHdw has to run before another attempt.
    _bCreated = true;
    if (!isVideoHandled()) return;
    sensorDevicesTrace("SensorDevices::createHandledHdw video handled");
    clearVideo();
    sensorDevicesTrace("SensorDevices::createHandledHdw clearVideo done");
    _pVideoDevice.reset(new VideoDevice);
    sensorDevicesTrace("SensorDevices::createHandledHdw VideoDevice created");
    // The type and the callback are in place before the device creates its own hardware, so events
    // it sends from then on reach the on* operations.
    _pVideoDevice->setVideoType(_eVideoType);
    sensorDevicesTrace("SensorDevices::createHandledHdw VideoDevice type set");
    boost::shared_ptr<DeviceHandlerCB> cb(new SensorDevicesVideoCB(*this));
    sensorDevicesTrace("SensorDevices::createHandledHdw VideoDeviceCB created");
    _pVideoDevice->setCB(cb);
    sensorDevicesTrace("SensorDevices::createHandledHdw VideoDeviceCB set");
    _pVideoDevice->createHandledHdw();
    sensorDevicesTrace("SensorDevices::createHandledHdw VideoDevice Hdw handled");
}

// Without a stored description the result is a default CamGUID. Any camera number other than 0
// means camera 1.
su::CamGUID SensorDevices::describedGuid(unsigned int camera) const
{
    if (!_pSensorDesc) return su::CamGUID();
    return camGuidOf(*_pSensorDesc, camera == 0 ? CamIdx0 : CamIdx1);
}

void SensorDevices::createGrabMaster(const SensorDesc& desc, const CamData& cam0,
                                     const CamData& cam1)
{
    sensorDevicesTrace("SensorDevices::createGrabMaster");
    if (!_bCreated)
        sensorDevicesRaise(__LINE__,
                           "SensorDevices::createGrabMaster Cannot create when hdw not created");
    if (!isVideoHandled())
        sensorDevicesRaise(__LINE__,
                           "SensorDevices::createGrabMaster Cannot when video not handled");
    // Stored before the cameras are checked: if they are not found yet, or the sensor is in
    // stand-by, onVideoDeviceFound later starts from these copies.
    _pSensorDesc.reset(new SensorDesc(desc));
    _pCamData[0].reset(new CamData(cam0));
    _pCamData[1].reset(new CamData(cam1));
    const su::CamGUID g0 = describedGuid(0), g1 = describedGuid(1);
    // Order counts here but not in checkVideoDevice. With a control made for (A, B) and a
    // description now naming (B, A), the control is dropped, the found cameras still match, and a
    // new control is made for (B, A).
    if (_pGrabMaster && !checkACGuids(g0, g1)) clearVideo();
    if (checkVideoDevice()) {
        // A control that survived the check above already has the right cameras, so it is bound to
        // the found ones and not rebuilt. An Error from this call goes to the caller, while
        // onVideoDeviceFound logs it.
        if (_pGrabMaster) {
            _pGrabMaster->onVideoDevicesRetrieved();
            return;
        }
        if (_bStandBy) return;
        LOG4CPLUS_WARN(g_sensorLogger, "SensorDevices::createGrabMaster with "
                                           << g0.to_string() << " and " << g1.to_string());
        try {
            _pGrabMaster = grabMaster::GrabMaster::createStereoGrabMaster(g0, g1);
        } catch (const Error& e) {
            // After this _pGrabMaster is still null, which is how onVideoDeviceFound recognises
            // the failure.
            LOG4CPLUS_ERROR(g_sensorLogger, " createGrabMaster " << e.what());
            setError(kVideoError);
            _nVideoError = 2;
            if (_pVideoCB) _pVideoCB->onDeviceError();
        }
    } else if (_pVideoDevice && _pVideoDevice->isDeviceAvailable() && _pVideoCB) {
        setError(kVideoError);
        _nVideoError = 1;
        _pVideoCB->onDeviceError();
    }
}

bool SensorDevices::checkACGuids(su::CamGUID g0, su::CamGUID g1) const
{
    return _pGrabMaster && _pGrabMaster->getCamGUID(su::Camera0) == g0 &&
           _pGrabMaster->getCamGUID(su::Camera1) == g1;
}

bool SensorDevices::checkVideoDevice()
{
    sensorDevicesTrace("SensorDevices::checkVideoDevice");
    const su::CamGUID g0 = describedGuid(0), g1 = describedGuid(1);
    // No device yet is a normal state and returns without a log entry; only a pair that differs
    // from the description is logged as an error.
    if (!_pVideoDevice || !_pVideoDevice->isDeviceAvailable()) return false;
    su::CamGUID f0, f1;
    _pVideoDevice->getCameraGuids(f0, f1);
    if ((f0 == g0 && f1 == g1) || (f0 == g1 && f1 == g0)) return true;
    LOG4CPLUS_ERROR(g_sensorLogger, "Video available ("
                                        << f0.to_string() << ", " << f1.to_string()
                                        << "but not compatible with Sensor Description 0= "
                                        << g0.to_string() << " 1 = " << g1.to_string());
    return false;
}

void SensorDevices::clearVideo()
{
    sensorDevicesTrace("SensorDevices::clearVideo");
    if (!_bCreated)
        sensorDevicesRaise(__LINE__,
                           "SensorDevices::clearVideo Cannot clear video when not created");
    // The discovery device stays, so a new control can be made without another createHandledHdw.
    if (isVideoHandled()) _pGrabMaster.reset();
}

void SensorDevices::clearHdw()
{
    sensorDevicesTrace("SensorDevices::clearHdw");
    try {
        // Raises when nothing was created; catching it lets clearHdw be called in any state. The
        // control must go before the discovery device, whose cameras it uses.
        clearVideo();
    } catch (const Error&) {
        LOG4CPLUS_ERROR(g_sensorLogger, "SensorDevices::clearHdw in clearVideo()");
    }
    _pVideoDevice.reset();
    // The handled parts, the video type, the description and the camera data are kept, so
    // createHandledHdw can follow directly.
    _bCreated = false;
}

void SensorDevices::readAll()
{
    if (!isDataHandled())
        sensorDevicesRaise(__LINE__, "SensorDevices::readAll Cannot when data is not handled");
    if (!_pSensorDataCoder)
        sensorDevicesRaise(__LINE__,
                           "SensorDevices::readAll Cannot when SensorDataCoder not defined");
    _pSensorDataCoder->readAll();
}

bool SensorDevices::isVideoAvailable() const
{
    if (!isVideoHandled() || !_bCreated) return false;
    // In stand-by a missing control is expected, and the discovery device alone decides. Outside
    // stand-by a missing control means no video.
    if (!_bStandBy && !_pGrabMaster) return false;
    if (!_pVideoDevice || !_pVideoDevice->isDeviceAvailable()) return false;
    if (!_pGrabMaster) return true;
    // Both cameras are always asked.
    const bool cam0 = _pGrabMaster->testCameraCommunication(su::Camera0);
    const bool cam1 = _pGrabMaster->testCameraCommunication(su::Camera1);
    return cam0 && cam1;
}

void SensorDevices::onVideoDeviceFound(bool found)
{
    sensorDevicesTrace(std::string("SensorDevices::onVideoDeviceFound ") +
                       sensorDevicesFlag(found));
    // First find after a createGrabMaster call that could not finish: the stored description and
    // camera data stand in for the caller's arguments.
    if (found && _pSensorDesc && _pCamData[0] && _pCamData[1] && !_pGrabMaster) {
        // Copies: createGrabMaster replaces the stored ones.
        const SensorDesc desc = *_pSensorDesc;
        const CamData cam0 = *_pCamData[0];
        const CamData cam1 = *_pCamData[1];
        createGrabMaster(desc, cam0, cam1);
        // A failure was reported through onDeviceError already.
        if (!_bStandBy && !_pGrabMaster) return;
    } else if (found && _pGrabMaster && checkVideoDevice()) {
        // The search made the camera objects anew: the control binds to them.
        try {
            _pGrabMaster->onVideoDevicesRetrieved();
        } catch (const Error& e) {
            LOG4CPLUS_ERROR(g_sensorLogger, " onVideoDevicesRetrieved " << e.what());
        }
    }
    // Also reached in stand-by without a control, and after a failed rebinding, which is only
    // logged.
    if (_pVideoCB) _pVideoCB->onDeviceFound(found);
}

void SensorDevices::onVideoDeviceReset(bool ok)
{
    sensorDevicesTrace(std::string("SensorDevices::onVideoDeviceReset ") + sensorDevicesFlag(ok));
    if (_pVideoCB) _pVideoCB->onDeviceReset(ok);
}

void SensorDevices::onVideoDeviceTested(bool ok)
{
    sensorDevicesTrace(std::string("SensorDevices::onVideoDeviceTested ") + sensorDevicesFlag(ok));
    if (_pVideoCB) _pVideoCB->onDeviceTested(ok);
}

void SensorDevices::onVideoDeviceError()
{
    sensorDevicesTrace("SensorDevices::onVideoDeviceError");
    if (_pVideoCB) _pVideoCB->onDeviceError();
}

std::string SensorDevices::buildResidualName(const std::string& a, const std::string& b) const
{
    // With data path "d", a = "12" and b = "U" the result is "d/C12U.rmc". The slash is added even
    // if the path already ends in one.
    return _sDataPath + "/C" + a + b + ".rmc";
}

void SensorDevices::saveResiduals() const
{
    sensorDevicesTrace("SensorDevices::saveResiduals");
    // The one failure the caller sees as an exception; whatever goes wrong inside the try block is
    // only logged.
    if (!_pSensorDataCoder)
        sensorDevicesRaise(
            __LINE__, "SensorDevices::saveResiduals Cannot save when SensorDataCoder not defined");
    try {
        const SensorDesc& desc = _pSensorDataCoder->getSensorDescription();
        const std::string t0 = camGuidOf(desc, CamIdx0).to_string();
        const std::string t1 = camGuidOf(desc, CamIdx1).to_string();
        const CamData& cam0 = _pSensorDataCoder->getCameraData(CamIdx0);
        const CamData& cam1 = _pSensorDataCoder->getCameraData(CamIdx1);
        sensorDevicesSaveMesh(cam0.getResidualMeshU(), buildResidualName(t0, "U"));
        sensorDevicesSaveMesh(cam0.getResidualMeshV(), buildResidualName(t0, "V"));
        sensorDevicesSaveMesh(cam1.getResidualMeshU(), buildResidualName(t1, "U"));
        sensorDevicesSaveMesh(cam1.getResidualMeshV(), buildResidualName(t1, "V"));
    } catch (...) {
        LOG4CPLUS_ERROR(g_sensorLogger, "SensorDevices::saveResiduals");
    }
}
