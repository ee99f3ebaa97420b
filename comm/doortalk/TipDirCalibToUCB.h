#pragma once

#include <boost/shared_ptr.hpp>

#include "comm/doortalk/ServiceData.h"

namespace oisa {

class UtoTipDirCalibCB;

// Events of the tip-direction calibration service (server to user side).
// Every operation does nothing by default.
class TipDirCalibToUCB {
public:
    virtual ~TipDirCalibToUCB();
    virtual void onStart() {}
    virtual void onError(ActionError) {}
    // shots taken, shots needed
    virtual void onShotState(int, int) {}
    virtual void onCompute() {}
    virtual void onDone(bool) {}
    virtual void onFailed() {}
    virtual void onSaved(bool) {}
    virtual void onEnd() {}
};

// The server side's events interface holding the requests handler.
class TipDirCalibToUDoor : public TipDirCalibToUCB {
public:
    void setCallback(boost::shared_ptr<UtoTipDirCalibCB> callback)
    {
        _pCallback = std::move(callback);
    }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<UtoTipDirCalibCB> _pCallback;
};

}  // namespace oisa
