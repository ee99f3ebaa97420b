#pragma once

#include <boost/shared_ptr.hpp>

namespace oisa {

class TipPosCalibToUCB;

// Requests of the tip-position calibration service (user side to server).
// Every operation does nothing by default.
class UtoTipPosCalibCB {
public:
    virtual ~UtoTipPosCalibCB();
    virtual void onSuspend() {}
    virtual void onAbort() {}
    virtual void onReset() {}
    virtual void onSave(bool) {}
};

// The user side's requests interface holding the events handler.
class UtoTipPosCalibDoor : public UtoTipPosCalibCB {
public:
    void setCallback(boost::shared_ptr<TipPosCalibToUCB> callback)
    {
        _pCallback = std::move(callback);
    }
    boost::shared_ptr<TipPosCalibToUCB> getCB() const { return _pCallback; }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<TipPosCalibToUCB> _pCallback;
};

}  // namespace oisa
