// The script engine classes on the manual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "clients/scriptbridge/ScriptEngines.h"
#include "clients/scriptbridge/tests/ScriptHostFixture.h"
#include "platform/cmmdriver/testing/FakeHost.h"

using namespace scripthost;

namespace {

// The Timer settings and the zeroing of ticks stand at the script's top level, so every start of
// the script carries them out again: the count begins at 0 and the timer is enabled at 50 ms.
// count() is there for the test to read the total from outside.
const char* const kCountingScript = R"(
var ticks = 0;
Timer.Interval = 50;
Timer.Enabled = true;
function Protocol_OnTimer() { ticks++; }
function count() { return ticks; }
)";

}  // namespace

// Puts both engine classes through the same checks, the newer one first. The casts below are
// unchecked, so the class cast to must agree with the flag given to makeEngine.
TEST_F(ScriptHost, EachEnginesProbeDatabaseLinksToTheParentConnectorItIsGiven)
{
    for (bool older : {false, true}) {
        makeEngine(older, "var x = 1;\n");
        onEngine([&] {
            ISimpleProbeDatabase* database = nullptr;
            win::DWORD made = 0;
            if (older) {
                auto& e = *static_cast<scriptbridge::CMMDriverScript2Internal*>(engine);
                database = &e.probeDatabase();
                made = e.probeDatabase().ownerThread();
            } else {
                auto& e = *static_cast<scriptbridge::CMMDriverScript3Internal*>(engine);
                database = &e.probeDatabase();
                made = e.probeDatabase().ownerThread();
            }
            // The lambda runs on the engine's thread, so the thread the database recorded as its
            // owner must be the current one.
            EXPECT_EQ(win::GetCurrentThreadId(), made) << older;
            IConnectorChild* child = nullptr;
            // A failed ASSERT leaves just the lambda, so closeEngine below still runs before the
            // next pass makes its engine.
            ASSERT_EQ(S_OK, database->QueryInterface(IID_IConnectorChild, reinterpret_cast<void**>(&child))) << older;
            // The link is the database's: back to it, and counted on the engine.
            ISimpleProbeDatabase* back = nullptr;
            ASSERT_EQ(S_OK, child->QueryInterface(IID_ISimpleProbeDatabase, reinterpret_cast<void**>(&back)));
            EXPECT_EQ(database, back);
            back->Release();
            // Starts as a non-null pointer, so that the null check proves the getter wrote its
            // answer and did not merely leave the variable alone.
            _IConnectorParent* parent = reinterpret_cast<_IConnectorParent*>(child);
            EXPECT_EQ(S_OK, child->get_ParentObject(&parent)) << older;
            EXPECT_EQ(nullptr, parent) << older << ": none before the framework gives one";
            // Two fakes tell the connector handed over from the one it controls: the getter must
            // answer with controlled, not with connector itself.
            cmmhost::FakeParentConnector connector, controlled;
            connector.controlled = static_cast<IParentConnector*>(&controlled);
            EXPECT_EQ(S_OK, child->putref_ParentConnector(&connector));
            EXPECT_EQ(S_OK, child->get_ParentObject(&parent));
            EXPECT_EQ(static_cast<_IConnectorParent*>(&controlled), parent) << older;
            // The getter gave out a counted reference; without this Release the count of
            // controlled would not be back at 1 below.
            if (parent) parent->Release();
            // The fakes live on the stack, so the link is dropped before they go out of scope.
            // Counts of 1 then show that the database kept no reference to either.
            EXPECT_EQ(S_OK, child->putref_ParentConnector(nullptr));
            EXPECT_EQ(1u, connector.refs);
            EXPECT_EQ(1u, controlled.refs);
            child->Release();
        });
        closeEngine();
    }
}

