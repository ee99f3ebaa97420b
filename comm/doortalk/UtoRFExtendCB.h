#pragma once

#include <boost/shared_ptr.hpp>

namespace oisa {

class RFExtendToUCB;

// Requests of the reference-frame extension service (user side to server).
// Every operation does nothing by default.
class UtoRFExtendCB {
public:
    virtual ~UtoRFExtendCB();
    virtual void onAbort() {}
    virtual void onRetry() {}
    // The reference frame is in its second position.
    virtual void onMoved() {}
};

// The user side's requests interface holding the events handler.
class UtoRFExtendDoor : public UtoRFExtendCB {
public:
    void setCallback(boost::shared_ptr<RFExtendToUCB> callback) { _pCallback = std::move(callback); }
    boost::shared_ptr<RFExtendToUCB> getCB() const { return _pCallback; }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<RFExtendToUCB> _pCallback;
};

}  // namespace oisa
