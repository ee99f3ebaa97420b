#include "platform/win/Winsock.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/win/Kernel.h"
#include "platform/win/LastError.h"
#include "platform/win/Window.h"

namespace win {

namespace {

// One socket. The descriptor is closed when the last holder lets the entry
// go: the table or a call running on it.
struct SocketEntry {
    explicit SocketEntry(int descriptor) : fd(descriptor) {}
    ~SocketEntry() { ::close(fd); }
    SocketEntry(const SocketEntry&) = delete;
    SocketEntry& operator=(const SocketEntry&) = delete;

    const int fd;
    bool open = true;  // still in the table
    bool listening = false;
    bool connected = false;
    bool connectPending = false;
    // The local port of an accepted connection (0 otherwise), for a capture.
    unsigned short acceptedOn = 0;
    // Selection.
    HWND hwnd = nullptr;
    UINT message = 0;
    long mask = 0;
    // The enabled notifications.
    bool readArmed = false;
    bool acceptArmed = false;
    bool writeArmed = false;
    bool closePosted = false;
    int closeError = 0;  // a reset seen by recv
    // The poll events the descriptor is armed for in its poll set;
    // registered once it was added. A one-shot arming (the poll thread's
    // set, or nothing wanted) is spent by its event; otherwise the arming
    // stays until changed (see watch).
    short armed = 0;
    bool registered = false;
    bool oneShot = true;
    // The poll set of the window's thread when that thread watches its own
    // sockets (null: the poll thread's), and the set it is registered in.
    std::shared_ptr<detail::PollSet> ownSet;
    std::shared_ptr<detail::PollSet> registeredSet;
};

using EntryPtr = std::shared_ptr<SocketEntry>;

// The capture of one port's sends (captureSends); `active` lets every send
// that is not captured pass without a lock.
struct Capture {
    unsigned short port = 0;
    SendObserver observer;
};
std::atomic<bool> g_capturing{false};
std::mutex g_captureMutex;
std::shared_ptr<const Capture> g_capture;

std::shared_ptr<const Capture> captureOf(unsigned short port)
{
    if (port == 0 || !g_capturing.load(std::memory_order_acquire)) return nullptr;
    std::lock_guard<std::mutex> lock(g_captureMutex);
    return g_capture && g_capture->port == port ? g_capture : nullptr;
}

class SocketLayer {
public:
    std::mutex m;  // before the message core's lock, never after it

    int startup()
    {
        std::lock_guard<std::mutex> life(_lifecycle);
        std::lock_guard<std::mutex> lock(m);
        if (_started++ == 0) {
            _wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
            _poll = ::epoll_create1(EPOLL_CLOEXEC);
            _stop = false;
            epoll_event wake{};
            wake.events = EPOLLIN;
            wake.data.u64 = kWakeKey;
            if (_wake < 0 || _poll < 0 || ::epoll_ctl(_poll, EPOLL_CTL_ADD, _wake, &wake) != 0) {
                if (_wake >= 0) ::close(_wake);
                if (_poll >= 0) ::close(_poll);
                _wake = _poll = -1;
                --_started;
                return WSASYSCALLFAILURE;
            }
            _poller = std::thread([this] {
                detail::prepareThreadState();
                poll();
            });
        }
        return 0;
    }

    int cleanup()
    {
        std::lock_guard<std::mutex> life(_lifecycle);
        std::thread poller;
        std::unordered_map<SOCKET, EntryPtr> closed;
        {
            std::lock_guard<std::mutex> lock(m);
            if (_started == 0) return WSANOTINITIALISED;
            if (--_started > 0) return 0;
            _stop = true;
            wakePoller();
            closed.swap(_sockets);
            for (auto& s : closed) {
                s.second->open = false;
                unregister(*s.second);
            }
            poller = std::move(_poller);
        }
        poller.join();
        ::close(_wake);
        ::close(_poll);
        _wake = _poll = -1;
        return 0;
    }

    bool started() const { return _started > 0; }  // m held

