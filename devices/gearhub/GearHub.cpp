/*
 * Configures, builds, starts and tears down the sensor, probe and video devices behind one
 * GearHub, and answers queries about them. The setters record one variant per role; createHdwSteps
 * turns the roles into device objects, handler settings and a bit mask, then startDevices starts
 * them. clearHdw and the getters read the same role fields again to find the devices, so the roles
 * stay fixed while the hardware exists. Image acquisition is built separately by resetVideoAcq,
 * once the stored sensor data is known, and is rebuilt by standBy and wakeUp for the new state.
 */
#include "devices/gearhub/GearHub.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "acquisition/grabmaster/GrabMaster.h"
#include "acquisition/grabmaster/GrabParams.h"
#include "devices/gearhub/GearHubAdapters.h"
#include "devices/gearhub/GearHubCB.h"
#include "devices/gearhub/GearHubFactory.h"
#include "devices/gearhub/GearHubLogger.h"
#include "devices/probe/ProbeDevices.h"
#include "platform/hwgate/TemperatureGrabber.h"
#include "sensor/CamData.h"
#include "sensor/SensorDataCoder.h"
#include "sensor/SensorDesc.h"
#include "sensor/SensorDevices.h"
#include "sensor/VideoDevice.h"

namespace {

// The range test relies on the sensor variants being consecutive from SDTMk1 to SDTSimu; a new
// variant has to lie between them to be accepted by the setters and the video checks.
bool isSensorVariant(int type) { return type >= SDTMk1 && type <= SDTSimu; }
bool isProbeVariant(int type) { return type >= PDTMk1 && type <= PDTSimu; }

}  // namespace

GearHub::GearHub() : GearHub(boost::shared_ptr<GearHubFactory>(new GearHubDefaultFactory)) {}

GearHub::GearHub(boost::shared_ptr<GearHubFactory> factory)
    : _pCoderCB(new ODDCCB(*this)), _pFactory(factory)
{
    // Matches the default temperature role, SDTTalvik; setSensorTempType changes it along with the
    // variant.
    setResolution(0.5);
}

GearHub::GearHub(const GearHub& other) = default;
GearHub& GearHub::operator=(const GearHub& other) = default;
// Only the pending video retry needs explicit work, since the devices are held by shared pointers
// and are released with their last owner.
GearHub::~GearHub() { cancelVideoRetry(); }

// Configuration ---------------------------------------------------------

void GearHub::checkNotCreated(const char* operation) const
{
    // The operation name goes into the message, for example "GearHub::setVideoType hdw already
    // created". Roles are frozen because clearHdw works out from them which devices to release; a
    // role changed in between would make it look for the wrong variant.
    if (_bHdwCreated) GEARHUB_THROW(std::string("GearHub::") + operation + " hdw already created");
}

void GearHub::setSensorDataType(SensorDeviceTypes type)
{
    checkNotCreated("setSensorDataType");
    if (!isSensorVariant(type)) GEARHUB_THROW("GearHub::setSensorDataType bad type");
    _eSensorDataType = type;
}

void GearHub::setSensorTempType(SensorDeviceTypes type)
{
    checkNotCreated("setSensorTempType");
    if (!isSensorVariant(type)) GEARHUB_THROW("GearHub::setSensorTempType bad type");
    _eSensorTemperatureGrabberType = type;
    // The temperature resolution depends on the variant that reads it: 0.1 for SDTMk1 and 0.5 for
    // the others.
    setResolution(type == SDTMk1 ? 0.1 : 0.5);
}

void GearHub::setSensorTrigType(SensorDeviceTypes type)
{
    checkNotCreated("setSensorTrigType");
    if (!isSensorVariant(type)) GEARHUB_THROW("GearHub::setSensorTrigType bad type");
    _eSensorTrigType = type;
}

