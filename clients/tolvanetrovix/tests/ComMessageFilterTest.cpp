// The plug-in threads' message filter, alone and between a busy host thread
// and a worker, on the manual clock.

#include <gtest/gtest.h>

#include <future>

#include "clients/tolvanetrovix/ComMessageFilter.h"
#include "clients/tolvanetrovix/HostInterfaces.h"
#include "clients/tolvanetrovix/tests/FakeHost.h"
#include "platform/mfc/Gui.h"
#include "platform/mfc/WinUser.h"
#include "platform/timekeep/Clock.h"
#include "testing/ComTestSupport.h"

using testsupport::RecordingFilter;
using testsupport::StaThread;

namespace {

// The filter installed on the calling thread.
IMessageFilter* currentFilter()
{
    IMessageFilter* current = nullptr;
    // COM has no plain getter for the filter: registering null hands back the current one, and the
    // next line reinstates it.
    CoRegisterMessageFilter(nullptr, &current);
    CoRegisterMessageFilter(current, nullptr);
    // Gives up the reference received from the swap. The returned pointer is therefore borrowed
    // and good only while that filter stays installed.
    if (current) current->Release();
    return current;
}

// The lock guards against the responder, which runs on the thread that asks. Answers are used up
// from the front.
struct Box {
    std::mutex m;
    std::vector<mfc::MessageBoxRequest> asked;
    std::vector<int> answers;  // in turn
};

}  // namespace

