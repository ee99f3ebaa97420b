#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win/LastError.h"
#include "platform/win/ShellExecute.h"
#include "testing/OpenRecorder.h"
#include "testing/RegistryTestSupport.h"

namespace {

std::uintptr_t code(win::HINSTANCE h) { return reinterpret_cast<std::uintptr_t>(h); }

// The desktop opener while it lives.
struct OpenerScope {
    explicit OpenerScope(std::vector<std::string> opener) : previous(win::setDesktopOpener(std::move(opener))) {}
    ~OpenerScope() { win::setDesktopOpener(previous); }
    std::vector<std::string> previous;
};

std::string selfPath()
{
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : std::string();
}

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
    const OpenerScope noOpener({});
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

// "open" of a file without an association goes to the desktop's opener
// with the path as its last argument (no shell); other verbs, the request
// form and a missing file do not.
TEST(ShellExecute, WithoutAnAssociationTheDesktopOpenerOpens)
{
    testsupport::TempRegistryStore store;
    testsupport::TempDir dir;
    const std::string manual = (dir.path / "my help" / "Trovix_EN.pdf").string();
    boost::filesystem::create_directories(dir.path / "my help");
    std::ofstream(manual) << "pdf";
    const OpenerScope noOpener({});
    EXPECT_EQ(noOpener.previous, std::vector<std::string>{"xdg-open"}) << "the default";
    const OpenerScope recorder({selfPath(), "--gtest_filter=ShellExecuteChild.RecordsItsArguments"});
    for (const char* verb : {"open", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(verb ? verb : "null verb");
        testsupport::OpenRecorderFifo fifo;
        EXPECT_GT(code(win::ShellExecute(nullptr, verb, manual.c_str(), nullptr, nullptr, 1)), 32u);
        std::vector<std::string> arguments;
        ASSERT_TRUE(fifo.wait(arguments, 20000));
        EXPECT_EQ(arguments, std::vector<std::string>{manual}) << "the path with its blank is one argument";
    }

    EXPECT_EQ(code(win::ShellExecute(nullptr, "print", manual.c_str(), nullptr, nullptr, 1)),
              std::uintptr_t(win::SE_ERR_NOASSOC));
    EXPECT_EQ(code(win::ShellExecute(nullptr, "open", (dir.path / "gone.pdf").c_str(), nullptr, nullptr, 1)),
              std::uintptr_t(win::SE_ERR_FNF));
    win::SHELLEXECUTEINFO info;
    info.cbSize = sizeof info;
    info.fMask = win::SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "open";
    info.lpFile = manual.c_str();
    EXPECT_FALSE(win::ShellExecuteEx(&info)) << "the request form keeps to the associations";
    // An opener that does not start: no association.
    const OpenerScope missing({(dir.path / "no-such-opener").string()});
    EXPECT_EQ(code(win::ShellExecute(nullptr, "open", manual.c_str(), nullptr, nullptr, 1)),
              std::uintptr_t(win::SE_ERR_NOASSOC));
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

namespace {

std::vector<std::string> g_boxes;
void recordBox(win::HWND owner, const char* text, const char* caption)
{
    g_boxes.push_back(std::to_string(reinterpret_cast<std::uintptr_t>(owner)) + "|" + caption + "|" + text);
}

}  // namespace

// The request form: the verb's command started with the path; a missing verb
// is ERROR_NO_ASSOCIATION, a missing file ERROR_FILE_NOT_FOUND; the error box
// only without SEE_MASK_FLAG_NO_UI; a wrong size is refused.
TEST(ShellExecute, TheRequestFormReportsTheErrorAndShowsTheBoxUnlessToldNot)
{
    testsupport::TempRegistryStore store;
    testsupport::TempDir dir;
    const std::string script = (dir.path / "probe script.js").string();
    std::ofstream(script) << "x";
    ASSERT_TRUE(testsupport::associateOpenRecorder(".js", "ShellExecuteChild.RecordsItsArguments", "edit"));
    const win::ShellErrorBox previous = win::setShellErrorBox(&recordBox);
    g_boxes.clear();
    const win::HWND owner = reinterpret_cast<win::HWND>(0x77);

    win::SHELLEXECUTEINFO info;
    info.cbSize = sizeof info;
    info.fMask = win::SEE_MASK_FLAG_NO_UI | win::SEE_MASK_FLAG_DDEWAIT;
    info.hwnd = owner;
    info.lpVerb = "edit";
    info.lpFile = script.c_str();
    info.nShow = 5;
    {
        testsupport::OpenRecorderFifo fifo;
        ASSERT_TRUE(win::ShellExecuteEx(&info));
        EXPECT_GT(reinterpret_cast<std::uintptr_t>(info.hInstApp), 32u);
        std::vector<std::string> arguments;
        ASSERT_TRUE(fifo.wait(arguments, 20000));
        EXPECT_EQ(arguments, std::vector<std::string>{script});
    }
    info.lpVerb = "open";
    EXPECT_FALSE(win::ShellExecuteEx(&info));
    EXPECT_EQ(win::ERROR_NO_ASSOCIATION, win::GetLastError());
    EXPECT_EQ(std::uintptr_t(win::SE_ERR_NOASSOC), reinterpret_cast<std::uintptr_t>(info.hInstApp));
    EXPECT_TRUE(g_boxes.empty());
    info.fMask = win::SEE_MASK_FLAG_DDEWAIT;  // the shell shows its own box
    EXPECT_FALSE(win::ShellExecuteEx(&info));
    ASSERT_EQ(1u, g_boxes.size());
    EXPECT_EQ(0u, g_boxes[0].find("119|Error|" + script));
    const std::string gone = (dir.path / "gone.js").string();
    info.lpFile = gone.c_str();
    EXPECT_FALSE(win::ShellExecuteEx(&info));
    EXPECT_EQ(win::ERROR_FILE_NOT_FOUND, win::GetLastError());
    EXPECT_EQ(2u, g_boxes.size());
    info.cbSize = 60;  // another system's size
    EXPECT_FALSE(win::ShellExecuteEx(&info));
    EXPECT_EQ(win::ERROR_INVALID_PARAMETER, win::GetLastError());
    EXPECT_FALSE(win::ShellExecuteEx(nullptr));
    win::setShellErrorBox(previous);
}