void GearHub::setVideoType(VideoDeviceTypes type, SensorDeviceTypes role)
{
    checkNotCreated("setVideoType");
    // A video role that no device can hold is refused with the type.
    if (type < VDTBcam || type > VDTNone || !isSensorVariant(role))
        GEARHUB_THROW("GearHub::setVideoType bad type");
    // The setter accepts types up to VDTNone, while createHdwSteps refuses those above VDTOther,
    // so a type stored here can still make createHdw fail.
    _eVideoType = type;
    _eVideoHandler = role;
}

void GearHub::setProbeDataType(ProbeDeviceTypes type)
{
    checkNotCreated("setProbeDataType");
    // PDTNone is valid here, unlike for the sensor roles: it leaves the role unhandled, and
    // createHdwSteps then skips handleData. getProbeDataDevices raises in that state, so callers
    // can ask isProbeDataHandled first.
    if (type < PDTMk1 || type > PDTNone) GEARHUB_THROW("GearHub::setProbeDataType bad type");
    _eProbeDataType = type;
}

void GearHub::setProbeUIType(ProbeDeviceTypes type)
{
    checkNotCreated("setProbeUIType");
    if (type < PDTMk1 || type > PDTNone) GEARHUB_THROW("GearHub::setProbeUIType bad type");
    _eProbeUIType = type;
}

void GearHub::setMk1Params(unsigned int port, unsigned char address)
{
    // These values are read only when createHdwSteps makes the Mk1 sensor device, so a call made
    // while the hardware exists takes effect at the next creation.
    _nMk1Port = port;
    _nMk1Address = address;
}

void GearHub::setTemperatureParams(unsigned int first, unsigned int second)
{
    // Seconds are stored as milliseconds, so 30 becomes 30000. With a 32-bit unsigned long the
    // largest value that does not wrap is 4294967 seconds.
    _nTemperaturePeriod[0] = first * 1000UL;
    _nTemperaturePeriod[1] = second * 1000UL;
    _bTemperatureParamsSet = true;
}

void GearHub::setCB(boost::shared_ptr<GearHubCB> cb) { _pCB = cb; }
void GearHub::clearCB() { _pCB.reset(); }
void GearHub::setGrabMode(GrabModes) {}

// Life cycle --------------------------------------------------------------

bool GearHub::usesSensor(SensorDeviceTypes type, bool withVideo) const
{
    // The video role is optional in the test because a device that holds nothing but that role is
    // treated differently from one with a data, temperature or trigger role, both on creation and
    // in clearHdw.
    return _eSensorDataType == type || _eSensorTemperatureGrabberType == type ||
           _eSensorTrigType == type || (withVideo && _eVideoHandler == type);
}

bool GearHub::usesProbe(ProbeDeviceTypes type) const
{
    return _eProbeDataType == type || _eProbeUIType == type;
}

void GearHub::createHdw()
{
    LOG4CPLUS_DEBUG(g_gearHubLogger, "createHdw");
    try {
        createHdwSteps();
    } catch (const Error& e) {
        clearHdw();
        _bHdwCreated = false;
        // Nothing is left half-made, not even a device holding only the
        // video role.
        _pSDTMk1.reset();
        _pSDTTalvik.reset();
        _pSDTSimu.reset();
        _pPDTMk1.reset();
        _pPDTTalvik.reset();
        _pPDTSimu.reset();
        throw Error(e);
    }
}

