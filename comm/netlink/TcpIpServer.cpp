/*
 * Runs the server end of packet links: socket events come as messages to a hidden window, whose
 * WindowProc hands them to the accepting, reading, writing and closing methods. Received bytes go
 * through the connection's reader into its packet queue, and readPackets delivers them one by one
 * to processPacket. Packets sent are encoded once, then go straight to the socket or behind the
 * connection's unsent bytes, which leave on FD_WRITE or at the end of a batch. All connection
 * state lives in Impl under one recursive lock, and the handlers are called after that lock is
 * released, so they may send or close.
 */
#include "comm/netlink/TcpIpServer.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <boost/thread/recursive_mutex.hpp>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "comm/netlink/HiddenWindow.h"
#include "comm/netlink/IdPool.h"
#include "comm/netlink/LogLimit.h"
#include "comm/netlink/NetLinkError.h"
#include "comm/netlink/PacketReader.h"
#include "comm/netlink/SocketErrorText.h"
#include "comm/netlink/StreamConverter.h"
#include "comm/oadi/StPacket.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/LastError.h"
#include "platform/win/Winsock.h"

namespace ows {

namespace {

const char kServerWndClass[] = "TcpIpServer_WndClass";
const PacketReader::LogLevels kServerReading{log4cplus::INFO_LOG_LEVEL, log4cplus::OFF_LOG_LEVEL};
// A connection's id rests this long after it closed before another may take it.
const timekeep::Duration kIdRest = std::chrono::seconds(60);
// Ids stop below the coders' "no destination".
const unsigned int kIdLimit = 0xffff;
// Connections the system keeps ready for accepting.
const int kListenBacklog = SOMAXCONN;

using ServerLock = std::lock_guard<boost::recursive_mutex>;

}  // namespace

// The server's state. Whoever touches it holds `lock`, and a Connection pointer is good only while
// the lock stays held and until forget() is called for it.
struct TcpIpServer::Impl {
    struct Connection {
        // The number by which callers address the connection (their sockId). It goes back to the
        // pool on closing and can later name another connection, so code that lets go of the lock
        // compares `serial` as well.
        unsigned int id = 0;
        unsigned int socket = 0;
        // Counted up from 1 for each accepted connection and not handed out again, unlike the id.
        // It also serves as the id of the identification timer, so a late timer message cannot hit
        // a newer connection.
        std::uint64_t serial = 0;
        PacketReader reader{kServerReading};
        // Filled by handleWSAReadNotification and emptied from the front by readPackets, which
        // keeps the order of arrival.
        std::deque<oadi::StPacket> packets;  // cut, not yet delivered
        std::string backlog;                 // unsent bytes from backlogSent on
        // At most backlog.size(): unsent() subtracts the two as unsigned numbers, so a larger
        // value would wrap round to a huge count. Code that clears or replaces the backlog must
        // set this back to 0.
        std::size_t backlogSent = 0;
        // Set by markConnectionIdentified. Until then a packet to sockId -1 passes the connection
        // by and its timer may close it.
        bool identified = false;
        std::string name;
        std::string version;
        std::string peer;  // address:port
        bool loopback = false;
        LogLimit refusals;

        std::size_t unsent() const { return backlog.size() - backlogSent; }
    };

    // Recursive because calls nest under it: sendEncoded holds it while deliverWire calls send(),
    // which takes it again.
    mutable boost::recursive_mutex lock;
    // INVALID_SOCKET means not listening; listen() refuses to start while it holds anything else.
    win::SOCKET listenSocket = win::INVALID_SOCKET;
    // Held by pointer, so that a Connection keeps its address when the vector grows or another one
    // is erased; deliverWire relies on this during a broadcast.
    std::vector<std::unique_ptr<Connection>> clients;  // in order of connection
    IdPool ids{kIdLimit, kIdRest};
    unsigned short port = 8001;
    std::string listenAddress = "127.0.0.1";
    std::uint64_t lastSerial = 0;
    // While a batch is open (the packets of one notification, the events of
    // one pair), what is sent is only queued; the connections in `batched`
    // are flushed once at the end, so a burst leaves in one send instead of
    // one a packet. With each, the id its first queued packet's errors name.
    struct Batched {
        unsigned int id;
        // The sockId the sender gave, -1 for a broadcast; used for the error line alone, while
        // `id` finds the connection.
        int logId;
    };
    // Batches nest: only the endBatch that brings this back to 0 flushes.
    int batchDepth = 0;
    std::vector<Batched> batched;
    std::string wire;  // the wire form of the packet being sent, its room kept

