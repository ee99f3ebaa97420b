/*
 * Turns the bytes of a serial port into checksummed radio frames and pairs requests with their
 * answers. One reader thread takes the frames: data and command responses pass through one-place
 * mailboxes to waiting callers, while a transmit status is written straight into the sender's
 * record. A request takes the transaction before it picks its frame id, so one request at a time
 * is outstanding. The counters lock guards the statistics and the pointer to the awaited record.
 * start must succeed before any exchange, and close ends the waits through the stop semaphore.
 */
#include "devices/dudovoz/RadioLink.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "devices/dudovoz/LinkCodes.h"
#include "devices/dudovoz/SerialPort.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"

namespace dudovoz {

// The delimiter and the two length bytes stay out of the sum. Data 08 01 4E 44 sums to 0x9B, so
// the checksum is 0xFF - 0x9B = 0x64 and the frame is 7E 00 04 08 01 4E 44 64.
std::vector<std::uint8_t> composeFrame(const std::uint8_t* data, std::size_t length)
{
    std::vector<std::uint8_t> frame;
    frame.reserve(length + 4);
    frame.push_back(kFrameDelimiter);
    frame.push_back(static_cast<std::uint8_t>(length >> 8));
    frame.push_back(static_cast<std::uint8_t>(length & 0xFF));
    unsigned sum = 0;
    for (std::size_t i = 0; i < length; ++i) {
        frame.push_back(data[i]);
        sum += data[i];
    }
    frame.push_back(static_cast<std::uint8_t>(0xFF - (sum & 0xFF)));
    return frame;
}

// Refills the input from the port only when the last chunk is used up, so bytes of a following
// frame stay buffered for the next call.
int FrameReader::next(std::uint8_t& byte)
{
    if (_position >= _fill) {
        std::size_t count = 0;
        const int r = _port.read(_input, kInputSize, count);
        if (r != kLinkOk) return r;
        _fill = count;
        _position = 0;
    }
    byte = _input[_position++];
    return kLinkOk;
}

int FrameReader::read(std::uint8_t* frame, std::size_t& length)
{
    for (;;) {
        std::uint8_t b = 0;
        int r;
        // Bytes before a delimiter are skipped, which is how reading falls back into step after
        // noise or a dropped frame.
        do {
            if ((r = next(b)) != kLinkOk) return r;
        } while (b != kFrameDelimiter);
        std::uint8_t high = 0, low = 0;
        if ((r = next(high)) != kLinkOk || (r = next(low)) != kLinkOk) return r;
        const std::size_t n = (std::size_t(high) << 8) | low;
        unsigned sum = 0;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if ((r = next(b)) != kLinkOk) return r;
            sum += b;
            // Bytes past kMaxFrame are still read and summed, because the checksum covers the
            // whole frame; they are just not stored.
            if (kept < kMaxFrame) frame[kept++] = b;
        }
        if ((r = next(b)) != kLinkOk) return r;
        sum += b;
        // Data and checksum together must end in 0xFF: a data sum of 0x9B plus the checksum 0x64
        // gives exactly that.
        if ((sum & 0xFF) == 0xFF) {
            length = kept;
            return n > kMaxFrame ? kTruncated : kLinkOk;
        }
        // a bad checksum: the frame is dropped and the next one looked for
    }
}

RadioLink::RadioLink(SerialPort& port) : _port(port) {}

RadioLink::~RadioLink()
{
    close();
}

int RadioLink::start()
{
    _stop = win::CreateSemaphore(0, kStopMaximum);
    _dataReader = win::CreateSemaphore(1, 1);
    _transaction = win::CreateSemaphore(1, 1);
    _statusSignal = win::CreateSemaphore(0, 1);
    bool ok = _stop && _dataReader && _transaction && _statusSignal;
    // An empty mailbox has its free unit available and its full unit taken. The reader thread
    // moves it from free to full, the consumer back again.
    for (Mailbox* box : {&_data, &_response}) {
        box->free = win::CreateSemaphore(1, 1);
        box->full = win::CreateSemaphore(0, 1);
        ok = ok && box->free && box->full;
    }
    if (ok)
        _reader = win::CreateThread([this] {
            readLoop();
            return win::DWORD(0);
        });
    // Set even when something failed, so that close still frees the handles that were created.
    _started = true;
    return ok && _reader ? kLinkOk : kPortOpenFailed;
}

