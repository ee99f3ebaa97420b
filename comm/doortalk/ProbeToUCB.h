#pragma once

#include <boost/shared_ptr.hpp>

#include "comm/doortalk/UtoProbeCB.h"

namespace oisa {

// Events of the probe-button service (server to user side): the buttons of
// the hand-held probe. Every operation does nothing by default.
class ProbeToUCB {
public:
    virtual ~ProbeToUCB();
    virtual void onProbeOk() {}
    virtual void onProbeCancel() {}
    virtual void onProbeOkLong() {}
    virtual void onProbeCancelLong() {}
};

// The server side's events interface; the service has no request.
class ProbeToUDoor : public ProbeToUCB {
public:
    void setCallback(boost::shared_ptr<UtoProbeCB> callback) { _pCallback = std::move(callback); }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<UtoProbeCB> _pCallback;
};

}  // namespace oisa
