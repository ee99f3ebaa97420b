// The protocol object driven by the fake host: script loading, the engine's
// life on its own thread, every framework entry reaching the script, the
// commands, the configurator and the lock-verified moves.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "clients/scriptbridge/CMMProtocolScript.h"
#include "clients/scriptbridge/DriverDialogs.h"
#include "clients/scriptbridge/ScriptBridgeApp.h"
#include "clients/scriptbridge/ScriptBridgeModule.h"
#include "clients/scriptbridge/ScriptProtocolAdaptor.h"
#include "platform/cmmdriver/CMMDriverLib.h"
#include "platform/cmmdriver/testing/FakeHost.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/DebugOutput.h"
#include "testing/ComTestSupport.h"
#include "testing/InputDriver.h"
#include "testing/ModalAnswers.h"
#include "testing/RegistryTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/WinTestSupport.h"

namespace protocolscripttest {

using scriptbridge::CMMProtocolScript;
using scriptbridge::module;

// The debugger output, line by line, with waits for what a thread writes.
class DebugLines {
public:
    // The reader captures this object, so it must stay at one address for as long as it is
    // installed. Text can arrive from the engine's thread while a test reads it, which is why each
    // access goes through the mutex and each arrival wakes the waiters.
    DebugLines()
    {
        win::setDebugOutputReader([this](const std::string& text) {
            std::lock_guard<std::mutex> lock(_m);
            _text += text;
            _cv.notify_all();
        });
    }
    // Puts an empty reader in place of the one above, which would otherwise keep a pointer to a
    // destroyed object.
    ~DebugLines() { win::setDebugOutputReader({}); }

    // Gives a copy taken under the lock, so a caller can walk it while other threads go on
    // writing. Only finished lines count: from "a\nb\nc" come "a" and "b", and "c" waits for its
    // newline.
    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> lock(_m);
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t end; (end = _text.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(_text.substr(start, end - start));
        return out;
    }
    // The lines that begin with `prefix`, the prefix cut off.
    std::vector<std::string> starting(const std::string& prefix) const
    {
        // Works on the snapshot of lines(), in the order written. With the prefix "call " the line
        // "call Home()" gives "Home()", which is how the tests compare the script calls.
        std::vector<std::string> out;
        for (const std::string& l : lines())
            if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l.substr(prefix.size()));
        return out;
    }
    // Compares whole lines, so leading and doubled blanks matter. The messages with a blank before
    // "the script function" must be given with that blank.
    std::size_t count(const std::string& line) const
    {
        std::size_t n = 0;
        for (const std::string& l : lines()) n += l == line;
        return n;
    }
    // Whether `line` was written `n` times within 10 s.
    bool waitFor(const std::string& line, std::size_t n)
    {
        // The predicate searches the raw text itself, because count() would lock the same mutex
        // again and a std::mutex can't be locked twice by one thread. A line that is already there
        // is found at once, without waiting.
        std::unique_lock<std::mutex> lock(_m);
        return _cv.wait_for(lock, std::chrono::seconds(10), [&] {
            std::size_t found = 0;
            // A hit must end at a newline and begin at the start of the text or just after a
            // newline. For "tick" the line "tick" counts, while "a tick" does not.
            for (std::size_t at = _text.find(line + "\n"); at != std::string::npos;
                 at = _text.find(line + "\n", at + 1))
                found += at == 0 || _text[at - 1] == '\n';
            // At least `n`, not exactly `n`: further lines written in the meantime do not make the
            // wait fail. Use count() where the exact number matters.
            return found >= n;
        });
    }
    // Drops an unfinished line as well, so that later counts start from zero. Tests that loop over
    // cases call it before the step whose output they compare.
    void clear()
    {
        std::lock_guard<std::mutex> lock(_m);
        _text.clear();
    }

private:
    // Mutable because the const readers have to lock it too.
    mutable std::mutex _m;
    std::condition_variable _cv;
    std::string _text;
};

// The factory handed to the class registration. The object is made against the module's lock
// count, which the tests read to see whether an object or engine is still alive.
HRESULT createProtocolObject(IUnknown* outer, REFIID riid, void** ppv)
{
    return com::createInstance<CMMProtocolScript>(module().lockCount(), outer, riid, ppv);
}

std::string dataScript(const char* name)
{
    return (std::filesystem::path(SCRIPTBRIDGE_TEST_DATA) / name).string();
}

// A parameter of the host (counts only).
class HostParameter final : public ICMMParameter {
public:
    // Starts at 1 for the owner of the object. Release only counts and does not delete, so the
    // object can be a member or a local variable, and a count other than 1 at the end shows a
    // reference that was kept.
    std::atomic<ULONG> refs{1};
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        // The out pointer is cleared before this check, so a refused interface leaves null behind.
        // On success the caller owns the reference added below.
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_ICMMParameter) return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT* n) override
    {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // No name resolves and no member can be invoked: a script can receive the object and pass it
    // on, but gets nothing out of it.
    HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
};

// Both texts stay empty when the thread holds no error information, so a comparison with an
// expected message then fails plainly.
struct ErrorText {
    std::string description, source;
};

// Gives each test a fake host that has already created the protocol object, and checks afterwards
// that nothing of it is left. The order of the members matters, since they are destroyed in
// reverse: the host goes first, then the class registration, and the debugger output, clock and
// registry store after them.
class ProtocolScript : public ::testing::Test {
protected:
    // Runs once for the whole suite and not per test, so the tests share one application instance.
    static void SetUpTestSuite() { scriptbridge::theApp().InitInstance(); }
    static void TearDownTestSuite() { scriptbridge::theApp().ExitInstance(); }

    // The order is needed: the module and the framework's package are registered first, then the
    // class object, and only then can the host create the protocol by its name. A failed ASSERT
    // here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_EQ(S_OK, module().DllRegisterServer());
        ASSERT_EQ(S_OK, CMMDriverLib::RegisterHostPackage());
        protocolClass = std::make_unique<cmmhost::RegisteredClass>("ScriptBridge.CMMProtocolScript",
                                                                   CLSID_CMMProtocolScript, &createProtocolObject);
        ASSERT_EQ(S_OK, protocolClass->result());
        host = std::make_unique<cmmhost::FakeHost>();
        ASSERT_EQ(S_OK, host->create("ScriptBridge.CMMProtocolScript"));
    }
    void TearDown() override
    {
        // The protocol's release joins the engine's thread: bounded here.
        auto released = std::async(std::launch::async, [this] { host.reset(); });
        ASSERT_EQ(std::future_status::ready, released.wait_for(std::chrono::seconds(20)));
        // The class registration goes after the host that created its object through it. Only then
        // must the module's count be back at zero.
        protocolClass.reset();
        // Catches a leak of any kind in the test: an object, an engine or a forgotten interface
        // pointer that still holds the module shows here. A test that takes a reference must
        // therefore release it before it ends.
        EXPECT_EQ(0, module().lockCount().count());
        EXPECT_EQ(S_OK, module().DllCanUnloadNow());
    }

    // The cast holds because the class registered in SetUp creates CMMProtocolScript objects. It
    // needs a host that still has its protocol, so it must not be used after the host was reset.
    CMMProtocolScript& protocol() { return *static_cast<CMMProtocolScript*>(host->framework()); }
    CMMDriverLib::CThreadSafeCMMProtocolStatus& status() { return *host->status(); }
    // Writes the text into the test's temporary folder and gives the full path. A second call with
    // the same name writes to the same path, so loops put a running number into the name.
    std::string script(const std::string& name, const std::string& text)
    {
        const std::string path = dir / name;
        testsupport::writeFile(path, text);
        return path;
    }
    // The calling thread's error information, taken on the host's thread.
    ErrorText takeError()
    {
        // Error information belongs to a thread, so it has to be fetched where the failing call
        // ran. GetErrorInfo also clears it: a second call gives two empty texts unless another
        // error came in between.
        return host->run([] {
            ErrorText e;
            IErrorInfo* info = nullptr;
            if (GetErrorInfo(0, &info) != S_OK || !info) return e;
            // The caller owns each returned string. The variable is used for both texts, so the
            // first is freed before the second is fetched.
            BSTR text = nullptr;
            info->GetDescription(&text);
            e.description = com::fromBstr(text);
            SysFreeString(text);
            info->GetSource(&text);
            e.source = com::fromBstr(text);
            SysFreeString(text);
            info->Release();
            return e;
        });
    }
    HRESULT isRunning()
    {
        // Three answers are told apart: S_OK for a running script, S_FALSE for an engine whose
        // script is stopped or did not run, and E_UNEXPECTED, chosen here, for a protocol without
        // an engine.
        return host->run([&] { return protocol().engine() ? protocol().engine()->IsRunning() : E_UNEXPECTED; });
    }
    bool restartEnabled()
    {
        // Looks the command up by its identifier in the concrete list and not through the index of
        // the COM interface, so the state is read without taking a reference.
        return host->run([&] {
            return static_cast<scriptbridge::CScriptUICommands&>(protocol().uiExtensionCommandList())
                .command(CMMProtocolScript::kRestartCommand)
                ->GetEnabled();
        });
    }
    HRESULT execute(LONG item)
    {
        // Takes the path a host takes, through the interfaces alone. Item 1 restarts the script
        // and item 2 shows its information. Each pointer is released as soon as the next step no
        // longer needs it, also when that step failed.
        return host->run([&]() -> HRESULT {
            ICMMUIExtensionCommands* commands = nullptr;
            HRESULT hr = host->protocol()->get_UIExtensionCommands(&commands);
            if (FAILED(hr)) return hr;
            ICMMUIExtensionCommand* command = nullptr;
            hr = commands->get_Item(item, &command);
            commands->Release();
            if (FAILED(hr)) return hr;
            hr = command->Execute();
            command->Release();
            return hr;
        });
    }
    HRESULT configure()
    {
        // Returns the HRESULT of Configure itself, or that of get_Configurator when there is no
        // configurator to ask.
        return host->run([&]() -> HRESULT {
            ICMMProtocolConfigurator* configurator = nullptr;
            HRESULT hr = host->protocol()->get_Configurator(&configurator);
            if (FAILED(hr)) return hr;
            hr = configurator->Configure();
            configurator->Release();
            return hr;
        });
    }
    // A controller holding the CNC lock.
    int lockedController()
    {
        // The lock comes after the controller exists. The check is an EXPECT because an ASSERT
        // returns without a value and would not compile in a function that gives an int.
        const int c = host->addController();
        EXPECT_EQ(S_OK, host->lock(c));
        return c;
    }

    // Declared first and so destroyed last: the registrations made in SetUp and everything that
    // may read them live inside its lifetime.
    testsupport::TempRegistryStore store;
    // Starts at 1000 ms and moves only when a test advances it. A script's Sleep or timer
    // therefore stands still until then, which lets the tests act at a known point inside a script
    // call.
    timekeep::ManualClock clock{1000};
    testsupport::TempDir dir{"protocol-script"};
    // Declared before the host, so lines written while the host and its engine go down still find
    // their reader.
    DebugLines debug;
    HostParameter parameter;  // outlives the scripts that hold it
    std::unique_ptr<cmmhost::RegisteredClass> protocolClass;
    std::unique_ptr<cmmhost::FakeHost> host;
};

}  // namespace protocolscripttest

