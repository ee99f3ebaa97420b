/*
 * Runs a serial line on a non-blocking termios descriptor and presents it through Win32-style
 * handles and events. openPort resolves the name, opens the device and registers a PortObject,
 * through which GetCommState and SetCommState reach the same descriptor from the handle. send
 * queues a copy of the caller's bytes and writes what the line takes; receive fills the caller's
 * buffer directly. What is left over moves on when the owner calls the matching
 * isOverlapped...OpGood, usually after its event, which waits on the descriptor or is signalled by
 * hand. _writeMutex guards the write queue, while the read state has no lock and belongs to one
 * thread.
 */
#include "platform/portlib/Rs232.h"

#include <fcntl.h>
#include <log4cplus/logger.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/mishap/Error.h"
#include "platform/portlib/CommState.h"
#include "platform/win/DescriptorEvent.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "platform/win/Waitable.h"

namespace {

log4cplus::Logger& portLogger()
{
    static log4cplus::Logger logger = log4cplus::Logger::getInstance("Portlib");
    return logger;
}

// A macro, so that __LINE__ and __FILE__ name the place that raises and not a shared helper.
#define PORTLIB_THROW(message) throw Error(__LINE__, __FILE__, (message), &portLogger(), 40000)

std::string systemText(int error)
{
    return std::strerror(error);
}

// Bindings made by setPortPath, shared by the whole process; m is held for each lookup and change.
struct PortTable {
    std::mutex m;
    std::map<std::string, std::string> paths;  // by upper-case name
};

// Built at the first call, so a binding made during static initialisation already finds a
// constructed table.
PortTable& portTable()
{
    static PortTable table;
    return table;
}

std::string upper(std::string s)
{
    // toupper is undefined for negative values, which a plain char above 127 may have, hence the
    // step through unsigned char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The open port behind its handle: the descriptor and the RTS and DTR states.
class PortObject : public win::WaitableObject {
public:
    PortObject(int fd, bool rts, bool dtr) : _fd(fd), _rts(rts), _dtr(dtr) {}

    // Guards the three fields below. GetCommState and SetCommState hold it for their whole use of
    // _fd, and closePort takes it to set -1, so the descriptor is not closed in the middle of such
    // a call.
    std::mutex m;
    // Borrowed: Rs232 closes it. -1 once the port is closed, even if somebody still holds this
    // object.
    int _fd;
    // The states last set, or found at opening. They are kept here because a line without modem
    // control cannot be asked for them.
    bool _rts;
    bool _dtr;

protected:
    // The port handle itself never becomes signalled; readiness is told by the writer and reader
    // events.
    bool isSignaled(win::DWORD) const override { return false; }
};

// Null when the handle leads to some other waitable, such as an event; the callers turn that into
// ERROR_INVALID_HANDLE.
std::shared_ptr<PortObject> portOf(win::HANDLE handle)
{
    return std::dynamic_pointer_cast<PortObject>(win::waitableOf(handle));
}

struct Speed {
    unsigned int baud;
    speed_t code;
};
// Searched both ways: applySettings goes from baud to code, GetCommState from code to baud. A rate
// missing here can be neither set nor reported.
const Speed kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// "" when applied and read back as asked, else the reason.
std::string applySettings(int fd, unsigned int baud, unsigned char dataBits, unsigned char parity,
                          unsigned char stopBits)
{
    // B0 marks "not found": the table has no such entry, and as a speed it would ask the line to
    // hang up.
    speed_t speed = B0;
    for (const Speed& s : kSpeeds)
        if (s.baud == baud) speed = s.code;
    if (speed == B0) return "Unsupported baud rate " + std::to_string(baud);
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // Has to come before sizes[dataBits - 5] is read: 7 data bits give index 2, CS7, while 4 or 9
    // would fall outside the array.
    if (dataBits < 5 || dataBits > 8) return "Unsupported data bits " + std::to_string(dataBits);
    if (parity > win::EVENPARITY) return "Unsupported parity " + std::to_string(parity);
    if (stopBits != win::ONESTOPBIT && stopBits != win::TWOSTOPBITS)
        return "Unsupported stop bits " + std::to_string(stopBits);

    termios t{};
    if (::tcgetattr(fd, &t) != 0) return "Cannot read the settings: " + systemText(errno);
    ::cfmakeraw(&t);
    // The size is a field of several bits, so it must be cleared before the new one is or-ed in;
    // otherwise the CS8 that cfmakeraw leaves would mix with it.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    // CLOCAL ignores the modem status lines, so that a missing carrier does not matter; CREAD
    // turns the receiver on.
    t.c_cflag |= sizes[dataBits - 5] | CLOCAL | CREAD;
    if (parity != win::NOPARITY) t.c_cflag |= PARENB | (parity == win::ODDPARITY ? PARODD : 0);
    if (stopBits == win::TWOSTOPBITS) t.c_cflag |= CSTOPB;
    t.c_cc[VMIN] = 1;  // with O_NONBLOCK: EAGAIN when nothing came, 0 only at a hang-up
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) return "Cannot apply the settings: " + systemText(errno);

    // tcsetattr reports success when any one of the changes was made, so what really took effect
    // is known only by reading it back.
    termios back{};
    if (::tcgetattr(fd, &back) != 0) return "Cannot read the settings: " + systemText(errno);
    // Compares just the fields the caller chose; a driver may alter other flags without the call
    // failing.
    const tcflag_t mask = CSIZE | PARENB | PARODD | CSTOPB;
    if (::cfgetospeed(&back) != speed || (back.c_cflag & mask) != (t.c_cflag & mask))
        return "The line did not take the settings";
    return "";
}

// TIOCMBIS and TIOCMBIC touch the given bit alone, so setting RTS leaves DTR as it is.
void setLine(int fd, int bit, bool on)
{
    (void)::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit);  // a pseudo-terminal refuses: state kept
}

}  // namespace

