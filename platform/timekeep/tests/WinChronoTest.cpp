#include "platform/timekeep/WinChrono.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/timekeep/Clock.h"

namespace {

using Steady = std::chrono::steady_clock;

double msBetween(Steady::time_point a, Steady::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Spins until the steady clock has moved on by at least `ms`.
void spinFor(double ms)
{
    const Steady::time_point t0 = Steady::now();
    while (msBetween(t0, Steady::now()) < ms) {
    }
}

}  // namespace

// On the real clock a lap covers at least the time between the end of the
// previous lap and the start of this one, and the laps together no more than
// the time measured around them all.
TEST(WinChronoTest, LapsAreBoundedByTheTimeAroundThem)
{
    const Steady::time_point before = Steady::now();
    WinChrono chrono;
    chrono.start();
    Steady::time_point previous = Steady::now();
    double sum = 0.0;
    for (int i = 0; i < 5; ++i) {
        spinFor(0.5);
        const Steady::time_point called = Steady::now();
        const double lap = chrono.lap();
        const Steady::time_point returned = Steady::now();
        EXPECT_GE(lap, msBetween(previous, called)) << "lap " << i;
        EXPECT_GE(lap, 0.5) << "lap " << i;
        sum += lap;
        previous = returned;
    }
    EXPECT_LE(sum, msBetween(before, Steady::now()));
}

// start moves the origin of the next lap: a lap right after start is no
// longer than the time around that start, however long ago the chrono was
// built.
TEST(WinChronoTest, StartResetsTheLapOrigin)
{
    WinChrono chrono;
    spinFor(2.0);
    const Steady::time_point t1 = Steady::now();
    chrono.start();
    spinFor(0.5);
    const double lap = chrono.lap();
    EXPECT_LE(lap, msBetween(t1, Steady::now()));
    EXPECT_GE(lap, 0.5);
}

// On the manual clock: elapsed counts from start, ignores laps, and freezes at
// stop until the next start.
TEST(WinChronoTest, ElapsedRunsFromStartAndFreezesAtStop)
{
    timekeep::ManualClock clock(100.0);
    WinChrono chrono;
    clock.advance(5.0);
    EXPECT_DOUBLE_EQ(chrono.elapsed(), 5.0);
    chrono.start();
    clock.advance(7.0);
    EXPECT_DOUBLE_EQ(chrono.lap(), 7.0);
    clock.advance(3.0);
    EXPECT_DOUBLE_EQ(chrono.elapsed(), 10.0);
    chrono.stop();
    clock.advance(20.0);
    EXPECT_DOUBLE_EQ(chrono.elapsed(), 10.0);
    chrono.stop();
    EXPECT_DOUBLE_EQ(chrono.elapsed(), 10.0);
    chrono.start();
    clock.advance(2.0);
    EXPECT_DOUBLE_EQ(chrono.elapsed(), 2.0);
}
