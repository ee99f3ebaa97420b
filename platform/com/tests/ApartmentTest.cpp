// Apartments, the global interface table, proxies and the message filter
// protocol, between threads of the test in single-threaded apartments.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <vector>

#include "platform/com/ObjBase.h"
#include "platform/com/Proxy.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Threads.h"
#include "testing/ComTestSupport.h"

using testsupport::RecordingFilter;
using testsupport::StaThread;

namespace {

// A small interface of the test with its proxy.
struct ICounter : IUnknown {
    virtual HRESULT Add(LONG x, LONG* total) = 0;  // slot 3
    virtual HRESULT Poke() = 0;                     // slot 4

protected:
    ~ICounter() = default;
};
constexpr IID IID_ICounter{0x5B0C1A11, 0x1D2E, 0x4F30, {0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8}};
// Counter answers QueryInterface for this id, but no proxy class is registered for it, so a
// failure to fetch it from another apartment comes from the missing proxy and not from the object.
constexpr IID IID_IUnproxied{0x5B0C1A12, 0x1D2E, 0x4F30, {0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8}};

class CounterProxy final : public com::Proxy<ICounter> {
public:
    CounterProxy(IUnknown* t, com::ApartmentRef o) : Proxy(t, std::move(o), IID_ICounter) {}
    HRESULT Add(LONG x, LONG* total) override
    {
        // The slot number is the method's place in the interface, counted after IUnknown's slots 0
        // to 2. It must follow the order of declaration in ICounter. The lambda makes the real
        // call on the object's side.
        return forward(3, [&] { return target()->Add(x, total); });
    }
    HRESULT Poke() override
    {
        return forward(4, [&] { return target()->Poke(); });
    }
};
// Built during static initialisation, so the proxy class is known before the first test fetches an
// ICounter across apartments.
const com::ProxyRegistration counterProxy(IID_ICounter, &com::makeProxy<CounterProxy, ICounter>);

// Counts in the apartment that made it; records the thread of each call.
class Counter final : public ICounter {
public:
    // Starts at one for the test itself. The counters are locals of the tests and Release deletes
    // nothing, so a test can read the count at its end: back at 1 means that every reference
    // handed out was returned.
    std::atomic<ULONG> refs{1};
    LONG total = 0;
    std::atomic<win::DWORD> lastThread{0};
    std::atomic<int> calls{0};
    std::function<HRESULT()> onPoke;

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // The three ids share one pointer, so the object also keeps COM's rule that IUnknown is
        // always answered with the same address.
        if (riid == IID_IUnknown || riid == IID_ICounter || riid == IID_IUnproxied) {
            AddRef();
            *ppv = static_cast<ICounter*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT Add(LONG x, LONG* out) override
    {
        ++calls;
        lastThread = win::GetCurrentThreadId();
        total += x;
        *out = total;
        // A negative `x` gives a success code other than S_OK, which lets a test see that a proxy
        // passes the exact result on and not just success or failure.
        return x < 0 ? S_FALSE : S_OK;
    }
    HRESULT Poke() override
    {
        ++calls;
        lastThread = win::GetCurrentThreadId();
        return onPoke ? onPoke() : S_OK;
    }
};


// The calling thread must be in an apartment, since outside one the creation fails with
// CO_E_NOTINITIALIZED. That is why the tests reach the table from inside StaThread::run or after
// CoInitializeEx.
IGlobalInterfaceTable* git()
{
    IGlobalInterfaceTable* table = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&table)),
              S_OK);
    return table;
}

// Registers from inside `thread`, because the apartment that registers an object is the one its
// calls are brought back to. The table adds a reference of its own.
DWORD registerIn(StaThread& thread, IUnknown* object)
{
    return thread.run([object] {
        DWORD cookie = 0;
        EXPECT_EQ(git()->RegisterInterfaceInGlobal(object, IID_ICounter, &cookie), S_OK);
        return cookie;
    });
}

