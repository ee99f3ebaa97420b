#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win/ShellExecute.h"
#include "testing/OpenRecorder.h"
#include "testing/RegistryTestSupport.h"

namespace {

std::uintptr_t code(win::HINSTANCE h) { return reinterpret_cast<std::uintptr_t>(h); }

}  // namespace

// The recorder started by the tests below.
TEST(ShellExecuteChild, RecordsItsArguments)
{
    if (!testsupport::recordOpenArguments()) GTEST_SKIP() << "child mode only";
}

// An associated file starts its program with the path as one argument; a
// file without an association or a missing file starts nothing.
TEST(ShellExecute, OpensWithTheAssociatedProgram)
{
    testsupport::TempRegistryStore store;
    testsupport::TempDir dir;
    const std::string help = (dir.path / "help files" / "Stylus.chm").string();
    boost::filesystem::create_directories(dir.path / "help files");
    std::ofstream(help) << "help";
    const std::string other = (dir.path / "notes.xyz").string();
    std::ofstream(other) << "x";

    EXPECT_EQ(code(win::ShellExecute(nullptr, "open", help.c_str(), nullptr, nullptr, 1)),
              std::uintptr_t(win::SE_ERR_NOASSOC));
    ASSERT_TRUE(testsupport::associateOpenRecorder(".chm", "ShellExecuteChild.RecordsItsArguments"));
    testsupport::OpenRecorderFifo fifo;
    EXPECT_GT(code(win::ShellExecute(nullptr, "open", help.c_str(), nullptr, nullptr, 1)), 32u);
    std::vector<std::string> arguments;
    ASSERT_TRUE(fifo.wait(arguments, 20000));
    EXPECT_EQ(arguments, std::vector<std::string>{help}) << "the path with its blank is one argument";

    EXPECT_EQ(code(win::ShellExecute(nullptr, "open", other.c_str(), nullptr, nullptr, 1)),
              std::uintptr_t(win::SE_ERR_NOASSOC));
    EXPECT_EQ(code(win::ShellExecute(nullptr, "open", (dir.path / "gone.chm").c_str(), nullptr, nullptr, 1)),
              std::uintptr_t(win::SE_ERR_FNF));
    EXPECT_EQ(code(win::ShellExecute(nullptr, "print", help.c_str(), nullptr, nullptr, 1)),
              std::uintptr_t(win::SE_ERR_NOASSOC)) << "no such verb";
}

TEST(ShellExecute, CommandsSplitLikeACommandLine)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(win::associationArguments("\"/opt/my viewer/view\" -a \"%1\"", "/d/a b.chm"),
              (V{"/opt/my viewer/view", "-a", "/d/a b.chm"}));
    EXPECT_EQ(win::associationArguments("view  --file=%1 \"\"", "/x.chm"), (V{"view", "--file=/x.chm", ""}));
    EXPECT_EQ(win::associationArguments("view %1", "/p/%1.chm"), (V{"view", "/p/%1.chm"})) << "replaced once";
}

TEST(ShellExecute, AProgramThatDoesNotStartIsReported)
{
    testsupport::TempRegistryStore store;
    testsupport::TempDir dir;
    const std::string file = (dir.path / "a.chm").string();
    std::ofstream(file) << "x";
    const win::RegKey hkcr = win::RegKey::root(win::RegRoot::ClassesRoot);
    win::RegKey k;
    ASSERT_EQ(win::regCreateKey(hkcr, ".chm", win::RegAccess::ReadWrite, k), win::RegStatus::Ok);
    ASSERT_EQ(win::regSetString(k, "", "Missing"), win::RegStatus::Ok);
    for (const char* level : {"Missing", "shell", "open", "command"}) {
        ASSERT_EQ(win::regCreateKey(level == std::string("Missing") ? hkcr : k, level, win::RegAccess::ReadWrite, k),
                  win::RegStatus::Ok);
    }
    ASSERT_EQ(win::regSetString(k, "", (dir.path / "no-such-program").string() + " %1"), win::RegStatus::Ok);
    EXPECT_EQ(code(win::ShellExecute(nullptr, nullptr, file.c_str(), nullptr, nullptr, 1)),
              std::uintptr_t(win::SE_ERR_FNF));
}
