#include "devices/dudovoz/ProbeLink.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "devices/dudovoz/LinkCodes.h"
#include "devices/dudovoz/SerialPort.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"

namespace dudovoz {

namespace {

struct EventEntry {
    const char* letters;
    EventKind kind;
    int parameters;
};
const EventEntry kEvents[] = {
    {"WU", kWakeUp, 1},         {"S1", kShutDownSoon, 0},  {"S2", kShutDown, 0},
    {"BL", kLowBattery, 1},     {"RG", kRegister, 0},      {"BP", kButtonPressed, 2},
    {"BR", kButtonReleased, 2}, {"BC", kButtonClicked, 2},
};

char upper(char c)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The parameters of an answer's data from `position`, comma-separated.
int readParameters(const char* text, std::size_t length, std::size_t position, std::int32_t* values,
                   std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            if (position >= length || text[position] != ',') return kBadlyFormed;
            ++position;
        }
        if (readParameter(text, length, position, values[i]) != kLinkOk) return kBadlyFormed;
    }
    return kLinkOk;
}

}  // namespace

ProbeLink::ProbeLink() = default;

ProbeLink::~ProbeLink()
{
    if (_open) close();
}

void ProbeLink::clearState()
{
    std::lock_guard<std::mutex> lock(_m);
    _nodes.clear();
    _pending = Pending();
    _event = LinkEvent();
    _handedOn = 0;
    _wired = false;
}

// The values stay: a reader that comes late finds them closed (handles are
// never reused) and fails at once.
void ProbeLink::closeHandles()
{
    for (win::HANDLE h : {_answer, _slotFree, _slotFull, _eventReader, _stop, _receiver})
        if (h) win::CloseHandle(h);
}

int ProbeLink::open(const std::string& path, bool& wired, std::uint32_t& id)
{
    if (_open) return kAlreadyOpen;
    clearState();
    int r = SerialPort::open(path, kRadioBaud, _port);
    if (r != kLinkOk) return r;
    _radio.reset(new (std::nothrow) RadioLink(*_port));
    if (_radio) _radio->setPacketTaker(&ProbeLink::takePacket, this);
    std::uint32_t my = 0;
    r = _radio ? _radio->start() : kPortOpenFailed;
    if (r == kLinkOk) r = _radio->command("MY", 2, my);
    if (r != kLinkOk) {
        // No radio module: the probe is on the cable.
        _radio.reset();
        _port.reset();
        _wired = true;
        {
            std::lock_guard<std::mutex> lock(_m);
            _nodes.add(0, kUnknownKind);
        }
        r = SerialPort::open(path, kWiredBaud, _port);
        if (r != kLinkOk) {
            clearState();
            return r;
        }
    } else {
        std::lock_guard<std::mutex> lock(_m);
        _nodes.add(my, kDongleKind);
    }

    _receiver = nullptr;
    _answer = win::CreateSemaphore(0, 1);
    _slotFree = win::CreateSemaphore(1, 1);
    _slotFull = win::CreateSemaphore(0, 1);
    _eventReader = win::CreateSemaphore(1, 1);
    _stop = win::CreateSemaphore(0, kStopMaximum);
    if (_answer && _slotFree && _slotFull && _eventReader && _stop)
        _receiver = win::CreateThread([this] {
            receiveLoop();
            return win::DWORD(0);
        });
    _open = true;
    if (!_receiver) {
        close();
        return kPortOpenFailed;
    }

    if (_wired) {
        std::int32_t probeId = 0;
        r = getParameter(0, 9, probeId);
        if (r != kLinkOk) {
            close();
            return r;
        }
        std::lock_guard<std::mutex> lock(_m);
        Node& probe = _nodes.at(0);
        probe.address = static_cast<std::uint32_t>(probeId);
        probe.kind = kProbeKind;
        id = probe.address;
    } else {
        id = my;
    }
    wired = _wired;
    return kLinkOk;
}

