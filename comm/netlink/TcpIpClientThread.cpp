#include "comm/netlink/TcpIpClientThread.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <sstream>

#include "comm/netlink/HiddenWindow.h"
#include "comm/netlink/NetLinkError.h"
#include "comm/netlink/SocketErrorText.h"
#include "comm/netlink/StreamConverter.h"
#include "comm/netlink/TcpIpClient.h"
#include "comm/netlink/TcpIpServer.h"
#include "platform/win/LastError.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"
#include "platform/win/Winsock.h"

namespace ows {

namespace {

const char kThreadWndClass[] = "TcpIpClientThread_WndClass";
const PacketReader::LogLevels kClientReading{log4cplus::DEBUG_LOG_LEVEL, log4cplus::INFO_LOG_LEVEL};
const int kWaitForThreadMs = 5000;

using ThreadLock = std::lock_guard<win::CriticalSection>;
using SendLock = std::lock_guard<win::CriticalSection>;

}  // namespace

TcpIpClientThread::TcpIpClientThread(TcpIpClient* client, win::HWND clientWindow)
    : _client(client),
      _clientWnd(clientWindow),
      _socket(win::INVALID_SOCKET),
      _reader(kClientReading)
{
    LOG4CPLUS_TRACE(g_netLinkLogger, "client thread created\n");
    const std::uintptr_t handle =
        win::_beginthreadex(nullptr, 0, &TcpIpClientThread::threadStart, this, 0, &_threadId);
    _hThread = reinterpret_cast<win::HANDLE>(handle);
    if (!_hThread) win::PostMessage(_clientWnd, CWM_CLIENTTHREAD_QUIT, 0, 0);
}

TcpIpClientThread::~TcpIpClientThread()
{
    win::HWND threadWindow;
    {
        ThreadLock lock(_lock);
        _bQuit = true;
        closeSocket();
        threadWindow = _hThreadWnd;
    }
    if (!_hThread) return;
    if (threadWindow) win::PostMessage(threadWindow, CWM_CLIENTTHREAD_QUIT, 0, 0);
    const win::DWORD result = win::WaitForSingleObject(_hThread, kWaitForThreadMs);
    if (result != win::WAIT_OBJECT_0) {
        LOG4CPLUS_ERROR(g_netLinkLogger,
                        "Could not finish TcpIpClientThread _hThread : " << result);
        // Nothing of the thread's can block: it ends as soon as it runs.
        if (win::WaitForSingleObject(_hThread, win::INFINITE) != win::WAIT_OBJECT_0)
            LOG4CPLUS_ERROR(g_netLinkLogger, "Can't killed TcpIpClientThread thread\n");
    }
    win::CloseHandle(_hThread);
}

unsigned TcpIpClientThread::threadStart(void* self)
{
    return static_cast<TcpIpClientThread*>(self)->run();
}

unsigned TcpIpClientThread::run()
{
    // The thread waits on its socket itself, beside its queue.
    win::watchSocketsOnThisThread();
    {
        ThreadLock lock(_lock);
        if (_bQuit) return 0;
        win::DWORD error = 0;
        detail::WindowClassResult made;
        {
            auto classes = detail::lockWindowClasses();
            made =
                detail::ensureWindowClass(kThreadWndClass, &TcpIpClientThread::WindowProc, error);
            if (made == detail::WindowClassResult::RegistrationFailed)
                LOG4CPLUS_ERROR(g_netLinkLogger, "Cannot register class");
            if (made == detail::WindowClassResult::Ready)
                _hThreadWnd = detail::createHiddenWindow(kThreadWndClass, this, error);
        }
        if (!_hThreadWnd) {
            if (made == detail::WindowClassResult::Ready) {
                auto classes = detail::lockWindowClasses();
                win::UnregisterClass(kThreadWndClass, nullptr);
            }
            win::PostMessage(_clientWnd, CWM_CLIENTTHREAD_QUIT, 0, 0);
            return 0;
        }
        win::WSADATA data;
        const int started = win::WSAStartup(win::MAKEWORD(2, 0), &data);
        if (started != 0) {
            LOG4CPLUS_ERROR(g_netLinkLogger,
                            "WinSock initialization failed" << socketErrorText(started));
            win::PostMessage(_clientWnd, CWM_CLIENTTHREAD_QUIT, 0, 0);
            endThread();
            return 0;
        }
        _bWinsockStarted = true;
        _bWindowReady = true;
        if (_bConnectPending) {
            try {
                connectSocket();
            } catch (const Error& e) {
                LOG4CPLUS_ERROR(g_netLinkLogger, errorMessage(e));
                win::PostMessage(_clientWnd, CWM_CLIENTTHREAD_QUIT, 0, 0);
                endThread();
                return 0;
            }
        }
        win::PostMessage(_clientWnd, CWM_CLIENTTHREAD_WNDCREATED, 0, 0);
    }
    LOG4CPLUS_TRACE(g_netLinkLogger, "client thread entering message loop\n");
    win::MSG msg;
    while (win::GetMessage(&msg, _hThreadWnd, 0, 0) > 0 && msg.message != CWM_CLIENTTHREAD_QUIT)
        win::DispatchMessage(&msg);
    LOG4CPLUS_TRACE(g_netLinkLogger, "client thread leaving message loop\n");
    ThreadLock lock(_lock);
    endThread();
    return 0;
}

// Lock held.
void TcpIpClientThread::endThread()
{
    closeSocket();
    if (_bWinsockStarted) win::WSACleanup();
    _bWinsockStarted = false;
    _bWindowReady = false;
    auto classes = detail::lockWindowClasses();
    if (_hThreadWnd) win::DestroyWindow(_hThreadWnd);
    _hThreadWnd = nullptr;
    win::UnregisterClass(kThreadWndClass, nullptr);
}

void TcpIpClientThread::closeSocket()
{
    SendLock send(_sendLock);  // a send under way ends first
    if (_socket != win::INVALID_SOCKET) win::closesocket(_socket);
    _socket = win::INVALID_SOCKET;
    forgetConnection();
}

void TcpIpClientThread::forgetConnection()
{
    SendLock send(_sendLock);
    _reader.clear();
    _backlog.clear();
    _backlogSent = 0;
    _bReadPaused = false;
    _bClosePending = false;
    _closeError = 0;
}

void TcpIpClientThread::connect(unsigned connection)
{
    _connection = connection;
    connectSocket();
}

void TcpIpClientThread::connectSocket()
{
    SendLock send(_sendLock);
    if (!_bWindowReady) {
        // What is sent meanwhile belongs to this connection: kept for it.
        if (!_bConnectPending) forgetConnection();
        _bConnectPending = true;
        return;
    }
    std::string unsent;
    if (_bConnectPending) unsent.swap(_backlog);
    _bConnectPending = false;
    // Logged, not written to the console: a host's standard output carries
    // its own data.
    LOG4CPLUS_INFO(g_netLinkLogger, "TcpIpClientThread::connect to " << _host << " port " << _port);

    win::SOCKADDR_IN address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(_port);
    address.sin_addr.s_addr = inet_addr(_host.c_str());
    LOG4CPLUS_TRACE(g_netLinkLogger, "client thread connection attempt\n");
    if (address.sin_addr.s_addr == INADDR_NONE && _host != "255.255.255.255") {
        const win::HOSTENT* host = win::gethostbyname(_host.c_str());
        if (!host || !host->h_addr_list[0])
            NETLINK_THROW("Invalid host name or IP address (gethostbyname) : " +
                          socketErrorText(host ? win::WSAHOST_NOT_FOUND : win::WSAGetLastError()));
        std::memcpy(&address.sin_addr, host->h_addr_list[0], sizeof address.sin_addr);
    }
    closeSocket();
    const win::SOCKET s = win::socket(AF_INET, SOCK_STREAM, 0);
    if (s == win::INVALID_SOCKET)
        NETLINK_THROW("failed to allocate socket handle :" + lastSocketErrorText());
    if (win::WSAAsyncSelect(s, _hThreadWnd, CWM_SOCKET_EVENT,
                            win::FD_READ | win::FD_WRITE | win::FD_CONNECT | win::FD_CLOSE) != 0) {
        const std::string text = lastSocketErrorText();
        win::closesocket(s);
        NETLINK_THROW("WSAAsyncSelect() failed :" + text);
    }
    _socket = s;
    _eventWnd = nullptr;
    // Sent before the thread was ready: goes out once the socket is
    // writable (FD_WRITE follows FD_CONNECT).
    _backlog.swap(unsent);
    _backlogSent = 0;
    const int noDelay = 1;
    win::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
                    sizeof noDelay);
    if (win::connect(s, reinterpret_cast<const win::SOCKADDR*>(&address), sizeof address) == 0) {
        LOG4CPLUS_TRACE(g_netLinkLogger, "client direct connection ???\n");
    } else if (win::WSAGetLastError() == win::WSAEWOULDBLOCK) {
        LOG4CPLUS_TRACE(g_netLinkLogger, "client background connection\n");
    } else {
        const std::string text = lastSocketErrorText();
        closeSocket();
        NETLINK_THROW("connect() failed :" + text);
    }
}

