#pragma once

#include <atomic>
#include <string>

#include "comm/netlink/TcpIpClient.h"
#include "comm/oadi/CommClient.h"

namespace ows {

// The user side's door over the TCP client: the service coders send through
// it, and it hands each received packet to the door's coders and each
// connection event to the stored receiver, on the thread that created it.
class OwadClient : public oadi::CommClient, public TcpIpClient {
public:
    OwadClient();
    ~OwadClient() override;

    void sendPacket(const oadi::StPacket& packet, int sockId) override;
    bool sendPacketAndWait(const oadi::StPacket& packet, int sockId, int ackMsgId,
                           int timeoutMs) override;
    void start(const std::string& host, unsigned short port) override;
    // The same, the connection's events numbered `connection`
    // (eventConnection()).
    void start(const std::string& host, unsigned short port, unsigned connection);
    void restart() override;
    void stop() override;
    void* getHwnd();

    // The connection event's reason for a Windows Sockets error.
    static oadi::CommDoor::ErrorCodes errorCodeOf(int wsaError);

private:
    void onMessage(unsigned int msg, unsigned int wParam, long lParam) override;
    void processPacket(const oadi::StPacket& packet) override;
    void onInitFailed() override;
    void onConnectSuccess() override;
    void onConnectFail(int error) override;
    void onDisconnected(int error) override;

    // stop() was asked since the last start: the end of the connection that
    // follows is this side's own, not a lost server.
    std::atomic<bool> _stopping{false};
};

}  // namespace ows
