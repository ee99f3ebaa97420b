#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

namespace ost {

// Logger "objStream" of the object stream library.
extern log4cplus::Logger g_objStreamLogger;

class ObjStreamError : public Error {
public:
    ObjStreamError(int line, const char* file, const std::string& message,
                   log4cplus::Logger* logger, int level);
    ObjStreamError(const ObjStreamError& other);
    ObjStreamError& operator=(const ObjStreamError& other);
    ~ObjStreamError() override;
};

}  // namespace ost

// Raises an ObjStreamError at the caller's line and file, on the "objStream"
// logger at error level.
#define OST_THROW(message) \
    throw ::ost::ObjStreamError(__LINE__, __FILE__, (message), &::ost::g_objStreamLogger, 40000)
