#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/portlib/sim/pty/PseudoTerminal.h"
#include "platform/portlib/sim/SnapCodec.h"

namespace basesim {

// The applied line settings, read on the master.
using LineSettings = simpty::LineSettings;

// An operation of the probe side (layout A) as a probe received it.
struct ProbeOp {
    std::uint8_t probe = 0;  // bits 31-29
    std::uint32_t op = 0;    // as HostCommand::op
    std::uint8_t b = 0, c = 0;
    std::uint32_t d = 0;  // bits 20-0
};

// What a base unit did with the operations it received, for inspection.
struct UnitState {
    bool measureMode = false;  // ops 0 / 1
    bool oneShot = false;      // op 2 one shot, op 3 multi shot
    bool camerasOn = false;    // ops 51 / 52
    bool master = false;       // ops 5 / 6
    unsigned triggers = 0;     // op 4
    unsigned pulseCount = 0;   // op 16: the volatile flash pulse width count
};

// Button codes of a press packet.
constexpr std::uint8_t kReleaseButtonCode = 0x40;
constexpr std::uint8_t kNextButtonCode = 0x80;
constexpr std::uint8_t kPrevButtonCode = 0x10;

// Camera base units at the far end of a pseudo-terminal. The slave is bound to
// a COM name (portlib::setPortPath) for the host's port to open; the master is
// served on a thread of the simulator's own, which decodes every host frame
// (dropping bytes until a frame checks), logs it and answers at once, in
// order: nothing to several bases, to none, or to base ops 48, 49, 50; to a
// command of one addressed base (probe-side commands are relayed by the base
// the frame addresses and answered from it with system 0):
// - a read of n words: 2n data bytes, low byte first, from the unit's word
//   memory (bases by the frame's mask, probes by the packet's address bits);
//   a write stores its word and is acknowledged;
// - a base reset (op 65520): only a reset packet (version, CRC);
// - a probe reset (op 65520): only a wake-up packet from the probe;
// - a temperature read (op 53 camera 0, 54 camera 1): a good acknowledgement
//   whose answer is the camera's next queued reading;
// - anything else: a good acknowledgement with the set answer.
// Base units keep their configuration in words of their memory: 0 the
// physical address, 2 the radio frequencies (receive in bits 7-4, transmit
// in 3-0), 4 the logical-address mask, 6 the status register, 16 the country
// code, 48 the default flash width and 50 the default flash period; their
// stored data starts at 128. Unit i answers at logical address i until a
// reset finds another single bit in its word 4: it then answers there, and
// its reset packet comes from there. A radio packet (layout E) to every base
// is taken by the base whose physical address it carries, which stores the
// frequencies in word 2 and answers with a reset packet.
// Probes stand behind the master base unit: probe i answers at logical
// address i (word 4 holds it as a plain number) until its reset finds
// another address below 8 in word 4; its wake-up packet then comes from
// there. A probe-side command to an address where no probe is present gets
// no answer at all. Probe words: 0 the physical address, 2 the frequencies,
// 4 the logical address, 18, 20, 64, 66 and 68 its settings, stored data
// from 172, display messages from 300. Its display keeps a grid of 5 lines
// of 12 characters (a tab is a group of three), its LEDs their states.
// The simulator keeps no timers: a test sends frames, waits for them to be
// decoded (waitForFrames) and looks at the answers. Faults apply to the next
// frames or answers.
class BaseUnitSim {
public:
    // Binds the slave to `comName` ("" binds nothing). Throws std::runtime_error
    // when no pseudo-terminal can be had.
    explicit BaseUnitSim(const std::string& comName = "");
    ~BaseUnitSim();  // stops serving and unbinds the name
    BaseUnitSim(const BaseUnitSim&) = delete;
    BaseUnitSim& operator=(const BaseUnitSim&) = delete;

    const std::string& slavePath() const { return _pty.slavePath(); }
    LineSettings lineSettings() const;

    // The host frames decoded so far, oldest first.
    std::vector<HostCommand> frames() const;
    // Blocks until `count` host frames in all were decoded.
    void waitForFrames(std::size_t count) const;
    // Bytes dropped on the way to a frame that checks.
    std::size_t droppedBytes() const;

    // The answer (bits 31-16) of good acknowledgements; 0 at first.
    void setAckAnswer(std::uint16_t answer);
    // Replaces the word memories of the bases for reads: the word of base
    // `base` at a byte address.
    void setMemoryReader(std::function<std::uint16_t(std::uint8_t base, std::uint16_t address)> r);

