/*
 * Runs scheduled callbacks from one queue in order of due time, on the driver thread in real mode
 * and on the thread calling advance in manual mode. Both take an event with popDue and run it with
 * runPopped, which lets go of the mutex while the callback runs. An event is thus pending, running
 * or gone, and cancel answers by which of these it finds. Condition variables tell the driver,
 * cancel and the await methods when to look at the shared state again.
 */
#include "platform/timekeep/Clock.h"

#include <atomic>
#include <cmath>
#include <map>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace timekeep {

Duration fromMs(double ms)
{
    // Rounding keeps a product that lands just below a whole nanosecond from losing one; 0.25 ms
    // gives 250000.
    return Duration(static_cast<std::int64_t>(std::llround(ms * 1e6)));
}

double toMs(Duration d)
{
    return static_cast<double>(d.count()) * 1e-6;
}

namespace {

// The nodes of the clock's containers, kept once freed for the next ones
// of their kind: an event scheduled in the steady state (a timer's next
// period, a camera's next frame) allocates nothing. Every use is under the
// clock's lock; the kept nodes stay until the process ends.
template <class T>
struct Recycling {
    using value_type = T;
    Recycling() = default;
    template <class U>
    Recycling(const Recycling<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        // Only single nodes are reused; requests for several elements, such as a hash table's
        // bucket array, go to the heap.
        if (n == 1 && freeList()) {
            Free* f = freeList();
            freeList() = f->next;
            return reinterpret_cast<T*>(f);
        }
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n != 1) {
            ::operator delete(p);
            return;
        }
        Free* f = reinterpret_cast<Free*>(p);
        f->next = freeList();
        freeList() = f;
    }
    template <class U>
    bool operator==(const Recycling<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const Recycling<U>&) const noexcept
    {
        return false;
    }

private:
    struct Free {
        Free* next;
    };
    static_assert(sizeof(T) >= sizeof(Free), "a node holds the free list's link");
    // One list per T, so its nodes all have one size, and any allocator object of that T can free
    // what another allocated.
    static Free*& freeList()
    {
        static Free* list = nullptr;
        return list;
    }
};

}  // namespace

struct Clock::Impl {
    using Key = std::pair<Duration, EventId>;  // due time, then scheduling order

    const std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
    // Atomic, as is manualNow, so that now() and isManual() read them without taking m.
    std::atomic<bool> manual{false};
    std::atomic<std::int64_t> manualNow{0};

    std::mutex m;                         // guards everything below
    std::condition_variable driverCv;     // queue changed, mode changed or stop
    std::condition_variable doneCv;       // a callback returned
    std::condition_variable scheduledCv;  // an event was scheduled
    std::map<Key, Callback, std::less<Key>, Recycling<std::pair<const Key, Callback>>> queue;
    // Has an entry exactly as long as the event is in queue; it supplies the due time that cancel
    // needs to rebuild the Key.
    std::unordered_map<EventId, Duration, std::hash<EventId>, std::equal_to<EventId>,
                       Recycling<std::pair<const EventId, Duration>>>
        dueOf;
    // Pending events that end a wait.
    std::unordered_set<EventId, std::hash<EventId>, std::equal_to<EventId>, Recycling<EventId>>
        waits;
    // Incremented before use, so the first id is 1 and 0 sorts before every event of the same due
    // time.
    EventId lastId = 0;
    std::vector<std::pair<EventId, std::thread::id>> running;  // callbacks running now
    bool stop = false;

    // Taken before m and kept while callbacks run, when m is free.
    std::mutex advancing;  // one advance at a time
    std::thread driver;