    // m held.
    SOCKET add(EntryPtr entry)
    {
        _lastHandle += 4;
        _sockets.emplace(_lastHandle, std::move(entry));
        return _lastHandle;
    }
    EntryPtr find(SOCKET s) const
    {
        const auto it = _sockets.find(s);
        return it == _sockets.end() ? nullptr : it->second;
    }
    EntryPtr remove(SOCKET s)
    {
        const auto it = _sockets.find(s);
        if (it == _sockets.end()) return nullptr;
        EntryPtr entry = std::move(it->second);
        _sockets.erase(it);
        entry->open = false;
        unregister(*entry);
        return entry;
    }

    // m held. Arms the descriptor in its poll set (the poll thread's, or that
    // of the thread watching its own sockets) for what the socket waits for
    // now, from any thread: the watching thread needs no waking for it.
    // In the set of a thread watching its own sockets, that thread is the
    // only one to take its events, so a wanted read stays armed (level-
    // triggered) from one FD_READ to the next: with `keepRead` (an FD_READ
    // just posted) it is left armed, the recv that enables the next FD_READ
    // then has nothing to change. An event that finds it unwanted disarms
    // it (the thread does not read, the queue being full). Nothing wanted is
    // a one-shot arming: a hung-up socket reports itself once.
    void watch(SOCKET s, SocketEntry& e, bool keepRead = false)
    {
        if (e.registered && e.registeredSet != e.ownSet) unregister(e);  // selected anew
        short events = e.open ? interest(e) : 0;
        const bool levelSet = e.ownSet != nullptr;
        if (keepRead && levelSet && e.open && !e.oneShot && (e.armed & POLLIN)) events |= POLLIN;
        const bool oneShot = !levelSet || events == 0;
        if (events == e.armed && (oneShot == e.oneShot || events == 0)) return;
        epoll_event x{};
        // EPOLLRDHUP: a readable socket whose peer has not closed has data.
        x.events = (oneShot ? EPOLLONESHOT : 0u) |
                   ((events & POLLIN) ? EPOLLIN | EPOLLRDHUP : 0u) |
                   ((events & POLLOUT) ? EPOLLOUT : 0u);
        x.data.u64 = s;
        const int set = e.ownSet ? e.ownSet->descriptor() : _poll;
        if (::epoll_ctl(set, e.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, e.fd, &x) != 0)
            return;
        if (!e.registered && e.ownSet) ++e.ownSet->sockets;
        e.registered = true;
        e.registeredSet = e.ownSet;
        e.armed = events;
        e.oneShot = oneShot;
    }

    // m held. Takes the descriptor out of the set it is in.
    void unregister(SocketEntry& e)
    {
        if (!e.registered) return;
        const int set = e.registeredSet ? e.registeredSet->descriptor() : _poll;
        ::epoll_ctl(set, EPOLL_CTL_DEL, e.fd, nullptr);
        if (e.registeredSet) --e.registeredSet->sockets;
        e.registered = false;
        e.registeredSet.reset();
        e.armed = 0;
        e.oneShot = true;
    }

    // The events that a thread took from its own poll set, served as the
    // poll thread serves its own.
    void serveTaken(const epoll_event* events, int count)
    {
        std::vector<EntryPtr> served;  // descriptors of closed sockets go without the lock
        {
            std::lock_guard<std::mutex> lock(m);
            serveEvents(events, count, served);
        }
    }

    void wakePoller() const
    {
        const std::uint64_t one = 1;
        if (_wake >= 0) (void)!::write(_wake, &one, sizeof one);
    }

private:
    static void post(const SocketEntry& e, SOCKET s, unsigned event, int error)
    {
        if (e.mask & static_cast<long>(event))
            PostMessage(e.hwnd, e.message, s,
                        WSAMAKESELECTREPLY(event, static_cast<unsigned>(error)));
    }

    // The poll events a selected socket waits for now; 0 for none.
    static short interest(const SocketEntry& e)
    {
        if (!e.hwnd || e.closePosted) return 0;
        if (e.listening) return e.acceptArmed ? POLLIN : 0;
        if (e.connectPending) return POLLOUT;
        if (!e.connected) return 0;
        short events = 0;
        if (e.readArmed) events |= POLLIN;
        if (e.writeArmed) events |= POLLOUT;
        return events;
    }

