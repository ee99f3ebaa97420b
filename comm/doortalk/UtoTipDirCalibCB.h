#pragma once

#include <boost/shared_ptr.hpp>

namespace oisa {

class TipDirCalibToUCB;

// Requests of the tip-direction calibration service (user side to server).
// Every operation does nothing by default.
class UtoTipDirCalibCB {
public:
    virtual ~UtoTipDirCalibCB();
    virtual void onShot() {}
    virtual void onCancelLastShot() {}
    virtual void onAbort() {}
    virtual void onReset() {}
    virtual void onSave(bool) {}
};

// The user side's requests interface holding the events handler.
class UtoTipDirCalibDoor : public UtoTipDirCalibCB {
public:
    void setCallback(boost::shared_ptr<TipDirCalibToUCB> callback)
    {
        _pCallback = std::move(callback);
    }
    boost::shared_ptr<TipDirCalibToUCB> getCB() const { return _pCallback; }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<TipDirCalibToUCB> _pCallback;
};

}  // namespace oisa
