#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/win/WinTypes.h"

// Device-change broadcasts: WM_DEVICECHANGE with the event in wParam and, for
// arrival and removal, a record in lParam that starts with its header.
namespace win {

constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr DWORD DBT_DEVTYP_DEVICEINTERFACE = 0x00000005;
constexpr std::size_t MAX_PATH = 260;

struct DEV_BROADCAST_HDR {
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
};

// A device interface: its class and its name (the device path), null-ended.
struct DEV_BROADCAST_DEVICEINTERFACE {
    DWORD dbcc_size;
    DWORD dbcc_devicetype;
    DWORD dbcc_reserved;
    std::uint8_t dbcc_classguid[16];
    char dbcc_name[MAX_PATH];
};

// A device-interface record of `name`, cut to MAX_PATH - 1 characters.
inline DEV_BROADCAST_DEVICEINTERFACE deviceInterfaceRecord(const std::string& name)
{
    DEV_BROADCAST_DEVICEINTERFACE r;
    std::memset(&r, 0, sizeof r);
    r.dbcc_size = sizeof r;
    r.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    std::strncpy(r.dbcc_name, name.c_str(), MAX_PATH - 1);
    return r;
}

}  // namespace win