using protocolscripttest::ProtocolScript;

// The data script writes a line beginning with "call " for each function that is entered, with the
// types and values of its arguments. The test makes its calls in a fixed order and compares the
// whole list at the end.
TEST_F(ProtocolScript, EveryFrameworkEntryReachesItsScriptFunctionWithItsArgumentsInScriptOrder)
{
    ASSERT_EQ(S_OK, host->setScript(protocolscripttest::dataScript("entries.js")));
    ASSERT_EQ(S_OK, host->connect(true));
    // The status has to be set by hand before the moves: a machine that is uninitialized or busy
    // gets them denied without the script being called.
    status().SetCNCStatus(WAITING_FOR_COMMAND);
    const int c = lockedController();
    ::status st = ActionError;
    // Both start as accepted. They go to the script by reference as true, so a 0 afterwards can
    // only come from the script.
    BOOL accepted = 1, refused = 1;
    VARIANT trusted;
    VariantInit(&trusted);
    host->run([&] {
        ICMMProtocol* p = host->protocol();
        EXPECT_EQ(S_OK, p->StartTransaction());
        EXPECT_EQ(S_OK, p->StopTransaction());
        EXPECT_EQ(S_OK, p->ForceCurrentPositionUpdate());
        CMMDriverLib::CProtocolImpl& framework = *host->framework();
        framework.SetErrorMapProbeOffset(0.5, -1.5, 2);
        // The new tip is checked through CurrentTip(), because the expected list holds no line for
        // this call.
        framework.OnProbeTipChanged(nullptr, &parameter);
        EXPECT_EQ(&parameter, framework.CurrentTip()) << "the base's handler ran";
        framework.SetManualMode(true);
        framework.OnCMMParameterChanged(&parameter);
        // The value 12 is let through and 13 is turned down. In both calls the script sees "ref
        // boolean true", and only the second comes back as 0.
        VARIANT proposed;
        VariantInit(&proposed);
        proposed.vt = VT_I4;
        proposed.lVal = 12;
        framework.OnCMMParameterChangeRequested(&parameter, proposed, &accepted);
        proposed.lVal = 13;
        framework.OnCMMParameterChangeRequested(&parameter, proposed, &refused);
        // The 1 passed here reaches the script as the number -1, the COM form of true, and the 0
        // below stays 0.
        EXPECT_EQ(S_OK, protocol().adaptor()->GetProbeHeadAnglesAreTrusted(1, &trusted));
        EXPECT_EQ(S_OK, protocol().adaptor()->GetProbeHeadAnglesAreTrusted(0, &trusted));
    });
    EXPECT_EQ(S_OK, host->home(c, &st));
    EXPECT_EQ(S_OK, host->rapidMoveTo(c, 10, 20, 30, &st));
    EXPECT_EQ(S_OK, host->measureTo(c, 1.5, 2.5, 3.5, 0, 0.6, 0.8, &st));
    EXPECT_EQ(S_OK, host->safeMoveTo(c, 4, 5, 6, &st));
    EXPECT_EQ(S_OK, host->touchPoint(c, 7.25, 8, 9, &st));
    // The twelve numbers arrive as one array in a single argument. The empty list in the next call
    // still reaches the script, as an array with no elements.
    EXPECT_EQ(S_OK, host->multipointMove(c, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, &st));
    EXPECT_EQ(S_OK, host->multipointMove(c, {}, &st));
    EXPECT_EQ(S_OK, host->cancel(c));
    EXPECT_EQ(S_OK, host->unlock(c));
    // S_FALSE is this script's answer from its dialog function. No parent window was set, so the
    // window argument in the list is 0.
    EXPECT_EQ(S_FALSE, configure());
    EXPECT_EQ(S_OK, host->connect(false));

    EXPECT_EQ(1, accepted);
    EXPECT_EQ(0, refused) << "the script's answer reached the framework";
    // An exact comparison: a missing call, an extra one or two in the wrong order make it fail. A
    // new script function added to the data script and called above needs its line here at the
    // right place.
    EXPECT_EQ((std::vector<std::string>{
                  "DoConnection()",
                  "CNCControllingLockChanged(boolean true)",
                  "OnStartTransaction()",
                  "OnStopTransaction()",
                  "UpdateCurrentPosition()",
                  "ErrorMapProbeOffsetChanged(number 0.5, number -1.5, number 2)",
                  "ManualModeChanged(boolean true)",
                  "OnCMMParameterChanged(object)",
                  "OnCMMParameterChangeRequested(object, number 12, ref boolean true)",
                  "OnCMMParameterChangeRequested(object, number 13, ref boolean true)",
                  "GetProbeHeadAnglesAreTrusted(number -1)",
                  "GetProbeHeadAnglesAreTrusted(number 0)",
                  "Home()",
                  "RapidMoveTo(number 10, number 20, number 30)",
                  "MeasureTo(number 1.5, number 2.5, number 3.5, number 0, number 0.6, number 0.8)",
                  "SafeMoveTo(number 4, number 5, number 6)",
                  "TouchPoint(number 7.25, number 8, number 9)",
                  "MultiMoveTo(array[number 1 number 2 number 3 number 4 number 5 number 6 number 7 number 8 "
                  "number 9 number 10 number 11 number 12])",
                  "MultiMoveTo(array[])",
                  "CancelCurrentCNCAction()",
                  "CNCControllingLockChanged(boolean false)",
                  "ShowParametersDialog(number 0)",
                  "DoDisconnection()",
              }),
              debug.starting("call "));
}

// A missing function is no error for notifications and connections, which simply succeed. For a
// move it means denial, since the machine must not count as moved when no script moved it.
TEST_F(ProtocolScript, AScriptWithoutTheFunctionsLetsEverythingButTheMovesSucceed)
{
    ASSERT_EQ(S_OK, host->setScript(protocolscripttest::dataScript("empty.js")));
    EXPECT_EQ(S_OK, host->connect(true));
    status().SetCNCStatus(WAITING_FOR_COMMAND);
    const int c = lockedController();
    BOOL accept = 1;
    host->run([&] {
        EXPECT_EQ(S_OK, host->protocol()->StartTransaction());
        EXPECT_EQ(S_OK, host->protocol()->StopTransaction());
        EXPECT_EQ(S_OK, host->protocol()->ForceCurrentPositionUpdate());
        host->framework()->OnProbeTipChanged(nullptr, nullptr);
        host->framework()->SetManualMode(true);
        // An empty value and a null parameter: with no script function to ask, neither is needed
        // for the answer.
        VARIANT proposed;
        VariantInit(&proposed);
        host->framework()->OnCMMParameterChangeRequested(nullptr, proposed, &accept);
    });
    // Without a function the proposal keeps the answer it came in with.
    EXPECT_EQ(1, accept);
    ::status st = ActionOK;
    // The call itself succeeds and the refusal is in the action status. `st` starts as ActionOK so
    // that the denial must have been written.
    EXPECT_EQ(S_OK, host->safeMoveTo(c, 1, 2, 3, &st));
    EXPECT_EQ(ActionDenied, st);
    // A denied move must hand the machine back. If the status stayed busy, later moves would be
    // denied as well.
    EXPECT_EQ(WAITING_FOR_COMMAND, status().GetCNCStatus());
    // The text is matched as a whole line, with its leading blank and the two blanks after the
    // function name.
    EXPECT_EQ(1u, debug.count(" the script function \"SafeMoveTo\"  is probably not implemented ... assuming "
                              "ActionDenied"));
    EXPECT_EQ(S_OK, host->cancel(c));
    EXPECT_EQ(E_NOTIMPL, configure()) << "no parameter dialog";
    EXPECT_EQ(S_OK, host->connect(false));
    EXPECT_EQ(S_OK, isRunning()) << "a protocol script runs on between connections";
}

