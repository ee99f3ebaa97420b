#pragma once

#include <string>

// The two sides of the simulated sensor dialog: the dialog implements
// EyeMockInterface, the simulated sensor device EyeMockDlgCB.

class EyeMockDlgCB {
public:
    EyeMockDlgCB() = default;
    EyeMockDlgCB(const EyeMockDlgCB&) = default;
    EyeMockDlgCB& operator=(const EyeMockDlgCB&) = default;
    virtual ~EyeMockDlgCB() = default;

    virtual void notifyDeviceFound(bool found, int physicalAddress) = 0;
    virtual void onNotifyDisconnected() = 0;
    virtual void onDataFileChanged() = 0;
    virtual void onTempFileChanged() = 0;
};

class EyeMockInterface {
public:
    virtual ~EyeMockInterface() = default;

    // Not owned; may be null.
    virtual void setCB(EyeMockDlgCB* receiver) = 0;
    // The find answer comes about one second later.
    virtual void postFindDevice() = 0;
    virtual bool isConnectedOn() = 0;
    virtual std::string getDataFileName() = 0;
    virtual std::string getTempFileName() = 0;
};
