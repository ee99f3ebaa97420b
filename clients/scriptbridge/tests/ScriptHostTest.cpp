// The script engine classes, each on an STA thread of its own, managed from
// a host STA through the _IScriptEngine proxy as the protocol object will;
// the management object, the protocol and its configurator live in the
// multi-threaded apartment (the test's own thread). Clock: manual.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sstream>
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
#include "platform/com/OleAuto.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/DebugOutput.h"
#include "platform/win/Threads.h"
#include "testing/ComTestSupport.h"
#include "testing/RegistryTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/simdefault/SimServerTree.h"
#include "testing/simdefault/SimulatedServer.h"

using scriptbridge::module;

namespace {

// The protocol's script configurator: only the file name.
class Configurator final : public ICMMProtocolScriptConfigurator {
public:
    std::string fileName;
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

Configurator* g_configurator = nullptr;

// A framework protocol whose configurator is the test's.
class TestProtocol : public CMMDriverLib::CCNCProtocolImpl {
public:
    HRESULT get_Configurator(ICMMProtocolConfigurator** pVal) override
    {
        *pVal = g_configurator;
        if (g_configurator) g_configurator->AddRef();
        return S_OK;
    }
};

// The protocol object's management interface.
class Management final : public ICMMProtocolScriptManagement {
public:
    IUnknown* protocol = nullptr;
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
    HRESULT Slot4() override { return E_NOTIMPL; }
    HRESULT Slot5() override { return E_NOTIMPL; }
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
    explicit TakenMessages(win::UINT message) : CThreadMessageHook(false, win::GetCurrentThreadId()), _list{message, 0}
    {
        Hook();
    }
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
        return _cv.wait_for(lock, std::chrono::seconds(10), [&] { return _taken >= n; });
    }

private:
    win::UINT _list[2];
    std::mutex _m;
    std::condition_variable _cv;
    int _taken = 0;
};

std::string text(const VARIANT& v)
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

VARIANT number(LONG n)
{
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

class ScriptHost : public ::testing::Test {
protected:
    explicit ScriptHost(bool manualClock = true)
    {
        if (manualClock) clock = std::make_unique<timekeep::ManualClock>(1000);
    }

    static void SetUpTestSuite() { scriptbridge::theApp().InitInstance(); }
    static void TearDownTestSuite() { scriptbridge::theApp().ExitInstance(); }

    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        ASSERT_EQ(S_OK, module().DllRegisterServer());
        ASSERT_EQ(S_OK, CMMDriverLib::RegisterHostPackage());
        g_configurator = &configurator;
        ASSERT_EQ(S_OK, com::createInstance<TestProtocol>(protocolLock, nullptr, IID_IUnknown,
                                                           reinterpret_cast<void**>(&protocol)));
        management.protocol = protocol;
        management.status = &static_cast<TestProtocol*>(
                                 reinterpret_cast<ICMMProtocol*>(protocol))->ProtocolStatus();
        configurator.fileName = dir / "protocol.js";
    }
    void TearDown() override
    {
        if (engine) closeEngine();
        protocol->Release();
        g_configurator = nullptr;
        EXPECT_EQ(1u, management.refs.load()) << "the engine let go of the management object";
        CoUninitialize();
        EXPECT_EQ(0, module().lockCount().count());
    }

    CMMDriverLib::CThreadSafeCMMProtocolStatus& status() { return *management.status; }

    // Writes the script, makes the engine on its thread, hands it to the
    // host STA and gives it the management object from there.
    void makeEngine(bool older, const std::string& script, bool withManagement = true)
    {
        testsupport::writeFile(configurator.fileName, script);
        engineThread = std::make_unique<testsupport::StaThread>();
        hostThread = std::make_unique<testsupport::StaThread>();
        cookie = engineThread->run([&] {
            void* p = nullptr;
            EXPECT_EQ(S_OK, older ? scriptbridge::createScript2Engine(IID__IScriptEngine, &p)
                                  : scriptbridge::createScript3Engine(IID__IScriptEngine, &p));
            engine = static_cast<_IScriptEngine*>(p);
            DWORD c = 0;
            IGlobalInterfaceTable* git = testsupport::globalTable();
            EXPECT_EQ(S_OK, git->RegisterInterfaceInGlobal(engine, IID__IScriptEngine, &c));
            git->Release();
            return c;
        });
        ASSERT_TRUE(engine);
        hostThread->run([&] {
            IGlobalInterfaceTable* git = testsupport::globalTable();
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
        hostThread->run([&] {
            EXPECT_EQ(S_OK, proxy->Shutdown());
            proxy->Release();
        });
        IGlobalInterfaceTable* git = testsupport::globalTable();
        git->RevokeInterfaceFromGlobal(cookie);
        git->Release();
        engineThread->run([&] { engine->Release(); });
        engine = nullptr;
        hostThread.reset();
        engineThread.reset();
    }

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
            std::vector<VARIANT> reversed(args.rbegin(), args.rend());
            VARIANT result;
            VariantInit(&result);
            EXPECT_EQ(expected, caller.CallScriptFunction(name, reversed.data(), UINT(reversed.size()), &result));
            const std::string out = text(result);
            VariantClear(&result);
            return out;
        });
    }
    // `ms` of the clock in steps of 10 ms, the engine's thread serving its
    // timer after each.
    void runClock(int ms)
    {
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
    IUnknown* protocol = nullptr;
    std::unique_ptr<testsupport::StaThread> engineThread, hostThread;
    _IScriptEngine* engine = nullptr;  // of the engine's thread
    _IScriptEngine* proxy = nullptr;   // of the host's
    DWORD cookie = 0;
};

const char* const kCountingScript = R"(
var ticks = 0;
Timer.Interval = 50;
Timer.Enabled = true;
function Protocol_OnTimer() { ticks++; }
function count() { return ticks; }
)";

}  // namespace

