#include "platform/win/SafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace win {

namespace {

std::atomic<unsigned long> g_saveCount{0};

// An open, empty file beside the target; removed unless released.
class Temporary {
public:
    explicit Temporary(const std::string& target)
    {
        mode_t mode = 0666;  // narrowed by the umask, as for any new file
        bool keepMode = false;
        struct stat st;
        if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            mode = st.st_mode & 07777;
            keepMode = true;
        }
        const std::string stem = target + "." + std::to_string(::getpid()) + "-";
        // A name left by a process that died with this process id is skipped.
        for (int attempt = 0; attempt < 64 && _fd < 0; ++attempt) {
            _path = stem + std::to_string(++g_saveCount) + ".tmp";
            _fd = ::open(_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (_fd < 0 && errno != EEXIST) break;
        }
        if (_fd < 0) {
            _path.clear();
            return;
        }
        if (keepMode) (void)::fchmod(_fd, mode);  // the umask does not apply here
    }
    ~Temporary()
    {
        closeFile();
        if (!_path.empty()) ::unlink(_path.c_str());
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    bool created() const { return _fd >= 0; }
    const std::string& path() const { return _path; }

    // Puts what was written through any descriptor of the file on the disk.
    bool syncAndClose()
    {
        bool synced;
        do {
            synced = ::fsync(_fd) == 0;
        } while (!synced && errno == EINTR);
        return closeFile() && synced;
    }
    void released() { _path.clear(); }

private:
    bool closeFile()
    {
        if (_fd < 0) return true;
        const bool closed = ::close(_fd) == 0;
        _fd = -1;
        return closed;
    }

    std::string _path;
    int _fd = -1;
};

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void syncFolder(const std::string& path)
{
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    while (::fsync(fd) != 0 && errno == EINTR) {
    }
    ::close(fd);
}

}  // namespace

SaveStatus safeSaveVia(const std::string& path,
                       const std::function<bool(const std::string& temporaryPath)>& write)
{
    // No file name: nothing beside which to create the temporary file.
    if (path.empty() || path.back() == '/') return SaveStatus::CannotCreate;
    // Through symbolic links to the file they lead to, so the links stay.
    std::string target = path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) return SaveStatus::CannotReplace;
        // A device or a pipe holds no content to keep, and renaming over it
        // would take its place: it is written as it is.
        return write(path) ? SaveStatus::Ok : SaveStatus::CannotWrite;
    }

    Temporary temporary(target);
    if (!temporary.created()) return SaveStatus::CannotCreate;
    if (!write(temporary.path())) return SaveStatus::CannotWrite;
    if (!temporary.syncAndClose()) return SaveStatus::CannotWrite;
    if (std::rename(temporary.path().c_str(), target.c_str()) != 0)
        return SaveStatus::CannotReplace;
    temporary.released();
    syncFolder(target);
    return SaveStatus::Ok;
}

SaveStatus safeSave(const std::string& path, const std::function<void(std::ostream&)>& write)
{
    return safeSaveVia(path, [&write](const std::string& temporaryPath) {
        std::ofstream os(temporaryPath, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!os) return false;
        write(os);
        os.close();
        return !os.fail();
    });
}

SaveStatus safeSave(const std::string& path, const std::string& bytes)
{
    return safeSave(path, [&bytes](std::ostream& os) {
        os.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    });
}

}  // namespace win
