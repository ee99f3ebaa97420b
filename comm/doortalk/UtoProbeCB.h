#pragma once

#include <boost/shared_ptr.hpp>

namespace oisa {

class ProbeToUCB;

// Requests of the probe-button service: it has none.
class UtoProbeCB {
public:
    virtual ~UtoProbeCB();
};

// The user side's requests interface holding the events handler.
class UtoProbeDoor : public UtoProbeCB {
public:
    void setCallback(boost::shared_ptr<ProbeToUCB> callback) { _pCallback = std::move(callback); }
    boost::shared_ptr<ProbeToUCB> getCB() const { return _pCallback; }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<ProbeToUCB> _pCallback;
};

}  // namespace oisa
