#include "support/system/PathDialog.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/win/FolderPicker.h"
#include "platform/win/Registry.h"

namespace sys {

namespace {

const char* const kKeyNames[] = {"WENDRIX", "SYSTEM"};
const char* const kLastFolderValue = "BROWSEINFO";

// Registry failures are ignored: the dialog then opens on its default folder.
std::string lastFolder()
{
    win::RegKey key = win::RegKey::root(win::RegRoot::CurrentUser);
    for (const char* name : kKeyNames)
        if (win::regOpenKey(key, name, win::RegAccess::Read, key) != win::RegStatus::Ok) return {};
    win::RegValue value;
    if (win::regQueryValue(key, kLastFolderValue, value) != win::RegStatus::Ok ||
        value.type != win::RegValueType::Binary)
        return {};
    return std::string(value.data.begin(), value.data.end());
}

void rememberFolder(const std::string& folder)
{
    win::RegKey key = win::RegKey::root(win::RegRoot::CurrentUser);
    for (const char* name : kKeyNames)
        if (win::regCreateKey(key, name, win::RegAccess::ReadWrite, key) != win::RegStatus::Ok)
            return;
    win::regSetBinary(key, kLastFolderValue,
                      std::vector<std::uint8_t>(folder.begin(), folder.end()));
}

}  // namespace

bool pickPath(std::string& path, const std::string& title)
{
    const std::optional<std::string> chosen = win::pickFolder(title, lastFolder());
    if (!chosen || chosen->empty()) return false;
    std::string folder = *chosen;
    if (folder.back() != '/') folder += '/';
    rememberFolder(*chosen);
    path = folder;
    return true;
}

}  // namespace sys
