#include "platform/camsim/Bus.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "testing/CamSimTestSupport.h"

using namespace camsim;

// Arrivals, removals and resets reach the listeners in the order they
// happened, when the clock runs them; cameras enumerate by bus, then by
// arrival; a removed camera is unplugged; a reset of the bus is silent and
// drops the messages not yet delivered.
TEST(BusTest, MessagesAndEnumeration)
{
    testsupport::SimulatedCameras sim;
    std::vector<std::pair<int, std::uint32_t>> heard;
    const int id = sim.bus().addListener(
        [&](BusMessage m, std::uint32_t p) { heard.emplace_back(static_cast<int>(m), p); });
    auto a = sim.add(30, 1);
    auto b = sim.add(10, 0);
    auto c = sim.add(20, 1);
    sim.bus().resetBus(1);
    EXPECT_TRUE(sim.bus().removeCamera(10));
    EXPECT_FALSE(sim.bus().removeCamera(10));
    EXPECT_TRUE(heard.empty());
    sim.advance(0.0);
    const std::vector<std::pair<int, std::uint32_t>> expected = {
        {3, 30}, {3, 10}, {3, 20}, {2, 1}, {4, 10}};
    EXPECT_EQ(heard, expected);
    EXPECT_FALSE(b->isPlugged());

    auto d = sim.add(5, 0);
    std::vector<std::uint32_t> order;
    for (const auto& cam : sim.bus().cameras()) order.push_back(cam->serial());
    EXPECT_EQ(order, (std::vector<std::uint32_t>{5, 30, 20}));
    EXPECT_EQ(sim.bus().camera(20), c);
    EXPECT_EQ(sim.bus().camera(10), nullptr);
    EXPECT_THROW(sim.add(30, 0), std::invalid_argument);

    sim.bus().reset();
    sim.advance(0.0);
    EXPECT_EQ(heard.size(), 5u);  // not even the arrival of 5
    EXPECT_FALSE(a->isPlugged());
    EXPECT_TRUE(sim.bus().cameras().empty());
    sim.bus().removeListener(id);
}

// A description brings its clocks and cameras, with their arrival messages.
TEST(BusTest, LoadsADescription)
{
    testsupport::SimulatedCameras sim;
    int arrivals = 0;
    const int id = sim.bus().addListener(
        [&](BusMessage m, std::uint32_t) { arrivals += m == BusMessage::Arrival; });
    BusDescription d = parseBusDescription("clock 1 drift-ppm -20\ncamera 1\n  bus 1\ncamera 2\n");
    sim.bus().load(d);
    sim.advance(0.0);
    EXPECT_EQ(arrivals, 2);
    EXPECT_DOUBLE_EQ(sim.bus().clock(1).drift, -20e-6);
    EXPECT_DOUBLE_EQ(sim.bus().clock(0).drift, 0.0);
    ASSERT_EQ(sim.bus().cameras().size(), 2u);
    EXPECT_EQ(sim.bus().cameras()[0]->serial(), 2u);
    sim.bus().removeListener(id);
}
