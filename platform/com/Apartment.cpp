#include "platform/com/Apartment.h"

#include <log4cplus/loggingmacros.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "platform/com/ComLogger.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"

namespace com::detail {

namespace {

constexpr win::UINT kCallMessage = win::WM_USER + 0x100;
constexpr win::UINT kReleaseMessage = win::WM_USER + 0x101;
constexpr const char* kWindowClass = "ComApartmentWindow";
constexpr DWORD kCancel = 0xFFFFFFFF;

// A call posted to a single-threaded apartment; it lives on the caller's
// stack until `done` is set.
struct PendingCall {
    const std::function<HRESULT()>* body = nullptr;
    INTERFACEINFO info;
    DWORD callerThread = 0;
    double startMs = 0.0;
    win::HANDLE done = nullptr;
    HRESULT result = S_OK;
    DWORD rejected = SERVERCALL_ISHANDLED;
};

HTASK taskOf(DWORD threadId) { return reinterpret_cast<HTASK>(static_cast<std::uintptr_t>(threadId)); }

DWORD sinceMs(double startMs)
{
    const double ms = timekeep::Clock::instance().nowMs() - startMs;
    return ms <= 0 ? 0 : static_cast<DWORD>(ms);
}

}  // namespace

struct Apartment {
    bool multi = false;
    DWORD threadId = 0;
    win::HWND window = nullptr;
    win::HANDLE incoming = nullptr;  // set whenever a call is posted
    std::mutex m;
    bool alive = true;                            // guarded by m
    std::map<std::uint64_t, PendingCall*> posted;  // guarded by m
    // The owner's thread alone reads and writes these.
    IMessageFilter* filter = nullptr;
    int waiting = 0;  // outgoing calls that the owner waits for