int ProbeLink::close()
{
    if (!_open) return kNotOpen;
    if (_radio)
        _radio->close();
    else if (_port)
        _port->close();
    if (_stop)
        win::ReleaseSemaphore(_stop, kCloseRelease);  // refused past the maximum: enough left
    if (_receiver) {
        const win::HANDLE both[2] = {_eventReader, _receiver};
        win::WaitForMultipleObjects(2, both, 1, win::INFINITE);
    }
    closeHandles();
    _radio.reset();
    _port.reset();
    clearState();
    _open = false;
    return kLinkOk;
}

// Receiving.

void ProbeLink::receiveLoop()
{
    std::uint8_t bytes[ReceivedPacket::kMaxPayload];
    for (;;) {
        if (_wired) {
            std::size_t count = 0;
            if (_port->read(bytes, sizeof bytes, count) != kLinkOk) break;
            feed(0, bytes, count);
            continue;
        }
        ReceivedPacket packet;
        const int r = _radio->getPacket(packet);
        if (r != kLinkOk && r != kTruncated) break;
        receivePacket(packet, r);
        std::lock_guard<std::mutex> lock(_m);
        --_handedOn;  // fed: the reader thread may feed the next ones itself
    }
    win::ReleaseSemaphore(_stop, kStopRelease);
}

void ProbeLink::receivePacket(const ReceivedPacket& packet, int result)
{
    if (packet.wideSource) return;
    std::size_t slot = 0;
    {
        std::lock_guard<std::mutex> lock(_m);
        Node* node = _nodes.find(packet.source16);
        if (!node) node = _nodes.add(packet.source16, kProbeKind);
        if (!node) return;  // the table is full
        slot = node->slot;
        if (result == kTruncated) {
            // Longer than any message: dropped, the thread goes on.
            node->counters.bytesReceived += static_cast<std::uint32_t>(packet.length);
            ++node->counters.badlyFormed;
            return;
        }
    }
    feed(slot, packet.payload, packet.length);
}

bool ProbeLink::takePacket(void* context, const ReceivedPacket& packet, int result)
{
    ProbeLink& link = *static_cast<ProbeLink*>(context);
    bool answered = false;
    {
        std::lock_guard<std::mutex> lock(link._m);
        Node* node = packet.wideSource ? nullptr : link._nodes.find(packet.source16);
        // Only answers, from a node between messages, after every earlier
        // packet: an event or a command could not be served here, and the
        // order of the node's messages stays.
        const bool answersOnly =
            node && result == kLinkOk && link._handedOn == 0 &&
            node->parser.state == MessageParser::Idle &&
            std::none_of(packet.payload, packet.payload + packet.length, [](std::uint8_t b) {
                return b == std::uint8_t(kEventMark) || b == std::uint8_t(kCommandMark);
            });
        if (!answersOnly) {
            ++link._handedOn;
            return false;
        }
        for (std::size_t i = 0; i < packet.length; ++i) {
            Reaction reaction;
            link.feedByte(*node, packet.payload[i], reaction);
            answered = answered || reaction.answered;
        }
    }
    if (answered) win::ReleaseSemaphore(link._answer, 1);
    return true;
}

void ProbeLink::feedByte(Node& node, std::uint8_t byte, Reaction& reaction)
{
    ++node.counters.bytesReceived;
    switch (node.parser.feed(byte)) {
        case MessageParser::Nothing:
            break;
        case MessageParser::BadlyFormed:
            ++node.counters.badlyFormed;
            break;
        case MessageParser::ChecksumError:
            ++node.counters.checksumErrors;
            break;
        case MessageParser::Message:
            dispatch(node, reaction);
            break;
    }
}

