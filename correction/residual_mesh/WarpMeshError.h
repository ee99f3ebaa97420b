#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "WarpMesh" of the residual-mesh library.
extern log4cplus::Logger g_warpMeshLogger;

class WarpMeshError : public Error {
public:
    WarpMeshError(int line, const char* file, const std::string& message,
                  log4cplus::Logger* logger, int level);
    WarpMeshError(const WarpMeshError& other);
    WarpMeshError& operator=(const WarpMeshError& other);
    ~WarpMeshError() override;
};

// Part of the interface; the library never throws it.
class WarpMeshFatalError : public FatalError {
public:
    WarpMeshFatalError(int line, const char* file, const std::string& message,
                       log4cplus::Logger* logger, int level);
    WarpMeshFatalError(const WarpMeshFatalError& other);
    WarpMeshFatalError& operator=(const WarpMeshFatalError& other);
    ~WarpMeshFatalError() override;
};

// Raises a WarpMeshError at the caller's line and file, on the "WarpMesh"
// logger at error level.
#define WARPMESH_THROW(message) \
    throw ::WarpMeshError(__LINE__, __FILE__, (message), &::g_warpMeshLogger, 40000)
