#pragma once

// Calls on threads of their own with a deadline on their result, and the
// manual process clock moved by another thread. Tests that include this link
// Timekeep.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "platform/timekeep/Clock.h"

namespace testsupport {

// Runs `call` on a thread of its own; `get` waits for its result at most five
// seconds (real time). Destroying it waits for the call to end.
template <class T>
struct Async {
    explicit Async(std::function<T()> call)
        : result(std::async(std::launch::async, std::move(call)))
    {
    }
    bool finished(int ms = 5000) const
    {
        return result.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
    }
    T get()
    {
        EXPECT_TRUE(finished()) << "no result within 5 s";
        return result.get();
    }
    std::future<T> result;
};

// Waits until a wait of another thread ends at `ms` on the manual clock.
inline void awaitClockDeadline(double ms)
{
    timekeep::Clock::instance().awaitEvent(timekeep::fromMs(ms));
}

// On a manual clock, advances it by `stepMs` each time a wait that ends
// exactly `stepMs` from now has begun (pauses between retries, say), until
// destroyed. Waits of other lengths are left to the test.
class ClockPump {
public:
    explicit ClockPump(double stepMs) : _step(stepMs)
    {
        _thread = std::thread([this] {
            timekeep::Clock& clock = timekeep::Clock::instance();
            for (;;) {
                clock.awaitEvent(clock.now() + timekeep::fromMs(_step));
                if (_done) break;
                clock.advanceMs(_step);
            }
            _ended.set_value();
        });
    }
    ~ClockPump()
    {
        _done = true;
        // Wakes its wait, wherever the clock stands when it begins.
        timekeep::Clock& clock = timekeep::Clock::instance();
        auto ended = _ended.get_future();
        std::vector<timekeep::Clock::EventId> wakes;
        do wakes.push_back(clock.schedule(clock.now() + timekeep::fromMs(_step), [] {}));
        while (ended.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready);
        _thread.join();
        // A wake left pending would let the next pump advance at once.
        for (auto id : wakes) clock.cancel(id);
    }
    ClockPump(const ClockPump&) = delete;
    ClockPump& operator=(const ClockPump&) = delete;

private:
    double _step;
    std::atomic<bool> _done{false};
    std::promise<void> _ended;
    std::thread _thread;
};

// Advances the manual clock by each step in turn, once a wait of exactly that
// length from now has begun on another thread.
class ScriptedPump {
public:
    explicit ScriptedPump(std::vector<double> steps) : _steps(std::move(steps))
    {
        _thread = std::thread([this] {
            timekeep::Clock& clock = timekeep::Clock::instance();
            for (std::size_t i = 0; i < _steps.size() && !_done; ++i) {
                _current = _steps[i];
                clock.awaitEvent(clock.now() + timekeep::fromMs(_steps[i]));
                if (_done) break;
                clock.advanceMs(_steps[i]);
                ++_taken;
            }
            _ended.set_value();
        });
    }
    ~ScriptedPump()
    {
        _done = true;
        timekeep::Clock& clock = timekeep::Clock::instance();
        auto ended = _ended.get_future();
        std::vector<timekeep::Clock::EventId> wakes;
        while (ended.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
            wakes.push_back(clock.schedule(clock.now() + timekeep::fromMs(_current), [] {}));
        _thread.join();
        for (auto id : wakes) clock.cancel(id);
    }
    bool done() const { return _taken == _steps.size(); }
    // True once every step was taken (at most five seconds, real time).
    bool finished() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (_taken < _steps.size() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return _taken == _steps.size();
    }

private:
    std::vector<double> _steps;
    std::atomic<bool> _done{false};
    std::atomic<double> _current{0.0};
    std::atomic<std::size_t> _taken{0};
    std::promise<void> _ended;
    std::thread _thread;
};

// On a manual clock, advances it by one of `stepsMs` each time a wait on the
// clock that ends exactly that long from now is pending, whichever of them
// comes (several threads waiting in turn on waits of known lengths), until
// destroyed. Other waits are left to the test.
class ClockPumpAny {
public:
    explicit ClockPumpAny(std::vector<double> stepsMs) : _steps(std::move(stepsMs))
    {
        _thread = std::thread([this] {
            timekeep::Clock& clock = timekeep::Clock::instance();
            while (!_done)
                for (double step : _steps)
                    if (!_done &&
                        clock.awaitWaitFor(clock.now() + timekeep::fromMs(step),
                                           std::chrono::milliseconds(2)))
                        clock.advanceMs(step);
        });
    }
    ~ClockPumpAny()
    {
        _done = true;
        _thread.join();
    }
    ClockPumpAny(const ClockPumpAny&) = delete;
    ClockPumpAny& operator=(const ClockPumpAny&) = delete;

private:
    std::vector<double> _steps;
    std::atomic<bool> _done{false};
    std::thread _thread;
};

}  // namespace testsupport
