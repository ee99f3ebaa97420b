/*
 * Edits and tests null-terminated UTF-16 paths, converting them to UTF-8 where the file system or
 * the registry has to be asked. The two editing calls work directly in the caller's buffer. The
 * content type test asks the registry first and has a built-in answer only for HTML extensions.
 */
#include "platform/win/ShellPath.h"

#include <string>

#include <sys/stat.h>

#include "platform/win/Registry.h"

namespace win {

namespace {

bool isPathSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

std::size_t pathLength(const char16_t* text)
{
    std::size_t n = 0;
    while (text[n]) ++n;
    return n;
}

std::string pathUtf8(const char16_t* text)
{
    std::string out;
    for (std::size_t i = 0; text[i]; ++i) {
        char32_t c = text[i];
        // A high surrogate joins the low one after it: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. Reading text[i + 1] stays in bounds, since at worst it is the terminator.
        if (c >= 0xD800 && c < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string lowerAsciiPath(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

BOOL PathIsRelativeW(const char16_t* path)
{
    if (!path || !path[0]) return 1;
    if (isPathSeparator(path[0])) return 0;
    // path[0] is not the terminator here, so path[1] can be read.
    return path[1] == u':' ? 0 : 1;
}

BOOL PathRemoveFileSpecW(char16_t* path)
{
    if (!path || !path[0]) return 0;
    std::size_t cut = pathLength(path);
    while (cut > 0 && !isPathSeparator(path[cut - 1])) --cut;
    if (cut == 0) {  // a bare name
        path[0] = 0;
        return 1;
    }
    // A run of separators goes as one: for "/a//b.js" cut is 4 and end moves from 3 to 2, leaving
    // "/a".
    std::size_t end = cut - 1;  // the separator before the last part
    while (end > 0 && isPathSeparator(path[end - 1])) --end;
    if (end == 0) end = 1;  // the root stays
    if (path[end] == 0) return 0;
    path[end] = 0;
    return 1;
}

BOOL PathAppendW(char16_t* path, const char16_t* more)
{
    if (!path || !more) return 0;
    while (isPathSeparator(*more)) ++more;
    const std::size_t have = pathLength(path);
    const bool separator = have > 0 && !isPathSeparator(path[have - 1]) && more[0];
    const std::size_t total = have + (separator ? 1 : 0) + pathLength(more);
    // total leaves out the terminator, so the longest join that fits has 259 characters.
    if (total >= kMaxPathChars) return 0;
    std::size_t at = have;
    if (separator) path[at++] = u'/';
    for (const char16_t* c = more; *c; ++c) path[at++] = *c;
    path[at] = 0;
    return 1;
}

BOOL PathFileExistsW(const char16_t* path)
{
    if (!path || !path[0]) return 0;
    struct stat info;
    return ::stat(pathUtf8(path).c_str(), &info) == 0 ? 1 : 0;
}

BOOL PathIsContentTypeW(const char16_t* path, const char16_t* type)
{
    if (!path || !type) return 0;
    const std::string name = pathUtf8(path);
    const std::size_t dot = name.find_last_of('.');
    const std::size_t part = name.find_last_of("/\\");
    // A dot before the last separator belongs to a folder: "a.b/c" has no extension.
    if (dot == std::string::npos || (part != std::string::npos && dot < part)) return 0;
    const std::string extension = name.substr(dot);
    std::string found;
    RegKey key;
    RegValue value;
    if (regOpenKey(RegKey::root(RegRoot::ClassesRoot), extension, RegAccess::Read, key) ==
            RegStatus::Ok &&
        regQueryValue(key, "Content Type", value) == RegStatus::Ok &&
        value.type == RegValueType::String) {
        // Trailing NULs kept in the value would make the comparison below fail. An empty string
        // value answers 0 even for ".html", as the fallback runs only when no string value was
        // read.
        found.assign(value.data.begin(), value.data.end());
        while (!found.empty() && found.back() == '\0') found.pop_back();
    } else {
        const std::string lower = lowerAsciiPath(extension);
        if (lower == ".htm" || lower == ".html") found = "text/html";
    }
    // The key may be open even though the value query failed, so it is closed after both branches.
    if (key) regCloseKey(key);
    return !found.empty() && lowerAsciiPath(found) == lowerAsciiPath(pathUtf8(type)) ? 1 : 0;
}

}  // namespace win
