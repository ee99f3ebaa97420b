#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "devices/dudovoz/BuzzPrms.h"
#include "devices/dudovoz/NodeTable.h"
#include "devices/dudovoz/RadioLink.h"
#include "platform/win/WinTypes.h"

namespace dudovoz {

class SerialPort;

// Events of the probes, by kind number.
enum EventKind : std::uint32_t {
    kWakeUp = 0,
    kShutDownSoon = 1,
    kShutDown = 2,
    kLowBattery = 3,
    kRegister = 4,
    kButtonPressed = 5,
    kButtonReleased = 6,
    kButtonClicked = 7,
};

// One event as the receive thread posts it.
struct LinkEvent {
    std::uint32_t kind = 0;
    std::uint32_t address = 0;  // of the node it came from
    std::int32_t first = 0;
    std::int32_t second = 0;
};

// The link to the probes, wireless through the dongle's radio module or wired
// on the port: the node table, the receive thread that parses the probes'
// messages into answers and events, and one command waiting for its answer
// at a time. Thread-safe; the event slot holds one event until nextEvent
// takes it.
class ProbeLink {
public:
    static constexpr std::uint32_t kRadioBaud = 57600;
    static constexpr std::uint32_t kWiredBaud = 9600;
    static constexpr win::DWORD kAnswerTimeoutMs = 2000;
    static constexpr std::size_t kMaxBuzzes = 3;
    static constexpr std::size_t kMaxMemoryData = 160;
    static constexpr win::LONG kStopMaximum = 32000;
    static constexpr win::LONG kStopRelease = 30000;  // by the receive thread at its end
    static constexpr win::LONG kCloseRelease = 32000;

    ProbeLink();
    ~ProbeLink();  // closes
    ProbeLink(const ProbeLink&) = delete;
    ProbeLink& operator=(const ProbeLink&) = delete;

    // Opens the link on a port path: wireless when a radio module answers at
    // 57600 baud (`id` the dongle's address), else wired at 9600 (`id` the
    // probe's id, its parameter 9).
    int open(const std::string& path, bool& wired, std::uint32_t& id);
    int close();
    bool isOpen() const { return _open; }
    bool isWired() const { return _wired; }

    // Exchanges with the probe at `id` (kUnknownNode when there is none).
    int batteryStatus(std::uint32_t id, std::int32_t& value);
    int buttonBits(std::uint32_t id, std::int32_t& bits);
    int getParameter(std::uint32_t id, unsigned index, std::int32_t& value);
    int setParameter(std::uint32_t id, unsigned index, std::uint32_t value);
    int versions(std::uint32_t id, std::int32_t& hardware, std::int32_t& firmware);
    // Read once per node ("GC" then "GD") and kept.
    int capabilities(std::uint32_t id, std::uint32_t (&values)[kCapabilityCount]);
    int readMemory(std::uint32_t id, std::uint32_t address, std::uint8_t* bytes, std::size_t count);
    int writeMemory(std::uint32_t id, std::uint32_t address, const std::uint8_t* bytes,
                    std::size_t count);
    int buzz(std::uint32_t id, const BuzzPrms& buzz);
    int stopBuzz(std::uint32_t id);
    int buzzSequence(std::uint32_t id, const BuzzPrms* buzzes, std::size_t count);
    int shutDown(std::uint32_t id);
    int attach(std::uint32_t id, std::uint32_t dongleAddress);

    // From the table, no exchange.
    int nodeState(std::uint32_t id, NodeKind& kind, bool& asleep);
    int setAsleep(std::uint32_t id, bool asleep);
    // The counters; `reset` zeroes all but the byte counters.
    int nodeCounters(std::uint32_t id, NodeCounters& counters, bool reset = false);
    std::size_t nodeCount();

    // The dongle first, then the modules the discovery found (wireless), or
    // the probe (wired). kTooManyModules when they did not all fit.
    int nodeList(std::uint32_t* ids, std::uint32_t capacity, std::uint32_t& count);
    // A radio command of the dongle's module ("VR", "HV"); kNoRadioModule wired.
    int radioCommand(const char* letters, std::uint32_t& value);
    int takeRadioCounters(RadioCounters& counters);

    // Waits for the next event; kEventsStopped once the link stops.
    int nextEvent(LinkEvent& event);

    // A command and its answer; `answer` receives the answer's data (from its
    // character 5).
    int exchange(std::uint32_t id, const char* letters, const std::string& data,
                 std::string& answer);

private:
    // What the receive thread does after a message, outside the lock.
    struct Reaction {
        bool answered = false;  // the pending command's answer came: its caller is woken
        bool post = false;
        LinkEvent event;
        std::string reply;  // a negative answer to send
        std::uint32_t address = 0;
    };

    int sendToNode(std::uint32_t address, const std::string& message);
    // The two halves of an exchange after its pending command is set.
    int awaitWired(std::size_t slot, const std::string& message, std::string& answer);
    int awaitWireless(std::size_t slot, std::uint32_t address, const std::string& message,
                      std::string& answer);
    void countSent(std::size_t slot, const std::string& message);
    // The pending command ends with `result`.
    int endPending(int result);
    int answerTimedOut(std::size_t slot);
    int takeAnswer(std::string& answer);
    void receiveLoop();
    // A packet the receive thread took from the radio (getPacket's result).
    void receivePacket(const ReceivedPacket& packet, int result);
    void feed(std::size_t slot, const std::uint8_t* bytes, std::size_t count);
    // One byte from a node. Lock held.
    void feedByte(Node& node, std::uint8_t byte, Reaction& reaction);
    // The radio's reader thread offers each data packet (RadioLink's
    // PacketTaker): a packet of answers that comes while no earlier packet
    // waits for the receive thread is fed at once, without waking that thread.
    static bool takePacket(void* context, const ReceivedPacket& packet, int result);
    // Lock held.
    void dispatch(Node& node, Reaction& reaction);
    void dispatchEvent(Node& node, Reaction& reaction);
    void postEvent(const LinkEvent& event);
    void clearState();
    void closeHandles();

    std::mutex _m;  // the node table, the pending command, the event slot
    std::atomic<bool> _open{false};
    std::atomic<bool> _wired{false};
    std::unique_ptr<SerialPort> _port;
    std::unique_ptr<RadioLink> _radio;
    NodeTable _nodes;

    struct Pending {
        bool waiting = false;
        std::uint8_t slot = 0;
        std::uint8_t sequence = 0;
        char letters[2] = {};
        char answer[kMaxMessage] = {};  // the matched answer, copied at its arrival
        std::size_t length = 0;
    } _pending;
    LinkEvent _event;
    // Packets the reader thread left to the receive thread, not fed yet.
    std::size_t _handedOn = 0;

    win::HANDLE _answer = nullptr;       // 0, 1
    win::HANDLE _slotFree = nullptr;     // 1, 1
    win::HANDLE _slotFull = nullptr;     // 0, 1
    win::HANDLE _eventReader = nullptr;  // 1, 1
    win::HANDLE _stop = nullptr;         // 0, 32000
    win::HANDLE _receiver = nullptr;
};

}  // namespace dudovoz
