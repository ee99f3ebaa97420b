#include "platform/win/Module.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/win/LastError.h"

namespace win {

namespace {

std::atomic<bool> g_wow64{false};

// The one module known: a value that no other handle takes.
HMODULE kernel32()
{
    static char tag;
    return reinterpret_cast<HMODULE>(&tag);
}

std::string lower(const char* text)
{
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

HMODULE GetModuleHandle(const char* moduleName)
{
    const std::string name = moduleName ? lower(moduleName) : "";
    if (name == "kernel32" || name == "kernel32.dll") return kernel32();
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char* procName)
{
    if (module == kernel32() && procName && std::strcmp(procName, "IsWow64Process") == 0)
        return reinterpret_cast<FARPROC>(&IsWow64Process);
    SetLastError(module == kernel32() ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
    return nullptr;
}

HANDLE GetCurrentProcess()
{
    return reinterpret_cast<HANDLE>(-1);
}

BOOL IsWow64Process(HANDLE, BOOL* wow64)
{
    if (!wow64) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    *wow64 = g_wow64.load() ? 1 : 0;
    return 1;
}

void setWow64ForTesting(bool wow64)
{
    g_wow64.store(wow64);
}

}  // namespace win
