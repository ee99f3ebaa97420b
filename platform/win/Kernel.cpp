#include "platform/win/Kernel.h"

#include <errno.h>
#include <poll.h>
#include <linux/futex.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "platform/win/LastError.h"

namespace win {
namespace detail {

namespace {

// The calling thread's record; retired when the thread ends.
struct ThreadHolder {
    std::shared_ptr<ThreadRecord> record;
    ~ThreadHolder()
    {
        if (record) retireCurrentThread();
    }
};

thread_local ThreadHolder t_thread;

// The waiters woken within the calling thread's WakeAfterUnlock scopes (a
// list only while one is woken). Trivially destructible, so it is still
// there for a thread's last steps: at a process's exit the main thread runs
// the exit handlers (a library's unload among them) after its thread-local
// objects with destructors have gone.
struct DeferredWakes {
    int depth;
    std::vector<std::shared_ptr<Waiter>>* waiters;
    std::vector<std::shared_ptr<Waiter>>* spare;  // the last list, kept with its room
    bool ended;  // the thread's objects have gone: no list is kept
};

thread_local DeferredWakes t_deferred{0, nullptr, nullptr, false};

// Lets the kept list go with the thread's objects.
struct DeferredWakesEnd {
    ~DeferredWakesEnd()
    {
        delete t_deferred.spare;
        t_deferred.spare = nullptr;
        t_deferred.ended = true;
    }
};

thread_local DeferredWakesEnd t_deferredEnd;

}  // namespace

PollSet::PollSet()
{
    _epoll = ::epoll_create1(EPOLL_CLOEXEC);
    _wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.u64 = kWakeKey;
    if (_epoll >= 0 && _wake >= 0 && ::epoll_ctl(_epoll, EPOLL_CTL_ADD, _wake, &wake) == 0) return;
    if (_epoll >= 0) ::close(_epoll);
    if (_wake >= 0) ::close(_wake);
    _epoll = _wake = -1;
}

PollSet::~PollSet()
{
    if (_epoll >= 0) ::close(_epoll);
    if (_wake >= 0) ::close(_wake);
}

void PollSet::wake() const
{
    const std::uint64_t one = 1;
    if (_wake >= 0) (void)!::write(_wake, &one, sizeof one);
}

int PollSet::take(epoll_event* ready, int capacity, int timeoutMs)
{
    int n;
    do {
        n = ::epoll_wait(_epoll, ready, capacity, timeoutMs);
    } while (n < 0 && errno == EINTR && timeoutMs != 0);
    if (n <= 0) return 0;
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        if (ready[i].data.u64 == kWakeKey) {
            std::uint64_t count;
            (void)!::read(_wake, &count, sizeof count);
            continue;
        }
        ready[kept++] = ready[i];
    }
    return kept;
}

void futexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected, long long ns)
{
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(int), "the word is a futex");
    timespec left{};
    const timespec* timeout = nullptr;
    if (ns != LLONG_MAX) {
        left.tv_sec = static_cast<time_t>(ns / 1000000000);
        left.tv_nsec = static_cast<long>(ns % 1000000000);
        timeout = &left;
    }
    ::syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT_PRIVATE, expected, timeout,
              nullptr, 0);
}

void futexWake(std::atomic<std::uint32_t>& word)
{
    ::syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
              0);
}

void Waiter::wake()
{
    notified = true;
    if (gui) {
        if (GuiHooks* hooks = kernel().hooks.load()) hooks->wake();
        return;
    }
    if (t_deferred.depth > 0) {
        if (!t_deferred.waiters) {
            if (t_deferred.spare) {
                t_deferred.waiters = t_deferred.spare;
                t_deferred.spare = nullptr;
            } else {
                t_deferred.waiters = new std::vector<std::shared_ptr<Waiter>>;
            }
        }
        t_deferred.waiters->push_back(shared_from_this());
    } else {
        notify();
    }
}