    Connection* byId(unsigned int id) const
    {
        for (const auto& c : clients)
            if (c->id == id) return c.get();
        return nullptr;
    }
    Connection* bySocket(unsigned int socket) const
    {
        for (const auto& c : clients)
            if (c->socket == socket) return c.get();
        return nullptr;
    }

    // Removes the connection; its id rests.
    void forget(Connection* c)
    {
        // The id is returned first, as the erase destroys *c. The connection must be in `clients`,
        // since erasing end() is undefined. The socket is not closed here: callers close it
        // themselves.
        ids.give(c->id);
        clients.erase(std::find_if(clients.begin(), clients.end(),
                                   [&](const auto& p) { return p.get() == c; }));
    }

    // Sends the connection's backlog while the socket takes it; false on a
    // send error (the backlog is dropped).
    bool flush(Connection& c)
    {
        while (c.unsent() > 0) {
            // send() takes an int length, so a chunk is capped at 1 GiB; the loop sends whatever
            // lies beyond.
            const std::size_t chunk = std::min<std::size_t>(c.unsent(), 1 << 30);
            const int n =
                win::send(c.socket, c.backlog.data() + c.backlogSent, static_cast<int>(chunk), 0);
            if (n > 0) {
                c.backlogSent += static_cast<std::size_t>(n);
                continue;
            }
            // The socket's buffer is full: the rest stays in the backlog, and the FD_WRITE that
            // follows brings onWritable back here to go on.
            if (win::WSAGetLastError() == win::WSAEWOULDBLOCK) break;
            LOG4CPLUS_ERROR(g_netLinkLogger, "send() error : " << lastSocketErrorText());
            // What is left cannot be sent any more, so it goes. The connection itself stays listed
            // until its close is handled.
            c.backlog.clear();
            c.backlogSent = 0;
            return false;
        }
        if (c.backlogSent == c.backlog.size()) {
            c.backlog.clear();
            c.backlogSent = 0;
        } else if (c.backlogSent > c.backlog.size() / 2) {
            // The sent front is cut off only once it is more than half of the string, so the bytes
            // moved are fewer than those already sent. With 100 bytes and 60 sent, 40 are moved
            // down and backlogSent returns to 0; with 40 sent nothing moves, and the next send
            // starts at offset 40.
            c.backlog.erase(0, c.backlogSent);
            c.backlogSent = 0;
        }
        return true;
    }

    // After a send to the connection (`ok`: no send error): an error is
    // logged; a client whose backlog passes its limit is closed and added to
    // `closed`.
    void sent(Connection& c, bool ok, int logId, std::vector<unsigned int>& closed)
    {
        // May destroy the connection: after this call `c` must not be used unless it is known to
        // have stayed. The caller passes the ids in `closed` to onDisconnected once it has
        // released the lock.
        if (!ok) {
            LOG4CPLUS_ERROR(g_netLinkLogger, "could not send packet to sockId "
                                                 << logId << " [" << c.socket << "]");
        } else if (c.unsent() > kMaxSendBacklog) {
            LOG4CPLUS_ERROR(g_netLinkLogger, "closing slow client " << c.id);
            win::closesocket(c.socket);
            closed.push_back(c.id);
            forget(&c);
        }
    }

