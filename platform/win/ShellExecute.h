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
// shell, not waited for. For "open" of an extension without an association
// the desktop's opener (below) gets the path as one argument. Answers a
// value above 32 on success, SE_ERR_FNF for a missing file or an associated
// program that does not start, SE_ERR_NOASSOC without an association (and no
// opener that starts). `parameters`, `directory` and `show` are not used.
HINSTANCE ShellExecute(HWND owner, const char* verb, const char* file, const char* parameters,
                       const char* directory, int show);

// The argument vector of ShellExecute's opener, the path appended as the last
// argument, started through CreateProcess (no shell): {"xdg-open"} unless a
// test sets another (a recorder); empty: none. Answers the one it replaces.
std::vector<std::string> setDesktopOpener(std::vector<std::string> opener);

// ShellExecuteEx's request: the fields the stand-in reads are cbSize, fMask,
// hwnd, lpVerb and lpFile; it writes hInstApp.
constexpr ULONG SEE_MASK_FLAG_DDEWAIT = 0x100, SEE_MASK_FLAG_NO_UI = 0x400;
constexpr DWORD ERROR_NO_ASSOCIATION = 1155;
struct SHELLEXECUTEINFO {
    DWORD cbSize = 0;
    ULONG fMask = 0;
    HWND hwnd = nullptr;
    const char* lpVerb = nullptr;
    const char* lpFile = nullptr;
    const char* lpParameters = nullptr;
    const char* lpDirectory = nullptr;
    int nShow = 0;
    HINSTANCE hInstApp = nullptr;
    void* lpIDList = nullptr;
    const char* lpClass = nullptr;
    void* hkeyClass = nullptr;
    DWORD dwHotKey = 0;
    HANDLE hIconOrMonitor = nullptr;
    HANDLE hProcess = nullptr;
};

// ShellExecute with a request (associations only, no desktop opener): TRUE
// when the program started; else FALSE
// with the last error ERROR_INVALID_PARAMETER (a null request or a cbSize
// other than sizeof(SHELLEXECUTEINFO)), ERROR_FILE_NOT_FOUND (no file, or
// a program that does not start) or ERROR_NO_ASSOCIATION (no command for the
// verb), and hInstApp the ShellExecute code. Without SEE_MASK_FLAG_NO_UI a
// failure is also shown to the operator through the shell's error box.
BOOL ShellExecuteEx(SHELLEXECUTEINFO* info);

// The shell's error box (owner, text, caption); the GUI layer installs its
// message box, tests a recorder. Without one the text goes to standard
// error. Null restores that. Answers the box it replaces.
using ShellErrorBox = void (*)(HWND owner, const char* text, const char* caption);
ShellErrorBox setShellErrorBox(ShellErrorBox box);

// The argument vector of an association's command for `path`.
std::vector<std::string> associationArguments(const std::string& command, const std::string& path);

}  // namespace win
