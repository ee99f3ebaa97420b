#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace error {

// A failure of a system call: the system's error code and whether the
// program may go on after it.
class SysError : public Error {
public:
    SysError(int line, const char* file, const std::string& message, unsigned code,
             bool continuable, log4cplus::Logger* logger, int level);
    SysError(const SysError& other);
    SysError& operator=(const SysError& other);
    ~SysError() override;

    unsigned code() const { return _code; }
    bool continuable() const { return _continuable; }
    // The system's text of an error code (errno numbering).
    static std::string codeStr(unsigned code);

private:
    unsigned _code;
    bool _continuable;
};

}  // namespace error
