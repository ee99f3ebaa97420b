#include "platform/win/Sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/Kernel.h"
#include "platform/win/LastError.h"

namespace win {

namespace {

using detail::Kernel;
using detail::kernel;

class EventObject : public WaitableObject {
public:
    EventObject(bool manualReset, bool signaled) : _manualReset(manualReset), _signaled(signaled) {}

    void set()
    {
        _signaled = true;
        notifyWaiters();
    }
    void reset() { _signaled = false; }

protected:
    bool isSignaled(DWORD) const override { return _signaled; }
    bool acquire(DWORD) override
    {
        if (!_manualReset) _signaled = false;
        return false;
    }

private:
    const bool _manualReset;
    bool _signaled;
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
    Kernel& k = kernel();
    std::shared_ptr<EventObject> object;
    detail::WakeAfterUnlock wakes;
    std::lock_guard<std::mutex> lock(k.m);
    object = typedObjectOf<EventObject>(k, event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    object->set();
    return 1;
}

BOOL ResetEvent(HANDLE event)
{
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
    return 1;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD ms)
{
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
