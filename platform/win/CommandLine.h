#pragma once

#include <string>
#include <vector>

// Splitting a command-line text into words as the system's C runtime does
// for a program's arguments (the text that follows the program's name).
namespace win {

// Words are separated by spaces and tabs outside double quotes. A double
// quote opens or closes a quoted part (inside one, "" gives one literal
// quote); 2n backslashes before a quote give n backslashes and the quote acts,
// 2n+1 give n backslashes and a literal quote; other backslashes are kept.
// "" alone is one empty word.
std::vector<std::string> CommandLineToArgv(const std::string& commandLine);

}  // namespace win
