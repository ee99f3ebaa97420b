#pragma once

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "comm/doortalk/ServiceData.h"
#include "comm/doortalk/TargetsTrackingData.h"
#include "comm/doortalk/UtoTargetsTrackingCB.h"

class Vector;

namespace oisa {

// Events of the target-tracking view service (server to user side). Every
// operation does nothing by default.
class TargetsTrackingToUCB {
public:
    virtual ~TargetsTrackingToUCB();
    // Targets with a property and an id each; the transformation from the
    // reference frame to the sensor is six values.
    virtual void onTargets(bool, const Vector&, const Vector&, const std::vector<Vector>&,
                           const std::vector<int>&, const std::vector<int>&, int, int,
                           const Vector&, std::vector<double>)
    {
    }
    virtual void onUpdateTargetsList(const std::vector<std::string>&) {}
    virtual void onUpdateSettings(const std::string&) {}
    virtual void onStatusNotify(const TargetsTrackingData::Status&) {}
    virtual void onClean3DView() {}
    virtual void onInitView() {}
    virtual void onError(ActionError) {}
    virtual void onProbeAct(int) {}
    virtual void onWarnBadSearchRaduisSetting(double, int) {}
    virtual void onReflectorAdded(const bool&, const double&) {}
    virtual void onTrigModeChanging(const bool&) {}
    virtual void onTrigModeChanged(const bool&) {}
    virtual void onRecordAllow() {}
    virtual void onRecordNotAllow(double, int) {}
    // Not messages: the user side's own answers.
    virtual void onRecordConfirmation(int) {}
    virtual void onRecordFileConfirmation(int) {}
    virtual void onMsgTrigModeChanging(const int&) {}
    virtual void onMsgTrigModeChanged(const int&) {}
};

// The server side's events interface holding the requests handler.
class TargetsTrackingToUDoor : public TargetsTrackingToUCB {
public:
    void setCallback(boost::shared_ptr<UtoTargetsTrackingCB> callback)
    {
        _pCallback = std::move(callback);
    }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<UtoTargetsTrackingCB> _pCallback;
};

}  // namespace oisa