void Waiter::notify()
{
    if (onFutex) {
        // A hand-off waiter may return as soon as it sees the state: kept until the end.
        const std::shared_ptr<Waiter> keep = shared_from_this();
        if (handState.exchange(1, std::memory_order_acq_rel) == 2) futexWake(handState);
        return;
    }
    if (handOff) {
        const std::shared_ptr<Waiter> keep = shared_from_this();
        {
            std::lock_guard<std::mutex> handed(handOffLock);
            handedOver = true;
        }
        cv.notify_one();
        return;
    }
    cv.notify_all();
    // The waiting thread itself (serving its own sockets) is not blocked.
    if (pollSet && !(t_thread.record && t_thread.record->id == thread)) pollSet->wake();
}

WakeAfterUnlock::WakeAfterUnlock()
{
    ++t_deferred.depth;
}

WakeAfterUnlock::~WakeAfterUnlock()
{
    if (--t_deferred.depth == 0) flush();
}

void WakeAfterUnlock::flush()
{
    std::unique_ptr<std::vector<std::shared_ptr<Waiter>>> woken(t_deferred.waiters);
    t_deferred.waiters = nullptr;
    if (!woken) return;
    for (const auto& w : *woken) w->notify();
    woken->clear();
    if (!t_deferred.ended && !t_deferred.spare) {
        (void)&t_deferredEnd;  // the kept list goes with the thread
        t_deferred.spare = woken.release();
    }
}

Kernel& kernel()
{
    static Kernel* k = new Kernel;
    return *k;
}

std::shared_ptr<ThreadRecord> newThreadRecord(Kernel& k)
{
    auto record = std::make_shared<ThreadRecord>();
    record->id = k.lastThreadId += 4;
    k.threads[record->id] = record;
    return record;
}

ThreadRecord& currentThread(Kernel& k)
{
    if (!t_thread.record) t_thread.record = newThreadRecord(k);
    return *t_thread.record;
}

void adoptThreadRecord(Kernel&, std::shared_ptr<ThreadRecord> record)
{
    t_thread.record = std::move(record);
    prepareThreadState();
}

void prepareThreadState()
{
    (void)t_thread.record;
    (void)t_deferred.depth;
}

void retireCurrentThread()
{
    Kernel& k = kernel();
    std::vector<timekeep::Clock::EventId> events;
    // Destroyed after the lock is released.
    std::vector<std::shared_ptr<WindowState>> windows;
    std::vector<std::shared_ptr<MutexObject>> mutexes;
    std::shared_ptr<ThreadRecord> record;
    {
        std::lock_guard<std::mutex> lock(k.m);
        record = std::move(t_thread.record);
        if (!record) return;
        for (auto it = k.windows.begin(); it != k.windows.end();) {
            if (it->second->ownerThread != record->id) {
                ++it;
                continue;
            }
            for (const auto& t : it->second->timers) events.push_back(t.second.event);
            const auto cls = k.classes.find(it->second->classKey);
            if (cls != k.classes.end()) --cls->second.windows;
            windows.push_back(std::move(it->second));
            it = k.windows.erase(it);
        }
        abandonSentMessages(*record);
        for (const auto& weak : record->ownedMutexes) {
            auto mutex = weak.lock();
            if (mutex && mutex->owner == record->id) {
                mutex->freed(true);
                mutexes.push_back(std::move(mutex));
            }
        }
        k.threads.erase(record->id);
    }
    for (const auto e : events) timekeep::Clock::instance().cancel(e);
}

bool failsNow(Kernel& k, WinCall call)
{
    const auto it = k.faults.find(call);
    if (it == k.faults.end()) return false;
    const auto pass = k.faultsAfter.find(call);
    if (pass != k.faultsAfter.end()) {
        if (--pass->second == 0) k.faultsAfter.erase(pass);
        return false;
    }
    SetLastError(it->second.first);
    if (--it->second.second == 0) k.faults.erase(it);
    return true;
}

std::shared_ptr<WindowState> windowOf(Kernel& k, HWND hwnd)
{
    const auto it = k.windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it == k.windows.end() ? nullptr : it->second;
}

WindowState* windowAt(Kernel& k, HWND hwnd)
{
    const auto it = k.windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it == k.windows.end() ? nullptr : it->second.get();
}