TEST(ComMessageFilter, AnswersAsTheThreadsFilter)
{
    // The count starts at 0: AddRef makes it 1, QueryInterface 2, and the two Release calls bring
    // it to 1 and then 0.
    auto* f = new CComMessageFilter;
    f->AddRef();
    IUnknown* unknown = nullptr;
    EXPECT_EQ(f->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(f));
    // Starts non-null so that the check below proves that a refused query clears it.
    void* other = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(f->QueryInterface(IID_HostSettingsStore, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(f->QueryInterface(IID_IMessageFilter, nullptr), E_INVALIDARG);
    EXPECT_EQ(f->Release(), 1u);

    // A call that arrives while the thread waits for its own outgoing call is put off; the plain
    // top-level call after it is let in.
    EXPECT_EQ(f->HandleInComingCall(CALLTYPE_TOPLEVEL_CALLPENDING, nullptr, 0, nullptr),
              SERVERCALL_RETRYLATER);
    EXPECT_EQ(f->HandleInComingCall(CALLTYPE_TOPLEVEL, nullptr, 0, nullptr), SERVERCALL_ISHANDLED);
    EXPECT_EQ(f->MessagePending(nullptr, 0, PENDINGTYPE_TOPLEVEL), PENDINGMSG_WAITDEFPROCESS);
    EXPECT_EQ(f->RetryRejectedCall(nullptr, 0, SERVERCALL_REJECTED), DWORD(-1));
    // One millisecond short of the 30 s at which the user is asked. An answer of 100 or more tells
    // COM to retry after that many milliseconds, whereas -1 gives the call up.
    EXPECT_EQ(f->RetryRejectedCall(nullptr, 29999, SERVERCALL_RETRYLATER), 200u);
    EXPECT_EQ(f->Release(), 0u);
}

TEST(ComMessageFilter, ScopesInstallInTurnAndUnwindInOrder)
{
    // A message filter belongs to one single-threaded apartment, so the test needs a thread of its
    // own kind.
    StaThread t;
    t.run([] {
        RecordingFilter base;
        // Answers that the plug-in's filter does not give by itself for these calls, so seeing
        // them proves that the call was passed on.
        base.incoming = [](DWORD, DWORD) { return SERVERCALL_REJECTED; };
        base.retry = [](DWORD, DWORD) { return DWORD(1234); };
        CoRegisterMessageFilter(&base, nullptr);
        {
            CComMessageFilter::Scope outer;
            IMessageFilter* a = currentFilter();
            EXPECT_NE(a, &base);
            {
                CComMessageFilter::Scope inner;
                IMessageFilter* b = currentFilter();
                EXPECT_NE(b, a);
                // The inner filter passes on to the outer, which passes on to
                // the first one.
                EXPECT_EQ(b->HandleInComingCall(CALLTYPE_TOPLEVEL, nullptr, 0, nullptr),
                          SERVERCALL_REJECTED);
                EXPECT_EQ(b->RetryRejectedCall(nullptr, 10, SERVERCALL_REJECTED), 1234u);
            }
            EXPECT_EQ(currentFilter(), a);
        }
        EXPECT_EQ(currentFilter(), &base);
        EXPECT_EQ(base.refs, 2u);  // its own and the apartment's
        CoRegisterMessageFilter(nullptr, nullptr);
        EXPECT_EQ(base.refs, 1u);
    });
}

namespace {

// A worker with the plug-in's filter calls the store of a host whose filter
// says busy; the test moves the manual clock through the worker's retries.
struct BusyHost : ::testing::Test {
    timekeep::ManualClock clock;
    tvptest::CallLog log;
    tvptest::FakeSettingsStore store{log};
    RecordingFilter hostFilter;
    Box box;
    StaThread host, worker;
    DWORD cookie = 0;
    // Belongs to the worker's apartment: used and released on that thread alone.
    HostSettingsStore* proxy = nullptr;
    std::promise<HRESULT> result;

    void SetUp() override
    {
        mfc::setMessageBoxResponder([this](const mfc::MessageBoxRequest& r) {
            std::lock_guard<std::mutex> lock(box.m);
            box.asked.push_back(r);
            // With no answer left the box is cancelled, so an unexpected question ends the call
            // instead of retrying for ever.
            const int answer = box.answers.empty() ? win::IDCANCEL : box.answers.front();
            if (!box.answers.empty()) box.answers.erase(box.answers.begin());
            return answer;
        });
        // Registered on the host's thread, so that calls through the proxy are carried there and
        // meet hostFilter first.
        cookie = host.run([this] {
            CoRegisterMessageFilter(&hostFilter, nullptr);
            DWORD c = 0;
            testsupport::globalTable()->RegisterInterfaceInGlobal(&store, IID_HostSettingsStore, &c);
            return c;
        });
        proxy = worker.run([this] {
            void* p = nullptr;
            testsupport::globalTable()->GetInterfaceFromGlobal(cookie, IID_HostSettingsStore, &p);
            return static_cast<HostSettingsStore*>(p);
        });
        ASSERT_NE(proxy, nullptr);
    }
    void TearDown() override
    {
        // The proxy goes first, on its own thread, then the host's registration and filter. The
        // responder is cleared last, as it captures this fixture.
        worker.run([this] {
            if (proxy) proxy->Release();
        });
        host.run([this] {
            testsupport::globalTable()->RevokeInterfaceFromGlobal(cookie);
            CoRegisterMessageFilter(nullptr, nullptr);
        });
        mfc::setMessageBoxResponder({});
    }
    // Starts the worker's call under its filter.
    void startCall()
    {
        // Posted rather than run: the call blocks until the test moves the clock, so waiting for
        // it here would deadlock.
        worker.post([this] {
            CComMessageFilter::Scope filter;
            BSTR section = com::toBstr("S"), key = com::toBstr("K");
            result.set_value(proxy->SetInt(section, key, 5));
            SysFreeString(section);
            SysFreeString(key);
        });
    }
    // Once the worker waits for `dueMs`, the clock goes there.
    void advanceWhenWaitingUntil(double dueMs)
    {
        // The clock may move only once the worker is waiting, or the step could come before the
        // wait it should end. The 10 s limit is real time.
        ASSERT_TRUE(timekeep::Clock::instance().awaitWaitFor(timekeep::fromMs(dueMs),
                                                             std::chrono::seconds(10)))
            << dueMs;
        // The due time is absolute: with the clock at 200, a due time of 400 advances it by 200.
        clock.advance(dueMs - clock.nowMs());
    }
    // A promise gives its future once, so a test may call this once. E_ABORT marks a call that
    // never returned.
    HRESULT outcome()
    {
        auto f = result.get_future();
        if (f.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return E_ABORT;
        return f.get();
    }
};

}  // namespace

TEST_F(BusyHost, WorkerRetriesEvery200MsWithoutABoxWhileTheHostIsBusyFor500Ms)
{
    hostFilter.incoming = [this](DWORD, DWORD) {
        return clock.nowMs() < 500 ? SERVERCALL_RETRYLATER : SERVERCALL_ISHANDLED;
    };
    startCall();
    // The attempts at 0, 200 and 400 ms are refused, being under 500; the one at 600 goes through.
    for (double due : {200.0, 400.0, 600.0}) advanceWhenWaitingUntil(due);
    EXPECT_EQ(outcome(), S_OK);
    EXPECT_EQ(log.all(), std::vector<std::string>{"SetInt S/K=5"});
    EXPECT_EQ(hostFilter.asked().size(), 5u);  // the fetch, three times busy, then the call
    EXPECT_TRUE(box.asked.empty());
}

TEST_F(BusyHost, PastThirtySecondsTheUserIsAskedAndCancelFailsTheCall)
{
    hostFilter.incoming = [](DWORD, DWORD) { return SERVERCALL_RETRYLATER; };
    // Retry at 30000 ms buys one more 200 ms wait, and the refusal at 30200 brings the second box,
    // which is cancelled.
    box.answers = {win::IDRETRY, win::IDCANCEL};
    startCall();
    advanceWhenWaitingUntil(200);
    clock.advance(29800);  // the retry at 30000 ms asks
    advanceWhenWaitingUntil(30200);
    // What COM returns to the caller once the filter has given the call up.
    EXPECT_EQ(outcome(), RPC_E_CALL_REJECTED);
    ASSERT_EQ(box.asked.size(), 2u);
    for (const auto& r : box.asked) {
        EXPECT_EQ(r.text, "Module cannot execute command. It is busy.");
        EXPECT_EQ(r.caption, "Server busy");
        EXPECT_EQ(r.type, win::MB_RETRYCANCEL | win::MB_ICONEXCLAMATION);
        EXPECT_EQ(r.owner, nullptr);
    }
    // The host's filter turned every attempt away before it reached the store.
    EXPECT_TRUE(log.all().empty());
}
