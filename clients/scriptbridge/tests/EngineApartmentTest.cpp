// Engines on apartment threads of their own, and the end of those threads.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "clients/scriptbridge/CMMProtocolScript.h"
#include "clients/scriptbridge/EngineApartment.h"
#include "clients/scriptbridge/tests/ScriptHostFixture.h"

using namespace scripthost;
using scriptbridge::CEngineThread;
using scriptbridge::CreateEngineInApartment;

namespace {

// Whether a WM_QUIT waits in the calling thread's queue (taken off).
bool quitPosted()
{
    win::MSG msg;
    // The filter lets only WM_QUIT through, and removal keeps one check from seeing the quit of an
    // earlier one.
    return win::PeekMessage(&msg, nullptr, win::WM_QUIT, win::WM_QUIT, win::PM_REMOVE) != 0;
}

// The outer object of an aggregated engine: counts only.
class Outer final : public IUnknown {
public:
    // Starts at 1 for its owner. The object lives on the stack, so a count of 0 destroys nothing.
    std::atomic<ULONG> refs{1};
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
};

}  // namespace

// Creates each engine from the host thread, checks that it runs on another thread, then lets go of
// it and waits for that thread to end. The module's lock count shows leaks: 2 while the engine
// lives, 0 at the end.
TEST_F(ScriptHost, EachEngineLivesOnAThreadOfItsOwnWhichItsFinalReleaseEnds)
{
    hostThread = std::make_unique<testsupport::StaThread>();
    for (auto creator : {&scriptbridge::createScript3Engine, &scriptbridge::createScript2Engine}) {
        std::unique_ptr<CEngineThread> thread;
        _IScriptEngine* engineProxy = nullptr;
        // The pointer is fetched on the host thread and belongs to that apartment, so later uses
        // go through onHost too; the test's own thread only checks it for null.
        ASSERT_EQ(S_OK, onHost([&] {
            return CreateEngineInApartment(creator, IID__IScriptEngine, reinterpret_cast<void**>(&engineProxy),
                                           thread);
        }));
        ASSERT_TRUE(thread);
        ASSERT_TRUE(engineProxy);
        EXPECT_NE(hostThread->id(), thread->id());
        EXPECT_EQ(2, module().lockCount().count()) << "the engine and its thread";
        // Calls reach it from the protocol's apartment.
        EXPECT_EQ(S_FALSE, onHost([&] { return engineProxy->IsRunning(); }));
        EXPECT_EQ(win::WAIT_TIMEOUT, win::WaitForSingleObject(thread->handle(), 0));

        // Shut down (the timer lets go of it), the last reference goes: the
        // engine ends its own thread.
        onHost([&] {
            EXPECT_EQ(S_OK, engineProxy->Shutdown());
            engineProxy->Release();
        });
        // The end comes some time after the Release, hence a wait of up to 10 seconds that returns
        // as soon as the thread is gone.
        EXPECT_EQ(win::WAIT_OBJECT_0, win::WaitForSingleObject(thread->handle(), 10000));
        thread.reset();
        EXPECT_EQ(0, module().lockCount().count());
    }
}

TEST_F(ScriptHost, AFailedEngineCreationLeavesNoThreadAndAnAggregatedEngineNoQuit)
{
    hostThread = std::make_unique<testsupport::StaThread>();
    // Makes the engine's creation fail: without these classes it ends in REGDB_E_CLASSNOTREG.
    ASSERT_EQ(S_OK, CMMDriverLib::UnregisterToolboxClasses());
    std::unique_ptr<CEngineThread> thread;
    // A value other than null, so the check below proves that a failure clears the pointer.
    void* p = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, onHost([&] {
        return CreateEngineInApartment(&scriptbridge::createScript3Engine, IID__IScriptEngine, &p, thread);
    }));
    EXPECT_EQ(nullptr, p);
    EXPECT_FALSE(thread);
    EXPECT_EQ(0, module().lockCount().count());
    ASSERT_EQ(S_OK, CMMDriverLib::RegisterToolboxClasses());

    // Made and released on one thread: only the stand-alone engine ends the
    // thread's loop.
    engineThread = std::make_unique<testsupport::StaThread>();
    for (auto creator : {&scriptbridge::createScript3Engine, &scriptbridge::createScript2Engine}) {
        onEngine([&] {
            Outer outer;
            IUnknown* inner = nullptr;
            // COM lets an aggregated object be created only with IID_IUnknown; inner is the
            // reference that controls the engine's own life.
            ASSERT_EQ(S_OK, creator(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)));
            _IScriptEngine* part = nullptr;
            ASSERT_EQ(S_OK, inner->QueryInterface(IID__IScriptEngine, reinterpret_cast<void**>(&part)));
            // The cast holds because creation and use share one thread, so the pointer is the
            // object and not a proxy.
            EXPECT_FALSE(static_cast<scriptbridge::CScriptEngineHost*>(part)->quitsThreadOnDestroy());
            EXPECT_EQ(S_OK, part->Shutdown());
            part->Release();
            // Starting from 1, the query for part adds one and its Release takes it off again.
            EXPECT_EQ(1u, outer.refs.load()) << "the part counts on the outer object";
            inner->Release();
            EXPECT_FALSE(quitPosted()) << "an aggregated engine";

            _IScriptEngine* alone = nullptr;
            ASSERT_EQ(S_OK, creator(nullptr, IID__IScriptEngine, reinterpret_cast<void**>(&alone)));
            EXPECT_TRUE(static_cast<scriptbridge::CScriptEngineHost*>(alone)->quitsThreadOnDestroy());
            EXPECT_EQ(S_OK, alone->Shutdown());
            alone->Release();
            // The check also takes the quit off the queue, so that the thread's loop goes on and
            // the second creator starts without an old quit.
            EXPECT_TRUE(quitPosted()) << "a stand-alone engine";
        });
    }
    EXPECT_EQ(0, module().lockCount().count());
}