TEST_F(ScriptHost, TheTimerTicksCallTheHandlerWhichARestartResolvesAgain)
{
    makeEngine(false, kCountingScript);
    // S_FALSE is a success code, so the running state has to be compared by value; SUCCEEDED would
    // accept both answers.
    EXPECT_EQ(S_FALSE, onHost([&] { return proxy->IsRunning(); }));
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    EXPECT_EQ(S_OK, onHost([&] { return proxy->IsRunning(); }));
    // At 50 ms an interval, 160 ms hold the ticks at 50, 100 and 150, hence a count of 3.
    runClock(160);
    EXPECT_EQ("3", call(u"count"));

    // Stopped: the timer is disabled and the handler forgotten.
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Stop(); }));
    EXPECT_EQ(S_FALSE, onHost([&] { return proxy->IsRunning(); }));
    EXPECT_NE(debugOutput.text().find("Stoping Script\n"), std::string::npos);
    // A tick delivered by hand after the stop has no handler to call and still succeeds.
    EXPECT_EQ(S_OK, onEngine([&] { return host().OnTimerTick(); }));
    runClock(100);
    // Run again: a fresh script, its handler found again.
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    // Two intervals after the restart give 2, not 3 + 2: the script's variables were made anew
    // along with its handler.
    runClock(100);
    EXPECT_EQ("2", call(u"count"));
    EXPECT_EQ(win::DWORD(engineThread->id()), host().timerThread());

    // Shutdown twice.
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Shutdown(); }));
    // Shutdown goes further than Stop, after which the host still had a timer: here the pointer
    // itself is gone, yet IsRunning can still be asked.
    EXPECT_EQ(nullptr, host().hostTimer());
    EXPECT_EQ(S_FALSE, onHost([&] { return proxy->IsRunning(); }));
}

TEST_F(ScriptHost, AScriptWithoutAHandlerGetsQuietTicks)
{
    // Five intervals of 20 ms fall into the 100 ms below, and the script defines no
    // Protocol_OnTimer to take them.
    makeEngine(false, "Timer.Interval = 20; Timer.Enabled = true; var n = 0;\n"
                      "function again() { n++; return n; }\n");
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    runClock(100);
    EXPECT_EQ(S_OK, onEngine([&] { return host().OnTimerTick(); }));
    // n goes from 0 to 1 in this one call, so the ticks without a handler neither touched the
    // script's state nor stopped it from answering.
    EXPECT_EQ("1", call(u"again"));

}

TEST_F(ScriptHost, ScriptFunctionsGetTheirArgumentsInSourceOrderAndMissingOnesTheirCode)
{
    // The text joins the arguments by position, so arguments handed over in reverse would show as
    // 3-2-1.
    makeEngine(false, "function f(a, b, c) { return a + '-' + b + '-' + c; }\nvar notAFunction = 1;\n");
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    EXPECT_EQ("1-2-3", call(u"f", {number(1), number(2), number(3)}));
    // The last argument is the result code expected of the call. The result itself stays an empty
    // variant, which reads as "empty".
    EXPECT_EQ("empty", call(u"missing", {}, DISP_E_UNKNOWNNAME));
    EXPECT_EQ(HRESULT(0x80020006), DISP_E_UNKNOWNNAME);
    // A global that exists but is no function is answered like a name that does not exist.
    EXPECT_EQ("empty", call(u"notAFunction", {}, DISP_E_UNKNOWNNAME));
}

TEST_F(ScriptHost, AMessageBoxHoldsTheTimerWhileItIsUpAndTicksMeanwhileAreDropped)
{
    // In the first tick answer is -1, so the handler leaves the timer enabled and then takes 6
    // from the box. In the second tick 6 < 0 is false, so the handler itself disables the timer
    // before its box. The two ticks thus cover both states that have to be put back afterwards.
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
        // This tick arrives while the handler is still inside its box. Were it not dropped, the
        // handler would open another box, whose observer would tick again, without end.
        ticksMeanwhile.push_back(host().OnTimerTick());
    });
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    runClock(50);
    // The answer reached the script, so the box has returned and the handler has run to its end.
    EXPECT_EQ("6", call(u"last"));
    // Disabled meanwhile, enabled again after.
    VARIANT_BOOL enabled = VARIANT_FALSE;
    onEngine([&] { host().hostTimer()->get_Enabled(&enabled); });
    EXPECT_EQ(VARIANT_TRUE, enabled);
    // The next tick's handler disables the timer before its box: it stays so.
    runClock(50);
    onEngine([&] { host().hostTimer()->get_Enabled(&enabled); });
    EXPECT_EQ(VARIANT_FALSE, enabled);
    // Two entries, one for each box: the timer was off during the second box too, as the script
    // had left it.
    EXPECT_EQ(enabledMeanwhile, (std::vector<bool>{false, false}));
    EXPECT_EQ(ticksMeanwhile, (std::vector<HRESULT>{S_FALSE, S_FALSE})) << "dropped while the handler runs";
    // The record holds the style in decimal: 4 | 0x51000 is 331780.
    const std::string box = "MessageBoxA " + std::to_string(4 | 0x51000) + "|Generic Protocol|Probe hit";
    int boxes = 0;
    // The comparison adds 1 for each record that is exactly this box. The count is taken before
    // the tick by hand below, which opens one more.
    for (const std::string& c : status().calls()) boxes += c == box;
    EXPECT_EQ(2, boxes);
    // The observer refers to local variables and would run again in the next tick's box, so it is
    // removed first.
    status().setMessageBoxObserver({});
    EXPECT_EQ(S_OK, onEngine([&] { return host().OnTimerTick(); })) << "the guard is free again";

    // The modal state goes to the timer's Paused and to the host.
    VARIANT_BOOL paused = VARIANT_FALSE;
    // EnableModeless(false) marks the start of a modal state and must pause the timer; the call
    // with true ends that state and resumes it.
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

    // The site's window is the host's.
    win::HWND window = nullptr;
    EXPECT_EQ(S_OK, onEngine([&] { return host().GetWindow(&window); }));
    EXPECT_EQ(nullptr, window);
    // Any non-null value will do for the handle, as it is just passed through and compared.
    status().setParentWnd(reinterpret_cast<win::HWND>(0x5A));
    EXPECT_EQ(S_OK, onEngine([&] { return host().GetWindow(&window); }));
    EXPECT_EQ(reinterpret_cast<win::HWND>(0x5A), window);
}

