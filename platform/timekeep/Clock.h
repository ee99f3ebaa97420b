#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

namespace timekeep {

// A callable of no arguments for the clock's events, move-only. One whose
// size is at most kInline bytes (the timers', the simulated cameras') is
// held in place, so that scheduling it allocates nothing; a larger one goes
// to the heap.
class EventCallback {
public:
    static constexpr std::size_t kInline = 160;

    EventCallback() noexcept = default;
    EventCallback(std::nullptr_t) noexcept {}
    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same<D, EventCallback>::value &&
                                       !std::is_same<D, std::nullptr_t>::value>>
    EventCallback(F&& f)
    {
        if constexpr (inPlace<D>()) {
            new (_storage) D(std::forward<F>(f));
            _ops = &kInPlace<D>;
        } else {
            *reinterpret_cast<D**>(_storage) = new D(std::forward<F>(f));
            _ops = &kOnHeap<D>;
        }
    }
    EventCallback(EventCallback&& other) noexcept { take(other); }
    EventCallback& operator=(EventCallback&& other) noexcept
    {
        if (this != &other) {
            reset();
            take(other);
        }
        return *this;
    }
    EventCallback& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }
    EventCallback(const EventCallback&) = delete;
    EventCallback& operator=(const EventCallback&) = delete;
    ~EventCallback() { reset(); }

    explicit operator bool() const noexcept { return _ops != nullptr; }
    void operator()() { _ops->call(_storage); }

private:
    struct Ops {
        void (*call)(void*);
        void (*move)(void* from, void* to) noexcept;  // `from` is destroyed
        void (*destroy)(void*) noexcept;
    };
    template <class D>
    static constexpr bool inPlace()
    {
        return sizeof(D) <= kInline && alignof(D) <= alignof(std::max_align_t) &&
               std::is_nothrow_move_constructible<D>::value;
    }
    template <class D>
    static constexpr Ops kInPlace = {
        [](void* p) { (*static_cast<D*>(p))(); },
        [](void* from, void* to) noexcept {
            new (to) D(std::move(*static_cast<D*>(from)));
            static_cast<D*>(from)->~D();
        },
        [](void* p) noexcept { static_cast<D*>(p)->~D(); }};
    template <class D>
    static constexpr Ops kOnHeap = {
        [](void* p) { (**static_cast<D**>(p))(); },
        [](void* from, void* to) noexcept { *static_cast<D**>(to) = *static_cast<D**>(from); },
        [](void* p) noexcept { delete *static_cast<D**>(p); }};

    void take(EventCallback& other) noexcept
    {
        if (!other._ops) return;
        other._ops->move(other._storage, _storage);
        _ops = other._ops;
        other._ops = nullptr;
    }
    void reset() noexcept
    {
        if (!_ops) return;
        const Ops* ops = _ops;
        _ops = nullptr;
        ops->destroy(_storage);
    }

    alignas(std::max_align_t) unsigned char _storage[kInline];
    const Ops* _ops = nullptr;
};

// A time on the process clock: nanoseconds since the clock's origin; also a
// length of time.
using Duration = std::chrono::nanoseconds;

// Milliseconds to a Duration (rounded to the nanosecond) and back.
Duration fromMs(double ms);
double toMs(Duration d);

// The one clock of the process, read by the chronometers, timers, tick counts,
// waits and simulators.
//
// Real (the default): monotonic time since the clock was first used; a driver
// thread runs each scheduled event when its time comes.
// Manual: time stands still until `advance`, which runs every event that falls
// due on the way, in order of due time (then of scheduling), on the advancing
// thread, each with now() at its due time, and ends every wait whose deadline
// it passes.
//
// Thread-safe. Event callbacks must be short: they may take their owner's locks,
// schedule and cancel events and notify, but never wait on the clock or advance
// it. Never advance the clock, nor cancel an event, while holding a lock that a
// pending callback takes.
class Clock {
public:
    using EventId = std::uint64_t;
    using Callback = EventCallback;

