/*
 * Hands the events and packets of a receive thread to virtual methods run on the thread that
 * created the client. The receive thread posts to a hidden window, whose WindowProc turns each
 * message into a callback or a delivery from the taken queue. Calls that change the connection go
 * straight to the thread object under its lock, while a plain send takes only the send lock. The
 * taken packets, their spare nodes and the event's connection number belong to the creating thread
 * and need no lock.
 */
#include "comm/netlink/TcpIpClient.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <chrono>
#include <mutex>

#include "comm/netlink/HiddenWindow.h"
#include "comm/netlink/NetLinkError.h"
#include "comm/netlink/TcpIpClientThread.h"
#include "comm/netlink/TcpIpServer.h"
#include "comm/oadi/StPacket.h"
#include "platform/timekeep/WallClock.h"
#include "platform/win/LastError.h"
#include "platform/win/Window.h"
#include "platform/win/Winsock.h"

namespace ows {

namespace {

const char kClientWndClass[] = "TcpIpClient_WndClass";
// The stereo calibration's new-measure message: only the last one queued
// counts.
const int kCoalescedMsgId = 42;

using ClientLock = std::lock_guard<win::CriticalSection>;

// How long a delivery spins for the lock before it sleeps on it.
constexpr std::chrono::microseconds kLockSpin(60);

// Takes the lock, spinning a moment first: the receive thread tells the
// client of data before it reads them and holds the lock until they are
// queued, a few microseconds, so that waking on the lock's release would cost
// the client's thread more than the wait.
void lockSpinning(win::CriticalSection& lock)
{
    if (lock.try_lock()) return;
    const auto until = std::chrono::steady_clock::now() + kLockSpin;
    for (unsigned i = 1;; ++i) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        if (lock.try_lock()) return;
        // The clock is read on every 32nd try only, so the spin may run slightly past the limit.
        if (i % 32 == 0 && std::chrono::steady_clock::now() >= until) break;
    }
    lock.lock();
}

}  // namespace

TcpIpClient::TcpIpClient()
{
    {
        // Held over registration and creation, so that another client's destructor cannot
        // unregister the class in between.
        auto classes = detail::lockWindowClasses();
        win::DWORD error = 0;
        if (detail::ensureWindowClass(kClientWndClass, &TcpIpClient::WindowProc, error) !=
            detail::WindowClassResult::Ready)
            throw NetLinkFatalError(__LINE__, __FILE__, win::FormatMessage(error), nullptr, 50000);
        _hWnd = detail::createHiddenWindow(kClientWndClass, this, error);
        if (!_hWnd)
            throw NetLinkFatalError(__LINE__, __FILE__, win::FormatMessage(error), nullptr, 50000);
    }
    // The window must exist first: the thread posts its start-up failures to it.
    _pThread = new TcpIpClientThread(this, _hWnd);
    LOG4CPLUS_TRACE(g_netLinkLogger, "TcpIpClient created\n");
}

TcpIpClient::~TcpIpClient()
{
    win::HWND threadWindow;
    {
        // Turns the socket events back to the thread's own window before this one goes. Passing
        // the current connection number makes sendEventsTo accept the call.
        ClientLock lock(_pThread->lock());
        _pThread->sendEventsTo(nullptr, _pThread->connection());
        threadWindow = _pThread->getHWnd();
    }
    if (threadWindow) win::PostMessage(threadWindow, win::WM_QUIT, 0, 0);
    {
        auto classes = detail::lockWindowClasses();
        win::DestroyWindow(_hWnd);
        win::UnregisterClass(kClientWndClass, nullptr);
    }
    LOG4CPLUS_TRACE(g_netLinkLogger, "TcpIpClient destroyed\n");
    // Comes last and outside the lock: the lock lives in this object, and its destructor waits for
    // the thread to end.
    delete _pThread;
}

void TcpIpClient::onMessage(unsigned int, unsigned int, long) {}

void TcpIpClient::processPacket(const oadi::StPacket&) {}

void TcpIpClient::onInitFailed() {}

void TcpIpClient::onConnectSuccess() {}

void TcpIpClient::onConnectFail(int) {}

void TcpIpClient::onDisconnected(int) {}

void TcpIpClient::setIPAddress(const std::string& host)
{
    ClientLock lock(_pThread->lock());
    _pThread->setIPAddress(host);
}

void TcpIpClient::setLocalPort(unsigned short port)
{
    ClientLock lock(_pThread->lock());
    _pThread->setLocalPort(port);
}

void TcpIpClient::connect(unsigned connection)
{
    LOG4CPLUS_TRACE(g_netLinkLogger, "client connection required\n");
    ClientLock lock(_pThread->lock());
    // Once the thread is ready, a bad host or a failed connect throws from here. Before that the
    // request is only noted, and a later failure arrives as onInitFailed.
    _pThread->connect(connection);
}

void TcpIpClient::disconnect()
{
    ClientLock lock(_pThread->lock());
    LOG4CPLUS_TRACE(g_netLinkLogger, "client disconnection required\n");
    _pThread->disconnect();
}

void TcpIpClient::sendPacket(const oadi::StPacket& packet)
{
    LOG4CPLUS_TRACE(g_netLinkLogger, "client packet sending request\n");
    // The send lock only: the receive thread reads on meanwhile.
    _pThread->sendPacket(packet);
}