TEST_F(ScriptHost, TheTimerTicksCallTheHandlerWhichARestartResolvesAgain)
{
    makeEngine(false, kCountingScript);
    EXPECT_EQ(S_FALSE, onHost([&] { return proxy->IsRunning(); }));
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    EXPECT_EQ(S_OK, onHost([&] { return proxy->IsRunning(); }));
    runClock(160);
    EXPECT_EQ("3", call(u"count"));

    // Stopped: the timer is disabled and the handler forgotten.
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Stop(); }));
    EXPECT_EQ(S_FALSE, onHost([&] { return proxy->IsRunning(); }));
    EXPECT_NE(debugOutput.text().find("Stoping Script\n"), std::string::npos);
    EXPECT_EQ(S_OK, onEngine([&] { return host().OnTimerTick(); }));
    runClock(100);
    // Run again: a fresh script, its handler found again.
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    runClock(100);
    EXPECT_EQ("2", call(u"count"));
    EXPECT_EQ(win::DWORD(engineThread->id()), host().timerThread());

    // Shutdown twice.
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Shutdown(); }));
    EXPECT_EQ(nullptr, host().hostTimer());
    EXPECT_EQ(S_FALSE, onHost([&] { return proxy->IsRunning(); }));
}

TEST_F(ScriptHost, AScriptWithoutAHandlerGetsQuietTicks)
{
    makeEngine(false, "Timer.Interval = 20; Timer.Enabled = true; var n = 0;\n"
                      "function again() { n++; return n; }\n");
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    runClock(100);
    EXPECT_EQ(S_OK, onEngine([&] { return host().OnTimerTick(); }));
    EXPECT_EQ("1", call(u"again"));

}

TEST_F(ScriptHost, ScriptFunctionsGetTheirArgumentsInSourceOrderAndMissingOnesTheirCode)
{
    makeEngine(false, "function f(a, b, c) { return a + '-' + b + '-' + c; }\nvar notAFunction = 1;\n");
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    EXPECT_EQ("1-2-3", call(u"f", {number(1), number(2), number(3)}));
    EXPECT_EQ("empty", call(u"missing", {}, DISP_E_UNKNOWNNAME));
    EXPECT_EQ(HRESULT(0x80020006), DISP_E_UNKNOWNNAME);
    EXPECT_EQ("empty", call(u"notAFunction", {}, DISP_E_UNKNOWNNAME));
}

