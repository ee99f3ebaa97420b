#include "devices/dudovoz/ProbeLink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/dudovoz/LinkCodes.h"
#include "devices/dudovoz/ProbeMessage.h"
#include "devices/dudovoz/RadioLink.h"
#include "devices/dudovoz/SerialPort.h"
#include "devices/dudovoz/tests/LinkTestSupport.h"
#include "testing/SerialTestSupport.h"

using namespace dudovoz;
using donglesim::Bytes;
using linktest::kDevicePath;
using linktest::kDongle;
using linktest::kProbe;
using linktest::LinkTest;
using testsupport::Async;

namespace {

// A frame by hand: 7E, length, data, 0xFF - sum.
Bytes handFrame(const Bytes& data)
{
    Bytes f = {0x7E, std::uint8_t(data.size() >> 8), std::uint8_t(data.size())};
    unsigned sum = 0;
    for (auto b : data) {
        f.push_back(b);
        sum += b;
    }
    f.push_back(std::uint8_t(0xFF - sum % 256));
    return f;
}

// A message by hand, checksum computed here.
std::string handMessage(const std::string& text)
{
    unsigned sum = 0;
    for (char c : text) sum += static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r", ~sum & 0xFF);
    return text + tail;
}

}  // namespace

// The frames written for a command, a transmit and a discovery, byte for
// byte; frame ids run 1 to 255 and skip 0.
TEST_F(LinkTest, FramesWrittenEqualFramesByHand)
{
    openWireless(false);
    ASSERT_TRUE(sim.waitForFrames(1));
    EXPECT_EQ(handFrame({0x08, 0x01, 'M', 'Y'}), sim.frames()[0]);

    std::int32_t battery = 0;
    EXPECT_EQ(kUnknownNode, link.batteryStatus(kProbe, battery)) << "not discovered yet";
    std::uint32_t ids[4] = {};
    std::uint32_t count = 0;
    ASSERT_EQ(0, link.nodeList(ids, 4, count));
    EXPECT_EQ(handFrame({0x08, 0x02, 'N', 'D'}), sim.frames()[1]);
    EXPECT_EQ(2u, count);
    EXPECT_EQ(kDongle, ids[0]);
    EXPECT_EQ(kProbe, ids[1]);

    ASSERT_EQ(0, link.batteryStatus(kProbe, battery));
    EXPECT_EQ(80, battery);
    const std::string gb = handMessage(".GB00");
    Bytes transmit = {0x01, 0x03, 0x12, 0x34, 0x00};
    transmit.insert(transmit.end(), gb.begin(), gb.end());
    EXPECT_EQ(handFrame(transmit), sim.frames()[2]);

    // Ids 4 .. 255, then 1 again.
    std::uint32_t version = 0;
    for (int id = 4; id <= 256; ++id) ASSERT_EQ(0, link.radioCommand("VR", version)) << id;
    EXPECT_EQ(0x10A5u, version);
    const auto frames = sim.frames();
    ASSERT_EQ(256u, frames.size());
    EXPECT_EQ(0xFF, frames[254][4]);
    EXPECT_EQ(0x01, frames[255][4]) << "0 is skipped";
}

// A frame whose checksum fails is dropped and the next one read as if
// nothing had happened; garbage between frames is skipped.
TEST_F(LinkTest, BadChecksumFrameDroppedNextDelivered)
{
    openWireless();
    const std::string ev = handMessage("!S100");
    Bytes packet = {0x81, 0x12, 0x34, 40, 0};
    packet.insert(packet.end(), ev.begin(), ev.end());
    Bytes bad = handFrame(packet);
    bad[6] ^= 0x01;  // a payload byte spoilt
    Bytes bytes = bad;
    bytes.insert(bytes.end(), {0x00, 0x55, 0xAA});
    const Bytes good = handFrame(packet);
    bytes.insert(bytes.end(), good.begin(), good.end());
    sim.sendRaw(bytes);
    const LinkEvent e = nextEvent();
    EXPECT_EQ(kShutDownSoon, e.kind);
    EXPECT_EQ(kProbe, e.address);
    EXPECT_EQ(1u, counters(kProbe).messagesReceived);
}

