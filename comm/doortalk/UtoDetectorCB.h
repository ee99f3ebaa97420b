#pragma once

#include <boost/shared_ptr.hpp>

namespace oisa {

class DetectorToUCB;

// Requests of the measurement service: it has none.
class UtoDetectorCB {
public:
    virtual ~UtoDetectorCB();
};

// The user side's requests interface holding the events handler.
class UtoDetectorDoor : public UtoDetectorCB {
public:
    void setCallback(boost::shared_ptr<DetectorToUCB> callback) { _pCallback = std::move(callback); }
    boost::shared_ptr<DetectorToUCB> getCB() const { return _pCallback; }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<DetectorToUCB> _pCallback;
};

}  // namespace oisa
