/*
 * Keeps a chain of message hooks for each thread and runs it newest first. callGetMessageHooks
 * calls only the head of the chain; an older hook runs when the one before it passes its own
 * handle to CallNextHookEx. A mutex guards the table, but nextProc releases it before the
 * procedure is called, so a hook may itself install, remove or call hooks.
 */
#include "platform/win/Hooks.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "platform/win/LastError.h"
#include "platform/win/Threads.h"

namespace win {

namespace {

// A live handle has an entry in procs, one in threads and one place in its thread's chain; these
// change together under m.
struct HookTable {
    std::mutex m;
    // Starts at 1 because 0 is the null handle, and nextProc takes it as the start of a chain.
    std::uintptr_t nextId = 1;
    std::map<std::uintptr_t, HOOKPROC> procs;             // by handle
    std::map<DWORD, std::vector<std::uintptr_t>> chains;  // by thread, newest first
    std::map<std::uintptr_t, DWORD> threads;              // by handle
};

HookTable& table()
{
    static HookTable t;
    return t;
}

std::atomic<bool> failUnhook{false};

std::uintptr_t idOf(HHOOK hook)
{
    return reinterpret_cast<std::uintptr_t>(hook);
}

// The hook after `after` (0: the first) in the calling thread's chain, or
// null; taken under the lock, called outside it.
HOOKPROC nextProc(std::uintptr_t after, std::uintptr_t* id)
{
    HookTable& t = table();
    std::lock_guard<std::mutex> lock(t.m);
    DWORD thread;
    if (after) {
        auto th = t.threads.find(after);
        // A hook removed while it was running ends up here, and CallNextHookEx then returns 0.
        if (th == t.threads.end()) return nullptr;
        thread = th->second;
    } else {
        thread = GetCurrentThreadId();
    }
    auto c = t.chains.find(thread);
    if (c == t.chains.end() || c->second.empty()) return nullptr;
    const std::vector<std::uintptr_t>& chain = c->second;
    auto it = chain.begin();
    if (after) {
        // With a chain of 3, 1 the hook after 3 is 1, and after 1 there is none.
        it = std::find(chain.begin(), chain.end(), after);
        if (it == chain.end()) return nullptr;
        ++it;
    }
    if (it == chain.end()) return nullptr;
    *id = *it;
    return t.procs[*it];
}

}  // namespace

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId)
{
    if (idHook != WH_GETMESSAGE || !proc || threadId == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HookTable& t = table();
    std::lock_guard<std::mutex> lock(t.m);
    const std::uintptr_t id = t.nextId++;
    t.procs[id] = proc;
    t.threads[id] = threadId;
    auto& chain = t.chains[threadId];
    chain.insert(chain.begin(), id);
    return reinterpret_cast<HHOOK>(id);
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam)
{
    std::uintptr_t id = 0;
    const HOOKPROC proc = nextProc(idOf(hook), &id);
    return proc ? proc(code, wParam, lParam) : 0;
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    HookTable& t = table();
    std::lock_guard<std::mutex> lock(t.m);
    auto th = t.threads.find(idOf(hook));
    if (th == t.threads.end()) {
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return 0;
    }
    // exchange clears the flag, so one request fails one call; an unknown handle has already
    // returned above and does not use it up.
    if (failUnhook.exchange(false)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    auto& chain = t.chains[th->second];
    chain.erase(std::remove(chain.begin(), chain.end(), th->first), chain.end());
    if (chain.empty()) t.chains.erase(th->second);
    t.procs.erase(th->first);
    // Erased last because the lines above still read the handle and the thread through th.
    t.threads.erase(th);
    return 1;
}

void failNextUnhookForTesting()
{
    failUnhook = true;
}

namespace detail {

void callGetMessageHooks(MSG* msg, bool removed)
{
    std::uintptr_t id = 0;
    const HOOKPROC proc = nextProc(0, &id);
    if (proc) proc(HC_ACTION, removed ? PM_REMOVE : 0, reinterpret_cast<LPARAM>(msg));
}

}  // namespace detail

}  // namespace win
