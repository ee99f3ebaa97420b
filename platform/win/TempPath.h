#pragma once

#include "platform/win/WinTypes.h"

namespace win {

// The folder for temporary files, with a final "/": $TMPDIR when set and not
// empty, else the system's ("/tmp"). Copies it with its NUL into `buffer`
// when `size` characters hold it and answers its length without the NUL;
// otherwise answers the size it needs (NUL included) and writes nothing.
DWORD GetTempPathA(DWORD size, char* buffer);

}  // namespace win
