#include "platform/win/Module.h"

#include <dlfcn.h>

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
    // Null: the program itself.
    if (!moduleName) return reinterpret_cast<HMODULE>(::dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD));
    const std::string name = lower(moduleName);
    if (name == "kernel32" || name == "kernel32.dll") return kernel32();
    // "Name.dll" (or "Name") is the loaded libName.so; never loads one.
    std::string base(moduleName);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0)
        base.resize(base.size() - 4);
    if (!base.empty() && base.find('/') == std::string::npos) {
        const std::string file = "lib" + base + ".so";
        if (void* handle = ::dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
            // The library stays loaded by whoever loaded it; the handle stays valid.
            ::dlclose(handle);
            return reinterpret_cast<HMODULE>(handle);
        }
    }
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