    ~Apartment()
    {
        if (incoming) win::CloseHandle(incoming);
    }
};

namespace {

std::atomic<std::uint64_t> g_nextCall{0};

struct MultiThreaded {
    std::mutex m;
    ApartmentRef apartment;
    unsigned threads = 0;
};
MultiThreaded& mta()
{
    static MultiThreaded instance;
    return instance;
}

void leave();

struct ThreadState {
    ApartmentRef apartment;
    unsigned inits = 0;
    ~ThreadState()
    {
        // The thread ends inside its apartment.
        if (apartment) leave();
    }
};
thread_local ThreadState t_state;

void serve(Apartment& a, PendingCall& call)
{
    const DWORD callType = a.waiting > 0 ? CALLTYPE_TOPLEVEL_CALLPENDING : CALLTYPE_TOPLEVEL;
    DWORD verdict = SERVERCALL_ISHANDLED;
    if (IMessageFilter* f = a.filter) {
        f->AddRef();
        verdict = f->HandleInComingCall(callType, taskOf(call.callerThread), sinceMs(call.startMs),
                                        &call.info);
        f->Release();
    }
    if (verdict == SERVERCALL_ISHANDLED) {
        try {
            call.result = (*call.body)();
        } catch (...) {
            LOG4CPLUS_ERROR(logger(), "a call into the apartment of thread " << a.threadId << " threw");
            call.result = RPC_E_SERVERFAULT;
        }
    } else {
        call.rejected = verdict == SERVERCALL_RETRYLATER ? SERVERCALL_RETRYLATER : SERVERCALL_REJECTED;
    }
    win::SetEvent(call.done);
}

win::LRESULT apartmentProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                    win::LPARAM lParam)
{
    auto* a = reinterpret_cast<Apartment*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
    if (a && message == kCallMessage) {
        PendingCall* call = nullptr;
        {
            std::lock_guard<std::mutex> lock(a->m);
            auto it = a->posted.find(static_cast<std::uint64_t>(lParam));
            if (it == a->posted.end()) return 0;  // cancelled
            call = it->second;
            a->posted.erase(it);
        }
        serve(*a, *call);
        return 0;
    }
    if (message == kReleaseMessage) {
        reinterpret_cast<IUnknown*>(lParam)->Release();
        return 0;
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

bool registerWindowClass()
{
    static const bool registered = [] {
        win::WNDCLASS wc;
        wc.lpfnWndProc = &apartmentProc;
        wc.lpszClassName = kWindowClass;
        return win::RegisterClass(&wc) != 0;
    }();
    return registered;
}

// Serves the calls posted to the calling thread's apartment, nothing else.
void servePostedCalls(Apartment& a)
{
    win::MSG msg;
    while (win::PeekMessage(&msg, a.window, kCallMessage, kCallMessage, win::PM_REMOVE))
        win::DispatchMessage(&msg);
}

// Dispatches every waiting message; a WM_QUIT is kept for after the call.
void dispatchAll(bool& quit, int& quitCode)
{
    win::MSG msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        if (msg.message == win::WM_QUIT) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            continue;
        }
        win::DispatchMessage(&msg);
    }
}

HRESULT post(Apartment& owner, PendingCall& call, std::uint64_t& id)
{
    std::lock_guard<std::mutex> lock(owner.m);
    if (!owner.alive) return RPC_E_DISCONNECTED;
    id = ++g_nextCall;
    owner.posted[id] = &call;
    if (!win::PostMessage(owner.window, kCallMessage, 0, static_cast<win::LPARAM>(id))) {
        owner.posted.erase(id);
        return RPC_E_DISCONNECTED;
    }
    win::SetEvent(owner.incoming);
    return S_OK;
}

bool withdraw(Apartment& owner, std::uint64_t id)
{
    std::lock_guard<std::mutex> lock(owner.m);
    return owner.posted.erase(id) > 0;
}

// Waits for `call`, serving calls into `mine` and, as its filter lets it,
// the thread's other messages. RPC_E_CALL_CANCELED when the filter cancels.
HRESULT waitFor(Apartment& mine, Apartment& owner, PendingCall& call, std::uint64_t id, bool& quit,
                int& quitCode)
{
    if (mine.multi) {
        win::WaitForSingleObject(call.done, win::INFINITE);
        return S_OK;
    }
    const HTASK callee = taskOf(owner.threadId);
    bool process = true;
    bool cancelled = false;
    for (;;) {
        const win::HANDLE handles[2] = {call.done, mine.incoming};
        const DWORD r = process ? win::MsgWaitForMultipleObjects(2, handles, false, win::INFINITE,
                                                                  win::QS_ALLINPUT)
                                : win::WaitForMultipleObjects(2, handles, false, win::INFINITE);
        if (r == win::WAIT_OBJECT_0) break;
        if (r == win::WAIT_OBJECT_0 + 1) {
            servePostedCalls(mine);
            continue;
        }
        if (r != win::WAIT_OBJECT_0 + 2) break;  // cannot happen: the handles are ours
        DWORD answer = PENDINGMSG_WAITDEFPROCESS;
        if (IMessageFilter* f = mine.filter)
            answer = f->MessagePending(callee, sinceMs(call.startMs),
                                       mine.waiting > 1 ? PENDINGTYPE_NESTED : PENDINGTYPE_TOPLEVEL);
        if (answer == PENDINGMSG_CANCELCALL) {
            cancelled = true;
            if (withdraw(owner, id)) return RPC_E_CALL_CANCELED;
            process = false;  // being served: its answer is waited for and dropped
        } else if (answer == PENDINGMSG_WAITNOPROCESS) {
            servePostedCalls(mine);
            process = false;
        } else {
            dispatchAll(quit, quitCode);
        }
    }
    return cancelled ? RPC_E_CALL_CANCELED : S_OK;
}

// Waits `ms` of the process clock, serving the thread's messages.
void pause(Apartment& mine, DWORD ms, bool& quit, int& quitCode)
{
    const double deadline = timekeep::Clock::instance().nowMs() + ms;
    for (;;) {
        const double left = deadline - timekeep::Clock::instance().nowMs();
        if (left <= 0) return;
        const DWORD r = win::MsgWaitForMultipleObjects(1, &mine.incoming, false,
                                                       static_cast<DWORD>(left + 0.999),
                                                       win::QS_ALLINPUT);
        if (r == win::WAIT_OBJECT_0)
            servePostedCalls(mine);
        else if (r == win::WAIT_OBJECT_0 + 1)
            dispatchAll(quit, quitCode);
    }
}

void leave()
{
    ThreadState& st = t_state;
    ApartmentRef a = std::move(st.apartment);
    st.inits = 0;
    if (a->multi) {
        MultiThreaded& m = mta();
        std::lock_guard<std::mutex> lock(m.m);
        if (--m.threads == 0) {
            dropGlobalEntriesOf(a.get());
            m.apartment.reset();
        }
        return;
    }
    std::map<std::uint64_t, PendingCall*> orphans;
    {
        std::lock_guard<std::mutex> lock(a->m);
        a->alive = false;
        orphans.swap(a->posted);
    }
    for (auto& [id, call] : orphans) {
        call->result = RPC_E_DISCONNECTED;
        win::SetEvent(call->done);
    }
    dropGlobalEntriesOf(a.get());
    if (win::IsWindow(a->window)) {
        win::MSG msg;
        while (win::PeekMessage(&msg, a->window, kReleaseMessage, kReleaseMessage, win::PM_REMOVE))
            win::DispatchMessage(&msg);
        win::DestroyWindow(a->window);
    }
    if (a->filter) {
        IMessageFilter* f = a->filter;
        a->filter = nullptr;
        f->Release();
    }
    LOG4CPLUS_DEBUG(logger(), "thread " << a->threadId << " left its apartment");
}

}  // namespace

