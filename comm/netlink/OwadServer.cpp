#include "comm/netlink/OwadServer.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstdint>

#include "comm/netlink/NetLinkError.h"
#include "comm/oadi/StPacket.h"

namespace ows {

OwadServer::OwadServer() = default;

OwadServer::~OwadServer()
{
    disconnect();
}

void OwadServer::sendPacket(const oadi::StPacket& packet, int sockId)
{
    TcpIpServer::sendPacket(packet, sockId);
}

void OwadServer::sendNumberArgs(int msgId, const oadi::NumberArgs& args, int sockId)
{
    TcpIpServer::sendNumberArgs(msgId, args, sockId);
}

void OwadServer::beginSendBatch()
{
    beginBatch();
}

void OwadServer::endSendBatch()
{
    endBatch();
}

bool OwadServer::sendPacketAndWait(const oadi::StPacket&, int, int, int)
{
    LOG4CPLUS_ERROR(g_netLinkLogger, "sendPacketAndWait Not implemented ");
    return false;
}

void OwadServer::start(unsigned short port)
{
    setLocalPort(port);
    listen();
}

void OwadServer::stop()
{
    disconnect();
}

void OwadServer::stopListening()
{
    TcpIpServer::stopListening();
}

void OwadServer::markIdentified(unsigned int sockId, const std::string& name,
                                const std::string& version)
{
    markConnectionIdentified(sockId, name, version);
}

bool OwadServer::isIdentified(unsigned int sockId) const
{
    return connectionIdentified(sockId);
}

bool OwadServer::isLoopback(unsigned int sockId) const
{
    return connectionOnLoopback(sockId);
}

bool OwadServer::identification(unsigned int sockId, std::string& name, std::string& version) const
{
    return connectionIdentification(sockId, name, version);
}

void OwadServer::onMessage(unsigned int msg, unsigned int, long)
{
    LOG4CPLUS_INFO(g_netLinkLogger, "Receive message " << msg);
}

void OwadServer::processPacket(const oadi::StPacket& packet, unsigned int sockId)
{
    if (packet.getMsgId() != kIdentificationMsgId && !isIdentified(sockId)) {
        // At most once a second per connection: a flood must not fill the log.
        std::uint64_t leftOut = 0;
        if (refusalLogTurn(sockId, leftOut)) {
            if (leftOut)
                LOG4CPLUS_WARN(g_netLinkLogger, "request before identification dropped : "
                                                    << packet.getMsgId() << " from " << sockId
                                                    << " (" << leftOut << " like it left out)");
            else
                LOG4CPLUS_WARN(g_netLinkLogger, "request before identification dropped : "
                                                    << packet.getMsgId() << " from " << sockId);
        }
        return;
    }
    LOG4CPLUS_INFO(g_netLinkLogger, "Message Received from client " << sockId);
    receivePacket(packet, static_cast<int>(sockId));
}

void OwadServer::onDisconnected(unsigned int sockId)
{
    LOG4CPLUS_INFO(g_netLinkLogger, "Client Disconnection " << sockId);
    _dispatcher.removeClient(sockId);
}

void OwadServer::onConnected(unsigned int sockId)
{
    LOG4CPLUS_INFO(g_netLinkLogger, "New connected client " << sockId);
    _dispatcher.addClient(sockId);
}

}  // namespace ows
