#pragma once

#include <string>

#include "comm/oadi/CommClient.h"

// The TCP client's connection callback. For now it reports the outcome in
// the log.
class OSPOwadClientCB : public oadi::CommClientCB {
public:
    OSPOwadClientCB(std::string address, unsigned short port);
    ~OSPOwadClientCB() override;

    void onNotInitialized() override;
    void onConnection(bool connected, oadi::CommDoor::ErrorCodes error) override;
    void onConnectionAborted(oadi::CommDoor::ErrorCodes error) override;

    // Whether the last event left the client connected.
    bool isConnected() const { return _bConnected; }

private:
    std::string _sAddress;
    unsigned short _nPort;
    bool _bConnected = false;
};
