#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

namespace win {

// Number of running processes whose program name equals `name`, compared
// case-insensitively and with a trailing ".exe" ignored on either side. A
// process's names are its executable's file name, the file name of its first
// argument and its command name (/proc). An empty name counts nothing.
int countProcessesByName(const std::string& name);

constexpr DWORD STARTF_USESHOWWINDOW = 0x1;

struct STARTUPINFO {
    DWORD cb = sizeof(STARTUPINFO);
    DWORD dwFlags = 0;
    WORD wShowWindow = 0;
};

struct PROCESS_INFORMATION {
    void* hProcess = nullptr;
    void* hThread = nullptr;
    DWORD dwProcessId = 0;
    DWORD dwThreadId = 0;
};

// Starts a program from its argument vector (the program first, looked up
// on PATH when it has no slash), never through a shell: each argument
// arrives as it is. The new process inherits the caller's environment and
// folder and runs detached (no zombie). The show-window flags are accepted
// and ignored; no handles are returned. FALSE with ERROR_FILE_NOT_FOUND (or
// ERROR_ACCESS_DENIED) when it does not start.
BOOL CreateProcess(const std::vector<std::string>& arguments, const STARTUPINFO* startup,
                   PROCESS_INFORMATION* info);

}  // namespace win
