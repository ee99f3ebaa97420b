#pragma once

// The part of Windows Sockets 2 that the transport calls, over POSIX sockets,
// with window-message notification (WSAAsyncSelect). The address structures,
// the address and protocol constants (AF_INET, SOCK_STREAM, SOL_SOCKET,
// SO_REUSEADDR, SO_RCVTIMEO, IPPROTO_TCP, TCP_NODELAY, INADDR_ANY,
// INADDR_NONE), htons and inet_addr are the system's; SO_RCVTIMEO takes a
// DWORD of milliseconds, as on Windows (0: no limit).
//
// A SOCKET is a handle of this layer, never reused, so a notification still
// queued for a closed socket never reaches a newer one. Failing calls answer
// SOCKET_ERROR (INVALID_SOCKET, null) and leave the WSA code of the error as
// the last error (WSAGetLastError); every call but WSAStartup fails with
// WSANOTINITIALISED while the layer is not started. Sends never raise SIGPIPE.
//
// Notifications are watched by one poll thread of the layer, which runs while
// the layer is started (WSAStartup counts, WSACleanup releases; the last
// release closes every socket and ends the thread), or by the window's own
// thread when that thread watches its own sockets (watchSocketsOnThisThread).
// They are posted to the window through the message core, so the window's
// thread handles them when it dispatches its messages, whatever the process
// clock.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdint>
#include <functional>

#include "platform/win/WinTypes.h"

namespace win {

using WORD = std::uint16_t;
using SOCKET = UINT_PTR;
constexpr SOCKET INVALID_SOCKET = ~SOCKET(0);
constexpr int SOCKET_ERROR = -1;

using SOCKADDR = ::sockaddr;
using SOCKADDR_IN = ::sockaddr_in;
using HOSTENT = ::hostent;

constexpr WORD MAKEWORD(unsigned low, unsigned high)
{
    return static_cast<WORD>((low & 0xff) | ((high & 0xff) << 8));
}

struct WSADATA {
    WORD wVersion = 0;
    WORD wHighVersion = 0;
    char szDescription[257] = {};
    char szSystemStatus[129] = {};
};

// Error codes (WSAGetLastError).
constexpr int WSAEINTR = 10004;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSASYSCALLFAILURE = 10107;
constexpr int WSAHOST_NOT_FOUND = 11001;

// The WSA code of a POSIX error number (WSASYSCALLFAILURE for one without).
int wsaErrorFromErrno(int posixError);

// Version 2.0 or later (2.2 is granted at most); WSAVERNOTSUPPORTED below.
int WSAStartup(WORD versionRequested, WSADATA* data);
int WSACleanup();
int WSAGetLastError();

SOCKET socket(int family, int type, int protocol);
int bind(SOCKET s, const SOCKADDR* address, int length);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, SOCKADDR* address, int* length);
// On a selected (non-blocking) socket the attempt always goes on in the
// background: SOCKET_ERROR with WSAEWOULDBLOCK, the outcome as FD_CONNECT.
int connect(SOCKET s, const SOCKADDR* address, int length);
int recv(SOCKET s, char* buffer, int length, int flags);
int send(SOCKET s, const char* buffer, int length, int flags);
constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;
int shutdown(SOCKET s, int how);
int closesocket(SOCKET s);
int setsockopt(SOCKET s, int level, int option, const char* value, int length);
int getsockname(SOCKET s, SOCKADDR* address, int* length);
// IPv4 only; null with WSAHOST_NOT_FOUND when the name does not resolve. The
// answer belongs to the calling thread until its next call.
HOSTENT* gethostbyname(const char* name);

// Window notification. The events and the select reply of lParam: the event
// in the low word, the error in the high word.
constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr long FD_ACCEPT = 0x08;
constexpr long FD_CONNECT = 0x10;
constexpr long FD_CLOSE = 0x20;
constexpr LPARAM WSAMAKESELECTREPLY(unsigned event, unsigned error)
{
    return static_cast<LPARAM>((event & 0xffff) | ((error & 0xffff) << 16));
}
constexpr unsigned WSAGETSELECTEVENT(LPARAM lParam)
{
    return lParam & 0xffff;
}
constexpr unsigned WSAGETSELECTERROR(LPARAM lParam)
{
    return (lParam >> 16) & 0xffff;
}

// Makes the socket non-blocking and posts `message` (wParam the socket) to
// the window for the events of `mask`, each enabled again by its call:
// FD_READ once per recv while data remains; FD_ACCEPT once per accept while
// connections wait; FD_WRITE when the socket is connected or accepted, and
// after a send that failed with WSAEWOULDBLOCK once it takes data again;
// FD_CONNECT once, with the error of the attempt; FD_CLOSE once, after the
// data before it was read, with 0 for an orderly close and WSAECONNRESET for
// a reset. Sockets accepted from a selected one share its selection. Mask 0
// stops the notifications.
int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long mask);

// From now on the sockets selected to the calling thread's windows (by
// WSAAsyncSelect after this call, and those accepted from them) are watched
// by the thread itself instead of the poll thread: its waits for messages
// (GetMessage, MsgWaitForMultipleObjects, pumpMessagesUntil) wait on them
// beside its queue, and each look at its queue (PeekMessage, pumpMessages)
// takes their notifications first, so no other thread stands between a
// socket and its window. Only for a thread whose every wait for messages goes
// through the message core: never the GUI thread, whose waits are Qt's.
// With `own` false, sockets selected afterwards go to the poll thread again
// (those selected before stay where they are until selected anew).
void watchSocketsOnThisThread(bool own = true);
// Whether the calling thread watches the sockets it selects (above).
bool watchesSocketsOnThisThread();

// Not of Windows Sockets: a capture of what this process sends on the
// connections it accepted on one local port, as a packet capture of that
// port would show it (the simulators' view of a server of their process).
// `observer` gets each successful send's bytes (socket, bytes, count) in the
// order of the sends, and (socket, null, 0) once the socket is closed. It
// runs on the sending thread, outside the layer's locks, and must neither
// block nor call this layer. One capture at a time: a new one replaces it,
// a null observer ends it.
using SendObserver = std::function<void(SOCKET, const char*, int)>;
void captureSends(unsigned short localPort, SendObserver observer);

}  // namespace win