    // m held. Whether it posted an FD_READ.
    bool serve(SOCKET s, SocketEntry& e, short revents)
    {
        if (!e.open || !e.hwnd) return false;
        if (e.listening) {
            if (e.acceptArmed && (revents & (POLLIN | POLLERR | POLLHUP))) {
                e.acceptArmed = false;
                post(e, s, FD_ACCEPT, 0);
            }
            return false;
        }
        if (e.connectPending) {
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(e.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
            if (error == 0 && !(revents & POLLOUT)) return false;  // not yet
            e.connectPending = false;
            e.connected = error == 0;
            e.readArmed = e.writeArmed = e.connected;
            post(e, s, FD_CONNECT, error ? wsaErrorFromErrno(error) : 0);
            return false;
        }
        // After the close a disarming (which reports a hang-up once) says nothing.
        if (!e.connected || e.closePosted) return false;
        bool read = false;
        if (e.readArmed && (revents & POLLIN) && !(revents & (POLLRDHUP | POLLERR | POLLHUP))) {
            e.readArmed = false;
            read = true;
            post(e, s, FD_READ, 0);
        } else if (e.readArmed && (revents & (POLLIN | POLLRDHUP | POLLERR | POLLHUP))) {
            // Data before a close, or the close itself.
            char byte;
            const ssize_t n = ::recv(e.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            const int error = n < 0 ? errno : 0;
            if (n > 0) {
                e.readArmed = false;
                read = true;
                post(e, s, FD_READ, 0);
            } else if (n == 0 || (error != EAGAIN && error != EWOULDBLOCK && error != EINTR)) {
                e.closePosted = true;
                post(e, s, FD_CLOSE, n == 0 ? e.closeError : wsaErrorFromErrno(error));
                return false;
            }
        }
        if (e.writeArmed && (revents & (POLLOUT | POLLERR | POLLHUP))) {
            e.writeArmed = false;
            post(e, s, FD_WRITE, 0);
        }
        return read;
    }

    // m held. A one-shot arming is spent by its event (see watch); serving
    // the event arms the descriptor again for what is left.
    void serveEvents(const epoll_event* events, int count, std::vector<EntryPtr>& served)
    {
        for (int i = 0; i < count; ++i) {
            const std::uint64_t key = events[i].data.u64;
            if (key == kWakeKey) {
                std::uint64_t n;
                (void)!::read(_wake, &n, sizeof n);
                continue;
            }
            EntryPtr e = find(static_cast<SOCKET>(key));
            if (!e || !e->registered) continue;  // closed meanwhile
            if (e->oneShot) e->armed = 0;
            const std::uint32_t got = events[i].events;
            const short revents = static_cast<short>(((got & EPOLLIN) ? POLLIN : 0) |
                                                     ((got & EPOLLOUT) ? POLLOUT : 0) |
                                                     ((got & EPOLLRDHUP) ? POLLRDHUP : 0) |
                                                     ((got & EPOLLERR) ? POLLERR : 0) |
                                                     ((got & EPOLLHUP) ? POLLHUP : 0));
            const bool read = serve(static_cast<SOCKET>(key), *e, revents);
            watch(static_cast<SOCKET>(key), *e, read);
            served.push_back(std::move(e));
        }
    }

    void poll()
    {
        epoll_event events[64];
        std::vector<EntryPtr> served;
        std::unique_lock<std::mutex> lock(m);
        while (!_stop) {
            lock.unlock();
            served.clear();  // descriptors of closed sockets go without the lock
            const int ready = ::epoll_wait(_poll, events, 64, -1);
            lock.lock();
            serveEvents(events, ready, served);
        }
        lock.unlock();
        served.clear();
    }

    std::mutex _lifecycle;  // startup and cleanup, around the poll thread
    int _started = 0;
    SOCKET _lastHandle = 0x100;
    std::unordered_map<SOCKET, EntryPtr> _sockets;
    static constexpr std::uint64_t kWakeKey = 0;  // never a socket's handle
    int _wake = -1;
    int _poll = -1;  // the poll set (epoll)
    bool _stop = false;
    std::thread _poller;
};

void serveTakenEvents(const epoll_event* events, int count);

// Never destroyed: sockets of threads ending late still find it.
SocketLayer& layer()
{
    static SocketLayer* instance = [] {
        detail::kernel().serveSockets.store(&serveTakenEvents);
        return new SocketLayer;
    }();
    return *instance;
}

void serveTakenEvents(const epoll_event* events, int count)
{
    layer().serveTaken(events, count);
}

int fail(int wsaError)
{
    SetLastError(static_cast<DWORD>(wsaError));
    return SOCKET_ERROR;
}

int failErrno()
{
    return fail(wsaErrorFromErrno(errno));
}

// The entry of a socket for a call: null with the last error set when the
// layer is not started or the socket unknown.
EntryPtr entryFor(SOCKET s)
{
    SocketLayer& l = layer();
    std::lock_guard<std::mutex> lock(l.m);
    if (!l.started()) {
        fail(WSANOTINITIALISED);
        return nullptr;
    }
    EntryPtr entry = l.find(s);
    if (!entry) fail(WSAENOTSOCK);
    return entry;
}

}  // namespace

int wsaErrorFromErrno(int posixError)
{
    switch (posixError) {
        case 0:
            return 0;
        case EINTR:
            return WSAEINTR;
        case EACCES:
        case EPERM:
            return WSAEACCES;
        case EFAULT:
            return WSAEFAULT;
        case EINVAL:
            return WSAEINVAL;
        case EMFILE:
        case ENFILE:
            return WSAEMFILE;
        case EWOULDBLOCK:
            return WSAEWOULDBLOCK;
        case EINPROGRESS:
            return WSAEINPROGRESS;
        case EALREADY:
            return WSAEALREADY;
        case ENOTSOCK:
        case EBADF:
            return WSAENOTSOCK;
        case EDESTADDRREQ:
            return WSAEDESTADDRREQ;
        case EMSGSIZE:
            return WSAEMSGSIZE;
        case EPROTOTYPE:
            return WSAEPROTOTYPE;
        case ENOPROTOOPT:
            return WSAENOPROTOOPT;
        case EPROTONOSUPPORT:
            return WSAEPROTONOSUPPORT;
        case ESOCKTNOSUPPORT:
            return WSAESOCKTNOSUPPORT;
        case EOPNOTSUPP:
            return WSAEOPNOTSUPP;
        case EPFNOSUPPORT:
            return WSAEPFNOSUPPORT;
        case EAFNOSUPPORT:
            return WSAEAFNOSUPPORT;
        case EADDRINUSE:
            return WSAEADDRINUSE;
        case EADDRNOTAVAIL:
            return WSAEADDRNOTAVAIL;
        case ENETDOWN:
            return WSAENETDOWN;
        case ENETUNREACH:
            return WSAENETUNREACH;
        case ENETRESET:
            return WSAENETRESET;
        case ECONNABORTED:
            return WSAECONNABORTED;
        case ECONNRESET:
        case EPIPE:
            return WSAECONNRESET;
        case ENOBUFS:
        case ENOMEM:
            return WSAENOBUFS;
        case EISCONN:
            return WSAEISCONN;
        case ENOTCONN:
            return WSAENOTCONN;
        case ESHUTDOWN:
            return WSAESHUTDOWN;
        case ETIMEDOUT:
            return WSAETIMEDOUT;
        case ECONNREFUSED:
            return WSAECONNREFUSED;
        case EHOSTDOWN:
            return WSAEHOSTDOWN;
        case EHOSTUNREACH:
            return WSAEHOSTUNREACH;
        default:
            return WSASYSCALLFAILURE;
    }
}

int WSAStartup(WORD versionRequested, WSADATA* data)
{
    const unsigned major = versionRequested & 0xff;
    const unsigned minor = versionRequested >> 8;
    if (major < 2) return WSAVERNOTSUPPORTED;
    const int error = layer().startup();
    if (error) return error;
    if (data) {
        *data = WSADATA();
        data->wVersion = major > 2 || minor > 2 ? MAKEWORD(2, 2) : versionRequested;
        data->wHighVersion = MAKEWORD(2, 2);
        std::strcpy(data->szDescription, "WinSock 2.0");
        std::strcpy(data->szSystemStatus, "Running");
    }
    return 0;
}

int WSACleanup()
{
    const int error = layer().cleanup();
    return error ? fail(error) : 0;
}

int WSAGetLastError()
{
    return static_cast<int>(GetLastError());
}

SOCKET socket(int family, int type, int protocol)
{
    SocketLayer& l = layer();
    {
        std::lock_guard<std::mutex> lock(l.m);
        if (!l.started()) {
            fail(WSANOTINITIALISED);
            return INVALID_SOCKET;
        }
    }
    const int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        failErrno();
        return INVALID_SOCKET;
    }
    auto entry = std::make_shared<SocketEntry>(fd);
    std::lock_guard<std::mutex> lock(l.m);
    return l.add(std::move(entry));
}

int bind(SOCKET s, const SOCKADDR* address, int length)
{
    const EntryPtr e = entryFor(s);
    if (!e) return SOCKET_ERROR;
    if (::bind(e->fd, address, static_cast<socklen_t>(length)) != 0) return failErrno();
    return 0;
}

int listen(SOCKET s, int backlog)
{
    const EntryPtr e = entryFor(s);
    if (!e) return SOCKET_ERROR;
    if (::listen(e->fd, backlog) != 0) return failErrno();
    SocketLayer& l = layer();
    std::lock_guard<std::mutex> lock(l.m);
    e->listening = true;
    e->acceptArmed = true;
    l.watch(s, *e);
    return 0;
}

SOCKET accept(SOCKET s, SOCKADDR* address, int* length)
{
    const EntryPtr e = entryFor(s);
    if (!e) return INVALID_SOCKET;
    socklen_t size = length ? static_cast<socklen_t>(*length) : 0;
    const int fd = ::accept4(e->fd, address, length ? &size : nullptr, SOCK_CLOEXEC);
    const int error = errno;
    SocketLayer& l = layer();
    std::lock_guard<std::mutex> lock(l.m);
    if (e->open && e->hwnd) {
        e->acceptArmed = true;
        l.watch(s, *e);
    }
    if (fd < 0) {
        fail(wsaErrorFromErrno(error));
        return INVALID_SOCKET;
    }
    if (length) *length = static_cast<int>(size);
    auto accepted = std::make_shared<SocketEntry>(fd);
    accepted->connected = true;
    sockaddr_in local{};
    socklen_t localSize = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 && local.sin_family == AF_INET)
        accepted->acceptedOn = ntohs(local.sin_port);
    if (e->hwnd) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        accepted->hwnd = e->hwnd;
        accepted->message = e->message;
        accepted->mask = e->mask;
        accepted->readArmed = accepted->writeArmed = true;
        accepted->ownSet = e->ownSet;
    }
    SocketEntry& added = *accepted;
    const SOCKET handle = l.add(std::move(accepted));
    l.watch(handle, added);
    return handle;
}

