/*
 * The fixture builds a protocol, a script file and a script engine across three COM apartments, so
 * that tests cross the same thread borders as real calls. SetUp makes the protocol on the test's
 * thread, and makeEngine then creates the engine on its own STA and passes it through the global
 * interface table to a host STA, which works with the proxy. The raw engine pointer is for
 * onEngine, the proxy for onHost. closeEngine undoes this in reverse, and TearDown then checks
 * that no reference is left.
 */
#pragma once

// A script engine class on an STA thread of its own, managed from a host STA
// through the _IScriptEngine proxy as the protocol object will; the
// management object, the protocol and its configurator live in the
// multi-threaded apartment (the test's own thread).

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "clients/scriptbridge/ScriptBridgeApp.h"
#include "clients/scriptbridge/ScriptBridgeModule.h"
#include "clients/scriptbridge/ScriptEngines.h"
#include "clients/scriptbridge/ThreadMessageHook.h"
#include "platform/cmmdriver/CMMDriverLib.h"
#include "platform/cmmdriver/ProtocolImpl.h"
#include "platform/cmmdriver/Toolbox.h"
#include "platform/com/OleAuto.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/DebugOutput.h"
#include "platform/win/Threads.h"
#include "testing/ComTestSupport.h"
#include "testing/RegistryTestSupport.h"
#include "testing/TestSupport.h"

using scriptbridge::module;

namespace scripthost {

// The protocol's script configurator: only the file name.
class Configurator final : public ICMMProtocolScriptConfigurator {
public:
    std::string fileName;
    // Counted but never acted on: the object is a member of the fixture, so Release deletes
    // nothing. The 1 is the fixture's own reference.
    std::atomic<ULONG> refs{1};
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_ICMMProtocolConfigurator &&
            iid != IID_ICMMProtocolScriptConfigurator)
            return E_NOINTERFACE;
        *ppv = static_cast<ICMMProtocolScriptConfigurator*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    HRESULT Configure() override { return S_OK; }
    HRESULT get_CMMProtocol(ICMMProtocol**) override { return E_NOTIMPL; }
    HRESULT put_CMMProtocol(ICMMProtocol*) override { return E_NOTIMPL; }
    HRESULT get_ScriptFilename(BSTR* pVal) override
    {
        *pVal = com::toBstr(fileName);
        return S_OK;
    }
    HRESULT put_ScriptFilename(BSTR newVal) override
    {
        fileName = com::fromBstr(newVal);
        return S_OK;
    }
};

// The way for a protocol to find the test's configurator, as createInstance makes it without being
// given one. Set before the protocol is made and cleared only after its release.
inline Configurator* g_configurator = nullptr;

// A framework protocol whose configurator is the test's.
class TestProtocol : public CMMDriverLib::CCNCProtocolImpl {
public:
    HRESULT get_Configurator(ICMMProtocolConfigurator** pVal) override
    {
        *pVal = g_configurator;
        // The caller gets a reference of its own. With no configurator set it gets null and still
        // S_OK.
        if (g_configurator) g_configurator->AddRef();
        return S_OK;
    }
};

// The protocol object's management interface.
class Management final : public ICMMProtocolScriptManagement {
public:
    // Borrowed from the fixture, which holds the reference. It must be set before GetProtocol is
    // called, since that uses it unchecked.
    IUnknown* protocol = nullptr;
    // Points into the protocol object, so it is good only as long as the protocol lives.
    // GetProtocolStatus hands it out without a reference.
    CMMDriverLib::CThreadSafeCMMProtocolStatus* status = nullptr;
    std::atomic<ULONG> refs{1};
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        if (iid != IID_IUnknown && iid != IID_ICMMProtocolScriptManagement) return E_NOINTERFACE;
        *ppv = static_cast<ICMMProtocolScriptManagement*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetProtocol(IUnknown** ppProtocol) override
    {
        *ppProtocol = protocol;
        protocol->AddRef();
        return S_OK;
    }
    HRESULT CreateObject(BSTR, REFIID, void** ppv) override
    {
        if (ppv) *ppv = nullptr;
        return E_NOTIMPL;
    }
    std::atomic<int> arrangementChanges{0};
    HRESULT ProbeHeadArrangementChanged() override
    {
        // The call is counted although it answers E_NOTIMPL, so a test can see that it was made.
        ++arrangementChanges;
        return E_NOTIMPL;
    }
    HRESULT GetProtocolStatus(CMMDriverLib::CThreadSafeCMMProtocolStatus** ppStatus) override
    {
        *ppStatus = status;
        return S_OK;
    }
};

// A caller of the engine's script functions on the host side.
class Caller final : public scriptbridge::CScriptFunctionCaller {
public:
    using CScriptFunctionCaller::CScriptFunctionCaller;
};

