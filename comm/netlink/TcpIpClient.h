#pragma once

#include <list>
#include <string>

#include "comm/netlink/PacketReader.h"
#include "comm/oadi/StPacket.h"

#include "platform/win/WinTypes.h"

namespace ows {

class TcpIpClientThread;

// Messages of the client's two windows (the socket events of the thread's
// window are CWM_SOCKET_EVENT, 0x8001).
constexpr unsigned int CWM_CONNECT_SUCCESS = 0x8002;
constexpr unsigned int CWM_CONNECT_FAILURE = 0x8003;
constexpr unsigned int CWM_DISCONNECTED = 0x8004;
constexpr unsigned int CWM_PACKETS_RECEIVED = 0x8005;
constexpr unsigned int CWM_CLIENTTHREAD_WNDCREATED = 0x8006;
constexpr unsigned int CWM_CLIENTTHREAD_QUIT = 0x8007;

// A TCP client in two halves: a receive thread that owns the socket and
// queues packets, and a hidden window on the thread that creates the client,
// to which the thread posts, so that packets and connection events are
// delivered on the creating thread. That thread must dispatch the window's
// messages; it also destroys the client.
class TcpIpClient {
public:
    TcpIpClient();
    virtual ~TcpIpClient();
    TcpIpClient(const TcpIpClient&) = delete;
    TcpIpClient& operator=(const TcpIpClient&) = delete;

    virtual void onMessage(unsigned int msg, unsigned int wParam, long lParam);
    virtual void processPacket(const oadi::StPacket& packet);
    virtual void onInitFailed();
    virtual void onConnectSuccess();
    virtual void onConnectFail(int error);
    // error 0: closed without error.
    virtual void onDisconnected(int error);

    void setIPAddress(const std::string& host);
    void setLocalPort(unsigned short port);
    // Connects anew; the connection events that follow carry `connection`
    // (see eventConnection).
    void connect(unsigned connection = 0);
    void disconnect();
    void sendPacket(const oadi::StPacket& packet);
    // Sends, then delivers what has arrived until message ackMsgId is among
    // it or timeoutMs have passed; whether it came.
    bool sendAndWait(const oadi::StPacket& packet, int ackMsgId, int timeoutMs);
    win::HWND getHWnd();
    // Inside onConnectSuccess, onConnectFail and onDisconnected: the number
    // given to the connect() whose connection the event is about. An event
    // of an earlier connection may come after a later connect().
    unsigned eventConnection() const { return _eventConnection; }

protected:
    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam,
                                   win::LPARAM lParam);

private:
    // Takes the receive thread's queue and delivers every packet taken, in
    // order (lock held throughout); true when a packet of id ackMsgId was
    // among them.
    bool deliverQueue(int ackMsgId);
    // The same for a notification of the thread, the lock released while
    // the packets are delivered, so that the thread reads on meanwhile.
    void deliverNotified();
    // The first packet taken, cut into `packet` and removed; false when it
    // is superseded (a new-measure message with packets behind it), which is
    // then removed without being cut.
    bool popTaken(oadi::StPacket& packet);

    win::HWND _hWnd = nullptr;
    TcpIpClientThread* _pThread = nullptr;
    // Taken from the thread's queue, not delivered yet; the creating thread's
    // only (nested deliveries go on from its front, so the order holds).
    DecidedPackets _taken;
    // Argument nodes of delivered packets, for the next ones cut.
    std::list<std::string> _spare;
    unsigned _eventConnection = 0;
};

}  // namespace ows
