#include "platform/mishap/SysError.h"

#include <cstring>

namespace error {

SysError::SysError(int line, const char* file, const std::string& message, unsigned code,
                   bool continuable, log4cplus::Logger* logger, int level)
    : Error(line, file, message, logger, level), _code(code), _continuable(continuable)
{
}

SysError::SysError(const SysError& other) = default;

SysError& SysError::operator=(const SysError& other) = default;

SysError::~SysError() = default;

std::string SysError::codeStr(unsigned code)
{
    char buffer[256];
    // GNU strerror_r: answers its text, in the buffer or a static one.
    return ::strerror_r(static_cast<int>(code), buffer, sizeof buffer);
}

}  // namespace error
