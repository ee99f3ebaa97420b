#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "testing/TestSupport.h"

namespace {

// Points XDG_RUNTIME_DIR at a folder of the test's own.
class RuntimeDir {
public:
    RuntimeDir()
    {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) _old = old, _had = true;
        ::setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
    }
    ~RuntimeDir()
    {
        if (_had)
            ::setenv("XDG_RUNTIME_DIR", _old.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    testsupport::TempDir dir{"named-mutex"};

private:
    std::string _old;
    bool _had = false;
};

// Whether another holder could take the lock file now.
bool lockFree(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0) return true;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

}  // namespace

TEST(NamedMutex, FirstCreatorHoldsTheLockFileUntilItsLastHandleCloses)
{
    RuntimeDir runtime;
    const std::string path = runtime.dir / "BrevonTest.lock";
    const win::HANDLE first = win::CreateMutex("BrevonTest", true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
    EXPECT_FALSE(lockFree(path));

    // The same name again in this process: the same mutex, already there.
    const win::HANDLE second = win::CreateMutex("BrevonTest", true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
    EXPECT_EQ(win::WaitForSingleObject(second, 0), win::WAIT_OBJECT_0);  // owned already
    EXPECT_TRUE(win::ReleaseMutex(second));
    EXPECT_TRUE(win::ReleaseMutex(first));

    EXPECT_TRUE(win::CloseHandle(first));
    EXPECT_FALSE(lockFree(path));
    EXPECT_TRUE(win::CloseHandle(second));
    EXPECT_TRUE(lockFree(path));

    // Free again: a new creator.
    const win::HANDLE again = win::CreateMutex("BrevonTest", false);
    EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
    win::CloseHandle(again);
}

TEST(NamedMutex, ANameHeldElsewhereAnswersAlreadyExistsAndTakesNothing)
{
    RuntimeDir runtime;
    const std::string path = runtime.dir / "Held.lock";
    // Another holder: a lock on its own open of the file.
    const int other = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    const win::HANDLE mine = win::CreateMutex("Held", true);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
    win::CloseHandle(mine);
    ::close(other);
    // Once the other holder is gone the name can be created.
    const win::HANDLE now = win::CreateMutex("Held", true);
    EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
    EXPECT_FALSE(lockFree(path));
    win::CloseHandle(now);
}

TEST(NamedMutex, NamesThatAreNoPlainFileNamesAreRefused)
{
    RuntimeDir runtime;
    for (const char* name : {"", ".", "..", "a/b", "../x", "a\\b"}) {
        win::SetLastError(0);
        EXPECT_EQ(win::CreateMutex(name, false), nullptr) << name;
        EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_NAME) << name;
    }
}

TEST(NamedMutex, HeldIsAskedWithoutCreatingOrTakingTheName)
{
    RuntimeDir runtime;
    const std::string path = runtime.dir / "Probe.lock";
    EXPECT_FALSE(win::IsNamedMutexHeld("Probe"));
    EXPECT_NE(::access(path.c_str(), F_OK), 0);  // no lock file made
    const int other = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    EXPECT_FALSE(win::IsNamedMutexHeld("Probe"));  // a file nobody holds
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(win::IsNamedMutexHeld("Probe"));
    ::close(other);
    EXPECT_FALSE(win::IsNamedMutexHeld("Probe"));
    const win::HANDLE mine = win::CreateMutex("Probe", true);
    EXPECT_TRUE(win::IsNamedMutexHeld("Probe"));
    EXPECT_FALSE(lockFree(path));  // the probe left the holder's lock alone
    win::CloseHandle(mine);
    EXPECT_TRUE(lockFree(path));
    EXPECT_FALSE(win::IsNamedMutexHeld("a/b"));
}