// Fetches for the apartment of the calling thread, so the same cookie may give the object or a
// proxy. `out` starts as a non-null dummy: a null result after a failure then proves that the
// table cleared it.
ICounter* fetch(DWORD cookie, HRESULT* hr = nullptr)
{
    ICounter* out = reinterpret_cast<ICounter*>(0x1);
    const HRESULT r = git()->GetInterfaceFromGlobal(cookie, IID_ICounter, reinterpret_cast<void**>(&out));
    if (hr) *hr = r;
    return out;
}

}  // namespace

TEST(Apartment, InitialisesOnceInOneModeAndUninitialisesInTurn)
{
    StaThread t;
    EXPECT_TRUE(t.entered());
    // StaThread has already entered its apartment, so the same mode again is S_FALSE. It still
    // counts as an entry and needs its own CoUninitialize.
    EXPECT_EQ(t.run([] { return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }), S_FALSE);
    EXPECT_EQ(t.run([] { return CoInitializeEx(nullptr, COINIT_MULTITHREADED); }), RPC_E_CHANGED_MODE);
    t.run([] { CoUninitialize(); });  // the S_FALSE one
    // One entry, the thread's own, is left after the CoUninitialize above. The apartment therefore
    // still exists and still refuses the other mode; the refused call before it added no entry.
    EXPECT_EQ(t.run([] { return CoInitializeEx(nullptr, COINIT_MULTITHREADED); }), RPC_E_CHANGED_MODE);

    // A thread outside any apartment: CoUninitialize does nothing, the table
    // is not reachable, and a filter needs a single-threaded apartment.
    std::thread([] {
        CoUninitialize();
        void* p = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_ALL,
                                   IID_IGlobalInterfaceTable, &p),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
        EXPECT_EQ(CoRegisterMessageFilter(nullptr, nullptr), CO_E_NOT_SUPPORTED);
        // The table exists for this thread now, but it does not implement ICounter. The next check
        // passes an interface id as a class id, which no class is registered under.
        EXPECT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_ALL, IID_ICounter, &p),
                  E_NOINTERFACE);
        EXPECT_EQ(CoCreateInstance(IID_ICounter, nullptr, CLSCTX_ALL, IID_IUnknown, &p),
                  REGDB_E_CLASSNOTREG);
        // The first call balances the one CoInitializeEx that succeeded. The second is surplus and
        // runs outside any apartment again, as at the start of the thread.
        CoUninitialize();
        CoUninitialize();
    }).join();
}

