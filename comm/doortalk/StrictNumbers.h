#pragma once

#include <string>

namespace oisa {

// Conversions that take a text only when it is wholly a number: no blank,
// no trailing character. Internal to the coders.

// False for anything but an optional "-" and decimal digits within long long.
bool parseWholeNumber(const std::string& text, long long& value);

// Error "Bad number argument " + text (code 40000) when the text is not
// wholly an int, or a finite or infinite double in the classic locale.
int strictInt(const std::string& text);
double strictDouble(const std::string& text);

}  // namespace oisa