void GearHub::createHdwSteps()
{
    if (_bHdwCreated) GEARHUB_THROW("GearHub::createHdw hdw already created");
    // Set before the first device is made, because clearHdw returns at once while the flag is
    // false; a failure in any later step can then be taken down by createHdw.
    _bHdwCreated = true;
    // The Simu sensor device is made only for a data, temperature or trigger role. With the video
    // role alone, getSD would return a null pointer when the video type is set further down, so
    // the combination is refused first.
    if (_eVideoHandler == SDTSimu && !usesSensor(SDTSimu, false))
        GEARHUB_THROW("GearHub::createHdw no device for video role 2");
    // Bits 0x1, 0x2 and 0x4 stand for Mk1, Talvik and Simu. Data on Talvik with trigger on Mk1
    // gives 0x3. A Mk1 sensor device made only for a Mk1 probe gets no bit, so isSensorConnected
    // does not depend on it.
    if (usesSensor(SDTMk1, true)) _nSensorMask |= 0x1;

    // A Mk1 probe role also brings the Mk1 sensor device into being, even when no sensor role uses
    // it.
    if (usesSensor(SDTMk1, true) || usesProbe(PDTMk1)) {
        _pSDTMk1 = _pFactory->makeSensorDevice(SDTMk1);
        _pFactory->setMk1Params(*_pSDTMk1, _nMk1Port, _nMk1Address);
        // The last ODDHCB argument is true for events from the video device and false for those of
        // the sensor device itself, which startDevices registers. It tells the on* handlers which
        // of the two reported.
        _pSDTMk1->handleVideo(_eVideoHandler == SDTMk1,
                              boost::shared_ptr<DeviceHandlerCB>(new ODDHCB(*this, SDTMk1, true)));
    }
    if (usesProbe(PDTMk1)) {
        if (usesProbe(PDTTalvik))
            GEARHUB_THROW("Use of Talvik & Mk1 Probe devices are not compatible");
        _pPDTMk1 = _pFactory->makeProbeDevice(PDTMk1);
    }
    if (usesProbe(PDTSimu)) _pPDTSimu = _pFactory->makeProbeDevice(PDTSimu);
    if (usesSensor(SDTTalvik, true)) {
        _pSDTTalvik = _pFactory->makeSensorDevice(SDTTalvik);
        _pSDTTalvik->handleVideo(
            _eVideoHandler == SDTTalvik,
            boost::shared_ptr<DeviceHandlerCB>(new ODDHCB(*this, SDTTalvik, true)));
        _nSensorMask |= 0x2;
    }
    if (usesProbe(PDTTalvik)) {
        if (usesProbe(PDTMk1))
            GEARHUB_THROW("Use of Talvik & Mk1 Probe devices are not compatible");
        _pPDTTalvik = _pFactory->makeProbeDevice(PDTTalvik);
    }
    if (usesSensor(SDTSimu, false)) {
        _pSDTSimu = _pFactory->makeSensorDevice(SDTSimu);
        _pSDTSimu->handleVideo(_eVideoHandler == SDTSimu,
                               boost::shared_ptr<DeviceHandlerCB>(new ODDHCB(*this, SDTSimu, true)));
        _nSensorMask |= 0x4;
    }
    // One sensor role on Talvik is enough to refuse VDTBcam. With the default roles,
    // setVideoType(VDTBcam, SDTMk1) is accepted, but creation fails here because data, temperature
    // and trigger are still on Talvik.
    if (usesSensor(SDTTalvik, true) && _eVideoType == VDTBcam)
        GEARHUB_THROW("Use of Talvik device and BCAM video not compatible");
    if (isSensorVariant(_eVideoHandler)) {
        if (_eVideoType < VDTBcam || _eVideoType > VDTOther)
            GEARHUB_THROW("Video Server not implemented " + std::to_string(_eVideoType));
        getSD(_eVideoHandler)->setVideoType(static_cast<VideoServerType>(_eVideoType));
    }

    // The pointers can be used unchecked: each variant named by a role was made above, and a bad
    // id raises in getSD or getPD. Roles are handed out before startDevices, so each device knows
    // what it handles when it creates its hardware.
    getSD(_eSensorDataType)->handleData(true);
    getSD(_eSensorTemperatureGrabberType)->handleTemperature(true);
    getSD(_eSensorTrigType)->handleTrig(true);
    if (_eProbeDataType != PDTNone) getPD(_eProbeDataType)->handleData(true);
    if (_eProbeUIType != PDTNone) getPD(_eProbeUIType)->handleUI(true);
    startDevices();
}

