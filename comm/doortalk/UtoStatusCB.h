#pragma once

#include <boost/shared_ptr.hpp>

namespace oisa {

class StatusToUCB;

// Requests of the status service (user side to server).
class UtoStatusCB {
public:
    virtual ~UtoStatusCB();
    virtual void onGetStatus() {}
};

// The user side's requests interface holding the events handler.
class UtoStatusDoor : public UtoStatusCB {
public:
    void setCallback(boost::shared_ptr<StatusToUCB> callback) { _pCallback = std::move(callback); }
    boost::shared_ptr<StatusToUCB> getCB() const { return _pCallback; }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<StatusToUCB> _pCallback;
};

}  // namespace oisa