void ProbeLink::feed(std::size_t slot, const std::uint8_t* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        Reaction reaction;
        {
            std::lock_guard<std::mutex> lock(_m);
            feedByte(_nodes.at(slot), bytes[i], reaction);
        }
        // Outside the lock, which the woken caller takes first.
        if (reaction.answered) win::ReleaseSemaphore(_answer, 1);
        if (!reaction.reply.empty()) sendToNode(reaction.address, reaction.reply);
        if (reaction.post) postEvent(reaction.event);
    }
}

void ProbeLink::dispatch(Node& node, Reaction& reaction)
{
    ++node.counters.messagesReceived;
    const MessageParser& p = node.parser;
    if (p.length < 5) {
        ++node.counters.badlyFormed;
        return;
    }
    switch (p.buffer[0]) {
        case kEventMark:
            dispatchEvent(node, reaction);
            return;
        case kPositiveMark:
        case kNegativeMark: {
            std::uint8_t sequence = 0;
            if (!readSequence(p.buffer, p.length, sequence)) {
                ++node.counters.badlyFormed;
                return;
            }
            if (_pending.waiting && _pending.slot == node.slot && _pending.sequence == sequence &&
                _pending.letters[0] == upper(p.buffer[1]) &&
                _pending.letters[1] == upper(p.buffer[2])) {
                ++node.counters.answersMatched;
                // The caller reads this copy: the node's buffer takes the next message.
                std::memcpy(_pending.answer, p.buffer, p.length);
                _pending.length = p.length;
                _pending.waiting = false;
                reaction.answered = true;
            } else {
                ++node.counters.unexpectedAnswers;
            }
            return;
        }
        default:  // a command from the probe
            ++node.counters.illegalMessages;
            return;
    }
}

void ProbeLink::dispatchEvent(Node& node, Reaction& reaction)
{
    const MessageParser& p = node.parser;
    std::uint8_t sequence = 0;
    if (!readSequence(p.buffer, p.length, sequence)) {
        ++node.counters.badlyFormed;
        return;
    }
    const char letters[2] = {upper(p.buffer[1]), upper(p.buffer[2])};
    const EventEntry* entry = nullptr;
    for (const EventEntry& e : kEvents)
        if (e.letters[0] == letters[0] && e.letters[1] == letters[1]) entry = &e;
    std::int32_t values[2] = {0, 0};
    bool refuse = false;
    if (!entry) {
        ++node.counters.unknownEvents;
        refuse = true;
    } else if (entry->parameters > 0 && readParameters(p.buffer, p.length, 5, values,
                                                       std::size_t(entry->parameters)) != kLinkOk) {
        ++node.counters.badlyFormed;
        refuse = true;
    }
    if (refuse) {
        // '-', the event's letters, its sequence: 9 characters with '*', checksum and CR.
        const char received[2] = {p.buffer[1], p.buffer[2]};
        reaction.reply = composeMessage(kNegativeMark, received, sequence, "");
        reaction.address = node.address;
        ++node.counters.messagesSent;
        node.counters.bytesSent += static_cast<std::uint32_t>(reaction.reply.size());
        return;
    }
    reaction.post = true;
    reaction.event.kind = entry->kind;
    reaction.event.address = node.address;
    reaction.event.first = values[0];
    reaction.event.second = values[1];
}

void ProbeLink::postEvent(const LinkEvent& event)
{
    const win::HANDLE waits[2] = {_stop, _slotFree};
    if (win::WaitForMultipleObjects(2, waits, 0, win::INFINITE) != win::WAIT_OBJECT_0 + 1) return;
    {
        std::lock_guard<std::mutex> lock(_m);
        _event = event;
        if (Node* node = _nodes.find(event.address)) ++node->counters.eventsPosted;
    }
    win::ReleaseSemaphore(_slotFull, 1);
}

