#pragma once

#include <string>

#include "comm/netlink/TcpIpServer.h"
#include "comm/oadi/CommServer.h"

namespace ows {

// The server's door over the TCP server: coders send through it, and it
// hands each received packet to the door's coders with the id of the
// connection it came from. From a connection that has not identified itself
// only message 8 (the identification) is delivered; any other packet is
// dropped with a warning (at most one a second per connection, with the
// count of the ones left out). Create, start, stop and destroy it on the thread
// that serves its window.
class OwadServer : public oadi::CommServer, public TcpIpServer {
public:
    static const int kIdentificationMsgId = 8;

    OwadServer();
    ~OwadServer() override;

    void sendPacket(const oadi::StPacket& packet, int sockId) override;
    void sendNumberArgs(int msgId, const oadi::NumberArgs& args, int sockId) override;
    // The server's batch (TcpIpServer::beginBatch).
    void beginSendBatch() override;
    void endSendBatch() override;
    // Not offered by the server: logs and answers false.
    bool sendPacketAndWait(const oadi::StPacket& packet, int sockId, int ackMsgId,
                           int timeoutMs) override;
    void start(unsigned short port) override;
    void stop() override;
    void stopListening() override;

    void markIdentified(unsigned int sockId, const std::string& name,
                        const std::string& version) override;
    bool isIdentified(unsigned int sockId) const override;
    bool identification(unsigned int sockId, std::string& name,
                        std::string& version) const override;
    bool isLoopback(unsigned int sockId) const override;

protected:
    void onMessage(unsigned int msg, unsigned int wParam, long lParam) override;
    void processPacket(const oadi::StPacket& packet, unsigned int sockId) override;
    void onDisconnected(unsigned int sockId) override;
    void onConnected(unsigned int sockId) override;
};

}  // namespace ows