bool hasInput(Kernel& k, const ThreadRecord& thread, bool withQuit)
{
    if (!thread.posted.empty() || (withQuit && thread.quit)) return true;
    for (const auto& w : k.windows) {
        if (w.second->ownerThread != thread.id) continue;
        for (const auto& t : w.second->timers)
            if (t.second.pending) return true;
    }
    return false;
}

void wakeInput(ThreadRecord& thread)
{
    ++thread.inputSerial;
    if (thread.inputWaiter) thread.inputWaiter->wake();
    if (thread.gui)
        if (GuiHooks* hooks = kernel().hooks.load()) hooks->wake();
}

int& servingSentDepth()
{
    thread_local int depth = 0;
    return depth;
}

int serveSentMessages(std::unique_lock<std::mutex>& lock)
{
    Kernel& k = kernel();
    ThreadRecord& self = currentThread(k);
    int served = 0;
    while (!self.sent.empty()) {
        const std::shared_ptr<SentMessage> sent = self.sent.front();
        self.sent.pop_front();
        const auto w = windowOf(k, sent->hwnd);
        if (w && w->ownerThread == self.id) {
            const WNDPROC proc = w->proc;
            lock.unlock();
            ++servingSentDepth();
            const LRESULT result = proc(sent->hwnd, sent->message, sent->wParam, sent->lParam);
            --servingSentDepth();
            lock.lock();
            sent->result = result;
            sent->served = true;
        }
        sent->done = true;
        if (sent->sender) sent->sender->wake();
        ++served;
    }
    return served;
}

void abandonSentMessages(ThreadRecord& thread, HWND onlyWindow)
{
    auto& sent = thread.sent;
    for (auto it = sent.begin(); it != sent.end();) {
        if (onlyWindow && (*it)->hwnd != onlyWindow) {
            ++it;
            continue;
        }
        (*it)->done = true;
        if ((*it)->sender) (*it)->sender->wake();
        it = sent.erase(it);
    }
}

std::shared_ptr<PollSet> pollSetOf(ThreadRecord& self)
{
    if (!self.pollSet) {
        auto set = std::make_shared<PollSet>();
        if (!set->valid()) return nullptr;
        self.pollSet = std::move(set);
    }
    return self.pollSet;
}

std::shared_ptr<PollSet> ownSocketSetOf(Kernel& k, HWND hwnd)
{
    const WindowState* w = windowAt(k, hwnd);
    if (!w) return nullptr;
    const auto owner = k.threads.find(w->ownerThread);
    if (owner == k.threads.end() || !owner->second->watchesOwnSockets) return nullptr;
    return owner->second->pollSet;
}

bool watchesOwnSocketsNow()
{
    const ThreadRecord* self = t_thread.record.get();
    return self && self->pollSet && self->pollSet->sockets.load() > 0;
}

namespace {

// Whether the thread's waits for messages poll its own set: it watches its
// sockets, or sockets selected while it did are still in the set.
bool pollsOwnSockets(const ThreadRecord& self)
{
    return self.watchesOwnSockets || (self.pollSet && self.pollSet->sockets.load() > 0);
}

}  // namespace

namespace {

constexpr int kReadyCapacity = 64;

// Hands what the thread took from its poll set to the socket layer. No lock.
void serveReady(const epoll_event* ready, int count)
{
    if (count <= 0) return;
    if (auto serve = kernel().serveSockets.load()) serve(ready, count);
}

}  // namespace

namespace {

// Takes of queued messages since the thread last looked at its own sockets.
thread_local unsigned t_takesUnlooked = 0;
constexpr unsigned kMostTakesUnlooked = 16;

}  // namespace

namespace {

// Calls that took from the GUI thread's queue since the GUI layer's last turn.
thread_local unsigned t_takesWithoutGui = 0;
constexpr unsigned kMostTakesWithoutGui = 16;

}  // namespace

bool guiEventsDue()
{
    if (!kernel().hooks.load()) return false;
    return ++t_takesWithoutGui >= kMostTakesWithoutGui;
}

