/*
 * Serves the other classes here with texts, fonts, the module handle and system error messages. A
 * text id is looked up in the language texts, whose domain is loaded on the first request, and
 * formatInts then puts integers into it. Since texts are data, a format is checked in a first pass
 * before snprintf sees a piece of it.
 */
#include "ui/components/bodyforge/BodyForgeLibrary.h"

#include <cstdio>
#include <cstring>

#include "platform/mfc/Windows.h"
#include "platform/mishap/Error.h"
#include "platform/win/Module.h"
#include "support/lang/TxtData.h"

namespace {

const char* const kDomain = "BodyForge";

// Built when the library is loaded.
const win::HINSTANCE g_module = win::GetModuleHandle("BodyForge.dll");

// One conversion: '%', flags, width, then d, i or u. Answers the length of
// the conversion at `pos` (a '%'), 0 when it is not one of these.
std::size_t intConversionAt(const std::string& s, std::size_t pos)
{
    // Skips flags and then digits; strchr also matches the terminating null, so a null character
    // in the text is excluded by its own test. For "%-5d" the scan stops at 'd' and the answer is
    // 4.
    std::size_t i = pos + 1;
    while (i < s.size() && std::strchr("-+ #0", s[i]) && s[i] != '\0') ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    // Precision, length modifiers and other types end here with 0: "%.2d", "%ld" and "%s" are all
    // refused.
    if (i < s.size() && (s[i] == 'd' || s[i] == 'i' || s[i] == 'u')) return i + 1 - pos;
    return 0;
}

// The fallback of formatInts: "Size" with {3, 4} gives "Size 3 4".
std::string appended(const std::string& format, const std::vector<int>& values)
{
    std::string out = format;
    for (const int v : values) out += " " + std::to_string(v);
    return out;
}

}  // namespace

void loadMessages(const std::string&) {}

namespace bodyforge {

win::HINSTANCE moduleInstance()
{
    return g_module;
}

std::string text(unsigned id)
{
    // Read on the thread of the windows, once it could be read; until then
    // the lookup answers the library's text for the failure.
    static bool loaded = false;
    TxtData& texts = TxtData::getInstance();
    // A failed load leaves the flag false, so the next call tries again.
    if (!loaded) {
        try {
            texts.loadDomainFromText(kDomain);
            loaded = true;
        } catch (const Error&) {
        }
    }
    return texts.getDomainText(kDomain, id);
}

std::string formatInts(const std::string& format, const std::vector<int>& values)
{
    // First pass: the text qualifies only with exactly the expected conversions.
    std::size_t count = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        const std::size_t n = intConversionAt(format, i);
        if (n == 0) return appended(format, values);
        ++count;
        // The loop's own ++i takes the last step past the conversion.
        i += n - 1;
    }
    // With fewer values than conversions the second pass would read past the end of `values`.
    if (count != values.size()) return appended(format, values);

    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        // Reading i + 1 stays within the text, because the first pass found a complete "%%" or
        // conversion at each '%'.
        if (format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        const std::size_t n = intConversionAt(format, i);
        const std::string spec = format.substr(i, n);
        const int value = values[next++];
        // Measures first, then prints into a buffer with one more place for the terminating null,
        // which resize drops: "%03d" with 7 measures 3 and gives "007".
        const int size = std::snprintf(nullptr, 0, spec.c_str(), value);
        if (size > 0) {
            std::string piece(static_cast<std::size_t>(size) + 1, '\0');
            std::snprintf(&piece[0], piece.size(), spec.c_str(), value);
            piece.resize(static_cast<std::size_t>(size));
            out += piece;
        }
        i += n - 1;
    }
    return out;
}

std::string formatText(unsigned id, const std::vector<int>& values)
{
    return formatInts(text(id), values);
}

std::string lastErrorText()
{
    // Zeroed, so that a failed lookup gives an empty string. Call this directly after the failing
    // call, before another one changes the last error.
    char buffer[260] = {};
    win::FormatMessage(win::FORMAT_MESSAGE_FROM_SYSTEM, nullptr, win::GetLastError(),
                       win::MAKELANGID(win::LANG_NEUTRAL, win::SUBLANG_DEFAULT), buffer, sizeof buffer,
                       nullptr);
    return buffer;
}

win::HGDIOBJ applyFont(win::HWND hwnd, double points)
{
    win::LOGFONT font;
    win::HDC dc = win::GetDC(hwnd);
    // A negative height asks for character height without internal leading. 14 points at 96 dots
    // per inch give -18.67, cut to -18.
    font.lfHeight = static_cast<win::LONG>(-win::GetDeviceCaps(dc, win::LOGPIXELSY) * points / 72.0);
    win::ReleaseDC(hwnd, dc);
    std::strncpy(font.lfFaceName, "Verdana", win::LF_FACESIZE - 1);
    font.lfWeight = 400;
    font.lfCharSet = win::DEFAULT_CHARSET;
    win::HFONT handle = win::CreateFontIndirect(&font);
    // WM_SETFONT does not pass ownership: the caller deletes the font, and only once the control
    // has another one or no longer needs it.
    win::SendMessage(hwnd, win::WM_SETFONT, reinterpret_cast<win::WPARAM>(handle), 1);
    return handle;
}

}  // namespace bodyforge