int ProbeLink::nextEvent(LinkEvent& event)
{
    // The stop too: a reader that arrives while the link closes must not wait
    // for a semaphore that the closing has taken.
    const win::HANDLE enter[2] = {_stop, _eventReader};
    if (!_open || win::WaitForMultipleObjects(2, enter, 0, win::INFINITE) != win::WAIT_OBJECT_0 + 1)
        return kEventsStopped;
    const win::HANDLE waits[2] = {_stop, _slotFull};
    int result = kEventsStopped;
    if (win::WaitForMultipleObjects(2, waits, 0, win::INFINITE) == win::WAIT_OBJECT_0 + 1) {
        {
            std::lock_guard<std::mutex> lock(_m);
            event = _event;
        }
        win::ReleaseSemaphore(_slotFree, 1);
        result = kLinkOk;
    }
    win::ReleaseSemaphore(_eventReader, 1);
    return result;
}

// Sending.

int ProbeLink::sendToNode(std::uint32_t address, const std::string& message)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(message.data());
    if (_wired) {
        _port->write(bytes, message.size());
        return kLinkOk;
    }
    return _radio->transmit(static_cast<std::uint16_t>(address), bytes, message.size());
}

int ProbeLink::exchange(std::uint32_t id, const char* letters, const std::string& data,
                        std::string& answer)
{
    if (!_open) return kNotOpen;
    std::string message;
    std::uint32_t address = 0;
    std::size_t slot = 0;
    {
        std::lock_guard<std::mutex> lock(_m);
        Node* node = _nodes.find(id);
        if (!node) return kUnknownNode;
        if (_pending.waiting) return kCommandWaiting;
        if (data.size() + 9 > kMaxMessage) return kTooLong;
        _pending = Pending();
        _pending.slot = node->slot;
        _pending.sequence = node->sequence;
        _pending.letters[0] = letters[0];
        _pending.letters[1] = letters[1];
        _pending.waiting = true;
        message = composeMessage(kCommandMark, letters, node->sequence++, data);
        address = node->address;
        slot = node->slot;
    }
    win::WaitForSingleObject(_answer, 0);  // a stale answer signal
    return _wired ? awaitWired(slot, message, answer) : awaitWireless(slot, address, message, answer);
}

