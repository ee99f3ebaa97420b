#include "platform/win/Module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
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

std::mutex g_pathMutex;
std::string g_programPath;  // empty: /proc/self/exe

HMODULE programHandle()
{
    return reinterpret_cast<HMODULE>(::dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD));
}

std::string programPath()
{
    {
        std::lock_guard<std::mutex> lock(g_pathMutex);
        if (!g_programPath.empty()) return g_programPath;
    }
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", &path[0], path.size());
    if (n <= 0) return {};
    path.resize(static_cast<std::size_t>(n));
    return path;
}

std::string leafOf(const std::string& path)
{
    const auto cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The system libraries' tables. Entries are never erased, so a handle (the
// entry's address) stays valid; a removed entry is not found by name.
struct SystemModule {
    std::map<std::string, FARPROC> functions;
    bool removed = false;
};

struct ModuleTable {
    std::mutex m;
    std::map<std::string, std::unique_ptr<SystemModule>> system;
    std::map<HMODULE, int> loads;      // every handle LoadLibrary gave, with its count
    std::map<HMODULE, bool> isShared;  // true: a dlopen handle
};

ModuleTable& modules()
{
    static ModuleTable& t = *new ModuleTable;  // outlives the registrations of other libraries
    return t;
}

// "OleAut32.DLL" -> "oleaut32".
std::string systemName(const char* text)
{
    std::string name = lower(text);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0) name.resize(name.size() - 4);
    return name;
}

SystemModule* systemModuleOf(ModuleTable& t, HMODULE module)
{
    for (auto& [name, entry] : t.system)
        if (reinterpret_cast<HMODULE>(entry.get()) == module) return entry.get();
    return nullptr;
}

}  // namespace

SystemFunction::SystemFunction(const char* module, const char* name, FARPROC function)
    : _module(systemName(module)), _name(name), _function(function)
{
    auto& t = modules();
    std::lock_guard<std::mutex> lock(t.m);
    auto& entry = t.system[_module];
    if (!entry) entry = std::make_unique<SystemModule>();
    auto it = entry->functions.find(_name);
    if (it != entry->functions.end()) _previous = it->second;
    entry->functions[_name] = function;
}

SystemFunction::~SystemFunction()
{
    auto& t = modules();
    std::lock_guard<std::mutex> lock(t.m);
    auto it = t.system.find(_module);
    if (it == t.system.end()) return;
    auto f = it->second->functions.find(_name);
    if (f == it->second->functions.end() || f->second != _function) return;
    if (_previous) f->second = _previous;
    else it->second->functions.erase(f);
}

SystemModuleRemovedForTesting::SystemModuleRemovedForTesting(const char* module) : _module(systemName(module))
{
    auto& t = modules();
    std::lock_guard<std::mutex> lock(t.m);
    auto it = t.system.find(_module);
    if (it != t.system.end()) it->second->removed = true;
}

SystemModuleRemovedForTesting::~SystemModuleRemovedForTesting()
{
    auto& t = modules();
    std::lock_guard<std::mutex> lock(t.m);
    auto it = t.system.find(_module);
    if (it != t.system.end()) it->second->removed = false;
}

HMODULE LoadLibrary(const char* fileName)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    const std::string name = systemName(fileName);
    auto& t = modules();
    std::lock_guard<std::mutex> lock(t.m);
    HMODULE handle = nullptr;
    bool shared = false;
    auto it = t.system.find(name);
    if (it != t.system.end() && !it->second->removed) {
        handle = reinterpret_cast<HMODULE>(it->second.get());
    } else if (name == "kernel32") {
        handle = kernel32();
    } else {
        std::string file(fileName);
        if (file.find('/') == std::string::npos) {
            if (file.size() > 4 && lower(file.c_str()).compare(file.size() - 4, 4, ".dll") == 0)
                file.resize(file.size() - 4);
            file = "lib" + file + ".so";
        }
        handle = reinterpret_cast<HMODULE>(::dlopen(file.c_str(), RTLD_NOW));
        shared = handle != nullptr;
    }
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (shared && t.loads[handle] > 0) ::dlclose(handle);  // one loader count per counted handle
    ++t.loads[handle];
    t.isShared[handle] = shared;
    return handle;
}

BOOL FreeLibrary(HMODULE module)
{
    auto& t = modules();
    std::lock_guard<std::mutex> lock(t.m);
    auto it = t.loads.find(module);
    if (!module || it == t.loads.end() || it->second == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (--it->second == 0 && t.isShared[module]) ::dlclose(module);
    return 1;
}

int loadCountForTesting(HMODULE module)
{
    auto& t = modules();
    std::lock_guard<std::mutex> lock(t.m);
    auto it = t.loads.find(module);
    return it == t.loads.end() ? 0 : it->second;
}

void setModuleFileNameForTesting(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_pathMutex);
    g_programPath = path;
}

DWORD GetModuleFileName(HMODULE module, char* fileName, DWORD size)
{
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::string path;
    if (!module || module == programHandle()) {
        path = programPath();
    } else if (module != kernel32()) {
        link_map* map = nullptr;
        if (::dlinfo(reinterpret_cast<void*>(module), RTLD_DI_LINKMAP, &map) == 0 && map &&
            map->l_name)
            path = map->l_name;
    }
    if (path.empty()) {
        fileName[0] = '\0';
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (path.size() >= size) {
        std::memcpy(fileName, path.data(), size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

HMODULE GetModuleHandle(const char* moduleName)
{
    // Null: the program itself.
    if (!moduleName) return programHandle();
    const std::string name = lower(moduleName);
    {
        const std::string program = lower(leafOf(programPath()).c_str());
        if (!program.empty() && (name == program || name == program + ".exe"))
            return programHandle();
    }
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
    if (module == kernel32()) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    auto& t = modules();
    std::lock_guard<std::mutex> lock(t.m);
    if (SystemModule* system = systemModuleOf(t, module)) {
        auto it = procName ? system->functions.find(procName) : system->functions.end();
        if (it != system->functions.end() && it->second) return it->second;
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    auto loaded = t.loads.find(module);
    if (loaded != t.loads.end() && loaded->second > 0 && t.isShared[module]) {
        if (void* symbol = procName ? ::dlsym(module, procName) : nullptr)
            return reinterpret_cast<FARPROC>(symbol);
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    SetLastError(ERROR_INVALID_HANDLE);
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