    // The connection's backlog grew by a packet: in a batch it waits for the
    // batch's end unless it is large, otherwise it leaves as the socket takes
    // it.
    void queued(Connection& c, int logId, std::vector<unsigned int>& closed)
    {
        // Expects the packet's bytes to be in the backlog already. As it ends in sent(), the
        // connection may be gone on return.
        bool ok = true;
        if (batchDepth > 0) {
            // One entry per connection is enough, since the flush at the end takes the whole
            // backlog. A second packet to the same connection therefore keeps the logId of the
            // first.
            if (std::none_of(batched.begin(), batched.end(),
                             [&](const Batched& b) { return b.id == c.id; }))
                batched.push_back({c.id, logId});
            // A large burst goes on leaving as the socket takes it.
            if (c.unsent() >= kBatchBytes) ok = flush(c);
        } else {
            ok = flush(c);
        }
        sent(c, ok, logId, closed);
    }
};

TcpIpServer::TcpIpServer() : _impl(new Impl)
{
    {
        // Held over both steps: the destructor unregisters the class under the same lock, so that
        // cannot fall between making the class ready and creating the window.
        auto classes = detail::lockWindowClasses();
        win::DWORD error = 0;
        if (detail::ensureWindowClass(kServerWndClass, &TcpIpServer::WindowProc, error) !=
            detail::WindowClassResult::Ready)
            NETLINK_THROW(win::FormatMessage(error));
        _hWnd = detail::createHiddenWindow(kServerWndClass, this, error);
        if (!_hWnd) NETLINK_THROW(win::FormatMessage(error));
    }
    win::WSADATA data;
    if (win::WSAStartup(win::MAKEWORD(2, 0), &data) != 0) {
        // A constructor that throws does not get its destructor run, so the window made above is
        // destroyed by hand.
        auto classes = detail::lockWindowClasses();
        win::DestroyWindow(_hWnd);
        NETLINK_THROW("WinSock initialization failed");
    }
    LOG4CPLUS_TRACE(g_netLinkLogger, "server created\n");
}

TcpIpServer::~TcpIpServer()
{
    // The sockets are closed while Winsock is still started, and the window goes last because
    // their events are directed to it. No onDisconnected is called for these connections.
    closeAll();
    win::WSACleanup();
    {
        auto classes = detail::lockWindowClasses();
        win::DestroyWindow(_hWnd);
        win::UnregisterClass(kServerWndClass, nullptr);
    }
    LOG4CPLUS_TRACE(g_netLinkLogger, "server destroyed\n");
}

void TcpIpServer::setLocalPort(unsigned short port)
{
    ServerLock lock(_impl->lock);
    // Read by listen() alone: a change while listening counts from the next listen(). Port 0 lets
    // the system choose one, which getLocalPort then tells.
    _impl->port = port;
}

void TcpIpServer::setListenAddress(const std::string& address)
{
    ServerLock lock(_impl->lock);
    _impl->listenAddress = address;
}

// Asks the socket for the port it is really bound to, not the one configured, and gives 0 when the
// server is not listening or the query fails.
unsigned short TcpIpServer::getLocalPort() const
{
    ServerLock lock(_impl->lock);
    if (_impl->listenSocket == win::INVALID_SOCKET) return 0;
    win::SOCKADDR_IN address{};
    int length = sizeof address;
    if (win::getsockname(_impl->listenSocket, reinterpret_cast<win::SOCKADDR*>(&address),
                         &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

win::HWND TcpIpServer::getHWnd() const
{
    return _hWnd;
}

void TcpIpServer::listen()
{
    LOG4CPLUS_TRACE(g_netLinkLogger, "server attempt to listen\n");
    ServerLock lock(_impl->lock);
    if (_impl->listenSocket != win::INVALID_SOCKET)
        NETLINK_THROW("listen() failed :listening socket already exists");
    const win::SOCKET s = win::socket(AF_INET, SOCK_STREAM, 0);
    if (s == win::INVALID_SOCKET)
        NETLINK_THROW("failed to allocate socket handle :" + lastSocketErrorText());
    // The error code comes in as an argument, so it is read before closesocket can overwrite the
    // last error.
    auto failWith = [&](const std::string& head, int error) {
        win::closesocket(s);
        NETLINK_THROW(head + socketErrorText(error));
    };
    // Also asks for the read, write and close events, though a listening socket has none of its
    // own: accepted sockets inherit this window, message and event mask, and acceptClient does no
    // select of its own.
    if (win::WSAAsyncSelect(s, _hWnd, CWM_SOCKET_EVENT,
                            win::FD_READ | win::FD_WRITE | win::FD_ACCEPT | win::FD_CLOSE) != 0)
        failWith("WSAAsyncSelect() failed : ", win::WSAGetLastError());
    // As a Windows listener, the port may be taken again while closed
    // connections linger.
    const int reuse = 1;
    win::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse),
                    sizeof reuse);
    win::SOCKADDR_IN address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(_impl->port);
    address.sin_addr.s_addr = inet_addr(_impl->listenAddress.c_str());
    // inet_addr answers INADDR_NONE for text that is no dotted address, but that is also the value
    // of 255.255.255.255. The text is therefore compared before it is looked up as a host name.
    if (address.sin_addr.s_addr == INADDR_NONE && _impl->listenAddress != "255.255.255.255") {
        const win::HOSTENT* host = win::gethostbyname(_impl->listenAddress.c_str());
        if (!host || !host->h_addr_list[0])
            failWith("bind() failed : ", host ? win::WSAHOST_NOT_FOUND : win::WSAGetLastError());
        std::memcpy(&address.sin_addr, host->h_addr_list[0], sizeof address.sin_addr);
    }
    if (win::bind(s, reinterpret_cast<const win::SOCKADDR*>(&address), sizeof address) != 0)
        failWith("bind() failed : ", win::WSAGetLastError());
    if (win::listen(s, kListenBacklog) != 0) failWith("listen() failed :", win::WSAGetLastError());
    // Stored only after every step succeeded, so after a failed attempt the server counts as not
    // listening and listen() may be called again.
    _impl->listenSocket = s;
    LOG4CPLUS_TRACE(g_netLinkLogger, "server listening succeeded\n");
}

// Closes the connections and the listener but keeps the server usable: ids go back to the pool to
// rest and timers are stopped, so a later listen() starts afresh. onDisconnected is not called for
// the connections closed here.
void TcpIpServer::disconnect()
{
    {
        ServerLock lock(_impl->lock);
        for (const auto& c : _impl->clients) {
            if (win::closesocket(c->socket) != 0)
                LOG4CPLUS_ERROR(g_netLinkLogger,
                                "closing socket(" << c->socket << ") :" << lastSocketErrorText());
            win::KillTimer(_hWnd, static_cast<win::UINT_PTR>(c->serial));
            _impl->ids.give(c->id);
        }
        _impl->clients.clear();
        if (_impl->listenSocket != win::INVALID_SOCKET &&
            win::closesocket(_impl->listenSocket) != 0)
            LOG4CPLUS_ERROR(g_netLinkLogger, "closing listening socket :" << lastSocketErrorText());
        _impl->listenSocket = win::INVALID_SOCKET;
    }
    LOG4CPLUS_TRACE(g_netLinkLogger, "server disconnected\n");
}

// Ends accepting only; the connections already made go on. Does nothing when not listening.
void TcpIpServer::stopListening()
{
    ServerLock lock(_impl->lock);
    if (_impl->listenSocket == win::INVALID_SOCKET) return;
    if (win::closesocket(_impl->listenSocket) != 0)
        LOG4CPLUS_ERROR(g_netLinkLogger, "closing listening socket :" << lastSocketErrorText());
    _impl->listenSocket = win::INVALID_SOCKET;
    LOG4CPLUS_TRACE(g_netLinkLogger, "server stopped listening\n");
}

// The destructor's short form of disconnect(): ids and timers are left alone, because the pool and
// the window are about to go too.
void TcpIpServer::closeAll()
{
    ServerLock lock(_impl->lock);
    for (const auto& c : _impl->clients) win::closesocket(c->socket);
    _impl->clients.clear();
    if (_impl->listenSocket != win::INVALID_SOCKET) win::closesocket(_impl->listenSocket);
    _impl->listenSocket = win::INVALID_SOCKET;
}

void TcpIpServer::closeSocket(unsigned int& socket)
{
    LOG4CPLUS_TRACE(g_netLinkLogger, "closing Socket " << socket);
    bool found = false;
    unsigned int id = 0;
    {
        ServerLock lock(_impl->lock);
        Impl::Connection* c = _impl->bySocket(socket);
        // A handle that belongs to no connection is still closed, but no onDisconnected follows
        // for it.
        if (!c) LOG4CPLUS_ERROR(g_netLinkLogger, "closing unidentified socket anyway : " << socket);
        if (win::closesocket(socket) != 0)
            LOG4CPLUS_ERROR(g_netLinkLogger, "close socket error :" << lastSocketErrorText());
        if (c) {
            found = true;
            // Copied before forget() destroys the connection, as the handler below needs the id
            // after the lock is released.
            id = c->id;
            _impl->forget(c);
        }
    }
    if (found) onDisconnected(id);
    LOG4CPLUS_TRACE(g_netLinkLogger, "Socket closed " << socket);
}

// One attempt to send, with what was not taken left in `residue`. Of 100 bytes with 60 taken, the
// last 40 are left and the result is true; if the socket would block, all 100 are left and it is
// still true. On an error the result is false and the residue empty. `data` and `residue` must be
// different strings, as the residue is cleared before the data is read.
bool TcpIpServer::send(const std::string& data, std::string& residue, unsigned int& socket)
{
    LOG4CPLUS_TRACE(g_netLinkLogger, "send to Socket " << socket << "str " << data);
    bool result = true;
    {
        ServerLock lock(_impl->lock);
        residue.clear();
        const int n = win::send(socket, data.data(), static_cast<int>(data.size()), 0);
        if (n < 0 && win::WSAGetLastError() == win::WSAEWOULDBLOCK) {
            residue = data;
        } else if (n < 0) {
            LOG4CPLUS_ERROR(g_netLinkLogger, "send() error : " << lastSocketErrorText());
            result = false;
        } else if (static_cast<std::size_t>(n) < data.size()) {
            residue = data.substr(static_cast<std::size_t>(n));
        }
    }
    LOG4CPLUS_TRACE(g_netLinkLogger,
                    "                     residu " << residue << "result " << (result ? 1 : 0));
    return result;
}

void TcpIpServer::sendPacket(const oadi::StPacket& packet, int sockId)
{
    sendEncoded(packet.getMsgId(), sockId, [&](std::string& out) {
        // The encoder reports true in every case; a packet that is too long leaves it as an
        // exception, which sendEncoded catches.
        appendPacketToStream(packet, out);
        return true;
    });
}

void TcpIpServer::sendNumbers(int msgId, const double* values, std::size_t count, int decimals,
                              const int* ints, std::size_t intCount, int sockId)
{
    const oadi::NumberArgs::Run run{values, count, decimals};
    sendNumberArgs(msgId, oadi::NumberArgs::of(run, ints, intCount), sockId);
}

void TcpIpServer::sendNumberArgs(int msgId, const oadi::NumberArgs& args, int sockId)
{
    const bool sent = sendEncoded(msgId, sockId, [&](std::string& out) {
        return appendNumberArgsToStream(msgId, args, out);
    });
    // False means the encoder declined and nothing was sent, so going on to the longer way cannot
    // send the packet twice.
    if (sent) return;
    // A value without a short form: the packet's own way.
    oadi::StPacket packet(msgId);
    oadi::addNumberArgs(packet, args);
    sendPacket(packet, sockId);
}

// Returns false only when `encode` declines. True does not mean delivered: it also covers an
// unknown sockId, a refused packet and a send error, which are logged. A sockId of -1 addresses
// every identified connection.
template <class Encode>
bool TcpIpServer::sendEncoded(int msgId, int sockId, Encode&& encode)
{
    std::vector<unsigned int> closed;
    {
        ServerLock lock(_impl->lock);
        // To one connection with bytes waiting or in a batch: the wire form
        // is written behind its backlog at once.
        Impl::Connection* const one =
            sockId >= 0 ? _impl->byId(static_cast<unsigned>(sockId)) : nullptr;
        if (one && (_impl->batchDepth > 0 || one->unsent() > 0)) {
            Impl::Connection& c = *one;
            const std::size_t before = c.backlog.size();
            try {
                // Writes straight behind bytes that still have to go out, so an encoder that
                // declines or throws must leave the string as it found it: nothing here cuts it
                // back.
                if (!encode(c.backlog)) return false;
            } catch (const Error&) {
                // Too long for any reader: refused (logged where raised),
                // sent to no one; the server goes on.
                LOG4CPLUS_ERROR(g_netLinkLogger, "packet " << msgId << " sent to no connection");
                return true;
            }
            LOG4CPLUS_TRACE(g_netLinkLogger, "send packet to " << sockId << " [" << c.socket << "]"
                                                               << " : " << c.backlog.substr(before));
            _impl->queued(c, sockId, closed);
        } else {
            // One shared buffer is enough: the lock is held from the encoding until deliverWire is
            // done, and no handler that could send another packet runs in between.
            std::string& text = _impl->wire;
            text.clear();
            try {
                if (!encode(text)) return false;
            } catch (const Error&) {
                LOG4CPLUS_ERROR(g_netLinkLogger, "packet " << msgId << " sent to no connection");
                return true;
            }
            deliverWire(sockId, closed);
        }
    }
    // Called after the lock's scope, with the connections already forgotten, so a handler that
    // looks up the id finds nothing.
    for (const unsigned int id : closed) onDisconnected(id);
    return true;
}

// Called with the lock held and the encoded packet in `wire`.
void TcpIpServer::deliverWire(int sockId, std::vector<unsigned int>& closed)
{
    const std::string& text = _impl->wire;
    // The bytes of one connection go out in order: behind its backlog.
    auto deliver = [&](Impl::Connection& c, int logId) {
        // With nothing unsent, whatever the backlog string still holds has gone out, so it may be
        // replaced by the residue. Sending directly while bytes wait would put this packet ahead
        // of earlier ones.
        if (_impl->batchDepth == 0 && c.unsent() == 0) {
            std::string residue;
            const bool ok = send(text, residue, c.socket);
            c.backlog.swap(residue);
            c.backlogSent = 0;
            _impl->sent(c, ok, logId, closed);
        } else {
            c.backlog += text;
            _impl->queued(c, logId, closed);
        }
    };
    if (sockId == -1) {
        // Every identified connection: the others get nothing but the
        // answer to their identification.
        std::vector<Impl::Connection*> all;
        // Collected first because deliver() may forget a slow client, and erasing from `clients`
        // would break a loop over it. Only the connection being served can go, so the remaining
        // pointers stay good.
        for (const auto& c : _impl->clients)
            if (c->identified) all.push_back(c.get());
        for (Impl::Connection* c : all) {
            LOG4CPLUS_TRACE(g_netLinkLogger, "send packet to " << c->socket << " : " << text);
            deliver(*c, -1);
        }
    } else if (Impl::Connection* c =
                   sockId >= 0 ? _impl->byId(static_cast<unsigned>(sockId)) : nullptr) {
        LOG4CPLUS_TRACE(g_netLinkLogger, "send packet to " << sockId << " [" << c->socket << "]"
                                                           << " : " << text);
        deliver(*c, sockId);
    } else {
        LOG4CPLUS_ERROR(g_netLinkLogger, "could not send packet to unidentified sockId " << sockId);
    }
}

void TcpIpServer::onWritable(unsigned int socket)
{
    ServerLock lock(_impl->lock);
    // The result can be ignored: flush has already logged an error and dropped the backlog. A
    // socket no longer listed is passed over.
    if (Impl::Connection* c = _impl->bySocket(socket)) _impl->flush(*c);
}

void TcpIpServer::acceptClient()
{
    unsigned int id = 0;
    {
        ServerLock lock(_impl->lock);
        // An FD_ACCEPT already in the message queue can arrive after stopListening or disconnect.
        if (_impl->listenSocket == win::INVALID_SOCKET) return;
        win::SOCKADDR_IN address{};
        int length = sizeof address;
        const win::SOCKET s =
            win::accept(_impl->listenSocket, reinterpret_cast<win::SOCKADDR*>(&address), &length);
        if (s == win::INVALID_SOCKET) return;
        char dotted[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &address.sin_addr, dotted, sizeof dotted);
        const std::string peer = std::string(dotted) + ":" + std::to_string(ntohs(address.sin_port));
        if (_impl->clients.size() >= _MaxClientNb) {
            // Refused at once, so that the peer learns it at once.
            LOG4CPLUS_INFO(g_netLinkLogger, "refusing connection from " << peer
                                                << " : every place is taken");
            win::closesocket(s);
            return;
        }
        // Packets go out as they are written, not held for the peer's
        // acknowledgement.
        const int noDelay = 1;
        win::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
                        sizeof noDelay);
        auto c = std::make_unique<Impl::Connection>();
        c->id = id = _impl->ids.take();
        c->socket = static_cast<unsigned int>(s);
        c->serial = ++_impl->lastSerial;
        c->peer = peer;
        c->loopback = (ntohl(address.sin_addr.s_addr) >> 24) == 127;
        // Starts the time allowed for identification. The timer carries the serial, by which
        // onIdentificationTimer finds the connection.
        win::SetTimer(_hWnd, static_cast<win::UINT_PTR>(c->serial),
                      static_cast<win::UINT>(kIdentificationTimeoutMs));
        _impl->clients.push_back(std::move(c));
    }
    onConnected(id);
}

void TcpIpServer::handleWSAReadNotification(unsigned int& socket, unsigned int sockId)
{
    {
        ServerLock lock(_impl->lock);
        Impl::Connection* c = _impl->byId(sockId);
        // The lock was released after WindowProc looked the socket up, so id and socket are
        // checked again as a pair before anything is read.
        if (!c || c->socket != socket) return;
        char buffer[512];
        // One receive per event: if more bytes wait, Winsock posts another FD_READ after this
        // call. The connection is not removed here when the peer has closed or on an error; that
        // is left to FD_CLOSE.
        const int n = win::recv(socket, buffer, 511, 0);
        if (n > 0) {
            c->reader.append(buffer, static_cast<std::size_t>(n), c->packets);
        } else if (n == 0) {
            LOG4CPLUS_ERROR(g_netLinkLogger,
                            "recv() error : remote side has shut down the connection gracefully");
        } else if (win::WSAGetLastError() != win::WSAEWOULDBLOCK) {
            LOG4CPLUS_ERROR(g_netLinkLogger, "recv() error : " << lastSocketErrorText());
        }
    }
    // Runs even if nothing was received, so packets still queued from before are delivered too.
    readPackets(sockId);
}

void TcpIpServer::beginBatch()
{
    ServerLock lock(_impl->lock);
    // Each call needs its endBatch, or the bytes queued meanwhile wait on; readPackets pairs them
    // through a guard object.
    ++_impl->batchDepth;
}

void TcpIpServer::endBatch()
{
    std::vector<unsigned int> closed;
    {
        ServerLock lock(_impl->lock);
        // An inner batch leaves the flushing to the outer one: from depth 2 this goes to 1 and
        // returns.
        if (--_impl->batchDepth > 0) return;
        std::vector<Impl::Batched> batched;
        batched.swap(_impl->batched);
        for (const Impl::Batched& b : batched) {
            // The connection may have been closed since it was noted, by a handler for instance;
            // its bytes went with it.
            Impl::Connection* c = _impl->byId(b.id);
            if (!c) continue;
            _impl->sent(*c, _impl->flush(*c), b.logId, closed);
        }
        // The list's room is kept for the next batch.
        batched.clear();
        if (_impl->batched.empty()) _impl->batched.swap(batched);
    }
    for (const unsigned int id : closed) onDisconnected(id);
}

void TcpIpServer::readPackets(unsigned int sockId)
{
    // Holds the answers of all handlers called below until the function is left, by return or by
    // exception, so that they go out together.
    struct Batch {
        TcpIpServer& server;
        explicit Batch(TcpIpServer& s) : server(s) { s.beginBatch(); }
        ~Batch()
        {
            // Destructors are noexcept by default: an exception from endBatch, such as one thrown
            // by onDisconnected, would end the program if it got out.
            try {
                server.endBatch();
            } catch (...) {
                LOG4CPLUS_ERROR(g_netLinkLogger, "error while sending the answers of a notification");
            }
        }
    } batch(*this);
    std::uint64_t serial = 0;
    for (oadi::StPacket packet;;) {
        {
            ServerLock lock(_impl->lock);
            Impl::Connection* c = _impl->byId(sockId);
            // A handler may have closed the connection while the lock was free. The first packet
            // fixes the serial, 0 standing for none yet: if the loop began with serial 12 and the
            // id now belongs to serial 13, it stops and leaves the newer connection's packets
            // alone.
            if (!c || (serial && c->serial != serial) || c->packets.empty()) return;
            serial = c->serial;
            packet = c->packets.front();  // moves the arguments
            // Removed before it is processed, so a handler that throws loses this packet and no
            // other; WindowProc's retry depends on that.
            c->packets.pop_front();
        }
        // Outside the lock, so the handler may take its time, send, or close this very connection.
        processPacket(packet, sockId);
    }
}

bool TcpIpServer::markConnectionIdentified(unsigned int sockId, const std::string& name,
                                           const std::string& version)
{
    ServerLock lock(_impl->lock);
    Impl::Connection* c = _impl->byId(sockId);
    if (!c) return false;
    // Stopped on the first identification only. A repeated call just replaces name and version.
    if (!c->identified) win::KillTimer(_hWnd, static_cast<win::UINT_PTR>(c->serial));
    c->identified = true;
    c->name = name;
    c->version = version;
    return true;
}

bool TcpIpServer::connectionIdentified(unsigned int sockId) const
{
    ServerLock lock(_impl->lock);
    const Impl::Connection* c = _impl->byId(sockId);
    return c && c->identified;
}

// `name` and `version` are left untouched when the result is false.
bool TcpIpServer::connectionIdentification(unsigned int sockId, std::string& name,
                                           std::string& version) const
{
    ServerLock lock(_impl->lock);
    const Impl::Connection* c = _impl->byId(sockId);
    if (!c || !c->identified) return false;
    name = c->name;
    version = c->version;
    return true;
}

bool TcpIpServer::connectionOnLoopback(unsigned int sockId) const
{
    ServerLock lock(_impl->lock);
    const Impl::Connection* c = _impl->byId(sockId);
    return c && c->loopback;
}

std::string TcpIpServer::connectionPeer(unsigned int sockId) const
{
    ServerLock lock(_impl->lock);
    const Impl::Connection* c = _impl->byId(sockId);
    return c ? c->peer : std::string();
}

bool TcpIpServer::refusalLogTurn(unsigned int sockId, std::uint64_t& leftOut)
{
    ServerLock lock(_impl->lock);
    Impl::Connection* c = _impl->byId(sockId);
    // For an id that is gone the answer is false and `leftOut` is not written.
    return c && c->refusals.pass(leftOut);
}

void TcpIpServer::onIdentificationTimer(std::uint64_t serial)
{
    // Window timers repeat until killed, and this one has to fire once.
    win::KillTimer(_hWnd, static_cast<win::UINT_PTR>(serial));
    unsigned int id = 0;
    {
        ServerLock lock(_impl->lock);
        Impl::Connection* c = nullptr;
        for (const auto& p : _impl->clients)
            if (p->serial == serial) c = p.get();
        // A timer message already queued can still arrive after KillTimer, so the connection may
        // be closed or identified by now; neither is touched.
        if (!c || c->identified) return;
        LOG4CPLUS_INFO(g_netLinkLogger, "closing connection " << c->id << " from " << c->peer
                                            << " : not identified within "
                                            << kIdentificationTimeoutMs / 1000 << " s");
        win::closesocket(c->socket);
        id = c->id;
        _impl->forget(c);
    }
    onDisconnected(id);
}

void TcpIpServer::onMessage(unsigned int, unsigned int, long) {}

// The handlers here do nothing: a packet that reaches this one is consumed without an answer.
void TcpIpServer::processPacket(const oadi::StPacket&, unsigned int) {}

void TcpIpServer::onDisconnected(unsigned int) {}

void TcpIpServer::onConnected(unsigned int) {}

win::LRESULT TcpIpServer::WindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam,
                                     win::LPARAM lParam)
{
    // Null as long as the window is not tied to a server; such early messages get the default
    // handling.
    auto* self = reinterpret_cast<TcpIpServer*>(win::GetWindowLongPtr(hwnd, win::GWL_USERDATA));
    if (!self) return win::DefWindowProc(hwnd, msg, wParam, lParam);
    if (msg == win::WM_TIMER) {
        self->onIdentificationTimer(static_cast<std::uint64_t>(wParam));
        return 0;
    }
    if (msg != CWM_SOCKET_EVENT) {
        self->onMessage(msg, static_cast<unsigned int>(wParam), static_cast<long>(lParam));
        return win::DefWindowProc(hwnd, msg, wParam, lParam);
    }
    // A copy in a variable, because closeSocket and handleWSAReadNotification take the socket by
    // reference.
    unsigned int socket = static_cast<unsigned int>(wParam);
    switch (win::WSAGETSELECTEVENT(lParam)) {
        case win::FD_ACCEPT:
            LOG4CPLUS_TRACE(g_netLinkLogger, "server received FD_ACCEPT\n");
            if (win::WSAGETSELECTERROR(lParam) == 0) self->acceptClient();
            break;
        case win::FD_READ: {
            LOG4CPLUS_TRACE(g_netLinkLogger, "server received FD_READ\n");
            unsigned int sockId = 0;
            bool found = false;
            {
                ServerLock lock(self->_impl->lock);
                if (const Impl::Connection* c = self->_impl->bySocket(socket)) {
                    sockId = c->id;
                    found = true;
                }
            }
            if (!found) {
                LOG4CPLUS_ERROR(g_netLinkLogger, "receiving data from unknown socket : " << socket);
                break;
            }
            // A handler's failure costs its own packet only: the packets
            // behind it are still delivered.
            for (bool read = false;;) {
                try {
                    if (!read) {
                        // Set before the call, so that after an exception the loop goes on with
                        // readPackets and does not receive again. With three packets queued and
                        // the second handler throwing, the next round delivers the third. The loop
                        // ends because each failed packet has already left the queue.
                        read = true;
                        self->handleWSAReadNotification(socket, sockId);
                    } else {
                        self->readPackets(sockId);
                    }
                    break;
                } catch (const std::exception& e) {
                    LOG4CPLUS_ERROR(g_netLinkLogger,
                                    "TCPIP Server caught error while reading ! " << e.what());
                } catch (...) {
                    LOG4CPLUS_ERROR(g_netLinkLogger, "TCPIP Server caught error while reading ! ");
                }
            }
            break;
        }
        case win::FD_WRITE:
            self->onWritable(socket);
            break;
        case win::FD_CLOSE:
            LOG4CPLUS_TRACE(g_netLinkLogger, "server received FD_CLOSE\n");
            self->closeSocket(socket);
            break;
        default:
            break;
    }
    return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace ows
