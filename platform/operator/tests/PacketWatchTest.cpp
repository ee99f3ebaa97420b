// What the simulated operator reads of a server's sends: the packets of the
// ids it watches, however the sends cut the stream, each connection apart.

#include "platform/operator/PacketWatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace oper;

namespace {

// "id:arg|arg" for each packet, for comparison.
std::vector<std::string> shown(const std::vector<WatchedPacket>& packets)
{
    std::vector<std::string> out;
    for (const WatchedPacket& p : packets) {
        std::string s = std::to_string(p.id) + ":";
        for (std::size_t i = 0; i < p.args.size(); ++i) s += (i ? "|" : "") + p.args[i];
        out.push_back(s);
    }
    return out;
}

const std::string kStream = "<9,2,0>\r\n"
                            "<36279,1.5,2.5,3.5,0,0,1,0>\r\n"
                            "<56,SIM%2CTIP%3E,3.00000,true,true>\r\n"
                            "<560,x>\r\n"
                            "<11,7,-1>\r\n"
                            "<12>\r\n";
const std::vector<std::string> kWatched = {"9:2|0", "56:SIM,TIP>|3.00000|true|true", "11:7|-1", "12:"};

TEST(PacketWatch, TheWatchedPacketsWhateverTheSendsCutTheStream)
{
    for (std::size_t chunk = 1; chunk <= kStream.size(); ++chunk) {
        SCOPED_TRACE(chunk);
        PacketWatch watch({9, 11, 12, 56});
        for (std::size_t at = 0; at < kStream.size(); at += chunk)
            watch.feed(7, kStream.data() + at, std::min(chunk, kStream.size() - at));
        EXPECT_EQ(shown(watch.take()), kWatched);
        EXPECT_TRUE(watch.take().empty());
    }
}

TEST(PacketWatch, EachConnectionIsAStreamOfItsOwn)
{
    PacketWatch watch({9, 56});
    // Two connections interleaved byte by byte: the same packets, once each.
    for (const char c : std::string("<9,7,0>\r\n<56,A,1,true,true>\r\n")) {
        watch.feed(1, &c, 1);
        watch.feed(2, &c, 1);
    }
    EXPECT_EQ(shown(watch.take()), (std::vector<std::string>{"9:7|0", "9:7|0", "56:A|1|true|true", "56:A|1|true|true"}));
    // A connection that closes in the middle of a packet: its rest is not
    // kept, and a new connection of the same handle starts clean.
    watch.feed(3, "<9,2", 4);
    watch.feed(3, nullptr, 0);
    watch.feed(3, ",0>\r\n<9,1,0>\r\n", 14);
    EXPECT_EQ(shown(watch.take()), (std::vector<std::string>{"9:1|0"}));
}

TEST(PacketWatch, WhatIsNotAPacketIsPassedOver)
{
    PacketWatch watch({9});
    const std::string noise = "garbage <x9,1> <,9> <9a,1>\r\n" + std::string(100000, 'z') + "<9," +
                              std::string(100000, 'y') + ">\r\n<9,3,0>\r\n";
    watch.feed(1, noise.data(), noise.size());
    EXPECT_EQ(shown(watch.take()), (std::vector<std::string>{"9:3|0"}));
}

// The reader is told of the first packet cut since it last took them, once:
// not of a part of one, an unwatched one, a close, nor of the later ones.
TEST(PacketWatch, TheFirstPacketSinceATakeTellsTheReader)
{
    PacketWatch watch({9, 12});
    const struct {
        const char* bytes;
        bool tells;
    } feeds[] = {{"<9,1", false}, {",0>\r\n", true}, {"<9,2,0>\r\n", false}, {"<13,x>\r\n", false}};
    for (const auto& f : feeds)
        EXPECT_EQ(watch.feed(1, f.bytes, std::strlen(f.bytes)), f.tells) << f.bytes;
    EXPECT_EQ(watch.take().size(), 2u);
    EXPECT_FALSE(watch.feed(1, "<560,x>\r\n<12", 12));
    EXPECT_FALSE(watch.feed(1, nullptr, 0));
    EXPECT_FALSE(watch.feed(2, "<12", 3));
    EXPECT_TRUE(watch.feed(2, ">\r\n<9,3,0>", 11));
    EXPECT_FALSE(watch.feed(2, "<12>", 4));
    EXPECT_EQ(shown(watch.take()), (std::vector<std::string>{"12:", "9:3|0", "12:"}));
}

}  // namespace
