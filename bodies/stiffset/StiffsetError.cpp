/*
 * Defines the loggers of the rigid-body code and the members of its four error types. The error
 * types add no state: each constructor hands line, file and message on to Error, along with the
 * logger and level. The throw macros pass the address of the logger defined here, so it has to be
 * initialised before the first throw that uses it.
 */
#include "bodies/stiffset/StiffsetError.h"

#include <log4cplus/logger.h>

#include "bodies/stiffset/Loggers.h"

// Initialised at program start. The order across source files is not fixed by the language, so
// initialisers of other globals must not rely on it.
log4cplus::Logger g_stiffsetLogger = log4cplus::Logger::getInstance("Stiffset");

namespace Rb {
namespace detail {

// The dot in these names makes the loggers children of "Stiffset" in log4cplus: they inherit its
// level and appenders unless configured themselves.
log4cplus::Logger g_identifierLogger = log4cplus::Logger::getInstance("Stiffset.Identifier");
log4cplus::Logger g_identificationRefinerLogger =
    log4cplus::Logger::getInstance("Stiffset.IdentificationRefiner");
log4cplus::Logger g_orientationRefinerLogger =
    log4cplus::Logger::getInstance("Stiffset.OrientationRefiner");

}  // namespace detail
}  // namespace Rb

StiffsetError::StiffsetError(int line, const char* file, const std::string& message,
                             log4cplus::Logger* logger, int level)
    : Error(line, file, message, logger, level)
{
}
StiffsetError::StiffsetError(const StiffsetError& other) = default;
StiffsetError& StiffsetError::operator=(const StiffsetError& other) = default;
StiffsetError::~StiffsetError() = default;

// Fixes the null logger and level 40000 itself, which is why IDENTIFIER_THROW passes only a
// message, while the other three types take both from the code that throws.
IdentifierError::IdentifierError(int line, const char* file, const std::string& message)
    : Error(line, file, message, nullptr, 40000)
{
}
IdentifierError::IdentifierError(const IdentifierError& other) = default;
IdentifierError& IdentifierError::operator=(const IdentifierError& other) = default;
IdentifierError::~IdentifierError() = default;

IdentificationRefinerError::IdentificationRefinerError(int line, const char* file,
                                                       const std::string& message,
                                                       log4cplus::Logger* logger, int level)
    : Error(line, file, message, logger, level)
{
}
IdentificationRefinerError::IdentificationRefinerError(const IdentificationRefinerError& other) =
    default;
IdentificationRefinerError& IdentificationRefinerError::operator=(
    const IdentificationRefinerError& other) = default;
IdentificationRefinerError::~IdentificationRefinerError() = default;

OrientationRefinerError::OrientationRefinerError(int line, const char* file,
                                                 const std::string& message,
                                                 log4cplus::Logger* logger, int level)
    : Error(line, file, message, logger, level)
{
}
OrientationRefinerError::OrientationRefinerError(const OrientationRefinerError& other) = default;
OrientationRefinerError& OrientationRefinerError::operator=(const OrientationRefinerError& other) =
    default;
OrientationRefinerError::~OrientationRefinerError() = default;
