/*
 * Plays eight base units and eight probes at the far end of a pseudo-terminal, so that host code
 * can be run without the devices. serve cuts the incoming bytes into frames, and handle records
 * each one, applies it to the simulated memory, display and state, and gathers the answers, which
 * are written after the lock is released. System 1 is the base side and system 0 the probe side;
 * storage goes by unit number, while packets carry the logical address, which a reset can change.
 * Tests call the other public methods to inspect that state or to arrange faults for coming
 * answers. _m guards all of it, and the private helpers expect it to be held.
 */
#include "platform/portlib/sim/BaseUnitSim.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <bitset>
#include <stdexcept>

namespace basesim {

namespace {

log4cplus::Logger simLogger()
{
    return log4cplus::Logger::getInstance("BaseUnitSim");
}

// Base side operations that get no answer: the carrier and modulation
// commands.
bool unanswered(const HostCommand& c)
{
    return c.system == 1 && c.layout == 'C' && (c.op == 48 || c.op == 49 || c.op == 50);
}

// Four tabs of three characters each.
constexpr std::size_t kLcdWidth = 12;

// Three characters of 7 bits, the first lowest; a zero character ends them.
std::string lcdCharacters(std::uint32_t packed)
{
    // 8513 is 65 + 66 * 128 and gives "AB": the third group is zero and ends the text.
    std::string text;
    for (int i = 0; i < 3; ++i) {
        const char c = static_cast<char>((packed >> (7 * i)) & 0x7F);
        if (c == 0) break;
        text += c;
    }
    return text;
}

// A number with `point` decimals.
std::string lcdNumber(std::uint32_t value, unsigned point)
{
    std::string digits = std::to_string(value);
    if (point == 0) return digits;
    // Pads so that a digit stands before the point: 5 with 2 decimals becomes "005" and then
    // "0.05", while 1234 becomes "12.34" without padding.
    if (digits.size() <= point) digits.insert(0, point + 1 - digits.size(), '0');
    digits.insert(digits.size() - point, 1, '.');
    return digits;
}

}  // namespace

BaseUnitSim::BaseUnitSim(const std::string& comName) : _pty("BaseUnitSim", comName)
{
    for (std::uint8_t probe = 0; probe < 8; ++probe) {
        // Word 4 holds the address that a probe takes at its reset, so each probe starts with its
        // own number there.
        _words[0][probe][4] = probe;
        for (auto& line : _lcd[probe]) line.assign(kLcdWidth, ' ');
    }
    // Last, because serve uses the words and display lines filled above.
    _pty.serve([this] { serve(); });
}

BaseUnitSim::~BaseUnitSim()
{
    // Ends serving before the members it uses are destroyed.
    _pty.stop();
}

LineSettings BaseUnitSim::lineSettings() const
{
    return _pty.line();
}

// Gives a copy, which stays as it is while further frames arrive.
std::vector<HostCommand> BaseUnitSim::frames() const
{
    std::lock_guard<std::mutex> lock(_m);
    return _frames;
}

void BaseUnitSim::waitForFrames(std::size_t count) const
{
    std::unique_lock<std::mutex> lock(_m);
    // Has no time limit: if fewer frames ever come, this never returns. Frames that dropFrames
    // leaves unanswered count as well, since handle records them first.
    _framesChanged.wait(lock, [&] { return _frames.size() >= count; });
}

std::size_t BaseUnitSim::droppedBytes() const
{
    std::lock_guard<std::mutex> lock(_m);
    return _dropped;
}

// The value that good acknowledgements carry from now on, except for temperature reads that find a
// queued reading.
void BaseUnitSim::setAckAnswer(std::uint16_t answer)
{
    std::lock_guard<std::mutex> lock(_m);
    _ackAnswer = answer;
}

void BaseUnitSim::setMemoryReader(
    std::function<std::uint16_t(std::uint8_t base, std::uint16_t address)> reader)
{
    // Replaces the stored words for reads of base memory; probe reads and all writes still go to
    // _words. answerRead calls the reader without _m, so it may call this object's methods.
    std::lock_guard<std::mutex> lock(_m);
    _memory = std::move(reader);
}

void BaseUnitSim::dropFrames(unsigned count, unsigned after)
{
    std::lock_guard<std::mutex> lock(_m);
    // count adds to what is left from earlier calls, whereas after replaces the former value.
    // dropFrames(2, 1) handles the next frame as usual and ignores the two behind it.
    _dropFrames += count;
    _answerBeforeDrop = after;
}

void BaseUnitSim::badAcks(unsigned count)
{
    std::lock_guard<std::mutex> lock(_m);
    // Used up one by one by acknowledge; data packets and reset answers do not consume them.
    _badAcks += count;
}

void BaseUnitSim::wrongChecksums(unsigned count)
{
    std::lock_guard<std::mutex> lock(_m);
    // Counts outgoing packets, not commands: a read of two words sends four packets and can use up
    // four.
    _wrongChecksums += count;
}

void BaseUnitSim::garbageBeforeNextAnswer(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(_m);
    // Repeated calls add up, and the whole lot goes out before the next packet of whatever kind,
    // unsolicited ones included.
    _garbage.insert(_garbage.end(), bytes.begin(), bytes.end());
}

void BaseUnitSim::wrongSideData()
{
    std::lock_guard<std::mutex> lock(_m);
    // Spoils the first byte of the next read answer and is then cleared.
    _wrongSideData = true;
}

void BaseUnitSim::extraDataBytes(unsigned count)
{
    std::lock_guard<std::mutex> lock(_m);
    _extraData += count;
}

void BaseUnitSim::sendRaw(const std::vector<std::uint8_t>& bytes)
{
    // Goes to the line unframed, past the arranged faults, and takes no lock.
    writeAll(bytes);
}

void BaseUnitSim::writeAll(const std::vector<std::uint8_t>& bytes)
{
    // A line that is gone takes nothing: answers are lost as on a cut cable.
    _pty.write(bytes.data(), bytes.size());
}

// Reads the master, cuts frames out of the bytes and answers each.
void BaseUnitSim::serve()
{
    // Keeps the start of a frame whose rest has not arrived until a later read completes it.
    std::vector<std::uint8_t> pending;
    while (!_pty.stopping()) {
        std::uint8_t buf[512];
        const std::size_t n = _pty.read(buf, sizeof buf);
        // Nothing came; the loop goes round to ask whether to stop.
        if (n == 0) continue;
        pending.insert(pending.end(), buf, buf + n);
        std::vector<std::uint8_t> out;
        std::size_t at = 0;
        while (pending.size() - at >= kFrameSize) {
            // The start byte is tested first, so decodeFrame is tried just where a frame can
            // begin.
            const auto frame = pending[at] == 0x54 ? decodeFrame(&pending[at]) : std::nullopt;
            if (!frame) {
                // Moves on by one byte and not by a frame, because the true frame may start inside
                // the rejected bytes. Two stray bytes ahead of a good frame count as two dropped,
                // and the frame is still found.
                ++at;
                std::lock_guard<std::mutex> lock(_m);
                ++_dropped;
                continue;
            }
            at += kFrameSize;
            // Answers to all frames of one read collect in out and leave in a single write below.
            handle(classify(*frame), out);
        }
        // Removes what was used or skipped; fewer than kFrameSize bytes remain for the next round.
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
        if (!out.empty()) writeAll(out);
    }
}

void BaseUnitSim::handle(const HostCommand& command, std::vector<std::uint8_t>& out)
{
    LOG4CPLUS_INFO(simLogger(), "host frame " << command.toString());
    std::unique_lock<std::mutex> lock(_m);
    // Recorded before any decision to drop, so waitForFrames also sees the frames that get no
    // answer.
    _frames.push_back(command);
    _framesChanged.notify_all();
    // Every frame uses up this count, whether or not its command is one that gets an answer.
    if (_answerBeforeDrop > 0) {
        --_answerBeforeDrop;
    } else if (_dropFrames > 0) {
        --_dropFrames;
        return;
    }
    const std::bitset<8> mask(command.mask);
    // Comes before the test for a single mask bit, because a radio packet may address several
    // units at once.
    if (command.system == 1 && command.layout == 'E') {
        radioPacket(command, out);
        return;
    }
    // A command to no base or to several ends here: it is recorded but neither applied nor
    // answered.
    if (mask.count() != 1 || unanswered(command)) return;
    std::uint8_t address = 0;
    while (!mask.test(address)) ++address;
    // The unit at that address; the packets it sends carry the address.
    const std::uint8_t base = unitAt(address);
    // 8 stands for "no such unit", as it does for probeAt.
    if (base >= 8) return;
    const bool probeSide = command.system == 0;
    // The unit whose memory a memory packet addresses: the base, or the probe
    // answering at the packet's address (none: the command goes unanswered).
    std::uint8_t unit = base;
    if (probeSide) {
        // The mask names the base that relays, the command's own address the probe behind it. An
        // absent probe leaves the host without an answer.
        unit = probeAt(command.address);
        if (unit >= 8) return;
    }
    if (probeSide && command.layout == 'A') recordProbeOp(unit, command);

    // Reads are answered with data packets in place of an acknowledgement.
    if (command.layout == 'B' && command.read) {
        answerRead(command, address, base, unit, lock, out);
        return;
    }
    if (command.layout == 'B') _words[command.system][unit][command.memoryAddress] = command.data;
    // A reset is answered by the restarted unit's own packet, not by an acknowledgement. An
    // address written to word 4 before takes effect here.
    const bool resetOp = (command.layout == 'C' || command.layout == 'A') && command.op == 65520;
    if (resetOp && !probeSide) {
        resetUnit(base, out);
        return;
    }
    if (resetOp && probeSide) {
        resetProbe(unit, out);
        return;
    }
    if (!probeSide && (command.layout == 'C' || command.layout == 'D')) recordBaseOp(base, command);
    acknowledge(command, address, out);
}

// Called with _m held (through `lock`, which a memory reader set by the test
// is called without): the words read, two data packets each, low byte first.
void BaseUnitSim::answerRead(const HostCommand& command, std::uint8_t address, std::uint8_t base,
                             std::uint8_t unit, std::unique_lock<std::mutex>& lock,
                             std::vector<std::uint8_t>& out)
{
    const bool probeSide = command.system == 0;
    // Copied, as setMemoryReader may replace the reader while it runs without the lock.
    const auto memory = _memory;
    const unsigned extra = _extraData;
    const bool wrongSide = _wrongSideData;
    // Cleared before the lock is first released, so a fault asked for during this read applies to
    // a later one.
    _extraData = 0;
    _wrongSideData = false;
    std::vector<std::uint8_t> bytes;
    // In a read, data holds the number of words wanted.
    for (unsigned w = 0; w < command.data; ++w) {
        // Addresses count bytes, so each word lies 2 further on.
        const auto at = static_cast<std::uint16_t>(command.memoryAddress + 2 * w);
        std::uint16_t word = 0;
        if (memory && !probeSide) {
            // The reader may call back into this object, and _m is not recursive: calling it with
            // the lock held would block for good.
            lock.unlock();
            word = memory(base, at);
            lock.lock();
        } else {
            const auto& words = _words[command.system][unit];
            // Words are keyed by even addresses; the mask clears bit 0, so 0x101 finds the word at
            // 0x100, and also cuts the address to 11 bits.
            const auto it = words.find(static_cast<std::uint16_t>(at & 0x7FE));
            // A word that was never written reads as 0.
            word = it == words.end() ? 0 : it->second;
        }
        // 0x1234 leaves as 0x34 and then 0x12.
        bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    // Sent as ordinary data packets after the wanted ones, so the host sees more bytes than it
    // asked for.
    for (unsigned i = 0; i < extra; ++i) bytes.push_back(0xEE);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t system = (i == 0 && wrongSide)
                                        ? static_cast<std::uint8_t>(command.system ^ 1)
                                        : command.system;
        answer(address, system, replyPacket(address, kData, 0, bytes[i]), out);
    }
}

// Called with _m held: the acknowledgement, bad while bad ones are asked
// for; a temperature read answers the camera's next queued reading.
void BaseUnitSim::acknowledge(const HostCommand& command, std::uint8_t address,
                              std::vector<std::uint8_t>& out)
{
    const bool probeSide = command.system == 0;
    const bool bad = _badAcks > 0;
    if (bad) --_badAcks;
    std::uint16_t reply = _ackAnswer;
    if (!probeSide && command.layout == 'C' && (command.op == 53 || command.op == 54)) {
        // Op 53 reads camera 0 and op 54 camera 1.
        auto& queue = _temperatures[command.op - 53];
        // A bad acknowledgement leaves the reading in the queue, so the host's repeat still gets
        // it. With an empty queue the reply is _ackAnswer.
        if (!bad && !queue.empty()) {
            reply = queue.front();
            queue.pop_front();
        }
    }
    answer(address, command.system,
           replyPacket(address, bad ? kBadAck : kGoodAck, bad ? 0 : reply, 0), out);
}

// Called with _m held.
void BaseUnitSim::recordProbeOp(std::uint8_t probe, const HostCommand& command)
{
    ProbeOp op;
    // The logical address from the command, not the probe number that indexes the other tables.
    op.probe = command.address;
    op.op = command.op;
    op.b = command.b;
    op.c = command.c;
    // The low 21 bits of the packet, which showOnDisplay reads as three characters of 7 bits or as
    // one number.
    op.d = command.packet & 0x1FFFFF;
    _probeOps.push_back(op);
    // The LED op numbers hold for group 3 alone; in the other groups the packet carries display
    // contents.
    if (command.group != 3) {
        showOnDisplay(probe, command);
        return;
    }
    switch (command.op) {
        case 96: _redLed[probe] = true; break;
        case 97: _redLed[probe] = false; break;
        case 98: _greenLed[probe] = true; break;
        case 99: _greenLed[probe] = false; break;
        default: showOnDisplay(probe, command); break;
    }
}

// Called with _m held: the display operations (line in b, tab in c).
void BaseUnitSim::showOnDisplay(std::uint8_t probe, const HostCommand& command)
{
    std::string* lines = _lcd[probe];
    // Tab 2 starts at column 6.
    const std::size_t column = 3u * command.c;
    const std::uint32_t d = command.packet & 0x1FFFFF;
    // Overwrites in place and cuts at the right edge, so a line keeps its 12 characters and what
    // stood behind a shorter text remains.
    auto put = [&](const std::string& text) {
        std::string& line = lines[command.b];
        for (std::size_t i = 0; i < text.size() && column + i < kLcdWidth; ++i)
            line[column + i] = text[i];
    };
    if (command.group == 0) {
        put(lcdCharacters(d));
    } else if (command.group == 1) {
        // Uses the point position set by an earlier command; each probe keeps its own.
        put(lcdNumber(d, _pointPosition[probe]));
    } else if (command.group == 3) {
        // Ops 16 to 18 travel as 0 to 2; the point position as itself plus 3.
        switch (command.op) {
            case 0:  // clear screen
                for (int l = 0; l < 5; ++l) lines[l].assign(kLcdWidth, ' ');
                break;
            case 1:  // clear the line from the tab
                // Replaces as many characters as it removes, so the length stays 12: from tab 2,
                // columns 6 to 11 become blank.
                lines[command.b].replace(column, kLcdWidth - column, kLcdWidth - column, ' ');
                break;
            case 2:  // clear the line before the tab
                // The counterpart: with tab 2, columns 0 to 5 become blank.
                lines[command.b].replace(0, column, column, ' ');
                break;
            case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12:
            case 13: case 14: case 15:
                // A d of 5 gives two decimals to the numbers shown later; numbers already on the
                // display stay as they are.
                _pointPosition[probe] = d - 3;
                break;
            default: break;
        }
    }
}

// Called with _m held.
std::uint8_t BaseUnitSim::probeAt(std::uint8_t address) const
{
    // Absent probes are passed over, so a present one may take an address that an absent one still
    // holds.
    for (std::uint8_t p = 0; p < 8; ++p)
        if (_probePresent[p] && _probeLogical[p] == address) return p;
    return 8;
}

// Called with _m held: the probe restarts at the address of its word 4 when
// that is one, and wakes up from there.
void BaseUnitSim::resetProbe(std::uint8_t probe, std::vector<std::uint8_t>& out)
{
    const auto& words = _words[0][probe];
    const auto it = words.find(4);
    if (it != words.end() && it->second < 8) {
        // An address that another present probe holds is refused and the probe keeps its old one;
        // its own present address is no conflict.
        const std::uint8_t taken = probeAt(static_cast<std::uint8_t>(it->second));
        if (taken >= 8 || taken == probe) _probeLogical[probe] = static_cast<std::uint8_t>(it->second);
    }
    // Read after the change, so the wake-up packet comes from the new address.
    const std::uint8_t address = _probeLogical[probe];
    answer(address, 0, replyPacket(address, kWakeUp, 0, 0), out);
}

void BaseUnitSim::setProbePresent(std::uint8_t probe, bool present)
{
    std::lock_guard<std::mutex> lock(_m);
    // The mask keeps the index within the eight probes: 9 means probe 1. An absent probe keeps its
    // memory, display and address.
    _probePresent[probe & 7] = present;
}

std::uint8_t BaseUnitSim::probeLogicalAddress(std::uint8_t probe) const
{
    std::lock_guard<std::mutex> lock(_m);
    return _probeLogical[probe & 7];
}

std::string BaseUnitSim::lcdLine(std::uint8_t probe, std::uint8_t line) const
{
    std::lock_guard<std::mutex> lock(_m);
    // Lines outside 0 to 4 give an empty string, unlike a blank line, which is twelve spaces.
    return line < 5 ? _lcd[probe & 7][line] : std::string();
}

std::uint16_t BaseUnitSim::memoryWord(std::uint8_t system, std::uint8_t unit,
                                      std::uint16_t address) const
{
    std::lock_guard<std::mutex> lock(_m);
    const auto& words = _words[system & 1][unit & 7];
    const auto it = words.find(static_cast<std::uint16_t>(address & 0x7FE));
    return it == words.end() ? 0 : it->second;
}

void BaseUnitSim::setMemoryWord(std::uint8_t system, std::uint8_t unit, std::uint16_t address,
                                std::uint16_t word)
{
    std::lock_guard<std::mutex> lock(_m);
    // Changes memory only: a new address in word 4 waits for the next reset.
    _words[system & 1][unit & 7][static_cast<std::uint16_t>(address & 0x7FE)] = word;
}

void BaseUnitSim::queueTemperatures(unsigned camera, const std::vector<std::uint16_t>& readings)
{
    std::lock_guard<std::mutex> lock(_m);
    auto& queue = _temperatures[camera & 1];
    // Appended behind the readings not yet fetched; acknowledge takes them from the front.
    queue.insert(queue.end(), readings.begin(), readings.end());
}

std::size_t BaseUnitSim::temperaturesLeft(unsigned camera) const
{
    std::lock_guard<std::mutex> lock(_m);
    return _temperatures[camera & 1].size();
}

void BaseUnitSim::setResetAnswer(std::uint8_t version, std::uint8_t crc)
{
    std::lock_guard<std::mutex> lock(_m);
    // Sets all eight units; the overload with a unit changes one and leaves the others.
    for (int u = 0; u < 8; ++u) {
        _resetVersion[u] = version;
        _resetCrc[u] = crc;
    }
}

void BaseUnitSim::setResetAnswer(std::uint8_t unit, std::uint8_t version, std::uint8_t crc)
{
    std::lock_guard<std::mutex> lock(_m);
    _resetVersion[unit & 7] = version;
    _resetCrc[unit & 7] = crc;
}

std::uint8_t BaseUnitSim::logicalAddress(std::uint8_t unit) const
{
    std::lock_guard<std::mutex> lock(_m);
    return _logical[unit & 7];
}

UnitState BaseUnitSim::unitState(std::uint8_t unit) const
{
    std::lock_guard<std::mutex> lock(_m);
    return _units[unit & 7];
}

void BaseUnitSim::setStoredData(std::uint8_t unit, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(_m);
    auto& words = _words[1][unit & 7];
    // Lays the bytes out from address 128, low byte first: {1, 2, 3} becomes 0x0201 at 128 and
    // 0x0003 at 130, the missing last byte counting as 0.
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const std::uint16_t high = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        words[static_cast<std::uint16_t>((128 + i) & 0x7FE)] =
            static_cast<std::uint16_t>(bytes[i] | high << 8);
    }
}

