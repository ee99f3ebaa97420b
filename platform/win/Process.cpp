#include "platform/win/Process.h"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/win/LastError.h"
#include "platform/win/Spawn.h"

namespace win {

namespace {

// Lower case, without directory and without a trailing ".exe".
std::string normalized(std::string name)
{
    const auto slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
        name.resize(name.size() - 4);
    return name;
}

// The text of a /proc file, or "" when its process ended meanwhile (the
// read then fails with ESRCH, which the stream buffer throws).
std::string readText(const std::string& path)
{
    try {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return "";
    }
}

std::vector<std::string> processNames(const std::string& dir)
{
    std::vector<std::string> names;

    std::vector<char> target(4096);
    const ssize_t n = ::readlink((dir + "/exe").c_str(), target.data(), target.size() - 1);
    if (n > 0) {
        std::string exe(target.data(), static_cast<std::size_t>(n));
        const std::string deleted = " (deleted)";
        if (exe.size() > deleted.size() &&
            exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
            exe.resize(exe.size() - deleted.size());
        names.push_back(exe);
    }

    const std::string cmdline = readText(dir + "/cmdline");
    const std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
    if (!argv0.empty()) names.push_back(argv0);

    std::string comm = readText(dir + "/comm");
    while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\r')) comm.pop_back();
    if (!comm.empty()) names.push_back(comm);
    return names;
}

bool isPid(const char* name)
{
    if (!*name) return false;
    for (; *name; ++name)
        if (!std::isdigit(static_cast<unsigned char>(*name))) return false;
    return true;
}

}  // namespace

int countProcessesByName(const std::string& name)
{
    const std::string wanted = normalized(name);
    if (wanted.empty()) return 0;

    DIR* proc = ::opendir("/proc");
    if (!proc) return 0;
    int count = 0;
    while (const dirent* entry = ::readdir(proc)) {
        if (!isPid(entry->d_name)) continue;
        for (const auto& candidate : processNames(std::string("/proc/") + entry->d_name)) {
            if (normalized(candidate) == wanted) {
                ++count;
                break;
            }
        }
    }
    ::closedir(proc);
    return count;
}

BOOL CreateProcess(const std::vector<std::string>& arguments, const STARTUPINFO*, PROCESS_INFORMATION* info)
{
    int pid = 0, error = 0;
    if (!spawnDetached(arguments, &pid, &error)) {
        SetLastError(error == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return 0;
    }
    if (info) {
        *info = PROCESS_INFORMATION{};
        info->dwProcessId = static_cast<DWORD>(pid);
    }
    return 1;
}

}  // namespace win
