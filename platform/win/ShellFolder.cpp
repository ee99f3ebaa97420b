#include "platform/win/ShellFolder.h"

#include <cstdlib>
#include <cstring>

namespace win {

std::string desktopFolder()
{
    const char* xdg = std::getenv("XDG_DESKTOP_DIR");
    if (xdg && *xdg) return xdg;
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/Desktop";
    return {};
}

long SHGetFolderPath(void*, int csidl, void*, unsigned long, char* path)
{
    const long invalidArg = static_cast<long>(0x80070057L);
    if (csidl != CSIDL_DESKTOPDIRECTORY || !path) return invalidArg;
    const std::string folder = desktopFolder();
    if (folder.empty() || folder.size() >= 260) return invalidArg;
    std::memcpy(path, folder.c_str(), folder.size() + 1);
    return 0;
}

}  // namespace win
