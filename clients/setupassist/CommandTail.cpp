#include "clients/setupassist/CommandTail.h"

#include <algorithm>

namespace setupassist {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

void skipBlanks(const std::string& text, std::size_t& pos)
{
    while (pos < text.size() && isBlank(text[pos])) ++pos;
}

// A quoted part at `pos` (the opening quote): the text up to the next quote,
// or the rest when none follows; `pos` moves past the closing quote.
std::string quoted(const std::string& text, std::size_t& pos)
{
    const std::size_t close = text.find('"', pos + 1);
    const std::size_t end = close == std::string::npos ? text.size() : close;
    std::string part = text.substr(pos + 1, end - pos - 1);
    pos = close == std::string::npos ? text.size() : close + 1;
    return part;
}

std::string toBlank(const std::string& text, std::size_t& pos)
{
    std::size_t end = pos;
    while (end < text.size() && !isBlank(text[end])) ++end;
    std::string part = text.substr(pos, end - pos);
    pos = end;
    return part;
}

}  // namespace

CommandTail parseCommandTail(const std::string& tail)
{
    CommandTail result;
    std::size_t pos = 0;
    skipBlanks(tail, pos);
    if (pos < tail.size() && tail[pos] == '"')
        result.pattern = quoted(tail, pos);
    else
        result.pattern = toBlank(tail, pos);
    skipBlanks(tail, pos);
    if (pos < tail.size() && tail[pos] == '"')
        result.source32 = quoted(tail, pos);
    else
        result.source32 = toBlank(tail, pos);
    skipBlanks(tail, pos);
    if (pos < tail.size() && tail[pos] == '"')
        result.source64 = quoted(tail, pos);
    else
        result.source64 = tail.substr(pos);
    return result;
}

std::string joinArguments(int count, const char* const* arguments)
{
    std::string tail;
    for (int i = 0; i < count; ++i) {
        const std::string arg = arguments[i];
        if (i > 0) tail += ' ';
        const bool quote = arg.empty() || std::any_of(arg.begin(), arg.end(), isBlank);
        tail += quote ? '"' + arg + '"' : arg;
    }
    return tail;
}

}  // namespace setupassist