void TcpIpClientThread::sendEventsTo(win::HWND window, unsigned connection)
{
    if (_socket == win::INVALID_SOCKET || connection != _connection || window == _eventWnd) return;
    const win::HWND to = window ? window : _hThreadWnd;
    if (!to || win::WSAAsyncSelect(_socket, to, CWM_SOCKET_EVENT,
                                   win::FD_READ | win::FD_WRITE | win::FD_CLOSE) != 0) {
        LOG4CPLUS_ERROR(g_netLinkLogger, "WSAAsyncSelect() failed :" << lastSocketErrorText());
        return;
    }
    _eventWnd = window;
}

void TcpIpClientThread::disconnect()
{
    // The peer closed the connection already: nothing is left to shut down.
    if (_socket == win::INVALID_SOCKET) {
        LOG4CPLUS_TRACE(g_netLinkLogger, "client thread disconnected (no connection)\n");
        return;
    }
    if (win::shutdown(_socket, win::SD_BOTH) == 0)
        LOG4CPLUS_TRACE(g_netLinkLogger, "client thread disconnected\n");
    else if (win::WSAGetLastError() == win::WSAENOTCONN)
        // An attempt refused or still under way: no connection to shut down.
        LOG4CPLUS_TRACE(g_netLinkLogger, "client thread disconnected (not connected)\n");
    else
        logAttemptError("client thread disconnection :" + lastSocketErrorText());
}

