/*
 * Formats the version constants into one narrow and one wide text and returns the numbers singly,
 * with C linkage and default visibility so that callers can find the functions by their plain
 * names even in a library built with hidden symbols.
 */
#include "support/version/VersionExports.h"

#include <cstdio>
#include <cwchar>

// The edition of the file's texts.
#ifndef VERSION_EDITION
#define VERSION_EDITION "32-bit"
#endif

namespace {

const int kVersionMajor = 1;
const int kVersionMinor = 1;
const int kBuildNumber = 1112;
const char* const kBuildDate = "2010-02-08";
const char* const kBuildText = "";
const wchar_t* const kWideBuildDate = L"2010-02-08";
const wchar_t* const kWideBuildText = L"";

char versionText[256];
wchar_t wideVersionText[256];

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char* GetDllVersion()
{
    std::snprintf(versionText, sizeof versionText, VERSION_EDITION " Edition Version %d.%d Build %d %s %s",
                  kVersionMajor, kVersionMinor, kBuildNumber, kBuildDate, kBuildText);
    return versionText;
}

__attribute__((visibility("default"))) const wchar_t* GetDllVersionUnicode()
{
    // The limit counts wide characters, not bytes, hence the division. Adjacent literals join into
    // a wide one, which lets the narrow VERSION_EDITION serve here too, and %ls is what takes the
    // wide strings.
    std::swprintf(wideVersionText, sizeof wideVersionText / sizeof wideVersionText[0],
                  L"" VERSION_EDITION L" Edition Version %d.%d Build %d %ls %ls", kVersionMajor, kVersionMinor,
                  kBuildNumber, kWideBuildDate, kWideBuildText);
    return wideVersionText;
}

__attribute__((visibility("default"))) int GetDllVersionMajor() { return kVersionMajor; }
__attribute__((visibility("default"))) int GetDllVersionMinor() { return kVersionMinor; }
__attribute__((visibility("default"))) int GetDllBuildNumber() { return kBuildNumber; }

}