TEST_F(ProtocolScript, TheScriptsConnectionAnswerAndTheOlderScriptsRules)
{
    struct Case {
        const char* what;
        const char* text;
        HRESULT connected;
    };
    // In a script with the meta line, returning nothing or false refuses the connection, while a
    // number, a throw or a missing function lets it through. In an older script the false that is
    // returned does not count.
    const Case cases[] = {
        {"nothing returned", "< protocolscript\nfunction Protocol_DoConnection() {}\n", DISP_E_EXCEPTION},
        {"false", "< protocolscript\nfunction Protocol_DoConnection() { return false; }\n", DISP_E_EXCEPTION},
        {"a number", "< protocolscript\nfunction Protocol_DoConnection() { return 2; }\n", S_OK},
        {"a throw", "< protocolscript\nfunction Protocol_DoConnection() { throw 1; }\n", S_OK},
        {"no function", "< protocolscript\nvar x = 1;\n", S_OK},
        {"older, no function", "var x = 1;\n", S_OK},
        {"older, returning false", "function Scripter_OnPostConnection() { return false; }\n", S_OK},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The names run from connect1.js to connect7.js, so each case loads a file of its own and
        // takes the place of the script before it.
        ASSERT_EQ(S_OK, host->setScript(script("connect" + std::to_string(++n) + ".js", c.text)));
        EXPECT_EQ(c.connected, host->connect(true));
        bool connected = host->run([&] { return status().GetConnected(); });
        // The result of the call and the host's status have to agree: a refused connection must
        // not leave the status reading connected.
        EXPECT_EQ(c.connected == S_OK, connected);
        if (c.connected != S_OK) {
            // Taken right after the refusal, before the disconnection below makes further calls on
            // the same thread.
            const protocolscripttest::ErrorText e = takeError();
            EXPECT_EQ("Cannot establish a connection", e.description);
            EXPECT_EQ("ScriptBridge.CMMProtocolScript.1", e.source);
        }
        // Disconnecting succeeds after a refused connection too, and brings the next case back to
        // the same starting point.
        EXPECT_EQ(S_OK, host->connect(false));
    }
}

TEST_F(ProtocolScript, TheMetaLineChoosesTheVersionAndWhenTheScriptStarts)
{
    using Configurator = scriptbridge::CProtocolScriptConfigurator;
    struct Line {
        const char* text;
        bool protocolScript;
    };
    // A line counts when it holds one "<", optional blanks and the word in any letter case, with
    // the word ended there. "<protocolscript>" passes, while "< protocolscripts" fails for the
    // extra letter and "<< protocolscript" for the second bracket.
    for (const Line& l : {Line{"< ProtocolScript version = 3", true}, Line{"<protocolscript>", true},
                          Line{"  <  PROTOCOLSCRIPT", true}, Line{"< protocolScript", true},
                          Line{"< protocolscripts", false}, Line{"< protocol script", false},
                          Line{"<< protocolscript", false}, Line{"protocolscript <", false}, Line{"<", false}})
        EXPECT_EQ(l.protocolScript, Configurator::ParseProtocolScriptMetaLine(l.text)) << l.text;
    struct File {
        const char* text;
        LONG flag;
    };
    int n = 0;
    // The meta line may stand further down, as in the third file, where it is the third line and
    // has a blank in front. Behind "//" it does not count, and an empty file counts as an older
    // script.
    for (const File& f : {File{"< ProtocolScript version = 3\nvar a;\n", 1}, File{"var a;\n// a\n", 0},
                          File{"var a;\r\n< include x\r\n < PROTOCOLSCRIPT version = 3\r\n", 1},
                          File{"// < protocolscript\nvar a;\n", 0}, File{"", 0}}) {
        const std::string path = script("meta" + std::to_string(++n) + ".js", f.text);
        EXPECT_EQ(f.flag, Configurator::protocolScriptFlagOf(path)) << f.text;
    }
    // A folder stands in for the unreadable file: its path exists, but it can't be read as text.
    EXPECT_EQ(0, Configurator::protocolScriptFlagOf(dir.path.string())) << "a file that does not read";

    // A version-3 script starts at load, a version-2 one at the connection.
    ASSERT_EQ(S_OK, host->setScript(protocolscripttest::dataScript("empty.js")));
    EXPECT_EQ(S_OK, isRunning());
    EXPECT_EQ(1, protocol().configurator().protocolScriptFlag());
    ASSERT_EQ(S_OK, host->setScript(protocolscripttest::dataScript("older.js")));
    // E_UNEXPECTED comes from isRunning() itself and means there is no engine at all, unlike the
    // S_FALSE further down.
    EXPECT_EQ(E_UNEXPECTED, isRunning()) << "no engine yet";
    EXPECT_EQ(0, protocol().configurator().protocolScriptFlag());
    EXPECT_EQ(0u, debug.count("started"));
    ASSERT_EQ(S_OK, host->connect(true));
    EXPECT_EQ(S_OK, isRunning());
    EXPECT_EQ(1u, debug.count("call PostConnection"));
    EXPECT_EQ(1u, debug.count("started"));
    // Disconnected, the older script stops; connected again it runs in the
    // same engine.
    const win::DWORD thread = host->run([&] { return protocol().engineThreadId(); });
    ASSERT_EQ(S_OK, host->connect(false));
    // S_FALSE and not E_UNEXPECTED: the engine is still there with its script stopped.
    EXPECT_EQ(S_FALSE, isRunning());
    ASSERT_EQ(S_OK, host->connect(true));
    EXPECT_EQ(S_OK, isRunning());
    EXPECT_EQ(thread, host->run([&] { return protocol().engineThreadId(); }));
    EXPECT_EQ(2u, debug.count("started"));
}

TEST_F(ProtocolScript, AProtocolScriptKeepsItsTimerAfterTheDisconnection)
{
    ASSERT_EQ(S_OK, host->setScript(protocolscripttest::dataScript("timer.js")));
    ASSERT_EQ(S_OK, host->connect(true));
    ASSERT_EQ(S_OK, host->connect(false));
    // The timer fires on the engine's thread, so each tick has to be waited for before the clock
    // moves on. The count is the total: after the second advance two ticks must have been written.
    for (std::size_t n = 1; n <= 3; ++n) {
        clock.advance(10);
        EXPECT_TRUE(debug.waitFor("tick", n)) << n;
    }
    EXPECT_EQ(S_OK, isRunning());
}

// Goes through the kinds of name put_ScriptFilename can get. The engine's thread id and the number
// of "started" lines tell whether the running script was left alone or replaced.
TEST_F(ProtocolScript, LoadingRejectsBadNamesAndReloadsTheSameName)
{
    const std::string path = protocolscripttest::dataScript("entries.js");
    ASSERT_EQ(S_OK, host->setScript(path));
    const win::DWORD thread = host->run([&] { return protocol().engineThreadId(); });
    EXPECT_NE(0u, thread);
    EXPECT_NE(host->threadId(), thread) << "the engine has a thread of its own";
    EXPECT_EQ(1u, debug.count("started"));

    // Null or missing: refused, the running script untouched.
    EXPECT_EQ(E_INVALIDARG, host->run([&] { return protocol().configurator().put_ScriptFilename(nullptr); }));
    EXPECT_EQ(E_INVALIDARG, host->setScript(dir / "missing.js"));
    EXPECT_EQ(E_INVALIDARG, host->setScript(""));
    // The same thread id and the old file name show that a refused name is turned down before
    // anything of the running script is touched.
    EXPECT_EQ(thread, host->run([&] { return protocol().engineThreadId(); }));
    EXPECT_EQ(S_OK, isRunning());
    EXPECT_EQ(path, protocol().configurator().fileName());
    // The very string held changes nothing; a new string of the same name
    // restarts the script in a new engine.
    host->run([&] {
        BSTR held = nullptr;
        EXPECT_EQ(S_OK, protocol().configurator().get_ScriptFilename(&held));
        EXPECT_EQ(path, com::fromBstr(held));
        SysFreeString(held);
        // A null out pointer is answered with S_OK here, unlike GetReference and GetText of the
        // same configurator, which give E_POINTER.
        EXPECT_EQ(S_OK, protocol().configurator().get_ScriptFilename(nullptr));
    });
    ASSERT_EQ(S_OK, host->setScript(path));
    // The second "started" line proves the restart. The thread id is only checked against 0, since
    // the system may give a new thread the id of one that has ended.
    EXPECT_EQ(2u, debug.count("started"));
    EXPECT_NE(0u, host->run([&] { return protocol().engineThreadId(); }));

    // A script that does not run: DISP_E_EXCEPTION with the text, the
    // engine kept.
    ASSERT_EQ(S_OK, host->setScript(script("broken.js", "< protocolscript\nfunction ( {\n")));
    EXPECT_EQ(S_FALSE, isRunning());
    EXPECT_EQ(DISP_E_EXCEPTION, host->connect(true));
    const protocolscripttest::ErrorText e = takeError();
    EXPECT_EQ(" Cannot run script : Check the Protocol Script or the script file name ", e.description);
    EXPECT_EQ("ScriptBridge.CMMProtocolScript.1", e.source);
    EXPECT_FALSE(host->run([&] { return status().GetConnected(); }));
    EXPECT_NE(0u, host->run([&] { return protocol().engineThreadId(); }));

    // A file that does not read: an older script at the connection.
    ASSERT_EQ(S_OK, host->setScript(dir.path.string()));
    EXPECT_EQ(0, protocol().configurator().protocolScriptFlag());
    EXPECT_EQ(0u, host->run([&] { return protocol().engineThreadId(); }));
}

