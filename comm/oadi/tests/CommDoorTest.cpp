/*
 * Checks how a door passes received packets to its registered coders when several accept the same
 * id, when decoding throws and when coders are removed during a decode. The fixture gives a test
 * its own door, to which coders that record their packets are added. Packets enter through
 * receivePacket, and the outcome is read from the coders' counts or from the captured "Oadi" log.
 */
#include "comm/oadi/CommDoor.h"

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <boost/make_shared.hpp>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "testing/OadiTestSupport.h"
#include "testing/TestSupport.h"

using testsupport::makePacket;
using testsupport::PacketValue;
using testsupport::RecordingCoder;
using testsupport::RecordingDoor;

namespace {

using CoderPtr = boost::shared_ptr<RecordingCoder>;

CoderPtr newCoder(std::initializer_list<int> ids)
{
    return boost::make_shared<RecordingCoder>(ids);
}

struct DoorFixture : ::testing::Test {
    boost::shared_ptr<RecordingDoor> door = boost::make_shared<RecordingDoor>();
    // addCoder is handed the door's own shared pointer; if a coder keeps it, door and coder hold
    // each other alive until the coders are removed.
    ~DoorFixture() override { door->removeAllCoders(); }
};

}  // namespace

using CommDoorTest = DoorFixture;

TEST_F(CommDoorTest, PacketsGoToTheFirstCoderInOwnerOrder)
{
    std::vector<CoderPtr> coders;
    for (int i = 0; i < 6; ++i) coders.push_back(newCoder({5}));
    for (const auto& c : coders) door->addCoder(c, door, -1);
    door->addCoder(coders[2], door, -1);  // twice: once in the set

    // The owner order, worked out apart from the dispatcher.
    std::set<CoderPtr, boost::owner_less<CoderPtr>> order(coders.begin(), coders.end());
    // owner_less compares control blocks, not insertion order, so the expected receiver may be any
    // one of the six coders.
    const CoderPtr first = *order.begin();
    for (int i = 0; i < 3; ++i) door->receivePacket(makePacket(5, {std::to_string(i)}), 1);
    door->receivePacket(makePacket(6), 1);  // nobody's id: dropped
    door->receivePacket(makePacket(5, {"last"}), 2);
    // Four is the three numbered packets plus "last"; the packet with id 6 adds nothing.
    for (const auto& c : coders) EXPECT_EQ(c->count(), c == first ? 4u : 0u);
    EXPECT_EQ(first->received().back().sockId, 2u);
    EXPECT_EQ(first->received().back().packet, (PacketValue{5, {"last"}}));

    door->removeCoder(first, -1);
    door->removeCoder(first, -1);  // absent: no failure
    door->receivePacket(makePacket(5), 0);
    EXPECT_EQ(first->count(), 4u);
    // With the first coder gone, the next one in owner order takes over id 5.
    EXPECT_EQ((*std::next(order.begin()))->count(), 1u);
    EXPECT_TRUE(testsupport::raises([&] { first->sendPacket(makePacket(5), 0); },
                                    "_pCommDoor.get() != NULL"));
}

TEST_F(CommDoorTest, DecoderErrorIsLoggedOnceAndTheNextPacketDelivered)
{
    auto failing = newCoder({1});
    failing->setHandler([](const oadi::StPacket&, unsigned) {
        throw Error(__LINE__, __FILE__, "bad count", nullptr, 40000);
    });
    auto good = newCoder({2});
    door->addCoder(failing, door, -1);
    door->addCoder(good, door, -1);
    testsupport::LogCapture log("Oadi");
    door->receivePacket(makePacket(1), 0);
    door->receivePacket(makePacket(2), 0);
    EXPECT_EQ(
        log.messages(log4cplus::ERROR_LOG_LEVEL),
        std::vector<std::string>{"received Message could not be decoded : 1 because bad count"});
    EXPECT_EQ(good->count(), 1u);

    // Unlike the Error above, a std::runtime_error leaves receivePacket and reaches the caller.
    failing->setHandler([](const oadi::StPacket&, unsigned) { throw std::runtime_error("other"); });
    EXPECT_THROW(door->receivePacket(makePacket(1), 0), std::runtime_error);
}

// The dispatcher's lock is free while a coder decodes: another thread may
// remove the coders meanwhile.
TEST_F(CommDoorTest, DecoderMayRemoveCodersOfItsDoor)
{
    auto coder = newCoder({3});
    auto other = newCoder({4});
    std::promise<void> removed;
    auto done = removed.get_future();
    std::thread remover;
    // The handler blocks inside the decode until the other thread has removed the coders. Were the
    // lock held, the bounded wait would end in a failed expectation after 10 seconds instead of
    // hanging the test.
    coder->setHandler([&](const oadi::StPacket&, unsigned) {
        remover = std::thread([&] {
            door->removeAllCoders();
            removed.set_value();
        });
        EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    });
    door->addCoder(coder, door, -1);
    door->addCoder(other, door, -1);
    door->receivePacket(makePacket(3), 0);
    // A std::thread destroyed while still joinable terminates the program, so it is joined here.
    remover.join();
    door->receivePacket(makePacket(4), 0);
    EXPECT_EQ(other->count(), 0u);

    // And on its own thread.
    coder->setHandler([&](const oadi::StPacket&, unsigned) { door->removeCoder(coder, -1); });
    door->addCoder(coder, door, -1);
    door->receivePacket(makePacket(3), 0);
    door->receivePacket(makePacket(3), 0);
    EXPECT_EQ(coder->count(), 2u);  // one from above, then only the first of the two
}

TEST_F(CommDoorTest, RemovingNoCodersWritesItsTwoLines)
{
    // The capture must exist before the call it observes; the fixture's own removal runs after the
    // check.
    testsupport::LogCapture log("Oadi");
    door->removeAllCoders();
    EXPECT_EQ(log.messages(log4cplus::TRACE_LOG_LEVEL),
              (std::vector<std::string>{"Remove All Coders...", "...coders removed Done"}));
}
