#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>

#include "platform/hwgate/ProbeHandlerCB.h"

// The probe user interface of a probe device: which probe is current, whose
// events are heard (one probe exclusively, or every probe), and the signals
// given to the operator after a measurement or a change of visibility. The
// base records the current probe and the listening mode; a derived handler
// calls the base setCurrentProbe, listenExcl and listenAllItems first, then
// does its own part. Events go to the receiver (none after clearCB). Not
// thread-safe: one thread drives a handler. Destroyed through its own type.
class ProbeHandler {
public:
    static constexpr unsigned long kNoProbe = 0xFFFFFFFFul;

    virtual void setCurrentProbe(unsigned long id);
    virtual void attachProbeToDongle() const = 0;
    // The probe becomes current and the only one heard.
    virtual void listenExcl(unsigned long id);
    virtual void listenAllItems();
    virtual void notifyMeasured(bool ok) = 0;
    virtual void notifyVisibleState(bool visible) = 0;
    virtual bool isListeningAllItems() const;
    virtual bool isProbeDefined() const = 0;

    void setCB(boost::shared_ptr<ProbeHandlerCB> cb) { _pCB = cb; }
    void clearCB() { _pCB.reset(); }
    boost::shared_ptr<ProbeHandlerCB> getCB() const { return _pCB; }
    // kNoProbe until a probe is set.
    unsigned long getCurrentProbe() const { return _nCurrentProbe; }

protected:
    ProbeHandler();
    ProbeHandler(const ProbeHandler& other);
    ProbeHandler& operator=(const ProbeHandler& other);
    ~ProbeHandler();

private:
    std::uint32_t _nCurrentProbe = kNoProbe;
    bool _bListenExcl = false;
    boost::shared_ptr<ProbeHandlerCB> _pCB;
};