// A frame longer than 78 data bytes is read to its end and checked in full;
// its first 78 bytes are kept and it is reported truncated. The next frame
// follows untouched.
TEST(FrameReaderTest, LongFrameKeptTo78AndReportedTruncated)
{
    testsupport::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    std::unique_ptr<SerialPort> port;
    ASSERT_EQ(0, SerialPort::open(pty.slavePath(), 57600, port));
    Bytes data(90);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i + 1);
    Bytes bytes = handFrame(data);
    Bytes spoilt = handFrame(data);
    spoilt[50] ^= 0x10;  // beyond nothing kept: the sum still decides
    bytes.insert(bytes.begin(), spoilt.begin(), spoilt.end());
    const Bytes next = handFrame({0x89, 0x05, 0x00});
    bytes.insert(bytes.end(), next.begin(), next.end());
    pty.write(bytes);

    FrameReader reader(*port);
    std::uint8_t frame[FrameReader::kMaxFrame + 4] = {};
    std::size_t length = 0;
    EXPECT_EQ(kTruncated, reader.read(frame, length));
    ASSERT_EQ(78u, length);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 78), Bytes(frame, frame + 78));
    EXPECT_EQ(0, reader.read(frame, length));
    EXPECT_EQ(Bytes({0x89, 0x05, 0x00}), Bytes(frame, frame + length));
    port->close();
    EXPECT_EQ(kPortReadFailed, reader.read(frame, length));
}

// The message parser, byte by byte, on texts of the edge cases: what it
// reports at the end of each.
TEST(MessageParserTest, EdgeCases)
{
    const std::string fifty(45, 'a');  // with "+GS00": 50 characters
    struct Case {
        const char* name;
        std::string bytes;
        MessageParser::Result last;
        std::size_t length;  // of a message
        bool checked;
    };
    const Case cases[] = {
        {"checked", handMessage("!BP001,1"), MessageParser::Message, 8, true},
        {"no checksum", "!S100\r", MessageParser::Message, 5, false},
        {"exactly 50 then CR", "+GS00" + fifty + "\r", MessageParser::Message, 50, false},
        {"50 before '*'", "+GS00" + fifty + "*00\r", MessageParser::BadlyFormed, 0, false},
        {"51 characters", "+GS00" + fifty + "b\r", MessageParser::BadlyFormed, 0, false},
        {"bad checksum", "!S100*00\r", MessageParser::ChecksumError, 0, false},
        {"checksum not hexadecimal", "!S100*G0\r", MessageParser::BadlyFormed, 0, false},
        {"CR in the checksum", "!S100*0\r", MessageParser::BadlyFormed, 0, false},
        {"junk after the checksum", "!S100*00x\r", MessageParser::BadlyFormed, 0, false},
        {"noise before", "xyz\r" + handMessage("-GB01"), MessageParser::Message, 5, true},
    };
    for (const Case& c : cases) {
        MessageParser p;
        MessageParser::Result last = MessageParser::Nothing;
        for (char ch : c.bytes) {
            const auto r = p.feed(std::uint8_t(ch));
            if (r != MessageParser::Nothing) last = r;
        }
        EXPECT_EQ(c.last, last) << c.name;
        EXPECT_EQ(MessageParser::Idle, p.state) << c.name;
        if (c.last == MessageParser::Message) {
            EXPECT_EQ(c.length, p.length) << c.name;
            EXPECT_EQ(c.checked, p.checked) << c.name;
        }
    }
    std::size_t at = 5;
    std::int32_t v = 0;
    EXPECT_EQ(0, readParameter("+GP00-1F,a", 10, at, v));
    EXPECT_EQ(-31, v);
    EXPECT_EQ(8u, at);
    at = 5;
    EXPECT_EQ(kBadlyFormed, readParameter("+GP00x", 6, at, v));
    at = 5;
    EXPECT_EQ(kBadlyFormed, readParameter("+GP00", 5, at, v));
}

