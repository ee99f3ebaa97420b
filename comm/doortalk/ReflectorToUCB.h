#pragma once

#include <boost/shared_ptr.hpp>
#include <vector>

#include "comm/doortalk/OAData.h"
#include "comm/doortalk/ReflectorData.h"
#include "comm/doortalk/UtoReflectorCB.h"

class Vector;

namespace oisa {

// Events of the reflector service (server to user side). Points and
// directions are three doubles. Every operation does nothing by default.
class ReflectorToUCB {
public:
    virtual ~ReflectorToUCB();
    // The tip position and direction count only when the probe is detected;
    // one property per reflector; selected -1 when none is.
    virtual void onTargets(bool, double* const, double* const, const std::vector<Vector>&,
                           const std::vector<unsigned short>&, int)
    {
    }
    virtual void onStartMeasure(double* const) {}
    virtual void onError(ReflectorData::Error) {}
    virtual void onMeasure(double* const, double* const, OAData::ProbeMode) {}
};

// The server side's events interface holding the requests handler.
class ReflectorToUDoor : public ReflectorToUCB {
public:
    void setCallback(boost::shared_ptr<UtoReflectorCB> callback)
    {
        _pCallback = std::move(callback);
    }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<UtoReflectorCB> _pCallback;
};

}  // namespace oisa
