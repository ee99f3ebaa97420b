/*
 * Keeps probes in slots indexed by logical address 0 to 7, plus one search probe that waits
 * outside the slots until its address is known. Link events enter through the on... methods and
 * are relayed to the callback; button events pass through checkProbe first, which starts
 * initialisation when the callback doesn't hold the address valid. A pending bit per address stops
 * a second start until onWakeUp or a failure clears it. Callbacks may call back into this object,
 * so shared pointers are held locally and state is set before they run.
 */
#include "serial/OProbeServer.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "serial/LineTalkError.h"
#include "serial/OmbrelProbeBase.h"
#include "serial/ProbeCommanderCBImpl.h"

namespace {

// Identifies the initialisation list within each probe; checkProbe and changeLogicalProbe must use
// the same number.
constexpr unsigned short kProbeInitListId = 10;

void checkProbeAddress(unsigned char address)
{
    if (address >= 8) LINETALK_THROW("invalid logical address");
}

}  // namespace

OProbeServer::OProbeServer() = default;

OProbeServer::~OProbeServer()
{
    for (auto& slot : _pProbes) slot.reset();
    _pCallback.reset();
    _pSearchProbe.reset();
}

// Looks at the slots alone: a probe still being searched for is not known at any address.
bool OProbeServer::isProbeKnown(unsigned char address) const
{
    checkProbeAddress(address);
    return static_cast<bool>(_pProbes[address]);
}

// The slot is filled before checkProbe, which looks the probe up there. If checkProbe throws, the
// probe stays in its slot, and another createBase for that address reports it as already created.
void OProbeServer::createBase(unsigned char address)
{
    LOG4CPLUS_TRACE(g_lineTalkLogger, "OProbeServer::createBase " << unsigned(address));
    checkProbeAddress(address);
    if (_pProbes[address]) LINETALK_THROW("probe already created");
    _pProbes[address].reset(new OmbrelProbeBase(address));
    _pProbes[address]->setLogicalAddress(address);
    checkProbe(address);
}

void OProbeServer::destroyBase(unsigned char address)
{
    checkProbeAddress(address);
    if (!_pProbes[address]) LINETALK_THROW("probe base not created");
    _pProbes[address].reset();
}

// The slot comes first, then the search probe, and a new probe is created only when neither
// exists. With create false the result can be null, and the probe returned for an empty slot may
// be the search probe.
boost::shared_ptr<OmbrelProbeBase> OProbeServer::getBase(unsigned char address, bool create)
{
    checkProbeAddress(address);
    if (_pProbes[address]) return _pProbes[address];
    if (!create || _pSearchProbe) return _pSearchProbe;
    createBase(address);
    // createBase runs callbacks through checkProbe, so the slot is tested again afterwards.
    if (!_pProbes[address]) LINETALK_THROW("probe not created");
    return _pProbes[address];
}

boost::shared_ptr<OmbrelProbeBase> OProbeServer::getSender(std::uint32_t senderId) const
{
    // An id of 0 matches no probe, even one whose own id is 0.
    if (senderId == 0) return {};
    for (const auto& slot : _pProbes)
        if (slot && slot->getSenderId() == senderId) return slot;
    if (_pSearchProbe && _pSearchProbe->getSenderId() == senderId) return _pSearchProbe;
    return {};
}

// A new search replaces the previous search probe. It ends in onNoProbeFound, which drops the
// probe, or in onWakeUp, which moves it into a slot.
void OProbeServer::searchProbe()
{
    LOG4CPLUS_TRACE(g_lineTalkLogger, "OProbeServer::searchProbe ");
    _pSearchProbe.reset(new OmbrelProbeBase(0));
    // Held for the call: a search that ends at once lets it go.
    const boost::shared_ptr<OmbrelProbeBase> probe = _pSearchProbe;
    probe->getConnectedProbe();
}

void OProbeServer::changeLogicalProbe(unsigned char oldAddress, unsigned char newAddress)
{
    checkProbeAddress(oldAddress);
    if (!_pProbes[oldAddress]) LINETALK_THROW("probe base not created");
    if (newAddress >= 8) LINETALK_THROW("invalid new logical address");
    // Without this return the reset below would empty the slot just assigned.
    if (oldAddress == newAddress) {
        LOG4CPLUS_WARN(g_lineTalkLogger, "changeLogicalProbe() for same logical address");
        return;
    }
    // Moving 2 to 5 fills slot 5, then empties slot 2; a probe that was in slot 5 loses its place.
    _pProbes[newAddress] = _pProbes[oldAddress];
    _pProbes[oldAddress].reset();
    // Its initialisation list asks the old address: it is defined anew.
    if (_pProbes[newAddress]->isListCmds(kProbeInitListId))
        _pProbes[newAddress]->deleteListCmds(kProbeInitListId);
    checkProbe(newAddress);
}

void OProbeServer::getListBases(std::list<unsigned char>& addresses) const
{
    addresses.clear();
    for (unsigned char a = 0; a < 8; ++a)
        if (_pProbes[a]) addresses.push_back(a);
}

void OProbeServer::getListConnectedBases(std::list<unsigned char>& addresses) const
{
    addresses.clear();
    for (unsigned char a = 0; a < 8; ++a) {
        try {
            if (_pProbes[a] && _pProbes[a]->isConnected()) addresses.push_back(a);
        } catch (const Error&) {
        }
    }
}

