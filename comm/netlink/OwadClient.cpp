/*
 * Joins the TCP client to the packet door: outgoing packets go to the socket layer, and incoming
 * ones go to receivePacket for decoding. Connection events update the dispatcher first and then
 * reach the callback, if one is set. The single server is known as client 0 throughout, and
 * `_stopping` remembers whether this side asked for the disconnection.
 */
#include "comm/netlink/OwadClient.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "comm/netlink/NetLinkError.h"
#include "comm/oadi/StPacket.h"

namespace ows {

OwadClient::OwadClient() = default;

OwadClient::~OwadClient() = default;

oadi::CommDoor::ErrorCodes OwadClient::errorCodeOf(int wsaError)
{
    // Several socket errors share one result, for example 10053 and 10054 both give
    // ConnectionBroken. A code not listed becomes OtherError.
    switch (wsaError) {
        case 0:
            return NoError;
        case 10024:
            return TooManySockets;
        case 10048:
            return AddressInUse;
        case 10049:
            return AddressNotAvailable;
        case 10050:
        case 10051:
            return NetworkUnreachable;
        case 10053:
        case 10054:
            return ConnectionBroken;
        case 10061:
            return ConnectionRefused;
        case 10060:
        case 10064:
        case 10065:
            return HostUnreachable;
        case 11001:
            return HostNotFound;
        default:
            return OtherError;
    }
}

// The destination is ignored, as the client has only one peer.
void OwadClient::sendPacket(const oadi::StPacket& packet, int)
{
    TcpIpClient::sendPacket(packet);
}

bool OwadClient::sendPacketAndWait(const oadi::StPacket& packet, int, int ackMsgId, int timeoutMs)
{
    return sendAndWait(packet, ackMsgId, timeoutMs);
}

void OwadClient::start(const std::string& host, unsigned short port)
{
    start(host, port, 0);
}

void OwadClient::start(const std::string& host, unsigned short port, unsigned connection)
{
    setIPAddress(host);
    setLocalPort(port);
    // Cleared before connecting, so that a later loss of this connection is logged as a warning
    // and not as our own closing.
    _stopping = false;
    connect(connection);
}

void OwadClient::restart()
{
    _stopping = false;
    connect();
}

void OwadClient::stop()
{
    // Set before disconnecting, because onDisconnected reads it to choose its log line.
    _stopping = true;
    disconnect();
}

void* OwadClient::getHwnd()
{
    return getHWnd();
}

void OwadClient::onMessage(unsigned int msg, unsigned int, long)
{
    LOG4CPLUS_TRACE(g_netLinkLogger, "Receive message " << msg);
}

void OwadClient::processPacket(const oadi::StPacket& packet)
{
    LOG4CPLUS_TRACE(g_netLinkLogger, "Message Received from server " << packet.getMsgId());
    receivePacket(packet, 0);
}

void OwadClient::onInitFailed()
{
    LOG4CPLUS_TRACE(g_netLinkLogger, "TcpIp Client Initialisation failed");
    if (_pCallback) _pCallback->onNotInitialized();
}

void OwadClient::onConnectSuccess()
{
    LOG4CPLUS_TRACE(g_netLinkLogger, "Connected to Server");
    // Registered before the callback runs, so a callback that acts at once finds the server
    // already in the dispatcher.
    _dispatcher.addClient(0);
    if (_pCallback) _pCallback->onConnection(true, NoError);
}

void OwadClient::onConnectFail(int error)
{
    LOG4CPLUS_TRACE(g_netLinkLogger, "Connection to Server Failed");
    if (_pCallback) _pCallback->onConnection(false, errorCodeOf(error));
}

void OwadClient::onDisconnected(int error)
{
    if (_stopping)
        LOG4CPLUS_INFO(g_netLinkLogger, "Server Disconnection (closed by this client)");
    else
        LOG4CPLUS_WARN(g_netLinkLogger, "Server Disconnection ");
    // Done before the callback check, so the entry goes away even when nobody listens.
    _dispatcher.removeClient(0);
    if (!_pCallback) return;
    // An orderly end (0) is reported as not connected, without an error; a code such as 10054 is
    // reported as an abort with ConnectionBroken.
    if (error == 0)
        _pCallback->onConnection(false, NoError);
    else
        _pCallback->onConnectionAborted(errorCodeOf(error));
}

}  // namespace ows
