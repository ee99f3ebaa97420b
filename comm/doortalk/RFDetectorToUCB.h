#pragma once

#include <boost/shared_ptr.hpp>

namespace oisa {

class UtoRFDetectorCB;

// Events of the reference-frame detector service (server to user side).
// Every operation does nothing by default.
class RFDetectorToUCB {
public:
    virtual ~RFDetectorToUCB();
    // percentage of the detections collected (-100 while none is counted),
    // true when the pair just processed was detected and more are needed
    virtual void onProgress(int, bool) {}
    virtual void onDone() {}
    virtual void onFailed() {}
    virtual void onCancelled() {}
};

// The server side's events interface holding the requests handler.
class RFDetectorToUDoor : public RFDetectorToUCB {
public:
    void setCallback(boost::shared_ptr<UtoRFDetectorCB> callback)
    {
        _pCallback = std::move(callback);
    }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<UtoRFDetectorCB> _pCallback;
};

}  // namespace oisa
