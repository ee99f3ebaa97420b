#pragma once

#include <string>

#include "platform/win/WinTypes.h"

// Modules and the functions of the system looked up by name, as a program
// does for those that older systems lack. The system library "kernel32" (any
// case, ".dll" optional) is known, with the one function "IsWow64Process";
// any other "Name.dll" is the shared library libName.so when it is loaded.
// Other system libraries ("oleaut32", ...) are tables of functions that the
// stand-ins register under the library's name (SystemFunction); LoadLibrary
// finds them first.
namespace win {

using FARPROC = void (*)();
using IsWow64ProcessFn = BOOL (*)(HANDLE process, BOOL* wow64);

// The loaded module of that name (null name, or the program's file name
// with ".exe" added or not: the program); null with
// ERROR_MOD_NOT_FOUND for a library that is not loaded.
HMODULE GetModuleHandle(const char* moduleName);
// The full path of a module's file: the program's (null or the program's
// handle) from /proc/self/exe, a library's from the loader. The path is cut to
// `size` - 1 characters and terminated; answers its length, or `size` with
// ERROR_INSUFFICIENT_BUFFER when it was cut; 0 with the last error on failure.
DWORD GetModuleFileName(HMODULE module, char* fileName, DWORD size);
// The program's path that GetModuleFileName gives instead of the real one;
// empty gives the real one back.
void setModuleFileNameForTesting(const std::string& path);

// Null with ERROR_PROC_NOT_FOUND for another name (ERROR_INVALID_HANDLE for
// another module); cast the answer to the function's type (IsWow64ProcessFn).
// A system table answers its registered functions, a library that
// LoadLibrary loaded its exported symbols.
FARPROC GetProcAddress(HMODULE module, const char* procName);

// Loads a module and counts the load: a system table by its name (any case,
// ".dll" optional), else "Name.dll" (or "Name") as libName.so, else a path of
// a shared library. Null with ERROR_MOD_NOT_FOUND when none is found.
HMODULE LoadLibrary(const char* fileName);
// Undoes one LoadLibrary; the library is unloaded with its last count.
// False with ERROR_INVALID_HANDLE for a handle LoadLibrary did not give or
// whose count is spent.
BOOL FreeLibrary(HMODULE module);
// The loads of a module not yet freed (tests).
int loadCountForTesting(HMODULE module);

// Registers `function` under `name` in the system library `module` for the
// life of this object (a test's registration hides the one before it, which
// comes back when the test's goes; a null function hides the export).
class SystemFunction {
public:
    SystemFunction(const char* module, const char* name, FARPROC function);
    ~SystemFunction();
    SystemFunction(const SystemFunction&) = delete;
    SystemFunction& operator=(const SystemFunction&) = delete;

private:
    std::string _module;
    std::string _name;
    FARPROC _function;
    FARPROC _previous = nullptr;
};

// Takes the system library `module` out of the table (LoadLibrary fails for
// it) until the object is destroyed.
class SystemModuleRemovedForTesting {
public:
    explicit SystemModuleRemovedForTesting(const char* module);
    ~SystemModuleRemovedForTesting();
    SystemModuleRemovedForTesting(const SystemModuleRemovedForTesting&) = delete;
    SystemModuleRemovedForTesting& operator=(const SystemModuleRemovedForTesting&) = delete;

private:
    std::string _module;
};

// The pseudo-handle of the calling process.
HANDLE GetCurrentProcess();
// Whether the process is a 32-bit one on a 64-bit system: never here, unless
// a test says so (setWow64ForTesting). False with ERROR_INVALID_PARAMETER for
// a null answer pointer.
BOOL IsWow64Process(HANDLE process, BOOL* wow64);
void setWow64ForTesting(bool wow64);

}  // namespace win