ApartmentRef currentApartment() { return t_state.apartment; }

namespace {
std::mutex g_mainMutex;
std::weak_ptr<Apartment> g_main;
}  // namespace

ApartmentRef mainApartment()
{
    std::lock_guard<std::mutex> lock(g_mainMutex);
    ApartmentRef main = g_main.lock();
    if (!main) return nullptr;
    std::lock_guard<std::mutex> alive(main->m);
    return main->alive ? main : nullptr;
}

bool isMultiThreaded(const Apartment& apartment) { return apartment.multi; }

HRESULT callIn(const ApartmentRef& owner, const INTERFACEINFO& info,
               const std::function<HRESULT()>& body)
{
    if (!owner) return E_UNEXPECTED;
    Apartment* mine = t_state.apartment.get();
    if (owner->multi || mine == owner.get()) return body();
    if (!mine) return CO_E_NOTINITIALIZED;
    const double start = timekeep::Clock::instance().nowMs();
    const HTASK callee = taskOf(owner->threadId);
    bool quit = false;
    int quitCode = 0;
    HRESULT outcome = S_OK;
    ++mine->waiting;
    for (;;) {
        PendingCall call;
        call.body = &body;
        call.info = info;
        call.callerThread = win::GetCurrentThreadId();
        call.startMs = start;
        call.done = win::CreateEvent(false, false);
        std::uint64_t id = 0;
        HRESULT hr = post(*owner, call, id);
        if (SUCCEEDED(hr)) hr = waitFor(*mine, *owner, call, id, quit, quitCode);
        win::CloseHandle(call.done);
        if (FAILED(hr)) {
            outcome = hr;
            break;
        }
        if (call.rejected == SERVERCALL_ISHANDLED) {
            outcome = call.result;
            break;
        }
        const DWORD answer =
            !mine->multi && mine->filter
                ? mine->filter->RetryRejectedCall(callee, sinceMs(start), call.rejected)
                : kCancel;
        if (answer == kCancel) {
            LOG4CPLUS_DEBUG(logger(), "call into the apartment of thread " << owner->threadId
                                                                             << " rejected");
            outcome = RPC_E_CALL_REJECTED;
            break;
        }
        if (answer >= 100) pause(*mine, answer, quit, quitCode);
    }
    --mine->waiting;
    if (quit) win::PostQuitMessage(quitCode);
    return outcome;
}

void releaseIn(const ApartmentRef& owner, IUnknown* object)
{
    if (!owner || !object) return;
    if (owner->multi || t_state.apartment.get() == owner.get()) {
        object->Release();
        return;
    }
    std::lock_guard<std::mutex> lock(owner->m);
    if (owner->alive)
        win::PostMessage(owner->window, kReleaseMessage, 0, reinterpret_cast<win::LPARAM>(object));
}

HRESULT interfaceFor(IUnknown* object, const ApartmentRef& owner, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    const ApartmentRef mine = t_state.apartment;
    if (owner->multi || mine == owner) return object->QueryInterface(riid, ppv);
    if (!mine) return CO_E_NOTINITIALIZED;
    const ProxyFactory factory = proxyFactory(riid);
    if (!factory) return E_NOINTERFACE;
    void* raw = nullptr;
    INTERFACEINFO info;
    info.pUnk = object;
    info.iid = IID_IUnknown;
    const HRESULT hr = callIn(owner, info, [&] { return object->QueryInterface(riid, &raw); });
    if (FAILED(hr)) return hr;
    if (!raw) return E_NOINTERFACE;
    IUnknown* proxy = factory(reinterpret_cast<IUnknown*>(raw), owner);
    if (!proxy) {
        releaseIn(owner, reinterpret_cast<IUnknown*>(raw));
        return E_OUTOFMEMORY;
    }
    *ppv = proxy;
    return S_OK;
}

}  // namespace com::detail

using com::detail::Apartment;

