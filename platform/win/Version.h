#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

// Version resources of programs and libraries, compiled in: each one
// registers its block under its file name from a static object of its own,
// and the version functions find it by the leaf of the name they are given
// (a full path or the file name). A file without a registered block fails
// with ERROR_RESOURCE_TYPE_NOT_FOUND.
namespace win {

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;  // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;  // major << 16 | minor
    DWORD dwFileVersionLS;  // build << 16 | revision
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

// One entry of "\VarFileInfo\Translation".
struct LANGANDCODEPAGE {
    WORD wLanguage;
    WORD wCodePage;
};

// What a version resource holds: the fixed versions, the translations and
// the string tables, each table under its translation's key, the language
// and code page as 4 lower-case hexadecimal digits each ("040c04b0").
struct VersionResource {
    WORD fileVersion[4] = {0, 0, 0, 0};  // major, minor, build, revision
    WORD productVersion[4] = {0, 0, 0, 0};
    std::vector<LANGANDCODEPAGE> translations;
    std::map<std::string, std::map<std::string, std::string>> stringTables;
};

// Registers a block for the life of the object; a second block under the
// same name takes the place of the first until it goes.
class VersionResourceRegistration {
public:
    VersionResourceRegistration(const std::string& fileName, const VersionResource& resource);
    ~VersionResourceRegistration();
    VersionResourceRegistration(const VersionResourceRegistration&) = delete;
    VersionResourceRegistration& operator=(const VersionResourceRegistration&) = delete;

private:
    std::string _fileName;
    unsigned long _serial;
};

// Size in bytes of the file's version block; 0 when it has none. *handle
// (when given) is set to 0.
DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
// Copies the block into data (len bytes at least; ERROR_INSUFFICIENT_BUFFER
// otherwise).
BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD len, LPVOID data);
// Within a block copied by GetFileVersionInfoA: "\" gives the
// VS_FIXEDFILEINFO (len in bytes), "\VarFileInfo\Translation" the
// LANGANDCODEPAGE entries (len in bytes, FALSE when there are none),
// "\StringFileInfo\<key>\<name>" the text of that entry (len in characters,
// its terminating NUL included). Names compare without letter case. FALSE
// for what the block does not hold.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT len);

}  // namespace win