TEST_F(ProtocolScript, AnEngineThatTakesNoConnectorGoesWithItsThread)
{
    // A connector of the framework that cannot reach the engine's apartment.
    struct ForeignConnector final : CMMDriverLib::_ICMMProtocolConnector {
        // Counts without deleting, since the object lives on the test's stack. The count must be
        // back at 1 before it goes out of scope.
        std::atomic<ULONG> refs{1};
        HRESULT QueryInterface(REFIID iid, void** ppv) override
        {
            *ppv = nullptr;
            // Every other interface is refused, and that refusal is what comes back from connect()
            // below as E_NOINTERFACE.
            if (iid != IID_IUnknown && iid != CMMDriverLib::IID__ICMMProtocolConnector) return E_NOINTERFACE;
            *ppv = this;
            AddRef();
            return S_OK;
        }
        ULONG AddRef() override { return ++refs; }
        ULONG Release() override { return --refs; }
        HRESULT GetProtocol(IUnknown**) override { return E_NOTIMPL; }
        HRESULT CreateObject(BSTR, REFIID, void**) override { return E_NOTIMPL; }
        HRESULT ProbeHeadArrangementChanged() override { return E_NOTIMPL; }
        HRESULT GetProtocolStatus(CMMDriverLib::CThreadSafeCMMProtocolStatus**) override { return E_NOTIMPL; }
    } foreign;
    status().SetConnector(&foreign);
    // An older script is used because its engine is made at the connection, so the failure can be
    // seen in the result of connect().
    ASSERT_EQ(S_OK, host->setScript(protocolscripttest::dataScript("older.js")));
    EXPECT_EQ(E_NOINTERFACE, host->connect(true));
    EXPECT_EQ(0u, host->run([&] { return protocol().engineThreadId(); })) << "no engine kept";
    // The 1 that remains shows that the failed start left no count of its own behind.
    EXPECT_EQ(1, module().lockCount().count()) << "the engine and its thread are gone";
    EXPECT_FALSE(restartEnabled());
    // With its own connector again the protocol starts the script.
    status().SetConnector(protocol().management());
    // Once the protocol's own connector is set again the framework has let go of the foreign one,
    // which is a local variable here.
    EXPECT_EQ(1u, foreign.refs.load());
    EXPECT_EQ(S_OK, host->connect(true));
    EXPECT_EQ(1u, debug.count("started"));
}

// The command is enabled only while there is an engine with a started script, so the test follows
// it through a connection, a restart and two new file names.
TEST_F(ProtocolScript, TheRestartCommandFollowsTheEngineAndTheCommandListAnswersByIndex)
{
    EXPECT_FALSE(restartEnabled()) << "before any start";
    EXPECT_EQ(S_OK, execute(1)) << "no engine: nothing happens";
    host->run([&] {
        ICMMUIExtensionCommands* commands = nullptr;
        EXPECT_EQ(E_POINTER, host->protocol()->get_UIExtensionCommands(nullptr));
        ASSERT_EQ(S_OK, host->protocol()->get_UIExtensionCommands(&commands));
        LONG count = 0;
        EXPECT_EQ(S_OK, commands->get_Count(&count));
        EXPECT_EQ(2, count);
        EXPECT_EQ(E_POINTER, commands->get_Count(nullptr));
        EXPECT_EQ(E_POINTER, commands->get_Item(1, nullptr));
        struct Item {
            LONG index;
            HRESULT hr;
            const char* text;
        };
        // An index below 1 is taken as the first command: -5, 0 and 1 all give the restart
        // command. Above the count of 2 the list answers E_FAIL.
        for (const Item& i : {Item{-5, S_OK, "Re&start Script"}, Item{0, S_OK, "Re&start Script"},
                              Item{1, S_OK, "Re&start Script"}, Item{2, S_OK, "Script &Information..."},
                              Item{3, E_FAIL, nullptr}}) {
            // Starts as a non-null dummy, so the null expected for index 3 must have been written
            // by get_Item. It is not dereferenced.
            ICMMUIExtensionCommand* command = reinterpret_cast<ICMMUIExtensionCommand*>(&count);
            EXPECT_EQ(i.hr, commands->get_Item(i.index, &command)) << i.index;
            if (!i.text) {
                EXPECT_EQ(nullptr, command);
                continue;
            }
            BSTR text = nullptr;
            EXPECT_EQ(S_OK, command->get_Text(&text));
            EXPECT_EQ(i.text, com::fromBstr(text)) << i.index;
            SysFreeString(text);
            command->Release();
        }
        commands->Release();
    });

    ASSERT_EQ(S_OK, host->setScript(protocolscripttest::dataScript("older.js")));
    EXPECT_FALSE(restartEnabled()) << "an older script waits for the connection";
    ASSERT_EQ(S_OK, host->connect(true));
    EXPECT_TRUE(restartEnabled());
    EXPECT_EQ(S_OK, execute(1));
    // One line from the connection and one from the restart.
    EXPECT_EQ(2u, debug.count("started")) << "stopped and run again";
    EXPECT_EQ(S_OK, isRunning());
    ASSERT_EQ(S_OK, host->setScript(protocolscripttest::dataScript("older.js")));
    // Even with the host still connected, a newly named older script does not start by itself: it
    // waits for the next connection.
    EXPECT_FALSE(restartEnabled()) << "a new file name replaced the engine";
    ASSERT_EQ(S_OK, host->setScript(protocolscripttest::dataScript("empty.js")));
    EXPECT_TRUE(restartEnabled()) << "a protocol script starts at once";
}

TEST_F(ProtocolScript, ConfigureAsksTheScriptUnderTheModelessGuard)
{
    EXPECT_EQ(E_NOTIMPL, configure()) << "no script";
    // Only a recognisable number, not a real window. The last case prints it from the script:
    // hexadecimal 4321 is 17185 in decimal.
    status().setParentWnd(reinterpret_cast<win::HWND>(std::intptr_t(0x4321)));
    struct Case {
        const char* body;
        HRESULT hr;
    };
    int n = 0;
    // Only false and 0 count as a cancelled dialog and give S_FALSE. Returning nothing or an
    // object counts as success, a throw gives DISP_E_EXCEPTION, and a script without the function
    // E_NOTIMPL.
    for (const Case& c : {Case{"", E_NOTIMPL}, Case{"function Protocol_ShowParametersDialog(w) { return false; }", S_FALSE},
                          Case{"function Protocol_ShowParametersDialog(w) { return 0; }", S_FALSE},
                          Case{"function Protocol_ShowParametersDialog(w) { return true; }", S_OK},
                          Case{"function Protocol_ShowParametersDialog(w) { }", S_OK},
                          Case{"function Protocol_ShowParametersDialog(w) { return {}; }", S_OK},
                          Case{"function Protocol_ShowParametersDialog(w) { throw 2; }", DISP_E_EXCEPTION},
                          Case{"function Protocol_ShowParametersDialog(w) { Debug.Print('window ' + w); }", S_OK}}) {
        SCOPED_TRACE(c.body);
        ASSERT_EQ(S_OK, host->setScript(script("configure" + std::to_string(++n) + ".js",
                                               std::string("< protocolscript\n") + c.body + "\n")));
        // The status keeps one growing record of calls, so the mark separates those of this case
        // from the earlier ones.
        const std::size_t before = status().calls().size();
        EXPECT_EQ(c.hr, configure());
        const std::vector<std::string> calls = status().calls();
        // Other calls may stand between the parent window and the end, so only the first two and
        // the last are fixed. The last one shows that the windows are enabled again on each way
        // out, including the throw and the missing function.
        ASSERT_GE(calls.size(), before + 3);
        EXPECT_EQ("EnableModeless 0", calls[before]);
        EXPECT_EQ("GetParentWnd", calls[before + 1]);
        EXPECT_EQ("EnableModeless 1", calls.back());
    }
    EXPECT_EQ(1u, debug.count("window 17185"));
}