// Counts the listed thread messages (no window) taken on the thread that
// makes it, so a test knows another thread has served them.
class TakenMessages final : public CThreadMessageHook {
public:
    // The list is a member because GetHookedMessages hands out its address; the 0 after the
    // message closes it. Hook() comes in the body, when the list, the mutex and the counter are
    // all ready for a first message.
    explicit TakenMessages(win::UINT message) : CThreadMessageHook(false, win::GetCurrentThreadId()), _list{message, 0}
    {
        Hook();
    }
    // Unhooked before the members go, since OnHookedMessage uses the mutex and the counter.
    ~TakenMessages() override { Unhook(); }
    const win::UINT* GetHookedMessages() override { return _list; }
    void OnHookedMessage(const win::MSG&) override
    {
        std::lock_guard<std::mutex> lock(_m);
        ++_taken;
        _cv.notify_all();
    }
    // Whether `n` were taken within the real-time limit.
    int taken()
    {
        std::lock_guard<std::mutex> lock(_m);
        return _taken;
    }
    bool waitFor(int n)
    {
        std::unique_lock<std::mutex> lock(_m);
        // The count is looked at before waiting, so messages taken earlier are not missed. n is
        // the total since construction, not a number of further ones: after three messages,
        // waitFor(3) returns at once. False means the time ran out.
        return _cv.wait_for(lock, std::chrono::seconds(10), [&] { return _taken >= n; });
    }

private:
    win::UINT _list[2];
    std::mutex _m;
    std::condition_variable _cv;
    int _taken = 0;
};

// Gives the bare value without its type, so a VT_I4 of 7 is "7", while a double keeps six
// decimals, as in "0.500000".
inline std::string text(const VARIANT& v)
{
    switch (v.vt) {
    case VT_EMPTY: return "empty";
    case VT_I4: return std::to_string(v.lVal);
    case VT_R8: return std::to_string(v.dblVal);
    case VT_BOOL: return v.boolVal ? "true" : "false";
    case VT_BSTR: return com::fromBstr(v.bstrVal);
    default: return "vt" + std::to_string(v.vt);
    }
}

