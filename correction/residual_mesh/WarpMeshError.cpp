/*
 * Defines the logger and the two exception types, which add no state and hand every constructor
 * argument on to their base.
 */
#include "correction/residual_mesh/WarpMeshError.h"

#include <log4cplus/logger.h>

// Constructed during static initialisation, so static initialisers in other source files must not
// rely on it yet.
log4cplus::Logger g_warpMeshLogger = log4cplus::Logger::getInstance("WarpMesh");

WarpMeshError::WarpMeshError(int line, const char* file, const std::string& message,
                             log4cplus::Logger* logger, int level)
    : Error(line, file, message, logger, level)
{
}

WarpMeshError::WarpMeshError(const WarpMeshError& other) = default;

WarpMeshError& WarpMeshError::operator=(const WarpMeshError& other) = default;

// As the first non-inline virtual function, this anchors the vtable and type info here under the
// Itanium ABI.
WarpMeshError::~WarpMeshError() = default;

WarpMeshFatalError::WarpMeshFatalError(int line, const char* file, const std::string& message,
                                       log4cplus::Logger* logger, int level)
    : FatalError(line, file, message, logger, level)
{
}

WarpMeshFatalError::WarpMeshFatalError(const WarpMeshFatalError& other) = default;

WarpMeshFatalError& WarpMeshFatalError::operator=(const WarpMeshFatalError& other) = default;

WarpMeshFatalError::~WarpMeshFatalError() = default;
