#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

#include "acquisition/grabmaster/GrabMasterCB.h"
#include "detection/TemperatureHandlerR.h"
#include "devices/gearhub/GearHubTypes.h"
#include "platform/win/WinTypes.h"

class DataHandler;
class DirectorySettings;
class GearHubCB;
class GearHubFactory;
class ODDCCB;
class ProbeDataCoder;
class ProbeDevices;
class ProbeHandler;
class SensorDataCoder;
class SensorDevices;
class TemperatureGrabber;
namespace grabMaster {
class GrabMaster;
}

// The one object through which the server reaches its hardware. One device
// variant is chosen per role before createHdw; createHdw makes one device
// object per variant in use through the factory, gives each its roles and
// starts it. The devices' results come back through the adapters of
// GearHubAdapters.h to the on* handlers, which keep each device recovering
// (error, test, reset, new search), bind the stored-data coder and the
// temperature grabber, start the image acquisition once the sensor's stored
// data is known and send the events of GearHubCB to one receiver. No event
// handler raises: a failing recovery step is logged on "GearHub".
//
// Errors are Error (code 40000) on "GearHub". Everything runs on the
// server's main thread; nothing is locked. A copy shares the device objects,
// the coders and the receivers.
class GearHub : public TemperatureHandlerR {
public:
    // The variants built so far.
    GearHub();
    explicit GearHub(boost::shared_ptr<GearHubFactory> factory);
    GearHub(const GearHub& other);
    GearHub& operator=(const GearHub& other);
    ~GearHub();

    // Configuration, before createHdw only.
    void setSensorDataType(SensorDeviceTypes type);
    void setSensorTempType(SensorDeviceTypes type);
    void setSensorTrigType(SensorDeviceTypes type);
    void setVideoType(VideoDeviceTypes type, SensorDeviceTypes role);
    void setProbeDataType(ProbeDeviceTypes type);
    void setProbeUIType(ProbeDeviceTypes type);
    void setMk1Params(unsigned int port, unsigned char address);
    // Periods in seconds: the first while warming (status 5 and above), the
    // second once warm.
    void setTemperatureParams(unsigned int first, unsigned int second);
    void setCB(boost::shared_ptr<GearHubCB> cb);
    void clearCB();
    void setGrabMode(GrabModes mode);

    // Life cycle.
    void createHdw();
    void clearHdw();
    void standBy();
    void wakeUp();
    void resetTemperatureFrequency(TempStatus previous, bool force);
    void handleParameters(DirectorySettings& settings);

    // Queries.
    VideoDeviceTypes getVideoType() const { return _eVideoType; }
    SensorDeviceTypes getVideoRole() const { return _eVideoHandler; }
    bool isStandBy() const { return _bStandBy; }
    bool isHdwCreated() const { return _bHdwCreated; }
    bool isSensorDataKnown() const { return _bSensorDataKnown; }
    bool isProbeDataHandled() const { return _eProbeDataType != PDTNone; }
    bool isProbeUIHandled() const { return _eProbeUIType != PDTNone; }
    bool isVideoOk() const;
    bool isSensorConnected() const;
    // The video recoveries paced since the video was last ready, and why the
    // last one was needed (empty while none is pending or after video ready).
    unsigned int getVideoRetries() const { return _nVideoRetries; }
    const std::string& getVideoStatus() const { return _sVideoStatus; }
    unsigned int getSensorMask() const { return _nSensorMask; }
    unsigned long getTemperaturePeriod(int index) const { return _nTemperaturePeriod[index]; }
    boost::shared_ptr<SensorDataCoder> getSDC() const { return _pSensorDataCoder; }
    boost::shared_ptr<grabMaster::GrabMaster> getVideoGrabber() const { return _pGrabMaster; }
    boost::shared_ptr<SensorDevices> getSensorDevice() const;
    boost::shared_ptr<ProbeHandler> getPH() const;
    boost::shared_ptr<DataHandler> getDataHandler(unsigned long probeId) const;
    boost::shared_ptr<ProbeDataCoder> getPDC(unsigned long probeId) const;
    boost::shared_ptr<ProbeDevices> getProbeDataDevices() const;

