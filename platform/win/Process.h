#pragma once

#include <string>

namespace win {

// Number of running processes whose program name equals `name`, compared
// case-insensitively and with a trailing ".exe" ignored on either side. A
// process's names are its executable's file name, the file name of its first
// argument and its command name (/proc). An empty name counts nothing.
int countProcessesByName(const std::string& name);

}  // namespace win
