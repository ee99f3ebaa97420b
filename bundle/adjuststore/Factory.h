#pragma once

#include <string>

namespace bdl {

class Parameter;

// New object of the registered class "bdl::" + className; the caller owns it.
Parameter* createInstanceOf(const std::string& className);

}  // namespace bdl
