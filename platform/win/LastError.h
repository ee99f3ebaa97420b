#pragma once

#include <string>

#include "platform/win/WinTypes.h"

namespace win {

// The calling thread's last error code, as the failing calls of the message
// core leave it. Successful calls leave it unchanged unless they say so.
DWORD GetLastError();
void SetLastError(DWORD code);

// The system's text of an error code, without a trailing line break (at most
// 260 characters); "Unknown error " and the code for a code it does not know.
std::string FormatMessage(DWORD code);

}  // namespace win