TEST_F(ProtocolScript, TheProbeDatabaseAndTheProbeHeadComeFromTheEngine)
{
    // A non-null start value shows that the call really writes null when there is no engine to
    // supply a head.
    IIndexableProbeHeadProtocol* head = reinterpret_cast<IIndexableProbeHeadProtocol*>(0x1);
    EXPECT_EQ(S_OK, host->run([&] { return host->framework()->QueryProbeHeadProtocol(&head); }));
    EXPECT_EQ(nullptr, head);
    EXPECT_EQ(S_FALSE, host->run([&] { return host->framework()->InstallProbeDatabase(); })) << "no engine";
    // Holds a reference on the protocol until the release at the end of the test. Without that
    // release the count checked in TearDown would not reach zero.
    _IScriptEngineCallback* callback = nullptr;
    host->run([&] {
        host->protocol()->QueryInterface(IID__IScriptEngineCallback, reinterpret_cast<void**>(&callback));
    });
    ASSERT_TRUE(callback);
    // With no database installed a change has nothing to replace, so the callback reports S_FALSE.
    // After the script has started the same call gives S_OK.
    EXPECT_EQ(S_FALSE, host->run([&] { return callback->ProbeDatabaseHasChanged(); })) << "none installed";

    // The framework asked for a database before the start: the standard one
    // in the default folder once the script runs.
    host->run([&] { host->framework()->SetExpectsProbeDatabase(true); });
    ASSERT_EQ(S_OK, host->setScript(protocolscripttest::dataScript("head.js")));
    ISimpleProbeDatabase* first = host->run([&] { return host->framework()->InstalledProbeDatabase(); });
    ASSERT_TRUE(first);
    EXPECT_EQ("C:\\", static_cast<CMMDriverLib::CStandardProbeDatabase*>(first)->Folder());
    EXPECT_EQ(S_OK, host->run([&] { return callback->ProbeDatabaseHasChanged(); }));
    // A reported change puts a new database object in place of the old one, so a pointer taken
    // earlier must be fetched again and not used further.
    EXPECT_NE(first, host->run([&] { return host->framework()->InstalledProbeDatabase(); })) << "installed again";
    host->run([&] {
        EXPECT_EQ(S_OK, host->framework()->QueryProbeHeadProtocol(&head));
        ASSERT_TRUE(head);
        // The angles themselves are not checked. The call only shows that the head that was handed
        // out can be used.
        double a = 0, b = 0;
        head->GetAngles(&a, &b);
        head->Release();
        callback->Release();
    });
}

TEST_F(ProtocolScript, TheConfiguratorKeepsTheFrameworksReferenceAndText)
{
    // Declared outside the call on the host's thread, since the protocol keeps a reference to it
    // until the host is reset further down.
    protocolscripttest::HostParameter other;
    host->run([&] {
        scriptbridge::CProtocolScriptConfigurator& c = protocol().configurator();
        IUnknown* got = reinterpret_cast<IUnknown*>(0x1);
        EXPECT_EQ(E_POINTER, c.GetReference(nullptr));
        EXPECT_EQ(S_OK, c.GetReference(&got));
        EXPECT_EQ(nullptr, got);
        EXPECT_EQ(S_OK, c.SetReference(&other));
        // One count for the local variable and one for the configurator.
        EXPECT_EQ(2u, other.refs.load());
        EXPECT_EQ(S_OK, c.GetReference(&got));
        // GetReference hands out a reference of its own, which is why it is released after the
        // comparison.
        EXPECT_EQ(&other, got);
        got->Release();
        EXPECT_EQ(S_OK, c.SetText(u"note"));
        BSTR text = nullptr;
        EXPECT_EQ(E_POINTER, c.GetText(nullptr));
        EXPECT_EQ(S_OK, c.GetText(&text));
        EXPECT_EQ("note", com::fromBstr(text));
        SysFreeString(text);
        EXPECT_EQ(E_NOTIMPL, c.put_CMMProtocol(nullptr));
        // Its dispatch knows the framework's members and its own.
        for (const char* member : {"Configure", "CMMProtocol", "ScriptFilename"})
            EXPECT_NE(DISPID_UNKNOWN, testsupport::dispIdOf(&c, member)) << member;
    });
    // Done by hand and not left to TearDown: `other` is gone by then, and the count has to be read
    // while it still exists.
    host.reset();
    EXPECT_EQ(1u, other.refs.load()) << "released with the protocol";
    // A host without a protocol takes the place of the one just released, so TearDown again finds
    // a host to let go.
    host = std::make_unique<cmmhost::FakeHost>();
}

// Moves: the CNC status before, the call, and what the hook answers.
TEST_F(ProtocolScript, TheMovesAnswerAsTheScriptSaysAndKeepTheMachineFreeOrBusy)
{
    ::status st = ActionOK;
    // The new controller does not hold the lock, so the call itself fails. With the lock held,
    // refusals come back as S_OK with ActionDenied in the status.
    EXPECT_EQ(E_ACCESSDENIED, host->rapidMoveTo(host->addController(), 0, 0, 0, &st)) << "without the lock";
    const int c = lockedController();
    // No engine: denied, and the machine is free again.
    status().SetCNCStatus(WAITING_FOR_COMMAND);
    EXPECT_EQ(S_OK, host->home(c, &st));
    EXPECT_EQ(ActionDenied, st);
    EXPECT_EQ(WAITING_FOR_COMMAND, status().GetCNCStatus());

    ASSERT_EQ(S_OK, host->setScript(protocolscripttest::dataScript("entries.js")));
    struct Case {
        const char* what;
        CNCSTATUS before;
        double x;
        ::status answer;
        CNCSTATUS after;
        bool called;
    };
    // The first coordinate selects what the data script answers, so each row is a status before, a
    // script answer and the result expected. Busy and uninitialized never reach the script, while
    // an emergency stop does and ends in the waiting state. The text "1" is converted and counts
    // as ActionOK.
    const Case cases[] = {
        {"busy", BUSY, 0, ActionDenied, BUSY, false},
        {"uninitialized", UNINITIALIZED, 0, ActionDenied, UNINITIALIZED, false},
        {"emergency stop", EMERGENCY_STOP_ON, 0, ActionOK, WAITING_FOR_COMMAND, true},
        {"no value", WAITING_FOR_COMMAND, 0, ActionOK, WAITING_FOR_COMMAND, true},
        {"the text 1", WAITING_FOR_COMMAND, 1, ActionOK, WAITING_FOR_COMMAND, true},
        {"pending", WAITING_FOR_COMMAND, 3, ActionPending, BUSY, true},
        {"no number", WAITING_FOR_COMMAND, 5, ActionError, WAITING_FOR_COMMAND, true},
        {"an error", WAITING_FOR_COMMAND, 7, ActionDenied, WAITING_FOR_COMMAND, true},
    };
    using Move = std::function<HRESULT(double x, ::status*)>;
    // Puts the four moves behind one signature, so that all eight cases run on each of them. Only
    // the first coordinate varies, and the others are fixed.
    const std::vector<std::pair<std::string, Move>> moves = {
        {"RapidMoveTo", [&](double x, ::status* s) { return host->rapidMoveTo(c, x, 2, 3, s); }},
        {"MeasureTo", [&](double x, ::status* s) { return host->measureTo(c, x, 2, 3, 1, 0, 0, s); }},
        {"SafeMoveTo", [&](double x, ::status* s) { return host->safeMoveTo(c, x, 2, 3, s); }},
        {"TouchPoint", [&](double x, ::status* s) { return host->touchPoint(c, x, 2, 3, s); }},
    };
    for (const auto& [name, move] : moves) {
        for (const Case& k : cases) {
            SCOPED_TRACE(name + ", " + k.what);
            // Set anew for each case, because the pending one leaves the machine busy and would
            // make the next case fail.
            status().SetCNCStatus(k.before);
            debug.clear();
            st = ActionOK;
            EXPECT_EQ(S_OK, move(k.x, &st));
            EXPECT_EQ(k.answer, st);
            EXPECT_EQ(k.after, status().GetCNCStatus());
            // The bracket belongs to the prefix, so the name has to match as a whole. A denied
            // move must leave no such line at all.
            EXPECT_EQ(k.called ? 1u : 0u, debug.starting("call " + name + "(").size());
            if (k.x == 0 && k.called) {
                EXPECT_EQ(1u, debug.count(" the script function \"" + name +
                                          "\"  did not return a value ... assuming ActionOK"));
            }
            // A function that ends in an error is reported in the same words as one that is
            // missing, and it denies the move in the same way.
            if (k.x == 7) {
                EXPECT_EQ(1u, debug.count(" the script function \"" + name +
                                          "\"  is probably not implemented ... assuming ActionDenied"));
            }
            // Until the script ends the action the status stays BUSY, so a second move is turned
            // away before the script is called. That is why the number of call lines is still 1.
            if (k.answer == ActionPending) {
                EXPECT_EQ(S_OK, move(0, &st));
                EXPECT_EQ(ActionDenied, st) << "the next move waits until the script ends the action";
                EXPECT_EQ(1u, debug.starting("call " + name + "(").size());
            }
        }
    }
    // Only the homing move holds the host's modeless windows.
    status().SetCNCStatus(WAITING_FOR_COMMAND);
    // Marks the record of status calls. The fast move must add nothing to it, and the homing move
    // exactly two entries.
    std::size_t before = status().calls().size();
    EXPECT_EQ(S_OK, host->rapidMoveTo(c, 0, 0, 0, &st));
    EXPECT_EQ(before, status().calls().size());
    // The last case of the loop was a touch move and cleared the output before it ran, so this
    // line comes from the fast move just made.
    EXPECT_EQ(1u, debug.count("Leaving LockVerified_RapidMoveTo"));
    status().SetCNCStatus(BUSY);
    EXPECT_EQ(S_OK, host->rapidMoveTo(c, 0, 0, 0, &st));
    EXPECT_EQ(1u, debug.count("Leaving LockVerified_RapidMoveTo")) << "a denied move leaves at once";
    status().SetCNCStatus(WAITING_FOR_COMMAND);
    // The modeless windows are switched off before the script's homing function and on again after
    // it, in that order and with no other status call between.
    EXPECT_EQ(S_OK, host->home(c, &st));
    EXPECT_EQ(ActionOK, st);
    const std::vector<std::string> calls = status().calls();
    ASSERT_EQ(before + 2, calls.size());
    EXPECT_EQ("EnableModeless 0", calls[before]);
    EXPECT_EQ("EnableModeless 1", calls[before + 1]);
    // Cancelling ignores the status.
    status().SetCNCStatus(BUSY);
    // Goes through to the script on a busy machine and leaves it busy: ending the action is left
    // to the script.
    EXPECT_EQ(S_OK, host->cancel(c));
    EXPECT_EQ(BUSY, status().GetCNCStatus());
    EXPECT_EQ(1u, debug.starting("call CancelCurrentCNCAction(").size());
}

