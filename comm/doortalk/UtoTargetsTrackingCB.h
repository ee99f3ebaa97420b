#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

namespace oisa {

class TargetsTrackingToUCB;

// Requests of the target-tracking view service (user side to server). Every
// operation does nothing by default.
class UtoTargetsTrackingCB {
public:
    virtual ~UtoTargetsTrackingCB();
    virtual void onAbort() {}
    // The path comes from the user side: the module that records to it
    // checks it first.
    virtual void onFileRecord(const std::string&) {}
    virtual void onFilePause() {}
    virtual void onFileStop(bool) {}
    virtual void onIsRecordAllowed() {}
    virtual void onTrigModeChangeConfirm(const bool&, const bool&) {}
    virtual void onSetSettings(const std::string&) {}
    virtual void onAddTarget() {}
    virtual void onAddAllTargets() {}
    virtual void onDelTarget() {}
    virtual void onSelectTarget(const double* const) {}
    virtual void onSelectTarget(int) {}
};

// The user side's requests interface holding the events handler.
class UtoTargetsTrackingDoor : public UtoTargetsTrackingCB {
public:
    void setCallback(boost::shared_ptr<TargetsTrackingToUCB> callback)
    {
        _pCallback = std::move(callback);
    }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<TargetsTrackingToUCB> _pCallback;
};

}  // namespace oisa
