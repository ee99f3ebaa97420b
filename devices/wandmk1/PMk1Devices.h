#pragma once

#include <boost/shared_ptr.hpp>
#include <map>

#include "devices/probe/ProbeDevices.h"
#include "platform/win/WinTypes.h"
#include "serial/OProbeServer.h"

namespace v1 {

class MainProbeCB;

// Probe variant 0: the first-generation probes behind the camera base unit,
// commanded through the serial link's probe registry. The registry's events
// reach the device through a MainProbeCB; each probe the registry
// initialises gets a data handler (PDHMk1) and a coder over it. Availability
// is reported every 2000 ms from a timer of the device's hidden window.
// Main thread only.
class PMk1Devices : public ProbeDevices, public OPServerCB {
public:
    enum : win::UINT_PTR { kFindTimer = 5 };
    static constexpr win::UINT kFindPeriodMs = 2000;

    PMk1Devices();
    PMk1Devices(const PMk1Devices& other);
    PMk1Devices& operator=(const PMk1Devices& other);
    ~PMk1Devices() override;

    void initDevice() override {}
    void findDevice() override;
    void doFindDevice();
    void resetDevice() override;
    void testDevice() override;
    bool isInitialized() const override { return true; }
    // A connected base unit is the master.
    bool isDeviceAvailable() const override;
    void createUIHandler() override;
    // Handlers are made when the registry initialises a probe: only logs.
    void createDataHandler(unsigned long probeId) override;
    void clearDataHandler(unsigned long probeId) override;
    void clearHdw() override;
    bool isDataHandlerKnown(unsigned long probeId) const override;
    boost::shared_ptr<DataHandler> getDataHandler(unsigned long probeId) const override;
    boost::shared_ptr<ProbeDataCoder> getDataCoder(unsigned long probeId) const override;
    boost::shared_ptr<ProbeHandler> getProbeHandler() const override;

    // The probe registry's events. Those forwarded to the probe handler never
    // raise: its errors are logged.
    bool isValid(unsigned char id) override;
    void onReleaseButton(unsigned char id) override;
    void onPrevButton(unsigned char id) override;
    void onNextButton(unsigned char id) override;
    void onUnknownButton(unsigned char id) override;
    void onButtonEventClick(unsigned char id, unsigned short button) override;
    void onButtonEventLongPress(unsigned char id, unsigned short button) override;
    void onButtonEventReleasePress(unsigned char id, unsigned short button) override;
    void onDefineInitSequence(unsigned char id) override;
    void onInitialize(unsigned char id) override;
    void onWakeUp(unsigned char id, bool connected) override;
    void onShutdown(unsigned char id) override;
    void onNoProbeFound() override;

    static win::LRESULT WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);

    win::HWND getWindow() const { return _hWnd; }

private:
    OPServerCB* handlerEvents() const;
    template <class Call>
    void forward(const char* name, Call call);

    win::HWND _hWnd = nullptr;
    // The callback given to the registry, cut off from a device destroyed.
    boost::shared_ptr<MainProbeCB> _pRegistryCB;
    std::map<unsigned long, boost::shared_ptr<DataHandler>> _dataHandlers;
    std::map<unsigned long, boost::shared_ptr<ProbeDataCoder>> _coders;
    boost::shared_ptr<ProbeHandler> _pProbeHandler;
};

// What the probe registry holds: passes every probe event to its device;
// once the device is gone, answers false and passes nothing.
class MainProbeCB : public OPServerCB {
public:
    explicit MainProbeCB(PMk1Devices& device) : _pDevice(&device) {}
    void detach(const PMk1Devices* device)
    {
        if (_pDevice == device) _pDevice = nullptr;
    }

    bool isValid(unsigned char id) override { return _pDevice && _pDevice->isValid(id); }
    void onReleaseButton(unsigned char id) override { if (_pDevice) _pDevice->onReleaseButton(id); }
    void onPrevButton(unsigned char id) override { if (_pDevice) _pDevice->onPrevButton(id); }
    void onNextButton(unsigned char id) override { if (_pDevice) _pDevice->onNextButton(id); }
    void onUnknownButton(unsigned char id) override { if (_pDevice) _pDevice->onUnknownButton(id); }
    void onButtonEventClick(unsigned char id, unsigned short b) override
    {
        if (_pDevice) _pDevice->onButtonEventClick(id, b);
    }
    void onButtonEventLongPress(unsigned char id, unsigned short b) override
    {
        if (_pDevice) _pDevice->onButtonEventLongPress(id, b);
    }
    void onButtonEventReleasePress(unsigned char id, unsigned short b) override
    {
        if (_pDevice) _pDevice->onButtonEventReleasePress(id, b);
    }
    void onDefineInitSequence(unsigned char id) override { if (_pDevice) _pDevice->onDefineInitSequence(id); }
    void onInitialize(unsigned char id) override { if (_pDevice) _pDevice->onInitialize(id); }
    void onWakeUp(unsigned char id, bool connected) override { if (_pDevice) _pDevice->onWakeUp(id, connected); }
    void onShutdown(unsigned char id) override { if (_pDevice) _pDevice->onShutdown(id); }
    void onNoProbeFound() override { if (_pDevice) _pDevice->onNoProbeFound(); }

private:
    PMk1Devices* _pDevice;
};

}  // namespace v1