void GearHub::startDevices()
{
    // Sensor devices are started before the probe devices. Each callback is registered before
    // findDevice, so that the result of the search has a receiver.
    const auto sensorCB = [this](SensorDeviceTypes t) {
        return boost::shared_ptr<DeviceHandlerCB>(new ODDHCB(*this, t, false));
    };
    const auto probeCB = [this](ProbeDeviceTypes t) {
        return boost::shared_ptr<DeviceHandlerCB>(new OPDCB(*this, t));
    };
    if (_pSDTMk1) {
        _pSDTMk1->initDevice();
        _pSDTMk1->setCB(sensorCB(SDTMk1));
        _pSDTMk1->createHandledHdw();
        _pSDTMk1->findDevice();
    }
    if (_pSDTTalvik) {
        _pSDTTalvik->initDevice();
        _pSDTTalvik->setCB(sensorCB(SDTTalvik));
        _pSDTTalvik->createHandledHdw();
        _pSDTTalvik->findDevice();
    }
    if (_pSDTSimu) {
        // Simu gets its callback before initDevice, whereas the other variants get it afterwards.
        _pSDTSimu->setCB(sensorCB(SDTSimu));
        _pSDTSimu->initDevice();
        _pSDTSimu->createHandledHdw();
        _pSDTSimu->findDevice();
    }
    // The Simu probe only needs its UI handler: it has no callback and no search, so it sends no
    // probe device events through OPDCB.
    if (_pPDTSimu) _pPDTSimu->createUIHandler();
    if (_pPDTMk1) {
        _pPDTMk1->initDevice();
        _pPDTMk1->setCB(probeCB(PDTMk1));
        _pPDTMk1->findDevice();
        _pPDTMk1->createUIHandler();
    }
    if (_pPDTTalvik) {
        _pPDTTalvik->initDevice();
        _pPDTTalvik->setCB(probeCB(PDTTalvik));
        _pPDTTalvik->findDevice();
        _pPDTTalvik->createUIHandler();
    }
}

void GearHub::clearHdw()
{
    if (!_bHdwCreated) return;
    LOG4CPLUS_DEBUG(g_gearHubLogger, "clearHdw");
    // The retry and the hub's grab master go before the devices they work with, so that no
    // recovery starts on a device being released.
    cancelVideoRetry();
    _pGrabMaster.reset();
    // A device that fails to clear is logged and still released, so one failure does not stop the
    // others from being taken down.
    const auto clearProbe = [](boost::shared_ptr<ProbeDevices>& device, const char* text) {
        try {
            if (device) device->clearHdw();
        } catch (const std::exception&) {
            LOG4CPLUS_ERROR(g_gearHubLogger, text);
        }
        device.reset();
    };
    if (usesProbe(PDTMk1)) clearProbe(_pPDTMk1, "GearHub::clearHdw PDTMk1");
    if (usesProbe(PDTTalvik)) clearProbe(_pPDTTalvik, "GearHub::clearHdw PDTTalvik");
    if (usesProbe(PDTSimu)) clearProbe(_pPDTSimu, "GearHub::clearHdw PDTSimu");
    // The probe role counts here as it does in createHdwSteps, since a Mk1 probe alone also
    // creates this sensor device.
    if (usesSensor(SDTMk1, false) || usesProbe(PDTMk1)) _pSDTMk1.reset();
    if (usesSensor(SDTTalvik, false)) _pSDTTalvik.reset();
    if (usesSensor(SDTSimu, false)) {
        try {
            if (_pSDTSimu) _pSDTSimu->clearHdw();
        } catch (const std::exception&) {
            LOG4CPLUS_ERROR(g_gearHubLogger, "GearHub::clearHdw SDTSimu");
        }
        _pSDTSimu.reset();
    }
    _nSensorMask = 0;
    _bHdwCreated = false;
}

boost::shared_ptr<SensorDevices> GearHub::videoRoleDevice() const
{
    return isSensorVariant(_eVideoHandler) ? getSD(_eVideoHandler)
                                           : boost::shared_ptr<SensorDevices>();
}

void GearHub::standBy()
{
    if (_bStandBy) return;
    // Must change before resetVideoAcq runs, which reads it to decide whether to set up the
    // streaming parameters. A repeated call returns above without touching the device.
    _bStandBy = true;
    const boost::shared_ptr<SensorDevices> device = videoRoleDevice();
    if (_bHdwCreated && device) {
        // The acquisition is dropped and then rebuilt in its stand-by form, without streaming
        // parameters, trigger commander or events callback.
        device->standBy();
        clearVideoAcq();
        resetVideoAcq();
    }
}

