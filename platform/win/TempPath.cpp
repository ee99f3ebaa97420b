/*
 * Builds the temporary folder's path from the environment and hands it out under a size contract:
 * an unset or empty TMPDIR counts alike.
 */
#include "platform/win/TempPath.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace win {

DWORD GetTempPathA(DWORD size, char* buffer)
{
    const char* dir = std::getenv("TMPDIR");
    std::string path = dir && *dir ? dir : "/tmp";
    if (path.back() != '/') path += '/';
    const DWORD length = static_cast<DWORD>(path.size());
    if (!buffer || size <= length) return length + 1;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return length;
}

}  // namespace win
