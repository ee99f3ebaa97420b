#pragma once

#include <boost/shared_ptr.hpp>
#include <memory>

#include "platform/win/WinTypes.h"
#include "sensor/SensorDevices.h"
#include "support/eyebits/CamGUID.h"
#include "support/eyebits/CamIdx.h"

class MultiSync;

namespace talvik {

class DHTalvik;
class StereoSensorDataV2Coder;
class TempGrabberInt;

// The second-generation stereo sensor: two IEEE-1394 cameras found by the
// video device of the base, whose user memories hold the stored data and
// whose sensors give the temperatures. Once the cameras are found it checks
// they are the ones it knew (error value 4 when not), creates a data handler
// per camera, the stereo coder and the temperature grabber (again when other
// cameras are found), and keeps the cameras' clocks synchronised: by the
// vendor's "MultiSync.exe" when it runs, else by an own MultiSync, checked
// every 5 s. Find, reset and test are deferred as messages to a hidden
// window; their results go to the device callback.
//
// Everything runs on the thread that created the object (its window's
// thread); nothing is locked. Errors are Error on "EyeTalvik".
class SV2Devices : public SensorDevices {
public:
    static constexpr win::UINT_PTR kSyncTimerId = 10;
    static constexpr win::UINT kSyncPeriodMs = 5000;

    SV2Devices();
    ~SV2Devices();
    SV2Devices(const SV2Devices&) = delete;
    SV2Devices& operator=(const SV2Devices&) = delete;

    void initDevice() override;
    void findDevice() override;
    void resetDevice() override;
    void testDevice() override;
    bool isInitialized() const override;
    bool isDeviceAvailable() const override;
    void handleData(bool on) override;
    void handleTrig(bool on) override;
    void handleVideo(bool on, boost::shared_ptr<DeviceHandlerCB> cb) override;
    void createHandledHdw() override;
    void createGrabMaster(const SensorDesc& desc, const CamData& cam0, const CamData& cam1) override;
    void clearHdw() override;
    void readAll() override;
    boost::shared_ptr<DataHandler> getDataHandler() override;
    void onVideoDeviceFound(bool ok) override;
    void onVideoDeviceReset(bool ok) override;
    void onVideoDeviceTested(bool ok) override;
    void onVideoDeviceError() override;

    boost::shared_ptr<DHTalvik> getDataHandler(CamIdx idx) const;
    boost::shared_ptr<TempGrabberInt> getMyTemperatureGrabber() const { return _pTempGrabber; }
    // The own synchronisation, null when none.
    const MultiSync* getMultiSync() const { return _pMultiSync.get(); }
    // The hidden window, for tests that serve it.
    win::HWND getHWnd() const { return _hWnd; }

protected:
    void checkGUIDs(bool ok);
    bool checkSynchronization() const;
    void synchronizeCameras(bool forceNew);

private:
    void doFindDevice();
    void doResetDevice();
    void doTestDevice();
    // The warning of a request refused while an action runs.
    void warnOngoing(const char* what) const;
    static win::LRESULT WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);

    win::HWND _hWnd = nullptr;
    su::CamGUID _guid[2];
    bool _bCreatedOnce = false;
    boost::shared_ptr<StereoSensorDataV2Coder> _pCoder;
    boost::shared_ptr<DHTalvik> _pHandler[2];
    boost::shared_ptr<TempGrabberInt> _pTempGrabber;
    std::unique_ptr<MultiSync> _pMultiSync;
};

}  // namespace talvik