    Duration realNow() const
    {
        return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - origin);
    }

    // Takes the first event, due at or before `limit`, off the queue and marks
    // it running on this thread; false when there is none.
    bool popDue(Duration limit, Duration& due, EventId& id, Callback& cb)
    {
        if (queue.empty() || queue.begin()->first.first > limit) return false;
        auto it = queue.begin();
        due = it->first.first;
        id = it->first.second;
        // Done under the same hold of the lock as the removal from dueOf, so cancel never finds a
        // started event in neither place.
        running.emplace_back(id, std::this_thread::get_id());
        cb = std::move(it->second);
        dueOf.erase(it->first.second);
        waits.erase(it->first.second);
        queue.erase(it);
        return true;
    }

    // A wait due at `due` has begun.
    bool waitsAt(Duration due) const { return waitsCountAt(due, 1); }
    // At least `count` waits due at `due` have begun.
    bool waitsCountAt(Duration due, std::size_t count) const
    {
        std::size_t n = 0;
        for (EventId id : waits) {
            const auto it = dueOf.find(id);
            if (it != dueOf.end() && it->second == due && ++n >= count) return true;
        }
        return false;
    }

    // The calling thread is left out so that a callback may cancel its own event without waiting
    // for itself.
    bool isRunningElsewhere(EventId id) const
    {
        for (const auto& r : running)
            if (r.first == id && r.second != std::this_thread::get_id()) return true;
        return false;
    }

    void runPopped(std::unique_lock<std::mutex>& lock, EventId id, Callback& cb)
    {
        lock.unlock();
        cb();
        // The captures are destroyed while the event still counts as running and the lock is free:
        // once cancel has waited for it they are gone, and their destructors may use the clock.
        cb = nullptr;
        lock.lock();
        for (auto it = running.begin(); it != running.end(); ++it)
            if (it->first == id) {
                running.erase(it);
                break;
            }
        doneCv.notify_all();
    }

    void drive()
    {
        std::unique_lock<std::mutex> lock(m);
        while (!stop) {
            if (manual.load() || queue.empty()) {
                driverCv.wait(lock);
                continue;
            }
            const Duration due = queue.begin()->first.first;
            if (due > realNow()) {
                // Wakes at the due time, or sooner when an earlier event or a mode change is
                // notified; either way the loop looks at the front of the queue afresh.
                driverCv.wait_until(lock, origin + due);
                continue;
            }
            Duration popped;
            EventId id;
            Callback cb;
            if (popDue(due, popped, id, cb)) runPopped(lock, id, cb);
        }
    }
};

Clock& Clock::instance()
{
    static Clock clock;
    return clock;
}

Clock::Clock() : _impl(std::make_unique<Impl>())
{
    _impl->driver = std::thread([this] { _impl->drive(); });
}

Clock::~Clock()
{
    {
        // Setting stop under the lock keeps it from falling between the driver's check and its
        // wait, where the notification would be lost and join would hang.
        std::lock_guard<std::mutex> lock(_impl->m);
        _impl->stop = true;
    }
    _impl->driverCv.notify_all();
    _impl->driver.join();
}

bool Clock::isManual() const
{
    return _impl->manual.load();
}

Duration Clock::now() const
{
    if (_impl->manual.load()) return Duration(_impl->manualNow.load());
    return _impl->realNow();
}

std::chrono::steady_clock::time_point Clock::toSteady(Duration t) const
{
    return _impl->origin + t;
}

void Clock::setManual(Duration start)
{
    {
        std::lock_guard<std::mutex> lock(_impl->m);
        _impl->queue.clear();
        _impl->dueOf.clear();
        _impl->waits.clear();
        // Stored before the mode, so a lock-free now() that sees manual mode also sees this start
        // time. Callbacks already taken off the queue still finish.
        _impl->manualNow.store(start.count());
        _impl->manual.store(true);
    }
    _impl->driverCv.notify_all();
}

void Clock::setReal()
{
    {
        std::lock_guard<std::mutex> lock(_impl->m);
        _impl->queue.clear();
        _impl->dueOf.clear();
        _impl->waits.clear();
        _impl->manual.store(false);
    }
    _impl->driverCv.notify_all();
}

void Clock::advance(Duration d)
{
    if (!isManual()) throw std::logic_error("timekeep::Clock::advance: the clock is not manual");
    if (d.count() < 0) throw std::invalid_argument("timekeep::Clock::advance: negative duration");
    std::lock_guard<std::mutex> serial(_impl->advancing);
    std::unique_lock<std::mutex> lock(_impl->m);
    const Duration target = Duration(_impl->manualNow.load()) + d;
    Duration due;
    EventId id;
    Callback cb;
    // The front is read again on each pass, so events that callbacks add up to target run too:
    // advancing 30 ms from 0, an event at 10 may add one at 15, which runs, and one at 40, which
    // stays.
    while (_impl->popDue(target, due, id, cb)) {
        // An overdue event does not turn the clock back: one due at 10 ms, run when the clock
        // stands at 50, sees 50.
        if (due.count() > _impl->manualNow.load()) _impl->manualNow.store(due.count());
        _impl->runPopped(lock, id, cb);
    }
    _impl->manualNow.store(target.count());
}