int connect(SOCKET s, const SOCKADDR* address, int length)
{
    const EntryPtr e = entryFor(s);
    if (!e) return SOCKET_ERROR;
    const int result = ::connect(e->fd, address, static_cast<socklen_t>(length));
    const int error = result == 0 ? 0 : errno;
    SocketLayer& l = layer();
    std::lock_guard<std::mutex> lock(l.m);
    if (!e->hwnd) {
        if (result != 0) return fail(wsaErrorFromErrno(error));
        e->connected = true;
        return 0;
    }
    if (error == EALREADY || error == EISCONN) return fail(wsaErrorFromErrno(error));
    // Selected: the outcome comes as FD_CONNECT, also when it is known now.
    if (error == 0 || error == EINPROGRESS) {
        e->connectPending = true;
        l.watch(s, *e);
    } else {
        PostMessage(
            e->hwnd, e->message, s,
            WSAMAKESELECTREPLY(FD_CONNECT, static_cast<unsigned>(wsaErrorFromErrno(error))));
    }
    return fail(WSAEWOULDBLOCK);
}

int recv(SOCKET s, char* buffer, int length, int flags)
{
    const EntryPtr e = entryFor(s);
    if (!e) return SOCKET_ERROR;
    const ssize_t n = ::recv(e->fd, buffer, static_cast<std::size_t>(std::max(length, 0)), flags);
    const int error = n < 0 ? errno : 0;
    SocketLayer& l = layer();
    std::lock_guard<std::mutex> lock(l.m);
    if (error == ECONNRESET) e->closeError = WSAECONNRESET;
    if (e->open && e->hwnd && e->connected && !e->readArmed && !e->closePosted) {
        // Data left: the next FD_READ at once, as the system posts it from
        // recv; otherwise the socket is watched again (a receive short of
        // its length took what waited).
        int left = 0;
        if (n > 0 && n == length && ::ioctl(e->fd, FIONREAD, &left) == 0 && left > 0 &&
            (e->mask & FD_READ)) {
            PostMessage(e->hwnd, e->message, s, WSAMAKESELECTREPLY(FD_READ, 0));
        } else {
            e->readArmed = true;
            l.watch(s, *e);
        }
    }
    if (n < 0) return fail(wsaErrorFromErrno(error));
    return static_cast<int>(n);
}

