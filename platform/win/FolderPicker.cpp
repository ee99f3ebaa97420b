/*
 * Hands a folder request to the installed dialog function, or answers with nothing when none is
 * installed.
 */
#include "platform/win/FolderPicker.h"

#include <mutex>

namespace win {

namespace {

std::mutex g_folderPickerMutex;
FolderPicker g_picker;

}  // namespace

void setFolderPicker(FolderPicker picker)
{
    std::lock_guard<std::mutex> lock(g_folderPickerMutex);
    g_picker = std::move(picker);
}

std::optional<std::string> pickFolder(const std::string& title, const std::string& initialFolder)
{
    FolderPicker picker;
    {
        std::lock_guard<std::mutex> lock(g_folderPickerMutex);
        // The copy keeps the function alive if another picker is installed while the dialog is
        // open.
        picker = g_picker;
    }
    // The dialog is modal: it runs outside the lock.
    if (!picker) return std::nullopt;
    return picker(title, initialFolder);
}

}  // namespace win
