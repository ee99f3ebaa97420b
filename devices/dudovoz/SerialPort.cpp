#include "devices/dudovoz/SerialPort.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "devices/dudovoz/LinkCodes.h"
#include "platform/mishap/Error.h"
#include "platform/portlib/CommState.h"
#include "platform/portlib/Rs232.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Sync.h"

namespace dudovoz {

namespace {

// "\\.\COM3" -> "COM3"; other names as they are.
std::string portName(const std::string& path)
{
    static const std::string prefix = "\\\\.\\";
    return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
}

}  // namespace

SerialPort::SerialPort() : _rs(new Rs232) {}

SerialPort::~SerialPort()
{
    close();
    if (_closing) win::CloseHandle(_closing);
    if (_wake >= 0) ::close(_wake);
}

int SerialPort::open(const std::string& path, std::uint32_t baudRate,
                     std::unique_ptr<SerialPort>& port)
{
    std::unique_ptr<SerialPort> p;
    try {
        p.reset(new SerialPort);
    } catch (...) {
        return kPortOpenFailed;
    }
    const std::string name = portName(path);
    bool opened = false;
    for (unsigned attempt = 0; attempt < kOpenAttempts && !opened; ++attempt) {
        try {
            p->_rs->openPort(name, true);
            opened = true;
        } catch (const Error&) {
            win::Sleep(kOpenPauseMs);
        }
    }
    if (!opened) return kPortOpenFailed;

    // Queue sizes and time-outs are values of this class; the line gets the
    // control block: every flag off, no flow control, DTR and RTS disabled.
    win::DCB dcb;
    dcb.BaudRate = baudRate;
    dcb.ByteSize = 8;
    dcb.Parity = win::NOPARITY;
    dcb.StopBits = win::ONESTOPBIT;
    dcb.fDtrControl = win::DTR_CONTROL_DISABLE;
    dcb.fRtsControl = win::RTS_CONTROL_DISABLE;
    if (!win::SetCommState(p->_rs->getHandle(), &dcb)) return kPortSettingsRefused;

    try {
        p->_readerEvent = p->_rs->createReaderEvent();
        p->_writerEvent = p->_rs->createWriterEvent();
        // Drop what was waiting: reads that return at once, 20 bytes each.
        std::uint8_t chunk[kDrainChunk];
        for (;;) {
            bool pending = false;
            const unsigned long n = p->_rs->receive(chunk, kDrainChunk, pending);
            if (pending || n == 0) break;
        }
    } catch (const Error&) {
        return kPortOpenFailed;
    }
    p->_closing = win::CreateEvent(true, false);
    p->_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!p->_closing || p->_wake < 0) return kPortOpenFailed;
    port = std::move(p);
    return kLinkOk;
}

int SerialPort::awaitLine()
{
    if (timekeep::Clock::instance().isManual()) {
        // The time-out on the process clock: through the port's reader event.
        const win::HANDLE waits[2] = {_closing, _readerEvent};
        const win::DWORD r = win::WaitForMultipleObjects(2, waits, 0, kReadTimeoutMs);
        if (r == win::WAIT_TIMEOUT) return 0;
        return r == win::WAIT_OBJECT_0 + 1 ? 1 : -1;
    }
    // On the real clock its own milliseconds: the line polled here, without
    // the event's watcher in between.
    pollfd p[2] = {{_wake, POLLIN, 0}, {_rs->descriptor(), POLLIN, 0}};
    const int n = ::poll(p, 2, int(kReadTimeoutMs));
    if (n < 0) return errno == EINTR ? 0 : -1;
    if (p[0].revents) return -1;
    return n == 0 ? 0 : 1;
}

int SerialPort::read(std::uint8_t* buffer, std::size_t size, std::size_t& count)
{
    std::lock_guard<std::mutex> lock(_readLock);
    for (;;) {
        if (_closingNow.load()) return kPortReadFailed;
        try {
            bool pending = false;
            unsigned long n = _rs->receive(buffer, static_cast<unsigned long>(size), pending);
            if (n > 0) {
                count = n;  // what was waiting; the rest of the read is given up
                return kLinkOk;
            }
            if (_rs->hasHungUp()) return kPortReadFailed;
            const int ready = awaitLine();
            if (ready < 0) return kPortReadFailed;
            if (ready == 0) continue;  // nothing in time: read again
            _rs->isOverlappedReadingOpGood(n);
            if (n > 0) {
                count = n;
                return kLinkOk;
            }
            if (_rs->hasHungUp()) return kPortReadFailed;
        } catch (const Error&) {
            return kPortReadFailed;
        }
    }
}

void SerialPort::write(const std::uint8_t* bytes, std::size_t count)
{
    std::lock_guard<std::mutex> lock(_writeLock);
    if (count == 0 || _closingNow.load()) return;
    const win::HANDLE waits[2] = {_closing, _writerEvent};
    try {
        bool pending = false;
        _rs->send(bytes, static_cast<unsigned long>(count), pending);
        unsigned long done = 0;
        while (pending && !_rs->isOverlappedWritingOpGood(done)) {
            // A failed write reads as complete on the next look.
            if (_rs->isOverlappedWritingOpGood(done)) break;
            if (win::WaitForMultipleObjects(2, waits, 0, kWriteTimeoutMs) != win::WAIT_OBJECT_0 + 1)
                break;  // closing, or no progress in time: the rest is dropped
        }
    } catch (const Error&) {
        // not reported: the exchange that needed it fails by its time-out
    }
}

void SerialPort::close()
{
    std::lock_guard<std::mutex> closing(_closeLock);
    if (_closed) return;
    _closed = true;
    _closingNow = true;
    if (_closing) win::SetEvent(_closing);
    if (_wake >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(_wake, &one, sizeof one);
    }
    std::lock_guard<std::mutex> reading(_readLock);
    std::lock_guard<std::mutex> writing(_writeLock);
    _rs->closePort();
}

}  // namespace dudovoz
