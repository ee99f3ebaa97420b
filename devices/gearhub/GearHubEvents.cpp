// The device-event handlers of GearHub and the adapters that call them.

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <map>

#include "acquisition/grabmaster/GrabParams.h"
#include "devices/gearhub/GearHub.h"
#include "devices/gearhub/GearHubAdapters.h"
#include "devices/gearhub/GearHubCB.h"
#include "devices/gearhub/GearHubLogger.h"
#include "devices/probe/ProbeDevices.h"
#include "platform/hwgate/TemperatureGrabber.h"
#include "platform/win/Window.h"
#include "sensor/SensorDataCoder.h"
#include "sensor/SensorDevices.h"
#include "sensor/VideoDevice.h"

// A failing step never goes back to the device that reported.
template <class F>
void GearHub::guarded(const char* handler, F step)
{
    // Work done before a throw stays done, as nothing is rolled back; the steps after it are
    // skipped. Exceptions not derived from std::exception are not caught here.
    try {
        step();
    } catch (const std::exception& e) {
        LOG4CPLUS_ERROR(g_gearHubLogger, handler << " failed: " << errorMessage(e));
    }
}

// Resets a video device that still counts as available and searches for one that does not. The
// answer arrives in onSensorDeviceReset or onSensorDeviceFound with the video flag set.
void GearHub::recoverVideo()
{
    const boost::shared_ptr<SensorDevices> device = videoRoleDevice();
    const boost::shared_ptr<VideoDevice> video = device ? device->getVideoDevice()
                                                        : boost::shared_ptr<VideoDevice>();
    // Without a video device the recovery ends here: nothing is searched for and no timer is
    // armed.
    if (!video) return;
    if (device->isVideoAvailable())
        video->resetDevice();
    else
        video->findDevice();
}

namespace {

// The log throttle in retryVideoLater counts retries, not time: 60 retries of 1000 ms make its
// minute. Another delay here changes how often the warning is written.
constexpr unsigned int kVideoRetryMs = 1000;

// The hubs waiting for a camera search, by timer id (timers of the thread
// that runs the hub).
std::map<win::UINT_PTR, GearHub*>& videoRetries()
{
    // The map stores plain pointers and owns no hub, so an entry has to be gone before its hub is.
    // cancelVideoRetry removes it.
    static std::map<win::UINT_PTR, GearHub*> hubs;
    return hubs;
}

}  // namespace

// Reads the error code of the sensor device that has the video role, not of its video device.
// Without such a device the code is 0 and the text reads "video device error 0".
std::string GearHub::videoErrorReason() const
{
    const boost::shared_ptr<SensorDevices> device = videoRoleDevice();
    const int error = device ? device->getError() : 0;
    if (error == SensorDevices::kVideoError)
        return "cameras found do not match the sensor description, or their acquisition "
               "control could not be made";
    return "video device error " + std::to_string(error);
}

void GearHub::retryVideoLater(const std::string& reason)
{
    // One attempt at a time: while a timer is pending, further failures return here, so a burst of
    // them gives one retry and the first reason stays in the status.
    if (_nVideoRetryTimer) return;
    // With a null window SetTimer ignores the id passed in and returns a new one, which is the
    // only key to this timer. The callback is a plain function without a hub, so it uses that id
    // to find the hub in the map.
    _nVideoRetryTimer = win::SetTimer(nullptr, 0, kVideoRetryMs, &GearHub::onVideoRetry);
    if (!_nVideoRetryTimer) {
        LOG4CPLUS_ERROR(g_gearHubLogger, "video retry not armed: " << reason);
        return;
    }
    videoRetries()[_nVideoRetryTimer] = this;
    // Counted after the timer is armed, so a failed SetTimer does not add to it. cancelVideoRetry
    // leaves the count alone, and it runs on from one retry to the next.
    ++_nVideoRetries;
    // Built at each armed retry, though logged at counts 1, 61, 121 and so on, so the status stays
    // current between log lines.
    _sVideoStatus = "video retry " + std::to_string(_nVideoRetries) + " in " +
                    std::to_string(kVideoRetryMs) + " ms: " + reason;
    // The first retry and one a minute after it are logged.
    if (_nVideoRetries % 60 == 1) LOG4CPLUS_WARN(g_gearHubLogger, _sVideoStatus);
}

// May be called with no timer pending. The id is cleared last because both steps before it need
// it, and it must be cleared, since retryVideoLater arms nothing while it is nonzero.
void GearHub::cancelVideoRetry()
{
    if (!_nVideoRetryTimer) return;
    win::KillTimer(nullptr, _nVideoRetryTimer);
    videoRetries().erase(_nVideoRetryTimer);
    _nVideoRetryTimer = 0;
}

