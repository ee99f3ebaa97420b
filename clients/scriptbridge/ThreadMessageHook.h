#pragma once

#include <mutex>

#include "platform/com/Comdef.h"
#include "platform/win/Hooks.h"

// A get-message hook on one thread that hands the listed thread messages
// (posted without a window) to OnHookedMessage when they are taken from the
// queue, and posts such messages only while the hook is in place.
//
// Each object enters the hook through an entry point of its own (one of a
// fixed set). When the system refuses to remove the hook at destruction, the
// entry becomes a pass-through for good, so the hook never enters a
// destroyed object.
class CThreadMessageHook {
public:
    CThreadMessageHook(bool installNow, win::DWORD threadId);
    virtual ~CThreadMessageHook();
    CThreadMessageHook(const CThreadMessageHook&) = delete;
    CThreadMessageHook& operator=(const CThreadMessageHook&) = delete;

    // Zero-terminated; none here (no message is hooked).
    virtual const win::UINT* GetHookedMessages();
    // Called on the hooked thread with the lock held; may call Unhook. A
    // derived class unhooks in its own destructor, so that no call arrives
    // while only the base is left.
    virtual void OnHookedMessage(const win::MSG& msg) = 0;

    bool IsHooked();
    // E_FAIL when hooked already; the last error as an HRESULT on failure
    // (E_OUTOFMEMORY when every entry point is taken).
    HRESULT Hook();
    // S_OK when not hooked or removed; a refused removal keeps the handle.
    HRESULT Unhook();
    // False without a hook or for a message not in the list; posts to the
    // thread, once more after 1 ms when posting fails.
    bool PostHookedMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

    // Called by the entry point under the lock; the entry point then passes
    // the call on to the next hook, outside the lock.
    void hookProc(int code, win::WPARAM wParam, win::LPARAM lParam);

private:
    bool listed(win::UINT message);

    int _entry;                   // -1: none free
    std::recursive_mutex* _lock;  // the entry's (it outlives the object), else _ownLock
    std::recursive_mutex _ownLock;
    const win::DWORD _thread;
    win::HHOOK _hook = nullptr;
};
