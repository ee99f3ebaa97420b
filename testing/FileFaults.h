#pragma once

// Faults of the file system for tests of savers: a disk that fills up, and a
// look at what a save left in a folder.

#include <signal.h>
#include <sys/resource.h>

#include <boost/filesystem.hpp>
#include <set>
#include <string>

namespace testsupport {

// While it lives, no file of this process can grow beyond `bytes`: a write
// past that size fails (EFBIG) as on a full disk. Files already larger stay
// as they are and can be read.
// Whether a program started under a file-size limit runs: ThreadSanitizer's
// runtime dies of a bus error as it starts in one.
constexpr bool kProgramsStartUnderFileSizeLimit =
#ifdef __SANITIZE_THREAD__
    false;
#else
    true;
#endif

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &_previous);
        _handler = ::signal(SIGXFSZ, SIG_IGN);  // report the failure instead of killing
        rlimit limit = _previous;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &_previous);
        ::signal(SIGXFSZ, _handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit _previous{};
    sighandler_t _handler = SIG_DFL;
};

// Names of the entries of a folder.
inline std::set<std::string> folderEntries(const boost::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : boost::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace testsupport
