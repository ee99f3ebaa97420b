#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

// Opening a file with the program its extension is associated with in the
// HKCR root of the registry store: the extension's key names a class whose
// "shell\<verb>\command" default value is the command line.
namespace win {

constexpr int SE_ERR_FNF = 2, SE_ERR_NOASSOC = 31;

// Starts the associated program of `file` for `verb` (null: "open") with
// "%1" of its command replaced by the path, split into words as a command
// line is (blanks separate, double quotes group) and started without a
// shell, not waited for. Answers a value above 32 on success, SE_ERR_FNF for
// a missing file or a program that does not start, SE_ERR_NOASSOC without
// an association. `parameters`, `directory` and `show` are not used.
HINSTANCE ShellExecute(HWND owner, const char* verb, const char* file, const char* parameters,
                       const char* directory, int show);

// The argument vector of an association's command for `path`.
std::vector<std::string> associationArguments(const std::string& command, const std::string& path);

}  // namespace win
