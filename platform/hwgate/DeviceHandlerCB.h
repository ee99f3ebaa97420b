#pragma once

// Receiver of a device's answers: one per find, reset or test started, and
// errors the device meets on its own. Every answer does nothing by default.
class DeviceHandlerCB {
public:
    DeviceHandlerCB() = default;
    virtual ~DeviceHandlerCB() = default;

    virtual void onDeviceFound(bool /*bFound*/) {}
    virtual void onDeviceReset(bool /*bSuccess*/) {}
    virtual void onDeviceTested(bool /*bSuccess*/) {}
    virtual void onDeviceError() {}
};
