#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "platform/win/WinTypes.h"

// Keeps each result a workflow window shows on screen long enough to be
// read: the window's later events wait behind it, in their order, until
// kHoldMs have passed or the operator acts on the window. The hold is
// timed by a timer of the GUI thread, so the process clock drives it.
class ResultPacer {
public:
    static constexpr win::UINT kHoldMs = 3000;

    ResultPacer() = default;
    ~ResultPacer();
    ResultPacer(const ResultPacer&) = delete;
    ResultPacer& operator=(const ResultPacer&) = delete;

    // Runs `step` now, or after the results before it were held; a result
    // is held from the moment its step ran.
    void post(std::function<void()> step, bool result);
    // The operator acted on the window: the result shown counts as read and
    // the steps waiting behind it run up to the next result. True when some
    // steps waited (the act then answered the window's old state).
    bool operatorActs();
    // A result is held or steps wait.
    bool busy() const { return _timer != 0 || !_waiting.empty(); }
    // Called once, on the GUI thread, when the pacer is no longer busy (at
    // once when it is not); it may destroy the pacer's owner.
    void whenIdle(std::function<void()> idle);

private:
    static void timerProc(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD);
    void arm();
    void stopTimer();
    // Runs the waiting steps up to and including the next result; false
    // when a step destroyed the pacer (its window went with the action).
    bool advance();
    // The idle callback when no longer busy; the pacer may be gone after it.
    void notifyIdle();

    std::deque<std::pair<std::function<void()>, bool>> _waiting;
    win::UINT_PTR _timer = 0;
    std::function<void()> _idle;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
