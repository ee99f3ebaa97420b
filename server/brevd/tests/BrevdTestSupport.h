#pragma once

// What the server program's tests share: a data tree for the product
// "Korvo" 1.1 in the registry store (that of the simulation default), a runtime folder for the lock file, and
// the check of that lock.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <string>

#include "testing/TestSupport.h"
#include "testing/simdefault/SimServerTree.h"

namespace brevdtest {

namespace fs = boost::filesystem;

// The registry store lies where a process started with XDG_DATA_HOME=`data`
// looks for it; the data path holds the folders the server needs.
struct ServerTree {
    ServerTree() { simdefault::prepareServerTree(data.path.string(), root.path.string(), "/opt/server"); }
    // The stored connection settings listen on `port` (0: any free one);
    // `allowWarmingMeasure` lets the head measure while warming up.
    void storePort(unsigned int port, bool allowWarmingMeasure = false) const
    {
        simdefault::storeServerSettings(port, allowWarmingMeasure);
    }
    // The simulated probe's tip database in the stylus folder.
    void installTips() const { simdefault::installTipDatabase(root.path.string()); }
    testsupport::TempDir data{"brevd-data"};
    testsupport::TempDir root{"brevd-root"};
};

// XDG_RUNTIME_DIR points at a folder of the test's own while it lives.
class RuntimeDir {
public:
    RuntimeDir()
    {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
            _old = old;
            _had = true;
        }
        ::setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
    }
    ~RuntimeDir()
    {
        if (_had)
            ::setenv("XDG_RUNTIME_DIR", _old.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    RuntimeDir(const RuntimeDir&) = delete;
    RuntimeDir& operator=(const RuntimeDir&) = delete;

    std::string lockPath() const { return dir / "BrevonMutex.lock"; }
    // Nobody holds the server's lock.
    bool lockFree() const
    {
        const int fd = ::open(lockPath().c_str(), O_RDWR);
        if (fd < 0) return true;
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    }

    testsupport::TempDir dir{"brevd-run"};

private:
    std::string _old;
    bool _had = false;
};

}  // namespace brevdtest
