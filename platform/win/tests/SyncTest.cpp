#include "platform/win/Sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/timekeep/Clock.h"
#include "platform/win/Faults.h"
#include "platform/win/LastError.h"
#include "platform/win/Module.h"
#include "platform/win/Threads.h"
#include "platform/win/Waitable.h"
#include "platform/win/Window.h"

using timekeep::Clock;
using timekeep::ManualClock;
using namespace win;

namespace {

// Handles closed at the end of a test.
struct Handles {
    std::vector<HANDLE> all;
    HANDLE add(HANDLE h)
    {
        all.push_back(h);
        return h;
    }
    ~Handles()
    {
        for (HANDLE h : all) CloseHandle(h);
    }
};

}  // namespace

// An auto-reset event lets one wait through, a manual-reset one every wait
// until reset; a wait of 0 ms only tests.
TEST(Event, AutoAndManualReset)
{
    Handles h;
    HANDLE autoEvent = h.add(CreateEvent(false, true));
    HANDLE manual = h.add(CreateEvent(true, false));
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(autoEvent));
    EXPECT_TRUE(SetEvent(autoEvent));  // not counted
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);

    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
}

// Handles that are not open, and calls on the wrong kind of object, fail with
// ERROR_INVALID_HANDLE; bad wait lists with ERROR_INVALID_PARAMETER.
TEST(Event, HandleAndParameterErrors)
{
    HANDLE event = CreateEvent(false, false);
    HANDLE mutex = CreateMutex(false);
    EXPECT_TRUE(CloseHandle(event));
    const struct {
        const char* call;
        std::function<bool()> fails;
        DWORD error;
    } cases[] = {
        {"CloseHandle twice", [&] { return !CloseHandle(event); }, ERROR_INVALID_HANDLE},
        {"SetEvent closed", [&] { return !SetEvent(event); }, ERROR_INVALID_HANDLE},
        {"SetEvent of a mutex", [&] { return !SetEvent(mutex); }, ERROR_INVALID_HANDLE},
        {"ReleaseMutex of an event", [&] { return !ReleaseMutex(event); }, ERROR_INVALID_HANDLE},
        {"wait closed", [&] { return WaitForSingleObject(event, 0) == WAIT_FAILED; },
         ERROR_INVALID_HANDLE},
        {"wait none", [&] { return WaitForMultipleObjects(0, &mutex, 0, 0) == WAIT_FAILED; },
         ERROR_INVALID_PARAMETER},
        {"wait 65",
         [&] {
             std::vector<HANDLE> many(65, mutex);
             return WaitForMultipleObjects(65, many.data(), 0, 0) == WAIT_FAILED;
         },
         ERROR_INVALID_PARAMETER},
        {"wait all twice",
         [&] {
             HANDLE twice[2] = {mutex, mutex};
             return WaitForMultipleObjects(2, twice, 1, 0) == WAIT_FAILED;
         },
         ERROR_INVALID_PARAMETER},
        {"thread of an event", [&] { return GetThreadId(mutex) == 0; }, ERROR_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_TRUE(c.fails()) << c.call;
        EXPECT_EQ(GetLastError(), c.error) << c.call;
    }
    EXPECT_EQ(FormatMessage(ERROR_INVALID_HANDLE), "The handle is invalid.");
    CloseHandle(mutex);

    injectFailure(WinCall::CreateEvent, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(CreateEvent(true, true), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    HANDLE next = CreateEvent(true, true);
    EXPECT_NE(next, nullptr);
    CloseHandle(next);

    // Two calls pass, then one fails, then they pass again.
    injectFailure(WinCall::CreateEvent, ERROR_NOT_ENOUGH_MEMORY, 1, 2);
    HANDLE passed[2] = {CreateEvent(false, false), CreateEvent(false, false)};
    EXPECT_NE(passed[0], nullptr);
    EXPECT_NE(passed[1], nullptr);
    EXPECT_EQ(CreateEvent(false, false), nullptr);
    next = CreateEvent(false, false);
    EXPECT_NE(next, nullptr);
    for (HANDLE h : {passed[0], passed[1], next}) CloseHandle(h);
}

// On the manual clock a timed wait ends only when the clock passes its
// deadline, or at once when its object is signalled.
TEST(Wait, TimedWaitsFollowTheManualClock)
{
    ManualClock clock(50.0);
    Handles h;
    HANDLE event = h.add(CreateEvent(false, false));
    std::mutex m;
    std::vector<DWORD> results;
    auto waiter = [&](DWORD ms) {
        return CreateThread([&, ms] {
            const DWORD r = WaitForSingleObject(event, ms);
            std::lock_guard<std::mutex> lock(m);
            results.push_back(r);
            return DWORD(0);
        });
    };
    HANDLE first = h.add(waiter(500));
    Clock::instance().awaitEvent(timekeep::fromMs(550.0));  // its wait has begun
    clock.advance(499.0);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT);
    clock.advance(1.0);
    EXPECT_EQ(WaitForSingleObject(first, INFINITE), WAIT_OBJECT_0);

    HANDLE second = h.add(waiter(1000));
    Clock::instance().awaitEvent(timekeep::fromMs(1550.0));
    SetEvent(event);
    EXPECT_EQ(WaitForSingleObject(second, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(results, (std::vector<DWORD>{WAIT_TIMEOUT, WAIT_OBJECT_0}));
    EXPECT_DOUBLE_EQ(clock.nowMs(), 550.0);
}

// Waiting for any answers the first signalled object and takes it alone;
// waiting for all takes every object at once, and nothing while one is not
// signalled.
TEST(Wait, AnyAndAll)
{
    Handles h;
    HANDLE e[3] = {h.add(CreateEvent(false, false)), h.add(CreateEvent(false, true)),
                   h.add(CreateEvent(false, true))};
    EXPECT_EQ(WaitForMultipleObjects(3, e, 0, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, e, 0, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, e, 0, 0), WAIT_TIMEOUT);

    SetEvent(e[0]);
    SetEvent(e[2]);
    EXPECT_EQ(WaitForMultipleObjects(3, e, 1, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(e[0], 0), WAIT_OBJECT_0);  // still signalled: untouched
    SetEvent(e[0]);
    SetEvent(e[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, e, 1, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(3, e, 0, 0), WAIT_TIMEOUT);

    // A thread signals them one by one while another waits for all.
    HANDLE all = h.add(CreateThread([&] { return WaitForMultipleObjects(3, e, 1, INFINITE); }));
    for (HANDLE event : e) SetEvent(event);
    EXPECT_EQ(WaitForSingleObject(all, INFINITE), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeThread(all, &code);
    EXPECT_EQ(code, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(3, e, 0, 0), WAIT_TIMEOUT);
}

// Mutexes are re-entrant, released only by their owner, and abandoned when
// the owner ends holding them.
TEST(Mutex, ReentrantOwnedAndAbandoned)
{
    Handles h;
    HANDLE mutex = h.add(CreateMutex(true));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // owned twice now
    auto tryFromOtherThread = [&] {
        HANDLE t = CreateThread([&] { return WaitForSingleObject(mutex, 0); });
        WaitForSingleObject(t, INFINITE);
        DWORD code = 0;
        GetExitCodeThread(t, &code);
        CloseHandle(t);
        return code;
    };
    EXPECT_EQ(tryFromOtherThread(), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(tryFromOtherThread(), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    EXPECT_EQ(FormatMessage(ERROR_NOT_OWNER), "Attempt to release mutex not owned by caller.");
    // That thread took it and ended without releasing it.
    EXPECT_EQ(tryFromOtherThread(), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED_0);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(tryFromOtherThread(), WAIT_OBJECT_0);
    HANDLE list[2] = {h.add(CreateEvent(true, false)), mutex};
    EXPECT_EQ(WaitForMultipleObjects(2, list, 0, 0), WAIT_ABANDONED_0 + 1);
    EXPECT_TRUE(ReleaseMutex(mutex));
}

// Two threads hand a token back and forth through two auto-reset events, and
// count under a critical section and an interlocked counter: no hand-over is
// lost or doubled.
TEST(Wait, PingPongUnderThreads)
{
    Handles h;
    HANDLE ping = h.add(CreateEvent(false, false));
    HANDLE pong = h.add(CreateEvent(false, false));
    constexpr int kRounds = 2000;
    CriticalSection section;
    int guarded = 0;
    InterlockedLong counter{0};
    HANDLE other = h.add(CreateThread([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (WaitForSingleObject(ping, INFINITE) != WAIT_OBJECT_0) return DWORD(1);
            {
                std::lock_guard<CriticalSection> lock(section);
                std::lock_guard<CriticalSection> again(section);  // re-entrant
                ++guarded;
            }
            InterlockedIncrement(&counter);
            SetEvent(pong);
        }
        return DWORD(0);
    }));
    for (int i = 0; i < kRounds; ++i) {
        SetEvent(ping);
        ASSERT_EQ(WaitForSingleObject(pong, INFINITE), WAIT_OBJECT_0);
        std::lock_guard<CriticalSection> lock(section);
        ASSERT_EQ(guarded, i + 1);
    }
    EXPECT_EQ(WaitForSingleObject(other, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(counter.load(), kRounds);
    EXPECT_EQ(WaitForSingleObject(ping, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(pong, 0), WAIT_TIMEOUT);
}

TEST(Interlocked, ExchangeAnswersThePreviousValue)
{
    InterlockedLong flag{1};
    EXPECT_EQ(InterlockedExchange(&flag, 0), 1);
    EXPECT_EQ(InterlockedExchange(&flag, 0), 0);
    EXPECT_EQ(InterlockedCompareExchange(&flag, 5, 1), 0);
    EXPECT_EQ(flag.load(), 0);
    EXPECT_EQ(InterlockedCompareExchange(&flag, 5, 0), 0);
    EXPECT_EQ(flag.load(), 5);
    EXPECT_EQ(InterlockedDecrement(&flag), 4);

    // Of several threads clearing one flag, exactly one sees it set.
    InterlockedLong acquiring{1};
    InterlockedLong winners{0};
    Handles h;
    std::vector<HANDLE> threads;
    for (int i = 0; i < 4; ++i)
        threads.push_back(h.add(CreateThread([&] {
            if (InterlockedExchange(&acquiring, 0) == 1) InterlockedIncrement(&winners);
            return DWORD(0);
        })));
    WaitForMultipleObjects(4, threads.data(), 1, INFINITE);
    EXPECT_EQ(winners.load(), 1);
}

// Threads: the exit code, the id, the run-time form, and a handle closed
// before the thread ends.
TEST(Thread, ExitCodesIdsAndEarlyClose)
{
    Handles h;
    HANDLE gate = h.add(CreateEvent(true, false));
    DWORD id = 0;
    DWORD seenId = 0;
    HANDLE t = h.add(CreateThread(
        [&] {
            seenId = GetCurrentThreadId();
            WaitForSingleObject(gate, INFINITE);
            return DWORD(42);
        },
        &id));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(GetThreadId(t), id);
    EXPECT_NE(id, GetCurrentThreadId());
    SetEvent(gate);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(seenId, id);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);

    static int argument = 5;
    unsigned rtId = 0;
    const std::uintptr_t rt = _beginthreadex(
        nullptr, 0, [](void* arg) -> unsigned { return *static_cast<int*>(arg) * 3; }, &argument, 0,
        &rtId);
    ASSERT_NE(rt, 0u);
    HANDLE rtHandle = h.add(reinterpret_cast<HANDLE>(rt));
    EXPECT_EQ(WaitForSingleObject(rtHandle, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(rtHandle, &code));
    EXPECT_EQ(code, 15u);
    EXPECT_EQ(GetThreadId(rtHandle), rtId);
    EXPECT_EQ(_beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);

    // Closed while it runs: it detaches and still ends.
    HANDLE done = h.add(CreateEvent(true, false));
    HANDLE early = CreateThread([&] {
        WaitForSingleObject(gate, INFINITE);
        SetEvent(done);
        return DWORD(0);
    });
    EXPECT_TRUE(CloseHandle(early));
    EXPECT_EQ(WaitForSingleObject(done, INFINITE), WAIT_OBJECT_0);
}

namespace {
std::atomic<int> g_threadLocalsEnded{0};
struct EndCounter {
    ~EndCounter() { g_threadLocalsEnded.fetch_add(1); }
};
thread_local EndCounter t_endCounter;
}  // namespace

// A thread waited for and then closed has ended altogether: its per-thread
// destructors have run when the close returns, so that nothing of it runs
// on behind an unloading library or a process's exit.
TEST(Thread, CloseAfterTheWaitLeavesNothingRunning)
{
    for (int i = 0; i < 200; ++i) {
        const int before = g_threadLocalsEnded.load();
        HANDLE t = CreateThread([] {
            (void)&t_endCounter;
            return DWORD(0);
        });
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
        ASSERT_TRUE(CloseHandle(t));
        ASSERT_EQ(g_threadLocalsEnded.load(), before + 1) << "thread " << i;
    }
}

// A message wait ends on an object or on a message posted by another thread.
TEST(Wait, MessageWaits)
{
    Handles h;
    HANDLE event = h.add(CreateEvent(false, false));
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, 0, 0, QS_ALLINPUT), WAIT_TIMEOUT);
    const DWORD self = GetCurrentThreadId();
    HANDLE poster = h.add(CreateThread([self] {
        PostThreadMessage(self, WM_APP, 1, 0);
        return DWORD(0);
    }));
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, 0, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    MSG msg;
    EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP);
    SetEvent(event);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, 0, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, 0, 0, QS_ALLINPUT), WAIT_TIMEOUT);
    WaitForSingleObject(poster, INFINITE);
}

namespace {

// A waitable kind of another layer: a flag raised from outside the core,
// watched only while someone waits on it.
class Flag : public WaitableObject {
public:
    void raise()
    {
        auto lock = lockCore();
        _raised = true;
        notifyWaiters();
    }
    int watches = 0, unwatches = 0;  // core lock held
    std::condition_variable watched;

protected:
    bool isSignaled(DWORD) const override { return _raised; }
    bool acquire(DWORD) override
    {
        _raised = false;
        return false;
    }
    void firstWaiterArrived() override
    {
        ++watches;
        watched.notify_all();
    }
    void lastWaiterLeft() override { ++unwatches; }

private:
    bool _raised = false;
};

}  // namespace

// Another kind of waitable joins the waits beside events, with its watch
// started and stopped once per wait.
TEST(Wait, AnotherKindOfWaitable)
{
    Handles h;
    auto flag = std::make_shared<Flag>();
    HANDLE list[2] = {h.add(CreateEvent(true, false)), h.add(registerWaitable(flag))};
    EXPECT_EQ(waitableOf(list[1]), flag);
    EXPECT_EQ(WaitForMultipleObjects(2, list, 0, 0), WAIT_TIMEOUT);
    EXPECT_EQ(flag->watches, 0);  // a test does not watch

    HANDLE waiter =
        h.add(CreateThread([&] { return WaitForMultipleObjects(2, list, 0, INFINITE); }));
    {
        auto lock = WaitableObject::lockCore();
        flag->watched.wait(lock, [&] { return flag->watches == 1; });
    }
    flag->raise();
    EXPECT_EQ(WaitForSingleObject(waiter, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(waiter, &code);
    EXPECT_EQ(code, WAIT_OBJECT_0 + 1);
    auto lock = WaitableObject::lockCore();
    EXPECT_EQ(flag->watches, 1);
    EXPECT_EQ(flag->unwatches, 1);
}

// IsWow64Process, looked up by name in kernel32, answers false unless a test
// switches it on.
TEST(Module, IsWow64ProcessByName)
{
    const HMODULE k32 = GetModuleHandle("KERNEL32.DLL");
    ASSERT_NE(k32, nullptr);
    EXPECT_EQ(GetModuleHandle("kernel32"), k32);
    const auto isWow64 = reinterpret_cast<IsWow64ProcessFn>(GetProcAddress(k32, "IsWow64Process"));
    ASSERT_NE(isWow64, nullptr);
    BOOL wow64 = 1;
    EXPECT_TRUE(isWow64(GetCurrentProcess(), &wow64));
    EXPECT_FALSE(wow64);
    setWow64ForTesting(true);
    EXPECT_TRUE(isWow64(GetCurrentProcess(), &wow64));
    EXPECT_TRUE(wow64);
    setWow64ForTesting(false);

    EXPECT_EQ(GetProcAddress(k32, "IsWow128Process"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(GetModuleHandle("user32"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(FormatMessage(ERROR_PROC_NOT_FOUND), "The specified procedure could not be found.");
    EXPECT_EQ(FormatMessage(99999), "Unknown error 99999");
}

namespace {
int tableAnswer() { return 42; }
int tableOther() { return 7; }
}  // namespace

// System libraries are tables of registered functions, found in any case
// with ".dll" or without, counted by LoadLibrary and FreeLibrary; a removed
// table is not found, a library is loaded by its Name.dll.
TEST(Module, LoadLibraryFindsSystemTablesAndCountsLoads)
{
    HMODULE missing = LoadLibrary("NoSuchTable.dll");
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    {
        SystemFunction answer("TestTable", "Answer", reinterpret_cast<FARPROC>(&tableAnswer));
        const HMODULE a = LoadLibrary("testtable");
        const HMODULE b = LoadLibrary("TESTTABLE.DLL");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a, b);
        EXPECT_EQ(loadCountForTesting(a), 2);
        const auto fn = reinterpret_cast<int (*)()>(GetProcAddress(a, "Answer"));
        ASSERT_NE(fn, nullptr);
        EXPECT_EQ(fn(), 42);
        EXPECT_EQ(GetProcAddress(a, "Question"), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
        {
            SystemModuleRemovedForTesting removed("TestTable.dll");
            EXPECT_EQ(LoadLibrary("TestTable"), nullptr);
            EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
        }
        EXPECT_TRUE(FreeLibrary(a));
        EXPECT_TRUE(FreeLibrary(b));
        EXPECT_EQ(loadCountForTesting(a), 0);
        EXPECT_FALSE(FreeLibrary(a));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(LoadLibrary("TestTable"), a);
        EXPECT_TRUE(FreeLibrary(a));
    }
    {
        // A later registration hides the earlier one until it goes.
        SystemFunction first("TestTable", "Answer", reinterpret_cast<FARPROC>(&tableAnswer));
        {
            SystemFunction second("TestTable", "Answer", reinterpret_cast<FARPROC>(&tableOther));
            const HMODULE m = LoadLibrary("TestTable");
            EXPECT_EQ(reinterpret_cast<int (*)()>(GetProcAddress(m, "Answer"))(), 7);
            FreeLibrary(m);
        }
        const HMODULE m = LoadLibrary("TestTable");
        EXPECT_EQ(reinterpret_cast<int (*)()>(GetProcAddress(m, "Answer"))(), 42);
        FreeLibrary(m);
    }
    const HMODULE t = LoadLibrary("TestTable");
    ASSERT_NE(t, nullptr);  // the table stays, without the function
    EXPECT_EQ(GetProcAddress(t, "Answer"), nullptr);
    EXPECT_TRUE(FreeLibrary(t));

    // Name.dll is libName.so.
    const HMODULE lib = LoadLibrary("Win.dll");
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(loadCountForTesting(lib), 1);
    EXPECT_EQ(GetProcAddress(lib, "NoSuchSymbol"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(lib));
    EXPECT_EQ(GetProcAddress(lib, "NoSuchSymbol"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FreeLibrary(nullptr));
}

// A semaphore lets as many waits through as it has counts, refuses releases
// past its maximum without changing, and wakes a waiter on the manual clock.
TEST(Semaphore, CountsMaximumAndWaits)
{
    Handles h;
    EXPECT_EQ(CreateSemaphore(2, 1), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateSemaphore(0, 0), nullptr);
    EXPECT_EQ(CreateSemaphore(-1, 3), nullptr);

    HANDLE s = h.add(CreateSemaphore(1, 3));
    ASSERT_NE(s, nullptr);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 1);
    EXPECT_FALSE(ReleaseSemaphore(s, 1));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_FALSE(ReleaseSemaphore(s, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0) << i;
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    HANDLE event = h.add(CreateEvent(false, false));
    EXPECT_FALSE(ReleaseSemaphore(event, 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // One release of 30000 lets every one of several waiters through.
    HANDLE stop = h.add(CreateSemaphore(0, 32000));
    ManualClock clock(0.0);
    std::vector<HANDLE> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.push_back(h.add(CreateThread([&] {
            const HANDLE both[2] = {s, stop};
            return WaitForMultipleObjects(2, both, 0, 2000);
        })));
    EXPECT_TRUE(ReleaseSemaphore(stop, 30000, &previous));
    EXPECT_EQ(previous, 0);
    for (HANDLE t : waiters) {
        EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
        DWORD code = 0;
        GetExitCodeThread(t, &code);
        EXPECT_EQ(code, WAIT_OBJECT_0 + 1);
    }
    EXPECT_FALSE(ReleaseSemaphore(stop, 2004));  // 29997 left

    // Sleep ends when the clock passes its time.
    HANDLE sleeper = h.add(CreateThread([] {
        Sleep(50);
        return DWORD(7);
    }));
    Clock::instance().awaitEvent(timekeep::fromMs(50.0));
    EXPECT_EQ(WaitForSingleObject(sleeper, 0), WAIT_TIMEOUT);
    clock.advance(50.0);
    EXPECT_EQ(WaitForSingleObject(sleeper, INFINITE), WAIT_OBJECT_0);
}

// A change of an object hands it to its waiters in the order they came, and
// only to those it lets through: an auto-reset event set once ends one wait,
// a release of two ends two, a wait for all is passed over while one of its
// objects is missing, and the others wait on.
TEST(Wait, ChangesHandObjectsToWaitersInTheirOrder)
{
    ManualClock clock(0.0);
    Handles h;
    HANDLE event = h.add(CreateEvent(false, false));
    HANDLE other = h.add(CreateEvent(false, false));
    HANDLE semaphore = h.add(CreateSemaphore(0, 5));
    // Waiter i waits until 1000 + i ms: its clock event tells that its wait has begun.
    auto waiter = [&](int i, std::vector<HANDLE> on, bool all) {
        HANDLE t = h.add(CreateThread([i, on, all] {
            return WaitForMultipleObjects(DWORD(on.size()), on.data(), all, DWORD(1000 + i));
        }));
        Clock::instance().awaitEvent(timekeep::fromMs(1000.0 + i));
        return t;
    };
    auto code = [](HANDLE t) {
        DWORD c = 1;
        GetExitCodeThread(t, &c);
        return c;
    };
    HANDLE both = waiter(0, {event, other}, true);
    HANDLE first = waiter(1, {other, event}, false);
    HANDLE second = waiter(2, {event}, false);
    SetEvent(event);  // the wait for both cannot take it: the next one does
    HANDLE ones[2] = {first, second};
    EXPECT_EQ(WaitForMultipleObjects(2, ones, 0, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
    SetEvent(event);
    EXPECT_EQ(WaitForMultipleObjects(2, ones, 1, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(code(first), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(code(second), WAIT_OBJECT_0);
    SetEvent(other);
    EXPECT_EQ(WaitForSingleObject(both, 0), WAIT_TIMEOUT);
    SetEvent(event);
    EXPECT_EQ(WaitForSingleObject(both, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(code(both), WAIT_OBJECT_0);
    const HANDLE taken[2] = {event, other};
    EXPECT_EQ(WaitForMultipleObjects(2, taken, 0, 0), WAIT_TIMEOUT);

    std::vector<HANDLE> counted;
    for (int i = 3; i < 6; ++i) counted.push_back(waiter(i, {semaphore}, false));
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 2));
    clock.advance(1005.0);  // every deadline: the last one ends without a count
    EXPECT_EQ(WaitForMultipleObjects(3, counted.data(), 1, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(code(counted[0]), WAIT_OBJECT_0);
    EXPECT_EQ(code(counted[1]), WAIT_OBJECT_0);
    EXPECT_EQ(code(counted[2]), WAIT_TIMEOUT);
}

// On the real clock too a timed wait ends at its deadline, or when its object
// comes from another thread.
TEST(Wait, RealClockTimedWaits)
{
    Handles h;
    HANDLE event = h.add(CreateEvent(false, false));
    EXPECT_EQ(WaitForSingleObject(event, 5), WAIT_TIMEOUT);
    HANDLE setter = h.add(CreateThread([&] { return DWORD(SetEvent(event)); }));
    EXPECT_EQ(WaitForSingleObject(event, 60000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(setter, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

// A wait on an event alone and waits of the core on the same event share its
// sets: an auto-reset event set once ends one of the two waits, however they
// meet; a manual-reset one ends both and stays set.
TEST(Wait, LoneAndCoreWaitsShareOneEvent)
{
    Handles h;
    HANDLE event = h.add(CreateEvent(false, false));
    HANDLE other = h.add(CreateEvent(false, false));
    HANDLE ended = h.add(CreateEvent(false, false));
    constexpr int kRounds = 300;
    InterlockedLong passed{0};
    std::atomic<bool> stop{false};
    auto waits = [&](bool alone) {
        return CreateThread([&, alone] {
            const HANDLE both[2] = {other, event};
            for (int i = 0; i < kRounds && !stop.load(); ++i) {
                const DWORD r = alone ? WaitForSingleObject(event, 60000)
                                      : WaitForMultipleObjects(2, both, 0, 60000);
                if (r != (alone ? WAIT_OBJECT_0 : WAIT_OBJECT_0 + 1)) return DWORD(1);
                InterlockedIncrement(&passed);
                SetEvent(ended);
            }
            return DWORD(0);
        });
    };
    HANDLE threads[2] = {h.add(waits(true)), h.add(waits(false))};
    int sets = 0;
    for (; sets < 2 * kRounds; ++sets) {
        SetEvent(event);
        if (WaitForSingleObject(ended, 60000) != WAIT_OBJECT_0 || passed.load() != sets + 1) break;
    }
    EXPECT_EQ(sets, 2 * kRounds) << "one set, one wait: " << passed.load() << " passed";
    if (sets < 2 * kRounds) {
        // The waits left are ended one by one.
        stop = true;
        while (WaitForMultipleObjects(2, threads, 1, 0) == WAIT_TIMEOUT) {
            SetEvent(event);
            WaitForSingleObject(ended, 1000);
        }
    }
    ASSERT_EQ(WaitForMultipleObjects(2, threads, 1, 60000), WAIT_OBJECT_0);
    for (HANDLE t : threads) {
        DWORD code = 1;
        GetExitCodeThread(t, &code);
        EXPECT_EQ(code, 0u);
    }
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

    HANDLE manual = h.add(CreateEvent(true, false));
    HANDLE both[2] = {
        h.add(CreateThread([&] { return WaitForSingleObject(manual, 60000); })),
        h.add(CreateThread([&] {
            const HANDLE list[2] = {other, manual};
            return WaitForMultipleObjects(2, list, 0, 60000);
        })),
    };
    EXPECT_TRUE(SetEvent(manual));
    ASSERT_EQ(WaitForMultipleObjects(2, both, 1, 60000), WAIT_OBJECT_0);
    DWORD codes[2] = {1, 1};
    for (int i = 0; i < 2; ++i) GetExitCodeThread(both[i], &codes[i]);
    EXPECT_EQ(codes[0], WAIT_OBJECT_0);
    EXPECT_EQ(codes[1], WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
}

// A handle closed after its event was used, by this thread or another, is
// closed for every thread: its calls fail, and the object's other waits go on.
TEST(Event, CallsOnAHandleClosedAfterUseFail)
{
    for (const bool closedElsewhere : {false, true}) {
        SCOPED_TRACE(closedElsewhere ? "closed by another thread" : "closed here");
        HANDLE event = CreateEvent(false, false);
        EXPECT_TRUE(SetEvent(event));
        EXPECT_TRUE(ResetEvent(event));
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        if (closedElsewhere) {
            HANDLE closer = CreateThread([&] {
                SetEvent(event);
                return DWORD(CloseHandle(event));
            });
            ASSERT_EQ(WaitForSingleObject(closer, 60000), WAIT_OBJECT_0);
            DWORD code = 0;
            GetExitCodeThread(closer, &code);
            EXPECT_EQ(code, 1u);
            CloseHandle(closer);
        } else {
            EXPECT_TRUE(CloseHandle(event));
        }
        const struct {
            const char* call;
            std::function<bool()> fails;
        } cases[] = {
            {"SetEvent", [&] { return !SetEvent(event); }},
            {"ResetEvent", [&] { return !ResetEvent(event); }},
            {"wait", [&] { return WaitForSingleObject(event, 0) == WAIT_FAILED; }},
        };
        for (const auto& c : cases) {
            SetLastError(0);
            EXPECT_TRUE(c.fails()) << c.call;
            EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << c.call;
        }
    }
}