HRESULT CoInitializeEx(void*, DWORD coInit)
{
    constexpr DWORD known = COINIT_APARTMENTTHREADED | 0x4 | 0x8;  // with the OLE1 and speed hints
    if (coInit & ~known) return E_INVALIDARG;
    const bool multi = !(coInit & COINIT_APARTMENTTHREADED);
    auto& st = com::detail::t_state;
    if (st.apartment) {
        if (st.apartment->multi != multi) return RPC_E_CHANGED_MODE;
        ++st.inits;
        return S_FALSE;
    }
    if (multi) {
        auto& m = com::detail::mta();
        std::lock_guard<std::mutex> lock(m.m);
        if (!m.apartment) {
            m.apartment = std::make_shared<Apartment>();
            m.apartment->multi = true;
        }
        ++m.threads;
        st.apartment = m.apartment;
        st.inits = 1;
        return S_OK;
    }
    if (!com::detail::registerWindowClass()) return E_FAIL;
    auto a = std::make_shared<Apartment>();
    a->threadId = win::GetCurrentThreadId();
    a->incoming = win::CreateEvent(false, false);
    a->window = win::CreateWindowEx(0, com::detail::kWindowClass, "", 0, 0, 0, 0, 0,
                                    win::HWND_MESSAGE);
    if (!a->incoming || !a->window) return E_OUTOFMEMORY;
    win::SetWindowLongPtr(a->window, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(a.get()));
    {
        std::lock_guard<std::mutex> lock(com::detail::g_mainMutex);
        com::ApartmentRef main = com::detail::g_main.lock();
        bool mainAlive = false;
        if (main) {
            std::lock_guard<std::mutex> alive(main->m);
            mainAlive = main->alive;
        }
        if (!mainAlive) com::detail::g_main = a;
    }
    st.apartment = std::move(a);
    st.inits = 1;
    LOG4CPLUS_DEBUG(com::logger(), "thread " << win::GetCurrentThreadId()
                                             << " entered a single-threaded apartment");
    return S_OK;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize()
{
    auto& st = com::detail::t_state;
    if (!st.apartment) return;
    if (--st.inits > 0) return;
    com::detail::leave();
}

HRESULT CoRegisterMessageFilter(IMessageFilter* filter, IMessageFilter** previous)
{
    Apartment* a = com::detail::t_state.apartment.get();
    if (!a || a->multi) {
        if (previous) *previous = nullptr;
        return CO_E_NOT_SUPPORTED;
    }
    if (filter) filter->AddRef();
    IMessageFilter* old = a->filter;
    a->filter = filter;
    if (previous)
        *previous = old;
    else if (old)
        old->Release();
    return S_OK;
}

HRESULT CoWaitForMultipleHandles(DWORD flags, DWORD timeoutMs, ULONG count, const win::HANDLE* handles,
                                 DWORD* index)
{
    constexpr DWORD known = COWAIT_WAITALL | COWAIT_ALERTABLE | COWAIT_INPUTAVAILABLE;
    if (!index) return E_INVALIDARG;
    *index = 0;
    if (!handles || count == 0 || count > win::MAXIMUM_WAIT_OBJECTS - 1 || (flags & ~known))
        return E_INVALIDARG;
    Apartment* a = com::detail::t_state.apartment.get();
    const bool waitAll = (flags & COWAIT_WAITALL) != 0;
    auto answer = [&](DWORD r) -> HRESULT {
        if (r == win::WAIT_TIMEOUT) return RPC_S_CALLPENDING;
        if (r >= win::WAIT_OBJECT_0 && r < win::WAIT_OBJECT_0 + count) {
            *index = r - win::WAIT_OBJECT_0;
            return S_OK;
        }
        if (r >= win::WAIT_ABANDONED_0 && r < win::WAIT_ABANDONED_0 + count) {
            *index = r;
            return S_OK;
        }
        return E_HANDLE;
    };
    if (!a || a->multi) return answer(win::WaitForMultipleObjects(count, handles, waitAll, timeoutMs));
    if (waitAll) return E_NOTIMPL;

    std::vector<win::HANDLE> all(handles, handles + count);
    all.push_back(a->incoming);
    timekeep::Clock& clock = timekeep::Clock::instance();
    const double deadline = clock.nowMs() + timeoutMs;
    bool quit = false;
    int quitCode = 0;
    HRESULT result = RPC_S_CALLPENDING;
    for (;;) {
        DWORD wait = win::INFINITE;
        if (timeoutMs != win::INFINITE) {
            const double left = deadline - clock.nowMs();
            wait = left <= 0 ? 0 : static_cast<DWORD>(left + 0.999);
        }
        const DWORD r = win::MsgWaitForMultipleObjects(count + 1, all.data(), false, wait,
                                                       win::QS_ALLINPUT);
        if (r == win::WAIT_OBJECT_0 + count) {
            com::detail::servePostedCalls(*a);
            continue;
        }
        if (r == win::WAIT_OBJECT_0 + count + 1) {
            com::detail::dispatchAll(quit, quitCode);
            continue;
        }
        if (r == win::WAIT_TIMEOUT && timeoutMs != win::INFINITE && clock.nowMs() < deadline) continue;
        result = answer(r);
        break;
    }
    if (quit) win::PostQuitMessage(quitCode);
    return result;
}
