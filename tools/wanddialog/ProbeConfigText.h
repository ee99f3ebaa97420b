#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The text of the probe configuration: the dump lines and the reading of a
// parameter file made of them.
namespace wanddialog {

// Top byte, ".", next byte, "-", low half: 0x01020003 is "1.2-3".
std::string versionText(std::uint32_t version);
// High half, "-", low half.
std::string dongleHardwareText(std::uint32_t version);
// The label left-aligned in 20 characters, then the value.
std::string dumpLine(const std::string& label, const std::string& value);
// A failed call's value: "ERR" and the code.
std::string errorValue(int code);

// Parameter files are read line by line, at most this many characters a
// line (line end not counted).
constexpr std::size_t kMaxLineLength = 512;
// The word of a "%s" field: at most this many characters.
constexpr std::size_t kMaxWordLength = 511;

enum class LineRead { Line, TooLong, End };
// The next line without its line end (LF or CR LF). A longer line is read to
// its end and answers TooLong with `line` empty.
LineRead readLine(std::FILE* file, std::string& line);

// "<label> %d" as sscanf matches it: every blank of the label matches any
// run of white space, the number may follow white space, the rest of the line
// is not looked at. False for a number outside int.
bool matchNumber(const std::string& line, const std::string& label, int& value);
// "<label> %s": one word of at most kMaxWordLength characters (a longer one is cut).
bool matchWord(const std::string& line, const std::string& label, std::string& word);

}  // namespace wanddialog
