/*
 * Checks that keybd_event passes key, scan code and flags to the installed sink, even from another
 * thread, and that nothing reaches a sink once it has been replaced.
 */
#include "platform/win/KeyboardInput.h"

#include <gtest/gtest.h>

#include <thread>
#include <tuple>
#include <vector>

using namespace win;

namespace {

TEST(KeyboardInput, EventsReachTheInstalledSinkInOrder)
{
    keybd_event(0x41, 30, 0, 0);  // no sink: goes nowhere
    std::vector<std::tuple<BYTE, BYTE, DWORD>> seen;
    const KeyboardInputSink previous = setKeyboardInputSink(
        [&](BYTE vk, BYTE scan, DWORD flags) { seen.emplace_back(vk, scan, flags); });
    std::thread other([] {
        keybd_event(0x0D, 13, 0, 0);
        keybd_event(0x0D, 13, KEYEVENTF_KEYUP, 0);
    });
    // Joining here lets both events finish before the sink is taken out and seen is read.
    other.join();
    const KeyboardInputSink mine = setKeyboardInputSink(previous);
    keybd_event(0x41, 30, 0, 0);
    EXPECT_TRUE(static_cast<bool>(mine));
    EXPECT_EQ((std::vector<std::tuple<BYTE, BYTE, DWORD>>{{0x0D, 13, 0}, {0x0D, 13, KEYEVENTF_KEYUP}}), seen);
}

}  // namespace
