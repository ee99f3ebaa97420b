#include "support/system/ProcessCount.h"

#include <cstring>
#include <string>

#include "platform/win/Process.h"

namespace sys {

namespace {
const std::size_t kMaxNameLength = 260;
}

int getNbProcByName(const char* name)
{
    if (!name) return kInvalidProcessName;
    const std::size_t length = std::strlen(name);
    if (length == 0 || length > kMaxNameLength) return kInvalidProcessName;
    return win::countProcessesByName(name);
}

}  // namespace sys