void RadioLink::close()
{
    if (_closed) return;
    _closed = true;
    // The port goes first: the reader thread may be blocked in a read, which the stop semaphore
    // cannot end but a closing port can.
    _port.close();
    if (!_started) return;
    // Each wait that ends on the semaphore uses up a unit, so a large number is released to serve
    // many waiters. If readLoop has already released its 30000, another 30000 would pass the
    // maximum of 32000 and is refused; the units already there do the work.
    if (_stop) win::ReleaseSemaphore(_stop, kStopRelease);
    if (_reader) {
        win::WaitForSingleObject(_reader, win::INFINITE);
        win::CloseHandle(_reader);
    }
    // Waits until a getPacket in progress has let go of its unit, as the handles it uses are
    // closed next.
    if (_dataReader) win::WaitForSingleObject(_dataReader, win::INFINITE);
    for (win::HANDLE h : {_stop, _dataReader, _transaction, _statusSignal, _data.free, _data.full,
                          _response.free, _response.full})
        if (h) win::CloseHandle(h);
}

void RadioLink::readLoop()
{
    FrameReader reader(_port);
    std::uint8_t frame[FrameReader::kMaxFrame];
    for (;;) {
        std::size_t length = 0;
        const int r = reader.read(frame, length);
        // A truncated frame is still dispatched by its first byte; any other result means the port
        // is finished.
        if (r != kLinkOk && r != kTruncated) break;
        if (length == 0) continue;
        Mailbox* box = nullptr;
        switch (frame[0]) {
            case kApiReceive16:
            case kApiReceive64:
                box = &_data;
                break;
            case kApiCommandResponse:
                box = &_response;
                break;
            case kApiTransmitStatus:
                takeStatus(frame, length);
                continue;
            default:
                continue;
        }
        bool counted = false;
        // Data goes to the taker first. If it declines, the packet takes the mailbox way with its
        // counted flag set, so that getPacket does not count it twice.
        if (box == &_data && _taker) {
            ReceivedPacket packet;
            const int unpacked = unpack(frame, length, packet);
            // Counted before the taker can wake the packet's caller.
            countPacket(packet);
            counted = true;
            if (_taker(_takerContext, packet, unpacked)) continue;
        }
        // With both ready the lower index wins, so a stop comes before a free mailbox. While the
        // mailbox stays full no further frame is read, whatever its kind.
        const win::HANDLE waits[2] = {_stop, box->free};
        if (win::WaitForMultipleObjects(2, waits, 0, win::INFINITE) != win::WAIT_OBJECT_0 + 1)
            return;
        // Fits without a check: the reader keeps at most 78 bytes and the mailbox holds 80.
        std::memcpy(box->frame, frame, length);
        box->length = length;
        box->counted = counted;
        win::ReleaseSemaphore(box->full, 1);
    }
    // Reached when the port fails without a close too: callers waiting for a frame or status then
    // end with kRadioStopping.
    win::ReleaseSemaphore(_stop, kStopRelease);
}

// On kLinkOk the caller owns the mailbox and must call release, or the reader thread stalls at the
// next frame for it. A frame already delivered wins over a stop, being first in the list.
int RadioLink::awaitFrame(Mailbox& box, win::DWORD ms)
{
    // The stop ends the wait too: once the reader has ended nothing can come.
    const win::HANDLE waits[2] = {box.full, _stop};
    const win::DWORD r = win::WaitForMultipleObjects(2, waits, 0, ms);
    if (r == win::WAIT_OBJECT_0) return kLinkOk;
    if (r != win::WAIT_TIMEOUT) return kRadioStopping;
    std::lock_guard<std::mutex> lock(_countersLock);
    ++_counters.timeOuts;
    return kNoRadioResponse;
}

