#pragma once

#include <boost/shared_ptr.hpp>

namespace oisa {

class RFDetectorToUCB;

// Requests of the reference-frame detector service (user side to server).
// Every operation does nothing by default.
class UtoRFDetectorCB {
public:
    virtual ~UtoRFDetectorCB();
    virtual void onAbort() {}
    virtual void onRetry() {}
};

// The user side's requests interface holding the events handler.
class UtoRFDetectorDoor : public UtoRFDetectorCB {
public:
    void setCallback(boost::shared_ptr<RFDetectorToUCB> callback)
    {
        _pCallback = std::move(callback);
    }
    boost::shared_ptr<RFDetectorToUCB> getCB() const { return _pCallback; }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<RFDetectorToUCB> _pCallback;
};

}  // namespace oisa
