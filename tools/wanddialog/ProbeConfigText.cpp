/*
 * Turns probe versions, values and error codes into the text of a dump, and reads that text back
 * line by line. readLine delivers one bounded line; matchNumber and matchWord then share
 * matchLabel to step over the label and take the field behind it.
 */
#include "tools/wanddialog/ProbeConfigText.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace wanddialog {

std::string versionText(std::uint32_t version)
{
    return std::to_string(version >> 24) + "." + std::to_string((version >> 16) & 0xFFu) + "-" +
           std::to_string(version & 0xFFFFu);
}

std::string dongleHardwareText(std::uint32_t version)
{
    return std::to_string(version >> 16) + "-" + std::to_string(version & 0xFFFFu);
}

std::string dumpLine(const std::string& label, const std::string& value)
{
    std::string line = label;
    // A label of 20 characters or more gets no padding, so its value follows without a gap.
    if (line.size() < 20) line.append(20 - line.size(), ' ');
    return line + value;
}

// The text starts with a letter, so matchNumber refuses a dump line that holds "ERR5" where a
// number belongs.
std::string errorValue(int code) { return "ERR" + std::to_string(code); }

LineRead readLine(std::FILE* file, std::string& line)
{
    line.clear();
    bool tooLong = false;
    int c = std::getc(file);
    // End means nothing was left to read; a last line without a line feed still answers Line.
    if (c == EOF) return LineRead::End;
    for (; c != EOF && c != '\n'; c = std::getc(file)) {
        if (tooLong) continue;
        if (line.size() == kMaxLineLength) {
            tooLong = true;
            line.clear();
            continue;
        }
        line.push_back(static_cast<char>(c));
    }
    if (tooLong) return LineRead::TooLong;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return LineRead::Line;
}

namespace {

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void skipBlanks(const std::string& line, std::size_t& at)
{
    while (at < line.size() && isBlank(line[at])) ++at;
}

// The label and the blank after it; `at` then stands on the field.
bool matchLabel(const std::string& line, const std::string& label, std::size_t& at)
{
    at = 0;
    for (const char c : label) {
        // A blank in the label also matches no white space at all, as in sscanf.
        if (isBlank(c)) {
            skipBlanks(line, at);
            continue;
        }
        if (at >= line.size() || line[at] != c) return false;
        ++at;
    }
    skipBlanks(line, at);
    return true;
}

}  // namespace

bool matchNumber(const std::string& line, const std::string& label, int& value)
{
    std::size_t at = 0;
    if (!matchLabel(line, label, at)) return false;
    std::size_t end = at;
    if (end < line.size() && (line[end] == '+' || line[end] == '-')) ++end;
    const std::size_t digits = end;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
    // A sign alone, or no digit, is no number.
    if (end == digits) return false;
    const std::string number = line.substr(at, end - at);
    errno = 0;
    const long parsed = std::strtol(number.c_str(), nullptr, 10);
    // ERANGE covers a long overflow, the comparisons a long wider than int.
    if (errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
    value = static_cast<int>(parsed);
    return true;
}

bool matchWord(const std::string& line, const std::string& label, std::string& word)
{
    std::size_t at = 0;
    if (!matchLabel(line, label, at) || at >= line.size()) return false;
    std::size_t end = at;
    while (end < line.size() && !isBlank(line[end]) && end - at < kMaxWordLength) ++end;
    word = line.substr(at, end - at);
    return true;
}

}  // namespace wanddialog