void serveGuiEvents()
{
    t_takesWithoutGui = 0;
    Kernel& k = kernel();
    GuiHooks* hooks = k.hooks.load();
    if (!hooks) return;
    std::unique_lock<std::mutex> lock(k.m);
    ThreadRecord& self = currentThread(k);
    if (!self.gui || self.guiWaitDepth > 0) return;
    ++self.guiWaitDepth;
    lock.unlock();
    hooks->serveEvents();
    lock.lock();
    --self.guiWaitDepth;
}

bool socketLookDue()
{
    if (!watchesOwnSocketsNow()) return false;
    return ++t_takesUnlooked >= kMostTakesUnlooked;
}

void serveOwnSockets()
{
    if (!watchesOwnSocketsNow()) return;
    t_takesUnlooked = 0;
    epoll_event ready[kReadyCapacity];
    serveReady(ready, t_thread.record->pollSet->take(ready, kReadyCapacity, 0));
}

void serveOwnSockets(std::unique_lock<std::mutex>& lock)
{
    if (!watchesOwnSocketsNow()) return;
    lock.unlock();
    serveOwnSockets();
    lock.lock();
}

namespace {

// Milliseconds to wait for `deadline` on the process clock: -1 without one
// (or on a manual clock, where an event of the clock wakes the wait), 0 once
// it has passed.
int pollTimeoutMs(timekeep::Duration deadline)
{
    if (deadline == timekeep::Duration::max()) return -1;
    timekeep::Clock& clock = timekeep::Clock::instance();
    const timekeep::Duration left = deadline - clock.now();
    if (left <= timekeep::Duration::zero()) return 0;
    if (clock.isManual()) return -1;
    const double ms = std::ceil(timekeep::toMs(left));
    return ms > 1e9 ? 1000000000 : static_cast<int>(ms);
}

// One round of a polling wait, the lock released meanwhile: waits at most
// timeoutMs until the waiter is woken, a socket of the thread's own set is
// ready (its notification is posted here) or a descriptor of `objects` is.
// Lock held on entry and on return.
void pollRound(std::unique_lock<std::mutex>& lock, Waiter& w,
               const std::vector<WaitableObject*>& objects, int timeoutMs)
{
    PollSet& set = *w.pollSet;
    pollfd fds[1 + MAXIMUM_WAIT_OBJECTS];
    nfds_t n = 0;
    fds[n++] = {set.descriptor(), POLLIN, 0};
    for (const WaitableObject* o : objects) {
        short events = 0;
        const int fd = o->pollDescriptor(events);
        if (fd >= 0 && n < sizeof fds / sizeof fds[0]) fds[n++] = {fd, events, 0};
    }
    if (w.notified) return;
    lock.unlock();
    t_takesUnlooked = 0;
    epoll_event ready[kReadyCapacity];
    int count = 0;
    if (n == 1) {
        count = set.take(ready, kReadyCapacity, timeoutMs);
    } else if (::poll(fds, n, timeoutMs) > 0 && fds[0].revents) {
        count = set.take(ready, kReadyCapacity, 0);
    }
    serveReady(ready, count);
    lock.lock();
}

// The GUI thread's wait: Qt processes its events until one of them, or a
// wake of the core, ends it; messages sent to the thread are served on the
// way. `check` answers whether the wait is over.
template <class Check>
void guiWait(std::unique_lock<std::mutex>& lock, ThreadRecord& self, Waiter& w,
             timekeep::Duration deadline, Check check)
{
    GuiHooks* hooks = kernel().hooks.load();
    timekeep::Clock& clock = timekeep::Clock::instance();
    timekeep::Clock::EventId deadlineEvent = 0;
    if (deadline != timekeep::Duration::max()) {
        lock.unlock();
        deadlineEvent = clock.schedule(deadline, [] {
            if (GuiHooks* h = kernel().hooks.load()) h->wake();
        });
        lock.lock();
    }
    ++self.guiWaitDepth;
    t_takesWithoutGui = 0;
    for (;;) {
        w.notified = false;
        lock.unlock();
        hooks->waitForEvents(std::chrono::steady_clock::time_point::max());
        lock.lock();
        serveSentMessages(lock);
        if (check()) break;
        if (deadline != timekeep::Duration::max() && clock.now() >= deadline) break;
    }
    --self.guiWaitDepth;
    if (deadlineEvent) {
        lock.unlock();
        clock.cancel(deadlineEvent);
        lock.lock();
    }
}

// A waiter's sleep on its futex until a wake sets it to 1 (true) or
// `nsLeft()` (nanoseconds to the deadline, LLONG_MAX: none) runs out (false).
// The waiter set it to 0 under the core's lock; no lock held.
template <class NsLeft>
bool sleepOnFutex(Waiter& w, NsLeft nsLeft)
{
    for (;;) {
        std::uint32_t state = w.handState.load(std::memory_order_acquire);
        if (state == 1) return true;
        const long long ns = nsLeft();
        if (ns <= 0) return false;
        if (state == 0 &&
            !w.handState.compare_exchange_strong(state, 2, std::memory_order_acquire))
            continue;  // woken meanwhile
        futexWait(w.handState, 2, ns);
    }
}

// Nanoseconds to `deadline` on the (real) process clock.
auto untilOnClock(timekeep::Duration deadline)
{
    return [deadline] {
        if (deadline == timekeep::Duration::max()) return LLONG_MAX;
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          deadline - timekeep::Clock::instance().now())
                                          .count());
    };
}