void RadioLink::release(Mailbox& box)
{
    win::ReleaseSemaphore(box.free, 1);
}

// Runs from 1 to 255 and then back to 1, never giving 0. The callers hold the transaction, which
// protects the counter.
std::uint8_t RadioLink::nextFrameId()
{
    if (++_frameId == 0) _frameId = 1;
    return _frameId;
}

bool RadioLink::lockTransaction()
{
    return win::WaitForSingleObject(_transaction, win::INFINITE) == win::WAIT_OBJECT_0;
}

void RadioLink::unlockTransaction()
{
    win::ReleaseSemaphore(_transaction, 1);
}

int RadioLink::command(const char* letters, unsigned valueBytes, std::uint32_t& value)
{
    if (!lockTransaction()) return kNoTransaction;
    const std::uint8_t id = nextFrameId();
    const std::uint8_t data[4] = {kApiCommand, id, std::uint8_t(letters[0]),
                                  std::uint8_t(letters[1])};
    const auto frame = composeFrame(data, sizeof data);
    _port.write(frame.data(), frame.size());
    int result = kLinkOk;
    for (;;) {
        // Each foreign or late response starts the wait anew, so the time-out applies to one wait
        // and not to the whole command.
        if ((result = awaitFrame(_response, kCommandTimeoutMs)) != kLinkOk) break;
        const std::uint8_t* f = _response.frame;
        const std::size_t n = _response.length;
        const bool ours = n >= 5 && f[1] == id && f[2] == data[2] && f[3] == data[3];
        if (ours) {
            std::uint32_t v = 0;
            // Value bytes start at index 5: 0x12 0x34 with valueBytes 2 gives 0x1234. A shorter
            // response gives a value from the bytes it has.
            for (unsigned i = 0; i < valueBytes && 5 + i < n; ++i) v = (v << 8) | f[5 + i];
            value = v;
        }
        release(_response);
        if (ours) break;
    }
    unlockTransaction();
    return result;
}

// On kLinkOk the transaction stays held; takeStatus or abandonTransmit lets it go. On an error
// nothing is awaited and the transaction is not held.
int RadioLink::writeTransmit(std::uint16_t address, const std::uint8_t* payload,
                             std::size_t length, SentFrame& sent)
{
    if (length == 0) return kEmptyTransmit;
    if (length > kMaxPayload) return kPayloadTooLong;
    if (!lockTransaction()) return kNoTransaction;
    const std::uint8_t id = nextFrameId();
    std::uint8_t data[5 + kMaxPayload] = {kApiTransmit16, id, std::uint8_t(address >> 8),
                                          std::uint8_t(address & 0xFF), 0x00};
    std::memcpy(data + 5, payload, length);
    const auto frame = composeFrame(data, 5 + length);
    {
        // The record is registered before the write, since the status could otherwise arrive while
        // nobody awaits it and be dropped.
        std::lock_guard<std::mutex> lock(_countersLock);
        sent.id = id;
        sent.length = length;
        _awaited = &sent;
    }
    _port.write(frame.data(), frame.size());
    return kLinkOk;
}

int RadioLink::startTransmit(std::uint16_t address, const std::uint8_t* payload,
                             std::size_t length, SentFrame& sent)
{
    // Clears a reused record, whose old status would otherwise pass for the new one.
    sent = SentFrame();
    return writeTransmit(address, payload, length, sent);
}

