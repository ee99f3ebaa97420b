#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>

#include "platform/win/WinTypes.h"
#include "sensor/SensorDevices.h"
#include "serial/OmbrelEyesBase.h"

namespace v1 {

class DHMk1;
class TempGrabMk1;
class TrigCmdMk1;

// The first-generation sensor: cameras over IEEE-1394 through the video
// device of SensorDevices, everything else in the camera base unit at a
// logical address (0 to 7) on serial port "COM" n. Find, reset and test are
// command sequences 0, 1 and 3 of the unit's commander; their results, and
// those of the three handlers' commands, come back through the commander's
// callback (MainBaseCB). A successful find arms a check of the unit once a
// minute; any failed command stops it. Statuses: 0 ready, 1 initialising,
// 2 a find, reset or test failed, 4 another unit answered, 5 a command
// failed. Main thread only; one device at a time is the live one, which the
// check timer acts on.
class SMk1Devices : public SensorDevices, public OmbrelEyesBaseCB {
public:
    static constexpr unsigned int kCheckPeriodMs = 60000;

    SMk1Devices();
    SMk1Devices(const SMk1Devices& other);
    SMk1Devices& operator=(const SMk1Devices& other);
    ~SMk1Devices();

    void setParam(unsigned int portNumber, unsigned char logicalAddress);

    void initDevice() override;
    void findDevice() override;
    void resetDevice() override;
    void testDevice() override;
    bool isInitialized() const override;
    bool isDeviceAvailable() const override;
    void createHandledHdw() override;
    void clearHdw() override;
    boost::shared_ptr<DataHandler> getDataHandler() override;
    boost::shared_ptr<TempGrabMk1> getMyTemperatureGrabber() const { return _pTempGrab; }

    // Asks the unit for its physical address (a lone RequestConnection).
    void checkDevice();
    // The link is open, or could be opened now.
    bool checkSerialConnection();

    using OmbrelEyesBaseCB::onCmdSuccessful;
    using OmbrelEyesBaseCB::onConnectionError;
    void onHardwareReset() override;
    void onCmdSuccessful(int id, osc::BaseDataType type) override;
    void onConnectionError(int id, osc::BaseDataType type) override;

    static void myTimerProc(win::HWND hwnd, win::UINT message, win::UINT_PTR id, win::DWORD tick);

    unsigned char getLogicalAddress() const { return _nLogicalAddress; }
    bool isCheckArmed() const { return _nTimerId != 0; }

protected:
    OmbrelEyesBase& base() const;

private:
    void openLink();
    void sendSequence(unsigned short id);
    void keepPhysicalAddress();
    void armCheck();
    void stopCheck();
    void destroyBases();
    int statusFromAddress() const;

    std::uint32_t _nPortNumber = 1;
    unsigned char _nLogicalAddress = 0;
    std::int16_t _nCurPhysicalAddress = -2;
    std::int16_t _nPrevPhysicalAddress = -2;
    std::uint32_t _nTimerId = 0;
    boost::shared_ptr<DHMk1> _pDataHandler;
    boost::shared_ptr<TempGrabMk1> _pTempGrab;
    boost::shared_ptr<TrigCmdMk1> _pTrigCmd;
};

// The callback the unit's commander owns: passes every result to its device.
class MainBaseCB : public OmbrelEyesBaseCB {
public:
    explicit MainBaseCB(SMk1Devices& device) : _device(device) {}
    using OmbrelEyesBaseCB::onCmdSuccessful;
    using OmbrelEyesBaseCB::onConnectionError;
    void onCmdSuccessful(int id, osc::BaseDataType type) override
    {
        _device.onCmdSuccessful(id, type);
    }
    void onConnectionError(int id, osc::BaseDataType type) override
    {
        _device.onConnectionError(id, type);
    }
    void onHardwareReset() override { _device.onHardwareReset(); }

private:
    SMk1Devices& _device;
};

// Notifications of a first-generation sensor device; all empty.
class SMk1DevicesCB {
public:
    virtual ~SMk1DevicesCB() = default;
    virtual void onDeviceFound(bool) {}
    virtual void onDeviceReset(bool) {}
    virtual void onDeviceTested(bool) {}
};

}  // namespace v1
