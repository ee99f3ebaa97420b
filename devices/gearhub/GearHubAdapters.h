/*
 * Forwards callbacks from sensor, probe, data coder and acquisition objects to one GearHub. The
 * callbacks do not say which device they come from, so the device adapters add the type, and for
 * sensors the video flag, that they were given at construction. That lets one hub handler serve
 * several devices of a kind. The adapters keep no other state and decide nothing; the hub's
 * handlers do that. The hub is held by reference, so it must outlive every adapter that can still
 * be called.
 */
#pragma once

#include "acquisition/grabmaster/GrabMasterCB.h"
#include "devices/gearhub/GearHubTypes.h"
#include "platform/hwgate/DeviceHandlerCB.h"
#include "platform/hwgate/TemperatureGrabberCB.h"
#include "sensor/SensorDataCoder.h"

class GearHub;

// Receivers that turn each device callback into the GearHub handler of the
// device's variant. Each holds a plain reference to its GearHub.

// A sensor device, its video device (video flag) or its temperature grabber.
class ODDHCB : public DeviceHandlerCB, public TemperatureGrabberCB {
public:
    // A sensor whose video device reports separately needs two adapters of the same type, one with
    // video false and one with video true.
    ODDHCB(GearHub& hub, SensorDeviceTypes type, bool video)
        : _hub(hub), _eType(type), _bVideo(video)
    {
    }
    void onDeviceFound(bool ok) override;
    void onDeviceReset(bool ok) override;
    void onDeviceTested(bool ok) override;
    void onDeviceError() override;
    // Passes on the type without the video flag; the hub treats a temperature read as the sensor's
    // own event.
    void onTemperatureRead(bool ok) override;

    SensorDeviceTypes getType() const { return _eType; }
    bool isVideo() const { return _bVideo; }

private:
    // A reference cannot be bound again, so an adapter stays with its first hub and cannot be
    // assigned.
    GearHub& _hub;
    SensorDeviceTypes _eType;
    bool _bVideo;
};

// A probe device.
class OPDCB : public DeviceHandlerCB {
public:
    OPDCB(GearHub& hub, ProbeDeviceTypes type) : _hub(hub), _eType(type) {}
    void onDeviceFound(bool ok) override;
    void onDeviceReset(bool ok) override;
    void onDeviceTested(bool ok) override;
    void onDeviceError() override;

    ProbeDeviceTypes getType() const { return _eType; }

private:
    GearHub& _hub;
    ProbeDeviceTypes _eType;
};

// The sensor data coder of the data-role device.
class ODDCCB : public SensorDataCoderCB {
public:
    explicit ODDCCB(GearHub& hub) : _hub(hub) {}
    // With ok false this ends in the same hub handler as onError, by way of onAllSensorDataRed.
    void onAllRed(bool ok) override;
    void onSaved(bool ok) override;
    void onError() override;

private:
    GearHub& _hub;
};

// The acquisition control.
class ODACCB : public grabMaster::GrabMasterCB {
public:
    explicit ODACCB(GearHub& hub) : _hub(hub) {}
    void onCorruptImg(const grabMaster::GrabParams& p, const ImageSample& i) override;
    void onCorruptImg(const grabMaster::GrabParams& p, const ImageSample& i0,
                      const ImageSample& i1) override;
    void onGrabbed(const grabMaster::GrabParams& p, const ImageSample& i) override;
    void onGrabbed(const grabMaster::GrabParams& p, const ImageSample& i0,
                   const ImageSample& i1) override;
    void onImage(const grabMaster::GrabParams& p, const ImageSample& i) override;
    void onGrabError(const grabMaster::GrabParams& p, const ImageSample& i0, const ImageSample& i1,
                     grabMaster::GrabErrorKind error, const std::string& description) override;
    void onGrabError(const grabMaster::GrabParams& p, const ImageSample& i,
                     grabMaster::GrabErrorKind error, const std::string& description) override;
    void onImages(const grabMaster::GrabParams& p, const ImageSample& i0,
                  const ImageSample& i1) override;
    void onFrameRate(double rate) override;

private:
    GearHub& _hub;
};
