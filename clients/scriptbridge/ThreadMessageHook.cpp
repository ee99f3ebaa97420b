/*
 * Gives a hook object one slot of a fixed table and installs the slot's own entry function, since
 * the system calls a hook with no pointer to an object. A call goes from the entry function to the
 * object found in the slot, then on to the next hook. The slot's mutex guards that pointer and
 * outlives the object, so the destructor can wait for a running call and later calls find null.
 * The table's mutex guards only which slots are in use, and it is released before a slot's mutex
 * is taken.
 */
#include "clients/scriptbridge/ThreadMessageHook.h"

#include <log4cplus/loggingmacros.h>

#include <utility>

#include "clients/scriptbridge/ScriptBridgeLogger.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "platform/win/Window.h"

namespace {

constexpr int kEntries = 32;

struct Entry {
    // Recursive, since the entry function holds it while hookProc, and from there Unhook, lock it
    // again.
    std::recursive_mutex lock;
    CThreadMessageHook* object = nullptr;
    win::HHOOK hook = nullptr;  // kept for the pass-through
    bool used = false;
};

std::mutex& entriesLock()
{
    static std::mutex m;
    return m;
}

Entry* entries()
{
    static Entry e[kEntries];
    return e;
}

// N is fixed at compile time, so the slot number is part of the function itself: entry point 5
// serves entries()[5].
template <int N>
win::LRESULT entryPoint(int code, win::WPARAM wParam, win::LPARAM lParam)
{
    Entry& e = entries()[N];
    win::HHOOK hook;
    {
        std::lock_guard<std::recursive_mutex> hold(e.lock);
        if (e.object) e.object->hookProc(code, wParam, lParam);
        hook = e.hook;
    }
    // Passed on outside the lock: hooks of one thread never hold two locks.
    return win::CallNextHookEx(hook, code, wParam, lParam);
}

template <int... N>
constexpr std::array<win::HOOKPROC, sizeof...(N)> makeEntryPoints(std::integer_sequence<int, N...>)
{
    return {&entryPoint<N>...};
}

const std::array<win::HOOKPROC, kEntries> kEntryPoints =
    makeEntryPoints(std::make_integer_sequence<int, kEntries>{});

HRESULT lastErrorResult()
{
    const win::DWORD e = win::GetLastError();
    // A positive code is wrapped as a Win32 failure: 5 becomes 0x80070005. Zero and codes with the
    // top bit set go out unchanged.
    const auto v = static_cast<std::int32_t>(e);
    return v > 0 ? static_cast<HRESULT>(0x80070000u | (e & 0xFFFF)) : static_cast<HRESULT>(e);
}

}  // namespace

CThreadMessageHook::CThreadMessageHook(bool installNow, win::DWORD threadId)
    : _entry(-1), _lock(&_ownLock), _thread(threadId)
{
    {
        std::lock_guard<std::mutex> hold(entriesLock());
        for (int i = 0; i < kEntries; ++i) {
            if (entries()[i].used) continue;
            entries()[i].used = true;
            _entry = i;
            _lock = &entries()[i].lock;
            break;
        }
    }
    if (_entry >= 0) {
        std::lock_guard<std::recursive_mutex> hold(*_lock);
        entries()[_entry].object = this;
    }
    // The result is dropped; IsHooked tells whether the hook is in place.
    if (installNow) Hook();
}

CThreadMessageHook::~CThreadMessageHook()
{
    bool passThrough = false;
    {
        std::lock_guard<std::recursive_mutex> hold(*_lock);
        if (_hook && !win::UnhookWindowsHookEx(_hook)) {
            LOG4CPLUS_WARN(scriptbridge::logger(),
                           "the message hook could not be removed; its entry passes calls on");
            passThrough = true;
        }
        if (_entry >= 0) {
            // Done under the lock: a call in progress on another thread finishes first, and later
            // ones find no object.
            entries()[_entry].object = nullptr;
            entries()[_entry].hook = passThrough ? _hook : nullptr;
        }
        _hook = nullptr;
    }
    // The slot is freed last, when it is empty, so that a new owner's pointer cannot be
    // overwritten. A pass-through slot stays taken, leaving one fewer of the 32.
    if (_entry >= 0 && !passThrough) {
        std::lock_guard<std::mutex> hold(entriesLock());
        entries()[_entry].used = false;
    }
}

const win::UINT* CThreadMessageHook::GetHookedMessages()
{
    return nullptr;
}

bool CThreadMessageHook::IsHooked()
{
    std::lock_guard<std::recursive_mutex> hold(*_lock);
    return _hook != nullptr;
}

HRESULT CThreadMessageHook::Hook()
{
    std::lock_guard<std::recursive_mutex> hold(*_lock);
    if (_hook) return E_FAIL;
    if (_entry < 0) return E_OUTOFMEMORY;
    win::HHOOK h = win::SetWindowsHookEx(win::WH_GETMESSAGE, kEntryPoints[_entry], nullptr, _thread);
    if (!h) return lastErrorResult();
    _hook = h;
    entries()[_entry].hook = h;
    return S_OK;
}

HRESULT CThreadMessageHook::Unhook()
{
    std::lock_guard<std::recursive_mutex> hold(*_lock);
    if (!_hook) return S_OK;
    if (!win::UnhookWindowsHookEx(_hook)) return lastErrorResult();
    _hook = nullptr;
    return S_OK;
}

bool CThreadMessageHook::listed(win::UINT message)
{
    const win::UINT* list = GetHookedMessages();
    if (!list) return false;
    // The value 0 ends the list, so message 0 can never be hooked.
    for (; *list; ++list)
        if (*list == message) return true;
    return false;
}

bool CThreadMessageHook::PostHookedMessage(win::UINT message, win::WPARAM wParam,
                                           win::LPARAM lParam)
{
    std::lock_guard<std::recursive_mutex> hold(*_lock);
    if (!_hook || !listed(message)) return false;
    if (win::PostThreadMessage(_thread, message, wParam, lParam)) return true;
    win::Sleep(1);
    return win::PostThreadMessage(_thread, message, wParam, lParam) != 0;
}

void CThreadMessageHook::hookProc(int, win::WPARAM wParam, win::LPARAM lParam)
{
    std::lock_guard<std::recursive_mutex> hold(*_lock);
    const auto* msg = reinterpret_cast<const win::MSG*>(lParam);
    // PM_REMOVE keeps a message that is first peeked at and then taken from being handled twice; a
    // window handle means it is no thread message.
    if (_hook && wParam == win::PM_REMOVE && msg && !msg->hwnd && listed(msg->message))
        OnHookedMessage(*msg);
}
