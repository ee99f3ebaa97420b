#pragma once

#include <boost/shared_ptr.hpp>

#include "comm/doortalk/OAData.h"

namespace oisa {

class StereoCalibToUCB;

// Requests of the stereo-calibration service (user side to server). Every
// operation does nothing by default.
class UtoStereoCalibCB {
public:
    virtual ~UtoStereoCalibCB();
    virtual void onSetMode(OAData::SensorCalibMode) {}
    virtual void onSuspend() {}
    virtual void onAbort() {}
    virtual void onReset() {}
    virtual void onSave(bool) {}
};

// The user side's requests interface holding the events handler.
class UtoStereoCalibDoor : public UtoStereoCalibCB {
public:
    void setCallback(boost::shared_ptr<StereoCalibToUCB> callback)
    {
        _pCallback = std::move(callback);
    }
    boost::shared_ptr<StereoCalibToUCB> getCB() const { return _pCallback; }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<StereoCalibToUCB> _pCallback;
};

}  // namespace oisa
