/*
 * Replaces a file as a whole through a temporary file in the same folder, since a rename cannot
 * cross file systems. The bytes are synced before the rename, so that the new name does not point
 * at unwritten data after a crash. A failure up to the rename deletes the temporary file.
 */
#include "correction/residual_mesh/FileReplace.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace rc {
namespace detail {

namespace {

// A write may take only part of the bytes, so the loop advances by what was taken and retries
// after a signal.
bool writeAll(int fd, const std::string& bytes)
{
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Read, not set: setting the mask to read it would race with other threads.
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "Umask:") == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    // Without a readable Umask line, 022 leads to mode 0644.
    return 022;
}

}  // namespace

ReplaceResult replaceFile(const std::string& path, const std::string& bytes)
{
    std::string temp = path + ".tmp-XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    // mkstemp fills in the X's in place, hence the writable, null-terminated copy.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return ReplaceResult::CannotOpen;
    temp = name.data();
    // The file gets the permissions an ordinary open would give it.
    ::fchmod(fd, 0666 & ~currentUmask());
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return ReplaceResult::CannotWrite;
    }
    // Syncing the folder makes the rename itself durable; a failure here still returns Done, as
    // the new content is already in place.
    const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return ReplaceResult::Done;
}

}  // namespace detail
}  // namespace rc