TEST_F(ScriptHost, AMessageBoxHoldsTheTimerWhileItIsUpAndTicksMeanwhileAreDropped)
{
    makeEngine(false, "Timer.Interval = 50; Timer.Enabled = true; var answer = -1;\n"
                      "function Protocol_OnTimer() { Timer.Enabled = answer < 0; answer = MsgBox('Probe hit', 4); }\n"
                      "function last() { return answer; }\n");
    std::vector<bool> enabledMeanwhile;
    std::vector<HRESULT> ticksMeanwhile;
    status().setMessageBoxAnswer(6);
    status().setMessageBoxObserver([&] {  // on the engine's thread, inside the handler
        VARIANT_BOOL enabled = VARIANT_TRUE;
        host().hostTimer()->get_Enabled(&enabled);
        enabledMeanwhile.push_back(enabled != VARIANT_FALSE);
        ticksMeanwhile.push_back(host().OnTimerTick());
    });
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    runClock(50);
    EXPECT_EQ("6", call(u"last"));
    // Disabled meanwhile, enabled again after.
    VARIANT_BOOL enabled = VARIANT_FALSE;
    onEngine([&] { host().hostTimer()->get_Enabled(&enabled); });
    EXPECT_EQ(VARIANT_TRUE, enabled);
    // The next tick's handler disables the timer before its box: it stays so.
    runClock(50);
    onEngine([&] { host().hostTimer()->get_Enabled(&enabled); });
    EXPECT_EQ(VARIANT_FALSE, enabled);
    EXPECT_EQ(enabledMeanwhile, (std::vector<bool>{false, false}));
    EXPECT_EQ(ticksMeanwhile, (std::vector<HRESULT>{S_FALSE, S_FALSE})) << "dropped while the handler runs";
    const std::string box = "MessageBoxA " + std::to_string(4 | 0x51000) + "|Generic Protocol|Probe hit";
    int boxes = 0;
    for (const std::string& c : status().calls()) boxes += c == box;
    EXPECT_EQ(2, boxes);
    status().setMessageBoxObserver({});
    EXPECT_EQ(S_OK, onEngine([&] { return host().OnTimerTick(); })) << "the guard is free again";

    // The modal state goes to the timer's Paused and to the host.
    VARIANT_BOOL paused = VARIANT_FALSE;
    onEngine([&] {
        host().EnableModeless(false);
        host().hostTimer()->get_Paused(&paused);
    });
    EXPECT_EQ(VARIANT_TRUE, paused);
    onEngine([&] {
        host().EnableModeless(true);
        host().hostTimer()->get_Paused(&paused);
    });
    EXPECT_EQ(VARIANT_FALSE, paused);
    const std::vector<std::string> calls = status().calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "EnableModeless 0"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "EnableModeless 1"), calls.end());
}

TEST_F(ScriptHost, EachClassShowsItsNamedItems)
{
    const std::string script = "function items() { return [typeof Protocol, typeof Scripter, typeof Debug,\n"
                               "  typeof Timer, typeof StringTools, typeof Comm, typeof Socket].join(); }\n";
    makeEngine(false, script);
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    EXPECT_EQ("object,undefined,object,object,undefined,undefined,undefined", call(u"items"));
    closeEngine();
    makeEngine(true, script);
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    EXPECT_EQ("undefined,object,object,undefined,object,object,object", call(u"items"));
}

TEST_F(ScriptHost, TheDisconnectMessageStopsTheOlderScriptAndUnhooks)
{
    makeEngine(true, "Scripter;\n");
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    auto* older = static_cast<scriptbridge::CMMDriverScript2Internal*>(engine);
    EXPECT_TRUE(onEngine([&] { return older->disconnectHooked(); }));
    status().SetConnected(true);
    // Another thread message with a number not hooked changes nothing.
    win::PostThreadMessage(engineThread->id(), win::WM_APP + 9, 0, 0);
    EXPECT_EQ(S_OK, onHost([&] { return proxy->IsRunning(); }));
    win::PostThreadMessage(engineThread->id(), win::RegisterWindowMessage("CMM_SCRIPT_2_DISCONNECT"), 0, 0);
    EXPECT_EQ(S_FALSE, onHost([&] { return proxy->IsRunning(); }));
    EXPECT_FALSE(status().IsConnected());
    EXPECT_FALSE(onEngine([&] { return older->disconnectHooked(); }));
}