    // Sensor device events (t: the device's variant, v: from its video
    // device).
    void onSensorDeviceFound(bool ok, SensorDeviceTypes t, bool v);
    void onSensorDeviceReset(bool ok, SensorDeviceTypes t, bool v);
    void onSensorDeviceTested(bool ok, SensorDeviceTypes t, bool v);
    void onSensorDeviceError(SensorDeviceTypes t, bool v);
    void onTemperatureRead(SensorDeviceTypes t, bool ok);
    // Probe device events.
    void onProbeDeviceFound(bool ok, ProbeDeviceTypes t);
    void onProbeDeviceReset(bool ok, ProbeDeviceTypes t);
    void onProbeDeviceTested(bool ok, ProbeDeviceTypes t);
    void onProbeDeviceError(ProbeDeviceTypes t);
    // Stored sensor data.
    void onAllSensorDataRed(bool ok);
    void onSensorDataSaved(bool ok);
    void onSensorDataError();
    // Acquisition.
    void onImages(const grabMaster::GrabParams& params, const ImageSample& img0,
                  const ImageSample& img1);
    void onImage(const grabMaster::GrabParams&, const ImageSample&) {}
    void onGrabbed(const grabMaster::GrabParams&, const ImageSample&) {}
    void onCorruptImg(const grabMaster::GrabParams&, const ImageSample&) {}
    void onCorruptImg(const grabMaster::GrabParams&, const ImageSample&, const ImageSample&) {}
    void onGrabError(const grabMaster::GrabParams&, const ImageSample&, grabMaster::GrabErrorKind,
                     const std::string&)
    {
    }
    void onGrabError(const grabMaster::GrabParams& params, const ImageSample& img0,
                     const ImageSample& img1, grabMaster::GrabErrorKind error,
                     const std::string& description);
    void onFrameRate(double rate);

protected:
    boost::shared_ptr<SensorDevices> getSD(SensorDeviceTypes type) const;
    boost::shared_ptr<ProbeDevices> getPD(ProbeDeviceTypes type) const;
    boost::shared_ptr<TemperatureGrabber> getTemperatureGrabber() const;
    void clearVideoAcq();
    void resetVideoAcq();
    void checkTemperatureEnabled();
    void changeReferenceTemperatures();

private:
    void createHdwSteps();
    void startDevices();
    bool usesSensor(SensorDeviceTypes type, bool withVideo) const;
    bool usesProbe(ProbeDeviceTypes type) const;
    void checkNotCreated(const char* operation) const;
    boost::shared_ptr<SensorDevices> videoRoleDevice() const;
    // The video device of the video-role sensor device calls findDevice, or
    // resetDevice when its cameras are present.
    void recoverVideo();
    // A failed camera search or a video error is recovered 1 s later on the
    // process clock (one pending retry at a time, counted, the reason kept in
    // the video status), so that missing or other cameras do not keep the
    // thread searching.
    void retryVideoLater(const std::string& reason);
    std::string videoErrorReason() const;
    void cancelVideoRetry();
    static void onVideoRetry(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD);
    // The sensor-found steps, caught and logged.
    void sensorFound(bool ok, SensorDeviceTypes t, bool v);
    template <class F>
    void guarded(const char* handler, F step);

    bool _bStandBy = false;
    boost::shared_ptr<SensorDevices> _pSDTMk1;
    boost::shared_ptr<ProbeDevices> _pPDTMk1;
    boost::shared_ptr<ProbeDevices> _pPDTSimu;
    boost::shared_ptr<SensorDevices> _pSDTSimu;
    boost::shared_ptr<SensorDevices> _pSDTTalvik;
    boost::shared_ptr<ProbeDevices> _pPDTTalvik;
    boost::shared_ptr<grabMaster::GrabMaster> _pGrabMaster;
    boost::shared_ptr<SensorDataCoder> _pSensorDataCoder;
    boost::shared_ptr<ODDCCB> _pCoderCB;
    SensorDeviceTypes _eSensorDataType = SDTTalvik;
    SensorDeviceTypes _eSensorTemperatureGrabberType = SDTTalvik;
    SensorDeviceTypes _eSensorTrigType = SDTTalvik;
    SensorDeviceTypes _eVideoHandler = SDTTalvik;
    VideoDeviceTypes _eVideoType = VDTFlyCap;
    ProbeDeviceTypes _eProbeDataType = PDTTalvik;
    ProbeDeviceTypes _eProbeUIType = PDTTalvik;
    unsigned int _nSensorMask = 0;
    bool _bHdwCreated = false;
    bool _bSensorDataKnown = false;
    win::UINT_PTR _nVideoRetryTimer = 0;
    unsigned int _nVideoRetries = 0;
    std::string _sVideoStatus;
    boost::shared_ptr<GearHubCB> _pCB;
    unsigned long _nTemperaturePeriod[2] = {0, 0};
    bool _bTemperatureParamsSet = false;
    unsigned int _nMk1Port = 1;
    unsigned char _nMk1Address = 0;
    boost::shared_ptr<GearHubFactory> _pFactory;
};