// Messages from the probe through the link, against the node's counters and
// what the simulated probe received.
TEST_F(LinkTest, ProbeMessagesCountedAndAnswered)
{
    openWireless();
    const std::string fifty(45, 'a');
    struct Case {
        const char* name;
        std::string text;
        std::uint32_t NodeCounters::*counter;
        bool event;
        std::string answer;  // what the probe receives, "" nothing
    };
    const Case cases[] = {
        {"50 before '*'", "+GS00" + fifty + "*00\r", &NodeCounters::badlyFormed, false, ""},
        {"exactly 50 then CR", "+GS00" + fifty + "\r", &NodeCounters::unexpectedAnswers, false, ""},
        {"CR without '*'", "!S100\r", &NodeCounters::eventsPosted, true, ""},
        {"unknown event", handMessage("!ZZ3A"), &NodeCounters::unknownEvents, false, "-ZZ3A"},
        {"unreadable parameter", handMessage("!BL07x"), &NodeCounters::badlyFormed, false, "-BL07"},
        {"missing parameter", handMessage("!BP08"), &NodeCounters::badlyFormed, false, "-BP08"},
        {"sequence not hexadecimal", handMessage("!S1G0"), &NodeCounters::badlyFormed, false, ""},
        {"too short", "!S1\r", &NodeCounters::badlyFormed, false, ""},
        {"bad checksum", "!S100*00\r", &NodeCounters::checksumErrors, false, ""},
        {"a command from the probe", handMessage(".GB00"), &NodeCounters::illegalMessages, false,
         ""},
    };
    std::size_t answers = 0;
    for (const Case& c : cases) {
        const NodeCounters before = counters(kProbe);
        sim.sendText(probe, c.text);
        // A closing event tells that the text was parsed.
        sim.sendText(probe, handMessage("!S200"));
        const LinkEvent first = nextEvent();
        if (c.event) {
            EXPECT_EQ(kShutDownSoon, first.kind) << c.name;
            EXPECT_EQ(kShutDown, nextEvent().kind) << c.name;
        } else {
            EXPECT_EQ(kShutDown, first.kind) << c.name;
        }
        const NodeCounters after = counters(kProbe);
        EXPECT_EQ(before.*c.counter + 1 + (c.counter == &NodeCounters::eventsPosted),
                  after.*c.counter)
            << c.name;
        if (!c.answer.empty()) {
            ASSERT_TRUE(sim.waitForMessages(probe, ++answers)) << c.name;
            const auto m = sim.messages(probe).back();
            EXPECT_EQ(c.answer, m.text) << c.name;
            EXPECT_TRUE(m.checksumGood) << c.name;
            EXPECT_EQ(c.answer.size() + 4, handMessage(c.answer).size()) << "9 characters";
        }
    }
    EXPECT_EQ(answers, sim.messages(probe).size());
}

// Each node numbers its commands 0 to 255, then 0 again.
TEST_F(LinkTest, SequencesWrapPerNode)
{
    openWireless();
    std::int32_t bits = 0;
    for (int i = 0; i < 257; ++i) ASSERT_EQ(0, link.buttonBits(kProbe, bits)) << i;
    const auto m = sim.messages(probe);
    ASSERT_EQ(257u, m.size());
    for (int i = 0; i < 257; ++i) EXPECT_EQ(i % 256, m[std::size_t(i)].sequence()) << i;
    EXPECT_EQ(257u, counters(kProbe).answersMatched);
}

// An answer with an old sequence, or from another node with the right
// letters and sequence, is unexpected and does not end the wait; no answer
// gives -204 after 2000 ms of the clock; a second command meanwhile -202.
TEST_F(LinkTest, UnexpectedAnswersTimeOutAndOneCommandAtATime)
{
    timekeep::ManualClock clock(1000.0);
    const std::size_t other = sim.addProbe(0x2222);
    openWireless();
    // Makes the other node known.
    sim.sendEvent(other, "S1");
    EXPECT_EQ(0x2222u, nextEvent().address);

    sim.wrongSequences(1);
    Async<int> wrongSequence([this] {
        std::int32_t v;
        return link.batteryStatus(kProbe, v);
    });
    ASSERT_TRUE(sim.waitForMessages(probe, 1));
    std::int32_t v = 0;
    EXPECT_EQ(kCommandWaiting, link.buttonBits(kProbe, v));
    // The right letters and sequence, from the other node.
    sim.sendText(other, handMessage("+GB0050"));
    sim.sendEvent(other, "S2");  // parsed behind it
    EXPECT_EQ(kShutDown, nextEvent().kind);
    EXPECT_FALSE(wrongSequence.finished(0));
    testsupport::awaitClockDeadline(3000.0);
    clock.advance(1999.0);
    EXPECT_FALSE(wrongSequence.finished(50));
    clock.advance(1.0);
    EXPECT_EQ(kNoAnswer, wrongSequence.get());
    EXPECT_EQ(1u, counters(kProbe).unexpectedAnswers);
    EXPECT_EQ(1u, counters(kProbe).answerTimeOuts);
    EXPECT_EQ(1u, counters(0x2222).unexpectedAnswers);

    // A negative answer, then all is well again.
    sim.negativeAnswers(1);
    EXPECT_EQ(kNegativeAnswer, link.buttonBits(kProbe, v));
    EXPECT_EQ(0, link.batteryStatus(kProbe, v));
    EXPECT_EQ(80, v);
    EXPECT_EQ(kUnknownNode, link.batteryStatus(0x7777, v));
}