TEST(GlobalInterfaceTable, CallsFromAnotherApartmentRunOnTheOwnersThread)
{
    timekeep::ManualClock clock;
    StaThread host, worker;
    Counter counter;
    const DWORD cookie = registerIn(host, &counter);
    ASSERT_NE(cookie, 0u);
    // One reference of the test and one of the table.
    EXPECT_EQ(counter.refs, 2u);

    // In the owner's apartment: the object itself.
    EXPECT_EQ(host.run([&] {
        ICounter* p = fetch(cookie);
        const bool self = p == static_cast<ICounter*>(&counter);
        if (p) p->Release();
        return self;
    }), true);

    // From the worker: a proxy; the calls run on the host with their results.
    struct Seen {
        bool proxy = false;
        HRESULT first = E_FAIL, second = E_FAIL;
        LONG total1 = 0, total2 = 0;
        bool sameIdentity = false;
    };
    // The worker only collects what it saw; the checks follow on the test's thread once `run` has
    // returned the copy.
    const Seen seen = worker.run([&] {
        Seen s;
        ICounter* p = fetch(cookie);
        if (!p) return s;
        s.proxy = p != static_cast<ICounter*>(&counter);
        s.first = p->Add(5, &s.total1);
        // The total goes from 5 to 3, and the negative argument makes S_FALSE the result to be
        // carried back.
        s.second = p->Add(-2, &s.total2);
        IUnknown* unknown = nullptr;
        ICounter* again = nullptr;
        p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
        p->QueryInterface(IID_ICounter, reinterpret_cast<void**>(&again));
        // Both queries must lead back to the same proxy, or a client comparing IUnknown pointers
        // would take one object for two. Each successful query adds a reference, hence the three
        // releases below.
        s.sameIdentity = unknown == p && again == p;
        if (unknown) unknown->Release();
        if (again) again->Release();
        p->Release();
        return s;
    });
    EXPECT_TRUE(seen.proxy);
    EXPECT_EQ(seen.first, S_OK);
    EXPECT_EQ(seen.second, S_FALSE);
    EXPECT_EQ(seen.total1, 5);
    EXPECT_EQ(seen.total2, 3);
    EXPECT_TRUE(seen.sameIdentity);
    EXPECT_EQ(counter.lastThread, host.id());
    // Only Add and Poke are counted, so the QueryInterface calls above do not show here.
    EXPECT_EQ(counter.calls, 2);

    // An interface without a proxy class: E_NOINTERFACE, nothing kept.
    EXPECT_EQ(worker.run([&] {
        void* p = reinterpret_cast<void*>(0x1);
        const HRESULT hr = git()->GetInterfaceFromGlobal(cookie, IID_IUnproxied, &p);
        return hr == E_NOINTERFACE && !p;
    }), true);

    // Revoked: the table's reference goes back on the host; fetching fails.
    EXPECT_EQ(worker.run([&] { return git()->RevokeInterfaceFromGlobal(cookie); }), S_OK);
    host.run([] {});  // the release posted to the host has been served
    EXPECT_EQ(counter.refs, 1u);
    // A revoked cookie is unknown in the owner's apartment as well as in the other one.
    for (StaThread* t : {&host, &worker}) {
        EXPECT_EQ(t->run([&] {
            HRESULT hr = S_OK;
            ICounter* p = fetch(cookie, &hr);
            return hr == E_INVALIDARG && !p;
        }), true);
    }
    EXPECT_EQ(worker.run([&] { return git()->RevokeInterfaceFromGlobal(cookie); }), E_INVALIDARG);
    EXPECT_EQ(worker.run([&] {
        void* p = reinterpret_cast<void*>(0x1);
        // A cookie that was not handed out is treated like a revoked one.
        return git()->GetInterfaceFromGlobal(0x7FFFFFFF, IID_ICounter, &p) == E_INVALIDARG && !p;
    }), true);
}

TEST(GlobalInterfaceTable, ObjectsOfTheMultiThreadedApartmentAreHandedOutAsTheyAre)
{
    StaThread worker;
    Counter counter;
    std::promise<DWORD> registered;
    std::promise<void> finished;
    // This thread has to stay in its apartment while the worker uses the object. `registered`
    // tells the test that the cookie exists, and `finished` tells the thread that it may revoke
    // and leave.
    std::thread mta([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        DWORD cookie = 0;
        git()->RegisterInterfaceInGlobal(&counter, IID_ICounter, &cookie);
        registered.set_value(cookie);
        // The wait is bounded, so a failed test ends instead of hanging in join.
        finished.get_future().wait_for(std::chrono::seconds(10));
        git()->RevokeInterfaceFromGlobal(cookie);
        CoUninitialize();
    });
    const DWORD cookie = registered.get_future().get();
    EXPECT_EQ(worker.run([&] {
        ICounter* p = fetch(cookie);
        LONG total = 0;
        // No proxy stands between: the pointer is the object's own and the call runs on the
        // worker's thread, as the check of lastThread confirms.
        const bool direct = p == static_cast<ICounter*>(&counter) && p->Add(1, &total) == S_OK;
        if (p) p->Release();
        return direct;
    }), true);
    EXPECT_EQ(counter.lastThread, worker.id());
    finished.set_value();
    // The table's reference is given back on that thread, so the count is read only after the
    // join.
    mta.join();
    EXPECT_EQ(counter.refs, 1u);
}

