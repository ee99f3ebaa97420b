#include "platform/portlib/sim/dongle/DongleSim.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace donglesim {

namespace {

log4cplus::Logger dongleSimLogger()
{
    return log4cplus::Logger::getInstance("DongleSim");
}

constexpr unsigned kRadioBaud = 57600;
constexpr unsigned kCableBaud = 9600;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::size_t kMaxPayload = 50;

std::string upperHexBytes(const Bytes& bytes, std::size_t from, std::size_t count)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[from + i] >> 4];
        text += kDigits[bytes[from + i] & 0x0F];
    }
    return text;
}

std::string joined(const long* values, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += (i ? "," : "") + lowerHex(values[i]);
    return text;
}

int hexOf(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

DongleSim::DongleSim(const std::string& comName, Mode mode) : _mode(mode), _pty("DongleSim", comName)
{
    if (_mode == Mode::Cable) {
        ProbeState cabled;
        cabled.parameters[9] = 0x2A;
        _probes.push_back(cabled);
        _splitters.emplace_back();
        _messages.emplace_back();
    }
    _pty.serve([this] { serve(); });
}

DongleSim::~DongleSim()
{
    _pty.stop();
}

Line DongleSim::line() const
{
    return _pty.line();
}

void DongleSim::setModule(std::uint16_t address, std::uint16_t firmware, std::uint16_t hardware)
{
    std::lock_guard<std::mutex> lock(_m);
    _my = address;
    _firmware = firmware;
    _hardware = hardware;
}

void DongleSim::setRadioSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(_m);
    _silent = silent;
}

void DongleSim::addModule(std::uint16_t address, const std::string& identifier,
                          std::uint64_t serial, bool terminated)
{
    std::lock_guard<std::mutex> lock(_m);
    _modules.push_back({address, identifier, serial, terminated});
}

std::size_t DongleSim::addProbe(std::uint16_t address, const std::string& identifier)
{
    std::lock_guard<std::mutex> lock(_m);
    ProbeState p;
    p.address = address;
    p.identifier = identifier;
    p.serialNumber = 0x0013A20040000000ull + address;
    p.parameters[9] = address;
    _probes.push_back(p);
    _splitters.emplace_back();
    _messages.emplace_back();
    return _probes.size() - 1;
}

ProbeState DongleSim::probe(std::size_t index) const
{
    std::lock_guard<std::mutex> lock(_m);
    return _probes.at(index);
}

void DongleSim::setProbe(std::size_t index, const ProbeState& state)
{
    std::lock_guard<std::mutex> lock(_m);
    _probes.at(index) = state;
}

bool DongleSim::loadMemory(std::size_t index, const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::lock_guard<std::mutex> lock(_m);
    ProbeState& p = _probes.at(index);
    for (std::size_t i = 0; i < bytes.size() && i < p.memory.size(); ++i) p.memory[i] = bytes[i];
    return true;
}

unsigned DongleSim::sendEvent(std::size_t index, const std::string& letters,
                              const std::vector<long>& parameters)
{
    Bytes out;
    unsigned sequence;
    {
        std::lock_guard<std::mutex> lock(_m);
        ProbeState& p = _probes.at(index);
        sequence = p.eventSequence;
        p.eventSequence = (p.eventSequence + 1) & 0xFF;
        toHost(index,
               encodeMessage('!', letters, sequence, joined(parameters.data(), parameters.size())),
               out);
    }
    writeAll(out);
    return sequence;
}

void DongleSim::sendText(std::size_t index, const std::string& text)
{
    Bytes out;
    {
        std::lock_guard<std::mutex> lock(_m);
        toHost(index, text, out);
    }
    writeAll(out);
}

void DongleSim::sendPacket(std::uint16_t from, const Bytes& payload)
{
    Bytes data(5 + payload.size());
    data[0] = 0x81;
    data[1] = std::uint8_t(from >> 8);
    data[2] = std::uint8_t(from);
    data[3] = 40;  // signal strength; options 0
    std::copy(payload.begin(), payload.end(), data.begin() + 5);
    writeAll(encodeFrame(data));
}

void DongleSim::sendRaw(const Bytes& bytes)
{
    writeAll(bytes);
}

void DongleSim::dropAnswers(unsigned count)
{
    std::lock_guard<std::mutex> lock(_m);
    _drop += count;
}