int RadioLink::transmit(std::uint16_t address, const std::uint8_t* payload, std::size_t length)
{
    SentFrame sent;
    sent.signal = true;
    int result = writeTransmit(address, payload, length, sent);
    if (result != kLinkOk) return result;
    timekeep::Clock& clock = timekeep::Clock::instance();
    const auto deadline = clock.now() + timekeep::fromMs(kTransmitTimeoutMs);
    const win::HANDLE waits[2] = {_statusSignal, _stop};
    for (;;) {
        // The record decides, not the semaphore, because a signal may be left over from an earlier
        // request.
        if ((result = sentStatus(sent, true)) != kStatusPending) return result;
        const double left = timekeep::toMs(deadline - clock.now());
        // Rounded up, so that 0.4 ms left waits 1 ms instead of polling with 0 until the deadline.
        const win::DWORD r =
            win::WaitForMultipleObjects(2, waits, 0, left <= 0 ? 0 : win::DWORD(std::ceil(left)));
        if (r == win::WAIT_OBJECT_0) continue;  // this status, or one left by an earlier request
        // May still return the real status if it came between the time-out and this call.
        if (r == win::WAIT_TIMEOUT) return abandonTransmit(sent, true);
        abandonTransmit(sent, false);
        return kRadioStopping;
    }
}

void RadioLink::takeStatus(const std::uint8_t* frame, std::size_t length)
{
    bool signal = false;
    {
        std::lock_guard<std::mutex> lock(_countersLock);
        // Another request's (one given up) is dropped.
        if (!_awaited || length < 3 || frame[1] != _awaited->id) return;
        // The record may be gone as soon as the lock is released, because its owner can then see
        // the status and return. What is needed later is therefore copied to the local signal.
        SentFrame& sent = *_awaited;
        _awaited = nullptr;
        sent.known = true;
        sent.status = frame[2];
        sent.at = timekeep::Clock::instance().now();
        if (sent.status != 0) {
            ++_counters.failed;
        } else {
            ++_counters.acknowledged;
            _counters.bytesTransmitted += static_cast<std::uint32_t>(sent.length);
        }
        signal = sent.signal || sent.status != 0;
    }
    unlockTransaction();
    if (signal) win::ReleaseSemaphore(_statusSignal, 1);
}

int RadioLink::statusResult(const SentFrame& sent)
{
    if (!sent.known) return kStatusPending;
    return sent.status != 0 ? kTransmitFailed : kLinkOk;
}

// Setting the flag and reading the status under one lock loses no wake-up: either the status is
// already here, or takeStatus will see the flag.
int RadioLink::sentStatus(SentFrame& sent, bool signal)
{
    std::lock_guard<std::mutex> lock(_countersLock);
    if (signal) sent.signal = true;
    return statusResult(sent);
}

int RadioLink::abandonTransmit(SentFrame& sent, bool timedOut)
{
    {
        std::lock_guard<std::mutex> lock(_countersLock);
        // The reader thread got here first, so the transaction is its to release; a second release
        // could let two requests run at once.
        if (_awaited != &sent) return statusResult(sent);
        _awaited = nullptr;
        if (timedOut) ++_counters.timeOuts;
    }
    unlockTransaction();
    return kNoRadioResponse;
}