TEST_F(ProtocolScript, AMultiPointMoveWithoutItsArrayFreesTheMachine)
{
    ASSERT_EQ(S_OK, host->setScript(protocolscripttest::dataScript("entries.js")));
    const int c = lockedController();
    // An empty list and one of six numbers are both valid arrays, so the script is called for each
    // and the machine ends free.
    for (const std::vector<double>& points : {std::vector<double>{}, std::vector<double>{1, 2, 3, 4, 5, 6}}) {
        status().SetCNCStatus(WAITING_FOR_COMMAND);
        ::status st = ActionError;
        EXPECT_EQ(S_OK, host->multipointMove(c, points, &st));
        EXPECT_EQ(ActionOK, st);
    }
    EXPECT_EQ(2u, debug.starting("call MultiMoveTo(").size());
    // A count that gives no array: the conversion error, the machine free.
    status().SetCNCStatus(WAITING_FOR_COMMAND);
    ::status st = ActionOK;
    // Called on the framework directly, because the host's multipointMove takes its count from a
    // vector and can't pass -1. The conversion fails before the script is reached, and the machine
    // must still be handed back.
    EXPECT_EQ(DISP_E_EXCEPTION, host->run([&] { return host->framework()->LockVerified_MultiMoveTo(nullptr, -1, &st); }));
    EXPECT_EQ(ActionDenied, st);
    EXPECT_EQ(WAITING_FOR_COMMAND, status().GetCNCStatus());
    EXPECT_EQ("An Internal Error has occured while trying to convert a VT_ARRAY", takeError().description);
    EXPECT_EQ(2u, debug.starting("call MultiMoveTo(").size()) << "the script was not called";
}

// For the older scripts a fast or measuring move counts as done when the function returned at all,
// whatever it returned.
TEST_F(ProtocolScript, AnOlderScriptsFastAndMeasuringMovesAnswerOkWhenTheCallSucceeds)
{
    ASSERT_EQ(S_OK, host->setScript(protocolscripttest::dataScript("older.js")));
    ASSERT_EQ(S_OK, host->connect(true));
    const int c = lockedController();
    ::status st = ActionError;
    status().SetCNCStatus(WAITING_FOR_COMMAND);
    EXPECT_EQ(S_OK, host->rapidMoveTo(c, 1, 2, 3, &st));
    EXPECT_EQ(ActionOK, st) << "its answer 3 is dropped";
    // A 3 that counted as an answer would have meant pending and left the machine busy. Here it is
    // free, and the measuring move follows without the status being set again.
    EXPECT_EQ(WAITING_FOR_COMMAND, status().GetCNCStatus());
    EXPECT_EQ(S_OK, host->measureTo(c, 1, 2, 3, 0, 0, 1, &st));
    EXPECT_EQ(ActionOK, st);
    EXPECT_EQ(S_OK, host->safeMoveTo(c, 1, 2, 3, &st));
    EXPECT_EQ(ActionDenied, st) << "no such function for the older scripts";
    // The safe move leaves no line here, since there is no function it could have called.
    EXPECT_EQ((std::vector<std::string>{"PostConnection", "FastMove 1 2 3", "MeasureMove 1 2 3 0 0 1"}), debug.starting("call "));
}

// The two engines behind the protocol object, as the host meets them.

namespace protocolscripttest {

// Whether `done` holds within 20 s of real time (the engine's thread works
// on its own).
bool within20s(const std::function<bool()>& done)
{
    // Uses the steady clock because the tests' own clock stands still between advances. The
    // condition is asked at least once, and true is given as soon as it holds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

std::string sensorNameOf(ISimpleProbeDatabase* db)
{
    BSTR name = nullptr;
    // The marker sets a failed call apart from a database whose active sensor has an empty name.
    if (FAILED(db->get_ActiveSensorName(&name))) return "<failed>";
    const std::string out = com::fromBstr(name);
    SysFreeString(name);
    return out;
}

}  // namespace protocolscripttest

TEST_F(ProtocolScript, AnOlderScriptWithoutScripterFunctionsConnectsAndItsMovesAreDenied)
{
    // The script only sets a variable and defines no functions. The variable alone is enough for
    // the protocol to hand out a probe head below.
    ASSERT_EQ(S_OK, host->setScript(script("bare.js", "usePH9PH10 = true;\nvar x = 1;\n")));
    EXPECT_EQ(S_OK, host->connect(true));
    host->run([&] {
        EXPECT_EQ(S_OK, host->protocol()->StartTransaction());
        EXPECT_EQ(S_OK, host->protocol()->StopTransaction());
    });
    status().SetCNCStatus(WAITING_FOR_COMMAND);
    const int c = lockedController();
    ::status st = ActionOK;
    EXPECT_EQ(S_OK, host->rapidMoveTo(c, 1, 2, 3, &st));
    EXPECT_EQ(ActionDenied, st) << "fast move";
    // Set back to ActionOK so that the denial must come from the second move. The CNC status is
    // not set again, which also shows that the first denial left the machine free.
    st = ActionOK;
    EXPECT_EQ(S_OK, host->measureTo(c, 1, 2, 3, 0, 0, 1, &st));
    EXPECT_EQ(ActionDenied, st) << "measuring move";
    host->run([&] {
        IIndexableProbeHeadProtocol* head = nullptr;
        ASSERT_EQ(S_OK, host->framework()->QueryProbeHeadProtocol(&head));
        ASSERT_TRUE(head);
        ::status moved = ActionOK;
        // The head can be fetched, but turning it needs a function the script lacks, so it is
        // denied like the other moves.
        EXPECT_EQ(S_OK, head->SetAngles(15, 30, &moved));
        EXPECT_EQ(ActionDenied, moved) << "head move";
        head->Release();
    });
    EXPECT_EQ(S_OK, host->connect(false));
}

TEST_F(ProtocolScript, RaiseErrorInTheOlderScriptsPostConnectionRefusesItAndDisconnects)
{
    ASSERT_EQ(S_OK, host->setScript(script(
                        "raise.js", "function Scripter_OnPostConnection() { RaiseError(7, 'Probe lost'); }\n")));
    EXPECT_EQ(DISP_E_EXCEPTION, host->connect(true));
    EXPECT_EQ("Cannot establish a connection", takeError().description);
    // The engine's thread takes the disconnection message: the script stops
    // and the host's status reads disconnected.
    EXPECT_TRUE(protocolscripttest::within20s([&] { return isRunning() == S_FALSE; }));
    EXPECT_FALSE(host->run([&] { return status().GetConnected(); }));
    // The message is looked for inside the recorded calls, as the entry may hold more than this
    // text. It has to carry both the number 7 and the script's own words.
    bool shown = false;
    for (const std::string& call : status().calls())
        shown = shown || call.find("|Generic Protocol| System Error : #7\nProbe lost") != std::string::npos;
    EXPECT_TRUE(shown);
}

TEST_F(ProtocolScript, TheProtocolInstallsTheScriptsOwnProbeDatabaseOnlyWhenTheScriptAsks)
{
    // Without this request from the framework no database would be expected when the script
    // starts.
    host->run([&] { host->framework()->SetExpectsProbeDatabase(true); });
    ASSERT_EQ(S_OK, host->setScript(script("custom.js", "< ProtocolScript version = 3\n"
                                                        "UseCustomProbeDatabase = true;\n")));
    host->run([&] {
        ISimpleProbeDatabase* db = host->framework()->InstalledProbeDatabase();
        ASSERT_TRUE(db);
        // The sensor's name tells the script's own database from the standard one, which is
        // recognised further down by its folder.
        EXPECT_EQ(" ( -1.000 mm )", protocolscripttest::sensorNameOf(db)) << "the script's own";
    });
    ASSERT_EQ(S_OK, host->setScript(script("standard.js", "< ProtocolScript version = 3\n"
                                                          "UseCustomProbeDatabase = false;\n")));
    host->run([&] {
        ISimpleProbeDatabase* db = host->framework()->InstalledProbeDatabase();
        ASSERT_TRUE(db);
        // The cast is valid only for the standard database, so the line relies on the script
        // having set the variable to false.
        EXPECT_EQ("C:\\", static_cast<CMMDriverLib::CStandardProbeDatabase*>(db)->Folder()) << "the standard one";
    });
}

namespace protocolscripttest {

// A window of the host's thread that runs `action` there each time it gets
// kAct, a message the host dispatches wherever it waits.
class HostWindow {
public:
    // Taken from the range set aside for an application's own messages, so it does not meet a
    // system message. Other messages to the window are answered with 0 and do nothing.
    static constexpr win::UINT kAct = win::WM_APP + 0x51;

