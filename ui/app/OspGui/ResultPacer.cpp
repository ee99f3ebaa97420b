/*
 * Runs steps at once while nothing is held and queues them otherwise. A result step arms the
 * timer; its expiry and an act of the operator take the same way: drop the timer, run waiting
 * steps up to the next result, then report idle if nothing is left.
 */
#include "ui/app/OspGui/ResultPacer.h"

#include <map>

#include "platform/win/Window.h"

namespace {

// The pacers by the id of their thread timer.
std::map<win::UINT_PTR, ResultPacer*>& pacers()
{
    static std::map<win::UINT_PTR, ResultPacer*> byTimer;
    return byTimer;
}

}  // namespace

ResultPacer::~ResultPacer()
{
    *_alive = false;
    stopTimer();
}

void ResultPacer::post(std::function<void()> step, bool result)
{
    if (busy()) {
        _waiting.emplace_back(std::move(step), result);
        return;
    }
    // The step may destroy this object; the copy keeps the flag readable afterwards.
    const std::shared_ptr<bool> alive = _alive;
    step();
    if (result && *alive) arm();
}

bool ResultPacer::operatorActs()
{
    const bool waited = !_waiting.empty();
    stopTimer();
    if (advance()) notifyIdle();
    return waited;
}

void ResultPacer::whenIdle(std::function<void()> idle)
{
    _idle = std::move(idle);
    notifyIdle();
}

void ResultPacer::arm()
{
    stopTimer();
    _timer = win::SetTimer(nullptr, 0, kHoldMs, &ResultPacer::timerProc);
    // Without a timer _timer stays 0, so the result is not held and later steps run on.
    if (_timer) pacers()[_timer] = this;
}

void ResultPacer::stopTimer()
{
    if (!_timer) return;
    win::KillTimer(nullptr, _timer);
    pacers().erase(_timer);
    _timer = 0;
}

bool ResultPacer::advance()
{
    const std::shared_ptr<bool> alive = _alive;
    while (!_waiting.empty() && !_timer) {
        auto [step, result] = std::move(_waiting.front());
        _waiting.pop_front();
        step();
        if (!*alive) return false;
        if (result) arm();
    }
    return true;
}

void ResultPacer::notifyIdle()
{
    if (busy() || !_idle) return;
    // Cleared before the call, because the callback may destroy this object or set a new callback.
    const std::function<void()> idle = std::move(_idle);
    _idle = nullptr;
    idle();
}

void ResultPacer::timerProc(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD)
{
    const auto it = pacers().find(id);
    if (it == pacers().end()) return;
    ResultPacer* self = it->second;
    self->stopTimer();
    if (self->advance()) self->notifyIdle();
}
