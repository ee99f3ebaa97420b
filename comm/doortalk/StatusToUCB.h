#pragma once

#include <boost/shared_ptr.hpp>

#include "comm/doortalk/StatusData.h"
#include "comm/doortalk/UtoStatusCB.h"

namespace oisa {

// Events of the status service (server to user side). Every operation does
// nothing by default.
class StatusToUCB {
public:
    virtual ~StatusToUCB();
    virtual void onProbeStatus(StatusData::ProbeStatus) {}
    virtual void onProbeDetectStatus(StatusData::ProbeDetectStatus) {}
    virtual void onSensorStatus(StatusData::SensorStatus) {}
    virtual void onTipStatus(StatusData::TipStatus) {}
    // The status and the number of identifications kept with it.
    virtual void onCSStatus(StatusData::CSStatus, unsigned short) {}
    virtual void onWarming(int) {}
    // The probe's identifier and its battery charge in percent.
    virtual void onLowBattery(unsigned long, unsigned short) {}
};

// The server side's events interface holding the requests handler.
class StatusToUDoor : public StatusToUCB {
public:
    void setCallback(boost::shared_ptr<UtoStatusCB> callback) { _pCallback = std::move(callback); }
    void removeCB() { _pCallback.reset(); }
    boost::shared_ptr<UtoStatusCB> getCB() const { return _pCallback; }

protected:
    boost::shared_ptr<UtoStatusCB> _pCallback;
};

}  // namespace oisa
