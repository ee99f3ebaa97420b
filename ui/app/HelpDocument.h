#pragma once

#include <functional>
#include <string>

#include "platform/win/WinTypes.h"

namespace korvo {

// Opens a document of the operator's language with the shell's "open" verb,
// normal window. The language comes from the connection settings file and
// goes into a path, so it must be a single name part; otherwise (or when the
// file cannot be read) nothing is opened and an error line starting with
// `what` is logged. `pathOf` makes the path from the data root and the
// language. True when the shell was asked.
bool openLanguageDocument(win::HWND owner, const std::string& what,
                          const std::function<std::string(const std::string& root, const std::string& language)>& pathOf);

}  // namespace korvo
