/*
 * Tests process counting and the folder dialog in surroundings the tests control. For counting, a
 * copy of /bin/cat is run under a name containing this process's id, and each copy lives until its
 * input pipe is closed. For the dialog, a scripted picker replaces the user and the registry store
 * is moved into a temporary folder. Picker and store root are set through free functions and
 * outlast a test object, so they have to be reset when a test ends.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <string>

#include "platform/win/FolderPicker.h"
#include "platform/win/Registry.h"
#include "support/system/PathDialog.h"
#include "support/system/ProcessCount.h"
#include "support/system/tests/TestFiles.h"

namespace {

// Name of this test program, as the process table knows it.
std::string ownProgramName()
{
    // Linux keeps at most 15 characters of the program name here, so a longer one is read in its
    // shortened form.
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Registry redirected to a temporary store and a scripted dialog, for one test.
class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        win::setRegistryStoreRoot(_dir.path().string());
        // The picker captures this fixture, so TearDown must remove it before the fixture is
        // destroyed; a later call would otherwise use a dead object.
        win::setFolderPicker([this](const std::string& title, const std::string& initial) {
            _titles.push_back(title);
            _initials.push_back(initial);
            return _answer;
        });
    }
    void TearDown() override
    {
        win::setFolderPicker({});
        win::setRegistryStoreRoot("");
    }

    systest::TempDir _dir;
    // No value stands for a cancelled dialog; a string, even an empty one, stands for a confirmed
    // answer.
    std::optional<std::string> _answer;
    std::vector<std::string> _titles, _initials;
};

// A program of a name no other process has, run as children that wait for
// their input to close.
class Probe {
public:
    // The prefix has 8 characters, so with a process id of up to 7 digits the name stays within
    // the 15 characters Linux keeps for a process.
    explicit Probe(const systest::TempDir& dir)
        : _path((dir.path() / ("CntProbe" + std::to_string(::getpid()))).string())
    {
        boost::filesystem::copy_file("/bin/cat", _path);
        // Owner rights include execution, which posix_spawn needs.
        boost::filesystem::permissions(_path, boost::filesystem::owner_all);
    }
    // Ends and reaps children left running when a failed ASSERT leaves the test early.
    ~Probe()
    {
        while (!_children.empty()) stopOne();
    }
    std::string name() const { return boost::filesystem::path(_path).filename().string(); }

    // Returns once the child runs the probe (posix_spawn waits for the exec).
    bool start()
    {
        int fds[2];
        // Close-on-exec keeps the write end out of the children. A child that inherited it would
        // hold its own input open, never see end of file, and leave stopOne waiting forever. The
        // copy made on descriptor 0 does not carry the flag and so survives the exec.
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        char* const argv[] = {const_cast<char*>(_path.c_str()), nullptr};
        pid_t pid = 0;
        const int rc = ::posix_spawn(&pid, _path.c_str(), &actions, nullptr, argv, environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(fds[0]);
        if (rc != 0) {
            ::close(fds[1]);
            return false;
        }
        // The parent keeps the write end open, which is what keeps the child alive.
        _children.push_back({pid, fds[1]});
        return true;
    }
    // Closes the newest child's input and waits until it has gone.
    void stopOne()
    {
        // The pair is copied, so both values stay usable after pop_back.
        const auto [pid, input] = _children.back();
        _children.pop_back();
        ::close(input);
        // Waiting also reaps the child, so no zombie entry remains to disturb the next count.
        int status = 0;
        ::waitpid(pid, &status, 0);
    }

private:
    std::string _path;
    std::vector<std::pair<pid_t, int>> _children;
};

std::string upper(std::string s)
{
    // The parameter is unsigned char because toupper is undefined for negative values other than
    // EOF.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

}  // namespace

TEST(ProcessCountTest, CountsProgramsByNameIgnoringCaseAndExtension)
{
    // Declared before the probe and therefore destroyed after it, so the program file outlives its
    // children.
    systest::TempDir dir;
    Probe probe(dir);
    const std::string name = probe.name();
    const auto count = [](const std::string& n) { return sys::getNbProcByName(n.c_str()); };
    EXPECT_EQ(count(name), 0);
    ASSERT_TRUE(probe.start());
    ASSERT_TRUE(probe.start());
    EXPECT_EQ(count(name), 2);
    EXPECT_EQ(count(upper(name)), 2);
    EXPECT_EQ(count(name + ".exe"), 2);
    probe.stopOne();
    EXPECT_EQ(count(name), 1);
    probe.stopOne();
    EXPECT_EQ(count(name), 0);

    // Other runs of this test program may be active at the same time, so only a lower bound holds.
    EXPECT_GE(sys::getNbProcByName(ownProgramName().c_str()), 1);
    EXPECT_EQ(sys::getNbProcByName("no-such-program-here.exe"), 0);
}

TEST(ProcessCountTest, InvalidNamesGiveTheErrorCode)
{
    EXPECT_EQ(sys::getNbProcByName(""), 632);
    EXPECT_EQ(sys::getNbProcByName(nullptr), 632);
    // The longest accepted name has 260 characters; it matches nothing and gives 0, while 261
    // characters give the error code.
    EXPECT_EQ(sys::getNbProcByName(std::string(261, 'a').c_str()), 632);
    EXPECT_EQ(sys::getNbProcByName(std::string(260, 'a').c_str()), 0);
}

TEST_F(DialogFixture, CancelLeavesThePathAlone)
{
    std::string path = "kept";
    EXPECT_FALSE(sys::pickPath(path, "Choose"));
    EXPECT_EQ(path, "kept");
    ASSERT_EQ(_titles.size(), 1u);
    EXPECT_EQ(_titles[0], "Choose");
    EXPECT_EQ(_initials[0], "");
}

TEST_F(DialogFixture, ConfirmedFolderEndsWithSeparatorAndIsRemembered)
{
    std::string path;
    _answer = "/data/measures";
    EXPECT_TRUE(sys::pickPath(path, "First"));
    EXPECT_EQ(path, "/data/measures/");

    // An answer that already ends with a separator does not get a second one.
    _answer = "/data/other/";
    EXPECT_TRUE(sys::pickPath(path, "Second"));
    EXPECT_EQ(path, "/data/other/");
    ASSERT_EQ(_initials.size(), 2u);
    // The second dialog opens at the first choice, without the separator that was added to the
    // returned path.
    EXPECT_EQ(_initials[1], "/data/measures");

    // Kept in the current user's store under WENDRIX/SYSTEM.
    win::RegKey key = win::RegKey::root(win::RegRoot::CurrentUser);
    // The same variable is parent and result, so each call steps one level down.
    ASSERT_EQ(win::regOpenKey(key, "WENDRIX", win::RegAccess::Read, key), win::RegStatus::Ok);
    ASSERT_EQ(win::regOpenKey(key, "SYSTEM", win::RegAccess::Read, key), win::RegStatus::Ok);
    win::RegValue value;
    ASSERT_EQ(win::regQueryValue(key, "BROWSEINFO", value), win::RegStatus::Ok);
    EXPECT_EQ(value.type, win::RegValueType::Binary);
    EXPECT_EQ(std::string(value.data.begin(), value.data.end()), "/data/other/");

    // A confirmed but empty answer is handled like a cancel.
    _answer = std::string();
    path = "kept";
    EXPECT_FALSE(sys::pickPath(path, "Empty answer"));
    EXPECT_EQ(path, "kept");
}

// Runs without the fixture and relies on no picker being installed, which the fixture's TearDown
// ensures for tests that ran before.
TEST(PathDialogTest, WithoutADialogEveryRequestIsCancelled)
{
    systest::TempDir dir;
    win::setRegistryStoreRoot(dir.path().string());
    std::string path = "kept";
    EXPECT_FALSE(sys::pickPath(path, "Nobody answers"));
    EXPECT_EQ(path, "kept");
    win::setRegistryStoreRoot("");
}
