#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/win/WinTypes.h"

class Rs232;

namespace dudovoz {

// One serial port of the link, in overlapped use: one read and one write may
// run at once (each under its own lock). Reads return at least one byte.
class SerialPort {
public:
    static constexpr std::uint32_t kQueueSize = 1024;  // input and output, bytes
    static constexpr win::DWORD kReadTimeoutMs = 100;  // for the first byte of a read
    // A write that makes no progress for this long is given up (a dongle
    // holding the host's output, say), so that no exchange waits for ever.
    static constexpr win::DWORD kWriteTimeoutMs = 1000;
    static constexpr unsigned kOpenAttempts = 5;
    static constexpr win::DWORD kOpenPauseMs = 50;  // after each failed attempt
    static constexpr std::size_t kDrainChunk = 20;

    // Opens `path` ("\\.\COMn", or a name of the port table) at `baudRate`,
    // 8 data bits, no parity, one stop bit, no flow control, and drops what
    // was waiting on the line. kPortOpenFailed or kPortSettingsRefused.
    static int open(const std::string& path, std::uint32_t baudRate,
                    std::unique_ptr<SerialPort>& port);
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Waits for at least one byte; kPortReadFailed when the line failed or
    // hung up, or the port is closing.
    int read(std::uint8_t* buffer, std::size_t size, std::size_t& count);
    // Whole write, given up after kWriteTimeoutMs without progress; a
    // failure is not reported (the exchange times out).
    void write(const std::uint8_t* bytes, std::size_t count);
    // Makes a read in progress fail, then closes the device. Idempotent.
    void close();

private:
    SerialPort();
    // Waits for the line to be readable: 1 readable (or hung up), 0 time-out,
    // -1 closing.
    int awaitLine();

    std::unique_ptr<Rs232> _rs;
    win::HANDLE _readerEvent = nullptr;
    win::HANDLE _writerEvent = nullptr;
    win::HANDLE _closing = nullptr;  // manual-reset, set by close
    std::atomic<bool> _closingNow{false};  // set with it: a look needs no wait
    int _wake = -1;                  // eventfd, written by close: ends a poll of the line
    std::mutex _readLock;
    std::mutex _writeLock;
    std::mutex _closeLock;
    bool _closed = false;
};

}  // namespace dudovoz
