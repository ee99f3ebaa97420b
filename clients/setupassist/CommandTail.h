#pragma once

#include <string>

// The command line of the install handler, taken as one text:
//   <pattern> <32-bit source> <64-bit source>
namespace setupassist {

struct CommandTail {
    std::string pattern;
    std::string source32;
    std::string source64;
};

// Blanks before each part are skipped. The pattern is either quoted (up to
// the next double quote, all quotes removed) or runs to the first blank; the
// 32-bit source is quoted or runs to the next blank; the 64-bit source is
// quoted or the whole rest. A quote left open takes the rest of the text.
CommandTail parseCommandTail(const std::string& tail);

// The single tail a Windows program would get for these arguments: each one
// holding a blank (or empty) in double quotes, joined by one blank.
std::string joinArguments(int count, const char* const* arguments);

}  // namespace setupassist
