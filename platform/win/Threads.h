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