// Each module answers with a response of its own under the same id, and a short one ends the list.
// The time-out applies to each wait.
int RadioLink::discover(DiscoveredModule* records, std::uint32_t room, std::uint32_t& filled)
{
    filled = 0;
    if (!lockTransaction()) return kNoTransaction;
    const std::uint8_t id = nextFrameId();
    const std::uint8_t data[4] = {kApiCommand, id, 'N', 'D'};
    const auto frame = composeFrame(data, sizeof data);
    _port.write(frame.data(), frame.size());
    int result = kLinkOk;
    for (;;) {
        const int got = awaitFrame(_response, kDiscoveryTimeoutMs);
        if (got != kLinkOk) {
            result = got;
            break;
        }
        const std::uint8_t* f = _response.frame;
        const std::size_t n = _response.length;
        if (n < 2 || f[1] != id) {
            release(_response);
            continue;
        }
        if (n < 17) {  // the short final response
            release(_response);
            break;
        }
        if (filled < room) {
            DiscoveredModule& m = records[filled++];
            // The zeroes matter: the serial number is shifted in from 0, and the identifier, at
            // most 19 characters, keeps its closing zero.
            std::memset(&m, 0, sizeof m);
            m.address = static_cast<std::uint16_t>((f[5] << 8) | f[6]);
            for (int i = 7; i <= 14; ++i) m.serialNumber = (m.serialNumber << 8) | f[i];
            m.signalStrength = f[15];
            // The identifier only from bytes of this response.
            for (std::size_t i = 16, k = 0; i < n && k < 19 && f[i] != 0; ++i, ++k)
                m.identifier[k] = static_cast<char>(f[i]);
        } else {
            // Goes on taking responses without storing them, so that the rest of the list is
            // consumed before the transaction is released.
            result = kTooManyModules;
        }
        release(_response);
    }
    unlockTransaction();
    return result;
}

int RadioLink::getPacket(ReceivedPacket& packet)
{
    const win::HANDLE enter[2] = {_stop, _dataReader};
    if (win::WaitForMultipleObjects(2, enter, 0, win::INFINITE) != win::WAIT_OBJECT_0 + 1)
        return kRadioStopping;
    const win::HANDLE waits[2] = {_stop, _data.full};
    if (win::WaitForMultipleObjects(2, waits, 0, win::INFINITE) != win::WAIT_OBJECT_0 + 1) {
        // Given back on a stop as well, since close waits for this unit.
        win::ReleaseSemaphore(_dataReader, 1);
        return kRadioStopping;
    }
    const int result = unpack(_data.frame, _data.length, packet);
    if (!_data.counted) countPacket(packet);
    // The mailbox is freed only after unpack has copied the payload out. The reader unit comes
    // last, because close may close the handles once it has it.
    win::ReleaseSemaphore(_data.free, 1);
    win::ReleaseSemaphore(_dataReader, 1);
    return result;
}

// Needs at least one byte, which readLoop ensures; missing header fields stay zero. The header is
// 11 bytes with a 64-bit source and 5 with a 16-bit one, so a 55-byte frame of the short kind
// carries exactly 50 payload bytes.
int RadioLink::unpack(const std::uint8_t* f, std::size_t n, ReceivedPacket& packet)
{
    std::size_t header = 0;
    packet = ReceivedPacket();
    if (f[0] == kApiReceive64) {
        packet.wideSource = true;
        header = 11;
        for (std::size_t i = 1; i <= 8 && i < n; ++i)
            packet.source64 = (packet.source64 << 8) | f[i];
        packet.broadcast = n > 10 && (f[10] & 6) != 0;
    } else {
        header = 5;
        if (n >= 3) packet.source16 = static_cast<std::uint16_t>((f[1] << 8) | f[2]);
        packet.broadcast = n > 4 && (f[4] & 6) != 0;
    }
    const std::size_t payload = n > header ? n - header : 0;
    packet.length = std::min(payload, ReceivedPacket::kMaxPayload);
    if (packet.length) std::memcpy(packet.payload, f + header, packet.length);
    // Also covers frames cut by the reader: 78 kept bytes leave 67 or 73 of payload, both above
    // 50.
    return payload > ReceivedPacket::kMaxPayload ? kTruncated : kLinkOk;
}

void RadioLink::countPacket(const ReceivedPacket& packet)
{
    std::lock_guard<std::mutex> lock(_countersLock);
    ++_counters.receivedPackets;
    _counters.receivedBytes += static_cast<std::uint32_t>(packet.length);
}

// Copy and reset share one lock, so an event counted by another thread falls into one reading or
// the next and is not lost.
RadioCounters RadioLink::takeCounters()
{
    std::lock_guard<std::mutex> lock(_countersLock);
    const RadioCounters c = _counters;
    _counters = RadioCounters();
    return c;
}

}  // namespace dudovoz