TEST(GlobalInterfaceTable, ProxyOfAnEndedApartmentIsDisconnected)
{
    StaThread worker;
    Counter counter;
    DWORD cookie = 0;
    ICounter* proxy = nullptr;
    {
        // The inner block ends the host's apartment at its closing brace, while the worker still
        // holds the proxy and the cookie has not been revoked.
        StaThread host;
        cookie = registerIn(host, &counter);
        // The proxy takes a reference beside those of the test and the table, which makes three.
        // Only the table's goes back when the host ends, so two remain.
        proxy = worker.run([&] { return fetch(cookie); });
        ASSERT_NE(proxy, nullptr);
    }
    // The host left its apartment: its table entry and the proxy are cut off,
    // and the object's references went back on its own thread.
    EXPECT_EQ(counter.refs, 2u);  // the proxy's, never given back
    EXPECT_EQ(worker.run([&] {
        LONG total = 0;
        return proxy->Add(1, &total);
    }), RPC_E_DISCONNECTED);
    EXPECT_EQ(worker.run([&] {
        // The entry of an ended apartment is still known until it is revoked: the fetch reports
        // RPC_E_DISCONNECTED here, not the E_INVALIDARG of an unknown cookie.
        HRESULT hr = S_OK;
        ICounter* p = fetch(cookie, &hr);
        proxy->Release();
        git()->RevokeInterfaceFromGlobal(cookie);
        return hr == RPC_E_DISCONNECTED && !p;
    }), true);
    // The call on the cut-off proxy failed before it reached the object.
    EXPECT_EQ(counter.calls, 0);
}

TEST(MarshalStream, CarriesOneReferenceToAnotherApartmentForOneUnmarshalling)
{
    StaThread host, worker;
    Counter counter;
    // Marshalled on the host, taken out on the worker: a proxy whose calls
    // run on the host.
    IStream* stream = host.run([&] {
        IStream* s = nullptr;
        EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_ICounter, &counter, &s), S_OK);
        return s;
    });
    ASSERT_NE(stream, nullptr);
    // The stream holds a reference, so the object stays referenced between the two halves of the
    // transfer.
    EXPECT_EQ(counter.refs, 2u);
    EXPECT_EQ(worker.run([&] {
        ICounter* p = nullptr;
        // This call uses the stream up, whatever its result, so `stream` must not be touched again
        // until it is given a new one.
        EXPECT_EQ(CoGetInterfaceAndReleaseStream(stream, IID_ICounter, reinterpret_cast<void**>(&p)), S_OK);
        LONG total = 0;
        const bool proxied = p && p != static_cast<ICounter*>(&counter) && p->Add(4, &total) == S_OK && total == 4;
        if (p) p->Release();
        return proxied;
    }), true);
    EXPECT_EQ(counter.lastThread, host.id());
    host.run([] {});  // the releases posted to the host are served
    EXPECT_EQ(counter.refs, 1u);

    // In its own apartment the object itself; a stream released unread
    // gives its reference back.
    EXPECT_EQ(host.run([&] {
        IStream* s = nullptr;
        ICounter* p = nullptr;
        CoMarshalInterThreadInterfaceInStream(IID_ICounter, &counter, &s);
        const HRESULT hr = CoGetInterfaceAndReleaseStream(s, IID_ICounter, reinterpret_cast<void**>(&p));
        const bool self = hr == S_OK && p == static_cast<ICounter*>(&counter);
        if (p) p->Release();
        // The first stream was consumed above, so `s` can be reused. This one is dropped without
        // being unmarshalled, and its Release has to return the object's reference.
        CoMarshalInterThreadInterfaceInStream(IID_ICounter, &counter, &s);
        s->Release();
        return self;
    }), true);
    // The releases ran on the object's own thread, so unlike above no empty run is needed before
    // the count is read.
    EXPECT_EQ(counter.refs, 1u);

    // Bad input; an interface the object lacks; one without a proxy class
    // (its stream released all the same).
    EXPECT_EQ(host.run([&] {
        IStream* s = reinterpret_cast<IStream*>(0x1);
        void* p = reinterpret_cast<void*>(0x1);
        bool ok = CoMarshalInterThreadInterfaceInStream(IID_ICounter, nullptr, &s) == E_INVALIDARG && !s;
        ok = ok && CoMarshalInterThreadInterfaceInStream(IID_ICounter, &counter, nullptr) == E_INVALIDARG;
        // Counter refuses IStream in QueryInterface, so nothing is marshalled and the out pointer
        // is cleared.
        ok = ok && CoMarshalInterThreadInterfaceInStream(IID_IStream, &counter, &s) == E_NOINTERFACE && !s;
        ok = ok && CoGetInterfaceAndReleaseStream(nullptr, IID_ICounter, &p) == E_INVALIDARG && !p;
        CoMarshalInterThreadInterfaceInStream(IID_ICounter, &counter, &s);
        // The null out pointer is refused, yet the stream is consumed. The count of 1 checked
        // further down would be 2 if its reference had been kept.
        ok = ok && CoGetInterfaceAndReleaseStream(s, IID_ICounter, nullptr) == E_INVALIDARG;
        return ok;
    }), true);
    stream = host.run([&] {
        IStream* s = nullptr;
        CoMarshalInterThreadInterfaceInStream(IID_ICounter, &counter, &s);
        return s;
    });
    EXPECT_EQ(worker.run([&] {
        void* p = reinterpret_cast<void*>(0x1);
        return CoGetInterfaceAndReleaseStream(stream, IID_IUnproxied, &p) == E_NOINTERFACE && !p;
    }), true);
    // The worker's failed unmarshalling posts the release to the host; the empty run waits until
    // it has been served.
    host.run([] {});
    EXPECT_EQ(counter.refs, 1u);

    // Outside an apartment.
    std::thread outside([&] {
        // A new thread that has not called CoInitializeEx has no apartment to marshal from.
        IStream* s = nullptr;
        EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_ICounter, &counter, &s), CO_E_NOTINITIALIZED);
    });
    outside.join();
}

