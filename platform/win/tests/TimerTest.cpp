#include <gtest/gtest.h>

#include <vector>

#include "platform/timekeep/Clock.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"
#include "testing/WinTestSupport.h"

using testsupport::RecordingWindow;
using timekeep::ManualClock;
using namespace win;

namespace {

// The WM_TIMER ids a pump dispatches to the window, with the clock time seen.
struct TimerLog {
    std::vector<std::pair<WPARAM, double>> ticks;
    RecordingWindow window{[this](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_TIMER) ticks.emplace_back(wParam, timekeep::Clock::instance().nowMs());
        return 0;
    }};
    std::vector<std::pair<WPARAM, double>> pump()
    {
        ticks.clear();
        pumpMessages();
        return ticks;
    }
};

using Ticks = std::vector<std::pair<WPARAM, double>>;

}  // namespace

// A periodic timer falls due at its arming time plus whole periods, on the
// manual clock; falling due again before its WM_TIMER was taken still gives
// one message; posted messages come first.
TEST(WindowTimer, PeriodicOnTheManualClock)
{
    ManualClock clock(1000.0);
    TimerLog log;
    const HWND hwnd = log.window.hwnd();
    EXPECT_EQ(SetTimer(hwnd, 7, 100), 7u);
    clock.advance(99.0);
    EXPECT_TRUE(log.pump().empty());
    clock.advance(1.0);
    EXPECT_EQ(log.pump(), (Ticks{{7, 1100.0}}));
    clock.advance(250.0);  // due at 1200 and 1300: one message
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, hwnd, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(log.pump(), (Ticks{{7, 1350.0}}));
    clock.advance(50.0);  // 1400
    PostMessage(hwnd, WM_APP, 0, 0);
    log.window.clear();
    pumpMessages();
    EXPECT_EQ(log.window.received(), (std::vector<UINT>{WM_APP, WM_TIMER}));
    EXPECT_EQ(GetTickCount(), 1400u);

    EXPECT_TRUE(KillTimer(hwnd, 7));
    clock.advance(1000.0);
    EXPECT_TRUE(log.pump().empty());
    EXPECT_FALSE(KillTimer(hwnd, 7));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Timers that fell due are taken in the order they fell due; killing one drops
// its WM_TIMER not yet taken; re-arming restarts the period from now; periods
// below 10 ms are 10 ms.
TEST(WindowTimer, OrderKillAndReArm)
{
    ManualClock clock;
    TimerLog log;
    const HWND hwnd = log.window.hwnd();
    SetTimer(hwnd, 1, 30);
    SetTimer(hwnd, 2, 20);
    SetTimer(hwnd, 3, 25);
    clock.advance(30.0);
    EXPECT_EQ(log.pump(), (Ticks{{2, 30.0}, {3, 30.0}, {1, 30.0}}));

    clock.advance(30.0);  // 60: all three due again
    KillTimer(hwnd, 3);
    EXPECT_EQ(log.pump(), (Ticks{{2, 60.0}, {1, 60.0}}));
    KillTimer(hwnd, 1);
    KillTimer(hwnd, 2);

    SetTimer(hwnd, 4, 100);  // due at 160
    clock.advance(60.0);     // 120
    SetTimer(hwnd, 4, 100);  // due at 220 now
    clock.advance(90.0);     // 210
    EXPECT_TRUE(log.pump().empty());
    clock.advance(10.0);
    EXPECT_EQ(log.pump(), (Ticks{{4, 220.0}}));
    clock.advance(150.0);  // 370: due at 320, re-armed before it was taken
    SetTimer(hwnd, 4, 100);
    EXPECT_TRUE(log.pump().empty());
    KillTimer(hwnd, 4);

    SetTimer(hwnd, 5, 1);
    clock.advance(9.0);
    EXPECT_TRUE(log.pump().empty());
    clock.advance(1.0);
    EXPECT_EQ(log.pump().size(), 1u);
    KillTimer(hwnd, 5);
}

// Another thread arms the timer of a window; its WM_TIMER wakes the window's
// thread in GetMessage. A destroyed window's timers stop.
TEST(WindowTimer, ArmedFromAnotherThread)
{
    ManualClock clock;
    HANDLE ready = CreateEvent(false, false);
    HANDLE ticked = CreateEvent(false, false);
    HWND hwnd = nullptr;
    HANDLE owner = CreateThread([&] {
        int ticks = 0;
        RecordingWindow window([&](UINT message, WPARAM, LPARAM) -> LRESULT {
            if (message == WM_TIMER && ++ticks <= 2) SetEvent(ticked);
            if (message == WM_TIMER && ticks == 2) PostQuitMessage(0);
            return 0;
        });
        hwnd = window.hwnd();
        SetEvent(ready);
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
        return DWORD(ticks);
    });
    WaitForSingleObject(ready, INFINITE);
    EXPECT_EQ(SetTimer(hwnd, 9, 500), 9u);
    clock.advance(500.0);
    EXPECT_EQ(WaitForSingleObject(ticked, INFINITE), WAIT_OBJECT_0);
    clock.advance(500.0);
    EXPECT_EQ(WaitForSingleObject(ticked, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(owner, INFINITE), WAIT_OBJECT_0);
    DWORD ticks = 0;
    GetExitCodeThread(owner, &ticks);
    EXPECT_EQ(ticks, 2u);
    EXPECT_FALSE(IsWindow(hwnd));
    clock.advance(5000.0);  // the timer went with the window: nothing runs
    EXPECT_FALSE(KillTimer(hwnd, 9));
    for (HANDLE h : {ready, ticked, owner}) CloseHandle(h);
}

namespace {
std::vector<std::pair<UINT_PTR, DWORD>> g_threadTimerTicks;
void recordThreadTimer(HWND hwnd, UINT message, UINT_PTR id, DWORD tick)
{
    EXPECT_EQ(hwnd, nullptr);
    EXPECT_EQ(message, WM_TIMER);
    g_threadTimerTicks.emplace_back(id, tick);
}
}  // namespace

// A timer without window calls its procedure from the arming thread's
// dispatch; re-arming by its id restarts it, killing it stops it.
TEST(ThreadTimer, ProcedureOnTheArmingThread)
{
    ManualClock clock(0.0);
    g_threadTimerTicks.clear();
    const UINT_PTR id = SetTimer(nullptr, 0, 60000, &recordThreadTimer);
    ASSERT_NE(id, 0u);
    const UINT_PTR other = SetTimer(nullptr, 0, 100, &recordThreadTimer);
    EXPECT_NE(other, id);
    EXPECT_TRUE(KillTimer(nullptr, other));
    clock.advance(59999.0);
    pumpMessages();
    EXPECT_TRUE(g_threadTimerTicks.empty());
    clock.advance(1.0);
    pumpMessages();
    EXPECT_EQ(g_threadTimerTicks, (std::vector<std::pair<UINT_PTR, DWORD>>{{id, 60000u}}));
    clock.advance(30000.0);
    EXPECT_EQ(SetTimer(nullptr, id, 60000, &recordThreadTimer), id);
    clock.advance(59999.0);
    pumpMessages();
    EXPECT_EQ(g_threadTimerTicks.size(), 1u);
    clock.advance(1.0);
    pumpMessages();
    EXPECT_EQ(g_threadTimerTicks.size(), 2u);

    BOOL otherThreadKill = 1;
    const HANDLE t = CreateThread([&]() -> DWORD {
        otherThreadKill = KillTimer(nullptr, id);
        return 0;
    });
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    EXPECT_EQ(otherThreadKill, 0u);  // another thread's timers are not its own

    EXPECT_TRUE(KillTimer(nullptr, id));
    clock.advance(120000.0);
    pumpMessages();
    EXPECT_EQ(g_threadTimerTicks.size(), 2u);
    EXPECT_FALSE(KillTimer(nullptr, id));
}