// "GF" answers decode to the probe's memory; a missing digit is -201.
TEST_F(LinkTest, MemoryReadAndWrite)
{
    donglesim::ProbeState p = sim.probe(probe);
    for (std::size_t i = 0; i < p.memory.size(); ++i) p.memory[i] = std::uint8_t(i * 7 + 3);
    sim.setProbe(probe, p);
    openWireless();
    std::uint8_t bytes[12] = {};
    ASSERT_EQ(0, link.readMemory(kProbe, 0x1A0, bytes, 12));
    EXPECT_EQ(Bytes(p.memory.begin() + 0x1A0, p.memory.begin() + 0x1AC), Bytes(bytes, bytes + 12));
    EXPECT_EQ(".GF00", sim.messages(probe).back().text.substr(0, 5));
    EXPECT_EQ("1a0,c", sim.messages(probe).back().body());

    std::uint8_t kept[3] = {1, 2, 3};
    sim.replaceAnswerData("AABBC");
    EXPECT_EQ(kBadlyFormed, link.readMemory(kProbe, 0, kept, 3));
    EXPECT_EQ(Bytes({1, 2, 3}), Bytes(kept, kept + 3)) << "nothing written on failure";
    sim.replaceAnswerData("");
    EXPECT_EQ(kBadlyFormed, link.readMemory(kProbe, 0, kept, 0));

    const std::uint8_t written[4] = {0xDE, 0xAD, 0x00, 0x0F};
    ASSERT_EQ(0, link.writeMemory(kProbe, 0x10, written, 4));
    EXPECT_EQ("10,DEAD000F", sim.messages(probe).back().body());
    EXPECT_EQ(0x0F, sim.probe(probe).memory[0x13]);
    const std::vector<std::uint8_t> many(21, 0x11);
    EXPECT_EQ(kTooLong, link.writeMemory(kProbe, 0, many.data(), many.size()));
}

// An event sent right behind a "GF" answer leaves the bytes read intact: the
// answer is copied before the next message is parsed.
TEST_F(LinkTest, EventBehindAnAnswerLeavesItsData)
{
    donglesim::ProbeState p = sim.probe(probe);
    for (std::size_t i = 0; i < p.memory.size(); ++i) p.memory[i] = std::uint8_t(0xF0 ^ i);
    sim.setProbe(probe, p);
    openWireless();
    for (int round = 0; round < 20; ++round) {
        sim.eventAfterNextAnswer("BP", {1, 0x7FFFFFF});
        std::uint8_t bytes[12] = {};
        ASSERT_EQ(0, link.readMemory(kProbe, 12u * round, bytes, 12)) << round;
        EXPECT_EQ(Bytes(p.memory.begin() + 12 * round, p.memory.begin() + 12 * round + 12),
                  Bytes(bytes, bytes + 12))
            << round;
        const LinkEvent e = nextEvent();
        EXPECT_EQ(kButtonPressed, e.kind);
        EXPECT_EQ(0x7FFFFFF, e.second);
    }
}

// An answer split over two packets, and one behind an event in the same
// packet, end their commands, the event taken first.
TEST_F(LinkTest, AnswersSplitOrBehindAnEventInTheirPacket)
{
    openWireless();
    sim.dropAnswers(2);
    auto battery = [this] {
        std::int32_t v = 0;
        const int r = link.batteryStatus(kProbe, v);
        return r == 0 ? v : r;
    };
    auto answer = [this](const std::string& data) {
        EXPECT_TRUE(sim.waitForMessages(probe, sim.messages(probe).size()));
        char sequence[3];
        std::snprintf(sequence, sizeof sequence, "%02X", sim.messages(probe).back().sequence());
        return handMessage("+GB" + std::string(sequence) + data);
    };
    Async<int> split(battery);
    ASSERT_TRUE(sim.waitForMessages(probe, 1));
    const std::string first = answer("42");
    sim.sendText(probe, first.substr(0, 4));
    sim.sendText(probe, first.substr(4));
    EXPECT_EQ(0x42, split.get());

    Async<int> behind(battery);
    ASSERT_TRUE(sim.waitForMessages(probe, 2));
    sim.sendText(probe, handMessage("!S100") + answer("43"));
    EXPECT_EQ(kShutDownSoon, nextEvent().kind);
    EXPECT_EQ(0x43, behind.get());
    EXPECT_EQ(2u, counters(kProbe).answersMatched);
}