TEST(MessageFilter, CalleeFilterJudgesCallsAndCallerFilterRetriesThem)
{
    timekeep::ManualClock clock;
    StaThread host, worker;
    Counter counter;
    RecordingFilter hostFilter, workerFilter;
    const DWORD cookie = registerIn(host, &counter);
    host.run([&] { CoRegisterMessageFilter(&hostFilter, nullptr); });
    // Fetched before the host's filter begins to refuse, because fetching calls QueryInterface on
    // the host and the filter judges that call too.
    ICounter* proxy = worker.run([&] { return fetch(cookie); });
    ASSERT_NE(proxy, nullptr);

    // Rejected without a filter on the worker: fails at once.
    hostFilter.incoming = [](DWORD, DWORD) { return SERVERCALL_REJECTED; };
    EXPECT_EQ(worker.run([&] {
        LONG total = 0;
        return proxy->Add(1, &total);
    }), RPC_E_CALL_REJECTED);
    EXPECT_EQ(counter.calls, 0);

    // Busy twice, then handled: the worker's filter retries at once.
    int busy = 2;
    // With `busy` at 2 the answers are RETRYLATER for 2 and for 1, then ISHANDLED for 0, so the
    // call gets through at the third attempt.
    hostFilter.incoming = [&](DWORD, DWORD) {
        return busy-- > 0 ? SERVERCALL_RETRYLATER : SERVERCALL_ISHANDLED;
    };
    workerFilter.retry = [](DWORD, DWORD) { return DWORD(0); };
    // A non-null dummy, so that null afterwards shows that the call reported there was no earlier
    // filter.
    IMessageFilter* before = reinterpret_cast<IMessageFilter*>(0x1);
    EXPECT_EQ(worker.run([&] { return CoRegisterMessageFilter(&workerFilter, &before); }), S_OK);
    EXPECT_EQ(before, nullptr);
    // One reference of the test and one held by the registration, which goes back when the filter
    // is replaced by null at the end.
    EXPECT_EQ(workerFilter.refs, 2u);
    LONG total = 0;
    EXPECT_EQ(worker.run([&] { return proxy->Add(4, &total); }), S_OK);
    EXPECT_EQ(total, 4);
    std::vector<DWORD> retried;
    // The entries marked 'R' are the questions put to the caller's filter. There is one for each
    // RETRYLATER and none for the attempt that was handled.
    for (const auto& a : workerFilter.asked())
        if (a.what == 'R') retried.push_back(a.type);
    EXPECT_EQ(retried, (std::vector<DWORD>{SERVERCALL_RETRYLATER, SERVERCALL_RETRYLATER}));
    const auto hostAsked = hostFilter.asked();
    ASSERT_FALSE(hostAsked.empty());
    // The host was not waiting on a call of its own, so the last call reached it as a plain
    // top-level one.
    EXPECT_EQ(hostAsked.back().type, CALLTYPE_TOPLEVEL);

    // The filter answering -1 cancels a rejected call.
    hostFilter.incoming = [](DWORD, DWORD) { return SERVERCALL_RETRYLATER; };
    workerFilter.retry = [](DWORD, DWORD) { return DWORD(-1); };
    EXPECT_EQ(worker.run([&] { return proxy->Add(1, &total); }), RPC_E_CALL_REJECTED);
    // Still the one Add that was handled; the refused and cancelled attempts did not reach the
    // object.
    EXPECT_EQ(counter.calls, 1);

    // The filters and the counter are declared after the threads and so are destroyed before them.
    // Both registrations and the cookie must be withdrawn here, each on the thread that it belongs
    // to.
    worker.run([&] {
        proxy->Release();
        CoRegisterMessageFilter(nullptr, nullptr);
    });
    host.run([&] {
        CoRegisterMessageFilter(nullptr, nullptr);
        git()->RevokeInterfaceFromGlobal(cookie);
    });
    EXPECT_EQ(workerFilter.refs, 1u);
    EXPECT_EQ(hostFilter.refs, 1u);
}

