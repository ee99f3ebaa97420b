#include "platform/win/ShellExecute.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/win/Registry.h"
#include "platform/win/Spawn.h"

namespace win {

namespace {

HINSTANCE answer(std::uintptr_t code) { return reinterpret_cast<HINSTANCE>(code); }

// The default value of HKCR\<path> as text; empty when missing.
std::string defaultValueOf(const std::string& path)
{
    RegKey key = RegKey::root(RegRoot::ClassesRoot);
    std::size_t from = 0;
    while (from <= path.size()) {
        const std::size_t to = path.find('\\', from);
        const std::string level = path.substr(from, to == std::string::npos ? std::string::npos : to - from);
        if (regOpenKey(key, level, RegAccess::Read, key) != RegStatus::Ok) return std::string();
        if (to == std::string::npos) break;
        from = to + 1;
    }
    RegValue value;
    if (regQueryValue(key, "", value) != RegStatus::Ok || value.type != RegValueType::String) return std::string();
    std::string text(value.data.begin(), value.data.end());
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

std::string extensionOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    return path.substr(dot);
}

}  // namespace

std::vector<std::string> associationArguments(const std::string& command, const std::string& path)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (const char c : command) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    for (std::string& w : words) {
        for (std::size_t at = w.find("%1"); at != std::string::npos; at = w.find("%1", at + path.size())) {
            w.replace(at, 2, path);
        }
    }
    return words;
}

HINSTANCE ShellExecute(HWND, const char* verb, const char* file, const char*, const char*, int)
{
    const std::string path = file ? file : "";
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return answer(SE_ERR_FNF);
    const std::string extension = extensionOf(path);
    const std::string type = extension.empty() ? std::string() : defaultValueOf(extension);
    const std::string command =
        type.empty() ? std::string() : defaultValueOf(type + "\\shell\\" + (verb && *verb ? verb : "open") + "\\command");
    if (command.empty()) return answer(SE_ERR_NOASSOC);
    const std::vector<std::string> words = associationArguments(command, path);
    if (words.empty()) return answer(SE_ERR_NOASSOC);
    return spawnDetached(words) ? answer(42) : answer(SE_ERR_FNF);
}

}  // namespace win