void DongleSim::negativeAnswers(unsigned count)
{
    std::lock_guard<std::mutex> lock(_m);
    _negative += count;
}

void DongleSim::negativeAnswerTo(const std::string& command)
{
    std::lock_guard<std::mutex> lock(_m);
    _negativeTo = command;
}

void DongleSim::badChecksums(unsigned count)
{
    std::lock_guard<std::mutex> lock(_m);
    _badChecksum += count;
}

void DongleSim::wrongSequences(unsigned count)
{
    std::lock_guard<std::mutex> lock(_m);
    _wrongSequence += count;
}

void DongleSim::replaceAnswerData(const std::string& data)
{
    std::lock_guard<std::mutex> lock(_m);
    _replace = true;
    _replacement = data;
}

void DongleSim::failTransmits(unsigned count, std::uint8_t status)
{
    std::lock_guard<std::mutex> lock(_m);
    _failTransmit += count;
    _failStatus = status;
}

void DongleSim::wideSource(bool on)
{
    std::lock_guard<std::mutex> lock(_m);
    _wide = on;
}

void DongleSim::garbageBeforeNextFrame(const Bytes& bytes)
{
    std::lock_guard<std::mutex> lock(_m);
    _garbage.insert(_garbage.end(), bytes.begin(), bytes.end());
}

void DongleSim::eventAfterNextAnswer(const std::string& letters,
                                     const std::vector<long>& parameters)
{
    std::lock_guard<std::mutex> lock(_m);
    _followingEvent = letters;
    _followingParameters = parameters;
}

void DongleSim::oversizeNextFrame(std::size_t dataBytes)
{
    std::lock_guard<std::mutex> lock(_m);
    _oversize = dataBytes;
}

void DongleSim::hangUp()
{
    _pty.hangUp();
}

void DongleSim::stopHostOutput(bool stopped)
{
    _pty.stopHostOutput(stopped);
}

std::vector<Bytes> DongleSim::frames() const
{
    std::lock_guard<std::mutex> lock(_m);
    return _frames;
}

std::vector<Message> DongleSim::messages(std::size_t index) const
{
    std::lock_guard<std::mutex> lock(_m);
    return _messages.at(index);
}

bool DongleSim::waitForFrames(std::size_t count, int ms) const
{
    std::unique_lock<std::mutex> lock(_m);
    return _changed.wait_for(lock, std::chrono::milliseconds(ms),
                             [&] { return _frames.size() >= count; });
}

bool DongleSim::waitForMessages(std::size_t index, std::size_t count, int ms) const
{
    std::unique_lock<std::mutex> lock(_m);
    return _changed.wait_for(lock, std::chrono::milliseconds(ms),
                             [&] { return _messages.at(index).size() >= count; });
}

std::size_t DongleSim::droppedBytes() const
{
    std::lock_guard<std::mutex> lock(_m);
    return _decoder.droppedBytes();
}

void DongleSim::writeAll(const Bytes& bytes)
{
    _pty.write(bytes.data(), bytes.size());
}

// Reads the master as the host's line is set and answers.
void DongleSim::serve()
{
    while (!_pty.stopping()) {
        std::uint8_t buf[512];
        const std::size_t n = _pty.read(buf, sizeof buf);
        if (n == 0) continue;
        const unsigned baud = _pty.baud();  // the slave's settings, as the bytes came
        Bytes out;
        {
            std::lock_guard<std::mutex> lock(_m);
            if (baud != _lastBaud) {
                _decoder.reset();
                _cable = MessageSplitter();
                _lastBaud = baud;
            }
            if (baud == kRadioBaud) {
                for (const Bytes& frame : _decoder.push(buf, std::size_t(n))) {
                    _frames.push_back(frame);
                    if (_mode == Mode::Radio && !_silent) onFrame(frame, out);
                }
            } else if (baud == kCableBaud && _mode == Mode::Cable) {
                onProbeBytes(0, buf, std::size_t(n), out);
            }
            _changed.notify_all();
        }
        if (!out.empty()) writeAll(out);
    }
}

std::size_t DongleSim::probeAt(std::uint16_t address) const
{
    for (std::size_t i = 0; i < _probes.size(); ++i)
        if (_probes[i].address == address) return i;
    return kNone;
}

