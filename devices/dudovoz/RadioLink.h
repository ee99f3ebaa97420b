#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win/WinTypes.h"

namespace dudovoz {

class SerialPort;

constexpr std::uint8_t kFrameDelimiter = 0x7E;
constexpr std::uint8_t kApiCommand = 0x08;
constexpr std::uint8_t kApiTransmit16 = 0x01;
constexpr std::uint8_t kApiCommandResponse = 0x88;
constexpr std::uint8_t kApiTransmitStatus = 0x89;
constexpr std::uint8_t kApiReceive16 = 0x81;
constexpr std::uint8_t kApiReceive64 = 0x80;

// 0x7E, big-endian length, the frame data, 0xFF - (sum of the data & 0xFF).
std::vector<std::uint8_t> composeFrame(const std::uint8_t* data, std::size_t length);

// Cuts the bytes of a port into radio frames.
class FrameReader {
public:
    static constexpr std::size_t kMaxFrame = 78;  // frame data bytes kept
    static constexpr std::size_t kInputSize = 256;

    explicit FrameReader(SerialPort& port) : _port(port) {}
    // The data of the next frame whose checksum holds (frames that fail it
    // are dropped): kLinkOk, kTruncated when bytes beyond 78 were dropped, or
    // the port's error.
    int read(std::uint8_t* frame, std::size_t& length);

private:
    int next(std::uint8_t& byte);

    SerialPort& _port;
    std::uint8_t _input[kInputSize] = {};
    std::size_t _fill = 0;
    std::size_t _position = 0;
};

// One node found by the discovery: a 32-byte record.
struct DiscoveredModule {
    std::uint64_t serialNumber;
    char identifier[20];  // up to 19 characters and a zero
    std::uint16_t address;
    std::uint8_t signalStrength;
    std::uint8_t unused;
};
static_assert(sizeof(DiscoveredModule) == 32, "discovery records are 32 bytes");

// A received data packet.
struct ReceivedPacket {
    static constexpr std::size_t kMaxPayload = 50;
    bool wideSource = false;  // 64-bit source address (0x80)
    std::uint16_t source16 = 0;
    std::uint64_t source64 = 0;
    bool broadcast = false;
    std::uint8_t payload[kMaxPayload] = {};
    std::size_t length = 0;
};

// Statistics of the radio link, read and reset together.
struct RadioCounters {
    std::uint32_t receivedPackets = 0;
    std::uint32_t receivedBytes = 0;
    std::uint32_t acknowledged = 0;
    std::uint32_t bytesTransmitted = 0;
    std::uint32_t failed = 0;
    std::uint32_t timeOuts = 0;
};

// A transmit request whose status the reader thread fills in, kept by the
// caller until its status came or it gave the request up.
struct SentFrame {
    std::uint8_t id = 0;
    std::size_t length = 0;
    bool known = false;  // the status came
    std::uint8_t status = 0;
    std::chrono::nanoseconds at{};  // when it came, on the process clock
    bool signal = false;  // a good status signals statusSignal() too
};

// The radio module of the dongle in API mode: its reader thread sorts
// incoming frames into two mailboxes (received data, command response) and
// fills in the status of the transmit request that waits for one; commands,
// transmissions and the discovery each hold the transaction until their
// response (a transmission's is let go by the reader thread as its status
// comes).
class RadioLink {
public:
    static constexpr std::size_t kMaxPayload = 50;
    static constexpr std::size_t kMailboxSize = 80;
    static constexpr win::DWORD kCommandTimeoutMs = 300;
    static constexpr win::DWORD kTransmitTimeoutMs = 3500;
    static constexpr win::DWORD kDiscoveryTimeoutMs = 3500;
    static constexpr win::LONG kStopMaximum = 32000;
    static constexpr win::LONG kStopRelease = 30000;

    explicit RadioLink(SerialPort& port);
    ~RadioLink();
    RadioLink(const RadioLink&) = delete;
    RadioLink& operator=(const RadioLink&) = delete;