void GearHub::wakeUp()
{
    if (!_bStandBy) return;
    _bStandBy = false;
    const boost::shared_ptr<SensorDevices> device = videoRoleDevice();
    if (_bHdwCreated && device) {
        device->wakeUp();
        resetVideoAcq();
    }
}

void GearHub::clearVideoAcq()
{
    LOG4CPLUS_DEBUG(g_gearHubLogger, "clearVideoAcq " << _bSensorDataKnown << " desc known "
                                                      << static_cast<bool>(_pSensorDataCoder)
                                                      << " stand by " << _bStandBy);
    // The hub gives up its own reference first, so it does not keep the grab master alive while
    // the device clears its video.
    _pGrabMaster.reset();
    const boost::shared_ptr<SensorDevices> device = videoRoleDevice();
    if (device) device->clearVideo();
}

void GearHub::resetVideoAcq()
{
    LOG4CPLUS_DEBUG(g_gearHubLogger, "resetVideoAcq " << _bSensorDataKnown << " desc known "
                                                      << static_cast<bool>(_pSensorDataCoder));
    // Both the coder and valid stored data are needed, since the camera settings come from them.
    // Until then the call does nothing and sends no event, so it may be made early, for instance
    // by wakeUp.
    if (!_pSensorDataCoder || !_bSensorDataKnown) return;
    const boost::shared_ptr<SensorDevices> device = videoRoleDevice();
    if (!device) return;
    const SensorDesc desc = _pSensorDataCoder->getSensorDescription();
    device->createGrabMaster(desc, _pSensorDataCoder->getCameraData(CamIdx0),
                             _pSensorDataCoder->getCameraData(CamIdx1));
    _pGrabMaster = device->getVideoGrabber();
    // In stand-by the device keeps no control; otherwise one is needed for
    // the parameters.
    if (!isVideoOk() || (!_bStandBy && !_pGrabMaster)) {
        if (_pCB) _pCB->onVideoFailed();
        return;
    }
    if (!_bStandBy) {
        // Starts from the grabber's own defaults and changes only what depends on the sensor; the
        // result takes effect when it is handed back through setDefaultStreamingParams.
        grabMaster::GrabParams params = _pGrabMaster->getDefaultStreamingParams();
        params.useSensorIntrinsicTrigSignal(_eSensorTrigType == SDTMk1);
        params.setShotMode(grabMaster::GrabParams::SM_Streaming);
        params.setAcqTimeout(3000);
        const boost::shared_ptr<VideoDevice> video = device->getVideoDevice();
        // Without a video device the single-bus packet size is used. The answer is taken once and
        // applied to both cameras.
        const bool dualBus = video && video->isUsingDualBus();
        for (int cam = 0; cam < 2; ++cam) {
            const VideoCamCfg cfg =
                _pSensorDataCoder->getCameraData(static_cast<CamIdx>(cam)).getVideoCfg();
            grabMaster::CamVideoCfg& camCfg = params.camVideoCfg(static_cast<su::StereoCamId>(cam));
            camCfg.setROIOffset(grabMaster::RoiOffset(cfg.getROIXStart(), cfg.getROIYStart()));
            camCfg.setROISize(grabMaster::RoiSize(cfg.getROIWidth(), cfg.getROIHeight()));
            camCfg.setPacketSz(dualBus ? cfg.getPacketSizeDual() : cfg.getPacketSizeSingle());
            // Triggering is set per camera only when Mk1 holds the trigger role; the same
            // condition selects the intrinsic trigger signal above and hands over the trigger
            // commander below.
            if (_eSensorTrigType == SDTMk1)
                camCfg.setTrigStatus(grabMaster::CamVideoCfgOnTheFly::TS_Triggered);
        }
        if (_eSensorTrigType == SDTMk1 && _pSDTMk1)
            _pGrabMaster->setTrigSigCmder(_pSDTMk1->getTrigCommander());
        LOG4CPLUS_DEBUG(g_gearHubLogger, "setDefaultStreamingParams : reset video");
        _pGrabMaster->setDefaultStreamingParams(params);
        _pGrabMaster->setTemperatureGrabber(getTemperatureGrabber());
        _pGrabMaster->setEventsCB(boost::shared_ptr<grabMaster::GrabMasterCB>(new ODACCB(*this)));
    }
    // Success ends the recovery count and its reason; the failure path above leaves both as they
    // are. Stand-by also gets here, so onVideoReady can be sent while _pGrabMaster is null.
    _nVideoRetries = 0;
    _sVideoStatus.clear();
    if (_pCB) _pCB->onVideoReady();
}

