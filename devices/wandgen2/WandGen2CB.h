#pragma once

#include "platform/hwgate/ButtonRecords.h"

// The events of the radio dongle, one virtual operation each, empty by
// default. Called on the thread that owns the receiver.
class WandGen2CB {
public:
    virtual void _onDongleConnected(unsigned long /*dongleId*/) {}
    virtual void _onDongleDisconnected(unsigned long /*dongleId*/) {}
    virtual void _onProbeConnectionTimeOut(void* /*request*/) {}
    virtual void _onProbeConnected(unsigned long /*probeId*/, void* /*request*/) {}
    virtual void _onButton(unsigned long /*probeId*/, ButtonsEvents /*events*/,
                           ButtonsStatus /*status*/)
    {
    }
    virtual void _onLowBattery(unsigned long /*probeId*/, unsigned char /*level*/) {}
    virtual void _onProbeNotificationToShutDown(unsigned long /*probeId*/) {}
    virtual void _onProbeShutDown(unsigned long /*probeId*/) {}
    virtual void _onProbeWakeUp(unsigned long /*probeId*/, ButtonsEvents /*events*/,
                                ButtonsStatus /*status*/)
    {
    }

protected:
    WandGen2CB() = default;
    WandGen2CB(const WandGen2CB&) = default;
    WandGen2CB& operator=(const WandGen2CB&) = default;
    ~WandGen2CB() = default;
};
