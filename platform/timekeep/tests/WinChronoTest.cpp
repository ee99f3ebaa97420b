#include "platform/timekeep/WinChrono.h"

#include <gtest/gtest.h>

// Laps partition the time since start: their sum never exceeds the time
// measured around them, and no lap is negative.
TEST(WinChronoTest, LapsAreConsecutiveAndNonNegative)
{
    const auto before = std::chrono::steady_clock::now();
    WinChrono chrono;
    chrono.start();
    double sum = 0.0;
    for (int i = 0; i < 5; ++i) {
        volatile double sink = 0.0;
        for (int k = 0; k < 10000; ++k) sink = sink + k;
        const double lap = chrono.lap();
        EXPECT_GE(lap, 0.0);
        sum += lap;
    }
    const std::chrono::duration<double, std::milli> total =
        std::chrono::steady_clock::now() - before;
    EXPECT_LE(sum, total.count());
}

// start resets the reference point of the next lap: a lap right after start
// is no longer than the time measured around that start.
TEST(WinChronoTest, StartResetsTheLapOrigin)
{
    WinChrono chrono;
    const auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(2)) {
    }
    const auto t1 = std::chrono::steady_clock::now();
    chrono.start();
    const double lap = chrono.lap();
    const std::chrono::duration<double, std::milli> around = std::chrono::steady_clock::now() - t1;
    EXPECT_LE(lap, around.count());
}