TEST_F(ScriptHost, EachClassShowsItsNamedItems)
{
    // typeof gives "undefined" for an undeclared name where a plain use would throw, so one script
    // can ask both engines for all seven names. The answers come in the order of the list.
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
    // Set by hand, so that the false found after the message must come from the disconnection.
    status().SetConnected(true);
    // Another thread message with a number not hooked changes nothing.
    win::PostThreadMessage(engineThread->id(), win::WM_APP + 9, 0, 0);
    EXPECT_EQ(S_OK, onHost([&] { return proxy->IsRunning(); }));
    // Registering the same text gives the same number throughout, so the test obtains the engine's
    // message by its name. Registered numbers start at 0xC000 and cannot meet WM_APP + 9.
    win::PostThreadMessage(engineThread->id(), win::RegisterWindowMessage("CMM_SCRIPT_2_DISCONNECT"), 0, 0);
    // The question goes through the engine's thread, which has to take the posted message first
    // for this answer to hold.
    EXPECT_EQ(S_FALSE, onHost([&] { return proxy->IsRunning(); }));
    EXPECT_FALSE(status().GetConnected());
    EXPECT_FALSE(onEngine([&] { return older->disconnectHooked(); }));
}

TEST_F(ScriptHost, SleepServesTheThreadsMessagesForItsTime)
{
    makeEngine(false, "function nap() { Protocol.Sleep(100); return 'awake'; }\n");
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    // Read before the nap begins. The manual clock stands still until the test moves it, so the
    // deadline is exactly start + 100.
    const double start = clock->nowMs();
    constexpr win::UINT kPosted = win::WM_APP + 7;
    // The recorder is made on the thread whose messages it takes, and destroyed there at the end.
    std::unique_ptr<TakenMessages> posted(onEngine([] { return new TakenMessages(kPosted); }));
    std::promise<std::string> woke;
    std::future<std::string> done = woke.get_future();
    // Posted rather than run through onEngine: the nap ends when this thread moves the clock, so
    // waiting here for the call to return would block both threads.
    engineThread->post([&] {
        Caller caller(engine);
        VARIANT result;
        VariantInit(&result);
        caller.CallScriptFunction(u"nap", nullptr, 0, &result);
        woke.set_value(text(result));
        VariantClear(&result);
    });
    // Waits until the sleep is really under way; a message posted earlier could be served before
    // the nap and would prove nothing.
    ASSERT_TRUE(timekeep::Clock::instance().awaitWaitFor(timekeep::fromMs(start + 100), std::chrono::seconds(10)));
    win::PostThreadMessage(engineThread->id(), kPosted, 0, 0);
    EXPECT_TRUE(posted->waitFor(1)) << "served during the wait";
    // Served, the wait goes on to the same deadline.
    ASSERT_TRUE(timekeep::Clock::instance().awaitWaitFor(timekeep::fromMs(start + 100), std::chrono::seconds(10)));
    // 99 ms leave the sleep 1 ms short of its deadline, so the future must not be ready; the next
    // millisecond reaches it.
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
    // The doubled backslashes leave the escapes to the script engine, so this source stays plain
    // ASCII.
    makeEngine(false, "Debug.Print('\\u00e9'); Debug.Print('\\u4e2d!');\n");
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    // U+00E9 has the byte E9 in code page 1252. U+4E2D has none and becomes a question mark, while
    // the exclamation mark after it is kept.
    EXPECT_NE(debugOutput.text().find("\xE9\n?!\n"), std::string::npos);
    // By COM convention a null BSTR is an empty string, so there is nothing to write but the line
    // feed.
    onEngine([&] { host().debugObject().Print(nullptr); });
    EXPECT_EQ('\n', debugOutput.text().back());
}