// Starts initialisation unless the callback already holds the address valid or a start is pending.
// The list is defined once per probe, then sent; on later calls an existing list is sent again
// without being redefined.
void OProbeServer::checkProbe(unsigned char address)
{
    if (!_pCallback) return;
    // Held for the call: the callback may replace it.
    const boost::shared_ptr<OPServerCB> callback = _pCallback;
    if (callback->isValid(address)) return;
    if (_pendingProbes.test(address)) return;
    // With create false, getBase can't lead back here through createBase. For an empty slot it may
    // give the search probe, which is why isSearching is asked below.
    const boost::shared_ptr<OmbrelProbeBase> probe = getBase(address, false);
    if (!probe) return;  // nothing to initialise: the address is not left pending
    // Set before the callbacks run, so that a nested checkProbe for this address returns early.
    _pendingProbes.set(address);
    bool defining = false;
    try {
        if (!probe->isListCmds(kProbeInitListId)) {
            probe->beginListCmds(kProbeInitListId);
            defining = true;
            // The address request is issued before the callback adds its own commands, so it comes
            // first in the definition.
            if (probe->isSearching())
                probe->searchProbePhysicalAddress();
            else
                probe->requestProbePhysicalAddress();
            callback->onDefineInitSequence(address);
            // Cleared before endListCmds, so that the handler doesn't end the list a second time
            // if that call throws.
            defining = false;
            probe->endListCmds();
        }
        callback->onInitialize(address);
        probe->setEventsCB(new ProbeCommanderCBImpl(probe->getUserCB(), address));
        probe->sendListCmds(kProbeInitListId);
    } catch (...) {
        // Nothing is under way: no half-defined list, no address left pending.
        if (defining && probe->isListCmdsDefining()) {
            // Errors during the clean-up are dropped so that the original exception is the one
            // rethrown.
            try {
                probe->endListCmds();
                probe->deleteListCmds(kProbeInitListId);
            } catch (const Error&) {
            }
        }
        _pendingProbes.reset(address);
        throw;
    }
}

// The callback is tested again after checkProbe, which may have run code that changed it. If
// checkProbe throws, the event isn't relayed.
#define PROBE_BUTTON_RELAY(name)                                                          \
    void OProbeServer::name(unsigned char address)                                        \
    {                                                                                     \
        LOG4CPLUS_TRACE(g_lineTalkLogger, "OProbeServer::" #name " " << unsigned(address)); \
        checkProbe(address);                                                              \
        if (_pCallback) _pCallback->name(address);                                        \
    }

#define PROBE_BUTTON_EVENT_RELAY(name)                                                     \
    void OProbeServer::name(unsigned char address, unsigned short button)                  \
    {                                                                                      \
        LOG4CPLUS_TRACE(g_lineTalkLogger, "OProbeServer::" #name " " << unsigned(address)  \
                                                                     << " butt " << button); \
        checkProbe(address);                                                               \
        if (_pCallback) _pCallback->name(address, button);                                 \
    }

// The names must match the callback's methods, since each expansion calls the method of the same
// name.
PROBE_BUTTON_RELAY(onReleaseButton)
PROBE_BUTTON_RELAY(onPrevButton)
PROBE_BUTTON_RELAY(onNextButton)
PROBE_BUTTON_RELAY(onUnknownButton)
PROBE_BUTTON_EVENT_RELAY(onButtonEventClick)
PROBE_BUTTON_EVENT_RELAY(onButtonEventLongPress)
PROBE_BUTTON_EVENT_RELAY(onButtonEventReleasePress)

#undef PROBE_BUTTON_RELAY
#undef PROBE_BUTTON_EVENT_RELAY

void OProbeServer::onShutdown(unsigned char address)
{
    LOG4CPLUS_TRACE(g_lineTalkLogger, "OProbeServer::onShutdown " << unsigned(address));
    // No checkProbe here: a probe that shuts down must not be initialised again, and its slot is
    // kept.
    if (_pCallback) _pCallback->onShutdown(address);
}

void OProbeServer::onNoProbeFound()
{
    LOG4CPLUS_TRACE(g_lineTalkLogger, "OProbeServer::onNoProbeFound ");
    // Dropped before the callback, so that a new search started there isn't discarded afterwards.
    _pSearchProbe.reset();
    if (_pCallback) _pCallback->onNoProbeFound();
}

void OProbeServer::onWakeUp(unsigned char address)
{
    LOG4CPLUS_TRACE(g_lineTalkLogger, "OProbeServer::onWakeUp " << unsigned(address));
    // The mask keeps the index in range; for addresses of 8 and above probe is null, so the slot
    // isn't used.
    const unsigned char slot = address & 7;
    const boost::shared_ptr<OmbrelProbeBase> probe = address < 8 ? getBase(address, false)
                                                                 : boost::shared_ptr<OmbrelProbeBase>();
    const bool connected = probe && probe->isConnected();
    // Example: address 3 wakes while slot 3 is empty, so getBase gave the search probe; if it is
    // connected, it moves to slot 3 and stops searching. With slot 3 taken, the search goes on.
    if (connected && _pSearchProbe && !_pProbes[slot]) {
        // The search found its probe here.
        _pProbes[slot] = _pSearchProbe;
        _pSearchProbe.reset();
        _pProbes[slot]->stopSearching();
    }
    if (_pCallback) _pCallback->onWakeUp(address, connected);
    // Cleared after the callback, so checkProbe calls made inside it for this address still find
    // it pending.
    if (address < 8) _pendingProbes.reset(address);
}

OProbeServer& oprobeServer()
{
    return OProbeServer::getInstance();
}