    HostWindow(cmmhost::FakeHost& host, std::function<void()> action) : _host(host), _action(std::move(action))
    {
        // The window is made on the host's thread because a window's messages are delivered to the
        // thread that created it. That is what brings the action there, even while the thread
        // waits inside a call.
        _window.reset(_host.run([this] {
            return new testsupport::RecordingWindow([this](win::UINT m, win::WPARAM, win::LPARAM) -> win::LRESULT {
                if (m == kAct) _action();
                return 0;
            });
        }));
    }
    ~HostWindow()
    {
        // A window can be destroyed only by the thread that made it. What the action refers to
        // must stay alive until this is done.
        _host.run([this] { _window.reset(); });
    }
    // Posting returns at once, so a test can call this while the host's thread is held up in a
    // call that it is about to interrupt.
    void act() { win::PostMessage(_window->hwnd(), kAct, 0, 0); }

private:
    cmmhost::FakeHost& _host;
    std::function<void()> _action;
    std::unique_ptr<testsupport::RecordingWindow> _window;
};

// put_ScriptFilename of the host's protocol, on the calling thread.
HRESULT putScript(ICMMProtocol* protocol, const std::string& path)
{
    // For actions that already run on the host's thread, where the fixture's helpers would hand
    // the work to that thread once more.
    ICMMProtocolConfigurator* configurator = nullptr;
    HRESULT hr = protocol->get_Configurator(&configurator);
    if (FAILED(hr)) return hr;
    ICMMProtocolScriptConfigurator* script = nullptr;
    hr = configurator->QueryInterface(IID_ICMMProtocolScriptConfigurator, reinterpret_cast<void**>(&script));
    configurator->Release();
    if (FAILED(hr)) return hr;
    // A new string for each call, so the configurator sees a newly given name even when the path
    // is the one it already holds.
    BSTR name = com::toBstr(path);
    hr = script->put_ScriptFilename(name);
    SysFreeString(name);
    script->Release();
    return hr;
}

// Execute of the host's protocol's command `item`, on the calling thread.
HRESULT executeCommand(ICMMProtocol* protocol, LONG item)
{
    // Like the fixture's execute(), but without passing through the host's run(), for the same
    // reason as putScript.
    ICMMUIExtensionCommands* commands = nullptr;
    HRESULT hr = protocol->get_UIExtensionCommands(&commands);
    if (FAILED(hr)) return hr;
    ICMMUIExtensionCommand* command = nullptr;
    hr = commands->get_Item(item, &command);
    commands->Release();
    if (FAILED(hr)) return hr;
    hr = command->Execute();
    command->Release();
    return hr;
}

}  // namespace protocolscripttest

TEST_F(ProtocolScript, AScriptReplacedFromInsideAPendingCallIsRefusedAndTheCallEndsInTheScriptInUse)
{
    // The sleep holds the move open until the test advances the clock, which gives the window's
    // message a fixed moment to arrive.
    ASSERT_EQ(S_OK, host->setScript(script("pending.js", "< protocolscript version = 3\n"
                                                         "function Protocol_RapidMoveTo(x, y, z) {\n"
                                                         "  Debug.Print('moving'); Sleep(100); Debug.Print('moved');\n"
                                                         "  return 1;\n"
                                                         "}\n")));
    const std::string second = script("second.js", "< protocolscript\nDebug.Print('second runs');\n");
    ASSERT_EQ(S_OK, host->connect(true));
    status().SetCNCStatus(WAITING_FOR_COMMAND);
    const int c = lockedController();
    const win::DWORD engineThread = host->run([&] { return protocol().engineThreadId(); });

    struct Case {
        const char* name;
        std::function<HRESULT()> inside;  // on the host's thread, while the move waits
        HRESULT answer;
    };
    // A new script is refused outright while the call is pending. The restart answers S_OK, yet
    // the running script is neither stopped nor begun again.
    const Case cases[] = {
        {"replace", [&] { return protocolscripttest::putScript(host->protocol(), second); }, RPC_E_CALL_REJECTED},
        {"restart", [&] { return protocolscripttest::executeCommand(host->protocol(), 1); }, S_OK},
    };
    for (const Case& k : cases) {
        // New for each case, since a promise can be fulfilled only once. It is declared before the
        // window, so the window that refers to it is destroyed first.
        std::promise<HRESULT> answered;
        std::future<HRESULT> inside = answered.get_future();
        protocolscripttest::HostWindow window(*host, [&] { answered.set_value(k.inside()); });
        const double start = clock.nowMs();
        // The move blocks until the script returns, so it is made from another thread and leaves
        // this one free to post the message and advance the clock.
        auto moved = std::async(std::launch::async, [&] {
            ::status st = ActionError;
            const HRESULT hr = host->rapidMoveTo(c, 1, 2, 3, &st);
            return std::make_pair(hr, st);
        });
        // Waits until something really sleeps up to that time. In the first case the clock reads
        // 1000, so the script's sleep ends at 1100, and in the second it goes from 1100 to 1200.
        ASSERT_TRUE(timekeep::Clock::instance().awaitWaitFor(timekeep::fromMs(start + 100), std::chrono::seconds(10)))
            << k.name << ": the script sleeps inside the move";
        window.act();
        // The result is only noted here and checked after the clock has moved. An ASSERT before
        // the advance would leave the script asleep, and the future of the move would block in its
        // destructor.
        const bool served = inside.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        clock.advance(100);
        ASSERT_TRUE(served) << k.name << ": the host's call ended";
        EXPECT_EQ(k.answer, inside.get()) << k.name;
        ASSERT_EQ(std::future_status::ready, moved.wait_for(std::chrono::seconds(20))) << k.name;
        EXPECT_EQ(std::make_pair(S_OK, ActionOK), moved.get()) << k.name;
        EXPECT_EQ(engineThread, host->run([&] { return protocol().engineThreadId(); })) << k.name;
        EXPECT_EQ(S_OK, isRunning()) << k.name << ": the script in use goes on";
    }
    // Each move ran through once from beginning to end: no "moving" without its "moved", and no
    // third start from the restart asked for in between.
    EXPECT_EQ((std::vector<std::string>{"moving", "moved", "moving", "moved"}),
              [&] {
                  std::vector<std::string> moves;
                  for (const std::string& l : debug.lines())
                      if (l == "moving" || l == "moved") moves.push_back(l);
                  return moves;
              }());
    // Once the call has returned the same requests go through.
    EXPECT_EQ(S_OK, host->run([&] { return protocolscripttest::putScript(host->protocol(), second); }));
    EXPECT_TRUE(debug.waitFor("second runs", 1));
    EXPECT_NE(engineThread, host->run([&] { return protocol().engineThreadId(); }));
}

TEST_F(ProtocolScript, AProtocolReleasedDuringAnEngineCallGoesWhenTheCallHasReturned)
{
    ASSERT_EQ(S_OK, host->setScript(script("pending.js", "< protocolscript version = 3\n"
                                                         "function Protocol_OnStartTransaction() {\n"
                                                         "  Debug.Print('starting'); Sleep(100);\n"
                                                         "  Debug.Print('started');\n"
                                                         "}\n")));
    std::promise<void> released;
    std::future<void> done = released.get_future();
    // Releases the protocol from inside its own call: the message is handled on the host's thread
    // while StartTransaction still waits there for the script.
    protocolscripttest::HostWindow window(*host, [&] {
        host->releaseHere();
        released.set_value();
    });
    const double start = clock.nowMs();
    // Fetched beforehand, because the host gives up its own pointer while the call is under way.
    ICMMProtocol* protocol = host->protocol();
    auto transaction =
        std::async(std::launch::async, [&] { return host->run([&] { return protocol->StartTransaction(); }); });
    ASSERT_TRUE(timekeep::Clock::instance().awaitWaitFor(timekeep::fromMs(start + 100), std::chrono::seconds(10)));
    window.act();
    const bool served = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Advanced before the check, so that the script wakes and the waiting call can end even if the
    // window's action was not served.
    clock.advance(100);
    ASSERT_TRUE(served) << "the host let the protocol go";
    ASSERT_EQ(std::future_status::ready, transaction.wait_for(std::chrono::seconds(20)));
    EXPECT_EQ(S_OK, transaction.get());
    // The protocol went after the script's answer: its engine was shut down
    // then, and nothing of it is left.
    std::vector<std::string> order;
    for (const std::string& l : debug.lines())
        if (l == "starting" || l == "started" || l == "Stoping Script") order.push_back(l);
    // "started" is the script's own last line. Its place before "Stoping Script" shows that the
    // engine was shut down only after the function had finished.
    EXPECT_EQ((std::vector<std::string>{"starting", "started", "Stoping Script"}), order);
    EXPECT_EQ(0, module().lockCount().count());
}

TEST_F(ProtocolScript, TheProtocolsCountStaysRightWhileAnotherThreadTakesItFromTheConnector)
{
    ASSERT_EQ(S_OK, host->setScript(protocolscripttest::dataScript("empty.js")));
    // A plain pointer without a reference of its own, valid because the host holds the protocol
    // for the whole test.
    IUnknown* self = host->run([&] { return protocol().GetControllingUnknown(); });
    ICMMProtocolScriptManagement* connector = protocol().management();
    auto count = [&] {
        return host->run([&] {
            // AddRef returns the count with this temporary reference included. Both readings are
            // one too high in the same way, so they can be compared.
            const ULONG n = self->AddRef();
            self->Release();
            return n;
        });
    };
    const ULONG before = count();
    // Many rounds, so that the two loops overlap for long enough to show a count that is not
    // changed atomically.
    constexpr int kRounds = 200000;
    // Takes and gives back a reference through the connector on a foreign thread, while the host's
    // thread does the same on the object directly. After equal numbers of both the count must be
    // where it began.
    std::thread engineSide([&] {
        for (int k = 0; k < kRounds; ++k) {
            IUnknown* p = nullptr;
            if (connector->GetProtocol(&p) == S_OK) p->Release();
        }
    });
    host->run([&] {
        for (int k = 0; k < kRounds; ++k) {
            self->AddRef();
            self->Release();
        }
    });
    // The second reading has to wait for this thread, or it could include a reference the thread
    // still holds.
    engineSide.join();
    EXPECT_EQ(before, count());
}

namespace protocolscripttest {

// The host's CMM parameters (counts only); AddRef throws while asked to.
class HostParameters final : public ICMMParameters {
public:
    std::atomic<ULONG> refs{1};
    // Set by the test and read on whichever thread calls AddRef, hence atomic.
    std::atomic<bool> throwOnAddRef{false};
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_ICMMParameters) return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override
    {
        // Thrown before the count is raised, so a failed AddRef leaves nothing to release.
        if (throwOnAddRef) throw std::runtime_error("the host's parameters are gone");
        return ++refs;
    }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT* n) override
    {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
};

}  // namespace protocolscripttest