TEST(MessageFilter, CallThatArrivesWhileTheThreadWaitsIsTopLevelCallPending)
{
    StaThread host, worker;
    Counter onHost, onWorker;
    RecordingFilter workerFilter;
    const DWORD hostCookie = registerIn(host, &onHost);
    const DWORD workerCookie = registerIn(worker, &onWorker);
    // Only the worker has a filter. What it records therefore comes from the calls that the host
    // makes back into the worker.
    worker.run([&] { CoRegisterMessageFilter(&workerFilter, nullptr); });
    // The host's method calls back into the worker, which waits for it.
    onHost.onPoke = [&] {
        HRESULT fetched = S_OK;
        // The fetch must happen inside the method: it runs on the host, and the proxy for the
        // worker's object has to belong to the host's apartment.
        ICounter* back = fetch(workerCookie, &fetched);
        // The fetch's own error is passed on, so a refusal of its QueryInterface is what the
        // worker sees as Poke's result.
        if (!back) return fetched;
        LONG total = 0;
        const HRESULT hr = back->Add(7, &total);
        back->Release();
        return hr;
    };
    // The calls go from worker to host and back to worker. The worker serves the nested Add while
    // it waits for Poke; if it did not, the two threads would wait for each other.
    EXPECT_EQ(worker.run([&] {
        ICounter* p = fetch(hostCookie);
        const HRESULT hr = p ? p->Poke() : E_FAIL;
        if (p) p->Release();
        return hr;
    }), S_OK);
    EXPECT_EQ(onWorker.lastThread, worker.id());
    std::vector<DWORD> types;
    // The entries marked 'H' are the incoming calls judged by the filter. They arrive while the
    // worker's Poke is outstanding, which gives them the pending type.
    for (const auto& a : workerFilter.asked())
        if (a.what == 'H') types.push_back(a.type);
    // The fetch's QueryInterface, then Add.
    EXPECT_EQ(types, (std::vector<DWORD>{CALLTYPE_TOPLEVEL_CALLPENDING, CALLTYPE_TOPLEVEL_CALLPENDING}));

    // Refused by the worker's filter, the nested calls fail on the host.
    workerFilter.incoming = [](DWORD type, DWORD) {
        return type == CALLTYPE_TOPLEVEL_CALLPENDING ? SERVERCALL_REJECTED : SERVERCALL_ISHANDLED;
    };
    // The nested fetch is refused first, so `back` is null and Add is not tried. The error then
    // travels through Poke's result to the worker.
    EXPECT_EQ(worker.run([&] {
        ICounter* p = fetch(hostCookie);
        const HRESULT hr = p ? p->Poke() : E_FAIL;
        if (p) p->Release();
        return hr;
    }), RPC_E_CALL_REJECTED);
    // The single call is the Add of the first round.
    EXPECT_EQ(onWorker.calls, 1);

    worker.run([&] {
        CoRegisterMessageFilter(nullptr, nullptr);
        git()->RevokeInterfaceFromGlobal(workerCookie);
    });
    host.run([&] { git()->RevokeInterfaceFromGlobal(hostCookie); });
}

