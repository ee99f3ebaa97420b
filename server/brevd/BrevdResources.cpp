#include "server/brevd/BrevdResources.h"

#include "platform/win/Resources.h"
#include "platform/win/Version.h"

namespace brevd {

const char* const kAboutText = "Brevon Version 1.0";
const char* const kAboutCaption = "\xC0 propos de";

namespace {

win::VersionResource versionBlock()
{
    win::VersionResource r;
    const win::WORD version[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) r.fileVersion[i] = r.productVersion[i] = version[i];
    r.translations.push_back({0x040C, 1200});
    // Texts in Windows-1252, as the system's narrow version functions give them.
    r.stringTables["040c04b0"] = {
        {"Comments", "Contr\xF4leur Brevon"},
        {"FileDescription", "Gestionnaire du p\xE9riph\xE9rique Brevon"},
        {"FileVersion", "1, 1, 0, 0"},
        {"InternalName", "Brevd.exe"},
        {"OriginalFilename", "Brevd.exe"},
        {"ProductName", "Korvo"},
        {"ProductVersion", "1.1"},
        {"SpecialBuild", "1112 2010-02-08"},
    };
    return r;
}

const win::VersionResourceRegistration g_versionBlock("Brevd", versionBlock());
const win::StringTableRegistration g_stringTable({{kTitleId, "Brevon"}, {kClassNameId, "BREVON"}});
// Alt+"?" and Alt+"/" open the about box.
const win::AcceleratorTableRegistration g_acceleratorTable(
    kAcceleratorsId, {{win::FALT, '?', static_cast<win::WORD>(kAboutCommand)},
                      {win::FALT, '/', static_cast<win::WORD>(kAboutCommand)}});

}  // namespace

}  // namespace brevd
