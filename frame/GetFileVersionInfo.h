#pragma once

// The version of a program or library as its version block gives it; the
// programs compile this header in (it needs Win, Mishap and log4cplus).

#include <log4cplus/logger.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/mishap/Error.h"
#include "platform/win/LastError.h"
#include "platform/win/Version.h"

struct FileVersionInfo {
    unsigned short fileVersion[4] = {0, 0, 0, 0};  // major, minor, build, revision
    unsigned short productVersion[4] = {0, 0, 0, 0};
    // The entries of the string table; empty when missing.
    std::string comments;
    std::string companyName;
    std::string fileDescription;
    std::string fileVersionText;
    std::string internalName;
    std::string legalCopyright;
    std::string legalTrademarks;
    std::string originalFilename;
    std::string productName;
    std::string productVersionText;
    std::string privateBuild;
    std::string specialBuild;
};

// The version block of a file (a full path or a file name). A file without
// one raises Error (code 40000) with the system's text of the last error,
// on the root logger; missing translations or texts leave texts empty.
inline FileVersionInfo readFileVersionInfo(const std::string& fileName)
{
    auto fail = [] {
        log4cplus::Logger root = log4cplus::Logger::getRoot();
        throw Error(__LINE__, "GetFileVersionInfo", win::FormatMessage(win::GetLastError()), &root,
                    40000);
    };
    win::DWORD handle = 0;
    const win::DWORD size = win::GetFileVersionInfoSizeA(fileName.c_str(), &handle);
    if (size == 0) fail();
    std::vector<unsigned char> block(size);
    if (!win::GetFileVersionInfoA(fileName.c_str(), handle, size, block.data())) fail();

    FileVersionInfo info;
    void* value = nullptr;
    win::UINT length = 0;
    if (!win::VerQueryValueA(block.data(), "\\", &value, &length)) fail();
    const auto* fixed = static_cast<const win::VS_FIXEDFILEINFO*>(value);
    const win::DWORD parts[4] = {fixed->dwFileVersionMS, fixed->dwFileVersionLS,
                                 fixed->dwProductVersionMS, fixed->dwProductVersionLS};
    for (int k = 0; k < 2; ++k) {
        info.fileVersion[2 * k] = static_cast<unsigned short>(parts[k] >> 16);
        info.fileVersion[2 * k + 1] = static_cast<unsigned short>(parts[k] & 0xFFFF);
        info.productVersion[2 * k] = static_cast<unsigned short>(parts[2 + k] >> 16);
        info.productVersion[2 * k + 1] = static_cast<unsigned short>(parts[2 + k] & 0xFFFF);
    }

    if (!win::VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length) ||
        length < sizeof(win::LANGANDCODEPAGE))
        return info;
    const auto* translation = static_cast<const win::LANGANDCODEPAGE*>(value);
    char prefix[40];
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04x%04x\\",
                  unsigned(translation->wLanguage), unsigned(translation->wCodePage));
    const std::pair<const char*, std::string*> entries[] = {
        {"Comments", &info.comments},
        {"CompanyName", &info.companyName},
        {"FileDescription", &info.fileDescription},
        {"FileVersion", &info.fileVersionText},
        {"InternalName", &info.internalName},
        {"LegalCopyright", &info.legalCopyright},
        {"LegalTrademarks", &info.legalTrademarks},
        {"OriginalFilename", &info.originalFilename},
        {"ProductName", &info.productName},
        {"ProductVersion", &info.productVersionText},
        {"PrivateBuild", &info.privateBuild},
        {"SpecialBuild", &info.specialBuild},
    };
    for (const auto& entry : entries)
        if (win::VerQueryValueA(block.data(), (prefix + std::string(entry.first)).c_str(), &value,
                                &length))
            *entry.second = static_cast<const char*>(value);
    return info;
}