std::vector<std::uint8_t> BaseUnitSim::storedData(std::uint8_t unit, std::size_t size) const
{
    std::lock_guard<std::mutex> lock(_m);
    const auto& words = _words[1][unit & 7];
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < size; ++i) {
        // Both bytes of a pair find the same word: i = 0 and i = 1 give 128, the even one its low
        // half and the odd one its high half.
        const auto it = words.find(static_cast<std::uint16_t>((128 + i) & 0x7FE));
        const std::uint16_t word = it == words.end() ? 0 : it->second;
        bytes.push_back(static_cast<std::uint8_t>(i % 2 == 0 ? word & 0xFF : word >> 8));
    }
    return bytes;
}

// Called with _m held.
std::uint8_t BaseUnitSim::unitAt(std::uint8_t address) const
{
    // Turns the logical address of a packet into the unit number that indexes the tables; 8 when
    // no unit has that address.
    for (std::uint8_t u = 0; u < 8; ++u)
        if (_logical[u] == address) return u;
    return 8;
}

// Called with _m held.
void BaseUnitSim::recordBaseOp(std::uint8_t unit, const HostCommand& command)
{
    UnitState& u = _units[unit];
    if (command.layout == 'D') {
        // Of the D commands just this one leaves a trace in the state; handle acknowledges the
        // others all the same.
        if (command.op == 16) u.pulseCount = command.argument;
        return;
    }
    switch (command.op) {
        case 0: u.measureMode = false; break;
        case 1: u.measureMode = true; break;
        case 2: u.oneShot = true; break;
        case 3: u.oneShot = false; break;
        // Counted, not flagged, so a test can tell how many triggers came.
        case 4: ++u.triggers; break;
        case 5: u.master = true; break;
        case 6: u.master = false; break;
        case 51: u.camerasOn = false; break;
        case 52: u.camerasOn = true; break;
        default: break;
    }
}

