#pragma once

#include <boost/shared_ptr.hpp>

#include "comm/doortalk/ServiceData.h"

class Euler;

namespace oisa {

class UtoTipPosCalibCB;

// Events of the tip-position calibration service (server to user side).
// Every operation does nothing by default.
class TipPosCalibToUCB {
public:
    virtual ~TipPosCalibToUCB();
    // The flag tells whether the calibration uses a trajectory.
    virtual void onStart(bool) {}
    virtual void onError(ActionError) {}
    // percent, two flags, two sets of three angles
    virtual void onProgress(int, bool, bool, const Euler&, const Euler&) {}
    virtual void onSuspended(bool) {}
    virtual void onCompute() {}
    // result flag, result value
    virtual void onDone(bool, double) {}
    virtual void onFailed() {}
    virtual void onSaved(bool) {}
    virtual void onResetDone(bool) {}
    virtual void onEnd() {}
};

// The server side's events interface holding the requests handler.
class TipPosCalibToUDoor : public TipPosCalibToUCB {
public:
    void setCallback(boost::shared_ptr<UtoTipPosCalibCB> callback)
    {
        _pCallback = std::move(callback);
    }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<UtoTipPosCalibCB> _pCallback;
};

}  // namespace oisa
