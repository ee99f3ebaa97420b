#pragma once

#include <boost/shared_ptr.hpp>
#include <map>

#include "devices/probe/ProbeDevices.h"
#include "devices/wandgen2/WandGen2CB.h"
#include "platform/win/WinTypes.h"

class DirectorySettings;

// Probe variant 1: the wireless probes through the radio dongle (or one
// probe on a cable). The dongle is found by a port scan on a thread of its
// own; the dongle's callbacks become messages of a hidden window, so that
// everything else runs on the thread that made the device. One at a time in
// a process.
class PV2Devices : public ProbeDevices, public WandGen2CB {
public:
    // Messages of the hidden window.
    enum : win::UINT {
        WM_SCAN = win::WM_APP + 1,
        WM_SCAN_RESULT = win::WM_APP + 2,
        WM_DONGLE_CONNECTED = win::WM_APP + 10,
        WM_DONGLE_DISCONNECTED = win::WM_APP + 11,
        WM_PROBE_CONNECTION_TIMEOUT = win::WM_APP + 12,
        WM_PROBE_CONNECTED = win::WM_APP + 13,
        WM_BUTTON = win::WM_APP + 14,
        WM_LOW_BATTERY = win::WM_APP + 15,
        WM_NOTIFICATION_TO_SHUTDOWN = win::WM_APP + 16,
        WM_SHUTDOWN = win::WM_APP + 17,
        WM_WAKEUP = win::WM_APP + 18
    };
    enum : win::UINT_PTR { kNotFoundTimer = 3, kScanWatchdogTimer = 8 };
    static constexpr win::UINT kNotFoundDelayMs = 12000;
    static constexpr win::UINT kScanWatchdogMs = 40000;

    PV2Devices();
    PV2Devices(const PV2Devices& other);
    PV2Devices& operator=(const PV2Devices& other);
    ~PV2Devices();

    void initDevice() override {}
    void findDevice() override;
    void resetDevice() override;
    void testDevice() override;
    bool isInitialized() const override { return true; }
    bool isDeviceAvailable() const override;
    void createUIHandler() override;
    void createDataHandler(unsigned long probeId) override;
    void clearDataHandler(unsigned long probeId) override;
    void clearHdw() override;
    bool isDataHandlerKnown(unsigned long probeId) const override;
    boost::shared_ptr<DataHandler> getDataHandler(unsigned long probeId) const override;
    boost::shared_ptr<ProbeDataCoder> getDataCoder(unsigned long probeId) const override;
    boost::shared_ptr<ProbeHandler> getProbeHandler() const override;

    // Replaces the probe handler's buzz sequences with the stored ones.
    void handleParameters(DirectorySettings& settings);

    void notifyFoundDevice();
    void notifyNotFoundDevice();

    void _onDongleConnected(unsigned long dongleId) override;
    void _onDongleDisconnected(unsigned long dongleId) override;
    void _onProbeConnectionTimeOut(void* request) override;
    void _onProbeConnected(unsigned long probeId, void* request) override;
    void _onButton(unsigned long probeId, ButtonsEvents events, ButtonsStatus status) override;
    void _onLowBattery(unsigned long probeId, unsigned char level) override;
    void _onProbeNotificationToShutDown(unsigned long probeId) override;
    void _onProbeShutDown(unsigned long probeId) override;
    void _onProbeWakeUp(unsigned long probeId, ButtonsEvents events,
                        ButtonsStatus status) override;

    static win::LRESULT WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);

    win::HWND getWindow() const { return _hWnd; }

private:
    void onMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    void launchScan();
    void requireCB(const char*) const;

    win::HWND _hWnd = nullptr;
    std::map<unsigned long, boost::shared_ptr<DataHandler>> _dataHandlers;
    std::map<unsigned long, boost::shared_ptr<ProbeDataCoder>> _coders;
    boost::shared_ptr<ProbeHandler> _pProbeHandler;
};

// Passes the dongle events to a PV2Devices.
class ProbeDeviceV2CB : public WandGen2CB {
public:
    explicit ProbeDeviceV2CB(PV2Devices& device) : _device(device) {}
    ProbeDeviceV2CB(const ProbeDeviceV2CB& other) = default;

    void _onDongleConnected(unsigned long id) override { _device._onDongleConnected(id); }
    void _onDongleDisconnected(unsigned long id) override { _device._onDongleDisconnected(id); }
    void _onProbeConnectionTimeOut(void* request) override
    {
        _device._onProbeConnectionTimeOut(request);
    }
    void _onProbeConnected(unsigned long id, void* request) override
    {
        _device._onProbeConnected(id, request);
    }
    void _onButton(unsigned long id, ButtonsEvents e, ButtonsStatus s) override
    {
        _device._onButton(id, e, s);
    }
    void _onLowBattery(unsigned long id, unsigned char level) override
    {
        _device._onLowBattery(id, level);
    }
    void _onProbeNotificationToShutDown(unsigned long id) override
    {
        _device._onProbeNotificationToShutDown(id);
    }
    void _onProbeShutDown(unsigned long id) override { _device._onProbeShutDown(id); }
    void _onProbeWakeUp(unsigned long id, ButtonsEvents e, ButtonsStatus s) override
    {
        _device._onProbeWakeUp(id, e, s);
    }

private:
    PV2Devices& _device;
};
