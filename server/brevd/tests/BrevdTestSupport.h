#pragma once

// What the server program's tests share: a data tree for the product
// "Korvo" 1.1 in the registry store, a runtime folder for the lock file, and
// the check of that lock.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <string>

#include "platform/win/Registry.h"
#include "server/conductor/AppSettings.h"
#include "settings/OisSettings.h"
#include "testing/TestSupport.h"

namespace brevdtest {

namespace fs = boost::filesystem;

// The registry store lies where a process started with XDG_DATA_HOME=`data`
// looks for it; the data path holds the folders the server needs.
struct ServerTree {
    ServerTree()
    {
        win::setRegistryStoreRoot((data.path / "tracker" / "registry").string());
        win::RegKey key = win::RegKey::root(win::RegRoot::LocalMachine);
        for (const char* name : {"SOFTWARE", "Tolvane 3D", "Korvo", "1.1", "CONFIG"})
            win::regCreateKey(key, name, win::RegAccess::ReadWrite, key);
        win::regSetString(key, "ServerAppPath", "/opt/server");
        win::regSetString(key, "Data path", root.path.string());
        fs::create_directories(root.path / "config");
        fs::create_directories(root.path / "lang" / "EN");
        fs::create_directories(root.path / "log");
        for (const char* sub : {"data/referentials", "data/stylii", "data/calibration sticks",
                                "data/trajectories"})
            fs::create_directories(root.path / sub);
    }
    // The stored connection settings listen on `port` (0: any free one).
    void storePort(unsigned int port) const
    {
        AppSettings stored("Korvo", "1.1", "1112");
        OisSettings ois;
        stored.getSettings(OAData::SETTINGS_OIS, &ois);
        ois._nCommPort = port;
        ois._sServerAddress = "127.0.0.1";
        stored.setSettings(OAData::SETTINGS_OIS, &ois);
        stored.saveSettings();
    }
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
