#include "clients/scriptbridge/ScriptBridgeResources.h"

#include <filesystem>
#include <memory>
#include <string>

#include "clients/scriptbridge/ScriptBridgeModule.h"
#include "platform/win/Resources.h"
#include "platform/win/Version.h"

namespace scriptbridge {

namespace {

const win::StringTableRegistration g_strings({
    {100, "ScriptBridge"},
    {102, "."},
    {103, "|NODIM|no dimension\n%|PERCENT|percentage"},
    {104, "mm|MM|millimetres\ncm|CM|centimetres\ndm|DM|decimetres\nm|M|metres\nin|INCH|inches\nft|FEET|feet"},
    {105, "m/min|MPM|metres per minute\nin/min|IPM|inches per minute\nmm/s|MMPS|millimetres per second\n"
          "mm/min|MMPM|millimetres per minute\n%|PERCENT|percentage"},
    {106, "m/min^2|MPM2|metres per minute squared\nin/min^2|IPM2|inches per minute squared\n"
          "mm/s^2|MMPS2|millimetres per second squared\nmm/min^2|MMPM2|millimetres per minute squared\n"
          "%|PERCENT|percentage"},
    {107, "2pi/min|RPM|revolutions per minute"},
    {200, "Re&start Script"},
    {201, "Script &Information..."},
    {202, "Yes"},
    {203, "No"},
    {204, "Please change the CMM's probe to probe number %1!ld!"},
});

win::VersionResource versionBlock()
{
    win::VersionResource v;
    v.fileVersion[0] = 1;
    v.fileVersion[3] = 1;
    v.productVersion[0] = 1;
    v.productVersion[3] = 1;
    v.translations.push_back({0x0409, 0x04B0});
    v.stringTables["040904b0"] = {
        {"CompanyName", ""},
        {"FileDescription", "ScriptBridge Module"},
        {"FileVersion", "1, 0, 0, 1"},
        {"InternalName", "ScriptBridge"},
        {"OriginalFilename", "ScriptBridge.DLL"},
        {"ProductName", "ScriptBridge Module"},
        {"ProductVersion", "1, 0, 0, 1"},
        {"OLESelfRegister", ""},
    };
    return v;
}

std::string& fileName()
{
    static std::string name = std::filesystem::path(module().modulePath()).filename().string();
    return name;
}

const win::VersionResourceRegistration g_version(fileName(), versionBlock());

}  // namespace

const char* versionBlockFileName() { return fileName().c_str(); }

}  // namespace scriptbridge