void GearHub::onVideoRetry(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD)
{
    const auto it = videoRetries().find(id);
    // KillTimer does not remove a timer message that is already queued. Such a late call finds no
    // entry for its id and is dropped.
    if (it == videoRetries().end()) return;
    // Taken before the cancel, which erases the entry and leaves the iterator invalid.
    GearHub& hub = *it->second;
    // A Win32 timer repeats until killed, so this makes it fire once. It also frees the id before
    // the recovery runs, so a failure reported during recoverVideo can arm the next retry.
    hub.cancelVideoRetry();
    hub.guarded("onVideoRetry", [&hub] { hub.recoverVideo(); });
}

void GearHub::onSensorDeviceFound(bool ok, SensorDeviceTypes t, bool v)
{
    LOG4CPLUS_DEBUG(g_gearHubLogger, "onSensorDeviceFound " << ok << " type " << t << " video " << v);
    guarded("onSensorDeviceFound", [&] {
        // The first-generation probe is searched for after each answer of its sensor, found or
        // not, and before the sensor's own steps.
        if (t == SDTMk1 && !v && _pPDTMk1) _pPDTMk1->findDevice();
        sensorFound(ok, t, v);
    });
}

// Common path for a device that is ready: a successful reset or test enters here as found, so the
// steps run again for a device already known. Only onSensorDeviceFound can bring ok false. The
// order is coder and grabber, residual names, receiver and stored data, then the start of
// acquisition.
void GearHub::sensorFound(bool ok, SensorDeviceTypes t, bool v)
{
    const boost::shared_ptr<SensorDevices> device = getSD(t);
    if (ok && !v && device) {
        // Data and temperature roles may lie with one device or with two, so each is tested
        // separately.
        if (t == _eSensorDataType) {
            const boost::shared_ptr<SensorDataCoder> coder = device->getSensorDataCoder();
            if (coder) {
                _pSensorDataCoder = coder;
                coder->setCB(_pCoderCB);
            } else {
                LOG4CPLUS_WARN(g_gearHubLogger,
                               "onSensorDeviceFound sensor found without a sensor data coder");
            }
        }
        if (t == _eSensorTemperatureGrabberType) {
            const boost::shared_ptr<TemperatureGrabber> grabber = device->getTemperatureGrabber();
            // The grabber gets a receiver of its own, with the video flag false, so that its reads
            // reach onTemperatureRead with this device's type.
            if (grabber) grabber->setCB(boost::shared_ptr<TemperatureGrabberCB>(new ODDHCB(*this, t, false)));
        }
    }
    // Looked up by role and not taken from t: the device reporting now may be neither the video
    // nor the data device, and either of the two may arrive last.
    const boost::shared_ptr<SensorDevices> videoRole = videoRoleDevice();
    const boost::shared_ptr<VideoDevice> video =
        videoRole ? videoRole->getVideoDevice() : boost::shared_ptr<VideoDevice>();
    const boost::shared_ptr<SensorDevices> dataRole = getSD(_eSensorDataType);
    // Needs both devices and the coder, because the names are built by the data device from the
    // camera GUIDs and stored in the coder. An unchanged video device is skipped. This stands
    // before readAll below, so within one call the names are set before a read starts.
    if (ok && video && video->isDeviceAvailable() && dataRole && dataRole->isDeviceAvailable() &&
        _pSensorDataCoder && video->hasDeviceChanged()) {
        su::CamGUID guid[2];
        video->getCameraGuids(guid[0], guid[1]);
        for (const su::CamGUID& g : guid) {
            const std::string text = g.to_string();
            _pSensorDataCoder->setDefaultResiduals(g, dataRole->buildResidualName("U", text),
                                                   dataRole->buildResidualName("V", text));
        }
    }
    // The receiver is told first, then the search starts again at once, without the pause that
    // video gets. The return keeps a missing sensor from reaching the acquisition check.
    if (!v && !ok) {
        if (_pCB) _pCB->onSensorFailed();
        if (device) device->findDevice();
        return;
    }
    if (!v && ok) {
        if (_pCB) _pCB->onSensorFound();
        // Temperatures gathered from another device must not mix with those of this one. After a
        // reset or test of the same device they are kept.
        if (device && device->hasDeviceChanged() && t == _eSensorTemperatureGrabberType) {
            resetTemperatureData(0);
            resetTemperatureData(1);
        }
        if (device && t == _eSensorDataType) {
            // Reads when the device is new or when no read has completed yet. The flag is cleared
            // before readAll and set in onAllSensorDataRed, so after a failed read the next found,
            // reset or passed test reads again.
            if (device->hasDeviceChanged() || !_bSensorDataKnown) {
                _bSensorDataKnown = false;
                if (device->getSensorDataCoder())
                    device->readAll();
                else
                    LOG4CPLUS_WARN(g_gearHubLogger, "onSensorDeviceFound no stored data to read");
            } else if (_pCB) {
                _pCB->onSensorDataKnown(false);
            }
        }
    }
    if (v && !ok) {
        // Waits for the timer, since a search started here could fail and come straight back,
        // looping without pause while the cameras are unplugged.
        if (video) retryVideoLater("cameras not found");
        return;
    }
    const boost::shared_ptr<SensorDevices> trigRole = getSD(_eSensorTrigType);
    const boost::shared_ptr<SensorDevices> tempRole = getSD(_eSensorTemperatureGrabberType);
    // Acquisition needs the devices of all four roles and the coder. Every arrival that gets this
    // far repeats the check, so the last one to become available starts it. With video and data
    // ready but the trigger device absent, nothing is started yet.
    if (video && video->isDeviceAvailable() && dataRole && dataRole->isDeviceAvailable() &&
        trigRole && trigRole->isDeviceAvailable() && tempRole && tempRole->isDeviceAvailable() &&
        _pSensorDataCoder)
        resetVideoAcq();
}