// Calls the engine's timer sink directly instead of waiting for the timer. The script's counter
// tells which event ids reached Protocol_OnTimer.
TEST_F(ScriptHost, TheTimerSinkIgnoresOtherEventsAndAnswersOk)
{
    makeEngine(false, "var ticks = 0; function Protocol_OnTimer() { ticks++; }\nfunction count() { return ticks; }\n");
    ASSERT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    onEngine([&] {
        // The sink the engine gave the timer.
        IConnectionPointContainer* container = nullptr;
        ASSERT_EQ(S_OK, host().hostTimer()->QueryInterface(IID_IConnectionPointContainer,
                                                           reinterpret_cast<void**>(&container)));
        IConnectionPoint* point = nullptr;
        ASSERT_EQ(S_OK, container->FindConnectionPoint(DIID__ITimerEvents, &point));
        IEnumConnections* connections = nullptr;
        ASSERT_EQ(S_OK, point->EnumConnections(&connections));
        CONNECTDATA data;
        ULONG fetched = 0;
        // Takes the first connection as the engine's sink; its pUnk comes with a reference, given
        // back below.
        ASSERT_EQ(S_OK, connections->Next(1, &data, &fetched));
        IDispatch* sink = nullptr;
        ASSERT_EQ(S_OK, data.pUnk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&sink)));
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        // Id 2 must be accepted without reaching the script; if it counted as a tick, the script
        // would answer 2.
        EXPECT_EQ(S_OK, sink->Invoke(2, GUID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr));
        EXPECT_EQ(S_OK, sink->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr));
        sink->Release();
        data.pUnk->Release();
        connections->Release();
        point->Release();
        container->Release();
    });
    EXPECT_EQ("1", call(u"count")) << "only id 1 is a tick";
}

TEST_F(ScriptHost, TheProbeHeadAndTheCallBackCrossApartmentsThroughProxies)
{
    makeEngine(false, "var a = 1;\n");
    onEngine([&] { static_cast<scriptbridge::CMMDriverScript3Internal&>(host()).put_usePH9PH10(VARIANT_TRUE); });
    // The probe head, asked from the protocol's apartment: a proxy whose
    // calls the engine's thread answers.
    onHost([&] {
        IIndexableProbeHeadProtocol* head = nullptr;
        ASSERT_EQ(S_OK, proxy->GetProbeHeadProtocol(&head));
        ASSERT_TRUE(head);
        // A different pointer shows that the caller has a proxy and not the engine's own object.
        EXPECT_NE(static_cast<IIndexableProbeHeadProtocol*>(&host().probeHead()), head);
        VARIANT_BOOL trusted = VARIANT_FALSE;
        double a = 0, b = 0;
        // The same call is made directly and through the proxy, and the results must agree. Both
        // write to the same variables, so only the HRESULTs are compared.
        EXPECT_EQ(host().probeHead().AnglesAreTrusted(VARIANT_FALSE, &trusted),
                  head->AnglesAreTrusted(VARIANT_FALSE, &trusted));
        EXPECT_EQ(host().probeHead().GetAngles(&a, &b), head->GetAngles(&a, &b));
        UINT count = 7;
        EXPECT_EQ(host().probeHead().GetTypeInfoCount(&count), head->GetTypeInfoCount(&count));
        head->Release();
    });

    // The protocol's call-back, handed to the engine's apartment.
    testsupport::StaThread protocolThread;
    // An interface pointer is valid only in its apartment; the stream carries the marshalled
    // reference from the protocol's thread to the engine's.
    IStream* stream = nullptr;
    IUnknown* protocolObject = nullptr;
    protocolThread.run([&] {
        ASSERT_EQ(S_OK, com::createInstance<scriptbridge::CMMProtocolScript>(module().lockCount(), nullptr,
                                                                              IID_IUnknown,
                                                                              reinterpret_cast<void**>(&protocolObject)));
        EXPECT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(IID__IScriptEngineCallback, protocolObject, &stream));
    });
    ASSERT_TRUE(stream);
    EXPECT_EQ(S_FALSE, onEngine([&] {
        _IScriptEngineCallback* callback = nullptr;
        // This call also releases the stream, so there is no Release of it here.
        EXPECT_EQ(S_OK, CoGetInterfaceAndReleaseStream(stream, IID__IScriptEngineCallback,
                                                       reinterpret_cast<void**>(&callback)));
        if (!callback) return E_FAIL;
        const HRESULT hr = callback->ProbeDatabaseHasChanged();
        callback->Release();
        return hr;
    }));
    // The object is let go on the thread that made it, before that thread leaves scope.
    protocolThread.run([&] { protocolObject->Release(); });
}
