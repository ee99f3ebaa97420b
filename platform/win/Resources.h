#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

// Compiled-in resources of a program: its string table and accelerator
// tables. Each is registered by id from a static object of the program's own
// and is found by id whatever module handle is given (one program per process).
namespace win {

// Registers the strings for the life of the object; a later registration of
// an id takes the place of the earlier one until it goes.
class StringTableRegistration {
public:
    StringTableRegistration(std::vector<std::pair<UINT, std::string>> strings);
    ~StringTableRegistration();
    StringTableRegistration(const StringTableRegistration&) = delete;
    StringTableRegistration& operator=(const StringTableRegistration&) = delete;

private:
    unsigned long _serial;
};

// Copies string `id` into `buffer`, cut to `bufferMax` - 1 characters and
// terminated; answers the characters copied. 0 with
// ERROR_RESOURCE_NAME_NOT_FOUND for an unknown id, ERROR_INVALID_PARAMETER
// for no buffer or a size below 1.
int LoadString(HINSTANCE instance, UINT id, char* buffer, int bufferMax);

// One entry of an accelerator table. Without FVIRTKEY `key` is a character:
// the entry matches WM_CHAR of it, or with FALT WM_SYSCHAR (the character
// typed with Alt). With FVIRTKEY `key` is a virtual key matched by
// WM_KEYDOWN, or with FALT by WM_SYSKEYDOWN; entries with FSHIFT or FCONTROL
// never match (the message core keeps no key state).
struct ACCEL {
    BYTE fVirt = 0;
    WORD key = 0;
    WORD cmd = 0;
};
constexpr BYTE FVIRTKEY = 0x01, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10;

struct HACCEL__;
using HACCEL = HACCEL__*;

class AcceleratorTableRegistration {
public:
    AcceleratorTableRegistration(UINT id, std::vector<ACCEL> entries);
    ~AcceleratorTableRegistration();
    AcceleratorTableRegistration(const AcceleratorTableRegistration&) = delete;
    AcceleratorTableRegistration& operator=(const AcceleratorTableRegistration&) = delete;

private:
    UINT _id;
    unsigned long _serial;
};

// The table registered under `id`; null with ERROR_RESOURCE_NAME_NOT_FOUND.
// The handle stays valid for the life of the process.
HACCEL LoadAccelerators(HINSTANCE instance, UINT id);
// When `msg` is a key of the table, sends WM_COMMAND (low word the command,
// high word 1) to `hwnd` and answers 1; else 0.
int TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg);

}  // namespace win
