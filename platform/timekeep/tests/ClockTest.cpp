#include "platform/timekeep/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/timekeep/WinChrono.h"

using timekeep::Clock;
using timekeep::fromMs;
using timekeep::ManualClock;

namespace {

// A flag that one thread raises and another waits for, without timing.
class Latch {
public:
    // Notifies under the lock: the waiter may destroy the latch once it wakes.
    void open()
    {
        std::lock_guard<std::mutex> lock(_m);
        _open = true;
        _cv.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(_m);
        _cv.wait(lock, [&] { return _open; });
    }
    bool isOpen()
    {
        std::lock_guard<std::mutex> lock(_m);
        return _open;
    }

private:
    std::mutex _m;
    std::condition_variable _cv;
    bool _open = false;
};

}  // namespace

// Events run in due order, ties in scheduling order, each seeing the clock at
// its own due time; events that callbacks schedule inside the advanced span run
// in the same advance, the others wait for a later one.
TEST(ClockTest, AdvanceRunsDueEventsInOrderAtTheirTimes)
{
    ManualClock manual(100.0);
    Clock& clock = Clock::instance();
    std::vector<std::pair<int, double>> ran;  // event, clock time seen
    auto record = [&](int tag) {
        return [&ran, &clock, tag] { ran.emplace_back(tag, clock.nowMs()); };
    };
    clock.schedule(fromMs(130), record(3));
    clock.schedule(fromMs(110), record(1));
    clock.schedule(fromMs(130), record(4));
    clock.schedule(fromMs(120), [&] {
        ran.emplace_back(2, clock.nowMs());
        clock.scheduleAfter(fromMs(5), record(5));    // 125: inside the span
        clock.scheduleAfter(fromMs(100), record(6));  // 220: after it
    });
    clock.schedule(fromMs(150), record(7));

    manual.advance(30.0);
    const std::vector<std::pair<int, double>> first = {
        {1, 110.0}, {2, 120.0}, {5, 125.0}, {3, 130.0}, {4, 130.0}};
    EXPECT_EQ(ran, first);
    EXPECT_DOUBLE_EQ(clock.nowMs(), 130.0);

    ran.clear();
    manual.advance(200.0);
    const std::vector<std::pair<int, double>> second = {{7, 150.0}, {6, 220.0}};
    EXPECT_EQ(ran, second);
    EXPECT_DOUBLE_EQ(clock.nowMs(), 330.0);

    EXPECT_THROW(manual.advance(-1.0), std::invalid_argument);
}

// A cancelled event never runs; cancelling one that ran, or an unknown id,
// answers false; an event due now runs on the next advance, even of 0 ms.
TEST(ClockTest, CancelAndEventsDueNow)
{
    ManualClock manual;
    Clock& clock = Clock::instance();
    int ran = 0;
    const auto a = clock.scheduleAfter(fromMs(10), [&] { ran += 1; });
    const auto b = clock.scheduleAfter(fromMs(10), [&] { ran += 10; });
    EXPECT_TRUE(clock.cancel(a));
    EXPECT_FALSE(clock.cancel(a));
    clock.schedule(clock.now(), [&] { ran += 100; });
    manual.advance(0.0);
    EXPECT_EQ(ran, 100);
    manual.advance(10.0);
    EXPECT_EQ(ran, 110);
    EXPECT_FALSE(clock.cancel(b));
    EXPECT_FALSE(clock.cancel(12345678));
}

// A wait on the manual clock ends when an advance passes its deadline, not
// before, and answers false; a notification with the condition true ends it
// at once with true.
TEST(ClockTest, ManualWaitEndsAtItsDeadlineOrOnNotification)
{
    ManualClock manual;
    Clock& clock = Clock::instance();
    std::mutex m;
    std::condition_variable cv;
    bool ready = false;
    bool waiting = false;
    bool done = false;
    bool result = true;
    double endedAt = -1.0;

    std::thread waiter([&] {
        std::unique_lock<std::mutex> lock(m);
        waiting = true;
        cv.notify_all();
        result = clock.waitFor(lock, cv, fromMs(1000), [&] { return ready; });
        endedAt = clock.nowMs();
        done = true;
    });
    clock.awaitEvent(fromMs(1000));  // the wait's deadline is on the clock
    manual.advance(999.0);
    {
        std::lock_guard<std::mutex> lock(m);
        EXPECT_FALSE(done);
    }
    manual.advance(1.0);
    waiter.join();
    EXPECT_FALSE(result);
    EXPECT_DOUBLE_EQ(endedAt, 1000.0);

    waiting = done = false;
    std::thread second([&] {
        std::unique_lock<std::mutex> lock(m);
        waiting = true;
        cv.notify_all();
        result = clock.waitFor(lock, cv, fromMs(1000), [&] { return ready; });
        done = true;
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return waiting; });
        ready = true;
    }
    cv.notify_all();
    second.join();
    EXPECT_TRUE(result);
    // The wake-up event of the ended wait is gone: advancing past its deadline
    // touches nothing.
    manual.advance(2000.0);
}

