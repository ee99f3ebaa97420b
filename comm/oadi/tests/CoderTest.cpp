/*
 * Checks a coder's id set and reservation on their own, then its sending through a recording door.
 * The recorded entries show which destination reached the door, and the last test covers a coder
 * that was never attached and one that was removed again.
 */
#include "comm/oadi/Coder.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "comm/oadi/CommDoor.h"
#include "testing/OadiTestSupport.h"
#include "testing/TestSupport.h"

using testsupport::makePacket;
using testsupport::PacketValue;
using testsupport::RecordingCoder;
using testsupport::RecordingDoor;

namespace {

// Coder leaves receivePacket pure virtual, so an empty decoder is needed to create one and test
// the base's own state.
struct PlainCoder : oadi::Coder {
    void receivePacket(const oadi::StPacket&, unsigned int) override {}
};

}  // namespace

TEST(Coder, ReservationAndHandledIds)
{
    PlainCoder coder;
    coder.handle(5);
    coder.handle(5);
    EXPECT_TRUE(coder.handled(5));
    EXPECT_FALSE(coder.handled(6));
    EXPECT_EQ(coder.reservedSockId(), 0xffffu);
    coder.reserveDestSockId(2);
    EXPECT_EQ(coder.reservedSockId(), 2u);
    // Copied while 2 is reserved, so the copy must carry both that reservation and the id set.
    const PlainCoder copy(coder);
    EXPECT_EQ(copy.reservedSockId(), 2u);
    EXPECT_TRUE(copy.handled(5));
    coder.releaseDestSocket();
    EXPECT_EQ(coder.reservedSockId(), 0xffffu);
}

TEST(Coder, SendsThroughItsDoorWithTheDestinationAsTheDoorTakesIt)
{
    auto door = boost::make_shared<RecordingDoor>();
    // The id list is empty because this test only sends and delivers no packet to the coder.
    auto coder = boost::make_shared<RecordingCoder>(std::initializer_list<int>{});
    door->addCoder(coder, door, -1);
    // 0xffff is kNoDestination and must arrive as -1; 0 and 2 must arrive unchanged, since 0 is an
    // ordinary destination.
    coder->sendPacket(makePacket(4, {"a"}), 0xffff);
    coder->sendPacket(makePacket(4), 0);
    coder->sendPacket(makePacket(4), 2);
    ASSERT_EQ(door->sent.size(), 3u);
    EXPECT_EQ(door->sent[0].sockId, -1);
    EXPECT_EQ(door->sent[0].packet, (PacketValue{4, {"a"}}));
    EXPECT_EQ(door->sent[1].sockId, 0);
    EXPECT_EQ(door->sent[2].sockId, 2);

    // The door now answers false, which the coder must hand back. The distinct values 17, 250 and
    // 1 would show up arguments passed in the wrong order.
    door->acknowledge = false;
    EXPECT_FALSE(coder->sendPacketAndWait(makePacket(8), 17, 250, 1));
    EXPECT_EQ(door->lastAck, 17);
    EXPECT_EQ(door->lastTimeout, 250);
    EXPECT_EQ(door->sent.back().sockId, 1);
    // Door and coder own each other by now; without this call neither would be destroyed when the
    // test ends.
    door->removeAllCoders();
}

TEST(Coder, DetachedCoderSendsNothing)
{
    auto door = boost::make_shared<RecordingDoor>();
    auto coder = boost::make_shared<RecordingCoder>(std::initializer_list<int>{3});
    EXPECT_TRUE(testsupport::raises([&] { coder->sendPacket(makePacket(3), 0); },
                                    "_pCommDoor.get() != NULL"));
    door->addCoder(coder, door, -1);
    // Removal must also clear the coder's door pointer, so the sends below fail just as before it
    // was added.
    door->removeCoder(coder, -1);
    EXPECT_TRUE(testsupport::raises([&] { coder->sendPacket(makePacket(3), 0); },
                                    "_pCommDoor.get() != NULL"));
    EXPECT_TRUE(testsupport::raises([&] { coder->sendPacketAndWait(makePacket(3), 4, 10, 0); },
                                    "_pCommDoor.get() != NULL"));
    EXPECT_TRUE(door->sent.empty());
}
