#pragma once

#include <cstdint>
#include <functional>

#include "platform/win/WinTypes.h"

// Threads. A thread handle is signalled once the thread has ended, after its
// windows and timers were removed and the mutexes it held abandoned; closing
// the last handle of an ended thread joins it, closing it earlier detaches
// it. A body that throws ends the process, as an unhandled error would.
namespace win {

// Starts body on a new thread at once; `threadId` receives its id. Null on
// failure. The thread's message queue exists from the start, so that
// PostThreadMessage to the id never misses.
HANDLE CreateThread(std::function<DWORD()> body, DWORD* threadId = nullptr);
// With CREATE_SUSPENDED in `creationFlags` the thread exists (id, handle,
// message queue) but runs its body only once ResumeThread lets it; a thread
// that is never resumed never runs, and waits on its handle do not end.
// ERROR_INVALID_PARAMETER for another flag.
constexpr DWORD CREATE_SUSPENDED = 0x00000004;
HANDLE CreateThread(std::function<DWORD()> body, DWORD* threadId, DWORD creationFlags);
// Lowers the suspend count by one and starts the thread when it reaches 0;
// answers the count before the call (0 for a running thread), or
// 0xFFFFFFFF with ERROR_INVALID_HANDLE.
DWORD ResumeThread(HANDLE thread);

// Scheduling priorities. The value is kept and answered; the threads run
// under the host's scheduler as they are.
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
// False with ERROR_INVALID_HANDLE, or ERROR_INVALID_PARAMETER for a value
// that is none of the above.
BOOL SetThreadPriority(HANDLE thread, int priority);
// THREAD_PRIORITY_NORMAL until set; 0x7FFFFFFF with ERROR_INVALID_HANDLE.
int GetThreadPriority(HANDLE thread);
// The run-time library's form: start(arg) on a new thread, its result the exit
// code; the handle as an integer, 0 on failure (initFlag must be 0, the
// thread starts at once; the security and stack arguments are ignored).
std::uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*),
                              void* arg, unsigned initFlag, unsigned* threadId);

DWORD GetCurrentThreadId();
// The id of the thread of a handle; 0 with ERROR_INVALID_HANDLE.
DWORD GetThreadId(HANDLE thread);
// STILL_ACTIVE while the thread runs, then its exit code.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);

}  // namespace win