void TcpIpClientThread::logAttemptError(const std::string& line)
{
    _attemptErrors += line;
    _attemptErrors += '\n';
    const bool repeated = _lastAttemptErrors.compare(0, _attemptErrors.size(), _attemptErrors) == 0;
    g_netLinkLogger.log(repeated ? log4cplus::TRACE_LOG_LEVEL : log4cplus::ERROR_LOG_LEVEL, line);
}

void TcpIpClientThread::sendPacket(const oadi::StPacket& packet)
{
    LOG4CPLUS_TRACE(g_netLinkLogger, "client thread sending message\n");
    std::string text;
    // Too long for any reader: refused (logged where raised), not sent.
    try {
        packetToStream(packet, text);
    } catch (const Error&) {
        LOG4CPLUS_ERROR(g_netLinkLogger,
                        "client thread send failed : packet " << packet.getMsgId() << " too long");
        return;
    }
    SendLock send(_sendLock);
    const std::size_t unsent = _backlog.size() - _backlogSent;
    if (unsent + text.size() > kMaxSendBacklog) {
        LOG4CPLUS_ERROR(g_netLinkLogger,
                        "client thread send failed :" << socketErrorText(win::WSAENOBUFS));
        return;
    }
    // The connection waits for the thread: kept until the socket exists.
    if (_bConnectPending && _socket == win::INVALID_SOCKET) {
        _backlog += text;
        return;
    }
    if (unsent == 0) {
        _backlog.swap(text);
        _backlogSent = 0;
    } else {
        _backlog += text;
    }
    if (flush()) LOG4CPLUS_TRACE(g_netLinkLogger, "client thread message sent\n");
}

