#pragma once

#include <boost/shared_ptr.hpp>

#include "serial/OmbrelBaseCommander.h"

// The events callback that the probe registry installs on a probe commander
// it initialises: the outcome of the initialisation list (10) drives the
// search, every other sequence goes on to the user's callback.
class ProbeCommanderCBImpl : public OmbrelBaseCommanderCB {
public:
    ProbeCommanderCBImpl(boost::shared_ptr<OmbrelBaseCommanderCB> user, unsigned char address);
    ProbeCommanderCBImpl(const ProbeCommanderCBImpl&) = default;
    ProbeCommanderCBImpl& operator=(const ProbeCommanderCBImpl&) = default;
    ~ProbeCommanderCBImpl() override;

    void onCmdSuccessful(int id, int value) override;
    void onConnectionError(int id, int value) override;

    unsigned char getLogicalAddress() const { return _nLogicalAddress; }

private:
    boost::shared_ptr<OmbrelBaseCommanderCB> _pUserCB;
    unsigned char _nLogicalAddress;
};
