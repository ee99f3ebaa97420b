#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>

#include "platform/hwgate/DeviceHandler.h"
#include "sensor/VideoServerType.h"
#include "support/eyebits/CamGUID.h"

class CamData;
class DataHandler;
class SensorDataCoder;
class SensorDesc;
class TemperatureGrabber;
class TrigSigCmder;
class VideoDevice;
namespace grabMaster {
class GrabMaster;
}

// Base of every sensor variant: owns the sub-devices of a stereo sensor and
// drives the common part of their life. Before the hardware is created it
// chooses the handled parts (stored data, trigger, temperatures, video) and
// the video back end; createHandledHdw makes the camera discovery device,
// createGrabMaster the acquisition control of the two cameras once they are
// found and match the sensor description. The stored-data coder, the
// temperature grabber and the trigger commander are slots the variants fill.
// The discovery device's events reach the on* operations, then the video
// callback. Misuse throws Error on "Sensor"; a camera pair that does not
// match, or a control that cannot be made, sets the error value 6 with
// _nVideoError 1 or 2 and goes to the callback's onDeviceError.
//
// All operations run on the thread of the discovery device's message loop;
// nothing is locked. A copy shares every sub-device.
class SensorDevices : public DeviceHandler {
public:
    static constexpr int kVideoError = 6;

    SensorDevices();
    SensorDevices(const SensorDevices& other);
    SensorDevices& operator=(const SensorDevices& other);

    void initDevice() override {}
    void findDevice() override {}
    void resetDevice() override {}
    void testDevice() override {}
    bool isInitialized() const override { return false; }
    bool isDeviceAvailable() const override { return false; }
    virtual void handleData(bool on);
    virtual void handleTrig(bool on);
    virtual void handleTemperature(bool on);
    // true: video handled, events relayed to cb; false: not handled, the
    // video type undefined and the callback dropped.
    virtual void handleVideo(bool on, boost::shared_ptr<DeviceHandlerCB> cb);
    virtual void setVideoType(VideoServerType type);
    // Folder of the residual mesh files (native path).
    virtual void setDataPath(std::string path);
    virtual void createHandledHdw();
    virtual void createGrabMaster(const SensorDesc& desc, const CamData& cam0, const CamData& cam1);
    virtual void clearHdw();
    virtual void readAll();
    virtual boost::shared_ptr<DataHandler> getDataHandler() = 0;
    virtual void onVideoDeviceFound(bool found);
    virtual void onVideoDeviceReset(bool ok);
    virtual void onVideoDeviceTested(bool ok);
    virtual void onVideoDeviceError();

    bool isDataHandled() const { return (_nHandled & kData) != 0; }
    bool isTrigHandled() const { return (_nHandled & kTrig) != 0; }
    bool isTemperatureHandled() const { return (_nHandled & kTemperature) != 0; }
    bool isVideoHandled() const { return (_nHandled & kVideo) != 0; }
    bool isStandBy() const { return _bStandBy; }
    void standBy();
    void wakeUp();
    // Drops the acquisition control (when video is handled).
    void clearVideo();
    bool isVideoAvailable() const;

    boost::shared_ptr<SensorDataCoder> getSensorDataCoder() const { return _pSensorDataCoder; }
    boost::shared_ptr<TemperatureGrabber> getTemperatureGrabber() const
    {
        return _pTemperatureGrabber;
    }
    boost::shared_ptr<TrigSigCmder> getTrigCommander() const { return _pTrigSigCmder; }
    boost::shared_ptr<grabMaster::GrabMaster> getVideoGrabber() const { return _pGrabMaster; }
    boost::shared_ptr<VideoDevice> getVideoDevice() const { return _pVideoDevice; }

    // data path + "/C" + a + b + ".rmc".
    std::string buildResidualName(const std::string& a, const std::string& b) const;
    // The coder's four residual meshes to files named by camera identifier;
    // failures after the first check are logged, not thrown.
    void saveResiduals() const;

protected:
    enum HandledPart : std::uint32_t { kData = 0x1, kTrig = 0x2, kTemperature = 0x4, kVideo = 0x8 };

    // Each variant destroys its own part, then this one.
    ~SensorDevices();

    // The acquisition control's cameras are exactly (g0, g1).
    bool checkACGuids(su::CamGUID g0, su::CamGUID g1) const;
    // The cameras found are the description's, in either order.
    bool checkVideoDevice();

    std::string _sDataPath;
    VideoServerType _eVideoType = UndefinedVS;
    // 0 none, 1 cameras found but not the description's, 2 the control
    // could not be made.
    int _nVideoError = 0;
    std::uint32_t _nHandled = 0;
    bool _bCreated = false;
    bool _bStandBy = false;
    boost::shared_ptr<SensorDesc> _pSensorDesc;
    boost::shared_ptr<CamData> _pCamData[2];
    boost::shared_ptr<SensorDataCoder> _pSensorDataCoder;
    boost::shared_ptr<TemperatureGrabber> _pTemperatureGrabber;
    boost::shared_ptr<TrigSigCmder> _pTrigSigCmder;
    boost::shared_ptr<grabMaster::GrabMaster> _pGrabMaster;
    boost::shared_ptr<VideoDevice> _pVideoDevice;
    boost::shared_ptr<DeviceHandlerCB> _pVideoCB;

private:
    void setHandled(std::uint32_t part, bool on, const char* refusal);
    su::CamGUID describedGuid(unsigned int camera) const;
};

// Relays the discovery device's events to the on* operations of its owner.
class SensorDevicesVideoCB : public DeviceHandlerCB {
public:
    explicit SensorDevicesVideoCB(SensorDevices& owner) : _owner(owner) {}
    void onDeviceFound(bool found) override { _owner.onVideoDeviceFound(found); }
    void onDeviceReset(bool ok) override { _owner.onVideoDeviceReset(ok); }
    void onDeviceTested(bool ok) override { _owner.onVideoDeviceTested(ok); }
    void onDeviceError() override { _owner.onVideoDeviceError(); }

private:
    SensorDevices& _owner;
};