inline VARIANT number(LONG n)
{
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

class ScriptHost : public ::testing::Test {
protected:
    // With false there is no manual clock and `clock` stays null, so such a fixture must not call
    // runClock.
    explicit ScriptHost(bool manualClock = true)
    {
        if (manualClock) clock = std::make_unique<timekeep::ManualClock>(1000);
    }

    static void SetUpTestSuite() { scriptbridge::theApp().InitInstance(); }
    static void TearDownTestSuite() { scriptbridge::theApp().ExitInstance(); }

    void SetUp() override
    {
        // The test's thread joins the multi-threaded apartment before anything is created, so the
        // protocol made below lives there.
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        ASSERT_EQ(S_OK, module().DllRegisterServer());
        ASSERT_EQ(S_OK, CMMDriverLib::RegisterHostPackage());
        g_configurator = &configurator;
        ASSERT_EQ(S_OK, com::createInstance<TestProtocol>(protocolLock, nullptr, IID_IUnknown,
                                                           reinterpret_cast<void**>(&protocol)));
        management.protocol = protocol;
        // The pointer came out as IUnknown and is taken back to the class to reach its status,
        // which has no interface of its own here.
        management.status = &static_cast<TestProtocol*>(
                                 reinterpret_cast<ICMMProtocol*>(protocol))->ProtocolStatus();
        configurator.fileName = dir / "protocol.js";
    }
    void TearDown() override
    {
        // A test may have closed the engine itself, which leaves the pointer null. Otherwise it is
        // closed now, before the protocol it works with is released.
        if (engine) closeEngine();
        protocol->Release();
        g_configurator = nullptr;
        // Back to 1, the fixture's own reference. This can hold only once the engine is gone, so
        // the check comes after closeEngine.
        EXPECT_EQ(1u, management.refs.load()) << "the engine let go of the management object";
        CoUninitialize();
        EXPECT_EQ(0, module().lockCount().count());
    }

    CMMDriverLib::CThreadSafeCMMProtocolStatus& status() { return *management.status; }

    // Writes the script, makes the engine on its thread, hands it to the
    // host STA and gives it the management object from there.
    void makeEngine(bool older, const std::string& script, bool withManagement = true)
    {
        // Written to the very name that the configurator gives out, and before the engine exists,
        // so the file is there whenever it is first read.
        testsupport::writeFile(configurator.fileName, script);
        engineThread = std::make_unique<testsupport::StaThread>();
        hostThread = std::make_unique<testsupport::StaThread>();
        // Created on its own STA, so the engine belongs to that thread. The table turns the
        // pointer into a cookie, a plain number that any apartment can exchange for a pointer
        // valid there.
        cookie = engineThread->run([&] {
            void* p = nullptr;
            EXPECT_EQ(S_OK, older ? scriptbridge::createScript2Engine(nullptr, IID__IScriptEngine, &p)
                                  : scriptbridge::createScript3Engine(nullptr, IID__IScriptEngine, &p));
            engine = static_cast<_IScriptEngine*>(p);
            DWORD c = 0;
            IGlobalInterfaceTable* git = testsupport::globalTable();
            EXPECT_EQ(S_OK, git->RegisterInterfaceInGlobal(engine, IID__IScriptEngine, &c));
            // Drops only the reference to the table; the registration stays until closeEngine
            // revokes it.
            git->Release();
            return c;
        });
        // A failed EXPECT inside the lambda lets it go on, so a missing engine is caught here.
        ASSERT_TRUE(engine);
        hostThread->run([&] {
            IGlobalInterfaceTable* git = testsupport::globalTable();
            // Fetched on the host thread, because the proxy is valid only in the apartment that
            // asked for it.
            EXPECT_EQ(S_OK, git->GetInterfaceFromGlobal(cookie, IID__IScriptEngine, reinterpret_cast<void**>(&proxy)));
            git->Release();
            EXPECT_NE(static_cast<void*>(proxy), static_cast<void*>(engine)) << "a proxy";
        });
        ASSERT_TRUE(proxy);
        // Handed over from the multi-threaded apartment, where it lives, so
        // that every apartment calls it directly.
        if (withManagement) {
            IGlobalInterfaceTable* git = testsupport::globalTable();
            _IScriptEngine* fromMta = nullptr;
            EXPECT_EQ(S_OK, git->GetInterfaceFromGlobal(cookie, IID__IScriptEngine, reinterpret_cast<void**>(&fromMta)));
            git->Release();
            ASSERT_TRUE(fromMta);
            EXPECT_EQ(S_OK, fromMta->put_ManagementObject(&management));
            fromMta->Release();
        }
    }
    void closeEngine()
    {
        // The order matters. The proxy is shut down and released in its own apartment while the
        // engine's thread still serves calls, then the table lets go, then the engine is released
        // on the thread that made it. Only then may the two threads end.
        hostThread->run([&] {
            EXPECT_EQ(S_OK, proxy->Shutdown());
            proxy->Release();
        });
        IGlobalInterfaceTable* git = testsupport::globalTable();
        git->RevokeInterfaceFromGlobal(cookie);
        git->Release();
        engineThread->run([&] { engine->Release(); });
        // Tells TearDown that there is nothing left to close.
        engine = nullptr;
        hostThread.reset();
        engineThread.reset();
    }

    // For all use of the proxy. makeEngine must have run first, as it makes the thread.
    template <class F>
    auto onHost(F f)
    {
        return hostThread->run(f);
    }
    template <class F>
    auto onEngine(F f)
    {
        return engineThread->run(f);
    }
    // The engine object itself and not the proxy, so what is called on it belongs inside onEngine.
    scriptbridge::CScriptEngineHost& host()
    {
        return *static_cast<scriptbridge::CScriptEngineHost*>(engine);
    }

    // The script function's answer, called from the host STA; `args` in
    // source order.
    std::string call(const char16_t* name, std::vector<VARIANT> args = {}, HRESULT expected = S_OK)
    {
        return onHost([&] {
            Caller caller(proxy);
            // The call wants its arguments last first: {a, b} is passed as {b, a}. The copies are
            // shallow, so strings in them still belong to `args` and are not cleared here.
            std::vector<VARIANT> reversed(args.rbegin(), args.rend());
            VARIANT result;
            VariantInit(&result);
            EXPECT_EQ(expected, caller.CallScriptFunction(name, reversed.data(), UINT(reversed.size()), &result));
            // Taken before the clear, which frees a string result.
            const std::string out = text(result);
            VariantClear(&result);
            return out;
        });
    }
    // As call, the arguments being the call's own: cleared after it.
    std::string callWith(const char16_t* name, std::vector<VARIANT> args, HRESULT expected = S_OK)
    {
        const std::string out = call(name, args, expected);
        // The vector is a copy, but its strings and objects are the caller's own, so the caller
        // must not clear them again.
        for (VARIANT& a : args) VariantClear(&a);
        return out;
    }
    // `ms` of the clock in steps of 10 ms, the engine's thread serving its
    // timer after each.
    void runClock(int ms)
    {
        // A remainder below 10 is dropped: runClock(25) makes two steps and moves the clock by 20
        // ms.
        for (int i = 0; i < ms / 10; ++i) {
            clock->advance(10);
            onEngine([] { win::pumpMessages(); });
        }
    }

    std::unique_ptr<timekeep::ManualClock> clock;
    testsupport::TempRegistryStore store;
    testsupport::TempDir dir{"script-host"};
    win::DebugOutputCapture debugOutput;
    com::ModuleLock protocolLock;
    Configurator configurator;
    Management management;
    // One reference, taken in SetUp and given back in TearDown after the engine is closed.
    IUnknown* protocol = nullptr;
    std::unique_ptr<testsupport::StaThread> engineThread, hostThread;
    _IScriptEngine* engine = nullptr;  // of the engine's thread
    _IScriptEngine* proxy = nullptr;   // of the host's
    DWORD cookie = 0;
};

}  // namespace scripthost
