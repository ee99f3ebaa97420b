/*
 * Edits a buzz sequence by 1-based positions and turns sequences, button events and version
 * strings into what is displayed. The functions keep no state between calls; the two editing
 * functions change the caller's vector in place. The rate text depends on the format check, which
 * must pass before the format reaches snprintf.
 */
#include "tools/stylusprefs/BuzzSequence.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace stylusprefs {

std::size_t insertBuzz(std::vector<BuzzPrms>& sequence, std::size_t position, const BuzzPrms& buzz)
{
    const std::size_t at = std::min(position, sequence.size());
    sequence.insert(sequence.begin() + static_cast<std::ptrdiff_t>(at), buzz);
    return at + 1;
}

bool eraseBuzz(std::vector<BuzzPrms>& sequence, std::size_t& position)
{
    // Checked first because position - 1 would wrap around for 0.
    if (position < 1 || position > sequence.size()) return false;
    sequence.erase(sequence.begin() + static_cast<std::ptrdiff_t>(position - 1));
    // The following element moves into the gap, so the position stays, except after erasing the
    // last: 3 of 3 becomes 2.
    position = sequence.empty() ? 0 : std::max<std::size_t>(1, std::min(position, sequence.size()));
    return true;
}

bool isSingleDoubleFormat(const std::string& format)
{
    int doubles = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        ++i;
        if (i < format.size() && format[i] == '%') continue;
        while (i < format.size() && std::strchr("-+ #0", format[i]) && format[i] != '\0') ++i;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
        }
        if (i < format.size() && format[i] == 'l') ++i;
        // Width or precision given as "*" ends here too, since it would make snprintf read an
        // argument that is not passed. "%5.1lf Hz" passes: width 5, precision 1, l, f.
        if (i >= format.size() || !std::strchr("eEfFgGaA", format[i])) return false;
        ++doubles;
    }
    return doubles == 1;
}

std::string repetitionRateText(const std::string& format, const std::vector<BuzzPrms>& sequence)
{
    unsigned long total = 0;
    for (const BuzzPrms& b : sequence) total += b.duration;
    if (total == 0) return std::string();
    if (!isSingleDoubleFormat(format)) return format;
    const double rate = 1000.0 / static_cast<double>(total);
    // The first call only measures; the buffer needs one more byte for the terminator, which is
    // cut off afterwards. Durations 200 and 300 with "%.1f" give "2.0".
    const int n = std::snprintf(nullptr, 0, format.c_str(), rate);
    if (n < 0) return format;
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(&text[0], text.size(), format.c_str(), rate);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

int buttonEventTextId(const std::uint32_t events[3])
{
    int id = -1;
    for (int button = 0; button < 3; ++button) {
        const std::uint32_t kind = events[button];
        // Later buttons overwrite earlier ones: events {1, 0, 3} give 22, then 22 + 6 + 2 = 30.
        if (kind >= 1 && kind <= 3) id = 22 + 3 * button + static_cast<int>(kind) - 1;
    }
    return id;
}

std::string shortProductVersion(const std::string& productVersion)
{
    std::size_t dots = 0;
    for (std::size_t i = 0; i < productVersion.size(); ++i) {
        if (productVersion[i] == '.' && ++dots == 3) return productVersion.substr(0, i);
    }
    return productVersion;
}

std::uint32_t clampInto(std::uint32_t value, std::uint32_t low, std::uint32_t high)
{
    // The outer max lets low win if low exceeds high.
    return std::max(low, std::min(high, value));
}

}  // namespace stylusprefs
