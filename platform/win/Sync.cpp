#include "platform/win/Sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/win/Kernel.h"
#include "platform/win/LastError.h"

namespace win {

namespace {

using detail::Kernel;
using detail::kernel;

// An event's state is one word, so that the common cases need neither the
// core's lock nor a waiter of the core: a set with no wait on the event, a
// wait on an event already set, and one thread's wait on the event alone (on
// the real clock), which sleeps on the word itself. Whenever a wait of the
// core looks at the event (a wait on several objects, for messages, on the
// manual clock, or a second waiter) the word counts it, and every change of
// the event goes through the core's lock until it has ended.
class EventObject final : public WaitableObject {
public:
    static constexpr std::uint32_t kSignaled = 1;
    static constexpr std::uint32_t kLoneWaiter = 2;  // a wait asleep on the word
    static constexpr std::uint32_t kHanded = 4;      // the lone wait has been ended by a set
    static constexpr std::uint32_t kCoreWait = 8;    // one wait of the core on the event

    EventObject(bool manualReset, bool signaled)
        : _manualReset(manualReset), _state(signaled ? kSignaled : 0)
    {
    }

    // A set while no wait of the core looks at the event; false when one
    // does (then setLocked, with the lock).
    bool trySetAlone()
    {
        std::uint32_t s = _state.load(std::memory_order_acquire);
        do {
            if (s >= kCoreWait) return false;
        } while (!_state.compare_exchange_weak(s, afterSet(s), std::memory_order_acq_rel,
                                               std::memory_order_acquire));
        if (s & kLoneWaiter) wakeLoneWaiter();
        return true;
    }
    // Core lock held. The lone wait, which came before every wait of the
    // core, is served first; true when it must be woken (after the lock).
    bool setLocked()
    {
        std::uint32_t s = _state.load(std::memory_order_acquire);
        while (!_state.compare_exchange_weak(s, afterSet(s), std::memory_order_acq_rel,
                                             std::memory_order_acquire)) {
        }
        if (!(s & kLoneWaiter) || _manualReset) notifyWaiters();
        return (s & kLoneWaiter) != 0;
    }
    // A reset while no wait of the core looks at the event; false when one
    // does (then reset, with the lock).
    bool tryResetAlone()
    {
        std::uint32_t s = _state.load(std::memory_order_acquire);
        do {
            if (s >= kCoreWait) return false;
        } while (!_state.compare_exchange_weak(s, s & ~kSignaled, std::memory_order_acq_rel,
                                               std::memory_order_acquire));
        return true;
    }
    void reset() { _state.fetch_and(~kSignaled, std::memory_order_acq_rel); }
    void coreWaitBegins() { _state.fetch_add(kCoreWait, std::memory_order_acq_rel); }
    void coreWaitEnds() { _state.fetch_sub(kCoreWait, std::memory_order_acq_rel); }

    // A wait on this event alone: true with its result when it ran here,
    // false when it takes the core's wait (a wait of the core looks at the
    // event, another thread waits alone already, or the clock is manual).
    bool tryWaitAlone(DWORD ms, DWORD& result)
    {
        std::uint32_t s = _state.load(std::memory_order_acquire);
        for (;;) {
            if (s >= kCoreWait) return false;
            if (s & kSignaled) {
                if (_manualReset ||
                    _state.compare_exchange_weak(s, s & ~kSignaled, std::memory_order_acq_rel,
                                                 std::memory_order_acquire)) {
                    result = WAIT_OBJECT_0;
                    return true;
                }
                continue;
            }
            if (ms == 0) {
                result = WAIT_TIMEOUT;
                return true;
            }
            // A wait without limit sees no clock: on a manual one too it ends only by a set.
            if ((s & (kLoneWaiter | kHanded)) ||
                (ms != INFINITE && timekeep::Clock::instance().isManual()))
                return false;
            if (_state.compare_exchange_weak(s, s | kLoneWaiter, std::memory_order_acq_rel,
                                             std::memory_order_acquire))
                break;
        }
        detail::WakeAfterUnlock::flush();  // what this thread woke goes out before it sleeps
        timekeep::Clock* const clock = ms == INFINITE ? nullptr : &timekeep::Clock::instance();
        const timekeep::Duration deadline =
            clock ? clock->now() + timekeep::fromMs(ms) : timekeep::Duration::max();
        for (;;) {
            s = _state.load(std::memory_order_acquire);
            if (s & kHanded) {
                _state.fetch_and(~kHanded, std::memory_order_acq_rel);
                result = WAIT_OBJECT_0;
                return true;
            }
            long long ns = LLONG_MAX;
            if (clock) {
                ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - clock->now())
                         .count();
                if (ns <= 0) {
                    if (!_state.compare_exchange_strong(s, s & ~kLoneWaiter,
                                                        std::memory_order_acq_rel,
                                                        std::memory_order_acquire))
                        continue;  // handed meanwhile, or another change
                    result = WAIT_TIMEOUT;
                    return true;
                }
            }
            detail::futexWait(_state, s, ns);
        }
    }

