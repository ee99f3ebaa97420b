#pragma once

// A stand-in for the program a file type opens with: this test program in a
// child mode that sends its arguments back through a FIFO. The association
// goes into the HKCR root of the current registry store.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win/Registry.h"
#include "testing/TestSupport.h"

namespace testsupport {

constexpr const char* kOpenRecorderFifo = "TRACKER_OPEN_RECORDER_FIFO";

// Associates `extension` (".chm") with this program running the test
// `childTest`, which calls recordOpenArguments(), for `verb`.
inline bool associateOpenRecorder(const std::string& extension, const std::string& childTest,
                                  const std::string& verb = "open")
{
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return false;
    const std::string command = "\"" + std::string(exe, static_cast<std::size_t>(n)) +
                                "\" --gtest_filter=" + childTest + " \"%1\"";
    const win::RegKey hkcr = win::RegKey::root(win::RegRoot::ClassesRoot);
    win::RegKey ext, type;
    return win::regCreateKey(hkcr, extension, win::RegAccess::ReadWrite, ext) == win::RegStatus::Ok &&
           win::regSetString(ext, "", "TrackerOpenRecorder") == win::RegStatus::Ok &&
           win::regCreateKey(hkcr, "TrackerOpenRecorder", win::RegAccess::ReadWrite, type) == win::RegStatus::Ok &&
           win::regCreateKey(type, "shell", win::RegAccess::ReadWrite, type) == win::RegStatus::Ok &&
           win::regCreateKey(type, verb, win::RegAccess::ReadWrite, type) == win::RegStatus::Ok &&
           win::regCreateKey(type, "command", win::RegAccess::ReadWrite, type) == win::RegStatus::Ok &&
           win::regSetString(type, "", command) == win::RegStatus::Ok;
}

// The FIFO the recorder writes to, named in the environment while this lives
// (the started program inherits it).
class OpenRecorderFifo {
public:
    OpenRecorderFifo()
    {
        _path = (_dir.path / "opened").string();
        if (::mkfifo(_path.c_str(), 0600) == 0) _fd = ::open(_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ::setenv(kOpenRecorderFifo, _path.c_str(), 1);
    }
    ~OpenRecorderFifo()
    {
        ::unsetenv(kOpenRecorderFifo);
        if (_fd >= 0) ::close(_fd);
    }
    OpenRecorderFifo(const OpenRecorderFifo&) = delete;
    OpenRecorderFifo& operator=(const OpenRecorderFifo&) = delete;

    // The arguments of the recorder (after its filter), once it wrote them
    // and closed; false when nothing came within `ms`.
    bool wait(std::vector<std::string>& arguments, int ms)
    {
        std::string text;
        bool writerSeen = false;
        while (_fd >= 0) {
            pollfd p{_fd, POLLIN, 0};
            if (::poll(&p, 1, ms) != 1) return false;
            char buffer[512];
            const ssize_t n = ::read(_fd, buffer, sizeof buffer);
            if (n > 0) {
                text.append(buffer, static_cast<std::size_t>(n));
                writerSeen = true;
            } else if (n == 0 && writerSeen) {
                break;
            } else if (n == 0 || (n < 0 && errno != EAGAIN)) {
                return false;
            }
        }
        arguments.clear();
        std::size_t from = 0;
        for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', from)) {
            arguments.push_back(text.substr(from, at - from));
            from = at + 1;
        }
        return _fd >= 0;
    }

private:
    TempDir _dir{"open-recorder"};
    std::string _path;
    int _fd = -1;
};

// In the child mode: sends this process's arguments after the filter, each
// ended by a NUL; false (skip) outside it.
inline bool recordOpenArguments()
{
    const char* fifo = std::getenv(kOpenRecorderFifo);
    if (!fifo) return false;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t from = all.find('\0');
    from = from == std::string::npos ? all.size() : all.find('\0', from + 1);
    const std::string rest = from == std::string::npos ? std::string() : all.substr(from + 1);
    const int fd = ::open(fifo, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return true;
    (void)!::write(fd, rest.data(), rest.size());
    ::close(fd);
    return true;
}

}  // namespace testsupport