int send(SOCKET s, const char* buffer, int length, int flags)
{
    const EntryPtr e = entryFor(s);
    if (!e) return SOCKET_ERROR;
    const ssize_t n =
        ::send(e->fd, buffer, static_cast<std::size_t>(std::max(length, 0)), flags | MSG_NOSIGNAL);
    if (n > 0) {
        if (const auto capture = captureOf(e->acceptedOn)) capture->observer(s, buffer, static_cast<int>(n));
    }
    if (n >= 0) return static_cast<int>(n);
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) {
        SocketLayer& l = layer();
        std::lock_guard<std::mutex> lock(l.m);
        if (e->open && e->hwnd && !e->writeArmed) {
            e->writeArmed = true;
            l.watch(s, *e);
        }
    }
    return fail(wsaErrorFromErrno(error));
}

int shutdown(SOCKET s, int how)
{
    const EntryPtr e = entryFor(s);
    if (!e) return SOCKET_ERROR;
    if (::shutdown(e->fd, how) != 0) return failErrno();
    return 0;
}

int closesocket(SOCKET s)
{
    SocketLayer& l = layer();
    unsigned short acceptedOn = 0;
    {
        EntryPtr entry;  // its descriptor closes once the lock is released
        std::lock_guard<std::mutex> lock(l.m);
        if (!l.started()) return fail(WSANOTINITIALISED);
        entry = l.remove(s);
        if (!entry) return fail(WSAENOTSOCK);
        // A call running on it may hold the entry, and with it the
        // descriptor, a moment longer: a listening socket stops taking
        // connections now.
        if (entry->listening) ::shutdown(entry->fd, SHUT_RDWR);
        acceptedOn = entry->acceptedOn;
    }
    if (const auto capture = captureOf(acceptedOn)) capture->observer(s, nullptr, 0);
    return 0;
}

