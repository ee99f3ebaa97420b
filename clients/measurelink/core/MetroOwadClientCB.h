#pragma once

#include "comm/oadi/CommClient.h"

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
