#pragma once

#include <string>

namespace sys {

// Modal folder dialog titled `title`, opened on the folder chosen last time
// (kept for the current user under "WENDRIX/SYSTEM", value "BROWSEINFO").
// On confirmation: true, and path becomes the chosen folder ending with "/";
// on cancel: false and path unchanged.
bool pickPath(std::string& path, const std::string& title);

}  // namespace sys