// Sleeps until the waiter is woken (true) or `nsLeft` runs out: the lock
// released meanwhile, held on entry and on return.
template <class NsLeft>
bool sleepUnlocked(std::unique_lock<std::mutex>& lock, Waiter& w, NsLeft nsLeft)
{
    w.handState.store(0, std::memory_order_relaxed);
    lock.unlock();
    const bool woken = sleepOnFutex(w, nsLeft);
    lock.lock();
    return woken;
}

}  // namespace

bool MutexObject::acquire(DWORD threadId)
{
    if (owner == 0) {
        auto& k = kernel();
        const auto it = k.threads.find(threadId);
        if (it != k.threads.end()) {
            auto& owned = it->second->ownedMutexes;
            // Taken again and again, a mutex stays listed once.
            owned.erase(std::remove_if(owned.begin(), owned.end(),
                                       [this](const std::weak_ptr<MutexObject>& m) {
                                           const auto held = m.lock();
                                           return !held || held.get() == this;
                                       }),
                        owned.end());
            owned.push_back(shared_from_this());
        }
    }
    owner = threadId;
    ++count;
    const bool wasAbandoned = abandoned;
    abandoned = false;
    return wasAbandoned;
}

void MutexObject::freed(bool abandon)
{
    owner = 0;
    count = 0;
    abandoned = abandon;
    notifyWaiters();
}

