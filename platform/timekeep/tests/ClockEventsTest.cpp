// The clock's events in the steady state: what they hold and what they cost.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>

#include "platform/timekeep/Clock.h"
#include "testing/CountedAllocations.h"

namespace {

using timekeep::Clock;
using timekeep::EventCallback;
using timekeep::fromMs;
using timekeep::ManualClock;

// A periodic event as a timer makes it: each run schedules the next, with
// what it needs in its capture (a weak owner, a shared ring, a few numbers).
struct Chain {
    std::shared_ptr<int> ring = std::make_shared<int>(0);
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    int runs = 0;
    void next(timekeep::Duration due)
    {
        std::weak_ptr<int> weak = owner;
        std::shared_ptr<int> shared = ring;
        const std::uint64_t generation = 7;
        Clock::instance().schedule(due, [this, weak, shared, generation, due] {
            if (weak.lock() && generation == 7) {
                ++runs;
                ++*shared;
                next(due + fromMs(10));
            }
        });
    }
};

}  // namespace

// Once the clock's room is made (the first periods), events that schedule
// their next ones, and events cancelled before their time, allocate nothing.
TEST(ClockEvents, ThePeriodicEventsOfTheSteadyStateAllocateNothing)
{
    ManualClock clock(0);
    Chain a, b;
    a.next(fromMs(10));
    b.next(fromMs(15));
    const auto period = [&] {
        const Clock::EventId spare = Clock::instance().scheduleAfter(fromMs(5), [] {});
        Clock::instance().cancel(spare);
        clock.advance(10);
    };
    for (int i = 0; i < 10; ++i) period();
    const unsigned long before = testsupport::allocationCount().load();
    for (int i = 0; i < 100; ++i) period();
    EXPECT_EQ(testsupport::allocationCount().load() - before, 0u);
    EXPECT_EQ(a.runs, 110);
    EXPECT_EQ(b.runs, 109);
}

// A callback held in place and one too large for it, moved about: each runs
// once per call and its captures are destroyed once, with the last holder.
TEST(ClockEvents, CallbacksInPlaceAndOnTheHeapRunAndEndOnce)
{
    const auto counted = std::make_shared<int>(0);
    std::array<char, EventCallback::kInline + 1> large{};
    large[0] = 2;
    EventCallback small([counted] { ++*counted; });
    EventCallback big([counted, large] { *counted += large[0]; });
    EXPECT_EQ(counted.use_count(), 3);
    EventCallback moved(std::move(small));
    EventCallback bigMoved;
    bigMoved = std::move(big);
    EXPECT_FALSE(small);
    EXPECT_FALSE(big);
    moved();
    bigMoved();
    EXPECT_EQ(*counted, 3);
    EXPECT_EQ(counted.use_count(), 3);
    moved = nullptr;
    EXPECT_EQ(counted.use_count(), 2);
    {
        ManualClock clock(0);
        Clock::instance().schedule(fromMs(1), std::move(bigMoved));
        clock.advance(1);
        EXPECT_EQ(*counted, 5);
        // Run and gone: the clock kept no copy.
        EXPECT_EQ(counted.use_count(), 1);
    }
}
