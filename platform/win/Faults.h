#pragma once

#include "platform/win/WinTypes.h"

namespace win {

// Calls of the message core whose failure tests can inject.
enum class WinCall {
    GetClassInfo,
    RegisterClass,
    CreateWindowEx,
    SetWindowLongPtr,
    PostMessage,
    SetTimer,
    CreateEvent,
    CreateThread,
    CreatePopupMenu,  // the GUI layer's menus ask injectedFailureNow
};

// Test hook: the next `count` calls of `call`, on any thread, fail as the
// system's would, leaving `error` as the last error; the first `after` calls
// pass before them.
void injectFailure(WinCall call, DWORD error, unsigned count = 1, unsigned after = 0);
void clearInjectedFailures();
// For the layers above: true, with the last error set, when an injected
// failure hits this call of `call`.
bool injectedFailureNow(WinCall call);

}  // namespace win
