/*
 * Checks that wallNow follows the system clock by default, and the manual clock while a
 * FixedWallTime exists.
 */
#include "platform/timekeep/WallClock.h"

#include <gtest/gtest.h>

#include "platform/timekeep/Clock.h"

namespace {

using namespace std::chrono;

TEST(WallClock, FollowsTheSystemClockWhenNotFixed)
{
    const auto before = system_clock::now();
    const auto now = timekeep::wallNow();
    const auto after = system_clock::now();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST(WallClock, FixedTimeMovesOnlyWithTheManualClock)
{
    timekeep::ManualClock clock(1000.0);
    const timekeep::WallTime at = system_clock::from_time_t(1700000000);
    {
        timekeep::FixedWallTime fixedTime(at);
        EXPECT_EQ(timekeep::wallNow(), at);
        clock.advance(61500.0);
        EXPECT_EQ(timekeep::wallNow(), at + milliseconds(61500));
    }
    // The fixed time has ended with its block, so the system clock is read again although the
    // manual clock still stands; it must be over a year past `at`.
    EXPECT_GT(timekeep::wallNow(), at + hours(24 * 365));
}

}  // namespace