    // Word memories, 0 where never written: system 1 a base unit by index,
    // system 0 a probe by index; byte addresses as on the wire.
    std::uint16_t memoryWord(std::uint8_t system, std::uint8_t unit, std::uint16_t address) const;
    void setMemoryWord(std::uint8_t system, std::uint8_t unit, std::uint16_t address,
                       std::uint16_t word);
    // Readings served, in order, to the temperature reads of camera 0 or 1;
    // when none is left the set acknowledgement answer is served.
    void queueTemperatures(unsigned camera, const std::vector<std::uint16_t>& readings);
    std::size_t temperaturesLeft(unsigned camera) const;
    // What a reset packet carries: the version in bits 7-0, the CRC in 23-16;
    // of every unit, or of unit `unit`.
    void setResetAnswer(std::uint8_t version, std::uint8_t crc);
    void setResetAnswer(std::uint8_t unit, std::uint8_t version, std::uint8_t crc);
    // The logical address unit `unit` answers at now.
    std::uint8_t logicalAddress(std::uint8_t unit) const;
    UnitState unitState(std::uint8_t unit) const;
    // The stored-data image of a unit: bytes from address 128, low byte of
    // each word first (an odd count ends on a zero high byte).
    void setStoredData(std::uint8_t unit, const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> storedData(std::uint8_t unit, std::size_t size) const;
    // The probe-side operations received, oldest first, and whether a
    // probe's red or green LED is on.
    std::vector<ProbeOp> probeOps() const;
    bool ledOn(std::uint8_t probe, bool red) const;

    // Probes by index: present (all at first) or not, the address each
    // answers at, a line of its display (12 characters, blanks where
    // nothing is shown) and the decimal point position of its numbers.
    void setProbePresent(std::uint8_t probe, bool present);
    std::uint8_t probeLogicalAddress(std::uint8_t probe) const;
    std::string lcdLine(std::uint8_t probe, std::uint8_t line) const;

    // Packets of the units' own, on the test's request; a probe's come from
    // the address it answers at. A button held down is a press packet
    // repeated by the test.
    void pressButton(std::uint8_t probe, std::uint8_t code);  // type 0, system 0
    void shutDownProbe(std::uint8_t probe);                   // type 31, system 0
    void hardwareReset(std::uint8_t base);                    // type 7, system 1, unit `base`

    // Faults.
    // After `after` more frames answered, `count` frames go unanswered.
    void dropFrames(unsigned count, unsigned after = 0);
    void badAcks(unsigned count);         // acknowledgements of type 8
    void wrongChecksums(unsigned count);  // answer frames with the checksum off by one
    void garbageBeforeNextAnswer(const std::vector<std::uint8_t>& bytes);
    void wrongSideData();                 // the first data byte of the next read on the other side
    void extraDataBytes(unsigned count);  // the next read gets this many bytes more

    // Bytes to the host as they stand (an unsolicited frame, say).
    void sendRaw(const std::vector<std::uint8_t>& bytes);

private:
    void serve();
    void handle(const HostCommand& command, std::vector<std::uint8_t>& out);
    void answerRead(const HostCommand& command, std::uint8_t address, std::uint8_t base,
                    std::uint8_t unit, std::unique_lock<std::mutex>& lock,
                    std::vector<std::uint8_t>& out);
    void acknowledge(const HostCommand& command, std::uint8_t address, std::vector<std::uint8_t>& out);
    void answer(std::uint8_t sender, std::uint8_t system, std::uint32_t packet,
                std::vector<std::uint8_t>& out);
    void writeAll(const std::vector<std::uint8_t>& bytes);
    void unsolicited(std::uint8_t sender, std::uint8_t system, std::uint32_t packet);
    void recordProbeOp(std::uint8_t probe, const HostCommand& command);
    void showOnDisplay(std::uint8_t probe, const HostCommand& command);
    // The probe answering at logical address `address`; 8 for none.
    std::uint8_t probeAt(std::uint8_t address) const;
    void resetProbe(std::uint8_t probe, std::vector<std::uint8_t>& out);
    void recordBaseOp(std::uint8_t unit, const HostCommand& command);
    // The unit answering at logical address `address`; 8 for none.
    std::uint8_t unitAt(std::uint8_t address) const;
    void radioPacket(const HostCommand& command, std::vector<std::uint8_t>& out);
    void resetUnit(std::uint8_t unit, std::vector<std::uint8_t>& out);

    simpty::PseudoTerminal _pty;

    mutable std::mutex _m;
    mutable std::condition_variable _framesChanged;
    std::vector<HostCommand> _frames;
    std::size_t _dropped = 0;
    std::uint16_t _ackAnswer = 0;
    std::function<std::uint16_t(std::uint8_t, std::uint16_t)> _memory;
    std::map<std::uint16_t, std::uint16_t> _words[2][8];  // [system][unit]
    std::deque<std::uint16_t> _temperatures[2];
    std::uint8_t _resetVersion[8] = {}, _resetCrc[8] = {};
    std::uint8_t _logical[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    UnitState _units[8];
    std::vector<ProbeOp> _probeOps;
    bool _redLed[8] = {}, _greenLed[8] = {};
    bool _probePresent[8] = {true, true, true, true, true, true, true, true};
    std::uint8_t _probeLogical[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    std::string _lcd[8][5];
    unsigned _pointPosition[8] = {};
    unsigned _dropFrames = 0, _answerBeforeDrop = 0, _badAcks = 0, _wrongChecksums = 0, _extraData = 0;
    bool _wrongSideData = false;
    std::vector<std::uint8_t> _garbage;
};

}  // namespace basesim
