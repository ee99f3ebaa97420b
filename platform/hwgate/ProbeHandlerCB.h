#pragma once

#include "platform/hwgate/ButtonRecords.h"

// Receiver of a probe handler's events, each with the id of the probe it
// comes from. Battery levels are in percent. Every event does nothing by
// default; destroyed through its own type.
class ProbeHandlerCB {
public:
    virtual void onAttachement(unsigned long /*id*/) {}
    virtual void onAttachementFailed() {}
    virtual void onWakeUp(unsigned long /*id*/, ButtonsStatus /*status*/, ButtonsEvents /*events*/)
    {
    }
    virtual void onButton(unsigned long /*id*/, ButtonsStatus /*status*/, ButtonsEvents /*events*/)
    {
    }
    virtual void onLowBattery(unsigned long /*id*/, unsigned short /*level*/) {}
    virtual void onShutdown(unsigned long /*id*/) {}

protected:
    ProbeHandlerCB() = default;
    ProbeHandlerCB(const ProbeHandlerCB&) = default;
    ProbeHandlerCB& operator=(const ProbeHandlerCB&) = default;
    ~ProbeHandlerCB() = default;
};
