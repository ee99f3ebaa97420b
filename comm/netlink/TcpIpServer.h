#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

namespace oadi {
class StPacket;
struct NumberArgs;
}

namespace ows {

// The socket events of the server's and the client thread's windows.
constexpr unsigned int CWM_SOCKET_EVENT = 0x8001;  // WM_APP + 1

// A TCP server without a thread of its own: it listens on one port and gets
// every socket event as a message to a hidden window, so accepting, reading,
// cutting packets and delivering them run on the thread that created it and
// dispatches that window's messages. At most three clients: every
// connection is accepted, and one beyond the places is closed at once. Each
// gets an id of its own for its life (the lowest one not open and not closed
// in the last minute of the process clock), its own receive buffer and its
// own send backlog. A connection that has not identified itself within
// kIdentificationTimeoutMs (on the process clock) is closed; an identified
// one is never closed for idleness. Sends may come from any thread: the
// connection list, the backlogs and the identification records change under
// one lock.
class TcpIpServer {
public:
    TcpIpServer();
    virtual ~TcpIpServer();
    TcpIpServer(const TcpIpServer&) = delete;
    TcpIpServer& operator=(const TcpIpServer&) = delete;

    // 8001 until set.
    void setLocalPort(unsigned short port);
    // Before listen: a dotted address or a name ("127.0.0.1" until set,
    // "0.0.0.0" for every interface).
    void setListenAddress(const std::string& address);
    // The port the listening socket is bound to; 0 when not listening.
    unsigned short getLocalPort() const;

    // Opens the listening socket; Error on failure (nothing left open).
    void listen();
    // Closes every connection and the listening socket.
    void disconnect();
    // Closes the listening socket only: no new connection is accepted, the
    // connections stay.
    void stopListening();
    // Closes one connection's socket (any socket, if not a connection's).
    void closeSocket(unsigned int& socket);
    // One send call of `data`: what the socket did not take is left in
    // `residue`; false on an error other than a full socket.
    bool send(const std::string& data, std::string& residue, unsigned int& socket);
    // To connection `sockId`, or with -1 to every identified connection. What
    // a socket does not take now is kept and sent first when it can take
    // more; a connection whose unsent bytes pass kMaxSendBacklog is closed.
    // A packet whose wire form is longer than a reader takes is sent to no
    // one and logged (ERROR).
    void sendPacket(const oadi::StPacket& packet, int sockId);
    // The packet of `count` fixed-decimal values and then `intCount`
    // integers, as sendPacket sends it; its wire form is written at once.
    void sendNumbers(int msgId, const double* values, std::size_t count, int decimals,
                     const int* ints, std::size_t intCount, int sockId);
    // The same for the packet of `args` (oadi::addNumberArgs).
    void sendNumberArgs(int msgId, const oadi::NumberArgs& args, int sockId);
    // From beginBatch to its endBatch (they nest, from any thread), what is
    // sent is only queued behind each connection's backlog, in order; at the
    // outermost endBatch every connection that got bytes is written in one
    // send. A connection's queue past kBatchBytes leaves at once; the backlog
    // limit and the send error are handled as for a single send.
    void beginBatch();
    void endBatch();
    win::HWND getHWnd() const;

    static const unsigned int _MaxClientNb = 3;
    static const std::size_t kMaxSendBacklog = std::size_t(4) << 20;
    // A connection's bytes queued in a batch past this many are sent at once.
    static const std::size_t kBatchBytes = std::size_t(64) << 10;
    static const unsigned int kIdentificationTimeoutMs = 10000;

protected:
    virtual void onMessage(unsigned int msg, unsigned int wParam, long lParam);
    virtual void processPacket(const oadi::StPacket& packet, unsigned int sockId);
    virtual void onDisconnected(unsigned int sockId);
    virtual void onConnected(unsigned int sockId);

    // One receive of at most 511 bytes from a connection's socket, cut into
    // its packets, then readPackets.
    void handleWSAReadNotification(unsigned int& socket, unsigned int sockId);
    // Delivers the connection's cut packets in order while it stays open, in
    // one batch: their answers leave together.
    void readPackets(unsigned int sockId);

    // Identification records: one per connection, gone with it. False for a
    // connection that is not open.
    bool markConnectionIdentified(unsigned int sockId, const std::string& name,
                                  const std::string& version);
    bool connectionIdentified(unsigned int sockId) const;
    bool connectionIdentification(unsigned int sockId, std::string& name,
                                  std::string& version) const;
    // Whether the connection's peer is on the loopback interface (127/8);
    // false for one not open.
    bool connectionOnLoopback(unsigned int sockId) const;
    // "address:port" of the connection's peer; empty for one not open.
    std::string connectionPeer(unsigned int sockId) const;
    // A refused request of the connection may be logged now (at most once a
    // second); `leftOut` is then the count held back since the last one.
    bool refusalLogTurn(unsigned int sockId, std::uint64_t& leftOut);

    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam,
                                   win::LPARAM lParam);

private:
    struct Impl;
    void acceptClient();
    void onIdentificationTimer(std::uint64_t serial);
    void onWritable(unsigned int socket);
    // Sends what `encode` puts at the end of a string; false, with nothing
    // sent, when `encode` answers false (it put nothing).
    template <class Encode>
    bool sendEncoded(int msgId, int sockId, Encode&& encode);
    // Delivers the wire form in the server's buffer, under the lock: the
    // connections it closes are added to `closed`.
    void deliverWire(int sockId, std::vector<unsigned int>& closed);
    void closeAll();

    win::HWND _hWnd = nullptr;
    std::unique_ptr<Impl> _impl;
};

}  // namespace ows