// Called with _m held: the unit restarts, at the logical address its word 4
// names when that is a single bit.
void BaseUnitSim::resetUnit(std::uint8_t unit, std::vector<std::uint8_t>& out)
{
    const auto& words = _words[1][unit];
    const auto it = words.find(4);
    // x & (x - 1) is zero only for a single bit, zero itself being ruled out before. 0x20 passes
    // and gives address 5; 0x30 or 0x100 leaves the address as it was. A probe's word 4, in
    // contrast, holds the plain number.
    if (it != words.end() && it->second != 0 && (it->second & (it->second - 1)) == 0 &&
        it->second < 256) {
        std::uint8_t bit = 0;
        while (!(it->second & (1u << bit))) ++bit;
        _logical[unit] = bit;
    }
    // Taken after the change, so the reset packet already comes from the new address.
    const std::uint8_t address = _logical[unit];
    answer(address, 1, replyPacket(address, kReset, _resetCrc[unit], _resetVersion[unit]), out);
}

// Called with _m held.
void BaseUnitSim::radioPacket(const HostCommand& command, std::vector<std::uint8_t>& out)
{
    for (std::uint8_t u = 0; u < 8; ++u) {
        // A mask of 0x05 reaches the units at logical addresses 0 and 2.
        const bool addressed = (command.mask >> _logical[u]) & 1;
        const auto& words = _words[1][u];
        const auto it = words.find(0);
        const std::uint16_t physical = it == words.end() ? 0 : it->second;
        // Word 0 tells apart units that share a logical address: just those whose word matches
        // data go on. A unit without a stored word 0 counts as 0.
        if (!addressed || physical != command.data) continue;
        // b = 3 and c = 5 store 0x35. The unit then resets, and that reset packet is the only
        // answer a radio packet gets.
        _words[1][u][2] = static_cast<std::uint16_t>((command.b & 15) << 4 | (command.c & 15));
        resetUnit(u, out);
    }
}

