#include "comm/netlink/PacketReader.h"

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <algorithm>
#include <deque>
#include <list>
#include <string>
#include <vector>

#include "comm/oadi/StPacket.h"
#include "platform/timekeep/Clock.h"
#include "testing/OadiTestSupport.h"
#include "testing/TestSupport.h"

using ows::PacketReader;
using testsupport::PacketValue;
using testsupport::valueOf;

namespace {

struct FedReader {
    PacketReader reader{
        PacketReader::LogLevels{log4cplus::DEBUG_LOG_LEVEL, log4cplus::INFO_LOG_LEVEL}};
    std::deque<oadi::StPacket> out;

    void feed(const std::string& bytes, std::size_t piece = std::string::npos)
    {
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            const std::string part = bytes.substr(at, piece);
            reader.append(part.data(), part.size(), out);
        }
    }
    std::vector<int> ids() const
    {
        std::vector<int> v;
        for (const auto& p : out) v.push_back(p.getMsgId());
        return v;
    }
};

constexpr std::size_t kMax = PacketReader::kMaxPendingBytes;

}  // namespace

// The bound holds whatever the pieces: a packet of 1 MiB with its markers
// passes, one byte more is dropped up to the next "<", and the connection
// reads on.
TEST(PacketReader, PacketsLongerThanTheBoundAreDiscarded)
{
    const std::string longest = "<5," + std::string(kMax - 6, 'x') + ">\r\n";
    const std::string tooLong = "<5," + std::string(kMax - 5, 'x') + ">\r\n";
    ASSERT_EQ(longest.size(), kMax);
    for (const std::size_t piece : {std::size_t(511), std::size_t(65536), std::string::npos}) {
        SCOPED_TRACE(piece);
        FedReader fed;
        testsupport::LogCapture log("NetLink");
        fed.feed(longest + tooLong + "tail<7>\r\n", piece);
        EXPECT_EQ(fed.ids(), (std::vector<int>{5, 7}));
        EXPECT_EQ(fed.out.front().getListArgs()->front().size(), kMax - 6);
        EXPECT_EQ(log.messages(log4cplus::ERROR_LOG_LEVEL).size(), 1u);
        EXPECT_EQ(fed.reader.pending(), "");
    }
}

TEST(PacketReader, UnfinishedPacketPastTheBoundIsDiscarded)
{
    timekeep::ManualClock clock;
    FedReader fed;
    testsupport::LogCapture log("NetLink");
    const std::string bytes = "<9," + std::string(kMax - 2, 'y');
    const std::size_t pieces = (bytes.size() + 510) / 511;
    // A second passes before the read ahead of the last (that one discards).
    fed.feed(bytes.substr(0, 511 * (pieces - 2)), 511);
    clock.advance(1000.0);
    fed.feed(bytes.substr(511 * (pieces - 2)), 511);
    EXPECT_TRUE(fed.out.empty());
    EXPECT_EQ(log.messages(log4cplus::ERROR_LOG_LEVEL),
              std::vector<std::string>{"discarding unfinished packet of 1048577 bytes"});
    EXPECT_EQ(fed.reader.pending(), "");
    // Of the many unfinished reads, one warning a second, quoting only the
    // buffer's head, the next one with the count of those left out.
    const auto warnings = log.messages(log4cplus::WARN_LOG_LEVEL);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings.front(), "        EndOfPacketNotFound <9," + std::string(508, 'y'));
    EXPECT_EQ(warnings.back(), "        EndOfPacketNotFound <9," + std::string(1021, 'y') +
                                   "... (1048572 bytes) (" + std::to_string(pieces - 3) +
                                   " like it left out)");
    fed.feed("yyy>\r\n<7,ok>\r\n");
    ASSERT_EQ(fed.ids(), std::vector<int>{7});
    EXPECT_EQ(valueOf(fed.out.front()), (PacketValue{7, {"ok"}}));
}

// Every byte of a read is kept, NUL bytes too, and the packets after one.
TEST(PacketReader, NulBytesAreOrdinaryBytes)
{
    FedReader fed;
    fed.feed(std::string("<5,a\0b>\r\n\0<6>\r\n", 15));
    ASSERT_EQ(fed.ids(), (std::vector<int>{5, 6}));
    EXPECT_EQ(fed.out.front().getListArgs()->front(), std::string("a\0b", 3));
}

