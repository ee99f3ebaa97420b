#pragma once

#include <boost/shared_ptr.hpp>

namespace oisa {

class UtoRFExtendCB;

// Events of the reference-frame extension service (server to user side).
// Every operation does nothing by default.
class RFExtendToUCB {
public:
    virtual ~RFExtendToUCB();
    // first position (false while the second is acquired), progress, detected
    virtual void onProgress(bool, int, bool) {}
    // The first position is acquired: move the reference frame.
    virtual void onMovePlease() {}
    virtual void onDone() {}
    virtual void onFailed() {}
    virtual void onCancelled() {}
};

// The server side's events interface holding the requests handler.
class RFExtendToUDoor : public RFExtendToUCB {
public:
    void setCallback(boost::shared_ptr<UtoRFExtendCB> callback) { _pCallback = std::move(callback); }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<UtoRFExtendCB> _pCallback;
};

}  // namespace oisa
