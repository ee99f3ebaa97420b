/*
 * Each Invoke becomes one line of text that is stored, with the calling thread's id, under a
 * mutex, so a test can read calls() and thread() from another thread. The onCall hook runs after
 * that and outside the lock, and then the preset answer goes back to the caller. The reference
 * count is only a number for a test to look at: reaching zero deletes nothing.
 */
#pragma once

// An event sink of one dispatch interface that records every call it gets.

#include <atomic>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/OleAuto.h"
#include "platform/win/Threads.h"

namespace sinktest {

class RecordingSink final : public IDispatch {
public:
    explicit RecordingSink(const IID& iid, HRESULT answer = S_OK) : _iid(iid), _answer(answer) {}

    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != _iid) return E_NOINTERFACE;
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // One line per call: "id <dispid> lcid <locale> flags <flags> result
    // <yes|no> (<arguments in source order>)".
    HRESULT Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override
    {
        std::ostringstream line;
        line << "id " << id << " lcid " << lcid << " flags " << flags << " result " << (result ? "yes" : "no")
             << " (";
        const UINT count = params ? params->cArgs : 0;
        // COM passes arguments last first, so counting down restores source order. Testing i
        // before the decrement keeps the unsigned index from wrapping when there are no arguments.
        // With two arguments i runs 1, 0, and only i = 1 gets no comma.
        for (UINT i = count; i-- > 0;) {
            const VARIANT& v = params->rgvarg[i];
            line << (i + 1 == count ? "" : ", ");
            if (v.vt == VT_R8) line << "r8 " << v.dblVal;
            else if (v.vt == VT_DISPATCH) line << "dispatch " << (v.pdispVal ? "set" : "null");
            else line << "vt " << v.vt;
        }
        line << ")";
        {
            std::lock_guard<std::mutex> lock(_m);
            _calls.push_back(line.str());
            _thread = win::GetCurrentThreadId();
        }
        // The mutex is free again here, so the hook may itself call calls() or thread() without a
        // deadlock.
        if (onCall) onCall();
        return _answer;
    }

    std::vector<std::string> calls()
    {
        std::lock_guard<std::mutex> lock(_m);
        return _calls;
    }
    // The thread of the last call.
    win::DWORD thread()
    {
        std::lock_guard<std::mutex> lock(_m);
        return _thread;
    }

    std::atomic<ULONG> refs{1};
    // Run inside each call, after it is recorded.
    std::function<void()> onCall;

private:
    IID _iid;
    HRESULT _answer;
    std::mutex _m;
    std::vector<std::string> _calls;
    win::DWORD _thread = 0;
};

}  // namespace sinktest
