/*
 * Both constructors hand line, file and message to their base class with a null fourth argument
 * and a fixed code.
 */
#include "ui/components/bodyforge/BodyForgeError.h"

BodyForgeError::BodyForgeError(int line, const char* file, const std::string& message)
    : Error(line, file, message, nullptr, 40000)
{
}

BodyForgeFatalError::BodyForgeFatalError(int line, const char* file, const std::string& message)
    : FatalError(line, file, message, nullptr, 50000)
{
}