TEST_F(ScriptHost, TheProbeHeadLivesAsLongAsItsHostAndCallsItsScript)
{
    makeEngine(false, "usePH9PH10 = true;\nfunction angles() { return 'from the script'; }\n");
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    onEngine([&] {
        IIndexableProbeHeadProtocol* head = nullptr;
        ASSERT_EQ(S_OK, engine->GetProbeHeadProtocol(&head));
        // AddRef answers the new count. With n references before it, this is n + 1; once the head
        // is released, the next AddRef must give n, one less, as the head's reference was counted
        // on the engine.
        const ULONG withHead = engine->AddRef();
        engine->Release();
        head->Release();
        EXPECT_EQ(withHead - 1, engine->AddRef());  // the head counted on its host
        engine->Release();
        EXPECT_EQ(nullptr, host().probeHead().ownerLink());
        // The caller object is handed over as a raw pointer that the test owns, so the unique_ptr
        // deletes it.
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
    // The syntax error makes the start fail; the script further down parses and fails by throwing
    // while it runs. Both give E_FAIL, and the debug output tells them apart.
    makeEngine(false, "function broken( {\n");
    EXPECT_EQ(E_FAIL, onHost([&] { return proxy->Run(); }));
    EXPECT_NE(debugOutput.text().find("Script error: "), std::string::npos);
    closeEngine();
    makeEngine(true, "throw new Error('no device');\n");
    EXPECT_EQ(E_FAIL, onHost([&] { return proxy->Run(); }));
    EXPECT_NE(debugOutput.text().find("no device"), std::string::npos);
    closeEngine();
    // The last argument makes the engine without its management object. The file name then cannot
    // be had, and the string passed in must stay as it was.
    makeEngine(false, "var fine = 1;\n", false);
    std::string name = "unchanged";
    EXPECT_FALSE(onEngine([&] { return host().GetScriptFileNameText(name); }));
    EXPECT_EQ("unchanged", name);
    EXPECT_EQ(E_FAIL, onHost([&] { return proxy->Run(); }));
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Shutdown(); }));
}

// The conversion is a static function, so this test needs neither the fixture nor an engine.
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
    // VARIANT_TRUE is -1, not 1, and so converts to -1.0.
    flag.boolVal = VARIANT_TRUE;
    // The cases copy the BSTR pointers, not the strings, so each string is freed once, after the
    // loop.
    for (const Case& c : {Case{r8, S_OK, -0.125}, Case{i4, S_OK, 7.0}, Case{text, S_OK, 2.5},
                          Case{flag, S_OK, -1.0}, Case{bad, DISP_E_TYPEMISMATCH, 99.0}}) {
        // Set again for each case: a failed conversion must leave the 99.0 in place.
        double d = 99.0;
        EXPECT_EQ(c.hr, scriptbridge::CScriptEngineHost::VariantToDouble(c.v, &d)) << c.v.vt;
        EXPECT_EQ(c.d, d) << c.v.vt;
    }
    VariantClear(&text);
    VariantClear(&bad);
}

TEST_F(ScriptHost, NoEngineIsMadeWithoutTheHostTimer)
{
    // With the toolbox classes unregistered the host timer cannot be created, and both factories
    // must pass on that very error.
    ASSERT_EQ(S_OK, CMMDriverLib::UnregisterToolboxClasses());
    void* p = nullptr;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, scriptbridge::createScript3Engine(nullptr, IID__IScriptEngine, &p));
    EXPECT_EQ(REGDB_E_CLASSNOTREG, scriptbridge::createScript2Engine(nullptr, IID__IScriptEngine, &p));
    EXPECT_EQ(nullptr, p);
    // A failed creation must leave no lock on the module behind.
    EXPECT_EQ(0, module().lockCount().count());
    // Each stand-alone engine, destroyed, ended its thread's loop.
    win::MSG msg;
    int quits = 0;
    while (win::PeekMessage(&msg, nullptr, win::WM_QUIT, win::WM_QUIT, win::PM_REMOVE)) ++quits;
    EXPECT_EQ(2, quits);
    // The registration outlasts this test, so it is put back for the tests that follow.
    EXPECT_EQ(S_OK, CMMDriverLib::RegisterToolboxClasses());
}