TEST(MessageFilter, MessagePendingWhileWaitingMayCancelTheCall)
{
    StaThread host, worker;
    Counter counter;
    RecordingFilter workerFilter;
    workerFilter.pending = [](DWORD, DWORD) { return PENDINGMSG_CANCELCALL; };
    const DWORD cookie = registerIn(host, &counter);
    ICounter* proxy = worker.run([&] {
        CoRegisterMessageFilter(&workerFilter, nullptr);
        return fetch(cookie);
    });
    ASSERT_NE(proxy, nullptr);
    // The host is busy, so the call waits; a message for the worker comes in.
    std::promise<void> release;
    // A shared future can be copied into the lambda, so the posted work has its own hold on the
    // state it waits for.
    std::shared_future<void> released = release.get_future().share();
    host.post([released] { released.wait_for(std::chrono::seconds(10)); });
    std::promise<HRESULT> result;
    // Posted rather than run, because the test's thread must go on and send a message while the
    // worker is blocked in the call.
    worker.post([&] {
        LONG total = 0;
        result.set_value(proxy->Add(1, &total));
    });
    win::PostThreadMessage(worker.id(), win::WM_APP + 1, 0, 0);
    auto outcome = result.get_future();
    // The outcome has to arrive while the host is still blocked. The bounded wait makes a call
    // that was not cancelled fail the test here instead of hanging in get().
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(outcome.get(), RPC_E_CALL_CANCELED);
    // Given only after the result is known, which shows that the cancellation did not depend on
    // the host becoming free.
    release.set_value();
    // The empty run queues behind everything posted earlier. Had the cancelled call been left in
    // the host's queue, it would have run by now and shown up in the count.
    host.run([] {});
    EXPECT_EQ(counter.calls, 0);  // withdrawn before the host saw it
    bool askedPending = false;
    // The entries marked 'M' are the questions about messages that arrive during a call. The type
    // is top-level because the worker was not itself serving a call.
    for (const auto& a : workerFilter.asked())
        askedPending = askedPending || (a.what == 'M' && a.type == PENDINGTYPE_TOPLEVEL);
    EXPECT_TRUE(askedPending);
    worker.run([&] {
        proxy->Release();
        CoRegisterMessageFilter(nullptr, nullptr);
    });
    host.run([&] { git()->RevokeInterfaceFromGlobal(cookie); });
}

