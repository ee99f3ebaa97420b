#include "platform/win/SafeSave.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "testing/FileFaults.h"
#include "testing/TestSupport.h"

using testsupport::FileSizeLimit;
using testsupport::folderEntries;
using testsupport::readFile;
using testsupport::writeFile;
using win::safeSave;
using win::safeSaveVia;
using win::SaveStatus;

namespace {

struct SafeSaveTest : ::testing::Test {
    testsupport::TempDir dir{"safe-save"};
    std::string target = dir / "calibration.bin";

    // Only the target is left in the folder.
    void expectNoLeftovers() const
    {
        EXPECT_EQ(folderEntries(dir.path), std::set<std::string>{"calibration.bin"});
    }
};

TEST_F(SafeSaveTest, ReplacesTheContentAndLeavesNothingElse)
{
    ASSERT_EQ(SaveStatus::Ok, safeSave(target, std::string("first version")));
    EXPECT_EQ("first version", readFile(target));
    ASSERT_EQ(SaveStatus::Ok, safeSave(target, [](std::ostream& os) { os << "second"; }));
    EXPECT_EQ("second", readFile(target));
    ASSERT_EQ(SaveStatus::Ok, safeSaveVia(target, [](const std::string& temporary) {
                  std::wofstream os(temporary);
                  os << L"third";
                  os.close();
                  return !os.fail();
              }));
    EXPECT_EQ("third", readFile(target));
    expectNoLeftovers();
}

// A disk that fills up during the save: the previous content stays, whether
// the failure shows while writing or only when the stream is closed.
TEST_F(SafeSaveTest, FullDiskKeepsThePreviousFile)
{
    const std::string previous(100, 'p');
    writeFile(target, previous);
    const std::string larger(200000, 'n');  // beyond any stream buffer
    {
        FileSizeLimit full(50);
        EXPECT_EQ(SaveStatus::CannotWrite, safeSave(target, larger));
        EXPECT_EQ(SaveStatus::CannotWrite, safeSave(target, std::string(60, 'n')));
    }
    EXPECT_EQ(previous, readFile(target));
    expectNoLeftovers();
}

TEST_F(SafeSaveTest, FailingOrThrowingWriterKeepsThePreviousFile)
{
    writeFile(target, "previous");
    EXPECT_EQ(SaveStatus::CannotWrite, safeSaveVia(target, [](const std::string& temporary) {
                  writeFile(temporary, "half");
                  return false;
              }));
    EXPECT_THROW(safeSave(target,
                          [](std::ostream& os) {
                              os << "half";
                              throw std::runtime_error("writer failed");
                          }),
                 std::runtime_error);
    EXPECT_EQ("previous", readFile(target));
    expectNoLeftovers();
}

TEST_F(SafeSaveTest, NoFolderOrATargetThatCannotBeReplaced)
{
    EXPECT_EQ(SaveStatus::CannotCreate, safeSave(dir / "missing/file.bin", std::string("x")));
    EXPECT_FALSE(boost::filesystem::exists(dir / "missing"));
    // Without a file name nothing is created, not even in the working folder.
    EXPECT_EQ(SaveStatus::CannotCreate, safeSave("", std::string("x")));
    EXPECT_EQ(SaveStatus::CannotCreate, safeSave(dir / "sub/", std::string("x")));

    // A folder in the target's place cannot be replaced by a file.
    boost::filesystem::create_directory(target);
    writeFile(dir / "calibration.bin/inside", "kept");
    EXPECT_EQ(SaveStatus::CannotReplace, safeSave(target, std::string("x")));
    EXPECT_EQ("kept", readFile(dir / "calibration.bin/inside"));
    expectNoLeftovers();
}

TEST_F(SafeSaveTest, LinksAndDevicesStayWhatTheyAre)
{
    writeFile(dir / "real.bin", "old");
    boost::filesystem::create_symlink("real.bin", target);
    ASSERT_EQ(SaveStatus::Ok, safeSave(target, std::string("new")));
    EXPECT_TRUE(boost::filesystem::is_symlink(target));
    EXPECT_EQ("new", readFile(dir / "real.bin"));
    EXPECT_EQ((std::set<std::string>{"calibration.bin", "real.bin"}), folderEntries(dir.path));

    EXPECT_EQ(SaveStatus::Ok, safeSave("/dev/null", std::string("gone")));
    EXPECT_EQ(SaveStatus::CannotWrite, safeSave("/dev/full", std::string("no room")));
    for (const char* device : {"/dev/null", "/dev/full"}) {
        struct stat st;
        ASSERT_EQ(0, ::stat(device, &st));
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << device;
    }
}

TEST_F(SafeSaveTest, TheTargetKeepsItsPermissions)
{
    writeFile(target, "secret");
    ASSERT_EQ(0, ::chmod(target.c_str(), 0640));
    ASSERT_EQ(SaveStatus::Ok, safeSave(target, std::string("still secret")));
    struct stat st;
    ASSERT_EQ(0, ::stat(target.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777u);
}

// A save that starts while another save of the same file is half-way: each
// works on a temporary file of its own, so both complete and the file holds
// the version renamed last, whole.
TEST_F(SafeSaveTest, OverlappingSavesOfOneFileEachComplete)
{
    writeFile(target, "previous");
    SaveStatus inner = SaveStatus::CannotWrite;
    const SaveStatus outer = safeSave(target, [&](std::ostream& os) {
        os << "outer begins ";
        os.flush();
        inner = safeSave(target, std::string("inner, complete"));
        os << "and ends";
    });
    EXPECT_EQ(SaveStatus::Ok, inner);
    EXPECT_EQ(SaveStatus::Ok, outer);
    EXPECT_EQ("outer begins and ends", readFile(target));
    expectNoLeftovers();
}

TEST_F(SafeSaveTest, ConcurrentSavesLeaveOneCompleteVersion)
{
    constexpr int kThreads = 4;
    constexpr int kSaves = 25;
    std::vector<std::string> versions;
    for (int t = 0; t < kThreads; ++t) versions.push_back(std::string(5000 + t, char('a' + t)));
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kSaves; ++i)
                if (safeSave(target, versions[t]) != SaveStatus::Ok) ++failures[t];
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(std::vector<int>(kThreads, 0), failures);
    const std::string last = readFile(target);
    EXPECT_NE(std::find(versions.begin(), versions.end(), last), versions.end());
    expectNoLeftovers();
}

}  // namespace
