#include "serial/ProbeCommanderCBImpl.h"

#include "serial/OProbeServer.h"
#include "serial/OmbrelProbeBase.h"

namespace {

constexpr int kProbeInitList = 10;

}  // namespace

ProbeCommanderCBImpl::ProbeCommanderCBImpl(boost::shared_ptr<OmbrelBaseCommanderCB> user,
                                           unsigned char address)
    : _pUserCB(user), _nLogicalAddress(address)
{
}

ProbeCommanderCBImpl::~ProbeCommanderCBImpl() = default;

void ProbeCommanderCBImpl::onCmdSuccessful(int id, int value)
{
    if (id == kProbeInitList) {
        oprobeServer().onWakeUp(_nLogicalAddress);
        return;
    }
    if (_pUserCB) _pUserCB->onCmdSuccessful(id, value);
}

// The next step of a search: the probe did not answer at this address.
void ProbeCommanderCBImpl::onConnectionError(int id, int value)
{
    if (id != kProbeInitList) {
        if (_pUserCB) _pUserCB->onConnectionError(id, value);
        return;
    }
    OProbeServer& registry = oprobeServer();
    const unsigned char address = _nLogicalAddress;
    // Held for the step: the registry may let it go meanwhile.
    const boost::shared_ptr<OmbrelProbeBase> probe = registry.getBase(address, false);
    if (!probe || !probe->isSearching()) {
        registry.onWakeUp(address);
        return;
    }
    if (address < OProbeServer::getMaxProbeLogicalId()) {
        registry.onWakeUp(address);
        const auto next = static_cast<unsigned char>(address + 1);
        _nLogicalAddress = next;
        probe->setLogicalAddress(next);
        // The request of each address is its own: the list is defined anew there.
        if (probe->isListCmds(kProbeInitList)) probe->deleteListCmds(kProbeInitList);
        // This object is replaced there: nothing of it is used after.
        registry.checkProbe(next);
        return;
    }
    registry.onWakeUp(address);
    probe->stopSearching();
    _nLogicalAddress = OProbeServer::unknownLogicalId();
    registry.onNoProbeFound();
}