void GearHub::resetTemperatureFrequency(TempStatus previous, bool force)
{
    const boost::shared_ptr<TemperatureGrabber> grabber = getTemperatureGrabber();
    if (!grabber) {
        LOG4CPLUS_WARN(g_gearHubLogger, "resetTemperatureFrequency while TemperatureGrabber unknown");
        return;
    }
    if (!_bTemperatureParamsSet) {
        LOG4CPLUS_WARN(g_gearHubLogger, "resetTemperatureFrequency before setTemperatureParams");
        return;
    }
    const TempStatus current = getTemperatureStatus();
    LOG4CPLUS_INFO(g_gearHubLogger, "resetTemperatureFrequency " << previous << " " << force << " "
                                                                 << current);
    if (!isTemperatureCheckEnabled()) return;
    unsigned long period = 0;
    // The period changes only when the status crosses Warming, or on force. From below Warming to
    // Warming picks the first period; from Warming to below it picks the second. A move between
    // two statuses on the same side returns without restarting the grabber, and OutOfOrder never
    // selects the first period.
    if ((force || previous < Warming) && current >= Warming && current != OutOfOrder)
        period = _nTemperaturePeriod[0];
    else if ((force || previous >= Warming) && current < Warming)
        period = _nTemperaturePeriod[1];
    else
        return;
    LOG4CPLUS_INFO(g_gearHubLogger, "Lecture des T° toutes les " << period / 1000 << " secondes");
    // A running grabber is stopped so that it can start again with the new period, and the base
    // class is then given the same delay in milliseconds.
    if (grabber->isGrabbing()) grabber->stopGrab();
    grabber->startGrab(period);
    setTimeDelay(period);
}

void GearHub::handleParameters(DirectorySettings& settings)
{
    // Settings go to the Talvik probe alone; with another probe variant the call succeeds and does
    // nothing.
    if (!_bHdwCreated) GEARHUB_THROW("GearHub::handleParameters() hdw must be created first");
    if (_pPDTTalvik) _pFactory->handleParameters(*_pPDTTalvik, settings);
}

void GearHub::checkTemperatureEnabled()
{
    if (!_pSensorDataCoder) return;
    // The first flag of the stored description switches the temperature check. Without the check
    // the sensor is treated as constantly warm, so the two settings are always opposite.
    const bool enabled = _pSensorDataCoder->getSensorDescription().getFlags()[0];
    temperatureCheckEnabled(enabled);
    useConstantWarm(!enabled);
}

void GearHub::changeReferenceTemperatures()
{
    if (!_pSensorDataCoder) return;
    const SensorDesc& desc = _pSensorDataCoder->getSensorDescription();
    // The reference without an index takes the value of camera 0; the indexed ones then keep a
    // value for each camera.
    setReferenceTemperature(desc.getUserTxCamTemperature(CamIdx0));
    setReferenceTemperature(0, desc.getUserTxCamTemperature(CamIdx0));
    setReferenceTemperature(1, desc.getUserTxCamTemperature(CamIdx1));
}

// Queries -----------------------------------------------------------------

bool GearHub::isVideoOk() const
{
    // Raises for a role outside the variants, but returns false when the device has not been
    // created.
    if (!isSensorVariant(_eVideoHandler))
        GEARHUB_THROW("Unknown _eVideoHandler Type" + std::to_string(_eVideoHandler));
    const boost::shared_ptr<SensorDevices> device = getSD(_eVideoHandler);
    return device && device->isVideoAvailable();
}

