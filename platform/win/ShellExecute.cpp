#include "platform/win/ShellExecute.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <mutex>

#include "platform/win/LastError.h"
#include "platform/win/Process.h"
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

namespace {

std::atomic<ShellErrorBox> g_errorBox{nullptr};

std::mutex g_openerMutex;
std::vector<std::string>& opener()
{
    static auto* o = new std::vector<std::string>{"xdg-open"};
    return *o;
}

bool isOpenVerb(const char* verb) { return !verb || !*verb || std::string(verb) == "open"; }

// The desktop's opener for a file without an association: the ShellExecute
// code, SE_ERR_NOASSOC when there is none or it does not start.
std::uintptr_t openWithDesktop(const std::string& path)
{
    std::vector<std::string> words;
    {
        std::lock_guard<std::mutex> lock(g_openerMutex);
        words = opener();
    }
    if (words.empty()) return SE_ERR_NOASSOC;
    words.push_back(path);
    return CreateProcess(words, nullptr, nullptr) ? 42 : SE_ERR_NOASSOC;
}

// The ShellExecute code of opening `file` with `verb` (`desktop`: the
// opener for "open" without an association).
std::uintptr_t execute(const char* verb, const char* file, bool desktop = false)
{
    const std::string path = file ? file : "";
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return SE_ERR_FNF;
    const std::string extension = extensionOf(path);
    const std::string type = extension.empty() ? std::string() : defaultValueOf(extension);
    const std::string command =
        type.empty() ? std::string() : defaultValueOf(type + "\\shell\\" + (verb && *verb ? verb : "open") + "\\command");
    if (command.empty()) return desktop && isOpenVerb(verb) ? openWithDesktop(path) : SE_ERR_NOASSOC;
    const std::vector<std::string> words = associationArguments(command, path);
    if (words.empty()) return SE_ERR_NOASSOC;
    return spawnDetached(words) ? 42 : SE_ERR_FNF;
}

}  // namespace

HINSTANCE ShellExecute(HWND, const char* verb, const char* file, const char*, const char*, int)
{
    return answer(execute(verb, file, true));
}

std::vector<std::string> setDesktopOpener(std::vector<std::string> replacement)
{
    std::lock_guard<std::mutex> lock(g_openerMutex);
    std::swap(opener(), replacement);
    return replacement;
}

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info)
{
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::uintptr_t code = execute(info->lpVerb, info->lpFile);
    info->hInstApp = answer(code);
    if (code > 32) return 1;
    const DWORD error = code == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION : ERROR_FILE_NOT_FOUND;
    if (!(info->fMask & SEE_MASK_FLAG_NO_UI)) {
        const std::string text =
            std::string(info->lpFile ? info->lpFile : "") + "\n\n" +
            (error == ERROR_NO_ASSOCIATION ? "This file does not have a program associated with it for performing "
                                             "this action."
                                           : "The system cannot find the file specified.");
        if (ShellErrorBox box = g_errorBox.load()) box(info->hwnd, text.c_str(), "Error");
        else std::fprintf(stderr, "%s\n", text.c_str());
    }
    SetLastError(error);
    return 0;
}

ShellErrorBox setShellErrorBox(ShellErrorBox box) { return g_errorBox.exchange(box); }

}  // namespace win