int setsockopt(SOCKET s, int level, int option, const char* value, int length)
{
    const EntryPtr e = entryFor(s);
    if (!e) return SOCKET_ERROR;
    if (level == SOL_SOCKET && (option == SO_RCVTIMEO || option == SO_SNDTIMEO)) {
        if (!value || length < static_cast<int>(sizeof(DWORD))) return fail(WSAEFAULT);
        DWORD ms;
        std::memcpy(&ms, value, sizeof ms);
        timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000) * 1000};
        if (::setsockopt(e->fd, level, option, &tv, sizeof tv) != 0) return failErrno();
        return 0;
    }
    if (::setsockopt(e->fd, level, option, value, static_cast<socklen_t>(length)) != 0)
        return failErrno();
    return 0;
}

int getsockname(SOCKET s, SOCKADDR* address, int* length)
{
    const EntryPtr e = entryFor(s);
    if (!e) return SOCKET_ERROR;
    if (!length) return fail(WSAEFAULT);
    socklen_t size = static_cast<socklen_t>(*length);
    if (::getsockname(e->fd, address, &size) != 0) return failErrno();
    *length = static_cast<int>(size);
    return 0;
}

HOSTENT* gethostbyname(const char* name)
{
    struct Answer {
        HOSTENT host{};
        std::string name;
        std::vector<in_addr> addresses;
        std::vector<char*> list;
        char* noAliases[1] = {nullptr};
    };
    thread_local Answer answer;
    {
        SocketLayer& l = layer();
        std::lock_guard<std::mutex> lock(l.m);
        if (!l.started()) {
            fail(WSANOTINITIALISED);
            return nullptr;
        }
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (!name || ::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) {
        if (found) ::freeaddrinfo(found);
        fail(WSAHOST_NOT_FOUND);
        return nullptr;
    }
    answer.name = found->ai_canonname ? found->ai_canonname : name;
    answer.addresses.clear();
    for (const addrinfo* a = found; a; a = a->ai_next)
        if (a->ai_family == AF_INET)
            answer.addresses.push_back(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr);
    ::freeaddrinfo(found);
    answer.list.clear();
    for (auto& a : answer.addresses) answer.list.push_back(reinterpret_cast<char*>(&a));
    answer.list.push_back(nullptr);
    answer.host.h_name = &answer.name[0];
    answer.host.h_aliases = answer.noAliases;
    answer.host.h_addrtype = AF_INET;
    answer.host.h_length = sizeof(in_addr);
    answer.host.h_addr_list = answer.list.data();
    return &answer.host;
}

int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long mask)
{
    const EntryPtr e = entryFor(s);
    if (!e) return SOCKET_ERROR;
    if (mask != 0 && !IsWindow(window)) return fail(WSAEINVAL);
    if (::fcntl(e->fd, F_SETFL, ::fcntl(e->fd, F_GETFL) | O_NONBLOCK) != 0) return failErrno();
    SocketLayer& l = layer();
    std::lock_guard<std::mutex> lock(l.m);
    if (mask == 0) {
        e->hwnd = nullptr;
        e->mask = 0;
        e->ownSet.reset();
    } else {
        e->hwnd = window;
        e->message = message;
        e->mask = mask;
        e->acceptArmed = e->listening;
        e->readArmed = e->writeArmed = e->connected;
        detail::Kernel& k = detail::kernel();
        std::lock_guard<std::mutex> core(k.m);  // after the layer's lock
        e->ownSet = detail::ownSocketSetOf(k, window);
    }
    l.watch(s, *e);
    return 0;
}

void captureSends(unsigned short localPort, SendObserver observer)
{
    std::shared_ptr<const Capture> next;
    if (observer && localPort != 0) next = std::make_shared<const Capture>(Capture{localPort, std::move(observer)});
    std::shared_ptr<const Capture> previous;  // released outside the lock
    {
        std::lock_guard<std::mutex> lock(g_captureMutex);
        previous = std::move(g_capture);
        g_capture = next;
        g_capturing.store(next != nullptr, std::memory_order_release);
    }
}

void watchSocketsOnThisThread(bool own)
{
    layer();  // the serving of the thread's sockets is in place
    detail::Kernel& k = detail::kernel();
    std::lock_guard<std::mutex> lock(k.m);
    detail::ThreadRecord& self = detail::currentThread(k);
    self.watchesOwnSockets = own && detail::pollSetOf(self);
}

bool watchesSocketsOnThisThread()
{
    detail::Kernel& k = detail::kernel();
    std::lock_guard<std::mutex> lock(k.m);
    return detail::currentThread(k).watchesOwnSockets;
}

}  // namespace win
