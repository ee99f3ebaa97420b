#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "comm/netlink/PacketReader.h"
#include "comm/oadi/StPacket.h"
#include "platform/win/Sync.h"
#include "platform/win/WinTypes.h"

namespace ows {

class TcpIpClient;

// The receive thread of a TCP client: it owns the socket, gets its events as
// messages to a hidden window of its own (watching the socket itself, so no
// other thread stands between the socket and it), finds the packets in the
// bytes and queues at most kQueueLimit of them, and posts its results to the
// client's window. The packets are queued whole but not cut into their
// arguments: the client's thread does that as it delivers them, so that
// their nodes stay on that thread. With the queue full it stops reading (the
// peer's sends wait in TCP) until the client has taken packets; a close seen
// meanwhile is reported after the packets before it. The client takes the
// whole queue at once and delivers it while the thread reads on; while a
// notification waits to be taken the thread posts no other one, the
// client's taking what came meanwhile with it. To a client with nothing
// waiting the notification goes before the receive, the lock held until
// its packets are queued, so that the client's thread wakes meanwhile. A
// client whose thread watches its own sockets takes the connected socket's
// events itself (sendEventsTo) and reads it the same way, on its thread. The
// lock serialises the receive thread and the client's thread: the operations
// below are called with it held, but for sendPacket and onSocketEvent. The sending side (the
// socket, the unsent bytes, a connection waiting for the thread) has a
// lock of its own, taken inside, after the lock when both are: what changes
// it holds both, so that a send does not wait for a receive.
class TcpIpClientThread {
public:
    static const int kQueueLimit = 128;
    // One receive takes at most kReadChunk - 1 bytes; one notification reads
    // on while bytes wait, up to kReadBurst.
    static const std::size_t kReadChunk = 16384;
    static const std::size_t kReadBurst = 65536;
    // Unsent bytes kept while the socket takes no more.
    static const std::size_t kMaxSendBacklog = std::size_t(1) << 20;

    // Starts the thread.
    TcpIpClientThread(TcpIpClient* client, win::HWND clientWindow);
    // Closes the socket, ends the thread's loop and waits for it.
    ~TcpIpClientThread();
    TcpIpClientThread(const TcpIpClientThread&) = delete;
    TcpIpClientThread& operator=(const TcpIpClientThread&) = delete;

    win::CriticalSection& lock() { return _lock; }
    // Lock held from here on.
    void setIPAddress(const std::string& host) { _host = host; }
    void setLocalPort(unsigned short port) { _port = port; }
    // Connects in the background (once the thread is ready); Error for a bad
    // host or a socket that cannot be set up. The connection's events to the
    // client carry `connection` as their lParam.
    void connect(unsigned connection);
    // Shuts the connection down; FD_CLOSE follows.
    void disconnect();
    // What the socket does not take now is sent first once it takes more; a
    // packet that would leave more than kMaxSendBacklog unsent, or whose
    // wire form is longer than a reader takes, is dropped whole (logged).
    // Called with or without the lock.
    void sendPacket(const oadi::StPacket& packet);
    // One receive without posting; whether packets wait in the queue.
    bool doReceive(int timeoutMs);
    // Moves the queued packets, in order, to the back of `into`.
    void takeQueue(DecidedPackets& into) { into.takeFrom(_queue); }
    // The client took the queue for the notification posted last: the next
    // packets queued bring another one.
    void notificationTaken() { _bNotified = false; }
    // The client took packets from the queue: reading stopped for want of
    // room goes on.
    void packetsTaken();
    // The thread's window; null until the thread is ready.
    win::HWND getHWnd() const { return _hThreadWnd; }
    // The socket of connection `connection`, connected, tells its reads,
    // writes and close to `window` from now on: a client whose thread
    // watches its own sockets reads it there itself (this thread then stands
    // between them no more). The next connection's socket starts with this
    // thread again; back to it with window null.
    void sendEventsTo(win::HWND window, unsigned connection);
    // The last connect()'s number.
    unsigned connection() const { return _connection; }
    // A socket event, on the thread of the window it was told to.
    void onSocketEvent(unsigned int socket, unsigned event, unsigned error);

protected:
    TcpIpClient* getInterface() const { return _client; }

private:
    static unsigned threadStart(void* self);
    unsigned run();
    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam,
                                   win::LPARAM lParam);
    void handleSocketEvent(unsigned int socket, unsigned event, unsigned error);
    // A message to the client's window, posted once the event's handling
    // has released the lock.
    void postToClient(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    // Whether reading waits for room: the queue holds kQueueLimit packets
    // or the reader holds back more.
    bool queueFull() const;
    // Packets the queue may still take.
    std::size_t room() const;
    // The packets held back by the last receive, then one receive of at most
    // 511 bytes into the queue unless it is full; on an FD_READ a receive
    // that finds nothing is no error.
    void readOnce(bool onEvent);
    // readOnce, the client told, a close held back reported once it may be.
    void receive();
    void onClosed(unsigned error);
    // The send lock held.
    bool flush();
    void connectSocket();
    void forgetConnection();
    void closeSocket();
    void endThread();
    // An error line of a failed attempt: at error level unless the attempt
    // before failed with the same line (a server that stays down), then at
    // trace level; a connection starts over.
    void logAttemptError(const std::string& line);

    win::HWND _hThreadWnd = nullptr;
    win::HWND _eventWnd = nullptr;  // where the socket's events go; null: this thread's window
    TcpIpClient* const _client;
    const win::HWND _clientWnd;
    std::uintptr_t _socket;
    unsigned short _port = 8001;
    std::string _host = "127.0.0.1";
    PacketReader _reader;
    DecidedPackets _queue;  // cut into arguments by the client's thread
    std::string _backlog;  // unsent bytes from _backlogSent on
    std::size_t _backlogSent = 0;
    win::HANDLE _hThread = nullptr;
    unsigned int _threadId = 0;
    bool _bWindowReady = false;
    bool _bConnectPending = false;
    bool _bQuit = false;  // the owner is going: the thread leaves at once
    bool _bReadPaused = false;    // waits for room in the queue
    bool _bClosePending = false;  // FD_CLOSE came while packets were held back
    unsigned _closeError = 0;
    unsigned _connection = 0;  // the last connect()'s number
    std::string _attemptErrors;     // the error lines of the attempt under way
    std::string _lastAttemptErrors; // those of the failed attempt before
    bool _bWinsockStarted = false;
    struct Post {
        win::UINT message;
        win::WPARAM wParam;
        win::LPARAM lParam;
    };
    std::vector<Post> _outbox;  // the event's messages to the client, in order
    // A notification of packets is posted and the client has not taken the
    // queue for it: the packets queued meanwhile go with it, without another
    // post (and another wake of the client's thread).
    bool _bNotified = false;
    win::CriticalSection _lock;
    // After _lock: _socket, _bConnectPending and the backlog change with
    // both held, and are read with either.
    win::CriticalSection _sendLock;
};

}  // namespace ows
