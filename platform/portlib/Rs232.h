#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win/WinTypes.h"

namespace portlib {

// Binds a port name ("COM3") to a device path (a pseudo-terminal's slave,
// say); an empty path removes the binding. Unbound "COMn" is the serial
// device /dev/ttyS<n-1>.
void setPortPath(const std::string& name, const std::string& path);
// The path that openPort opens for `name`: the name itself when it starts with
// "/", else the binding or the default; "" for a name of neither kind.
std::string portPath(const std::string& name);

}  // namespace portlib

// A serial port over termios, for overlapped use: send and receive never
// block; an operation that cannot finish at once stays pending, its event
// (createWriterEvent, createReaderEvent) is signalled when the line is ready,
// and isOverlapped...OpGood carries it on. Writes are serialised: several
// threads may send, each burst leaves whole and in the order sent, and each
// thread's isOverlappedWritingOpGood tells of its own last send. One thread
// may read meanwhile; opening, settings and closing happen while none does.
// Failures raise Error with the system's text.
class Rs232 {
public:
    Rs232();
    ~Rs232();  // closes the port and its events
    Rs232(const Rs232&) = delete;
    Rs232& operator=(const Rs232&) = delete;

    // Opens the port (closing the one open before) and gives its handle, which
    // GetCommState and SetCommState take. Only overlapped ports are offered.
    win::HANDLE openPort(const std::string& name, bool overlapped);
    void closePort();
    bool isOpen() const { return _fd >= 0; }
    // True once a receive found the line hung up (the other end closed), until
    // the port is closed: the pending read then never completes.
    bool hasHungUp() const { return _hungUp; }
    // The line's descriptor (-1 when closed), for a reader that polls it
    // itself.
    int descriptor() const { return _fd; }
    win::HANDLE getHandle() const { return _handle; }

    // Raw line at `baudRate` with 5 to 8 data bits, parity code 0 none, 1 odd,
    // 2 even, stop-bit code 0 one, 2 two stop bits. Read back after applying.
    void setSetting(unsigned int baudRate, unsigned char dataBits, unsigned char parity,
                    unsigned char stopBits);

    // Manual-reset events owned by the port; one of each is made.
    win::HANDLE createWriterEvent();
    win::HANDLE createReaderEvent();

    // The count transferred so far; `pending` tells whether the rest waits
    // (behind the bursts that other threads sent before, if any). A thread's
    // new send drops the unsent rest of its own previous one. A send on a
    // failed line raises and drops every unsent byte. A receive
    // keeps `bytes` and fills it as the bytes arrive.
    unsigned long send(const unsigned char* bytes, unsigned long count, bool& pending);
    unsigned long receive(unsigned char* bytes, unsigned long count, bool& pending);
    // Carries the pending operation on: true once it is complete, with its
    // final count; false while it is incomplete or when it failed.
    bool isOverlappedWritingOpGood(unsigned long& count);
    bool isOverlappedReadingOpGood(unsigned long& count);
    // Waits until every byte written has left.
    void flush();

private:
    void requireOpen() const;
    bool writeSome();
    // False when the line hung up or failed.
    bool readSome();

    int _fd = -1;
    win::HANDLE _handle = nullptr;
    win::HANDLE _writerEvent = nullptr;
    win::HANDLE _readerEvent = nullptr;

    struct Burst {
        std::string bytes;
        unsigned long written = 0;
        bool failed = false;
    };
    // With _writeMutex held.
    void dropBurst(const std::shared_ptr<Burst>& burst);
    void failBursts();
    void armWriterEvent();

    std::mutex _writeMutex;
    std::deque<std::shared_ptr<Burst>> _unsent;  // in the order sent; the front is being written
    std::map<std::thread::id, std::shared_ptr<Burst>> _lastSend;  // by sending thread

    unsigned char* _readBuffer = nullptr;  // the caller's, for the pending read
    unsigned long _readWanted = 0;
    unsigned long _readDone = 0;
    bool _reading = false;
    bool _hungUp = false;
};
