// The program's compiled-in resources: its version block.
#include "platform/win/Version.h"

namespace {

win::VersionResource versionBlock()
{
    win::VersionResource r;
    const win::WORD version[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) r.fileVersion[i] = r.productVersion[i] = version[i];
    r.translations.push_back({0x040C, 1200});
    r.stringTables["040c04b0"] = {
        {"Comments", "Interface de l'op\xE9rateur"},
        {"FileDescription", "Korvo"},
        {"FileVersion", "1, 1, 0, 0"},
        {"InternalName", "Korvo.exe"},
        {"OriginalFilename", "Korvo.exe"},
        {"ProductName", "Korvo"},
        {"ProductVersion", "1.1"},
        {"SpecialBuild", "1112 2010-02-08"},
    };
    return r;
}

const win::VersionResourceRegistration g_versionBlock("Korvo", versionBlock());

}  // namespace
