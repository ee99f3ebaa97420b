#include <gtest/gtest.h>

#include <random>

#include "platform/timekeep/Clock.h"
#include "platform/win/Window.h"
#include "testing/WinTestSupport.h"

// One look for several filters answers what PeekMessage answers for each.
TEST(PeekMessageMask, AgreesWithOnePeekPerFilter)
{
    timekeep::ManualClock clock;
    testsupport::RecordingWindow a, b;
    const win::HWND gone = [] {
        testsupport::RecordingWindow w;
        return w.hwnd();
    }();
    const win::MessageFilter filters[] = {
        {nullptr, win::WM_TIMER, win::WM_TIMER}, {a.hwnd(), 0, 0},          {b.hwnd(), 0, 0},
        {nullptr, 0x0111, 0x0111},               {nullptr, 0x0200, 0x020D}, {gone, 0, 0},
        {nullptr, win::WM_QUIT, win::WM_QUIT},   {reinterpret_cast<win::HWND>(-1), 0, 0},
    };
    const unsigned n = sizeof filters / sizeof filters[0];
    std::mt19937 random(3);
    const win::UINT ids[] = {win::WM_TIMER, 0x0111, 0x0201, win::WM_APP, 0x0100};
    for (int round = 0; round < 200; ++round) {
        const int count = static_cast<int>(random() % 4);
        for (int i = 0; i < count; ++i) {
            const win::HWND to = random() % 3 == 0 ? nullptr : (random() % 2 ? a.hwnd() : b.hwnd());
            win::PostMessage(to, ids[random() % 5], 0, 0);
        }
        if (random() % 5 == 0) win::SetTimer(b.hwnd(), 9, 10);
        if (random() % 5 == 0) clock.advance(10);
        if (random() % 9 == 0) win::PostQuitMessage(0);
        unsigned expected = 0;
        for (unsigned i = 0; i < n; ++i) {
            win::MSG m;
            if (win::PeekMessage(&m, filters[i].hwnd, filters[i].min, filters[i].max,
                                 win::PM_NOREMOVE))
                expected |= 1u << i;
        }
        ASSERT_EQ(win::PeekMessageMask(filters, n), expected) << round;
        // Take one message now and then, so the queue changes.
        win::MSG m;
        if (random() % 2) win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE);
    }
    win::KillTimer(b.hwnd(), 9);
    win::MSG m;
    while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) {
    }
}