TEST_F(ScriptHost, SleepServesTheThreadsMessagesForItsTime)
{
    makeEngine(false, "function nap() { Protocol.Sleep(100); return 'awake'; }\n");
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    const double start = clock->nowMs();
    constexpr win::UINT kPosted = win::WM_APP + 7;
    std::unique_ptr<TakenMessages> posted(onEngine([] { return new TakenMessages(kPosted); }));
    std::promise<std::string> woke;
    std::future<std::string> done = woke.get_future();
    engineThread->post([&] {
        Caller caller(engine);
        VARIANT result;
        VariantInit(&result);
        caller.CallScriptFunction(u"nap", nullptr, 0, &result);
        woke.set_value(text(result));
        VariantClear(&result);
    });
    ASSERT_TRUE(timekeep::Clock::instance().awaitWaitFor(timekeep::fromMs(start + 100), std::chrono::seconds(10)));
    win::PostThreadMessage(engineThread->id(), kPosted, 0, 0);
    EXPECT_TRUE(posted->waitFor(1)) << "served during the wait";
    // Served, the wait goes on to the same deadline.
    ASSERT_TRUE(timekeep::Clock::instance().awaitWaitFor(timekeep::fromMs(start + 100), std::chrono::seconds(10)));
    clock->advance(99);
    EXPECT_NE(std::future_status::ready, done.wait_for(std::chrono::milliseconds(0)));
    clock->advance(1);
    ASSERT_EQ(std::future_status::ready, done.wait_for(std::chrono::seconds(10)));
    EXPECT_EQ("awake", done.get());
    EXPECT_GE(clock->nowMs(), start + 100);
    onEngine([&] { posted.reset(); });
}

TEST_F(ScriptHost, DebugPrintWritesCodePage1252AndALineFeed)
{
    makeEngine(false, "Debug.Print('\\u00e9'); Debug.Print('\\u4e2d!');\n");
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    EXPECT_NE(debugOutput.text().find("\xE9\n?!\n"), std::string::npos);
    onEngine([&] { host().debugObject().Print(nullptr); });
    EXPECT_EQ('\n', debugOutput.text().back());
}

TEST_F(ScriptHost, TheProbeHeadLivesAsLongAsItsHostAndCallsItsScript)
{
    makeEngine(false, "function angles() { return 'from the script'; }\n");
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    onEngine([&] {
        IIndexableProbeHeadProtocol* head = nullptr;
        ASSERT_EQ(S_OK, engine->GetProbeHeadProtocol(&head));
        const ULONG withHead = engine->AddRef();
        engine->Release();
        head->Release();
        EXPECT_EQ(withHead - 1, engine->AddRef());  // the head counted on its host
        engine->Release();
        EXPECT_EQ(nullptr, host().probeHead().ownerLink());
        std::unique_ptr<scriptbridge::CScriptFunctionCaller> caller(host().probeHead().scriptCaller());
        ASSERT_TRUE(caller);
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(S_OK, caller->CallScriptFunction(u"angles", nullptr, 0, &result));
        EXPECT_EQ("from the script", text(result));
        VariantClear(&result);
        EXPECT_EQ(S_OK, engine->ResetProbeHeadAnglesChanged());
        VARIANT_BOOL raised = VARIANT_TRUE;
        EXPECT_EQ(S_OK, engine->get_ErrorRaised(&raised));
        EXPECT_EQ(VARIANT_FALSE, raised);
    });
}

TEST_F(ScriptHost, BadScriptsAndAMissingManagementObjectFailTheRun)
{
    makeEngine(false, "function broken( {\n");
    EXPECT_EQ(E_FAIL, onHost([&] { return proxy->Run(); }));
    EXPECT_NE(debugOutput.text().find("Script error: "), std::string::npos);
    closeEngine();
    makeEngine(true, "throw new Error('no device');\n");
    EXPECT_EQ(E_FAIL, onHost([&] { return proxy->Run(); }));
    EXPECT_NE(debugOutput.text().find("no device"), std::string::npos);
    closeEngine();
    makeEngine(false, "var fine = 1;\n", false);
    std::string name = "unchanged";
    EXPECT_FALSE(onEngine([&] { return host().GetScriptFileNameText(name); }));
    EXPECT_EQ("unchanged", name);
    EXPECT_EQ(E_FAIL, onHost([&] { return proxy->Run(); }));
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Shutdown(); }));
}

TEST(ScriptHostValues, VariantToDoubleTakesDoublesAsTheyAreAndConvertsTheRest)
{
    struct Case {
        VARIANT v;
        HRESULT hr;
        double d;
    };
    VARIANT r8, i4, text, bad, flag;
    r8.vt = VT_R8;
    r8.dblVal = -0.125;
    i4 = number(7);
    text.vt = VT_BSTR;
    text.bstrVal = com::toBstr(" 2.5 ");
    bad.vt = VT_BSTR;
    bad.bstrVal = com::toBstr("two");
    flag.vt = VT_BOOL;
    flag.boolVal = VARIANT_TRUE;
    for (const Case& c : {Case{r8, S_OK, -0.125}, Case{i4, S_OK, 7.0}, Case{text, S_OK, 2.5},
                          Case{flag, S_OK, -1.0}, Case{bad, DISP_E_TYPEMISMATCH, 99.0}}) {
        double d = 99.0;
        EXPECT_EQ(c.hr, scriptbridge::CScriptEngineHost::VariantToDouble(c.v, &d)) << c.v.vt;
        EXPECT_EQ(c.d, d) << c.v.vt;
    }
    VariantClear(&text);
    VariantClear(&bad);
}

