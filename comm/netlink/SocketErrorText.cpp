#include "comm/netlink/SocketErrorText.h"

#include <algorithm>
#include <iterator>

#include "platform/win/Winsock.h"

namespace ows {

namespace {

struct ErrorText {
    int code;
    const char* text;
};

// By code. The dash of 10061 is the Windows-1252 byte 0x97.
const ErrorText kErrorTexts[] = {
    {0, "No error or Error Lost.\n"},
    {6, " Specified event object handle is invalid.\n"},
    {8, " Insufficient memory available.\n"},
    {87, " One or more parameters are invalid.\n"},
    {995, " Overlapped operation aborted.\n"},
    {996, " Overlapped I/O event object not in signaled state.\n"},
    {997, " Overlapped operations will complete later.\n"},
    {10004, " Interrupted function call.\n"},
    {10013, " Permission denied.\n"},
    {10014, " Bad address.\n"},
    {10022, " Invalid argument.\n"},
    {10024, " Too many open files.\nToo many open sockets.\n"},
    {10035,
     " Resource temporarily unavailable.\nThis error is returned from operations on nonblocking "
     "sockets that cannot be completed immediately,\n for example recv when no data is queued to "
     "be read from the socket.\n"},
    {10036, " Operation now in progress.\n"},
    {10037, " Operation already in progress.\n"},
    {10038, " Socket operation on nonsocket.\n"},
    {10039, " Destination address required.\n"},
    {10040, " Message too long.\n"},
    {10041, " Protocol wrong type for socket.\n"},
    {10042, " Bad protocol option.\n"},
    {10043, " Protocol not supported.\n"},
    {10044, " Socket type not supported.\n"},
    {10045, " Operation not supported.\n"},
    {10046, " Protocol family not supported.\n"},
    {10047, " Address family not supported by protocol family.\n"},
    {10048,
     " Address already in use.\nThis error occurs if an application attempts to bind a socket to "
     "an IP address/port that has already been used for an existing socket,\n or a socket that was "
     "not closed properly, or one that is still in the process of closing.\n"},
    {10049, " Cannot assign requested address.\n"},
    {10050, " Network is down.\nA socket operation encountered a dead network\n"},
    {10051, " Network is unreachable (no route known to reach the remote host).\n"},
    {10052, " Network dropped connection on reset.\n"},
    {10053,
     " Software caused connection abort.\nAn established connection was aborted by the software in "
     "your host computer, possibly due to a data transmission time-out or protocol error.\n"},
    {10054,
     " Connection reset by peer.\nAn existing connection was forcibly closed by the remote host\n"},
    {10055, " No buffer space available.\n"},
    {10056, " Socket is already connected.\n"},
    {10057, " The socket is not connected.\n"},
    {10058, " Cannot send after socket shutdown.\n"},
    {10060,
     " Connection timed out.\nA connection attempt failed because the connected party did not "
     "properly respond after a period of time, or the established connection failed because the "
     "connected host has failed to respond\n"},
    {10061,
     " Connection refused.\nThis usually results from trying to connect to a service that is "
     "inactive on the foreign host\x97that is, one with no server application running.\n"},
    {10064, " Host is down.\n"},
    {10065, " The remote host cannot be reached from this host at this time.\n"},
    {10067, " Too many processes.\n"},
    {10091, " Network subsystem is unavailable.\n"},
    {10092, " Winsock version out of range.\n"},
    {10093, " A successful WSAStartup call must occur before using this function.\n"},
    {10101, " Graceful shutdown in progress.\n"},
    {10107, " System call failure.\n"},
    {10109, " Class type not found.\n"},
    {11001, " Host not found\n"},
    {11002, " Nonauthoritative host not found.\n"},
    {11003, " This is a nonrecoverable error.\n"},
    {11004, " Valid name, no data record of requested type.\n"},
};

}  // namespace

std::string socketErrorText(int errorCode)
{
    const auto end = std::end(kErrorTexts);
    const auto it = std::lower_bound(std::begin(kErrorTexts), end, errorCode,
                                     [](const ErrorText& e, int code) { return e.code < code; });
    if (it != end && it->code == errorCode) return it->text;
    return " UNKNOWN Socket error.\n";
}

std::string lastSocketErrorText()
{
    return socketErrorText(win::WSAGetLastError());
}

}  // namespace ows