void GearHub::onSensorDeviceReset(bool ok, SensorDeviceTypes t, bool v)
{
    LOG4CPLUS_DEBUG(g_gearHubLogger, "onSensorDeviceReset " << ok << " type " << t << " video " << v);
    guarded("onSensorDeviceReset", [&] {
        if (t == SDTMk1 && !v && _pPDTMk1) _pPDTMk1->resetDevice();
        if (v) {
            if (ok) {
                // Goes straight to the acquisition, without the role checks that sensorFound
                // makes.
                resetVideoAcq();
            } else {
                const boost::shared_ptr<SensorDevices> device = videoRoleDevice();
                // Searches at once; if that fails too, sensorFound arms the retry timer, so the
                // pause comes one step later.
                if (device && device->getVideoDevice()) device->getVideoDevice()->findDevice();
            }
        } else if (ok) {
            // Treated as found, which connects the coder and grabber again and repeats the
            // acquisition check.
            sensorFound(true, t, false);
        } else if (const boost::shared_ptr<SensorDevices> device = getSD(t)) {
            device->findDevice();
        }
    });
}

// Middle step of the recovery of a sensor: an error asks for a test, a failed test for a reset, a
// failed reset for a search. Success at any step leads back into sensorFound.
void GearHub::onSensorDeviceTested(bool ok, SensorDeviceTypes t, bool v)
{
    LOG4CPLUS_DEBUG(g_gearHubLogger, "onSensorDeviceTested " << ok << " type " << t << " video " << v);
    guarded("onSensorDeviceTested", [&] {
        if (t == SDTMk1 && !v && _pPDTMk1) _pPDTMk1->testDevice();
        if (v) {
            if (ok) {
                resetVideoAcq();
            } else {
                // The receiver hears of the failure before the recovery can bring any new event.
                if (_pCB) _pCB->onVideoFailed();
                recoverVideo();
            }
        } else if (ok) {
            sensorFound(true, t, false);
        } else if (const boost::shared_ptr<SensorDevices> device = getSD(t)) {
            device->resetDevice();
        }
    });
}

void GearHub::onSensorDeviceError(SensorDeviceTypes t, bool v)
{
    LOG4CPLUS_DEBUG(g_gearHubLogger, "onSensorDeviceError type " << t << " video " << v);
    guarded("onSensorDeviceError", [&] {
        if (t == SDTMk1 && !v && _pPDTMk1) _pPDTMk1->testDevice();
        if (v) {
            if (_pCB) _pCB->onVideoFailed();
            // Video skips the test and waits for the timer, after which recoverVideo chooses reset
            // or search. The reason is read now because the device's error code may differ by the
            // time the timer fires.
            retryVideoLater(videoErrorReason());
        } else {
            if (_pCB) _pCB->onSensorFailed();
            if (const boost::shared_ptr<SensorDevices> device = getSD(t)) device->testDevice();
        }
    });
}

