#pragma once

#include <boost/shared_ptr.hpp>

#include "platform/hwgate/DeviceHandlerCB.h"

// Base of the devices. A derived device calls the base findDevice,
// resetDevice or testDevice when it starts that action, which marks it
// ongoing; it clears the mark itself (endFind, endReset, endTest) when the
// action ends, then answers through the callback. The error value is the
// device status (DeviceStatus, or a code of the device's own above them; 0
// none). Not thread-safe: one thread drives a device. Never deleted through
// this base.
class DeviceHandler {
public:
    enum DeviceStatus {
        DS_None = 0,
        DS_Initialising = 1,
        DS_Failed = 2,
        DS_OtherHardware = 4,  // found, but not the hardware found before
        DS_Error = 5,
    };

    DeviceHandler();
    DeviceHandler(const DeviceHandler& other);
    DeviceHandler& operator=(const DeviceHandler& other);

    virtual void initDevice() {}
    virtual void findDevice();
    virtual void resetDevice();
    virtual void testDevice();
    virtual bool isInitialized() const { return false; }
    virtual bool isDeviceAvailable() const { return false; }

    // A find, a reset or a test is ongoing.
    bool isActionOngoing() const { return _bFindOngoing || _bResetOngoing || _bTestOngoing; }
    bool isFindOngoing() const { return _bFindOngoing; }
    bool isResetOngoing() const { return _bResetOngoing; }
    bool isTestOngoing() const { return _bTestOngoing; }

    void setCB(boost::shared_ptr<DeviceHandlerCB> cb) { _pCB = cb; }
    boost::shared_ptr<DeviceHandlerCB> getCB() const { return _pCB; }
    // The last search found other hardware than the one before.
    bool hasDeviceChanged() const { return _nError == DS_OtherHardware; }
    int getError() const { return _nError; }

protected:
    ~DeviceHandler();

    void setError(int error) { _nError = error; }
    void endFind() { _bFindOngoing = false; }
    void endReset() { _bResetOngoing = false; }
    void endTest() { _bTestOngoing = false; }

private:
    bool _bResetOngoing = false;
    bool _bFindOngoing = false;
    bool _bTestOngoing = false;
    boost::shared_ptr<DeviceHandlerCB> _pCB;
    int _nError = 0;
};
