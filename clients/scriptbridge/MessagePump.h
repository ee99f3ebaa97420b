#pragma once

#include "platform/win/Sync.h"
#include "platform/win/WinTypes.h"

// Waits that keep the calling thread's messages flowing.

// Takes one message of the calling thread and handles it; false when none
// waits. With `discardInput`, mouse and keyboard messages and WM_SETCURSOR
// are dropped. WM_QUIT goes into `quit` when given (whose message is 0
// otherwise), else it is posted again for the thread's own loop. Any other
// message is dispatched (this platform has no key translation).
bool PumpOneMessage(bool discardInput, win::MSG* quit);

// Waits for one of the handles (none: `count` 0), serving the thread's
// messages meanwhile, for `timeoutMs` of the platform clock (INFINITE: no
// limit). Answers WAIT_OBJECT_0 + the handle's index (or the abandoned or
// failed result), WAIT_TIMEOUT, or `count` when WM_QUIT went into `quit`.
// Without `quit`, a WM_QUIT taken is posted again when the wait ends.
win::DWORD WaitWithMessagePump(win::DWORD count, const win::HANDLE* handles, win::DWORD timeoutMs,
                               bool discardInput, win::MSG* quit);
