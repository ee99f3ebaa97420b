#pragma once

#include <functional>

#include "platform/win/Resources.h"
#include "platform/win/WinTypes.h"

namespace brevd {

// How the loop ended: WM_QUIT, a failed blocking wait, or a camera-API
// exception out of a handler.
enum class LoopEnd { Quit, WaitFailed, CameraError };

// The acquisition's image messages (a new image pair, the grabber's queue),
// to whatever window: WM_APP + 3 and WM_APP + 4.
constexpr win::UINT kImageMessageFirst = 0x8003;
constexpr win::UINT kImageMessageLast = 0x8004;

// The classes of waiting messages, probed in this order: 0 timers, 1 the TCP
// server's socket window, 2 the command serializer's window, 3 commands,
// 4 painting, 5 mouse, 6 keyboard, 7 image messages. Each turn serves the
// waiting class of greatest age (ages of 6 and more count as equal, ties to
// the lower class), ages every class by one and sets the served one's to 0.
// When none waits, the timer and serial classes get age 5 and any message is
// waited for and served. A null window leaves its class empty.
//
// The image class keeps a flood of other messages from stopping the measure:
// once its age reaches 7 it goes before every other waiting class, so a
// waiting image message is served at the latest on the kImageTurnBound-th
// turn after it was posted, whatever the other classes hold.
constexpr int kImageTurnBound = 8;
//
// A failure out of a handler is logged to "Brevon"; `terminate` follows
// (the next turn goes on), but a camera-API exception ends the loop at once.
// `last` is the last message retrieved.
LoopEnd runPriorityLoop(win::HWND socketWindow, win::HWND serialWindow, win::HACCEL accelerators,
                        win::MSG& last, const std::function<void()>& terminate);

}  // namespace brevd
