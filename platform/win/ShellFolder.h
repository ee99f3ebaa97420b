#pragma once

#include <string>

// Shell folders of the current user. Only the desktop-directory folder
// (CSIDL_DESKTOPDIRECTORY, 16) is served: $XDG_DESKTOP_DIR, else
// $HOME + "/Desktop". Nothing is created.
namespace win {

constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;

// Writes the folder of `csidl` into `path` (at least 260 bytes, as the
// platform's MAX_PATH): 0 on success, E_INVALIDARG (0x80070057) for any
// other folder or when no folder is known or it does not fit.
long SHGetFolderPath(void* owner, int csidl, void* token, unsigned long flags, char* path);

// The desktop-directory folder as a string; empty when none is known.
std::string desktopFolder();

}  // namespace win