// A packet whose payload is over 50 bytes is dropped and counted badly
// formed; the thread goes on with the next message.
TEST_F(LinkTest, LongPayloadDroppedThreadGoesOn)
{
    openWireless();
    sim.sendPacket(kProbe, Bytes(60, '+'));
    sim.sendEvent(probe, "BL", {0x14});
    const LinkEvent e = nextEvent();
    EXPECT_EQ(kLowBattery, e.kind);
    EXPECT_EQ(0x14, e.first);
    EXPECT_EQ(1u, counters(kProbe).badlyFormed);
    // 64-bit sources are not looked at.
    sim.wideSource(true);
    sim.sendEvent(probe, "S1");
    sim.wideSource(false);
    sim.sendEvent(probe, "S2");
    EXPECT_EQ(kShutDown, nextEvent().kind);
}

// Opening finds the radio module at 57600 baud: the dongle node at its "MY"
// address. An open link gives -207, closing a closed one -208.
TEST_F(LinkTest, OpensWirelessAtTheModuleAddress)
{
    sim.setModule(0x4321, 1, 2);
    bool wired = true;
    std::uint32_t id = 0;
    ASSERT_EQ(0, link.open(kDevicePath, wired, id));
    EXPECT_FALSE(wired);
    EXPECT_EQ(0x4321u, id);
    EXPECT_EQ(57600u, sim.line().baud);
    NodeKind kind = kUnknownKind;
    bool asleep = true;
    ASSERT_EQ(0, link.nodeState(0x4321, kind, asleep));
    EXPECT_EQ(kDongleKind, kind);
    EXPECT_FALSE(asleep);
    EXPECT_EQ(kAlreadyOpen, link.open(kDevicePath, wired, id));
    EXPECT_EQ(0, link.close());
    EXPECT_EQ(kNotOpen, link.close());
    EXPECT_EQ(kPortOpenFailed, link.open("\\\\.\\COM29", wired, id)) << "unbound and absent";
}

// A port without radio module: after 300 ms of the clock the link goes wired
// at 9600 baud and reads the probe's id from its parameter 9.
TEST(LinkWiredTest, SilentRadioAndCabledProbeGiveWiredMode)
{
    donglesim::DongleSim cable(linktest::kComName, donglesim::DongleSim::Mode::Cable);
    timekeep::ManualClock clock(0.0);
    ProbeLink link;
    Async<int> opening([&] {
        bool wired = false;
        std::uint32_t id = 0;
        const int r = link.open(kDevicePath, wired, id);
        EXPECT_TRUE(wired);
        EXPECT_EQ(0x2Au, id);
        return r;
    });
    testsupport::awaitClockDeadline(300.0);
    ASSERT_TRUE(cable.waitForFrames(1)) << "heard at 57600 before the line changes";
    clock.advance(300.0);
    ASSERT_EQ(0, opening.get());
    EXPECT_EQ(9600u, cable.line().baud);
    ASSERT_EQ(1u, cable.frames().size()) << "the MY frame at 57600";
    ASSERT_EQ(1u, cable.messages(0).size());
    EXPECT_EQ(".GP00", cable.messages(0)[0].text.substr(0, 5));
    EXPECT_EQ("9", cable.messages(0)[0].body());

    std::int32_t v = 0;
    EXPECT_EQ(0, link.getParameter(0x2A, 8, v));
    EXPECT_EQ(20, v);
    std::uint32_t ids[1] = {};
    std::uint32_t count = 5;
    EXPECT_EQ(0, link.nodeList(ids, 1, count));
    EXPECT_EQ(1u, count);
    EXPECT_EQ(0x2Au, ids[0]);
    EXPECT_EQ(kTooManyModules, link.nodeList(ids, 0, count));
    std::uint32_t value = 0;
    EXPECT_EQ(kNoRadioModule, link.radioCommand("VR", value));
    cable.sendEvent(0, "BC", {2, 4});
    LinkEvent e;
    ASSERT_EQ(0, link.nextEvent(e));
    EXPECT_EQ(kButtonClicked, e.kind);
    EXPECT_EQ(0x2Au, e.address);
    EXPECT_EQ(2, e.first);
    EXPECT_EQ(4, e.second);
    EXPECT_EQ(0, link.close());
}