// Sends the unsent bytes while the socket takes them; false on an error (they
// are dropped).
bool TcpIpClientThread::flush()
{
    while (_backlogSent < _backlog.size()) {
        const std::size_t left = _backlog.size() - _backlogSent;
        const int n = win::send(_socket, _backlog.data() + _backlogSent,
                                static_cast<int>(std::min<std::size_t>(left, 1 << 30)), 0);
        if (n > 0) {
            _backlogSent += static_cast<std::size_t>(n);
            continue;
        }
        if (win::WSAGetLastError() == win::WSAEWOULDBLOCK) break;
        LOG4CPLUS_ERROR(g_netLinkLogger, "client thread send failed :" << lastSocketErrorText());
        _backlog.clear();
        _backlogSent = 0;
        return false;
    }
    if (_backlogSent == _backlog.size()) {
        _backlog.clear();
        _backlogSent = 0;
    } else if (_backlogSent > _backlog.size() / 2) {
        _backlog.erase(0, _backlogSent);
        _backlogSent = 0;
    }
    return true;
}

std::size_t TcpIpClientThread::room() const
{
    const std::size_t limit = static_cast<std::size_t>(kQueueLimit);
    return _queue.size() < limit ? limit - _queue.size() : 0;
}

bool TcpIpClientThread::queueFull() const
{
    return room() == 0 || _reader.heldBack();
}

void TcpIpClientThread::readOnce(bool onEvent)
{
    if (_reader.heldBack()) _reader.append(nullptr, 0, _queue, _queue.size() + room());
    // After a close nothing is left to read. On a notification, what waits
    // is read while the queue has room (up to kReadBurst bytes), so that one
    // posted message carries every packet that came meanwhile.
    std::size_t taken = 0;
    bool received = false;
    for (bool first = true; !queueFull() && !_bClosePending; first = false) {
        char buffer[kReadChunk];
        const int n = win::recv(_socket, buffer, static_cast<int>(sizeof buffer) - 1, 0);
        received = true;
        if (n > 0) {
            LOG4CPLUS_TRACE(g_netLinkLogger,
                            "received: " << std::string(buffer, static_cast<std::size_t>(n)));
            _reader.append(buffer, static_cast<std::size_t>(n), _queue, _queue.size() + room());
            taken += static_cast<std::size_t>(n);
            // A receive short of the buffer took what waited: bytes that come
            // later bring a notification of their own.
            if (onEvent && taken < kReadBurst &&
                n == static_cast<int>(sizeof buffer) - 1)
                continue;
        } else if (n < 0 && !((onEvent || !first) && win::WSAGetLastError() == win::WSAEWOULDBLOCK)) {
            // An FD_READ may find nothing: the one that resumes reading, or
            // one whose bytes doReceive took.
            LOG4CPLUS_ERROR(g_netLinkLogger,
                            "client thread receive error :" << lastSocketErrorText());
        }
        break;
    }
    // A receive arms the next FD_READ (or posts it at once for bytes left):
    // reading waits for room, and the client's taking wakes this thread,
    // only for bytes held back or an FD_READ taken without a receive.
    if (queueFull() && !_bReadPaused && (_reader.heldBack() || !received)) {
        _bReadPaused = true;
        LOG4CPLUS_TRACE(g_netLinkLogger, "client thread paused: queue full\n");
    }
}

void TcpIpClientThread::receive()
{
    readOnce(true);
    if (!_queue.empty() && !_bNotified) postToClient(CWM_PACKETS_RECEIVED, 0, 0);
    if (_bClosePending && !_reader.heldBack()) onClosed(_closeError);
}

void TcpIpClientThread::packetsTaken()
{
    if (!_bReadPaused || room() == 0 || !_hThreadWnd || _socket == win::INVALID_SOCKET) return;
    _bReadPaused = false;
    LOG4CPLUS_TRACE(g_netLinkLogger, "client thread resumes reading\n");
    // FD_READ stays off until the next recv: the socket's reader is told.
    win::PostMessage(_eventWnd ? _eventWnd : _hThreadWnd, CWM_SOCKET_EVENT, _socket,
                     win::WSAMAKESELECTREPLY(win::FD_READ, 0));
}

void TcpIpClientThread::onClosed(unsigned error)
{
    closeSocket();
    postToClient(CWM_DISCONNECTED, error, _connection);
}