    // Semaphores, lock and reader thread; kPortOpenFailed when one fails.
    int start();
    // Closes the port, stops the reader thread and waits for it and for a
    // packet reader. Idempotent.
    void close();

    // A command without parameters; `value` gets `valueBytes` value bytes of
    // the response, big-endian.
    int command(const char* letters, unsigned valueBytes, std::uint32_t& value);
    int transmit(std::uint16_t address, const std::uint8_t* payload, std::size_t length);
    // A transmission whose caller need not wake for a good status: writes the
    // request and returns; `sent` takes its status and must stay until
    // sentStatus answers other than kStatusPending or abandonTransmit is
    // called. A failed status signals statusSignal(), a good one only once
    // asked for.
    int startTransmit(std::uint16_t address, const std::uint8_t* payload, std::size_t length,
                      SentFrame& sent);
    static constexpr int kStatusPending = 1;
    // kLinkOk, kTransmitFailed, or kStatusPending while the status has not
    // come; `signal`: from now on a good status signals too.
    int sentStatus(SentFrame& sent, bool signal);
    // Gives up the request: its status if it came meanwhile, else
    // kNoRadioResponse, counted as a time-out when `timedOut`.
    int abandonTransmit(SentFrame& sent, bool timedOut);
    win::HANDLE statusSignal() const { return _statusSignal; }
    // Fills at most `room` records; `filled` tells how many.
    int discover(DiscoveredModule* records, std::uint32_t room, std::uint32_t& filled);
    // The next received data packet (the receive thread's call); on kTruncated
    // the packet holds its source and the first 50 bytes.
    int getPacket(ReceivedPacket& packet);

    RadioCounters takeCounters();

    // Offered every received data packet on the reader thread (with what
    // getPacket would answer for it), before the packet is put in the mailbox
    // for getPacket: true when it took the packet itself. It must neither
    // block nor wait for this link. Set before start.
    using PacketTaker = bool (*)(void* context, const ReceivedPacket& packet, int result);
    void setPacketTaker(PacketTaker taker, void* context)
    {
        _taker = taker;
        _takerContext = context;
    }

private:
    struct Mailbox {
        std::uint8_t frame[kMailboxSize] = {};
        std::size_t length = 0;
        bool counted = false;  // in the counters already
        win::HANDLE free = nullptr;  // initial 1, maximum 1
        win::HANDLE full = nullptr;  // initial 0, maximum 1
    };

    void readLoop();
    // The packet of a received data frame: kLinkOk or kTruncated.
    static int unpack(const std::uint8_t* frame, std::size_t length, ReceivedPacket& packet);
    void countPacket(const ReceivedPacket& packet);
    // A transmit status from the reader thread.
    void takeStatus(const std::uint8_t* frame, std::size_t length);
    int writeTransmit(std::uint16_t address, const std::uint8_t* payload, std::size_t length,
                      SentFrame& sent);
    // Counters lock held.
    static int statusResult(const SentFrame& sent);
    // The next frame in `box` within `ms`: kLinkOk taken (release it),
    // kNoRadioResponse (counted) or kRadioStopping.
    int awaitFrame(Mailbox& box, win::DWORD ms);
    void release(Mailbox& box);
    std::uint8_t nextFrameId();
    bool lockTransaction();
    void unlockTransaction();

    SerialPort& _port;
    win::HANDLE _reader = nullptr;
    win::HANDLE _stop = nullptr;
    win::HANDLE _dataReader = nullptr;
    win::HANDLE _transaction = nullptr;  // a semaphore: the reader thread lets a transmission's go
    win::HANDLE _statusSignal = nullptr;
    Mailbox _data, _response;
    PacketTaker _taker = nullptr;
    void* _takerContext = nullptr;
    std::uint8_t _frameId = 0;
    std::mutex _countersLock;  // the counters and the awaited status
    RadioCounters _counters;
    SentFrame* _awaited = nullptr;  // the request whose status is awaited
    bool _started = false;
    bool _closed = false;
};

}  // namespace dudovoz
