#include "platform/portlib/sim/dongle/DongleSim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/portlib/Rs232.h"
#include "platform/portlib/sim/dongle/DongleCodec.h"
#include "testing/ByteTestValues.h"
#include "testing/SerialTestSupport.h"

using donglesim::Bytes;
using donglesim::DongleSim;
using testsupport::hexBytes;
using testsupport::hexText;

namespace {

// Reads whole frames from the port until `count` came.
std::vector<Bytes> readFrames(Rs232& port, std::size_t count)
{
    donglesim::FrameDecoder decoder;
    std::vector<Bytes> frames;
    while (frames.size() < count) {
        const Bytes b = testsupport::receiveAll(port, 1);
        for (auto& f : decoder.push(b.data(), b.size())) frames.push_back(f);
    }
    return frames;
}

}  // namespace

TEST(DongleCodecTest, FramesAndMessagesByHand)
{
    // "MY" of frame id 1: 0x08 + 0x01 + 'M' + 'Y' = 0xAF, checksum 0x50.
    EXPECT_EQ("7E 00 04 08 01 4D 59 50", hexText(donglesim::encodeFrame({0x08, 0x01, 'M', 'Y'})));
    donglesim::FrameDecoder d;
    const Bytes stream = hexBytes("00 7E 00 04 08 01 4D 59 51 7E 00 02 89 01 75");
    const auto frames = d.push(stream.data(), stream.size());
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ("7E 00 02 89 01 75", hexText(frames[0]));
    EXPECT_EQ(1u, d.droppedBytes());
    EXPECT_EQ(1u, d.badFrames());

    // '.'+'G'+'B'+'0'+'0' = 0x2E+0x47+0x42+0x30+0x30 = 0x117: checksum 0xE8.
    EXPECT_EQ(".GB00*E8\r", donglesim::encodeMessage('.', "GB", 0, ""));
    donglesim::MessageSplitter s;
    const std::string text = "x+GP0A1f*00\r!S1FF\r" + donglesim::encodeMessage('-', "GF", 0x3C, "");
    const auto messages = s.push(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    ASSERT_EQ(3u, messages.size());
    EXPECT_EQ("+GP0A1f", messages[0].text);
    EXPECT_FALSE(messages[0].checksumGood);
    EXPECT_EQ(10, messages[0].sequence());
    EXPECT_FALSE(messages[1].hasChecksum);
    EXPECT_TRUE(messages[2].checksumGood);
    EXPECT_EQ(0x3C, messages[2].sequence());
    EXPECT_EQ((std::vector<long>{-0x1a, 3}), *donglesim::parseNumbers("-1a,3"));
    EXPECT_FALSE(donglesim::parseNumbers("0,,,"));
    EXPECT_FALSE(donglesim::parseNumbers("0102030405060708")) << "wider than 32 bits";
}

// At 57600 baud the radio module answers its commands and relays a probe's
// answer after the transmit status.
TEST(DongleSimTest, RadioModuleAnswersAtItsSpeed)
{
    DongleSim sim("COM8");
    sim.setModule(0x00AB, 0x10A5, 0x1742);
    const std::size_t p = sim.addProbe(0x1234);
    Rs232 port;
    port.openPort("COM8", true);
    port.setSetting(57600, 8, 0, 0);
    testsupport::sendAll(port, donglesim::encodeFrame({0x08, 0x07, 'M', 'Y'}));
    auto frames = readFrames(port, 1);
    EXPECT_EQ("7E 00 07 88 07 4D 59 00 00 AB", hexText(frames[0]).substr(0, 29));

    const std::string gp = donglesim::encodeMessage('.', "GP", 0x11, "9");
    Bytes transmit = {0x01, 0x08, 0x12, 0x34, 0x00};
    transmit.insert(transmit.end(), gp.begin(), gp.end());
    testsupport::sendAll(port, donglesim::encodeFrame(transmit));
    frames = readFrames(port, 2);
    EXPECT_EQ("89 08 00", hexText(donglesim::frameData(frames[0])));
    const Bytes answer = donglesim::frameData(frames[1]);
    EXPECT_EQ("81 12 34", hexText(Bytes(answer.begin(), answer.begin() + 3)));
    EXPECT_EQ(donglesim::encodeMessage('+', "GP", 0x11, "1234"),
              std::string(answer.begin() + 5, answer.end()));
    ASSERT_EQ(1u, sim.messages(p).size());
    EXPECT_EQ(".GP119", sim.messages(p)[0].text);

    testsupport::sendAll(port, donglesim::encodeFrame({0x08, 0x0A, 'V', 'R'}));
    frames = readFrames(port, 1);
    EXPECT_EQ("88 0A 56 52 00 10 A5", hexText(donglesim::frameData(frames[0])));
    EXPECT_EQ(3u, sim.frames().size());
}

// A cabled probe answers at 9600 baud on the line itself, with its own
// checksum; faults spoil the next answers; its events carry its own
// sequence.
TEST(DongleSimTest, CabledProbeAnswersAndFaults)
{
    DongleSim sim("COM8", DongleSim::Mode::Cable);
    Rs232 port;
    port.openPort("COM8", true);
    port.setSetting(9600, 8, 0, 0);
    auto ask = [&](const std::string& message, std::size_t answerSize) {
        testsupport::sendAll(port, Bytes(message.begin(), message.end()));
        const Bytes b = testsupport::receiveAll(port, answerSize);
        return std::string(b.begin(), b.end());
    };
    EXPECT_EQ(donglesim::encodeMessage('+', "GP", 2, "2a"),
              ask(donglesim::encodeMessage('.', "GP", 2, "9"), 11));
    sim.negativeAnswers(1);
    EXPECT_EQ(donglesim::encodeMessage('-', "GB", 3, ""),
              ask(donglesim::encodeMessage('.', "GB", 3, ""), 9));
    sim.wrongSequences(1);
    EXPECT_EQ(donglesim::encodeMessage('+', "SP", 5, ""),
              ask(donglesim::encodeMessage('.', "SP", 4, "1,ff"), 9));
    EXPECT_EQ(0xFF, sim.probe(0).parameters[1]);
    sim.badChecksums(1);
    std::string spoilt = ask(donglesim::encodeMessage('.', "GS", 6, ""), 10);
    EXPECT_NE(donglesim::encodeMessage('+', "GS", 6, "0"), spoilt);
    EXPECT_EQ(donglesim::encodeMessage('+', "GS", 6, "0").substr(0, 7), spoilt.substr(0, 7));
    EXPECT_EQ(donglesim::encodeMessage('-', "XX", 7, ""),
              ask(donglesim::encodeMessage('.', "XX", 7, ""), 9));
    // A refusal for one command: other commands pass, that one is refused once.
    sim.negativeAnswerTo("SP 5,fa");
    EXPECT_EQ(donglesim::encodeMessage('+', "SP", 8, ""),
              ask(donglesim::encodeMessage('.', "SP", 8, "5,fb"), 9));
    EXPECT_EQ(donglesim::encodeMessage('-', "SP", 9, ""),
              ask(donglesim::encodeMessage('.', "SP", 9, "5,fa"), 9));
    EXPECT_EQ(donglesim::encodeMessage('+', "SP", 10, ""),
              ask(donglesim::encodeMessage('.', "SP", 10, "5,fa"), 9));

    sim.sendEvent(0, "BP", {1, 2});
    sim.sendEvent(0, "S1");
    const Bytes events = testsupport::receiveAll(port, 12 + 9);
    EXPECT_EQ(
        donglesim::encodeMessage('!', "BP", 0, "1,2") + donglesim::encodeMessage('!', "S1", 1, ""),
        std::string(events.begin(), events.end()));
    EXPECT_EQ(8u, sim.messages(0).size());
}