// Levels that the logger does not enable write nothing; OFF never writes,
// whatever the logger's level.
TEST(PacketReader, LinesAtLevelsNotEnabledAreNotWritten)
{
    testsupport::LogCapture log("NetLink");
    log4cplus::Logger::getInstance("NetLink").setLogLevel(log4cplus::WARN_LOG_LEVEL);
    PacketReader reader(PacketReader::LogLevels{log4cplus::INFO_LOG_LEVEL, log4cplus::OFF_LOG_LEVEL});
    std::deque<oadi::StPacket> out;
    const std::string packets = "<5,a>\r\n<6>\r\n";
    reader.append(packets.data(), packets.size(), out);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_TRUE(log.snapshot().empty()) << log.snapshot().front().second;
}

// The warning pair of an unfinished read comes once a second; the pair is
// written whole or not at all.
TEST(PacketReader, WarningPairsOfUnfinishedReadsAreLimitedToOneASecond)
{
    timekeep::ManualClock clock;
    FedReader fed;
    testsupport::LogCapture log("NetLink");
    for (int i = 0; i < 50; ++i) {
        fed.feed("<5,ab", 2);
        fed.feed("c>\r\n");
    }
    clock.advance(1000.0);
    fed.feed("<6,x");
    fed.feed(">\r\n");
    EXPECT_EQ(fed.out.size(), 51u);
    EXPECT_EQ(log.messages(log4cplus::WARN_LOG_LEVEL),
              (std::vector<std::string>{"        EndOfPacketNotFound <5",
                                        "        pushing message 5",
                                        "        EndOfPacketNotFound <6,x (149 like it left out)",
                                        "        pushing message 6"}));
}

TEST(PacketReader, LogLinesOfASplitPacket)
{
    FedReader fed;
    testsupport::LogCapture log("NetLink");
    fed.feed("<5,ab");
    fed.feed("c>\r\n<6>\r\n");
    EXPECT_EQ(fed.ids(), (std::vector<int>{5, 6}));
    EXPECT_EQ(log.messages(log4cplus::WARN_LOG_LEVEL),
              (std::vector<std::string>{"        EndOfPacketNotFound <5,ab",
                                        "        pushing message 5"}));
    EXPECT_EQ(log.messages(log4cplus::INFO_LOG_LEVEL),
              std::vector<std::string>{"        pushing message 6"});
    EXPECT_EQ(log.messages(log4cplus::DEBUG_LOG_LEVEL),
              (std::vector<std::string>{"        converting string <5,ab",
                                        "        converting string <5,abc>\r\n<6>\r\n",
                                        "        converting string <6>\r\n"}));
    EXPECT_FALSE(fed.reader.endPending());
}

// With a limit the reader never moves more than it allows, keeps the rest,
// and what comes out, drained between calls, is what comes out without one.
TEST(PacketReader, LimitHoldsTheRestBack)
{
    std::string stream;
    for (int i = 0; i < 40; ++i) stream += "<7," + std::to_string(i) + ">\r\n";
    stream += "<7,bro<8,after-broken>\r\n<9," + std::string(700, 'z') + ">\r\n<7,end>\r\n";
    FedReader unlimited;
    unlimited.feed(stream);
    std::vector<PacketValue> expected;
    for (const auto& p : unlimited.out) expected.push_back(valueOf(p));
    ASSERT_EQ(expected.size(), 43u);

    for (const std::size_t limit : {std::size_t(1), std::size_t(3), std::size_t(50)}) {
        for (const std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(511)}) {
            SCOPED_TRACE(std::to_string(limit) + " " + std::to_string(piece));
            FedReader fed;
            std::vector<PacketValue> got;
            std::size_t most = 0;
            auto drain = [&] {
                most = std::max(most, fed.out.size());
                for (const auto& p : fed.out) got.push_back(valueOf(p));
                fed.out.clear();
            };
            for (std::size_t at = 0; at < stream.size(); at += piece) {
                const std::string part = stream.substr(at, piece);
                fed.reader.append(part.data(), part.size(), fed.out, limit);
                drain();
                while (fed.reader.heldBack()) {
                    fed.reader.append(nullptr, 0, fed.out, limit);
                    drain();
                }
            }
            EXPECT_EQ(got, expected);
            EXPECT_LE(most, limit);
            EXPECT_EQ(fed.reader.pending(), "");
        }
    }

    // Full on entry: nothing moves, every byte stays.
    FedReader full;
    full.reader.append("<1>\r\n", 5, full.out);
    full.reader.append("<2>\r\n<3>\r\n", 10, full.out, 1);
    EXPECT_EQ(full.ids(), std::vector<int>{1});
    EXPECT_TRUE(full.reader.heldBack());
    EXPECT_EQ(full.reader.pending(), "<2>\r\n<3>\r\n");
    full.out.clear();
    full.reader.append(nullptr, 0, full.out, 5);
    EXPECT_EQ(full.ids(), (std::vector<int>{2, 3}));
    EXPECT_FALSE(full.reader.heldBack());
}

