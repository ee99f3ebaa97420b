#pragma once

#include <functional>

#include "platform/win/WinTypes.h"

// Synthesised keyboard input. keybd_event hands each key event to one
// process-wide input sink: the GUI layer (platform/mfc) installs one that
// posts the key messages to the window with the keyboard focus; tests may
// install a recorder. Without a sink the event goes nowhere. Only windows of
// this process receive input.
namespace win {

constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
constexpr DWORD KEYEVENTF_KEYUP = 0x0002;

// Called on the thread of keybd_event, without any lock of the core held.
using KeyboardInputSink = std::function<void(BYTE virtualKey, BYTE scanCode, DWORD flags)>;

// Installs the sink (an empty one removes it); answers the previous one.
KeyboardInputSink setKeyboardInputSink(KeyboardInputSink sink);

// A key press (or, with KEYEVENTF_KEYUP, release) of `virtualKey` with the
// scan-code byte `scanCode`; `extraInfo` is not used.
void keybd_event(BYTE virtualKey, BYTE scanCode, DWORD flags, DWORD_PTR extraInfo);

}  // namespace win