DWORD WaitCore::take(DWORD tid, const std::vector<std::shared_ptr<WaitableObject>>& objects,
                     bool waitAll)
{
    const DWORD n = static_cast<DWORD>(objects.size());
    if (waitAll && n > 0) {
        const bool all = std::all_of(objects.begin(), objects.end(),
                                     [&](const auto& o) { return o->isSignaled(tid); });
        if (!all) return WAIT_TIMEOUT;
        DWORD result = WAIT_OBJECT_0;
        for (DWORD i = 0; i < n; ++i)
            if (objects[i]->acquire(tid) && result == WAIT_OBJECT_0) result = WAIT_ABANDONED_0 + i;
        return result;
    }
    for (DWORD i = 0; i < n; ++i)
        if (objects[i]->isSignaled(tid))
            return (objects[i]->acquire(tid) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
    return WAIT_TIMEOUT;
}

void WaitCore::leave(Waiter& w, bool polls)
{
    for (WaitableObject* o : *w.distinct) {
        auto& ws = o->_waiters;
        ws.erase(std::remove(ws.begin(), ws.end(), &w), ws.end());
        if (!polls && --o->_blindWaiters == 0) o->lastWaiterLeft();
    }
}

bool WaitCore::handOff(Waiter& w)
{
    if (w.done) return false;
    const DWORD result = take(w.thread, *w.objects, w.waitAll);
    if (result == WAIT_TIMEOUT) return false;
    w.result = result;
    w.done = true;
    leave(w, false);
    w.wake();
    return true;
}

namespace {

// A hand-off wait's sleep, the lock let go: whoever makes the objects
// signalled completes the wait for the waiter (w.result). True when it did,
// the lock then still let go; false at the deadline, with the lock held.
bool sleepForHandOff(std::unique_lock<std::mutex>& lock, Waiter& w, bool forever,
                     timekeep::Duration deadline)
{
    lock.unlock();
    bool handed = true;
    if (w.onFutex) {
        handed = sleepOnFutex(w, untilOnClock(deadline));
    } else {
        timekeep::Clock& clock = timekeep::Clock::instance();
        std::unique_lock<std::mutex> sleeping(w.handOffLock);
        if (forever)
            w.cv.wait(sleeping, [&] { return w.handedOver; });
        else
            handed = clock.waitUntil(sleeping, w.cv, deadline, [&] { return w.handedOver; });
    }
    if (handed) return true;
    lock.lock();
    return false;
}

// A wait that polls descriptors (the objects', the thread's own sockets), a
// round after each wake, until `taken` says it is over or the deadline
// passes. On a manual clock an event of the clock ends it at its deadline.
template <class Taken>
void pollUntil(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Waiter>& waiter,
               const std::vector<WaitableObject*>& distinct, timekeep::Duration deadline,
               Taken taken)
{
    timekeep::Clock& clock = timekeep::Clock::instance();
    timekeep::Clock::EventId deadlineEvent = 0;
    if (deadline != timekeep::Duration::max() && clock.isManual())
        deadlineEvent = clock.scheduleWaitEnd(deadline, [waiter] {
            auto core = WaitableObject::lockCore();
            waiter->wake();
        });
    for (;;) {
        waiter->notified = false;
        pollRound(lock, *waiter, distinct, pollTimeoutMs(deadline));
        if (taken()) break;
        if (deadline != timekeep::Duration::max() && clock.now() >= deadline) break;
    }
    if (deadlineEvent) {
        lock.unlock();
        clock.cancel(deadlineEvent);
        lock.lock();
    }
}

// A wait on the real clock: the thread sleeps on its futex and takes the
// lock again only once woken, until `taken` or the deadline.
template <class Taken>
void sleepOnFutexUntil(std::unique_lock<std::mutex>& lock, Waiter& w, timekeep::Duration deadline,
                       Taken taken)
{
    for (;;) {
        w.notified = false;
        bool woken = true;
        while (!w.notified && (woken = sleepUnlocked(lock, w, untilOnClock(deadline)))) {
        }
        if (taken() || !woken) break;
    }
}

// A wait on a manual clock: on the waiter's condition, which the clock's
// deadline wakes as well, until `taken` or the deadline (a last look then:
// WAIT_TIMEOUT unless something came after all).
template <class Taken>
void sleepOnConditionUntil(std::unique_lock<std::mutex>& lock, Waiter& w, bool forever,
                           timekeep::Duration deadline, Taken taken)
{
    timekeep::Clock& clock = timekeep::Clock::instance();
    for (;;) {
        w.notified = false;
        if (forever) {
            w.cv.wait(lock, [&] { return w.notified; });
            if (taken()) break;
        } else {
            const bool woken = clock.waitUntil(lock, w.cv, deadline, [&] { return w.notified; });
            if (taken() || !woken) break;
        }
    }
}

}  // namespace

void WaitCore::enlist(Waiter& w, ThreadRecord& self,
                      const std::vector<std::shared_ptr<WaitableObject>>& objects,
                      std::vector<WaitableObject*>& distinct, bool waitAll, bool gui, bool forInput)
{
    bool descriptors = false;
    for (const auto& o : objects)
        if (std::find(distinct.begin(), distinct.end(), o.get()) == distinct.end()) {
            distinct.push_back(o.get());
            short events;
            descriptors = descriptors || o->pollDescriptor(events) >= 0;
        }
    WakeAfterUnlock::flush();
    w.thread = self.id;
    w.gui = gui;
    // Descriptors of the objects or sockets of its own: the thread polls
    // them itself, without a watching thread in between.
    if (!gui && (descriptors || (forInput && pollsOwnSockets(self)))) w.pollSet = pollSetOf(self);
    const bool polls = w.pollSet != nullptr;
    w.handOff = !forInput && !descriptors;
    w.onFutex = w.handOff && !timekeep::Clock::instance().isManual();
    w.waitAll = waitAll;
    w.objects = &objects;
    w.distinct = &distinct;
    for (WaitableObject* o : distinct) {
        if (!polls && o->_blindWaiters++ == 0) o->firstWaiterArrived();
        o->_waiters.push_back(&w);
    }
}

DWORD WaitCore::wait(std::unique_lock<std::mutex>& lock,
                     const std::vector<std::shared_ptr<WaitableObject>>& objects, bool waitAll,
                     DWORD ms, bool forInput)
{
    Kernel& k = kernel();
    ThreadRecord& self = currentThread(k);
    const DWORD n = static_cast<DWORD>(objects.size());
    auto attempt = [&]() -> DWORD {
        const DWORD taken = take(self.id, objects, waitAll);
        if (taken != WAIT_TIMEOUT) return taken;
        if (forInput && hasInput(k, self)) return WAIT_OBJECT_0 + n;
        return WAIT_TIMEOUT;
    };

    const bool gui = forInput && self.gui && k.hooks.load();
    // A look (ms 0) sees the thread's own sockets too; a wait polls them.
    if (forInput && !gui && ms == 0) serveOwnSockets(lock);
    DWORD result = attempt();
    if (result != WAIT_TIMEOUT || ms == 0) return result;

    KeptList<WaitableObject*> keptDistinct;
    std::vector<WaitableObject*>& distinct = *keptDistinct;
    const auto waiter = std::make_shared<Waiter>();
    Waiter& w = *waiter;
    enlist(w, self, objects, distinct, waitAll, gui, forInput);
    const bool polls = w.pollSet != nullptr;
    timekeep::Clock& clock = timekeep::Clock::instance();
    const bool forever = ms == INFINITE;
    const timekeep::Duration deadline =
        forever ? timekeep::Duration::max() : clock.now() + timekeep::fromMs(ms);

    if (w.handOff) {
        if (sleepForHandOff(lock, w, forever, deadline)) return w.result;
        if (w.done) return w.result;  // handed over meanwhile
        result = attempt();
        leave(w, false);
        return result;
    }

    Waiter* const outerInputWaiter = self.inputWaiter;
    if (forInput) self.inputWaiter = &w;
    const auto taken = [&] { return (result = attempt()) != WAIT_TIMEOUT; };
    if (gui) {
        guiWait(lock, self, w, deadline, taken);
    } else if (polls) {
        pollUntil(lock, waiter, distinct, deadline, taken);
    } else {
        // Written only when it changes: a wake of a poll or GUI wait may
        // still read it after the lock (WakeAfterUnlock), and those waits
        // have had the lock let go since they were known.
        const bool onFutex = !clock.isManual();
        if (w.onFutex != onFutex) w.onFutex = onFutex;
        if (onFutex)
            sleepOnFutexUntil(lock, w, deadline, taken);
        else
            sleepOnConditionUntil(lock, w, forever, deadline, taken);
    }
    if (forInput) self.inputWaiter = outerInputWaiter;
    leave(w, polls);
    return result;
}

void WaitCore::waitForNewInput(std::unique_lock<std::mutex>& lock)
{
    Kernel& k = kernel();
    ThreadRecord& self = currentThread(k);
    WakeAfterUnlock::flush();
    const auto waiter = std::make_shared<Waiter>();
    Waiter& w = *waiter;
    w.thread = self.id;
    Waiter* const outerInputWaiter = self.inputWaiter;
    self.inputWaiter = &w;
    if (self.gui && k.hooks.load()) {
        w.gui = true;
        // One round of Qt's events: the caller looks at its queue again.
        guiWait(lock, self, w, timekeep::Duration::max(), [] { return true; });
    } else if (pollsOwnSockets(self) && (w.pollSet = pollSetOf(self))) {
        // A socket served posts to this queue, which wakes this wait.
        while (!w.notified) pollRound(lock, w, {}, -1);
    } else {
        w.onFutex = true;
        while (!w.notified) sleepUnlocked(lock, w, [] { return LLONG_MAX; });
    }
    self.inputWaiter = outerInputWaiter;
}

void WaitCore::waitForInputReal(std::unique_lock<std::mutex>& lock,
                                std::chrono::steady_clock::time_point realDeadline)
{
    Kernel& k = kernel();
    ThreadRecord& self = currentThread(k);
    WakeAfterUnlock::flush();
    const auto waiter = std::make_shared<Waiter>();
    Waiter& w = *waiter;
    Waiter* const outerInputWaiter = self.inputWaiter;
    self.inputWaiter = &w;
    w.thread = self.id;
    if (GuiHooks* hooks = k.hooks.load(); hooks && self.gui) {
        w.gui = true;
        ++self.guiWaitDepth;
        t_takesWithoutGui = 0;
        lock.unlock();
        hooks->waitForEvents(realDeadline);
        lock.lock();
        --self.guiWaitDepth;
    } else if (pollsOwnSockets(self) && (w.pollSet = pollSetOf(self))) {
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                realDeadline - std::chrono::steady_clock::now());
            if (w.notified || hasInput(k, self, false) || left.count() <= 0) break;
            pollRound(lock, w, {}, static_cast<int>(std::min<long long>(left.count(), 1000000000)));
        }
    } else {
        w.onFutex = true;
        const auto nsLeft = [realDeadline] {
            return static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              realDeadline - std::chrono::steady_clock::now())
                                              .count());
        };
        while (!w.notified && !hasInput(k, self, false) && sleepUnlocked(lock, w, nsLeft)) {
        }
    }
    self.inputWaiter = outerInputWaiter;
}

}  // namespace detail

