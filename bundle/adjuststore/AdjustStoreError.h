#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

namespace bdl {

// Logger "AdjustStore" of the bundle data model.
extern log4cplus::Logger g_AdjustStoreLogger;

class BundleError : public Error {
public:
    BundleError(int line, const char* file, const std::string& message, log4cplus::Logger* logger,
                int level);
    BundleError(const BundleError& other);
    BundleError& operator=(const BundleError& other);
    ~BundleError() override;
};

// Part of the interface; the bundle data model itself never throws it.
class BundleFatalError : public FatalError {
public:
    BundleFatalError(int line, const char* file, const std::string& message,
                     log4cplus::Logger* logger, int level);
    BundleFatalError(const BundleFatalError& other);
    BundleFatalError& operator=(const BundleFatalError& other);
    ~BundleFatalError() override;
};

}  // namespace bdl

// Raises a bdl::BundleError at the caller's line and file at error level, on
// the "AdjustStore" logger or on none.
#define BDL_THROW(message) \
    throw ::bdl::BundleError(__LINE__, __FILE__, (message), &::bdl::g_AdjustStoreLogger, 40000)
#define BDL_THROW_NOLOG(message) \
    throw ::bdl::BundleError(__LINE__, __FILE__, (message), nullptr, 40000)
