#pragma once

#include <boost/shared_ptr.hpp>

namespace oisa {

class ReflectorToUCB;

// Requests of the reflector service (user side to server).
class UtoReflectorCB {
public:
    virtual ~UtoReflectorCB();
    // Take the reflector at the point x, y, z.
    virtual void onDetectTarget(double* const) {}
};

// The user side's requests interface holding the events handler.
class UtoReflectorDoor : public UtoReflectorCB {
public:
    void setCallback(boost::shared_ptr<ReflectorToUCB> callback)
    {
        _pCallback = std::move(callback);
    }
    boost::shared_ptr<ReflectorToUCB> getCB() const { return _pCallback; }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<ReflectorToUCB> _pCallback;
};

}  // namespace oisa
