#include "comm/doortalk/StrictNumbers.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <locale>
#include <sstream>

#include "comm/doortalk/DoorTalkLogger.h"

namespace oisa {

bool parseWholeNumber(const std::string& text, long long& value)
{
    std::size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    if (i == text.size()) return false;
    for (std::size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') return false;
    errno = 0;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0;
}

int strictInt(const std::string& text)
{
    long long value = 0;
    if (!parseWholeNumber(text, value) || value < INT_MIN || value > INT_MAX)
        DOORTALK_THROW("Bad number argument " + text);
    return static_cast<int>(value);
}

double strictDouble(const std::string& text)
{
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    if (text.empty() || blank(text.front())) DOORTALK_THROW("Bad number argument " + text);
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0.0;
    in >> value;
    if (in.fail() || in.peek() != std::char_traits<char>::eof())
        DOORTALK_THROW("Bad number argument " + text);
    return value;
}

}  // namespace oisa
