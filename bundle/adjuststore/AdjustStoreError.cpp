/*
 * Builds the "AdjustStore" logger and the two error classes, which hand line, file, message,
 * logger and level unchanged to their platform bases and add nothing of their own.
 */
#include "bundle/adjuststore/AdjustStoreError.h"

#include <log4cplus/logger.h>

namespace bdl {

// Built during static initialisation; the throwing macro passes its address, so the object must
// outlive errors that refer to it.
log4cplus::Logger g_AdjustStoreLogger = log4cplus::Logger::getInstance("AdjustStore");

BundleError::BundleError(int line, const char* file, const std::string& message,
                         log4cplus::Logger* logger, int level)
    : Error(line, file, message, logger, level)
{
}

BundleError::BundleError(const BundleError& other) = default;

BundleError& BundleError::operator=(const BundleError& other) = default;

BundleError::~BundleError() = default;

BundleFatalError::BundleFatalError(int line, const char* file, const std::string& message,
                                   log4cplus::Logger* logger, int level)
    : FatalError(line, file, message, logger, level)
{
}

BundleFatalError::BundleFatalError(const BundleFatalError& other) = default;

BundleFatalError& BundleFatalError::operator=(const BundleFatalError& other) = default;

BundleFatalError::~BundleFatalError() = default;

}  // namespace bdl