bool GearHub::isSensorConnected() const
{
    if (!_bHdwCreated) GEARHUB_THROW("GearHub::isSensorConnected hdw must be created first");
    // Every device with a mask bit has to be available: with mask 0x3, one missing device out of
    // Mk1 and Talvik gives false. A bit whose device pointer is null is passed over.
    bool connected = true;
    if ((_nSensorMask & 0x1) && _pSDTMk1) connected = connected && _pSDTMk1->isDeviceAvailable();
    if ((_nSensorMask & 0x2) && _pSDTTalvik)
        connected = connected && _pSDTTalvik->isDeviceAvailable();
    if ((_nSensorMask & 0x4) && _pSDTSimu) connected = connected && _pSDTSimu->isDeviceAvailable();
    return connected;
}

boost::shared_ptr<SensorDevices> GearHub::getSensorDevice() const
{
    return getSD(_eSensorDataType);
}

boost::shared_ptr<ProbeHandler> GearHub::getPH() const
{
    // Raises when the UI role is PDTNone, so check isProbeUIHandled first. A null result means
    // that the device is not created or has no handler to give.
    if (!isProbeVariant(_eProbeUIType))
        GEARHUB_THROW("Unknown _eProbeUIType Type " + std::to_string(_eProbeUIType));
    const boost::shared_ptr<ProbeDevices> device = getPD(_eProbeUIType);
    return device ? device->getProbeHandler() : boost::shared_ptr<ProbeHandler>();
}

boost::shared_ptr<ProbeDevices> GearHub::getProbeDataDevices() const
{
    if (!isProbeVariant(_eProbeDataType))
        GEARHUB_THROW("Unknown _eProbeDataType Type " + std::to_string(_eProbeDataType));
    return getPD(_eProbeDataType);
}

boost::shared_ptr<DataHandler> GearHub::getDataHandler(unsigned long probeId) const
{
    // The role check and its error come from getProbeDataDevices; before creation the result is
    // null.
    const boost::shared_ptr<ProbeDevices> device = getProbeDataDevices();
    return device ? device->getDataHandler(probeId) : boost::shared_ptr<DataHandler>();
}

boost::shared_ptr<ProbeDataCoder> GearHub::getPDC(unsigned long probeId) const
{
    const boost::shared_ptr<ProbeDevices> device = getProbeDataDevices();
    return device ? device->getDataCoder(probeId) : boost::shared_ptr<ProbeDataCoder>();
}

boost::shared_ptr<SensorDevices> GearHub::getSD(SensorDeviceTypes type) const
{
    // Returns the stored pointer as it is, null while that variant has no device; only an id
    // outside the three variants raises.
    switch (type) {
    case SDTMk1: return _pSDTMk1;
    case SDTTalvik: return _pSDTTalvik;
    case SDTSimu: return _pSDTSimu;
    default: GEARHUB_THROW("GearHub::getSD bad id " + std::to_string(type));
    }
}

boost::shared_ptr<ProbeDevices> GearHub::getPD(ProbeDeviceTypes type) const
{
    switch (type) {
    case PDTMk1: return _pPDTMk1;
    case PDTTalvik: return _pPDTTalvik;
    case PDTSimu: return _pPDTSimu;
    default: GEARHUB_THROW("GearHub::getPD bad id " + std::to_string(type));
    }
}

boost::shared_ptr<TemperatureGrabber> GearHub::getTemperatureGrabber() const
{
    if (!isSensorVariant(_eSensorTemperatureGrabberType))
        GEARHUB_THROW("Unknown _eSensorTemperatureGrabberType " +
                      std::to_string(_eSensorTemperatureGrabberType));
    const boost::shared_ptr<SensorDevices> device = getSD(_eSensorTemperatureGrabberType);
    // Null before the device exists, which resetTemperatureFrequency handles by logging a warning
    // and returning.
    return device ? device->getTemperatureGrabber() : boost::shared_ptr<TemperatureGrabber>();
}
