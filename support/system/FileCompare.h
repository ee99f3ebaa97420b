#pragma once

#include <string>

namespace sys {

// True when both text files hold the same lines (LF or CR LF ends); files
// that differ only in a final line break differ. A file that cannot be opened
// raises "Can't open file " + its path.
bool compareFileContent(const std::string& pathA, const std::string& pathB);

}  // namespace sys
