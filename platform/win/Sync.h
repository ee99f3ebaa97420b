#pragma once

#include <atomic>
#include <mutex>

#include "platform/win/WinTypes.h"

// Kernel objects and waits. Waits run on the process clock of
// platform/timekeep: on a manual clock a timed wait ends when the clock is
// advanced past its deadline (or when an object it waits on is signalled),
// never by itself.
namespace win {

// Events: an auto-reset event lets one wait through and resets; a manual-reset
// one stays signalled until ResetEvent. Null on failure.
HANDLE CreateEvent(bool manualReset, bool initialState);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Mutexes, re-entrant as the system's: the owning thread may wait on it again
// and releases it as often. A mutex whose owner ended unreleased is
// abandoned: the next wait that takes it answers WAIT_ABANDONED_0 (+ index).
HANDLE CreateMutex(bool initialOwner);
// A mutex named across processes. The process that creates a name first holds
// an exclusive flock on the lock file "<name>.lock" under $XDG_RUNTIME_DIR
// (else the temporary folder) until the last handle of that name closes or
// the process ends. For a name that exists already the answer is a handle
// with ERROR_ALREADY_EXISTS as last error (and initialOwner is ignored): in
// this process a handle of the same mutex, while another process holds the
// name a mutex of its own that nothing else shares. A new name sets the last
// error to 0. Null with ERROR_INVALID_NAME for an empty name, ".", "..", or
// one with "/" or "\\"; with the system's error when the file cannot be made.
HANDLE CreateMutex(const char* name, bool initialOwner);
// Whether a named mutex exists (in this process, or held by another),
// without creating or taking it: the other process's lock file is only
// probed with a shared lock that is let go at once.
bool IsNamedMutexHeld(const char* name);
// False with ERROR_NOT_OWNER when the calling thread does not own it.
BOOL ReleaseMutex(HANDLE mutex);

// Counting semaphores: a wait takes one count, and waits while there is
// none. Null with ERROR_INVALID_PARAMETER unless 0 <= initial <= maximum and
// maximum > 0.
HANDLE CreateSemaphore(LONG initialCount, LONG maximumCount);
// Adds `releaseCount` (> 0) and answers the count before in `previousCount`
// (when given). False with ERROR_TOO_MANY_POSTS, the count unchanged, when it
// would pass the maximum.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount = nullptr);

// Suspends the calling thread for `ms` milliseconds of the process clock.
void Sleep(DWORD ms);

// Closes the handle; the object lives on while other handles or running waits
// hold it. False with ERROR_INVALID_HANDLE for a handle not open.
BOOL CloseHandle(HANDLE handle);

// WAIT_OBJECT_0 when the object is signalled (and taken), WAIT_TIMEOUT after
// `ms` milliseconds of the process clock (INFINITE: no limit, 0: a test),
// WAIT_FAILED with ERROR_INVALID_HANDLE for a handle not open.
DWORD WaitForSingleObject(HANDLE handle, DWORD ms);
// waitAll false: WAIT_OBJECT_0 + the index of the first signalled object,
// which alone is taken; true: WAIT_OBJECT_0 once all are signalled at once,
// all taken together. WAIT_FAILED with ERROR_INVALID_PARAMETER for 0 or more
// than MAXIMUM_WAIT_OBJECTS handles (or one handle twice when waiting for all).
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms);
// As WaitForMultipleObjects, also ending with WAIT_OBJECT_0 + count when a
// message waits in the calling thread's queue (posted, WM_QUIT or a due timer;
// `wakeMask` is accepted and ignored). count may be 0.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms,
                                DWORD wakeMask);
constexpr DWORD QS_ALLINPUT = 0x04FF;

// The critical section of the system: a re-entrant lock of one process
// (BasicLockable, so std::lock_guard takes it).
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock() { _m.lock(); }
    void unlock() { _m.unlock(); }
    bool try_lock() { return _m.try_lock(); }

private:
    std::recursive_mutex _m;
};

// Interlocked operations on a 32-bit value shared by threads (full barriers).
// Exchange and compare-exchange answer the previous value, increment and
// decrement the new one.
using InterlockedLong = std::atomic<LONG>;
LONG InterlockedExchange(InterlockedLong* target, LONG value);
LONG InterlockedCompareExchange(InterlockedLong* target, LONG exchange, LONG comparand);
LONG InterlockedIncrement(InterlockedLong* target);
LONG InterlockedDecrement(InterlockedLong* target);

}  // namespace win