    static Clock& instance();

    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    bool isManual() const;
    Duration now() const;
    double nowMs() const { return toMs(now()); }

    // Manual from now on, standing at `start`, or real again. Either switch
    // drops every pending event (times of one mode mean nothing in the other),
    // so a wait begun before it must have ended.
    void setManual(Duration start);
    void setReal();
    // Manual only (std::logic_error otherwise); d must not be negative.
    void advance(Duration d);
    void advanceMs(double ms) { advance(fromMs(ms)); }

    // Runs cb once at `due` (at once, on the next pass of the driver or of
    // advance, when due has passed). Ids are never 0.
    EventId schedule(Duration due, Callback cb);
    EventId scheduleAfter(Duration delay, Callback cb)
    {
        return schedule(now() + delay, std::move(cb));
    }
    // Like schedule, for the deadline of a wait that does not go through
    // waitUntil (one that also watches descriptors, say): awaitWait and its
    // kin count it as a wait due at `due`.
    EventId scheduleWaitEnd(Duration due, Callback cb);
    // True when the event was still pending and will not run. When its callback
    // is running on another thread, waits until it has returned.
    bool cancel(EventId id);
    // Blocks (without limit, in real time) until an event due exactly at `due`
    // is pending: a test learns so that another thread has begun a wait or
    // scheduled a frame, before it advances a manual clock past it.
    void awaitEvent(Duration due);
    // Like awaitEvent, for a wait on this clock (waitUntil, waitFor) whose
    // deadline is `due`: events scheduled otherwise do not count.
    void awaitWait(Duration due);
    // awaitWait for at most `realLimit` of real time; false when no such
    // wait began in time.
    bool awaitWaitFor(Duration due, std::chrono::milliseconds realLimit);
    // Like awaitWaitFor, until at least `count` such waits have begun.
    bool awaitWaitsFor(Duration due, std::size_t count, std::chrono::milliseconds realLimit);

    // Like std::condition_variable::wait_until, with the deadline on this clock:
    // returns pred() once pred() holds or the deadline has passed; `lock` is
    // held on return. Notifications of `cv` wake the wait as usual.
    template <class Pred>
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                   Duration deadline, Pred pred);
    template <class Pred>
    bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Duration timeout,
                 Pred pred)
    {
        return waitUntil(lock, cv, now() + timeout, std::move(pred));
    }

private:
    Clock();
    ~Clock();

    std::chrono::steady_clock::time_point toSteady(Duration t) const;
    // An event at `due` that sets *expired and notifies cv, under m.
    EventId scheduleWake(Duration due, std::mutex& m, std::condition_variable& cv,
                         std::shared_ptr<bool> expired);

    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// Makes the process clock manual for the life of this object, starting at
// `startMs`, and real again afterwards. Not nested.
class ManualClock {
public:
    explicit ManualClock(double startMs = 0.0);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void advance(double ms) { Clock::instance().advanceMs(ms); }
    double nowMs() const { return Clock::instance().nowMs(); }
};

template <class Pred>
bool Clock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                      Duration deadline, Pred pred)
{
    if (!isManual()) return cv.wait_until(lock, toSteady(deadline), pred);
    for (;;) {
        if (pred()) return true;
        if (now() >= deadline) return false;
        auto expired = std::make_shared<bool>(false);  // guarded by *lock.mutex()
        const EventId wake = scheduleWake(deadline, *lock.mutex(), cv, expired);
        // An advance past the deadline before the wake-up was queued leaves
        // it pending until the next advance: the clock itself is looked at.
        cv.wait(lock, [&] { return *expired || pred() || now() >= deadline; });
        // Once cancel returns, the wake-up event touches neither the lock nor cv.
        lock.unlock();
        cancel(wake);
        lock.lock();
        if (pred()) return true;
        if (*expired || now() >= deadline) return false;
    }
}

}  // namespace timekeep