bool TcpIpClientThread::doReceive(int timeoutMs)
{
    const win::DWORD limit = static_cast<win::DWORD>(std::max(timeoutMs, 0));
    if (win::setsockopt(_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit),
                        sizeof limit) != 0) {
        LOG4CPLUS_TRACE(g_netLinkLogger, "   Could not set socket time out on Receive");
        closeSocket();
        return false;
    }
    readOnce(false);
    const bool queued = !_queue.empty();
    const win::DWORD none = 0;
    if (win::setsockopt(_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&none),
                        sizeof none) != 0) {
        LOG4CPLUS_TRACE(g_netLinkLogger, "   Could not set socket time out on Receive");
        closeSocket();
        return false;
    }
    return queued;
}

void TcpIpClientThread::postToClient(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    // Queued packets go before any other event, even to a client that takes
    // its messages inside a delivery.
    if (message == CWM_PACKETS_RECEIVED || !_queue.empty()) {
        _bNotified = true;
        if (message != CWM_PACKETS_RECEIVED) _outbox.push_back({CWM_PACKETS_RECEIVED, 0, 0});
    }
    _outbox.push_back({message, wParam, lParam});
}

void TcpIpClientThread::onSocketEvent(unsigned int socket, unsigned event, unsigned error)
{
    std::vector<Post> posts;
    {
        ThreadLock lock(_lock);
        // Data for a client with nothing waiting: it is told before the
        // receive, so that its thread wakes while this one reads and cuts
        // (the lock held until the packets are queued), not after. A read
        // that completes no packet leaves it an empty notification.
        if (event == win::FD_READ && socket == _socket && !_bNotified && _queue.empty() &&
            !_bReadPaused && !_bClosePending) {
            _bNotified = true;
            win::PostMessage(_clientWnd, CWM_PACKETS_RECEIVED, 0, 0);
        }
        handleSocketEvent(socket, event, error);
        posts.swap(_outbox);
    }
    // Posted with the lock released, in order: the client, woken by them,
    // takes the lock at once.
    for (const Post& p : posts) win::PostMessage(_clientWnd, p.message, p.wParam, p.lParam);
}

// Lock held.
void TcpIpClientThread::handleSocketEvent(unsigned int socket, unsigned event, unsigned error)
{
    // Events of a socket closed meanwhile (an earlier attempt's) mean nothing.
    if (socket != _socket) return;
    switch (event) {
        case win::FD_CONNECT:
            LOG4CPLUS_TRACE(g_netLinkLogger, "client thread received FD_CONNECT\n");
            if (error == 0) {
                LOG4CPLUS_TRACE(g_netLinkLogger, "   connectSuccess\n");
                _attemptErrors.clear();
                _lastAttemptErrors.clear();
                postToClient(CWM_CONNECT_SUCCESS, 0, _connection);
            } else {
                _attemptErrors.clear();
                logAttemptError("client FD_CONNECT :" + socketErrorText(error));
                disconnect();
                _lastAttemptErrors = _attemptErrors;
                postToClient(CWM_CONNECT_FAILURE, error, _connection);
            }
            break;
        case win::FD_CLOSE:
            LOG4CPLUS_TRACE(g_netLinkLogger, "client thread received FD_CLOSE\n");
            if (!_reader.heldBack()) {
                onClosed(error);
                break;
            }
            // The packets held back go first.
            _bClosePending = true;
            _closeError = error;
            receive();
            break;
        case win::FD_WRITE: {
            SendLock send(_sendLock);
            flush();
            break;
        }
        case win::FD_READ:
            LOG4CPLUS_TRACE(g_netLinkLogger, "client thread received FD_READ\n");
            receive();
            break;
        default:
            break;
    }
}

win::LRESULT TcpIpClientThread::WindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam,
                                           win::LPARAM lParam)
{
    auto* self =
        reinterpret_cast<TcpIpClientThread*>(win::GetWindowLongPtr(hwnd, win::GWL_USERDATA));
    if (self && msg == CWM_SOCKET_EVENT)
        self->onSocketEvent(static_cast<unsigned int>(wParam), win::WSAGETSELECTEVENT(lParam),
                            win::WSAGETSELECTERROR(lParam));
    return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace ows
