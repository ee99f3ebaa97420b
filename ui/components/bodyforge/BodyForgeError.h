#pragma once

#include <string>

#include "platform/mishap/Error.h"

// The exception of the rigid-body creation library (code 40000); the library
// has no logger, so it is never logged when built.
class BodyForgeError : public Error {
public:
    BodyForgeError(int line, const char* file, const std::string& message);
};

// Code 50000; nothing in the library throws it.
class BodyForgeFatalError : public FatalError {
public:
    BodyForgeFatalError(int line, const char* file, const std::string& message);
};
