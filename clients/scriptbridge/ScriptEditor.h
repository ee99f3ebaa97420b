#pragma once

#include <string>

#include "platform/win/WinTypes.h"

namespace scriptbridge {

// The script information dialog's "Edit...": the script's "edit" command,
// without the shell's own error box; when the type has no "edit", "open";
// on any other failure "edit" again with the shell's box. The second
// attempt's result is not examined. Whether the first attempt succeeded.
bool OpenScriptInEditor(win::HWND owner, const std::string& path);

}  // namespace scriptbridge
