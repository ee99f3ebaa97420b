/*
 * Checks the tick count against a manual clock and the per-thread processor times against a busy
 * and a blocked thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/timekeep/Clock.h"
#include "platform/timekeep/ThreadTimes.h"
#include "platform/timekeep/TickCount.h"

// The tick count reads the process clock in whole milliseconds.
TEST(TickCountTest, FollowsTheProcessClock)
{
    timekeep::ManualClock clock(5000.7);
    EXPECT_EQ(getTickCount(), 5000u);
    // The fraction is carried, not dropped at each reading: 5000.7 + 1.5 = 5002.2 reads 5002,
    // where 5000 + 1.5 would give 5001.
    clock.advance(1.5);
    EXPECT_EQ(getTickCount(), 5002u);
    clock.advance(998.0);
    EXPECT_EQ(getTickCount(), 6000u);
}

// Busy work raises the processor time of the working thread, not that of a
// thread blocked meanwhile; neither time goes backwards.
TEST(ThreadTimesTest, CountsTheCallingThreadOnly)
{
    std::mutex m;
    std::condition_variable cv;
    bool started = false, go = false;
    ThreadTimes idleStart, idleEnd;
    std::thread idle([&] {
        std::unique_lock<std::mutex> lock(m);
        // Taken with the mutex held and before started is set, so the first reading precedes the
        // busy loop.
        idleStart = getThreadTimes();
        started = true;
        cv.notify_all();
        // The wait releases the mutex, which lets the main thread see started and later set go.
        cv.wait(lock, [&] { return go; });
        idleEnd = getThreadTimes();
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return started; });
    }
    const ThreadTimes start = getThreadTimes();
    volatile double sink = 0.0;
    ThreadTimes now = start;
    // Ends on processor time used, not on time passed, so a loaded machine only makes the loop
    // longer.
    while (now.userMs + now.kernelMs - start.userMs - start.kernelMs < 30.0) {
        for (int k = 0; k < 100000; ++k) sink = sink + k;
        now = getThreadTimes();
    }
    {
        std::lock_guard<std::mutex> lock(m);
        go = true;
    }
    cv.notify_all();
    idle.join();
    EXPECT_GE(now.userMs, start.userMs);
    EXPECT_GE(now.kernelMs, start.kernelMs);
    EXPECT_GE(idleEnd.userMs, idleStart.userMs);
    EXPECT_GE(idleEnd.kernelMs, idleStart.kernelMs);
    EXPECT_LT(idleEnd.userMs + idleEnd.kernelMs - idleStart.userMs - idleStart.kernelMs, 30.0);
}
