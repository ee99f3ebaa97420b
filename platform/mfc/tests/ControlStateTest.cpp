/*
 * Checks the life of the per-window state that controlStateFor keeps in a caller's map: made at
 * WM_NCCREATE, looked up for WM_PAINT, and erased at WM_NCDESTROY after an optional hook has seen
 * it. The hook records into two file-wide variables. The steps share one map and one result
 * pointer, so each relies on what the step before left behind.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/mfc/detail/MfcQt.h"

namespace {

using mfc::detail::controlStateFor;

struct Held {
    int value = 0;
};

int g_dropped = 0;
int g_droppedValue = -1;

void countDrop(Held& h)
{
    ++g_dropped;
    g_droppedValue = h.value;
}

}  // namespace

TEST(ControlStateTest, MadeAtCreateFoundAfterAndDroppedOnceAtDestroy)
{
    g_dropped = 0;
    std::map<win::HWND, Held> states;
    // No window stands behind these handles; they are just two distinct keys for the map.
    const auto a = reinterpret_cast<win::HWND>(0x1000);
    const auto b = reinterpret_cast<win::HWND>(0x2000);
    Held* found = nullptr;
    EXPECT_TRUE(controlStateFor(states, a, win::WM_NCCREATE, &found, &countDrop));
    EXPECT_FALSE(controlStateFor(states, a, win::WM_PAINT, &found, &countDrop));
    ASSERT_NE(nullptr, found);
    found->value = 7;
    // The pointer still holds a's state here, so null afterwards shows that a failed lookup clears
    // it.
    EXPECT_FALSE(controlStateFor(states, b, win::WM_PAINT, &found, &countDrop));
    EXPECT_EQ(nullptr, found) << "a window without state";
    EXPECT_TRUE(controlStateFor(states, b, win::WM_NCDESTROY, &found, &countDrop));
    EXPECT_EQ(0, g_dropped) << "nothing held, nothing dropped";
    EXPECT_TRUE(controlStateFor(states, a, win::WM_NCDESTROY, &found, &countDrop));
    EXPECT_EQ(1, g_dropped);
    EXPECT_EQ(7, g_droppedValue) << "the window's own state";
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(controlStateFor(states, a, win::WM_NCDESTROY, &found, &countDrop));
    EXPECT_EQ(1, g_dropped) << "destroyed once only";
    // Without a hook the state simply goes.
    EXPECT_TRUE(controlStateFor(states, b, win::WM_NCCREATE, &found));
    EXPECT_TRUE(controlStateFor(states, b, win::WM_NCDESTROY, &found));
    EXPECT_TRUE(states.empty());
}
