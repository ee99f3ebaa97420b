#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "clients/scriptbridge/MessagePump.h"
#include "clients/scriptbridge/ThreadMessageHook.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"
#include "testing/WinTestSupport.h"

using namespace win;

namespace {

constexpr UINT kHooked = WM_APP + 5;

class TestHook final : public CThreadMessageHook {
public:
    explicit TestHook(bool now = false) : CThreadMessageHook(now, GetCurrentThreadId()) {}
    ~TestHook() override
    {
        if (!keepHook) Unhook();
    }
    const UINT* GetHookedMessages() override
    {
        static const UINT list[] = {kHooked, 0};
        return list;
    }
    void OnHookedMessage(const MSG& msg) override
    {
        received.push_back(msg.lParam);
        if (unhookInside) {
            EXPECT_EQ(S_OK, Unhook());
        }
    }
    std::vector<LPARAM> received;
    bool unhookInside = false;
    bool keepHook = false;  // leaves the removal to the base
};

// Drains the calling thread's queue.
int drain()
{
    int n = 0;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ++n;
    return n;
}

// Advances the manual clock in steps until stopped.
class ClockDriver {
public:
    explicit ClockDriver(timekeep::ManualClock& clock)
        : _thread([this, &clock] {
              for (int i = 0; i < 1000000 && !_stop; ++i) {
                  clock.advance(1);
                  std::this_thread::yield();
              }
          })
    {
    }
    ~ClockDriver()
    {
        _stop = true;
        _thread.join();
    }

private:
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

}  // namespace

TEST(ThreadMessageHook, HandsListedThreadMessagesOverOnceWhenTaken)
{
    testsupport::RecordingWindow window;
    drain();
    TestHook hook;
    EXPECT_FALSE(hook.PostHookedMessage(kHooked, 0, 1));  // not hooked yet
    EXPECT_EQ(0, drain());
    ASSERT_EQ(S_OK, hook.Hook());
    EXPECT_TRUE(hook.IsHooked());
    EXPECT_EQ(E_FAIL, hook.Hook());
    EXPECT_FALSE(hook.PostHookedMessage(kHooked + 1, 0, 2));  // not in the list
    EXPECT_EQ(0, drain());

    ASSERT_TRUE(hook.PostHookedMessage(kHooked, 0, 3));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(hook.received.empty());
    ASSERT_TRUE(PostMessage(window.hwnd(), kHooked, 0, 4));  // a window message
    EXPECT_EQ(2, drain());
    EXPECT_EQ(hook.received, std::vector<LPARAM>{3});

    hook.unhookInside = true;
    ASSERT_TRUE(hook.PostHookedMessage(kHooked, 0, 5));
    ASSERT_TRUE(hook.PostHookedMessage(kHooked, 0, 6));
    EXPECT_EQ(2, drain());
    EXPECT_FALSE(hook.IsHooked());
    EXPECT_EQ(hook.received, (std::vector<LPARAM>{3, 5}));
    EXPECT_FALSE(hook.PostHookedMessage(kHooked, 0, 7));
    EXPECT_EQ(S_OK, hook.Unhook());
}

TEST(ThreadMessageHook, ARefusedRemovalLeavesAPassThrough)
{
    drain();
    TestHook later(true);
    ASSERT_TRUE(later.IsHooked());
    {
        TestHook refused(true);
        ASSERT_TRUE(refused.IsHooked());
        refused.keepHook = true;
        failNextUnhookForTesting();
        failNextUnhookForTesting();  // the base's removal is refused too
    }
    // The refused hook is still installed, first in the chain: it passes on.
    ASSERT_TRUE(later.PostHookedMessage(kHooked, 0, 8));
    EXPECT_EQ(1, drain());
    EXPECT_EQ(later.received, std::vector<LPARAM>{8});
}

TEST(MessagePump, TimeOutZeroWithoutHandlesRemovesNothing)
{
    drain();
    ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), WM_APP, 0, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitWithMessagePump(0, nullptr, 0, false, nullptr));
    EXPECT_EQ(1, drain());
}

TEST(MessagePump, DiscardedInputIsLostWhileOtherMessagesAreDispatched)
{
    drain();
    HANDLE done = CreateEvent(true, false);
    testsupport::RecordingWindow window([&](UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == WM_APP) SetEvent(done);
        return 0;
    });
    const UINT key = 0x0100, paint = 0x000F, timer = WM_TIMER;
    for (UINT m : {key, paint, timer, UINT(WM_APP)}) ASSERT_TRUE(PostMessage(window.hwnd(), m, 0, 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitWithMessagePump(1, &done, INFINITE, true, nullptr));
    EXPECT_EQ(window.received(), (std::vector<UINT>{paint, timer, UINT(WM_APP)}));
    CloseHandle(done);
}

TEST(MessagePump, AQuitEndsTheWaitOnlyWithAQuitOut)
{
    drain();
    HANDLE never = CreateEvent(true, false);
    {
        PostQuitMessage(3);
        MSG quit;
        EXPECT_EQ(1u, WaitWithMessagePump(1, &never, INFINITE, false, &quit));
        EXPECT_EQ(quit.message, WM_QUIT);
        EXPECT_EQ(quit.wParam, 3u);
    }
    {
        timekeep::ManualClock clock(1000);
        PostQuitMessage(4);
        DWORD r;
        {
            ClockDriver driver(clock);
            r = WaitWithMessagePump(1, &never, 30, false, nullptr);
        }
        EXPECT_EQ(WAIT_TIMEOUT, r);
        EXPECT_GE(clock.nowMs(), 1030);
        MSG msg;
        EXPECT_EQ(0, GetMessage(&msg, nullptr, 0, 0));  // posted again for the thread's loop
        EXPECT_EQ(msg.wParam, 4u);
    }
    CloseHandle(never);
}

TEST(MessagePump, AWaitAcrossTheTickWrapEndsOnTime)
{
    timekeep::ManualClock clock(4294967296.0 - 10);
    const double start = clock.nowMs();
    std::promise<DWORD> result;
    std::future<DWORD> done = result.get_future();
    std::thread waiter([&] { result.set_value(WaitWithMessagePump(0, nullptr, 25, false, nullptr)); });
    // The wait's deadline is 25 ms on, past the wrap of the tick count.
    const bool began = timekeep::Clock::instance().awaitWaitFor(timekeep::fromMs(start + 25),
                                                                std::chrono::seconds(10));
    EXPECT_TRUE(began);
    clock.advance(24);
    EXPECT_NE(std::future_status::ready, done.wait_for(std::chrono::milliseconds(0)));
    clock.advance(1);
    const bool ended = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(ended) << "not a wait of 2^32 ms";
    if (!ended) clock.advance(4294967296.0);
    waiter.join();
    EXPECT_EQ(WAIT_TIMEOUT, done.get());
}
