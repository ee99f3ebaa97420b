#pragma once

#include <string>

#include "platform/mishap/Error.h"

// The exception of the control library (code 40000, not logged).
class UIToolsError : public Error {
public:
    UIToolsError(int line, const char* file, const std::string& message);
};