// Packets from new 16-bit addresses become probe nodes until the table holds
// 128 nodes; later addresses are ignored.
TEST_F(LinkTest, NewAddressesBecomeProbesUpTo128)
{
    openWireless(false);
    const std::string ev = handMessage("!S100");
    for (std::uint16_t a = 0x3000; a < 0x3000 + 128; ++a)
        sim.sendPacket(a, Bytes(ev.begin(), ev.end()));
    for (int i = 0; i < 127; ++i) EXPECT_EQ(0x3000u + unsigned(i), nextEvent().address) << i;
    sim.sendEvent(probe, "S2");  // the probe is the 129th address
    sim.sendPacket(0x3000, Bytes(ev.begin(), ev.end()));
    EXPECT_EQ(0x3000u, nextEvent().address);
    EXPECT_EQ(128u, link.nodeCount());
    NodeKind kind = kUnknownKind;
    bool asleep = false;
    EXPECT_EQ(0, link.nodeState(0x3005, kind, asleep));
    EXPECT_EQ(kProbeKind, kind);
    EXPECT_EQ(kUnknownNode, link.nodeState(kProbe, kind, asleep));
}

// The event slot holds one event: the next one, and the answers behind it,
// wait until it is taken.
TEST_F(LinkTest, EventSlotBlocksTheNextEvent)
{
    openWireless();
    sim.sendEvent(probe, "BP", {0, 1});
    sim.sendEvent(probe, "BR", {0, 0});
    Async<int> command([this] {
        std::int32_t v;
        return link.batteryStatus(kProbe, v);
    });
    ASSERT_TRUE(sim.waitForMessages(probe, 1));  // answered behind the second event
    EXPECT_FALSE(command.finished(100));
    EXPECT_EQ(1u, counters(kProbe).eventsPosted);
    EXPECT_EQ(kButtonPressed, nextEvent().kind);
    EXPECT_EQ(kButtonReleased, nextEvent().kind);
    EXPECT_EQ(0, command.get());
}

// An unplugged dongle ends both threads: a command waiting for its answer
// and the event reader wake with a failure at once, and the link closes.
TEST_F(LinkTest, HangUpWakesEveryWaiter)
{
    timekeep::ManualClock clock(0.0);
    openWireless();
    sim.dropAnswers(1);
    Async<int> command([this] {
        std::int32_t v;
        return link.batteryStatus(kProbe, v);
    });
    Async<int> events([this] {
        LinkEvent e;
        return link.nextEvent(e);
    });
    ASSERT_TRUE(sim.waitForMessages(probe, 1));
    sim.hangUp();
    EXPECT_EQ(kEventsStopped, events.get());
    EXPECT_EQ(kRadioStopping, command.get());
    std::int32_t v = 0;
    EXPECT_EQ(kRadioStopping, link.getParameter(kProbe, 1, v)) << "no wait for a dead link";
    EXPECT_EQ(0, link.close());
}

// The node list: the dongle first, then the modules found, their kinds from
// their identifiers; a capacity of 0 asks nothing; a full array gives -112
// with what fitted.
TEST_F(LinkTest, NodeListFromTheDiscovery)
{
    sim.addModule(0x0B00, "DONGLE-2", 7);
    sim.addModule(0x0C00, "PROBE-LONG-NAME-HERE", 8);
    sim.addModule(0x0D00, "P", 9, false);  // ends on its first identifier byte
    openWireless(false);
    std::uint32_t ids[8] = {};
    std::uint32_t count = 0;
    EXPECT_EQ(kTooManyModules, link.nodeList(ids, 0, count));
    EXPECT_EQ(1u, sim.frames().size()) << "no exchange";
    ASSERT_EQ(0, link.nodeList(ids, 8, count));
    ASSERT_EQ(5u, count);
    EXPECT_EQ((std::vector<std::uint32_t>{kDongle, kProbe, 0x0B00, 0x0C00, 0x0D00}),
              std::vector<std::uint32_t>(ids, ids + 5));
    const struct {
        std::uint32_t id;
        NodeKind kind;
    } kinds[] = {
        {kProbe, kProbeKind}, {0x0B00, kDongleKind}, {0x0C00, kProbeKind}, {0x0D00, kUnknownKind}};
    for (const auto& k : kinds) {
        NodeKind kind = kDongleKind;
        bool asleep = true;
        ASSERT_EQ(0, link.nodeState(k.id, kind, asleep)) << k.id;
        EXPECT_EQ(k.kind, kind) << k.id;
    }
    std::uint32_t few[3] = {};
    EXPECT_EQ(kTooManyModules, link.nodeList(few, 3, count));
    EXPECT_EQ(3u, count);
    EXPECT_EQ(0x0B00u, few[2]);
}

