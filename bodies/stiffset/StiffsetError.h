#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "Stiffset" of the rigid-body library.
extern log4cplus::Logger g_stiffsetLogger;

// Errors of the rigid-body library, all with code 40000. Those of the
// identifiers carry no logger.
class StiffsetError : public Error {
public:
    StiffsetError(int line, const char* file, const std::string& message, log4cplus::Logger* logger,
                  int level);
    StiffsetError(const StiffsetError& other);
    StiffsetError& operator=(const StiffsetError& other);
    ~StiffsetError() override;
};

class IdentifierError : public Error {
public:
    IdentifierError(int line, const char* file, const std::string& message);
    IdentifierError(const IdentifierError& other);
    IdentifierError& operator=(const IdentifierError& other);
    ~IdentifierError() override;
};

class IdentificationRefinerError : public Error {
public:
    IdentificationRefinerError(int line, const char* file, const std::string& message,
                               log4cplus::Logger* logger, int level);
    IdentificationRefinerError(const IdentificationRefinerError& other);
    IdentificationRefinerError& operator=(const IdentificationRefinerError& other);
    ~IdentificationRefinerError() override;
};

class OrientationRefinerError : public Error {
public:
    OrientationRefinerError(int line, const char* file, const std::string& message,
                            log4cplus::Logger* logger, int level);
    OrientationRefinerError(const OrientationRefinerError& other);
    OrientationRefinerError& operator=(const OrientationRefinerError& other);
    ~OrientationRefinerError() override;
};

// Raise at the caller's line and file; all but the identifiers' errors go to
// the "Stiffset" logger at error level.
#define STIFFSET_THROW(message) \
    throw ::StiffsetError(__LINE__, __FILE__, (message), &::g_stiffsetLogger, 40000)
#define IDENTIFIER_THROW(message) throw ::IdentifierError(__LINE__, __FILE__, (message))
#define IDREFINER_THROW(message) \
    throw ::IdentificationRefinerError(__LINE__, __FILE__, (message), &::g_stiffsetLogger, 40000)
#define ORREFINER_THROW(message) \
    throw ::OrientationRefinerError(__LINE__, __FILE__, (message), &::g_stiffsetLogger, 40000)
