/*
 * Compares PeekMessageMask, which tests many filters in one look, with a separate PeekMessage call
 * for each filter. Both tests post random messages, build the expected mask with PM_NOREMOVE so
 * that the queue stays as it was, and then ask for the mask. Bit i of a mask stands for
 * filters[i], so the order of the array matters. Messages are taken out between rounds, and
 * whatever is left is drained at the end because the queue outlives the test windows.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "platform/timekeep/Clock.h"
#include "platform/win/Window.h"
#include "testing/WinTestSupport.h"

// One look for several filters answers what PeekMessage answers for each;
// the look that also takes takes what PeekMessage takes for the chosen one.
TEST(PeekMessageMask, AgreesWithOnePeekPerFilter)
{
    timekeep::ManualClock clock;
    testsupport::RecordingWindow a, b;
    // The window is destroyed when the lambda returns, so this handle names a window that no
    // longer exists.
    const win::HWND gone = [] {
        testsupport::RecordingWindow w;
        return w.hwnd();
    }();
    // A zero range means any message, and the handle -1 asks for messages posted to no window. The
    // filters overlap on purpose: one message can set several bits.
    const win::MessageFilter filters[] = {
        {nullptr, win::WM_TIMER, win::WM_TIMER}, {a.hwnd(), 0, 0},          {b.hwnd(), 0, 0},
        {nullptr, 0x0111, 0x0111},               {nullptr, 0x0200, 0x020D}, {gone, 0, 0},
        {nullptr, win::WM_QUIT, win::WM_QUIT},   {reinterpret_cast<win::HWND>(-1), 0, 0},
    };
    const unsigned n = sizeof filters / sizeof filters[0];
    // The fixed seed gives the same sequence in each run, so the round number printed by a failure
    // can be reproduced.
    std::mt19937 random(3);
    const win::UINT ids[] = {win::WM_TIMER, 0x0111, 0x0201, win::WM_APP, 0x0100};
    unsigned posted = 0;  // each message's wParam: which one was taken
    for (int round = 0; round < 400; ++round) {
        const int count = static_cast<int>(random() % 4);
        for (int i = 0; i < count; ++i) {
            const win::HWND to = random() % 3 == 0 ? nullptr : (random() % 2 ? a.hwnd() : b.hwnd());
            win::PostMessage(to, ids[random() % 5], static_cast<win::WPARAM>(++posted), 0);
        }
        if (random() % 5 == 0) win::SetTimer(b.hwnd(), 9, 10);
        // The step equals the timer's period of 10, so one advance is enough to make a running
        // timer due.
        if (random() % 5 == 0) clock.advance(10);
        if (random() % 9 == 0) win::PostQuitMessage(0);
        // If only filters 0 and 2 find a message, the mask is 1 + 4 = 5.
        unsigned expected = 0;
        for (unsigned i = 0; i < n; ++i) {
            win::MSG m;
            if (win::PeekMessage(&m, filters[i].hwnd, filters[i].min, filters[i].max,
                                 win::PM_NOREMOVE))
                expected |= 1u << i;
        }
        ASSERT_EQ(win::PeekMessageMask(filters, n), expected) << round;
        // Take one message now and then, so the queue changes: with the
        // look that takes what PeekMessage would take for the chosen filter.
        win::MSG m;
        if (random() % 3 == 0) {
            win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE);
        } else if (random() % 2) {
            // With 8 filters this gives -1 to 7, where -1 means that nothing is to be taken.
            const int choice = static_cast<int>(random() % (n + 1)) - 1;
            win::MSG first{};
            // Looks without removing, so the same message is still waiting when
            // PeekMessageMaskAndTake is asked to take it.
            const bool waits = choice >= 0 && win::PeekMessage(&first, filters[choice].hwnd,
                                                               filters[choice].min,
                                                               filters[choice].max, win::PM_NOREMOVE);
            unsigned seen = 0;
            // Starts at -2, which is neither an index nor the -1 for nothing taken, so a result
            // that was not written shows up.
            int taken = -2;
            win::MSG got{};
            // The callback stores the mask it is given and, through the comma operator, returns
            // the choice. A chosen filter may have no message waiting; then the mask is still
            // returned but taken must be -1.
            ASSERT_EQ(win::PeekMessageMaskAndTake(
                          filters, n, [&](unsigned mask) { return seen = mask, choice; }, &got,
                          taken),
                      expected)
                << round;
            EXPECT_EQ(seen, expected);
            ASSERT_EQ(taken, waits ? choice : -1) << round;
            if (waits) {
                EXPECT_EQ(got.hwnd, first.hwnd);
                EXPECT_EQ(got.message, first.message);
                EXPECT_EQ(got.wParam, first.wParam);
                EXPECT_EQ(got.lParam, first.lParam);
            }
        }
    }
    win::KillTimer(b.hwnd(), 9);
    win::MSG m;
    while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) {
    }
}

// The look keeps agreeing while messages leave from the middle of the queue
// (taken through a filter) and with a window that goes while its messages
// wait.
TEST(PeekMessageMask, AgreesWhileMessagesLeaveFromAnywhere)
{
    testsupport::RecordingWindow a;
    auto b = std::make_unique<testsupport::RecordingWindow>();
    // Kept apart from b, because the filters go on using the handle after the window is destroyed.
    const win::HWND bHwnd = b->hwnd();
    const win::MessageFilter filters[] = {
        {a.hwnd(), 0, 0}, {bHwnd, 0, 0}, {nullptr, 0x0111, 0x0111}, {nullptr, win::WM_APP, win::WM_APP + 3},
        {a.hwnd(), win::WM_APP, win::WM_APP}, {reinterpret_cast<win::HWND>(-1), 0, 0},
    };
    const unsigned n = sizeof filters / sizeof filters[0];
    std::mt19937 random(11);
    const win::UINT ids[] = {0x0111, win::WM_APP, win::WM_APP + 2, 0x0100};
    auto expectedMask = [&] {
        unsigned expected = 0;
        for (unsigned i = 0; i < n; ++i) {
            if (filters[i].hwnd == bHwnd && !b) continue;  // a dead window's filter finds nothing
            win::MSG m;
            if (win::PeekMessage(&m, filters[i].hwnd, filters[i].min, filters[i].max, win::PM_NOREMOVE))
                expected |= 1u << i;
        }
        return expected;
    };
    for (int round = 0; round < 300; ++round) {
        for (int i = static_cast<int>(random() % 5); i > 0; --i) {
            const int to = static_cast<int>(random() % 3);
            win::PostMessage(to == 0 ? nullptr : to == 1 ? a.hwnd() : (b ? bHwnd : a.hwnd()), ids[random() % 4], 0, 0);
        }
        const win::MessageFilter& f = filters[random() % n];
        win::MSG m;
        // Removing through a random filter can take a message that has others before it, so the
        // queue does not only shrink from the front.
        if (!(f.hwnd == bHwnd && !b)) win::PeekMessage(&m, f.hwnd, f.min, f.max, win::PM_REMOVE);
        // Done before the comparison, so the mask is checked in the same round in which the window
        // goes.
        if (round == 150) b.reset();  // its waiting messages go with it
        ASSERT_EQ(win::PeekMessageMask(filters, n), expectedMask()) << round;
    }
    win::MSG m;
    while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) {
    }
    // With the queue drained, no filter may still report a message that has left.
    EXPECT_EQ(win::PeekMessageMask(filters, n), 0u);
}