// The transmit status is learnt with the answer: an answer that comes before
// its status waits for it, a failed status fails the exchange, and a status
// that never comes ends it 3500 ms after the sending.
TEST_F(LinkTest, AnswerBeforeItsTransmitStatusAndNoStatus)
{
    timekeep::ManualClock clock(0.0);
    openWireless();
    sim.setRadioSilent(true);
    const struct {
        const char* name;
        bool answer;
        int status;  // -1: none
        int result;
    } cases[] = {
        {"good status after the answer", true, 0, 0x50},
        {"failed status after the answer", true, 2, kTransmitFailed},
        {"no status", false, -1, kNoRadioResponse},
    };
    std::uint32_t acknowledged = 0, failed = 0, timeOuts = 0;
    std::uint8_t frameId = 0;
    for (const auto& c : cases) {
        const std::size_t before = sim.frames().size();
        Async<int> exchange([this] {
            std::int32_t v = 0;
            const int r = link.batteryStatus(kProbe, v);
            return r == 0 ? v : r;
        });
        ASSERT_TRUE(sim.waitForFrames(before + 1)) << c.name;
        const Bytes request = sim.frames()[before];
        frameId = request[4];
        const std::string sent(request.begin() + 8, request.end() - 1);  // the message
        if (c.answer) {
            const std::string answer = handMessage("+GB" + sent.substr(3, 2) + "0050");
            sim.sendPacket(kProbe, Bytes(answer.begin(), answer.end()));
            EXPECT_FALSE(exchange.finished(50)) << c.name << ": no status yet";
        }
        if (c.status >= 0) {
            sim.sendRaw(handFrame({0x89, frameId, std::uint8_t(c.status)}));
        } else {
            testsupport::awaitClockDeadline(clock.nowMs() + 2000.0);
            clock.advance(2000.0);
            testsupport::awaitClockDeadline(clock.nowMs() + 1500.0);
            clock.advance(1499.0);
            EXPECT_FALSE(exchange.finished(50)) << c.name;
            clock.advance(1.0);
        }
        EXPECT_EQ(c.result, exchange.get()) << c.name;
        RadioCounters r;
        ASSERT_EQ(0, link.takeRadioCounters(r));
        acknowledged += r.acknowledged;
        failed += r.failed;
        timeOuts += r.timeOuts;
    }
    EXPECT_EQ(1u, acknowledged);
    EXPECT_EQ(1u, failed);
    EXPECT_EQ(1u, timeOuts);
    // The status of the request given up is dropped; the radio is free again.
    sim.sendRaw(handFrame({0x89, frameId, 0}));
    sim.setRadioSilent(false);
    std::int32_t v = 0;
    EXPECT_EQ(0, link.batteryStatus(kProbe, v));
    EXPECT_EQ(80, v);
}

// Transmissions the module could not deliver fail as such, and count.
TEST_F(LinkTest, FailedTransmissionAndRadioCounters)
{
    openWireless();
    sim.failTransmits(1);
    std::int32_t v = 0;
    EXPECT_EQ(kTransmitFailed, link.batteryStatus(kProbe, v));
    EXPECT_EQ(0, link.batteryStatus(kProbe, v));
    RadioCounters c;
    ASSERT_EQ(0, link.takeRadioCounters(c));
    EXPECT_EQ(1u, c.failed);
    EXPECT_EQ(1u, c.acknowledged);
    EXPECT_EQ(9u, c.bytesTransmitted);
    EXPECT_EQ(1u, c.receivedPackets);
    ASSERT_EQ(0, link.takeRadioCounters(c));
    EXPECT_EQ(0u, c.acknowledged) << "zeroed when read";
}