// Packets left uncut by the reader and cut later by the delivering side, one
// reused packet and its spare nodes for all, are the packets the reader cuts
// itself, whatever the pieces and limits, and however the queues are handed
// over (taken into an empty queue or behind packets not yet cut).
TEST(PacketReader, DecidedPacketsCutLaterAreThePacketsCutAtOnce)
{
    std::string stream = "junk<5,a%2Cb,%25>\r\n";
    for (int i = 0; i < 30; ++i) stream += "<7," + std::to_string(i) + ",x>\r\n";
    stream += "<7,bro<8,after-broken>\r\n<0,bad-id>\r\n<9," + std::string(700, 'z') +
              ">\r\n<9,short>\r\n<4>\r\n<7,,end,>\r\n";
    FedReader whole;
    whole.feed(stream);
    std::vector<PacketValue> expected;
    for (const auto& p : whole.out) expected.push_back(valueOf(p));
    ASSERT_EQ(expected.size(), 36u);

    for (const std::size_t limit : {std::size_t(1), std::size_t(4), std::size_t(100)}) {
        for (const std::size_t piece : {std::size_t(1), std::size_t(9), std::size_t(4096)}) {
            SCOPED_TRACE(std::to_string(limit) + " " + std::to_string(piece));
            PacketReader reader(
                PacketReader::LogLevels{log4cplus::DEBUG_LOG_LEVEL, log4cplus::INFO_LOG_LEVEL});
            ows::DecidedPackets received, taken;
            std::list<std::string> spare;
            oadi::StPacket packet;
            std::vector<PacketValue> got;
            std::vector<int> ids;
            bool cutOne = false;
            // Every other hand-over leaves a packet behind to be cut later.
            auto deliver = [&] {
                taken.takeFrom(received);
                EXPECT_TRUE(received.empty());
                while (taken.size() > (cutOne ? 0u : 1u)) {
                    ids.push_back(taken.idAt(0));
                    taken.cut(packet, spare);
                    got.push_back(valueOf(packet));
                }
                cutOne = !cutOne;
            };
            for (std::size_t at = 0; at < stream.size(); at += piece) {
                const std::string part = stream.substr(at, piece);
                reader.append(part.data(), part.size(), received, limit);
                EXPECT_LE(received.size(), limit);
                deliver();
                while (reader.heldBack()) {
                    reader.append(nullptr, 0, received, limit);
                    deliver();
                }
            }
            cutOne = true;
            deliver();
            EXPECT_EQ(got, expected);
            for (std::size_t i = 0; i < ids.size() && i < expected.size(); ++i)
                EXPECT_EQ(ids[i], expected[i].id);
            // The long argument's node is not kept for reuse.
            for (const auto& s : spare)
                EXPECT_LE(s.capacity(), ows::DecidedPackets::kSpareTextBytes);
            EXPECT_EQ(reader.pending(), "");
        }
    }

    // A packet dropped uncut leaves the next one at the front.
    PacketReader reader(PacketReader::LogLevels{60000, 60000});
    ows::DecidedPackets q;
    reader.append("<1,a>\r\n<2,b>\r\n", 14, q, 10);
    q.drop();
    oadi::StPacket packet;
    std::list<std::string> spare;
    ASSERT_EQ(q.size(), 1u);
    q.cut(packet, spare);
    EXPECT_EQ(valueOf(packet), (PacketValue{2, {"b"}}));
    EXPECT_TRUE(q.empty());
}