void GearHub::onTemperatureRead(SensorDeviceTypes t, bool ok)
{
    LOG4CPLUS_DEBUG(g_gearHubLogger, "onTemperatureRead type " << t << " " << ok);
    guarded("onTemperatureRead", [&] {
        if (ok) {
            // The callback carries no values, so both temperatures are fetched from the grabber
            // here. Without a grabber the read is dropped silently.
            const boost::shared_ptr<TemperatureGrabber> grabber = getTemperatureGrabber();
            if (!grabber) return;
            addTemperatureData(0, grabber->getTemperature(0));
            addTemperatureData(1, grabber->getTemperature(1));
        } else {
            // A failed read counts as a failed sensor and enters the same chain of test, reset and
            // search as a device error.
            if (_pCB) _pCB->onSensorFailed();
            if (const boost::shared_ptr<SensorDevices> device = getSD(t)) device->testDevice();
        }
    });
}

void GearHub::onProbeDeviceFound(bool ok, ProbeDeviceTypes t)
{
    LOG4CPLUS_DEBUG(g_gearHubLogger, "onProbeDeviceFound " << ok << " type " << t);
    guarded("onProbeDeviceFound", [&] {
        if (!ok) {
            if (const boost::shared_ptr<ProbeDevices> device = getPD(t)) device->findDevice();
        }
        // Both results are reported here. A failed reset or test is not; it just leads to the next
        // recovery step.
        if (_pCB) _pCB->onProbeStreamOpened(ok);
    });
}

void GearHub::onProbeDeviceReset(bool ok, ProbeDeviceTypes t)
{
    LOG4CPLUS_DEBUG(g_gearHubLogger, "onProbeDeviceReset " << ok << " type " << t);
    guarded("onProbeDeviceReset", [&] {
        if (ok) {
            if (_pCB) _pCB->onProbeStreamOpened(true);
        } else if (const boost::shared_ptr<ProbeDevices> device = getPD(t)) {
            // The receiver is not told of this failure; it hears the result of the search from
            // onProbeDeviceFound.
            device->findDevice();
        }
    });
}

void GearHub::onProbeDeviceTested(bool ok, ProbeDeviceTypes t)
{
    LOG4CPLUS_DEBUG(g_gearHubLogger, "onProbeDeviceTested " << ok << " type " << t);
    guarded("onProbeDeviceTested", [&] {
        if (ok) {
            if (_pCB) _pCB->onProbeStreamOpened(true);
        } else if (const boost::shared_ptr<ProbeDevices> device = getPD(t)) {
            device->resetDevice();
        }
    });
}

void GearHub::onProbeDeviceError(ProbeDeviceTypes t)
{
    LOG4CPLUS_DEBUG(g_gearHubLogger, "onProbeDeviceError type " << t);
    guarded("onProbeDeviceError", [&] {
        // The test is requested before the receiver hears that the stream is closed, the reverse
        // of the order used for sensors.
        if (const boost::shared_ptr<ProbeDevices> device = getPD(t)) device->testDevice();
        if (_pCB) _pCB->onProbeStreamOpened(false);
    });
}

void GearHub::onAllSensorDataRed(bool ok)
{
    LOG4CPLUS_DEBUG(g_gearHubLogger, "onAllSensorDataRed " << ok);
    guarded("onAllSensorDataRed", [&] {
        if (!ok) {
            // This handler has a guard of its own, so a failure inside it is logged under its own
            // name and does not reach the guard here.
            onSensorDataError();
            return;
        }
        // Set before the steps below, so it stays true if one of them throws. sensorFound then
        // takes the data of an unchanged device as known and does not read again.
        _bSensorDataKnown = true;
        resetVideoAcq();
        const boost::shared_ptr<TemperatureGrabber> grabber = getTemperatureGrabber();
        // The conversion is part of the sensor description, so it can be handed over once the
        // stored data has been read, not when the grabber is first found.
        if (grabber && _pSensorDataCoder)
            grabber->setTemperatureConversion(
                _pSensorDataCoder->getSensorDescription().getTemperatureConversion());
        checkTemperatureEnabled();
        changeReferenceTemperatures();
        // Comes last, so the receiver finds the conversion and the reference temperatures already
        // applied.
        if (_pCB) _pCB->onSensorDataKnown(true);
    });
}

void GearHub::onSensorDataSaved(bool ok)
{
    LOG4CPLUS_DEBUG(g_gearHubLogger, "onSensorDataSaved " << ok);
    guarded("onSensorDataSaved", [&] {
        if (!ok) {
            onSensorDataError();
            return;
        }
        // As after a read, the reference temperatures are renewed before the receiver is told.
        changeReferenceTemperatures();
        if (_pCB) _pCB->onSensorDataSaved();
    });
}

