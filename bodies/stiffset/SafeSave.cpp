/*
 * Replaces a file by writing beside it and renaming, so that the target's path leads to the old
 * content or the new. The constructor creates the temporary file, the caller fills it through
 * tempPath() and must flush its own buffers before commit(), which syncs only what the system has
 * received. After a failed commit() the destructor removes the temporary file.
 */
#include "bodies/stiffset/SafeSave.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace Rb {
namespace detail {

namespace {

std::atomic<unsigned> g_sequence{0};

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& target) : _target(target)
{
    if (target.empty() || target.back() == '/') return;
    // Unique among the processes and threads saving beside the same target.
    _temp = target + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(g_sequence++);
    // O_EXCL refuses a name that already exists, so another save's leftover is not overwritten.
    const int fd = ::open(_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return;
    ::close(fd);
    _created = true;
}

ReplacingFile::~ReplacingFile()
{
    if (_created && !_committed) ::unlink(_temp.c_str());
}

bool ReplacingFile::commit()
{
    if (!_created || _committed) return false;
    const int fd = ::open(_temp.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced) return false;
    if (std::rename(_temp.c_str(), _target.c_str()) != 0) return false;
    _committed = true;
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(folderOf(_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The target is already replaced here, so a folder that cannot be opened does not change the
    // result.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace detail
}  // namespace Rb