Clock::EventId Clock::schedule(Duration due, Callback cb)
{
    EventId id;
    bool first;
    {
        std::lock_guard<std::mutex> lock(_impl->m);
        id = ++_impl->lastId;
        _impl->queue.emplace(Impl::Key(due, id), std::move(cb));
        _impl->dueOf.emplace(id, due);
        // Only a new front event shortens the driver's sleep; behind another one, the time it
        // already waits for still holds.
        first = _impl->queue.begin()->first.second == id;
    }
    if (first) _impl->driverCv.notify_all();
    _impl->scheduledCv.notify_all();
    return id;
}

bool Clock::cancel(EventId id)
{
    std::unique_lock<std::mutex> lock(_impl->m);
    const auto it = _impl->dueOf.find(id);
    if (it != _impl->dueOf.end()) {
        _impl->queue.erase(Impl::Key(it->second, id));
        _impl->dueOf.erase(it);
        _impl->waits.erase(id);
        return true;
    }
    // Returns at once for an id that is unknown, finished or running on this very thread.
    _impl->doneCv.wait(lock, [&] { return !_impl->isRunningElsewhere(id); });
    return false;
}

void Clock::awaitEvent(Duration due)
{
    std::unique_lock<std::mutex> lock(_impl->m);
    _impl->scheduledCv.wait(lock, [&] {
        // Id 0 makes this the first event due at or after `due`. With events at 10 and 30 ms and
        // `due` at 20 it finds the one at 30, and the wait goes on.
        const auto it = _impl->queue.lower_bound(Impl::Key(due, 0));
        return it != _impl->queue.end() && it->first.first == due;
    });
}

void Clock::awaitWait(Duration due)
{
    std::unique_lock<std::mutex> lock(_impl->m);
    _impl->scheduledCv.wait(lock, [&] { return _impl->waitsAt(due); });
}

bool Clock::awaitWaitsFor(Duration due, std::size_t count, std::chrono::milliseconds realLimit)
{
    std::unique_lock<std::mutex> lock(_impl->m);
    // The limit runs on real time, so it ends the wait even while a manual clock stands still.
    return _impl->scheduledCv.wait_for(lock, realLimit, [&] { return _impl->waitsCountAt(due, count); });
}

bool Clock::awaitWaitFor(Duration due, std::chrono::milliseconds realLimit)
{
    std::unique_lock<std::mutex> lock(_impl->m);
    return _impl->scheduledCv.wait_for(lock, realLimit, [&] { return _impl->waitsAt(due); });
}

Clock::EventId Clock::scheduleWake(Duration due, std::mutex& m, std::condition_variable& cv,
                                   std::shared_ptr<bool> expired)
{
    // The flag is shared, but m and cv are held by reference and must outlive the event; waitUntil
    // sees to that by cancelling it before it returns.
    return scheduleWaitEnd(due, [&m, &cv, expired] {
        std::lock_guard<std::mutex> lock(m);
        *expired = true;
        cv.notify_all();
    });
}

Clock::EventId Clock::scheduleWaitEnd(Duration due, Callback cb)
{
    const EventId id = schedule(due, std::move(cb));
    {
        std::lock_guard<std::mutex> lock(_impl->m);
        // The lock was free since schedule, so the event may already have run or been cancelled;
        // its id would then stay in waits with nothing to remove it.
        if (_impl->dueOf.count(id)) _impl->waits.insert(id);
    }
    // The notification in schedule may have come before the id was in waits, so those waiting for
    // a wait are woken again.
    _impl->scheduledCv.notify_all();
    return id;
}

ManualClock::ManualClock(double startMs)
{
    Clock& clock = Clock::instance();
    if (clock.isManual())
        throw std::logic_error("timekeep::ManualClock: the clock is already manual");
    clock.setManual(fromMs(startMs));
}

ManualClock::~ManualClock()
{
    Clock::instance().setReal();
}

}  // namespace timekeep