// Reached from the coder's own error and from a failed read or save. It leaves _bSensorDataKnown
// alone: a failed save forces no new read, while a read started by sensorFound has already cleared
// the flag.
void GearHub::onSensorDataError()
{
    LOG4CPLUS_DEBUG(g_gearHubLogger, "onSensorDataError");
    guarded("onSensorDataError", [&] {
        if (_pCB) _pCB->onSensorDataError();
        // A passed test leads back through sensorFound, which starts the read again if the data is
        // still not known.
        if (const boost::shared_ptr<SensorDevices> device = getSD(_eSensorDataType))
            device->testDevice();
    });
}

void GearHub::onImages(const grabMaster::GrabParams& params, const ImageSample& img0,
                       const ImageSample& img1)
{
    LOG4CPLUS_DEBUG(g_gearHubLogger, "onImages");
    guarded("onImages", [&] {
        // The copy lives for this call, so a receiver that needs the parameters later has to keep
        // its own.
        grabMaster::GrabParams copy(params);
        if (_pCB) _pCB->onImages(copy, img0, img1);
    });
}

// Recovers at once, unlike a video device error, which waits for the timer. The parameters and
// images are not used.
void GearHub::onGrabError(const grabMaster::GrabParams&, const ImageSample&, const ImageSample&,
                          grabMaster::GrabErrorKind error, const std::string& description)
{
    LOG4CPLUS_DEBUG(g_gearHubLogger, "onGrabError " << error << " desc " << description);
    guarded("onGrabError", [&] {
        if (_pCB) _pCB->onVideoFailed();
        recoverVideo();
    });
}

void GearHub::onFrameRate(double rate)
{
    LOG4CPLUS_INFO(g_gearHubLogger, "Frame rate " << rate);
}

// Adapters ------------------------------------------------------------------

void ODDHCB::onDeviceFound(bool ok) { _hub.onSensorDeviceFound(ok, _eType, _bVideo); }
void ODDHCB::onDeviceReset(bool ok) { _hub.onSensorDeviceReset(ok, _eType, _bVideo); }
void ODDHCB::onDeviceTested(bool ok) { _hub.onSensorDeviceTested(ok, _eType, _bVideo); }
void ODDHCB::onDeviceError() { _hub.onSensorDeviceError(_eType, _bVideo); }
void ODDHCB::onTemperatureRead(bool ok) { _hub.onTemperatureRead(_eType, ok); }

void OPDCB::onDeviceFound(bool ok) { _hub.onProbeDeviceFound(ok, _eType); }
void OPDCB::onDeviceReset(bool ok) { _hub.onProbeDeviceReset(ok, _eType); }
void OPDCB::onDeviceTested(bool ok) { _hub.onProbeDeviceTested(ok, _eType); }
void OPDCB::onDeviceError() { _hub.onProbeDeviceError(_eType); }

void ODDCCB::onAllRed(bool ok) { _hub.onAllSensorDataRed(ok); }
void ODDCCB::onSaved(bool ok) { _hub.onSensorDataSaved(ok); }
void ODDCCB::onError() { _hub.onSensorDataError(); }

void ODACCB::onCorruptImg(const grabMaster::GrabParams& p, const ImageSample& i)
{
    _hub.onCorruptImg(p, i);
}
void ODACCB::onCorruptImg(const grabMaster::GrabParams& p, const ImageSample& i0,
                          const ImageSample& i1)
{
    _hub.onCorruptImg(p, i0, i1);
}
void ODACCB::onGrabbed(const grabMaster::GrabParams& p, const ImageSample& i)
{
    _hub.onGrabbed(p, i);
}
void ODACCB::onGrabbed(const grabMaster::GrabParams& p, const ImageSample& i0,
                       const ImageSample& i1)
{
    // A grabbed pair is delivered as images, so both pair callbacks end in the same hub handler,
    // while a single grabbed image has a handler of its own.
    _hub.onImages(p, i0, i1);
}
void ODACCB::onImage(const grabMaster::GrabParams& p, const ImageSample& i) { _hub.onImage(p, i); }
void ODACCB::onGrabError(const grabMaster::GrabParams& p, const ImageSample& i0,
                         const ImageSample& i1, grabMaster::GrabErrorKind error,
                         const std::string& description)
{
    _hub.onGrabError(p, i0, i1, error, description);
}
void ODACCB::onGrabError(const grabMaster::GrabParams& p, const ImageSample& i,
                         grabMaster::GrabErrorKind error, const std::string& description)
{
    _hub.onGrabError(p, i, error, description);
}
void ODACCB::onImages(const grabMaster::GrabParams& p, const ImageSample& i0,
                      const ImageSample& i1)
{
    _hub.onImages(p, i0, i1);
}
void ODACCB::onFrameRate(double rate) { _hub.onFrameRate(rate); }
