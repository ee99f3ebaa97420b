/*
 * Hands line, file and message on to Error with the fixed code 40000.
 */
#include "ui/components/tools/UIToolsError.h"

UIToolsError::UIToolsError(int line, const char* file, const std::string& message)
    : Error(line, file, message, nullptr, 40000)
{
}