int ProbeLink::awaitWired(std::size_t slot, const std::string& message, std::string& answer)
{
    _port->write(reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
    countSent(slot, message);
    const win::HANDLE waits[2] = {_answer, _stop};
    // The answer is signalled after the lock is let go: a signal left by an
    // earlier command whose caller gave up finds this one still waiting.
    timekeep::Clock& clock = timekeep::Clock::instance();
    const timekeep::Duration deadline = clock.now() + timekeep::fromMs(kAnswerTimeoutMs);
    win::DWORD r = win::WAIT_TIMEOUT;
    for (;;) {
        const double left = timekeep::toMs(deadline - clock.now());
        r = win::WaitForMultipleObjects(2, waits, 0, left <= 0 ? 0 : win::DWORD(std::ceil(left)));
        if (r != win::WAIT_OBJECT_0) break;
        std::lock_guard<std::mutex> lock(_m);
        if (!_pending.waiting) break;
    }
    if (r == win::WAIT_TIMEOUT) return answerTimedOut(slot);
    if (r != win::WAIT_OBJECT_0) return endPending(kRadioStopping);  // the link stopped
    return takeAnswer(answer);
}

// The transmit status is learnt with the answer: the caller is woken by a
// failed status, by a good one only when its answer came first or its wait
// for the answer outlasts the status's own.
int ProbeLink::awaitWireless(std::size_t slot, std::uint32_t address, const std::string& message,
                             std::string& answer)
{
    SentFrame sent;
    int status = _radio->startTransmit(static_cast<std::uint16_t>(address),
                                       reinterpret_cast<const std::uint8_t*>(message.data()),
                                       message.size(), sent);
    if (status != kLinkOk) return endPending(status);
    timekeep::Clock& clock = timekeep::Clock::instance();
    const timekeep::Duration start = clock.now();
    const win::HANDLE waits[3] = {_answer, _stop, _radio->statusSignal()};
    bool signalled = false;  // a good status wakes this caller too
    status = RadioLink::kStatusPending;
    for (;;) {
        bool answered = false;
        {
            std::lock_guard<std::mutex> lock(_m);
            answered = !_pending.waiting;
        }
        if (status == RadioLink::kStatusPending) {
            signalled = signalled || answered;
            status = _radio->sentStatus(sent, signalled);
            if (status == kLinkOk) countSent(slot, message);
        }
        if (status != kLinkOk && status != RadioLink::kStatusPending) return endPending(status);
        if (answered && status == kLinkOk) return takeAnswer(answer);
        // The answer's time runs from the sending, and again from a status
        // that came later than that; the status's own is longer.
        const timekeep::Duration answerDeadline = start + timekeep::fromMs(kAnswerTimeoutMs);
        const timekeep::Duration deadline =
            status == kLinkOk && sent.at > answerDeadline
                ? sent.at + timekeep::fromMs(kAnswerTimeoutMs)
            : status == kLinkOk || !signalled
                ? answerDeadline
                : start + timekeep::fromMs(RadioLink::kTransmitTimeoutMs);
        const double left = timekeep::toMs(deadline - clock.now());
        if (left <= 0) {
            if (status == kLinkOk) return answerTimedOut(slot);
            if (!signalled) {
                signalled = true;
                continue;
            }
            status = _radio->abandonTransmit(sent, true);
            if (status == kLinkOk) countSent(slot, message);
            if (status != kLinkOk) return endPending(status);
            continue;
        }
        const win::DWORD r = win::WaitForMultipleObjects(status == kLinkOk ? 2 : 3, waits, 0,
                                                         win::DWORD(std::ceil(left)));
        if (r == win::WAIT_OBJECT_0 + 1) {  // the link stopped
            _radio->abandonTransmit(sent, false);
            return endPending(kRadioStopping);
        }
    }
}

void ProbeLink::countSent(std::size_t slot, const std::string& message)
{
    std::lock_guard<std::mutex> lock(_m);
    Node& node = _nodes.at(slot);
    node.counters.bytesSent += static_cast<std::uint32_t>(message.size());
    ++node.counters.messagesSent;
}

int ProbeLink::endPending(int result)
{
    std::lock_guard<std::mutex> lock(_m);
    _pending.waiting = false;
    return result;
}

int ProbeLink::answerTimedOut(std::size_t slot)
{
    std::lock_guard<std::mutex> lock(_m);
    _pending.waiting = false;
    ++_nodes.at(slot).counters.answerTimeOuts;
    return kNoAnswer;
}

int ProbeLink::takeAnswer(std::string& answer)
{
    std::lock_guard<std::mutex> lock(_m);
    _pending.waiting = false;
    answer.assign(_pending.answer + 5, _pending.length - 5);
    return _pending.answer[0] == kPositiveMark ? kLinkOk : kNegativeAnswer;
}

namespace {

int firstParameter(const std::string& data, std::int32_t& value)
{
    std::int32_t v = 0;
    if (readParameters(data.data(), data.size(), 0, &v, 1) != kLinkOk) return kBadlyFormed;
    value = v;
    return kLinkOk;
}

}  // namespace

int ProbeLink::batteryStatus(std::uint32_t id, std::int32_t& value)
{
    std::string data;
    const int r = exchange(id, "GB", "", data);
    return r != kLinkOk ? r : firstParameter(data, value);
}

int ProbeLink::buttonBits(std::uint32_t id, std::int32_t& bits)
{
    std::string data;
    const int r = exchange(id, "GS", "", data);
    return r != kLinkOk ? r : firstParameter(data, bits);
}

int ProbeLink::getParameter(std::uint32_t id, unsigned index, std::int32_t& value)
{
    std::string data;
    const int r = exchange(id, "GP", hexNumber(index), data);
    return r != kLinkOk ? r : firstParameter(data, value);
}

int ProbeLink::setParameter(std::uint32_t id, unsigned index, std::uint32_t value)
{
    std::string data;
    return exchange(id, "SP", hexNumber(index) + "," + hexNumber(value), data);
}

int ProbeLink::versions(std::uint32_t id, std::int32_t& hardware, std::int32_t& firmware)
{
    std::string data;
    const int r = exchange(id, "GV", "", data);
    if (r != kLinkOk) return r;
    std::int32_t v[2];
    if (readParameters(data.data(), data.size(), 0, v, 2) != kLinkOk) return kBadlyFormed;
    hardware = v[0];
    firmware = v[1];
    return kLinkOk;
}

int ProbeLink::capabilities(std::uint32_t id, std::uint32_t (&values)[kCapabilityCount])
{
    {
        std::lock_guard<std::mutex> lock(_m);
        Node* node = _nodes.find(id);
        if (!node) return kUnknownNode;
        if (node->capabilitiesValid) {
            for (std::size_t i = 0; i < kCapabilityCount; ++i) values[i] = node->capabilities[i];
            return kLinkOk;
        }
    }
    std::int32_t read[kCapabilityCount];
    const char* commands[2] = {"GC", "GD"};
    for (int half = 0; half < 2; ++half) {
        std::string data;
        const int r = exchange(id, commands[half], "", data);
        if (r != kLinkOk) return r;
        if (readParameters(data.data(), data.size(), 0, read + 6 * half, 6) != kLinkOk)
            return kBadlyFormed;
    }
    std::lock_guard<std::mutex> lock(_m);
    Node* node = _nodes.find(id);
    if (!node) return kUnknownNode;
    for (std::size_t i = 0; i < kCapabilityCount; ++i) {
        node->capabilities[i] = static_cast<std::uint32_t>(read[i]);
        values[i] = node->capabilities[i];
    }
    node->capabilitiesValid = true;
    return kLinkOk;
}

int ProbeLink::readMemory(std::uint32_t id, std::uint32_t address, std::uint8_t* bytes,
                          std::size_t count)
{
    std::string data;
    const int r =
        exchange(id, "GF", hexNumber(address) + "," + hexNumber(std::uint32_t(count)), data);
    if (r != kLinkOk) return r;
    if (data.empty()) return kBadlyFormed;
    std::vector<std::uint8_t> read(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (2 * i + 1 >= data.size()) return kBadlyFormed;
        const int high = hexDigit(data[2 * i]), low = hexDigit(data[2 * i + 1]);
        if (high < 0 || low < 0) return kBadlyFormed;
        read[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    if (count) std::memcpy(bytes, read.data(), count);
    return kLinkOk;
}

int ProbeLink::writeMemory(std::uint32_t id, std::uint32_t address, const std::uint8_t* bytes,
                           std::size_t count)
{
    std::string text = hexNumber(address) + ",";
    for (std::size_t i = 0; i < count; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        text += pair;
    }
    if (text.size() > kMaxMemoryData) return kTooLong;
    std::string data;
    return exchange(id, "SF", text, data);
}

int ProbeLink::buzz(std::uint32_t id, const BuzzPrms& b)
{
    std::string data;
    return exchange(
        id, "SZ",
        "1," + hexNumber(b.frequency) + "," + hexNumber(b.intensity) + "," + hexNumber(b.duration),
        data);
}

int ProbeLink::stopBuzz(std::uint32_t id)
{
    std::string data;
    return exchange(id, "SZ", "0,,,", data);
}

int ProbeLink::buzzSequence(std::uint32_t id, const BuzzPrms* buzzes, std::size_t count)
{
    if (count > kMaxBuzzes) return kTooLong;
    std::string text = hexNumber(std::uint32_t(count));
    for (std::size_t i = 0; i < count; ++i)
        text += "," + hexNumber(buzzes[i].frequency) + "," + hexNumber(buzzes[i].intensity) + "," +
                hexNumber(buzzes[i].duration);
    std::string data;
    return exchange(id, "BS", text, data);
}

int ProbeLink::shutDown(std::uint32_t id)
{
    std::string data;
    return exchange(id, "SN", "", data);
}

int ProbeLink::attach(std::uint32_t id, std::uint32_t dongleAddress)
{
    std::string data;
    return exchange(id, "SD", hexNumber(dongleAddress), data);
}

// The table.

int ProbeLink::nodeState(std::uint32_t id, NodeKind& kind, bool& asleep)
{
    std::lock_guard<std::mutex> lock(_m);
    Node* node = _open ? _nodes.find(id) : nullptr;
    if (!node) return kUnknownNode;
    kind = node->kind;
    asleep = node->asleep;
    return kLinkOk;
}

int ProbeLink::setAsleep(std::uint32_t id, bool asleep)
{
    std::lock_guard<std::mutex> lock(_m);
    Node* node = _open ? _nodes.find(id) : nullptr;
    if (!node) return kUnknownNode;
    node->asleep = asleep;
    return kLinkOk;
}

int ProbeLink::nodeCounters(std::uint32_t id, NodeCounters& counters, bool reset)
{
    std::lock_guard<std::mutex> lock(_m);
    Node* node = _open ? _nodes.find(id) : nullptr;
    if (!node) return kUnknownNode;
    counters = node->counters;
    if (reset) {
        NodeCounters kept;
        kept.bytesReceived = node->counters.bytesReceived;
        kept.bytesSent = node->counters.bytesSent;
        kept.eventsPosted = node->counters.eventsPosted;
        kept.answersMatched = node->counters.answersMatched;
        node->counters = kept;
    }
    return kLinkOk;
}

std::size_t ProbeLink::nodeCount()
{
    std::lock_guard<std::mutex> lock(_m);
    return _nodes.size();
}

int ProbeLink::nodeList(std::uint32_t* ids, std::uint32_t capacity, std::uint32_t& count)
{
    if (!_open) return kNotOpen;
    // No room even for the dongle: nothing is asked.
    if (capacity == 0) {
        count = 0;
        return kTooManyModules;
    }
    if (_wired) {
        std::lock_guard<std::mutex> lock(_m);
        ids[0] = _nodes.at(0).address;
        count = 1;
        return kLinkOk;
    }
    const std::uint64_t bytes = std::uint64_t(capacity) * sizeof(DiscoveredModule);
    if (bytes > SIZE_MAX) return kNoMemory;
    std::unique_ptr<DiscoveredModule[]> records(new (std::nothrow) DiscoveredModule[capacity]);
    if (!records) return kNoMemory;
    std::uint32_t filled = 0;
    const int r = _radio->discover(records.get(), capacity - 1, filled);
    std::lock_guard<std::mutex> lock(_m);
    ids[0] = _nodes.at(0).address;
    count = 1;
    if (r != kLinkOk && r != kTooManyModules) return r;
    for (std::uint32_t i = 0; i < filled; ++i) {
        const DiscoveredModule& m = records[i];
        ids[1 + i] = m.address;
        if (!_nodes.find(m.address)) {
            const NodeKind kind = std::strncmp(m.identifier, "PROBE", 5) == 0    ? kProbeKind
                                  : std::strncmp(m.identifier, "DONGLE", 6) == 0 ? kDongleKind
                                                                                 : kUnknownKind;
            _nodes.add(m.address, kind);
        }
    }
    count = 1 + filled;
    return r;
}

int ProbeLink::radioCommand(const char* letters, std::uint32_t& value)
{
    if (!_open) return kNotOpen;
    if (_wired) return kNoRadioModule;
    return _radio->command(letters, 2, value);
}

int ProbeLink::takeRadioCounters(RadioCounters& counters)
{
    if (!_open) return kNotOpen;
    if (_wired) return kNoRadioModule;
    counters = _radio->takeCounters();
    return kLinkOk;
}

}  // namespace dudovoz