// _m held from here on.
void DongleSim::onFrame(const Bytes& frame, Bytes& out)
{
    const Bytes data = frameData(frame);
    if (data.empty()) return;
    auto respond = [&](Bytes response) {
        out.insert(out.end(), _garbage.begin(), _garbage.end());
        _garbage.clear();
        const Bytes f = encodeFrame(response);
        out.insert(out.end(), f.begin(), f.end());
    };
    if (data[0] == 0x08 && data.size() >= 4) {
        const std::uint8_t id = data[1];
        const std::string command(data.begin() + 2, data.begin() + 4);
        auto valueResponse = [&](std::uint16_t value) {
            respond({0x88, id, data[2], data[3], 0, std::uint8_t(value >> 8), std::uint8_t(value)});
        };
        if (command == "MY") {
            valueResponse(_my);
        } else if (command == "VR") {
            valueResponse(_firmware);
        } else if (command == "HV") {
            valueResponse(_hardware);
        } else if (command == "ND") {
            auto describe = [&](std::uint16_t address, std::uint64_t serial, std::uint8_t signal,
                                const std::string& identifier, bool terminated = true) {
                Bytes r = {
                    0x88, id, 'N', 'D', 0, std::uint8_t(address >> 8), std::uint8_t(address)};
                for (int shift = 56; shift >= 0; shift -= 8)
                    r.push_back(std::uint8_t(serial >> shift));
                r.push_back(signal);
                r.insert(r.end(), identifier.begin(), identifier.end());
                if (terminated) r.push_back(0);
                respond(r);
            };
            for (const ProbeState& p : _probes)
                describe(p.address, p.serialNumber, p.signalStrength, p.identifier);
            for (const Module& m : _modules)
                describe(m.address, m.serial, 30, m.identifier, m.terminated);
            respond({0x88, id, 'N', 'D', 0});
        } else {
            respond({0x88, id, data[2], data[3], 2});
        }
        return;
    }
    if (data[0] == 0x01 && data.size() >= 5) {
        const std::uint8_t id = data[1];
        const std::uint16_t destination = std::uint16_t((data[2] << 8) | data[3]);
        if (_failTransmit > 0) {
            --_failTransmit;
            respond({0x89, id, _failStatus});
            return;
        }
        respond({0x89, id, 0});
        const std::size_t index = probeAt(destination);
        if (index != kNone) onProbeBytes(index, data.data() + 5, data.size() - 5, out);
    }
}

void DongleSim::onProbeBytes(std::size_t index, const std::uint8_t* bytes, std::size_t count,
                             Bytes& out)
{
    for (const Message& m : _splitters[index].push(bytes, count)) {
        _messages[index].push_back(m);
        LOG4CPLUS_DEBUG(dongleSimLogger(), "probe " << index << " received " << m.text);
        const std::string answer = answerCommand(index, m);
        if (answer.empty()) continue;
        toHost(index, answer, out);
        if (!_followingEvent.empty()) {
            ProbeState& p = _probes[index];
            toHost(index,
                   encodeMessage('!', _followingEvent, p.eventSequence,
                                 joined(_followingParameters.data(), _followingParameters.size())),
                   out);
            p.eventSequence = (p.eventSequence + 1) & 0xFF;
            _followingEvent.clear();
        }
    }
}

void DongleSim::toHost(std::size_t index, const std::string& text, Bytes& out)
{
    out.insert(out.end(), _garbage.begin(), _garbage.end());
    _garbage.clear();
    if (_mode == Mode::Cable) {
        out.insert(out.end(), text.begin(), text.end());
        return;
    }
    const ProbeState& p = _probes.at(index);
    Bytes data;
    if (_wide) {
        data.push_back(0x80);
        for (int shift = 56; shift >= 0; shift -= 8)
            data.push_back(std::uint8_t(p.serialNumber >> shift));
    } else {
        data = {0x81, std::uint8_t(p.address >> 8), std::uint8_t(p.address)};
    }
    data.push_back(p.signalStrength);
    data.push_back(0);
    // Packets carry at most 50 bytes: a longer text travels in several.
    for (std::size_t at = 0; at < text.size() || at == 0; at += kMaxPayload) {
        Bytes packet = data;
        const std::size_t n = std::min(kMaxPayload, text.size() - at);
        packet.insert(packet.end(), text.begin() + long(at), text.begin() + long(at + n));
        if (_oversize > packet.size()) packet.resize(_oversize, '#');
        _oversize = 0;
        const Bytes f = encodeFrame(packet);
        out.insert(out.end(), f.begin(), f.end());
        if (text.empty()) break;
    }
}