// Switching the clock drops the events of the other mode.
TEST(ClockTest, AwaitWaitIgnoresOtherEventsAtTheSameInstant)
{
    ManualClock manual;
    Clock& clock = Clock::instance();
    int ran = 0;
    clock.schedule(fromMs(1000), [&] { ++ran; });  // not a wait
    std::mutex m;
    std::condition_variable cv;
    std::atomic<bool> waiting{false};
    bool result = true;
    std::thread waiter([&] {
        std::unique_lock<std::mutex> lock(m);
        waiting = true;
        result = clock.waitFor(lock, cv, fromMs(1000), [] { return false; });
    });
    clock.awaitWait(fromMs(1000));
    EXPECT_TRUE(waiting.load());
    manual.advance(1000.0);
    waiter.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(ran, 1);
}

TEST(ClockTest, SwitchingDropsPendingEvents)
{
    int ran = 0;
    {
        ManualClock manual;
        Clock::instance().scheduleAfter(fromMs(10), [&] { ++ran; });
    }
    ManualClock manual;
    manual.advance(100.0);
    EXPECT_EQ(ran, 0);
}

// A wait whose deadline has already passed answers at once.
TEST(ClockTest, WaitWithPassedDeadlineAnswersAtOnce)
{
    ManualClock manual(50.0);
    Clock& clock = Clock::instance();
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(m);
    EXPECT_FALSE(clock.waitUntil(lock, cv, fromMs(50), [] { return false; }));
    EXPECT_TRUE(clock.waitUntil(lock, cv, fromMs(10), [] { return true; }));
}

// cancel of an event whose callback runs on another thread returns only once
// that callback has returned.
TEST(ClockTest, CancelWaitsForARunningCallback)
{
    ManualClock manual;
    Clock& clock = Clock::instance();
    Latch started, release, cancelling;
    bool finished = false;  // written by the callback, read after cancel returns
    const auto id = clock.scheduleAfter(fromMs(1), [&] {
        started.open();
        release.wait();
        finished = true;
    });
    std::thread advancer([&] { manual.advance(1.0); });
    started.wait();
    bool finishedWhenCancelReturned = false;
    std::thread canceller([&] {
        cancelling.open();
        EXPECT_FALSE(clock.cancel(id));
        finishedWhenCancelReturned = finished;
    });
    cancelling.wait();
    release.open();
    canceller.join();
    advancer.join();
    EXPECT_TRUE(finishedWhenCancelReturned);
}

// On the real clock the driver thread runs an event once its time has come.
TEST(ClockTest, RealClockDriverRunsEvents)
{
    Clock& clock = Clock::instance();
    ASSERT_FALSE(clock.isManual());
    Latch ran;
    double due = 0.0, at = 0.0;
    std::thread::id thread;
    due = clock.nowMs() + 2.0;
    clock.schedule(fromMs(due), [&] {
        at = clock.nowMs();
        thread = std::this_thread::get_id();
        ran.open();
    });
    ran.wait();
    EXPECT_GE(at, due);
    EXPECT_NE(thread, std::this_thread::get_id());

    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(m);
    const double before = clock.nowMs();
    EXPECT_FALSE(clock.waitFor(lock, cv, fromMs(3), [] { return false; }));
    EXPECT_GE(clock.nowMs(), before + 3.0);
}

// The stopwatch reads the process clock: on a manual clock its laps are the
// advanced spans exactly.
TEST(ClockTest, WinChronoLapsFollowTheManualClock)
{
    ManualClock manual(10.0);
    WinChrono chrono;
    manual.advance(12.5);
    EXPECT_DOUBLE_EQ(chrono.lap(), 12.5);
    manual.advance(0.25);
    EXPECT_DOUBLE_EQ(chrono.lap(), 0.25);
    manual.advance(3.0);
    chrono.start();
    manual.advance(1.0);
    EXPECT_DOUBLE_EQ(chrono.lap(), 1.0);
}