    // Wakes the lone wait after a set handed the event to it; the caller
    // holds a share of the event.
    void wakeLoneWaiter() { detail::futexWake(_state); }

protected:
    bool isSignaled(DWORD) const override
    {
        return (_state.load(std::memory_order_acquire) & kSignaled) != 0;
    }
    bool acquire(DWORD) override
    {
        if (!_manualReset) _state.fetch_and(~kSignaled, std::memory_order_acq_rel);
        return false;
    }

private:
    // A set hands the event to the lone wait (a manual-reset one stays set
    // for the others), or leaves it set.
    std::uint32_t afterSet(std::uint32_t s) const
    {
        if (!(s & kLoneWaiter)) return s | kSignaled;
        return (s & ~kLoneWaiter) | kHanded | (_manualReset ? kSignaled : 0);
    }

    const bool _manualReset;
    std::atomic<std::uint32_t> _state;
};

class SemaphoreObject : public WaitableObject {
public:
    SemaphoreObject(LONG count, LONG maximum) : _count(count), _maximum(maximum) {}

    // False when the count would pass the maximum.
    bool release(LONG count, LONG* previous)
    {
        if (count <= 0 || count > _maximum - _count) return false;
        if (previous) *previous = _count;
        _count += count;
        notifyWaiters();
        return true;
    }

protected:
    bool isSignaled(DWORD) const override { return _count > 0; }
    bool acquire(DWORD) override
    {
        --_count;
        return false;
    }

private:
    LONG _count;
    const LONG _maximum;
};

std::shared_ptr<WaitableObject> objectOf(Kernel& k, HANDLE handle)
{
    const auto it = k.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == k.objects.end() ? nullptr : it->second;
}

template <class T>
std::shared_ptr<T> typedObjectOf(Kernel& k, HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(objectOf(k, handle));
}

// Closes of event handles so far: a thread's cached handle of an event is
// good while none has been closed since it was cached (handle values are
// never reused). Written under the core's lock.
std::atomic<std::uint64_t> g_eventHandlesClosed{0};

// The events the calling thread used last, by handle, looked up without the
// core's lock; each kept alive by its share while cached. Calls after the
// thread's objects have gone (exit handlers) take the lock instead.
class EventCache {
public:
    // The event of an open handle, or null: not an event, not open, or no
    // cache any more (the caller then takes the core's path).
    static EventObject* find(HANDLE handle)
    {
        EventCache* const cache = detail::ThreadOwned<EventCache>::get();
        if (!cache) return nullptr;
        const auto value = reinterpret_cast<std::uintptr_t>(handle);
        Slot& slot = cache->_slots[(value >> 2) % kSlots];
        const std::uint64_t closed = g_eventHandlesClosed.load(std::memory_order_acquire);
        if (slot.handle == value && (!slot.event || slot.closed == closed))
            return slot.event.get();
        Kernel& k = kernel();
        std::shared_ptr<EventObject> dropped;  // the slot's last share, let go after the lock
        dropped.swap(slot.event);
        slot.handle = 0;
        std::lock_guard<std::mutex> lock(k.m);
        const auto it = k.objects.find(value);
        if (it == k.objects.end()) return nullptr;
        slot.closed = g_eventHandlesClosed.load(std::memory_order_relaxed);
        slot.handle = value;
        // Another kind stays another kind: cached without a share.
        if (typeid(*it->second) == typeid(EventObject))
            slot.event = std::static_pointer_cast<EventObject>(it->second);
        return slot.event.get();
    }

private:
    static constexpr std::size_t kSlots = 16;
    struct Slot {
        std::uintptr_t handle = 0;
        std::uint64_t closed = 0;
        std::shared_ptr<EventObject> event;
    };
    Slot _slots[kSlots];
};

// The events of a wait of the core count it while it runs: their changes
// take the lock meanwhile.
class CoreWaitOnEvents {
public:
    explicit CoreWaitOnEvents(const std::vector<std::shared_ptr<WaitableObject>>& objects)
        : _objects(objects)
    {
        for (const auto& o : _objects)
            if (typeid(*o) == typeid(EventObject)) static_cast<EventObject&>(*o).coreWaitBegins();
    }
    ~CoreWaitOnEvents()
    {
        for (const auto& o : _objects)
            if (typeid(*o) == typeid(EventObject)) static_cast<EventObject&>(*o).coreWaitEnds();
    }
    CoreWaitOnEvents(const CoreWaitOnEvents&) = delete;
    CoreWaitOnEvents& operator=(const CoreWaitOnEvents&) = delete;

private:
    const std::vector<std::shared_ptr<WaitableObject>>& _objects;
};

// Collects the objects of the handles (outside the lock's scope, so that the
// last reference to a thread drops without it); false with the last error set
// when one is not open.
bool collect(Kernel& k, DWORD count, const HANDLE* handles,
             std::vector<std::shared_ptr<WaitableObject>>& objects)
{
    for (DWORD i = 0; i < count; ++i) {
        auto object = objectOf(k, handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        objects.push_back(std::move(object));
    }
    return true;
}

bool hasDuplicates(std::vector<std::shared_ptr<WaitableObject>> objects)
{
    std::sort(objects.begin(), objects.end());
    return std::adjacent_find(objects.begin(), objects.end()) != objects.end();
}

DWORD waitMultiple(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms, bool forInput)
{
    if ((count == 0 && !forInput) || count > MAXIMUM_WAIT_OBJECTS ||
        (count > 0 && handles == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    Kernel& k = kernel();
    // Let go after the lock: an object's last owner may end it.
    detail::KeptList<std::shared_ptr<WaitableObject>> kept;
    std::vector<std::shared_ptr<WaitableObject>>& objects = *kept;
    std::unique_lock<std::mutex> lock(k.m);
    if (!collect(k, count, handles, objects)) return WAIT_FAILED;
    if (waitAll && hasDuplicates(objects)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    const CoreWaitOnEvents counted(objects);
    const DWORD result = detail::WaitCore::wait(lock, objects, waitAll != 0, ms, forInput);
    if (lock.owns_lock()) lock.unlock();
    return result;
}

// A named mutex of this process: its lock file stays locked while it lives.
class NamedMutexObject : public detail::MutexObject {
public:
    NamedMutexObject(std::string name, int fd) : _name(std::move(name)), _fd(fd) {}
    ~NamedMutexObject() override;

private:
    std::string _name;
    int _fd;
};

struct NamedMutexes {
    std::mutex m;
    std::map<std::string, std::weak_ptr<NamedMutexObject>> byName;
};

NamedMutexes& namedMutexes()
{
    static auto* names = new NamedMutexes;  // outlives every handle at exit
    return *names;
}

NamedMutexObject::~NamedMutexObject()
{
    {
        NamedMutexes& names = namedMutexes();
        std::lock_guard<std::mutex> lock(names.m);
        const auto it = names.byName.find(_name);
        if (it != names.byName.end() && it->second.expired()) names.byName.erase(it);
    }
    ::close(_fd);  // releases the flock
}

std::string lockFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return runtime;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) return tmp;
    return "/tmp";
}

bool plainMutexName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

HANDLE ownedByThisThread(std::shared_ptr<detail::MutexObject> mutex, bool initialOwner)
{
    const HANDLE handle = registerWaitable(mutex);
    if (initialOwner) {
        Kernel& k = kernel();
        std::lock_guard<std::mutex> lock(k.m);
        mutex->acquire(detail::currentThread(k).id);
    }
    return handle;
}

}  // namespace

HANDLE CreateEvent(bool manualReset, bool initialState)
{
    {
        Kernel& k = kernel();
        std::lock_guard<std::mutex> lock(k.m);
        if (detail::failsNow(k, WinCall::CreateEvent)) return nullptr;
    }
    return registerWaitable(std::make_shared<EventObject>(manualReset, initialState));
}

BOOL SetEvent(HANDLE event)
{
    if (EventObject* alone = EventCache::find(event); alone && alone->trySetAlone()) return 1;
    Kernel& k = kernel();
    std::shared_ptr<EventObject> object;
    detail::WakeAfterUnlock wakes;
    std::unique_lock<std::mutex> lock(k.m);
    object = typedObjectOf<EventObject>(k, event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (object->setLocked()) {
        lock.unlock();
        object->wakeLoneWaiter();
    }
    return 1;
}

BOOL ResetEvent(HANDLE event)
{
    if (EventObject* alone = EventCache::find(event); alone && alone->tryResetAlone()) return 1;
    Kernel& k = kernel();
    std::shared_ptr<EventObject> object;
    std::lock_guard<std::mutex> lock(k.m);
    object = typedObjectOf<EventObject>(k, event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    object->reset();
    return 1;
}

HANDLE CreateSemaphore(LONG initialCount, LONG maximumCount)
{
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return registerWaitable(std::make_shared<SemaphoreObject>(initialCount, maximumCount));
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount)
{
    Kernel& k = kernel();
    std::shared_ptr<SemaphoreObject> object;
    detail::WakeAfterUnlock wakes;
    std::lock_guard<std::mutex> lock(k.m);
    object = typedObjectOf<SemaphoreObject>(k, semaphore);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (releaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!object->release(releaseCount, previousCount)) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return 0;
    }
    return 1;
}

void Sleep(DWORD ms)
{
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(m);
    if (ms == INFINITE)
        cv.wait(lock, [] { return false; });
    else
        timekeep::Clock::instance().waitFor(lock, cv, timekeep::fromMs(ms), [] { return false; });
}

HANDLE CreateMutex(bool initialOwner)
{
    return ownedByThisThread(std::make_shared<detail::MutexObject>(), initialOwner);
}

HANDLE CreateMutex(const char* name, bool initialOwner)
{
    if (!name) return CreateMutex(initialOwner);
    const std::string key(name);
    if (!plainMutexName(key)) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    NamedMutexes& names = namedMutexes();
    std::unique_lock<std::mutex> lock(names.m);
    if (auto known = names.byName[key].lock()) {
        lock.unlock();
        const HANDLE handle = registerWaitable(known);
        SetLastError(ERROR_ALREADY_EXISTS);
        return handle;
    }
    const std::string path = lockFolder() + "/" + key + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? 3 /* ERROR_PATH_NOT_FOUND */ : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        lock.unlock();
        const HANDLE handle = CreateMutex(false);
        SetLastError(ERROR_ALREADY_EXISTS);
        return handle;
    }
    auto mutex = std::make_shared<NamedMutexObject>(key, fd);
    names.byName[key] = mutex;
    lock.unlock();
    const HANDLE handle = ownedByThisThread(mutex, initialOwner);
    SetLastError(ERROR_SUCCESS);
    return handle;
}

bool IsNamedMutexHeld(const char* name)
{
    if (!name || !plainMutexName(name)) return false;
    {
        NamedMutexes& names = namedMutexes();
        std::lock_guard<std::mutex> lock(names.m);
        const auto it = names.byName.find(name);
        if (it != names.byName.end() && !it->second.expired()) return true;
    }
    const std::string path = lockFolder() + "/" + name + ".lock";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int rc;
    do {
        rc = ::flock(fd, LOCK_SH | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    const bool held = rc != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

BOOL ReleaseMutex(HANDLE mutex)
{
    Kernel& k = kernel();
    std::shared_ptr<detail::MutexObject> object;
    detail::WakeAfterUnlock wakes;
    std::lock_guard<std::mutex> lock(k.m);
    object = typedObjectOf<detail::MutexObject>(k, mutex);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (object->owner != detail::currentThread(k).id) {
        SetLastError(ERROR_NOT_OWNER);
        return 0;
    }
    if (--object->count == 0) object->freed(false);
    return 1;
}

BOOL CloseHandle(HANDLE handle)
{
    Kernel& k = kernel();
    std::shared_ptr<WaitableObject> object;  // dropped after the lock
    std::lock_guard<std::mutex> lock(k.m);
    const auto it = k.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == k.objects.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    object = std::move(it->second);
    k.objects.erase(it);
    if (typeid(*object) == typeid(EventObject))
        g_eventHandlesClosed.fetch_add(1, std::memory_order_release);
    return 1;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD ms)
{
    DWORD result;
    if (EventObject* alone = EventCache::find(handle); alone && alone->tryWaitAlone(ms, result))
        return result;
    return waitMultiple(1, &handle, 0, ms, false);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms)
{
    return waitMultiple(count, handles, waitAll, ms, false);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms, DWORD)
{
    return waitMultiple(count, handles, waitAll, ms, true);
}

LONG InterlockedExchange(InterlockedLong* target, LONG value)
{
    return target->exchange(value);
}

LONG InterlockedCompareExchange(InterlockedLong* target, LONG exchange, LONG comparand)
{
    target->compare_exchange_strong(comparand, exchange);
    return comparand;
}

LONG InterlockedIncrement(InterlockedLong* target)
{
    return target->fetch_add(1) + 1;
}

LONG InterlockedDecrement(InterlockedLong* target)
{
    return target->fetch_sub(1) - 1;
}

}  // namespace win
