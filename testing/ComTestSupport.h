#pragma once

// Threads in single-threaded apartments of the COM stand-in and a message
// filter that records what it is asked, for tests that link Com.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <vector>
#include <type_traits>
#include <utility>

#include "platform/com/ObjBase.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"

namespace testsupport {

// The process's global interface table (null outside an apartment).
inline IGlobalInterfaceTable* globalTable()
{
    IGlobalInterfaceTable* table = nullptr;
    CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                     IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&table));
    return table;
}

// A thread that enters a single-threaded apartment and pumps its messages
// (serving calls into the apartment) until it is destroyed, when it leaves
// the apartment and ends. `run` executes a function there and waits for its
// result; `post` does not wait.
class StaThread {
public:
    StaThread()
    {
        std::promise<void> ready;
        std::future<void> started = ready.get_future();
        _thread = win::CreateThread(
            [this, &ready] {
                const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
                _entered = hr == S_OK;
                ready.set_value();
                win::MSG msg;
                while (win::GetMessage(&msg, nullptr, 0, 0) > 0) {
                    if (msg.message == kTask && !msg.hwnd) {
                        runTasks(msg.wParam);
                        continue;
                    }
                    win::DispatchMessage(&msg);
                }
                runTasks(~win::WPARAM(0));
                CoUninitialize();
                return win::DWORD(0);
            },
            &_id);
        started.wait();
    }
    ~StaThread()
    {
        win::PostThreadMessage(_id, win::WM_QUIT, 0, 0);
        win::WaitForSingleObject(_thread, win::INFINITE);
        win::CloseHandle(_thread);
    }
    StaThread(const StaThread&) = delete;
    StaThread& operator=(const StaThread&) = delete;

    win::DWORD id() const { return _id; }
    bool entered() const { return _entered; }

    void post(std::function<void()> task)
    {
        win::WPARAM number = 0;
        {
            std::lock_guard<std::mutex> lock(_m);
            number = ++_posted;
            _tasks.emplace_back(number, std::move(task));
        }
        win::PostThreadMessage(_id, kTask, number, 0);
    }
    // f() on the thread; its result (a default value when it did not end
    // within the real-time limit, which the test reports).
    template <class F>
    auto run(F f, std::chrono::milliseconds limit = std::chrono::seconds(10)) -> decltype(f())
    {
        using R = decltype(f());
        auto done = std::make_shared<std::promise<R>>();
        std::future<R> result = done->get_future();
        post([f, done]() mutable {
            if constexpr (std::is_void_v<R>) {
                f();
                done->set_value();
            } else {
                done->set_value(f());
            }
        });
        if (result.wait_for(limit) != std::future_status::ready) {
            ADD_FAILURE() << "the apartment thread did not finish its task in time";
            if constexpr (!std::is_void_v<R>) return R{};
            else return;
        }
        return result.get();
    }

private:
    static constexpr win::UINT kTask = win::WM_APP + 0x3A;

    // The tasks up to the one of this message: a task never overtakes what
    // was posted to the thread before it (a release posted to its
    // apartment, say); those whose message a nested loop took run with the
    // next.
    void runTasks(win::WPARAM upTo)
    {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard<std::mutex> lock(_m);
                if (_tasks.empty() || _tasks.front().first > upTo) return;
                task = std::move(_tasks.front().second);
                _tasks.pop_front();
            }
            task();
        }
    }

    win::HANDLE _thread = nullptr;
    win::DWORD _id = 0;
    bool _entered = false;
    std::mutex _m;
    win::WPARAM _posted = 0;
    std::deque<std::pair<win::WPARAM, std::function<void()>>> _tasks;
};

// A filter that records what it is asked and answers as the test says.
class RecordingFilter final : public IMessageFilter {
public:
    struct Asked {
        char what;  // 'H'andleInComingCall, 'R'etryRejectedCall, 'M'essagePending
        DWORD type;
        DWORD tick;
        DWORD task = 0;    // the caller (H) or callee (R, M) thread
        WORD method = 0;   // the slot called (H)
    };
    std::function<DWORD(DWORD type, DWORD tick)> incoming = [](DWORD, DWORD) {
        return SERVERCALL_ISHANDLED;
    };
    std::function<DWORD(DWORD tick, DWORD rejectType)> retry = [](DWORD, DWORD) { return DWORD(-1); };
    std::function<DWORD(DWORD tick, DWORD pendingType)> pending = [](DWORD, DWORD) {
        return PENDINGMSG_WAITDEFPROCESS;
    };
    std::atomic<ULONG> refs{1};

    std::vector<Asked> asked()
    {
        std::lock_guard<std::mutex> lock(_m);
        return _asked;
    }

    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    DWORD HandleInComingCall(DWORD type, HTASK caller, DWORD tick, LPINTERFACEINFO info) override
    {
        record('H', type, tick, caller, info ? info->wMethod : 0);
        return incoming(type, tick);
    }
    DWORD RetryRejectedCall(HTASK callee, DWORD tick, DWORD rejectType) override
    {
        record('R', rejectType, tick, callee);
        return retry(tick, rejectType);
    }
    DWORD MessagePending(HTASK callee, DWORD tick, DWORD pendingType) override
    {
        record('M', pendingType, tick, callee);
        return pending(tick, pendingType);
    }

private:
    void record(char what, DWORD type, DWORD tick, HTASK task = nullptr, WORD method = 0)
    {
        std::lock_guard<std::mutex> lock(_m);
        _asked.push_back({what, type, tick, static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(task)), method});
    }
    std::mutex _m;
    std::vector<Asked> _asked;
};

}  // namespace testsupport

#include <set>
#include <string>

#include "platform/com/Registrar.h"

namespace testsupport {

// Every key below HKEY_CLASSES_ROOT as "path" or "path=default value", and
// each ThreadingModel value as "path@ThreadingModel=value".
inline std::set<std::string> classesRootTree()
{
    std::set<std::string> all;
    std::vector<std::string> todo{""};
    while (!todo.empty()) {
        const std::string path = todo.back();
        todo.pop_back();
        for (const std::string& sub : com::detail::classSubKeys(path)) {
            const std::string p = path.empty() ? sub : path + "\\" + sub;
            std::string v;
            all.insert(com::detail::readClassValue(p, "", v) ? p + "=" + v : p);
            if (com::detail::readClassValue(p, "ThreadingModel", v)) all.insert(p + "@ThreadingModel=" + v);
            todo.push_back(p);
        }
    }
    return all;
}

}  // namespace testsupport

#include "platform/com/OAIdl.h"

namespace testsupport {

// An outer object that aggregates `inner` (set it to the inner unknown),
// counting its own references.
class AggregatingOuter final : public IUnknown {
public:
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        if (iid == IID_IUnknown) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(iid, ppv) : E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    IUnknown* inner = nullptr;
    ULONG refs = 1;
};

// The dispatch id of a member by name; DISPID_UNKNOWN when it is not found.
inline DISPID dispIdOf(IDispatch* object, const char* name)
{
    std::u16string n = com::toUtf16(name);
    OLECHAR* names[] = {n.data()};
    DISPID id = 0;
    return object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id) == S_OK ? id : DISPID_UNKNOWN;
}
inline MEMBERID memberIdOf(ITypeInfo* info, const char* name)
{
    std::u16string n = com::toUtf16(name);
    OLECHAR* names[] = {n.data()};
    MEMBERID id = 0;
    return info->GetIDsOfNames(names, 1, &id) == S_OK ? id : DISPID_UNKNOWN;
}

}  // namespace testsupport
