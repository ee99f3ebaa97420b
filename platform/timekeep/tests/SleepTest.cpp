#include "platform/timekeep/Sleep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// A sleep on the manual clock ends with the advance past its deadline, not
// before, and a sleep of nothing returns at once.
TEST(Sleep, EndsWhenTheManualClockPassesItsDeadline)
{
    timekeep::ManualClock clock(1000.0);
    timekeep::sleepMs(0.0);
    timekeep::sleepMs(-5.0);
    std::atomic<bool> woken{false};
    std::thread sleeper([&] {
        timekeep::sleepMs(300.0);
        woken = true;
    });
    ASSERT_TRUE(timekeep::Clock::instance().awaitWaitFor(timekeep::fromMs(1300.0), std::chrono::seconds(20)));
    clock.advance(299.0);
    EXPECT_FALSE(woken);
    clock.advance(1.0);
    sleeper.join();
    EXPECT_TRUE(woken);
}