BOOL InSendMessage() { return detail::servingSentDepth() > 0; }

WaitableObject::WaitableObject() = default;

WaitableObject::~WaitableObject() = default;

std::unique_lock<std::mutex> WaitableObject::lockCore()
{
    return std::unique_lock<std::mutex>(detail::kernel().m);
}

bool WaitableObject::acquire(DWORD)
{
    return false;
}

void WaitableObject::firstWaiterArrived() {}

int WaitableObject::pollDescriptor(short&) const
{
    return -1;
}

void WaitableObject::lastWaiterLeft() {}

void WaitableObject::notifyWaiters()
{
    // In the order they came; a waiter handed its wait leaves the list.
    for (std::size_t i = 0; i < _waiters.size();) {
        detail::Waiter* w = _waiters[i];
        if (!w->handOff) {
            w->wake();
            ++i;
        } else if (!detail::WaitCore::handOff(*w) || (i < _waiters.size() && _waiters[i] == w)) {
            ++i;
        }
    }
}

HANDLE registerWaitable(std::shared_ptr<WaitableObject> object)
{
    if (!object) return nullptr;
    detail::Kernel& k = detail::kernel();
    std::lock_guard<std::mutex> lock(k.m);
    const std::uintptr_t value = k.newHandleValue();
    k.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<WaitableObject> waitableOf(HANDLE handle)
{
    detail::Kernel& k = detail::kernel();
    std::lock_guard<std::mutex> lock(k.m);
    const auto it = k.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == k.objects.end() ? nullptr : it->second;
}

bool injectedFailureNow(WinCall call)
{
    detail::Kernel& k = detail::kernel();
    std::lock_guard<std::mutex> lock(k.m);
    return detail::failsNow(k, call);
}

void injectFailure(WinCall call, DWORD error, unsigned count, unsigned after)
{
    detail::Kernel& k = detail::kernel();
    std::lock_guard<std::mutex> lock(k.m);
    k.faultsAfter.erase(call);
    if (count == 0) {
        k.faults.erase(call);
    } else {
        k.faults[call] = {error, count};
        if (after > 0) k.faultsAfter[call] = after;
    }
}

void clearInjectedFailures()
{
    detail::Kernel& k = detail::kernel();
    std::lock_guard<std::mutex> lock(k.m);
    k.faults.clear();
    k.faultsAfter.clear();
}

}  // namespace win