namespace portlib {

void setPortPath(const std::string& name, const std::string& path)
{
    PortTable& table = portTable();
    std::lock_guard<std::mutex> lock(table.m);
    // Names are stored in upper case, so "com3" and "COM3" share one binding, and a second call
    // replaces the first.
    if (path.empty())
        table.paths.erase(upper(name));
    else
        table.paths[upper(name)] = path;
}

std::string portPath(const std::string& name)
{
    // A path is taken as it stands and is not looked up, so it cannot be rebound.
    if (!name.empty() && name[0] == '/') return name;
    const std::string key = upper(name);
    {
        PortTable& table = portTable();
        std::lock_guard<std::mutex> lock(table.m);
        // A binding goes before the default, which lets a test put its own device behind "COM3".
        const auto it = table.paths.find(key);
        if (it != table.paths.end()) return it->second;
    }
    // "COM3" leaves the digits "3" and gives /dev/ttyS2. "COM0", "COM" and "COM3x" give "". The
    // limit of three digits also keeps stoi within range.
    if (key.size() > 3 && key.compare(0, 3, "COM") == 0) {
        const std::string digits = key.substr(3);
        if (digits.find_first_not_of("0123456789") == std::string::npos && digits.size() <= 3) {
            const int n = std::stoi(digits);
            if (n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
        }
    }
    return "";
}

}  // namespace portlib

Rs232::Rs232() = default;

Rs232::~Rs232()
{
    // Before the events go, since closePort still detaches them from the descriptor.
    closePort();
    if (_writerEvent) win::CloseHandle(_writerEvent);
    if (_readerEvent) win::CloseHandle(_readerEvent);
}

win::HANDLE Rs232::openPort(const std::string& name, bool overlapped)
{
    // Comes before the checks, so a failed open leaves the object closed and not on its former
    // port.
    closePort();
    if (!overlapped) PORTLIB_THROW("Only overlapped ports are supported: " + name);
    const std::string path = portlib::portPath(name);
    if (path.empty()) PORTLIB_THROW("Bad port name " + name);
    // O_NONBLOCK keeps open from waiting for a carrier and makes read and write answer EAGAIN, on
    // which readSome and writeSome rely. O_NOCTTY keeps the line from becoming the process's
    // controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) PORTLIB_THROW("Cannot open " + path + ": " + systemText(errno));
    termios t{};
    // Serves as the test that the path is a terminal: an ordinary file opens well but fails here.
    if (::tcgetattr(fd, &t) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        PORTLIB_THROW("Cannot open " + path + ": " + systemText(error));
    }
    // Both count as on when the line cannot tell its modem state, as with a pseudo-terminal.
    bool rts = true, dtr = true;
    int lines = 0;
    if (::ioctl(fd, TIOCMGET, &lines) == 0) {
        rts = (lines & TIOCM_RTS) != 0;
        dtr = (lines & TIOCM_DTR) != 0;
    }
    // Set only after every check has passed, so isOpen stays false when one of them raises.
    _fd = fd;
    _handle = win::registerWaitable(std::make_shared<PortObject>(fd, rts, dtr));
    return _handle;
}

void Rs232::closePort()
{
    // Makes a second close do nothing; openPort and the destructor call this without asking
    // whether a port is open.
    if (_fd < 0) return;
    // The events let go of the descriptor while it is still open: after close the system may give
    // the same number to another file.
    if (_writerEvent) win::SetEventDescriptor(_writerEvent, -1, 0);
    if (_readerEvent) win::SetEventDescriptor(_readerEvent, -1, 0);
    // A thread inside GetCommState or SetCommState may still hold the object. It finishes first,
    // and later ones see -1 and fail with ERROR_INVALID_HANDLE.
    if (const auto port = portOf(_handle)) {
        std::lock_guard<std::mutex> lock(port->m);
        port->_fd = -1;
    }
    win::CloseHandle(_handle);
    ::close(_fd);
    _fd = -1;
    _handle = nullptr;
    {
        std::lock_guard<std::mutex> lock(_writeMutex);
        // With the last sends forgotten, isOverlappedWritingOpGood answers true with count 0 after
        // a close.
        _unsent.clear();
        _lastSend.clear();
    }
    // Ends a pending read and forgets the caller's buffer, which the caller may free from here on.
    _reading = false;
    _readBuffer = nullptr;
    _hungUp = false;
}

void Rs232::requireOpen() const
{
    if (_fd < 0) PORTLIB_THROW("Port not open");
}

void Rs232::setSetting(unsigned int baudRate, unsigned char dataBits, unsigned char parity,
                       unsigned char stopBits)
{
    requireOpen();
    const std::string failure = applySettings(_fd, baudRate, dataBits, parity, stopBits);
    if (!failure.empty()) PORTLIB_THROW(failure);
}

win::HANDLE Rs232::createWriterEvent()
{
    // Made at the first call and kept across closing and reopening, so a waiting thread can hold
    // on to the handle.
    if (!_writerEvent) _writerEvent = win::CreateDescriptorEvent(false);
    if (!_writerEvent) PORTLIB_THROW("Cannot create the writer event");
    return _writerEvent;
}

win::HANDLE Rs232::createReaderEvent()
{
    if (!_readerEvent) _readerEvent = win::CreateDescriptorEvent(false);
    if (!_readerEvent) PORTLIB_THROW("Cannot create the reader event");
    return _readerEvent;
}

// Writes from the front of the queue until it is empty or the line is full, both of which give
// true. On false, errno still holds the reason for send. The caller holds _writeMutex.
bool Rs232::writeSome()
{
    while (!_unsent.empty()) {
        Burst& front = *_unsent.front();
        // Finished bursts leave here, as do empty ones and those that dropBurst cut down to what
        // was already written.
        if (front.written == front.bytes.size()) {
            _unsent.pop_front();
            continue;
        }
        const ssize_t n =
            ::write(_fd, front.bytes.data() + front.written, front.bytes.size() - front.written);
        if (n > 0) {
            front.written += static_cast<unsigned long>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return true;
        } else {
            return false;
        }
    }
    return true;
}

void Rs232::dropBurst(const std::shared_ptr<Burst>& burst)
{
    // With 4 of 10 bytes out, the front burst shrinks to 4 bytes and counts as finished; one that
    // has not started is taken out of the queue.
    for (auto it = _unsent.begin(); it != _unsent.end(); ++it) {
        if (*it != burst) continue;
        if (it == _unsent.begin() && burst->written > 0)
            burst->bytes.resize(burst->written);  // its start is on the line already
        else
            _unsent.erase(it);
        return;
    }
}

void Rs232::failBursts()
{
    // Bursts of other threads are marked too, so each of those threads learns of the failure at
    // its own next isOverlappedWritingOpGood. Cutting them makes them read as complete afterwards.
    for (const auto& burst : _unsent) {
        burst->failed = true;
        burst->bytes.resize(burst->written);  // the rest is dropped
    }
    _unsent.clear();
}

void Rs232::armWriterEvent()
{
    if (!_writerEvent) return;
    // With nothing left to write the event is signalled at once, since a thread that waits after a
    // complete send would otherwise depend on the line.
    if (_unsent.empty())
        win::SignalDescriptorEvent(_writerEvent);
    else
        win::SetEventDescriptor(_writerEvent, _fd, POLLOUT);
}

unsigned long Rs232::send(const unsigned char* bytes, unsigned long count, bool& pending)
{
    requireOpen();
    std::lock_guard<std::mutex> lock(_writeMutex);
    std::shared_ptr<Burst>& last = _lastSend[std::this_thread::get_id()];
    // A write still pending was given up by its caller: its rest is dropped.
    if (last) dropBurst(last);
    last = std::make_shared<Burst>();
    // Copied, so the caller may reuse its buffer as soon as send returns.
    last->bytes.assign(reinterpret_cast<const char*>(bytes), count);
    // The queue and _lastSend share the burst, so its count can still be asked for after it has
    // left the queue.
    const std::shared_ptr<Burst> burst = last;
    _unsent.push_back(burst);
    if (!writeSome()) {
        // Taken before the clean-up calls, which may change errno.
        const int error = errno;
        failBursts();
        burst->failed = false;  // told by the raise
        armWriterEvent();
        PORTLIB_THROW("Write failed: " + systemText(error));
    }
    // If the line takes 60 of 100 bytes, 60 is returned and pending is true. Behind other threads'
    // bursts the count may be 0 although the line took bytes.
    pending = burst->written < burst->bytes.size();
    armWriterEvent();
    return burst->written;
}

bool Rs232::isOverlappedWritingOpGood(unsigned long& count)
{
    std::lock_guard<std::mutex> lock(_writeMutex);
    // find and not [], so that asking does not add an entry for a thread that never sent; such a
    // thread gets true and 0.
    const auto it = _lastSend.find(std::this_thread::get_id());
    const std::shared_ptr<Burst> burst = it == _lastSend.end() ? nullptr : it->second;
    count = burst ? burst->written : 0;
    if (!burst || burst->failed || burst->written == burst->bytes.size()) {
        // A failure shows once, then the write reads as complete.
        const bool failed = burst && burst->failed;
        if (failed) burst->failed = false;
        return !failed;
    }
    if (_fd < 0) return false;
    // Pushes the whole queue, not just this thread's burst, because the bursts ahead of it have to
    // leave first.
    const bool ok = writeSome();
    count = burst->written;
    if (!ok) {
        failBursts();
        // The false returned below already tells this thread; the other threads keep their marks.
        burst->failed = false;
        armWriterEvent();
        return false;
    }
    armWriterEvent();
    return burst->written == burst->bytes.size();
}

bool Rs232::readSome()
{
    // A read of 0 bytes never enters the loop and so completes at once.
    while (_readDone < _readWanted) {
        const unsigned long wanted = _readWanted - _readDone;
        const ssize_t n = ::read(_fd, _readBuffer + _readDone, wanted);
        if (n > 0) {
            _readDone += static_cast<unsigned long>(n);
            // Less than asked: the line had no more, the rest is pending
            // without a read that would only answer EAGAIN.
            if (static_cast<unsigned long>(n) < wanted) return true;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return true;
        } else if (n == 0 || errno == EIO) {
            return false;  // the other end hung up
        } else {
            const int error = errno;
            // Ends the read before raising, so that a later isOverlappedReadingOpGood does not try
            // the failed line again.
            _reading = false;
            PORTLIB_THROW("Read failed: " + systemText(error));
        }
    }
    return true;
}

unsigned long Rs232::receive(unsigned char* bytes, unsigned long count, bool& pending)
{
    requireOpen();
    // The buffer stays in use after the return, until the read completes, another receive replaces
    // it or the port is closed. The caller has to keep it alive that long.
    _readBuffer = bytes;
    _readWanted = count;
    _readDone = 0;
    _reading = true;
    _hungUp = !readSome();
    // Judged by the count alone: a hang-up halfway leaves the read pending for good, with
    // hasHungUp telling why.
    if (_readDone == _readWanted) {
        _reading = false;
        pending = false;
        if (_readerEvent) win::SignalDescriptorEvent(_readerEvent);
        return _readDone;
    }
    pending = true;
    if (_readerEvent) {
        // Wakes the waiting reader, which would otherwise wait for bytes that cannot come.
        if (_hungUp)
            win::SignalDescriptorEvent(_readerEvent);
        else
            win::SetEventDescriptor(_readerEvent, _fd, POLLIN);
    }
    return _readDone;
}

bool Rs232::isOverlappedReadingOpGood(unsigned long& count)
{
    // With no read pending the last count is repeated with true, so asking again after completion
    // does no harm.
    if (_reading && _fd >= 0) {
        _hungUp = !readSome();
        if (_readDone == _readWanted) {
            _reading = false;
        } else if (_readerEvent) {
            if (_hungUp)
                win::SignalDescriptorEvent(_readerEvent);
            else
                win::SetEventDescriptor(_readerEvent, _fd, POLLIN);
        }
    }
    count = _readDone;
    return !_reading;
}

void Rs232::flush()
{
    requireOpen();
    // Blocks until the system has sent what write handed over. Bytes still in _unsent are not
    // among them, so pending sends should be completed first.
    if (::tcdrain(_fd) != 0) PORTLIB_THROW("Flush failed: " + systemText(errno));
}

namespace win {

BOOL GetCommState(HANDLE handle, DCB* dcb)
{
    const auto port = portOf(handle);
    // The handle is judged first: a bad handle together with a null dcb gives
    // ERROR_INVALID_HANDLE.
    if (!port || !dcb) {
        SetLastError(port ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    std::lock_guard<std::mutex> lock(port->m);
    termios t{};
    if (port->_fd < 0 || ::tcgetattr(port->_fd, &t) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Stays 0 when the line runs at a speed that kSpeeds does not list.
    dcb->BaudRate = 0;
    for (const Speed& s : kSpeeds)
        if (s.code == ::cfgetospeed(&t)) dcb->BaudRate = s.baud;
    switch (t.c_cflag & CSIZE) {
        case CS5:
            dcb->ByteSize = 5;
            break;
        case CS6:
            dcb->ByteSize = 6;
            break;
        case CS7:
            dcb->ByteSize = 7;
            break;
        default:
            dcb->ByteSize = 8;
            break;
    }
    // PARODD means something only together with PARENB, so PARENB is tested first.
    dcb->Parity = !(t.c_cflag & PARENB) ? NOPARITY : (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    dcb->StopBits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    // Reported from the stored states, not from the line, so a pseudo-terminal gives back what was
    // set.
    dcb->fRtsControl = port->_rts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    dcb->fDtrControl = port->_dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    return 1;
}

BOOL SetCommState(HANDLE handle, const DCB* dcb)
{
    const auto port = portOf(handle);
    if (!port || !dcb) {
        SetLastError(port ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    std::lock_guard<std::mutex> lock(port->m);
    if (port->_fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Goes before the states are stored, so refused settings leave RTS and DTR as they were. The
    // reason text is dropped; the caller sees just the error code.
    if (!applySettings(port->_fd, dcb->BaudRate, dcb->ByteSize, dcb->Parity, dcb->StopBits)
             .empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Anything other than the DISABLE value counts as on.
    port->_rts = dcb->fRtsControl != RTS_CONTROL_DISABLE;
    port->_dtr = dcb->fDtrControl != DTR_CONTROL_DISABLE;
    setLine(port->_fd, TIOCM_RTS, port->_rts);
    setLine(port->_fd, TIOCM_DTR, port->_dtr);
    return 1;
}

}  // namespace win