TEST(CoWaitForMultipleHandles, ServesTheApartmentsCallsWhileItWaitsOnTheProcessClock)
{
    timekeep::ManualClock clock;
    StaThread waiter, caller;
    Counter counter;
    const DWORD cookie = registerIn(waiter, &counter);
    // This event is not signalled anywhere in the test. It takes index 0 in the waits, so a result
    // of 1 shows that the index really names the signalled handle.
    const win::HANDLE never = win::CreateEvent(true, false);
    const win::HANDLE event = win::CreateEvent(false, false);
    struct Result {
        // The starting values differ from every result expected below, so a field that was not
        // written shows up as a failure.
        HRESULT hr = E_FAIL;
        DWORD index = 99;
        double atMs = -1;
    };
    // Starts a wait on the waiter's thread and returns at once, so the test can act while it goes
    // on. The lambda outlives this call, so `done` and `timeoutMs` are captured by value; the rest
    // are locals of the test.
    auto waitOn = [&](DWORD timeoutMs) {
        auto done = std::make_shared<std::promise<Result>>();
        std::future<Result> result = done->get_future();
        waiter.post([&, done, timeoutMs] {
            const win::HANDLE handles[2] = {never, event};
            Result r;
            r.hr = CoWaitForMultipleHandles(0, timeoutMs, 2, handles, &r.index);
            r.atMs = clock.nowMs();
            done->set_value(r);
        });
        return result;
    };

    // A call into the waiting apartment runs on its thread; the event ends the wait.
    std::future<Result> first = waitOn(500);
    LONG total = 0;
    EXPECT_EQ(caller.run([&] {
        ICounter* c = fetch(cookie);
        const HRESULT hr = c ? c->Add(4, &total) : E_FAIL;
        if (c) c->Release();
        return hr;
    }), S_OK);
    EXPECT_EQ(total, 4);
    EXPECT_EQ(counter.lastThread, waiter.id());
    // Serving the call did not end the wait: it is over only when a handle is signalled or the
    // time runs out.
    EXPECT_EQ(first.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    win::SetEvent(event);
    const Result signalled = first.get();
    EXPECT_EQ(signalled.hr, S_OK);
    EXPECT_EQ(signalled.index, 1u);
    // The manual clock has not been advanced yet, so the wait ended through the event and not
    // through time.
    EXPECT_EQ(signalled.atMs, 0);

    // The time-out on the process clock.
    std::future<Result> second = waitOn(500);
    // The clock may be moved only after the waiter has started waiting. Advanced by 499 before
    // that, the wait would begin at 499 and end at 999 instead of 500.
    timekeep::Clock::instance().awaitWait(timekeep::fromMs(500));
    clock.advance(499);
    // These 20 ms are real time, given to the waiter to return early if it wrongly took 499 for
    // enough. The last millisecond then brings the clock to exactly 500.
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    clock.advance(1);
    const Result late = second.get();
    EXPECT_EQ(late.hr, RPC_S_CALLPENDING);
    EXPECT_EQ(late.atMs, 500);

    // Arguments.
    EXPECT_EQ(waiter.run([&] {
        DWORD index = 0;
        std::vector<HRESULT> out;
        // In order: no handles, no index pointer, no handle array, a flag that is not accepted,
        // and waiting for all, which is not implemented inside a single-threaded apartment.
        out.push_back(CoWaitForMultipleHandles(0, 0, 0, &never, &index));
        out.push_back(CoWaitForMultipleHandles(0, 0, 1, &never, nullptr));
        out.push_back(CoWaitForMultipleHandles(0, 0, 1, nullptr, &index));
        out.push_back(CoWaitForMultipleHandles(0x8, 0, 1, &never, &index));
        out.push_back(CoWaitForMultipleHandles(COWAIT_WAITALL, 0, 1, &never, &index));
        return out;
    }), (std::vector<HRESULT>{E_INVALIDARG, E_INVALIDARG, E_INVALIDARG, E_INVALIDARG, E_NOTIMPL}));
    // Outside an apartment: a plain wait, all of them too.
    const win::HANDLE set[2] = {win::CreateEvent(true, true), win::CreateEvent(true, true)};
    // Starts at 99, so the 0 expected below must have been written by the call. Both events are
    // created signalled, which lets the wait for all succeed with a time-out of zero.
    DWORD index = 99;
    EXPECT_EQ(CoWaitForMultipleHandles(COWAIT_WAITALL, 0, 2, set, &index), S_OK);
    EXPECT_EQ(index, 0u);
    for (win::HANDLE h : set) win::CloseHandle(h);
    // The array still holds the value of the closed handle, which is reported as E_HANDLE and not
    // waited on.
    EXPECT_EQ(CoWaitForMultipleHandles(0, 0, 1, &set[0], &index), E_HANDLE);

    caller.run([&] {});
    // Revoked on the waiter, where it was registered, before `counter` goes out of scope.
    waiter.run([&] { git()->RevokeInterfaceFromGlobal(cookie); });
    win::CloseHandle(never);
    win::CloseHandle(event);
}
