/*
 * Tests counting processes by name and starting a process with an argument list. Counting is tried
 * on a real child that runs a uniquely named copy of a system program. For CreateProcess the test
 * binary starts itself again with a filter that selects CreateProcessChild, and that run sends its
 * arguments back through a fifo to the waiting parent.
 */
#include "platform/win/Process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>

namespace {

// A child running a copy of sleep under a name no other process has, so the
// count does not depend on what else runs on the machine.
class NamedChild {
public:
    // Returns once the child is visible under its new name, or after about one second (500 waits
    // of 2 ms). A child that never appears is left for the test's own count to report.
    NamedChild()
    {
        _name = "pc" + std::to_string(::getpid()) + "sleeper";
        _path = std::filesystem::temp_directory_path() / _name;
        std::filesystem::copy_file("/bin/sleep", _path,
                                   std::filesystem::copy_options::overwrite_existing);
        _pid = ::fork();
        if (_pid == 0) {
            ::execl(_path.c_str(), _name.c_str(), "30", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Wait until the child runs the copied program.
        for (int i = 0; i < 500 && win::countProcessesByName(_name) == 0; ++i) ::usleep(2000);
    }
    // The child is killed and then reaped, so it does not stay behind as a zombie.
    ~NamedChild()
    {
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, nullptr, 0);
        // The overload with an error code does not throw when the file cannot be removed, which
        // matters in a destructor.
        std::error_code ec;
        std::filesystem::remove(_path, ec);
    }
    const std::string& name() const { return _name; }

private:
    std::string _name;
    std::filesystem::path _path;
    pid_t _pid = -1;
};

}  // namespace

TEST(Process, CountsByNameWithoutCaseOrExeSuffix)
{
    NamedChild child;
    const std::string& name = child.name();
    EXPECT_EQ(1, win::countProcessesByName(name));

    std::string upper = name;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(1, win::countProcessesByName(upper + ".EXE"));
    EXPECT_EQ(1, win::countProcessesByName(name + ".exe"));

    EXPECT_EQ(0, win::countProcessesByName(""));
    EXPECT_EQ(0, win::countProcessesByName("no-such-program-4711"));
    EXPECT_EQ(0, win::countProcessesByName(name.substr(0, name.size() - 1)));  // whole names only
}

#include "platform/win/LastError.h"
#include "testing/OpenRecorder.h"

namespace {

// Skipped in an ordinary run; it does its work only when the CreateProcess test below starts this
// binary as a child.
TEST(CreateProcessChild, RecordsItsArguments)
{
    if (!testsupport::recordOpenArguments()) GTEST_SKIP() << "child mode only";
}

// Each argument arrives as it was given, blanks, quotes and an empty one
// included: nothing splits a command line.
TEST(CreateProcess, ArgumentsArriveAsTheyAreWithoutAShell)
{
    char exe[4096];
    // readlink adds no terminating zero, so the path is later built from exe and the length n.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    testsupport::OpenRecorderFifo fifo;
    const std::vector<std::string> rest = {"EN -h x", "a \"b\" 'c'", "", "$(true); echo no", "-s"};
    // The program path and the filter come first; only what follows them, the contents of rest, is
    // expected back.
    std::vector<std::string> arguments = {std::string(exe, static_cast<std::size_t>(n)),
                                          "--gtest_filter=CreateProcessChild.RecordsItsArguments"};
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    win::STARTUPINFO startup;
    startup.dwFlags = win::STARTF_USESHOWWINDOW;
    startup.wShowWindow = 5;
    win::PROCESS_INFORMATION info;
    ASSERT_TRUE(win::CreateProcess(arguments, &startup, &info));
    EXPECT_GT(info.dwProcessId, 0u);
    std::vector<std::string> received;
    ASSERT_TRUE(fifo.wait(received, 20000));
    EXPECT_EQ(received, rest);

    // A program that cannot be found fails in the parent with an error code, not later in a child.
    EXPECT_FALSE(win::CreateProcess({"/no/such/program", "-x"}, nullptr, &info));
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(win::CreateProcess({}, nullptr, nullptr));
}

}  // namespace