// ---- end to end ----

namespace {

// An older-class protocol script that measures through the "Socket" item:
// it identifies to the server, asks for the tip and prints the points the
// server measures. Frames: "<" id ("," arg)* ">\r\n".
const char* const kMeasuringScript = R"(
var buffer = '';
function frame(id, args) { return '<' + [id].concat(args).join(',') + '>\r\n'; }
function nextPacket(ids, deadline) {
  for (;;) {
    var begin = buffer.indexOf('<');
    var end = begin < 0 ? -1 : buffer.indexOf('>\r\n', begin);
    if (end >= 0) {
      var parts = buffer.substring(begin + 1, end).split(',');
      buffer = buffer.substring(end + 3);
      if (ids.indexOf(parseInt(parts[0], 10)) >= 0) return parts;
      continue;
    }
    if (Date.now() > deadline) return null;
    buffer += Socket.Receive(1000);
  }
}
function measure(port, points) {
  var deadline = Date.now() + 120000;
  if (!Socket.Connect('127.0.0.1', port)) throw new Error('the server refuses');
  Socket.Send(frame(8, ['OSP', '1.1.0']));
  var answer = nextPacket([17], deadline);
  if (!answer || answer[1] != 'true') throw new Error('not identified');
  Socket.Send(frame(62, ['SIMTIP']));
  for (;;) {
    var tip = nextPacket([56], deadline);
    if (!tip) throw new Error('the tip is not activated');
    if (tip[1] == 'SIMTIP' && tip[4] == 'true') break;
  }
  var n = 0;
  for (; n < points; ++n) {
    var p = nextPacket([36279], deadline);
    if (!p) break;
    Debug.Print('point ' + p.slice(1, 7).join(' '));
  }
  Socket.Close();
  Debug.Print('closed after ' + n);
  return n;
}
)";

class ScriptBridgeEndToEnd : public ScriptHost {
protected:
    ScriptBridgeEndToEnd() : ScriptHost(false) {}
};

}  // namespace

TEST_F(ScriptBridgeEndToEnd, AnOlderProtocolScriptMeasuresWithARunningServer)
{
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, SIM_DEFAULT_SCENARIO, SIM_DEFAULT_DIR});
    ASSERT_TRUE(sim.start());
    makeEngine(true, kMeasuringScript);
    ASSERT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    const std::string measured = hostThread->run(
        [&] {
            Caller caller(proxy);
            VARIANT args[2] = {number(25), number(sim.port)};  // last first
            VARIANT result;
            VariantInit(&result);
            EXPECT_EQ(S_OK, caller.CallScriptFunction(u"measure", args, 2, &result));
            const std::string out = text(result);
            VariantClear(&result);
            return out;
        },
        std::chrono::seconds(180));
    EXPECT_EQ("25", measured) << debugOutput.text();

    const std::string output = debugOutput.text();
    std::istringstream lines(output);
    std::string line;
    int points = 0;
    const camsim::Scenario scenario = camsim::loadScenario(SIM_DEFAULT_SCENARIO);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string tag;
        double at[3], dir[3];
        if (!(fields >> tag) || tag != "point") continue;
        ASSERT_TRUE(fields >> at[0] >> at[1] >> at[2] >> dir[0] >> dir[1] >> dir[2]) << line;
        ++points;
        const simdefault::PathPoint truth =
            simdefault::nearestOnPath(scenario, at, simdefault::kTipPosition, simdefault::kTipDirection);
        EXPECT_LT(truth.distance, 0.05) << line;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(dir[i], truth.direction[i], 0.001) << line;
    }
    EXPECT_GE(points, 20) << output;
    EXPECT_NE(output.find("closed after 25\n"), std::string::npos) << output;
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Shutdown(); }));
    EXPECT_EQ(S_FALSE, onHost([&] { return proxy->IsRunning(); }));
}