TEST_F(ProtocolScript, AProtocolScriptsEngineReadsTheParametersAsItGetsItsConnectorAndSaysWhenTheScriptHasStarted)
{
    protocolscripttest::HostParameters parameters;
    const std::string path = script("start.js", "< protocolscript\nDebug.Print('top level');\n");
    // Loading a file again first ends the engine of the case before, which writes this line.
    // Leaving it out lets the first case, with no engine before it, be compared like the others.
    auto startLines = [&] {
        std::vector<std::string> out;
        for (const std::string& l : debug.lines())
            if (l != "Stoping Script") out.push_back(l);
        return out;
    };
    struct Case {
        const char* name;
        bool given;
        bool throws;
        const char* line;
    };
    const Case cases[] = {
        {"none", false, false, "CCMMDriverScript_script_3 :: CANNOT GET PARAMETERS HR =    0"},
        {"given", true, false, "CCMMDriverScript_script_3 :: OK ! CAN RETRIEVE CMMAMETERS HR =    0"},
        {"throwing", true, true, "CCMMDriverScript_script_3 :: EXCEPTION CATCHED ! CAN RETRIEVE CMMAMETERS"},
    };
    for (const Case& c : cases) {
        // Given while AddRef does not throw yet, so that only the read by the new engine meets the
        // exception.
        status().SetCMMParameters(c.given ? &parameters : nullptr);
        parameters.throwOnAddRef = c.throws;
        debug.clear();
        ASSERT_EQ(S_OK, host->setScript(path)) << c.name;
        parameters.throwOnAddRef = false;
        // The order is part of the check: the parameters are read before the script's top level
        // runs, and the start is reported after it. An exception in that read does not keep the
        // script from starting.
        EXPECT_EQ((std::vector<std::string>{c.line, "top level", "Script has started"}), startLines()) << c.name;
        EXPECT_EQ(S_OK, isRunning()) << c.name;
    }
    status().SetCMMParameters(nullptr);
    EXPECT_EQ(1u, parameters.refs.load()) << "the read kept no reference";

    // A script that does not run has not started; an older script's engine
    // reads no parameters.
    debug.clear();
    ASSERT_EQ(S_OK, host->setScript(script("broken.js", "< protocolscript\nfunction ( {\n")));
    EXPECT_EQ(0u, debug.count("Script has started"));
    // The parameters were taken away above, so this engine reports that it got none. It does so
    // although its script then fails to run.
    EXPECT_EQ(1u, debug.starting("CCMMDriverScript_script_3 :: CANNOT").size());
    debug.clear();
    ASSERT_EQ(S_OK, host->setScript(protocolscripttest::dataScript("older.js")));
    ASSERT_EQ(S_OK, host->connect(true));
    EXPECT_TRUE(debug.starting("CCMMDriverScript_script_3").empty());
}

// On the GUI thread, where the dialog has its widgets.
TEST(ProtocolScriptInformation, CommandTwoHundredAndOneShowsTheScriptsStatePathAndVersion)
{
    // This test does not use the fixture, so it does the start and the registrations itself and
    // has to undo them in the right order at the end.
    scriptbridge::theApp().InitInstance();
    using scriptbridge::module;
    testsupport::TempRegistryStore store;
    // The test's own thread plays the host here and creates the protocol, so it needs an apartment
    // of its own before any COM call.
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ASSERT_EQ(S_OK, module().DllRegisterServer());
    ASSERT_EQ(S_OK, CMMDriverLib::RegisterHostPackage());
    testsupport::InputDriver input;
    testsupport::ModalAnswers answers;
    IUnknown* object = nullptr;
    ASSERT_EQ(S_OK, protocolscripttest::createProtocolObject(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)));
    // The class has several interface bases, so there is no direct cast from IUnknown. The way
    // through ISupportErrorInfo is right only while the object gives out its IUnknown from that
    // base.
    auto* protocol = static_cast<scriptbridge::CMMProtocolScript*>(static_cast<ISupportErrorInfo*>(object));
    struct Case {
        const char* script;
        const char* running;
        const char* version;
    };
    // Without a connection the first script already runs, since its meta line starts it at load,
    // and the second has not started: hence "Yes" with 3 and "No" with 2.
    for (const Case& c : {Case{"entries.js", "Yes", "3"}, Case{"older.js", "No", "2"}}) {
        const std::string path = protocolscripttest::dataScript(c.script);
        BSTR name = com::toBstr(path);
        EXPECT_EQ(S_OK, protocol->configurator().put_ScriptFilename(name));
        SysFreeString(name);
        std::vector<std::string> shown;
        int disabled = 0;
        // Has to be set up before the command is executed, because Execute does not return until
        // the dialog is closed.
        answers.add("Script Information", [&](win::HWND dialog) {
            for (int id : {scriptbridge::CScriptInfoDialog::IDC_RUNNING, scriptbridge::CScriptInfoDialog::IDC_SCRIPT_PATH,
                           scriptbridge::CScriptInfoDialog::IDC_ENGINE_VERSION}) {
                char text[512] = {};
                win::GetWindowText(win::GetDlgItem(dialog, id), text, sizeof text);
                shown.push_back(text);
            }
            // Read while the dialog is open. After the command has returned the same count must be
            // 0 again.
            disabled = protocol->ProtocolStatus().DisabledModelessCount();
            const win::HWND close = win::GetDlgItem(dialog, win::IDOK);
            win::RECT r;
            win::GetClientRect(close, &r);
            // A client rectangle starts at 0, 0, so half of right and bottom is the middle of the
            // button: 80 by 20 gives 40, 10. The click closes the dialog and lets Execute return.
            input.click(close, win::POINT{r.right / 2, r.bottom / 2});
        });
        ICMMUIExtensionCommands* commands = nullptr;
        ASSERT_EQ(S_OK, protocol->get_UIExtensionCommands(&commands));
        ICMMUIExtensionCommand* information = nullptr;
        ASSERT_EQ(S_OK, commands->get_Item(2, &information));
        EXPECT_EQ(S_OK, information->Execute());
        information->Release();
        commands->Release();
        EXPECT_EQ((std::vector<std::string>{c.running, path, c.version}), shown);
        EXPECT_EQ(1, disabled) << "the host's modeless windows are off meanwhile";
        EXPECT_EQ(0, protocol->ProtocolStatus().DisabledModelessCount());
    }
    // This must be the last reference. It goes before CoUninitialize, since the object and its
    // engine still need COM while they shut down.
    EXPECT_EQ(0u, object->Release());
    CoUninitialize();
    EXPECT_EQ(0, module().lockCount().count());
    scriptbridge::theApp().ExitInstance();
}
