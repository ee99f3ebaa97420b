#include "platform/win/Threads.h"

#include <system_error>
#include <thread>
#include <utility>

#include "platform/win/Kernel.h"
#include "platform/win/LastError.h"

namespace win {

namespace {

using detail::Kernel;
using detail::kernel;

class ThreadObject : public WaitableObject {
public:
    explicit ThreadObject(DWORD id) : _id(id) {}
    ~ThreadObject() override
    {
        if (!_thread.joinable()) return;
        if (_thread.get_id() == std::this_thread::get_id())
            _thread.detach();  // the thread itself held the last handle
        else
            _thread.join();  // ended already (its handle was signalled) or about to
    }

    DWORD id() const { return _id; }
    DWORD exitCode() const { return _finished ? _exitCode : STILL_ACTIVE; }
    void start(std::thread thread) { _thread = std::move(thread); }

    // A suspended thread keeps what it will run until it is resumed.
    std::function<void()> launch;
    DWORD suspendCount = 0;
    int priority = THREAD_PRIORITY_NORMAL;
    void finish(DWORD exitCode)
    {
        _exitCode = exitCode;
        _finished = true;
        notifyWaiters();
    }

protected:
    bool isSignaled(DWORD) const override { return _finished; }

private:
    const DWORD _id;
    bool _finished = false;
    DWORD _exitCode = 0;
    std::thread _thread;
};

std::shared_ptr<ThreadObject> threadOf(Kernel& k, HANDLE handle)
{
    const auto it = k.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == k.objects.end() ? nullptr : std::dynamic_pointer_cast<ThreadObject>(it->second);
}

}  // namespace

HANDLE CreateThread(std::function<DWORD()> body, DWORD* threadId)
{
    return CreateThread(std::move(body), threadId, 0);
}

namespace {

// Starts the thread of `object`; false when the system has no thread to give.
// Kernel lock held.
bool launchThread(std::shared_ptr<ThreadObject> object,
                  std::shared_ptr<detail::ThreadRecord> record, std::function<DWORD()> body)
{
    try {
        // The new thread first takes the lock, so it starts after start().
        object->start(std::thread([object, record, body = std::move(body)]() mutable {
            // The thread's first per-thread registrations may wait for the
            // loader's lock (a library's load or unload under way): never
            // while the kernel lock is held.
            detail::adoptThreadRecord(kernel(), std::move(record));
            { std::lock_guard<std::mutex> begin(kernel().m); }
            const DWORD code = body();
            body = nullptr;
            detail::retireCurrentThread();
            // The reference goes with the signal: whoever sees the thread
            // ended and closes its last handle then joins it (its per-thread
            // destructors included). Were this one the last, the handle was
            // closed already: the object ends here, under the lock (it takes
            // none), and the thread detaches itself.
            std::lock_guard<std::mutex> end(kernel().m);
            object->finish(code);
            object.reset();
        }));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

}  // namespace

HANDLE CreateThread(std::function<DWORD()> body, DWORD* threadId, DWORD creationFlags)
{
    Kernel& k = kernel();
    std::unique_lock<std::mutex> lock(k.m);
    if (detail::failsNow(k, WinCall::CreateThread)) return nullptr;
    if (!body || (creationFlags & ~CREATE_SUSPENDED) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto record = detail::newThreadRecord(k);
    auto object = std::make_shared<ThreadObject>(record->id);
    if (creationFlags & CREATE_SUSPENDED) {
        // The thread holds its object only once it runs, so a thread never
        // resumed goes with its last handle.
        std::weak_ptr<ThreadObject> weak = object;
        object->suspendCount = 1;
        object->launch = [weak, record, body = std::move(body)]() mutable {
            if (auto self = weak.lock()) {
                if (!launchThread(self, record, std::move(body))) {
                    kernel().threads.erase(record->id);
                    self->finish(0);
                }
            }
        };
    } else if (!launchThread(object, record, std::move(body))) {
        k.threads.erase(record->id);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const std::uintptr_t value = k.newHandleValue();
    k.objects.emplace(value, object);
    if (threadId) *threadId = object->id();
    return reinterpret_cast<HANDLE>(value);
}

std::uintptr_t _beginthreadex(void*, unsigned, unsigned (*start)(void*), void* arg,
                              unsigned initFlag, unsigned* threadId)
{
    if (start == nullptr || initFlag != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD id = 0;
    const HANDLE handle = CreateThread([start, arg] { return DWORD(start(arg)); }, &id);
    if (handle && threadId) *threadId = id;
    return reinterpret_cast<std::uintptr_t>(handle);
}

DWORD ResumeThread(HANDLE thread)
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    const std::shared_ptr<ThreadObject> object = threadOf(k, thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFF;
    }
    const DWORD before = object->suspendCount;
    if (before > 0 && --object->suspendCount == 0 && object->launch) {
        auto launch = std::move(object->launch);
        object->launch = nullptr;
        launch();
    }
    return before;
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    const std::shared_ptr<ThreadObject> object = threadOf(k, thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const bool valid = priority == THREAD_PRIORITY_IDLE ||
                       priority == THREAD_PRIORITY_TIME_CRITICAL ||
                       (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST);
    if (!valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    object->priority = priority;
    return 1;
}

int GetThreadPriority(HANDLE thread)
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    const std::shared_ptr<ThreadObject> object = threadOf(k, thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0x7FFFFFFF;
    }
    return object->priority;
}

DWORD GetCurrentThreadId()
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.m);
    return detail::currentThread(k).id;
}

DWORD GetThreadId(HANDLE thread)
{
    Kernel& k = kernel();
    std::shared_ptr<ThreadObject> object;
    std::lock_guard<std::mutex> lock(k.m);
    object = threadOf(k, thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return object->id();
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode)
{
    Kernel& k = kernel();
    std::shared_ptr<ThreadObject> object;
    std::lock_guard<std::mutex> lock(k.m);
    object = threadOf(k, thread);
    if (!object || exitCode == nullptr) {
        SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    *exitCode = object->exitCode();
    return 1;
}

}  // namespace win
