#pragma once

#include <functional>
#include <optional>
#include <string>

// The folder dialog. The user interface installs the function that shows it;
// without one every request answers "cancelled".
namespace win {

// Shows a modal folder dialog titled `title` with `initialFolder` selected
// (empty: the default selection); returns the chosen folder, or nothing when
// the user cancels.
using FolderPicker = std::function<std::optional<std::string>(const std::string& title,
                                                              const std::string& initialFolder)>;

// Installs the dialog; an empty function removes it.
void setFolderPicker(FolderPicker picker);

std::optional<std::string> pickFolder(const std::string& title, const std::string& initialFolder);

}  // namespace win