bool TcpIpClient::sendAndWait(const oadi::StPacket& packet, int ackMsgId, int timeoutMs)
{
    LOG4CPLUS_TRACE(g_netLinkLogger, "client packet sending request\n");
    // Held until the return, so the receive thread cannot read the answer first; processPacket
    // therefore runs with the lock held.
    ClientLock lock(_pThread->lock());
    _pThread->sendPacket(packet);
    const auto start = timekeep::wallNow();
    bool answered = false;
    // With a timeout of 0 or less the packet is still sent, but nothing is read and the result is
    // false.
    for (int remaining = timeoutMs; remaining > 0 && !answered;) {
        if (!_pThread->doReceive(remaining)) break;
        answered = deliverQueue(ackMsgId);
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(timekeep::wallNow() - start);
        // Counted from the start, so time spent in processPacket is included: of 500 ms, 380
        // remain after 120.
        remaining = timeoutMs - static_cast<int>(elapsed.count());
    }
    return answered;
}

win::HWND TcpIpClient::getHWnd()
{
    return _hWnd;
}

bool TcpIpClient::popTaken(oadi::StPacket& packet)
{
    // Only the number of packets waiting counts, not their ids: of 42, 7, 42 the first is dropped
    // and the other two are delivered.
    if (_taken.idAt(0) == kCoalescedMsgId && _taken.size() > 1) {
        _taken.drop();
        return false;
    }
    _taken.cut(packet, _spare);  // the last one's nodes serve again
    return true;
}

bool TcpIpClient::deliverQueue(int ackMsgId)
{
    bool seen = false;
    _pThread->takeQueue(_taken);
    for (oadi::StPacket packet; !_taken.empty();) {
        // Looked at before popTaken removes the front, so a superseded packet still counts as the
        // answer.
        seen = seen || _taken.idAt(0) == ackMsgId;
        if (popTaken(packet)) processPacket(packet);
    }
    _pThread->packetsTaken();
    return seen;
}

void TcpIpClient::deliverNotified()
{
    {
        lockSpinning(_pThread->lock());
        ClientLock lock(_pThread->lock(), std::adopt_lock);
        _pThread->takeQueue(_taken);
        // Under the same lock as the taking: a packet queued between the two would find a
        // notification still pending and get none of its own.
        _pThread->notificationTaken();
        _pThread->packetsTaken();
    }
    // Each packet leaves the queue before its delivery, so a nested delivery starts at the next
    // one and may leave nothing for this loop.
    for (oadi::StPacket packet; !_taken.empty();)
        if (popTaken(packet)) processPacket(packet);
}

win::LRESULT TcpIpClient::WindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam,
                                     win::LPARAM lParam)
{
    auto* self = reinterpret_cast<TcpIpClient*>(win::GetWindowLongPtr(hwnd, win::GWL_USERDATA));
    // Messages may arrive before the window's user data is set.
    if (!self) return win::DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
        case CWM_CONNECT_SUCCESS:
            self->_eventConnection = static_cast<unsigned>(lParam);
            LOG4CPLUS_TRACE(g_netLinkLogger, "connection success\n");
            // A thread that watches its own sockets reads this one itself.
            if (win::watchesSocketsOnThisThread()) {
                ClientLock lock(self->_pThread->lock());
                // Ignored when a later connect() has changed the number, so a late event cannot
                // redirect the new socket.
                self->_pThread->sendEventsTo(hwnd, self->_eventConnection);
            }
            self->onConnectSuccess();
            break;
        case CWM_SOCKET_EVENT:
            // Called without the lock, since onSocketEvent takes it and posts after releasing it.
            self->_pThread->onSocketEvent(static_cast<unsigned int>(wParam),
                                          win::WSAGETSELECTEVENT(lParam),
                                          win::WSAGETSELECTERROR(lParam));
            break;
        case CWM_CONNECT_FAILURE:
            self->_eventConnection = static_cast<unsigned>(lParam);
            LOG4CPLUS_TRACE(g_netLinkLogger, "connection failure\n");
            self->onConnectFail(static_cast<int>(wParam));
            break;
        case CWM_DISCONNECTED:
            self->_eventConnection = static_cast<unsigned>(lParam);
            LOG4CPLUS_TRACE(g_netLinkLogger, "disconnection success\n");
            self->onDisconnected(static_cast<int>(wParam));
            break;
        case CWM_PACKETS_RECEIVED: {
            LOG4CPLUS_TRACE(g_netLinkLogger, "client : handle incoming message\n");
            // May find nothing: the thread notifies before it reads, and the bytes may not
            // complete a packet.
            self->deliverNotified();
            break;
        }
        case CWM_CLIENTTHREAD_WNDCREATED:
            LOG4CPLUS_TRACE(g_netLinkLogger, "client : CWM_CLIENTTHREAD_WNDCREATED\n");
            break;
        case CWM_CLIENTTHREAD_QUIT:
            self->onInitFailed();
            break;
        default:
            self->onMessage(msg, static_cast<unsigned int>(wParam), static_cast<long>(lParam));
            break;
    }
    // Handled messages come here too, so a callback cannot choose the result.
    return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace ows
