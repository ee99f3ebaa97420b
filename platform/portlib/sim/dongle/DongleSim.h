#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/portlib/sim/pty/PseudoTerminal.h"
#include "platform/portlib/sim/dongle/DongleCodec.h"

namespace donglesim {

// One simulated probe: what it answers and what it was told.
struct ProbeState {
    std::uint16_t address = 0;  // 16-bit network address of its radio module
    std::uint64_t serialNumber = 0;
    std::string identifier = "PROBE";  // node identifier of its module
    std::uint8_t signalStrength = 40;
    std::array<long, 10> parameters = {{0x320, 0x32, 0xC8, 0x3C, 1, 0x1F4, 0x7D0, 0x1B7740, 20, 0}};
    // Maximum and minimum duration, frequency, intensity; 6 to 9 unused; 10
    // the memory size; 11 unused.
    std::array<long, 12> capabilities = {{2000, 10, 4000, 100, 100, 1, 0, 0, 0, 0, 428, 0}};
    long hardwareVersion = 2;
    long firmwareVersion = 0x10;
    long battery = 80;
    unsigned buttonBits = 0;  // bit i set while button i is held down
    Bytes memory = Bytes(428, 0);
    bool asleep = false;
    long attachedTo = -1;             // the dongle address of its last "SD"
    std::vector<std::string> buzzes;  // the data of each "SZ" and "BS", in order
    unsigned eventSequence = 0;       // of its next event
};

// The line settings the host applied, read on the master.
using Line = simpty::LineSettings;

// A radio dongle and its probes at the far end of a pseudo-terminal, or one
// probe on a cable. Bytes are read as the host's line is set when they
// arrive: at 57600 baud a radio module in API mode answers "MY", "VR", "HV"
// and "ND" and transmit requests (a transmit status, then the addressed
// probe's answer as a received packet from its 16-bit address); at 9600 baud
// a cabled probe answers probe messages directly. Any other speed, or the
// mode that is not played, is ignored. Every frame and message received is
// recorded. Probes answer commands with their own checksum and the command's
// sequence; events are sent on the test's request with the probe's own event
// sequence. Faults apply to the next answers.
class DongleSim {
public:
    enum class Mode { Radio, Cable };

    // Binds the slave to `comName` ("" binds nothing). A radio dongle with no
    // probe, or a cabled probe (probe 0). Throws std::runtime_error when no
    // pseudo-terminal can be had.
    explicit DongleSim(const std::string& comName = "", Mode mode = Mode::Radio);
    ~DongleSim();
    DongleSim(const DongleSim&) = delete;
    DongleSim& operator=(const DongleSim&) = delete;

    const std::string& slavePath() const { return _pty.slavePath(); }
    Line line() const;

    // The radio module.
    void setModule(std::uint16_t address, std::uint16_t firmware, std::uint16_t hardware);
    // Answers no frame at all (a port without a dongle, or a cable probe's port).
    void setRadioSilent(bool silent);
    // Modules that answer only the discovery (another dongle, a module of no
    // kind); an unterminated identifier ends its response without the zero.
    void addModule(std::uint16_t address, const std::string& identifier, std::uint64_t serial,
                   bool terminated = true);

    // Probes, by index; the cabled probe is probe 0 (its id is parameter 9).
    std::size_t addProbe(std::uint16_t address, const std::string& identifier = "PROBE");
    ProbeState probe(std::size_t index) const;
    void setProbe(std::size_t index, const ProbeState& state);
    // The memory image from a file (its bytes, up to the memory size).
    bool loadMemory(std::size_t index, const std::string& path);

    // Events of a probe: '!' letters, its event sequence, parameters in
    // lower-case hexadecimal. Answers the event's sequence.
    unsigned sendEvent(std::size_t index, const std::string& letters,
                       const std::vector<long>& parameters = {});
    // Text from a probe as it stands (in one packet, or on the cable).
    void sendText(std::size_t index, const std::string& text);
    // A received packet (0x81) from any 16-bit address with any payload.
    void sendPacket(std::uint16_t from, const Bytes& payload);
    // Bytes to the host as they stand.
    void sendRaw(const Bytes& bytes);

    // Faults.
    void dropAnswers(unsigned count);                 // commands left unanswered
    void negativeAnswers(unsigned count);             // '-' answers
    // A '-' answer to the next command of these letters and body ("SP 5,fa").
    void negativeAnswerTo(const std::string& command);
    void badChecksums(unsigned count);                // answers with the checksum off by one
    void wrongSequences(unsigned count);              // answers with the sequence plus one
    void replaceAnswerData(const std::string& data);  // the next answer's data
    void failTransmits(unsigned count, std::uint8_t status = 1);
    void wideSource(bool on);  // answers as 0x80 packets (64-bit source)
    void garbageBeforeNextFrame(const Bytes& bytes);
    // An event of the probe sent right behind its next answer.
    void eventAfterNextAnswer(const std::string& letters, const std::vector<long>& parameters);
    // The next answer's packet carries this many extra bytes past 78 in its frame.
    void oversizeNextFrame(std::size_t dataBytes);
    // Closes the master: the host's port hangs up as an unplugged dongle.
    void hangUp();
    // Stops the host's output (its writes wait for room without end), or
    // lets it go again.
    void stopHostOutput(bool stopped);

    // The record.
    std::vector<Bytes> frames() const;  // whole radio frames received, oldest first
    std::vector<Message> messages(std::size_t index) const;  // probe messages received
    // Waits (real time, at most `ms`) until that many were received.
    bool waitForFrames(std::size_t count, int ms = 5000) const;
    bool waitForMessages(std::size_t index, std::size_t count, int ms = 5000) const;
    std::size_t droppedBytes() const;

private:
    struct Module {
        std::uint16_t address;
        std::string identifier;
        std::uint64_t serial;
        bool terminated;
    };

    void serve();
    void onFrame(const Bytes& frame, Bytes& out);
    void onProbeBytes(std::size_t index, const std::uint8_t* bytes, std::size_t count, Bytes& out);
    std::string answerCommand(std::size_t index, const Message& m);
    void toHost(std::size_t index, const std::string& text, Bytes& out);
    void writeAll(const Bytes& bytes);
    std::size_t probeAt(std::uint16_t address) const;  // npos when none

    Mode _mode;
    simpty::PseudoTerminal _pty;

    mutable std::mutex _m;
    mutable std::condition_variable _changed;
    std::uint16_t _my = 0x0001, _firmware = 0x10A5, _hardware = 0x1742;
    bool _silent = false;
    std::vector<Module> _modules;
    std::vector<ProbeState> _probes;
    std::vector<MessageSplitter> _splitters;
    std::vector<std::vector<Message>> _messages;
    std::vector<Bytes> _frames;
    FrameDecoder _decoder;
    MessageSplitter _cable;
    unsigned _lastBaud = 0;
    std::string _negativeTo;
    unsigned _drop = 0, _negative = 0, _badChecksum = 0, _wrongSequence = 0, _failTransmit = 0;
    std::uint8_t _failStatus = 1;
    bool _replace = false;
    std::string _replacement;
    bool _wide = false;
    Bytes _garbage;
    std::string _followingEvent;
    std::vector<long> _followingParameters;
    std::size_t _oversize = 0;
};

}  // namespace donglesim