namespace {

// "SF": hexadecimal bytes into the memory from an address; nothing written
// unless all of them fit and are hexadecimal.
bool writeMemory(ProbeState& p, const std::string& body)
{
    const std::size_t comma = body.find(',');
    const auto address = parseNumbers(body.substr(0, comma));
    const std::string hex = comma == std::string::npos ? "" : body.substr(comma + 1);
    bool good = address && address->size() == 1 && (*address)[0] >= 0 && hex.size() % 2 == 0 &&
                std::size_t((*address)[0]) + hex.size() / 2 <= p.memory.size();
    for (std::size_t i = 0; good && i < hex.size(); ++i) good = hexOf(hex[i]) >= 0;
    for (std::size_t i = 0; good && i < hex.size() / 2; ++i)
        p.memory[std::size_t((*address)[0]) + i] =
            std::uint8_t(hexOf(hex[2 * i]) * 16 + hexOf(hex[2 * i + 1]));
    return good;
}

// Does what a probe's command asks: whether the probe takes it, and the
// answer's data.
bool perform(ProbeState& p, const std::string& letters, const std::string& body, std::string& data)
{
    const auto numbers = parseNumbers(body);
    auto number = [&](std::size_t i, long& v) {
        if (!numbers || numbers->size() <= i) return false;
        v = (*numbers)[i];
        return true;
    };
    bool good = true;
    long a = 0, b = 0;
    if (letters == "GB") {
        data = lowerHex(p.battery);
    } else if (letters == "GS") {
        data = lowerHex(long(p.buttonBits));
    } else if (letters == "GP") {
        good = number(0, a) && a >= 0 && a < 10;
        if (good) data = lowerHex(p.parameters[std::size_t(a)]);
    } else if (letters == "SP") {
        good = number(0, a) && number(1, b) && a >= 0 && a < 10;
        if (good) p.parameters[std::size_t(a)] = b;
    } else if (letters == "GV") {
        data = lowerHex(p.hardwareVersion) + "," + lowerHex(p.firmwareVersion);
    } else if (letters == "GC") {
        data = joined(p.capabilities.data(), 6);
    } else if (letters == "GD") {
        data = joined(p.capabilities.data() + 6, 6);
    } else if (letters == "GF") {
        good = number(0, a) && number(1, b) && a >= 0 && b >= 0 &&
               std::size_t(a + b) <= p.memory.size();
        if (good) data = upperHexBytes(p.memory, std::size_t(a), std::size_t(b));
    } else if (letters == "SF") {
        good = writeMemory(p, body);
    } else if (letters == "SZ" || letters == "BS") {
        p.buzzes.push_back(letters + ":" + body);
    } else if (letters == "SN") {
        p.asleep = true;
    } else if (letters == "SD") {
        good = number(0, a);
        if (good) p.attachedTo = a;
    } else {
        good = false;
    }
    return good;
}

}  // namespace

std::string DongleSim::answerCommand(std::size_t index, const Message& m)
{
    if (m.kind() != '.' || !m.hasChecksum || !m.checksumGood || m.sequence() < 0) return "";
    if (_drop > 0) {
        --_drop;
        return "";
    }
    const std::string letters = m.letters();
    std::string data;
    bool good = perform(_probes[index], letters, m.body(), data);
    // The answer, with the faults asked for.
    char kind = good ? '+' : '-';
    if (_negative > 0 || (!_negativeTo.empty() && _negativeTo == letters + " " + m.body())) {
        if (_negative > 0) --_negative;
        else _negativeTo.clear();
        kind = '-';
        good = false;
    }
    unsigned sequence = unsigned(m.sequence());
    if (_wrongSequence > 0) {
        --_wrongSequence;
        sequence = (sequence + 1) & 0xFF;
    }
    if (!good) data.clear();
    if (_replace) {
        _replace = false;
        data = _replacement;
    }
    std::string text = encodeMessage(kind, letters, sequence, data);
    if (_badChecksum > 0) {
        --_badChecksum;
        // The checksum's last digit one off.
        char& last = text[text.size() - 2];
        last = last == '9' ? 'A' : last == 'F' ? '0' : char(last + 1);
    }
    return text;
}

}  // namespace donglesim
