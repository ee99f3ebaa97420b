// The GUI thread's wakes by the clock's events: none is lost, and one of the
// steady state allocates nothing.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>

#include "platform/mfc/tests/GuiWindowFixture.h"
#include "platform/timekeep/Clock.h"
#include "testing/CountedAllocations.h"

namespace {

// A window's timer on the manual clock, advanced by one or more periods at a
// time: each advance wakes the GUI thread (one wake for the periods that fall
// due together), one WM_TIMER arrives through Qt's delivery of the wake, and
// after the first rounds nothing is allocated on the way.
TEST(GuiWake, TimersWakeTheGuiThreadWithoutAllocating)
{
    timekeep::ManualClock clock;
    int ticks = 0;
    GuiTestWindow w(WS_POPUP, 0, 0, 40, 30, 0, nullptr, 0, nullptr,
                    [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
                        if (m != WM_TIMER) return false;
                        ++ticks;
                        return true;
                    });
    ASSERT_NE(w.hwnd(), nullptr);
    testsupport::settleGui();
    w.received.reserve(64);
    w.messages.reserve(64);
    ASSERT_EQ(SetTimer(w.hwnd(), 4, 10), 4u);
    const auto ticksOf = [&](int periods) {
        w.clear();
        ticks = 0;
        clock.advance(10 * periods);
        for (int pass = 0; pass < 100 && ticks == 0; ++pass) QCoreApplication::processEvents();
        return ticks;
    };
    for (const int periods : {1, 3, 1, 2}) ASSERT_EQ(ticksOf(periods), 1) << periods;
    const unsigned long before = testsupport::allocationCount().load();
    for (int round = 0; round < 50; ++round) ASSERT_EQ(ticksOf(1 + round % 3), 1) << round;
    EXPECT_EQ(testsupport::allocationCount().load() - before, 0u);
    KillTimer(w.hwnd(), 4);
}

}  // namespace