std::vector<ProbeOp> BaseUnitSim::probeOps() const
{
    std::lock_guard<std::mutex> lock(_m);
    return _probeOps;
}

bool BaseUnitSim::ledOn(std::uint8_t probe, bool red) const
{
    std::lock_guard<std::mutex> lock(_m);
    return red ? _redLed[probe & 7] : _greenLed[probe & 7];
}

void BaseUnitSim::unsolicited(std::uint8_t sender, std::uint8_t system, std::uint32_t packet)
{
    std::vector<std::uint8_t> out;
    {
        std::lock_guard<std::mutex> lock(_m);
        // Takes the same way as a normal answer, so arranged garbage and wrong checksums apply to
        // these packets too.
        answer(sender, system, packet, out);
    }
    // Outside the lock, so a slow line does not hold up the other methods.
    writeAll(out);
}

void BaseUnitSim::pressButton(std::uint8_t probe, std::uint8_t code)
{
    // Takes and releases _m by itself, as unsolicited does afterwards; neither may be called with
    // the lock held. Presence is not asked, so an absent probe sends as well.
    const std::uint8_t address = probeLogicalAddress(probe);
    unsolicited(address, 0, replyPacket(address, kButton, 0, code));
}

void BaseUnitSim::shutDownProbe(std::uint8_t probe)
{
    const std::uint8_t address = probeLogicalAddress(probe);
    unsolicited(address, 0, replyPacket(address, kShutDown, 0, 0));
}

void BaseUnitSim::hardwareReset(std::uint8_t base)
{
    std::vector<std::uint8_t> out;
    {
        std::lock_guard<std::mutex> lock(_m);
        // The same restart as by command, so an address waiting in word 4 takes effect here too.
        resetUnit(base & 7, out);
    }
    writeAll(out);
}

// Called with _m held.
void BaseUnitSim::answer(std::uint8_t sender, std::uint8_t system, std::uint32_t packet,
                         std::vector<std::uint8_t>& out)
{
    // Garbage goes ahead of the frame and is sent once.
    out.insert(out.end(), _garbage.begin(), _garbage.end());
    _garbage.clear();
    // The frame names its sender by a mask bit: address 3 becomes 0x08. Addresses above 7 would
    // leave no bit in the byte.
    Frame f = encodeFrame(static_cast<std::uint8_t>(1u << sender), system, packet);
    if (_wrongChecksums > 0) {
        --_wrongChecksums;
        // Altered after encoding, so the finished frame no longer agrees with its checksum.
        ++f[9];
    }
    out.insert(out.end(), f.begin(), f.end());
}

}  // namespace basesim
