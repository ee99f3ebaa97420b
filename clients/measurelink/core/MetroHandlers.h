/*
 * Declares the adapters between the communication layer's callback interfaces and the client core.
 * An adapter keeps a plain pointer to the core it is given, neither owned nor checked, so the core
 * must outlive it or the adapter must be detached first. The overrides carry events in one
 * direction, from the connection or the coders to the core.
 */
#pragma once

#include <list>

#include "comm/doortalk/DetectorToUCB.h"
#include "comm/doortalk/OAToUCB.h"
#include "comm/doortalk/ProbeToUCB.h"
#include "comm/doortalk/StatusToUCB.h"
#include "comm/doortalk/TipDBToUCB.h"
#include "comm/oadi/CommClient.h"

// A forward declaration is enough here, as the adapters store pointers and call nothing inline.
class MetroOmbrelClient;

// The TCP client's connection events, passed to the client core.
class MetroOwadClientCB : public oadi::CommClientCB {
public:
    explicit MetroOwadClientCB(MetroOmbrelClient* client) : _pClient(client) {}
    void onNotInitialized() override {}
    void onConnection(bool ok, oadi::CommDoor::ErrorCodes code) override;
    void onConnectionAborted(oadi::CommDoor::ErrorCodes code) override;

private:
    MetroOmbrelClient* _pClient;
};

// Service events of the client core; each holds the core it reports to.
class OAToMetroUCB : public oisa::OAToUCB {
public:
    explicit OAToMetroUCB(MetroOmbrelClient* client) : _pClient(client) {}
    void onIdentify(bool ok, IdentificationError code) override;

private:
    MetroOmbrelClient* _pClient;
};

class TipDBToMetroUCB : public oisa::TipDBToUCB {
public:
    explicit TipDBToMetroUCB(MetroOmbrelClient* client) : _pClient(client) {}
    void onTipListCal(std::list<ProbeTipProperties>& tips) override;

private:
    MetroOmbrelClient* _pClient;
};

// Overrides nothing: status events keep the behaviour of the base class, as do the detector and
// probe events of the two classes below.
class StatusToMetroUCB : public oisa::StatusToUCB {
public:
    explicit StatusToMetroUCB(MetroOmbrelClient* client) : _pClient(client) {}

private:
    MetroOmbrelClient* _pClient;
};

class DetectToMetroUCB : public oisa::DetectorToUCB {
public:
    explicit DetectToMetroUCB(MetroOmbrelClient* client) : _pClient(client) {}

private:
    MetroOmbrelClient* _pClient;
};

class ProbeToMetroUCB : public oisa::ProbeToUCB {
public:
    explicit ProbeToMetroUCB(MetroOmbrelClient* client) : _pClient(client) {}

private:
    MetroOmbrelClient* _pClient;
};
