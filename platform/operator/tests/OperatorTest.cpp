// The operator on windows of its own, offscreen, on the manual clock.

#include "platform/operator/Operator.h"

#include <gtest/gtest.h>

#include <log4cplus/loglevel.h>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/mfc/Gui.h"
#include "platform/mfc/Windows.h"
#include "platform/timekeep/Clock.h"
#include "testing/GuiTestSupport.h"
#include "testing/TestSupport.h"

using namespace oper;

namespace {

// A top-level window "Operator Target" taking files, with an edit box 8015,
// an automatic check box 8100, a push button "Go" and a plain child 3 that
// records when its left button goes down and up.
class Target {
public:
    // Sets s_self before creating the first window, so that the window procedures can record from
    // the first message on. Both classes must be registered before CreateWindowEx names them.
    Target()
    {
        registerClass("OperatorTargetWnd", &Target::proc);
        registerClass("OperatorPadWnd", &Target::padProc);
        s_self = this;
        hwnd = win::CreateWindowEx(0, "OperatorTargetWnd", "Operator Target", win::WS_POPUP | win::WS_VISIBLE, 0, 0,
                                   300, 200, nullptr, nullptr, nullptr, nullptr);
        child("EDIT", 8015, "", win::WS_BORDER);
        child("BUTTON", 8100, "Connected", win::BS_AUTOCHECKBOX);
        child("BUTTON", 8200, "Go", win::BS_PUSHBUTTON);
        child("OperatorPadWnd", 3, "", 0);
        win::DragAcceptFiles(hwnd, TRUE);
        testsupport::settleGui();
    }
    // Destroys the windows first, since a class cannot be unregistered while a window of it
    // exists; the children go with their parent. Once s_self is null, the procedures record
    // nothing more.
    ~Target()
    {
        win::DestroyWindow(hwnd);
        s_self = nullptr;
        win::UnregisterClass("OperatorTargetWnd", nullptr);
        win::UnregisterClass("OperatorPadWnd", nullptr);
    }
    std::string text(int id) const
    {
        char buffer[128] = {};
        win::GetDlgItemText(hwnd, id, buffer, sizeof buffer);
        return buffer;
    }
    bool checked() const { return win::SendDlgItemMessage(hwnd, 8100, win::BM_GETCHECK, 0, 0) == win::BST_CHECKED; }

    win::HWND hwnd = nullptr;
    std::vector<std::string> heard;

private:
    static void registerClass(const char* name, win::WNDPROC proc)
    {
        win::WNDCLASSEX cls;
        cls.lpfnWndProc = proc;
        cls.lpszClassName = name;
        win::RegisterClassEx(&cls);
    }
    void child(const char* cls, int id, const char* text, win::DWORD style)
    {
        // For a child window the menu argument carries the control id, by which GetDlgItemText
        // finds it. The row follows from the id: 8015 % 7 is 0 and gives y 10, 8100 % 7 is 1 and
        // gives y 40.
        win::CreateWindowEx(0, cls, text, win::WS_CHILD | win::WS_VISIBLE | style, 10, 10 + 30 * (id % 7), 100, 24,
                            hwnd, win::idToMenu(static_cast<win::UINT>(id)), nullptr, nullptr);
    }
    static win::LRESULT proc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l)
    {
        if (s_self && m == win::WM_COMMAND)
            s_self->heard.push_back("command " + std::to_string(win::LOWORD(w)) + " " +
                                    std::to_string(win::HIWORD(w)));
        if (s_self && m == win::WM_DROPFILES) {
            // wParam holds the drop handle. The path has to be read before DragFinish frees it.
            const auto drop = reinterpret_cast<win::HDROP>(w);
            char path[256] = {};
            win::DragQueryFile(drop, 0, path, sizeof path);
            s_self->heard.push_back(std::string("drop ") + path);
            win::DragFinish(drop);
            return 0;
        }
        return win::DefWindowProc(h, m, w, l);
    }
    static win::LRESULT padProc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l)
    {
        // The tick count in the entry lets a test tell how long the button was held.
        if (s_self && (m == win::WM_LBUTTONDOWN || m == win::WM_LBUTTONUP))
            s_self->heard.push_back(std::string(m == win::WM_LBUTTONDOWN ? "down " : "up ") +
                                    std::to_string(win::GetTickCount()));
        return win::DefWindowProc(h, m, w, l);
    }
    // The window procedures are static and find the object through this pointer, so one Target may
    // exist at a time.
    static inline Target* s_self = nullptr;
};

struct OperatorRun : ::testing::Test {
    // Runs the clock on in ticks of the operator until it ends or `ms` ran.
    void runFor(Operator& op, double ms)
    {
        // Settling after each 10 ms step lets the messages and timers due by then run before the
        // clock moves on. A script that finishes or stops ends the loop early.
        for (double t = 0; t < ms && op.state() == Operator::State::Running; t += 10) {
            clock.advance(10);
            testsupport::settleGui();
        }
    }
    // Begins at 1000, so the first tick of a test falls at 1010.
    timekeep::ManualClock clock{1000.0};
    testsupport::TempDir dir;
};

}  // namespace

TEST_F(OperatorRun, PlaysTheStepsOnTheWindowThroughItsInput)
{
    Target target;
    // The uncheck names by its caption the same box that the checks name by id. No head.bvi is
    // created, as the test compares just its path.
    testsupport::writeFile(dir / "operator.txt",
                           "wait-window \"Operator Target\"\n"
                           "type 8015 \"1\"\n"
                           "check 8100\n"
                           "check 8100\n"
                           "click \"Go\"\n"
                           "press 3 700\n"
                           "uncheck \"Connected\"\n"
                           "drop \"head.bvi\"\n");
    Operator op(loadScript(dir / "operator.txt"));
    op.start();
    EXPECT_EQ(op.state(), Operator::State::Running);
    EXPECT_EQ(op.done(), 0u) << "nothing runs before the first tick";
    runFor(op, 2000);
    ASSERT_EQ(op.state(), Operator::State::Finished);
    // The check that clicked nothing counts as done too. In the list below the press goes down at
    // 1010, so the five steps before it ran within the first tick, and it comes up at 1010 + 700 =
    // 1710.
    EXPECT_EQ(op.done(), 8u);
    EXPECT_EQ(target.text(8015), "1");
    EXPECT_FALSE(target.checked());
    // The edit box tells its change (EN_UPDATE, EN_CHANGE); a second check of
    // a checked box clicks nothing; the press holds 700 ms.
    EXPECT_EQ(target.heard, (std::vector<std::string>{"command 8015 1024", "command 8015 768", "command 8100 0", "command 8200 0", "down 1010",
                                                       "up 1710", "command 8100 0", "drop " + dir / "head.bvi"}));
}

TEST_F(OperatorRun, WaitsForTheWindowAndItsWait)
{
    testsupport::writeFile(dir / "operator.txt",
                           "wait 500\n"
                           "wait-window \"Operator Target\"\n"
                           "type 8015 \"late\"\n");
    Operator op(loadScript(dir / "operator.txt"));
    op.start();
    // The wait ends after 500 ms, and the next step then looks for a window that does not exist
    // yet. The 3000 ms stay well below the 30000 ms after which that step would give up.
    runFor(op, 3000);
    EXPECT_EQ(op.state(), Operator::State::Running);
    EXPECT_EQ(op.done(), 1u);
    Target target;
    runFor(op, 100);
    EXPECT_EQ(op.state(), Operator::State::Finished);
    EXPECT_EQ(target.text(8015), "late");
}

TEST_F(OperatorRun, AStepWithoutItsWindowStopsTheScript)
{
    const struct {
        const char* script;
        int line;
        const char* log;
    } cases[] = {
        {"wait-window \"Nobody\"\ntype 8015 \"x\"\n", 1,
         "operator script stopped at line 1: no window \"Nobody\" within 30000 ms"},
        {"wait-window \"Operator Target\"\n\nclick \"Stop\"\nwait 1\n", 3,
         "operator script stopped at line 3: no control \"Stop\" within 30000 ms"},
        {"wait-window \"Operator Target\"\ncheck 8015\n", 2,
         "operator script stopped at line 2: control 8015 does not change its check"},
    };
    Target target;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        testsupport::LogCapture log("Operator");
        Operator op(parseScript(c.script));
        op.start();
        // Together with the 20 ms below this brackets the limit: still running after 29990 ms,
        // stopped by 30010 ms.
        runFor(op, 29990);
        if (c.line != 2) {
            EXPECT_EQ(op.state(), Operator::State::Running);
        }
        runFor(op, 20);
        EXPECT_EQ(op.state(), Operator::State::Stopped);
        EXPECT_EQ(op.stoppedAt(), c.line);
        EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, c.log));
        EXPECT_EQ(target.text(8015), "");
    }
}

TEST_F(OperatorRun, TheEntryRefusesABadScriptBeforeAnythingRuns)
{
    Target target;
    testsupport::writeFile(dir / "operator.txt", "wait-window \"Operator Target\"\ntype 8015 \"1\"\nshout 1\n");
    testsupport::LogCapture log("Operator");
    // The entry returns 0 for a refused script and 1 for one it takes.
    EXPECT_EQ(trackerOperatorRun((dir / "operator.txt").c_str()), 0);
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "operator script refused: line 3: unknown step \"shout\""));
    // Gives the first two lines, valid by themselves, time to act had they been started; the box
    // must stay empty.
    clock.advance(100);
    testsupport::settleGui();
    EXPECT_EQ(target.text(8015), "");
}

// The GUI layer loads the operator at the start of the application when
// TRACKER_OPERATOR_SCRIPT is set: this program again, in a process of its
// own, runs the child test below.
TEST(OperatorHook, TheApplicationStartRunsTheScriptOfTheEnvironment)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "operator.txt", "wait-window \"Operator Target\"\ntype 8015 \"from the hook\"\n");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    // The child makes the pipe its standard output and then runs this program afresh, because the
    // script is loaded when the application starts, at the first window of a process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::setenv("TRACKER_OPERATOR_SCRIPT", (dir / "operator.txt").c_str(), 1);
        ::setenv("OPERATOR_HOOK_CHILD", "1", 1);
        char filter[] = "--gtest_filter=OperatorHookChild.*";
        // /proc/self/exe is the running program itself. If execv fails, _exit(127) ends the child
        // without the exit handlers it inherited, and the status check below fails.
        char* argv[] = {const_cast<char*>("/proc/self/exe"), filter, nullptr};
        ::execv("/proc/self/exe", argv);
        ::_exit(127);
    }
    ::close(out[1]);
    std::string output;
    char buffer[4096];
    // Reads until end of file, which comes once no write end is open; this is why the parent
    // closed its own copy before. Reading before waitpid also keeps the child from blocking on a
    // full pipe.
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 60000), 1) << "the child did not end within 60 s";
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // A skipped test exits with 0 as well, so the summary has to show that one test passed.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST(OperatorHookChild, RunsInTheChild)
{
    // Without the variable, as in an ordinary run of the tests, there is no script to wait for.
    if (!std::getenv("OPERATOR_HOOK_CHILD")) GTEST_SKIP() << "run by OperatorHook";
    timekeep::ManualClock clock;
    // The first window of the process starts the application.
    Target target;
    for (int i = 0; i < 10 && target.text(8015).empty(); ++i) {
        clock.advance(10);
        testsupport::settleGui();
    }
    EXPECT_EQ(target.text(8015), "from the hook");
}

// A script that follows the server without the variables it needs: the line
// names those that are missing, and the script plays on.
TEST_F(OperatorRun, FollowingWithoutItsVariablesNamesTheMissingOnes)
{
    // A null value stands for a variable that is not set. The third case shows that an empty
    // scenario counts as missing too.
    const struct {
        const char* port;
        const char* scenario;
        const char* line;
    } cases[] = {
        {nullptr, nullptr, "no TRACKER_SIM_PORT and TRACKER_CAMSIM_SCENARIO: the simulated operator does not follow the server"},
        {"8001", nullptr, "no TRACKER_CAMSIM_SCENARIO: the simulated operator does not follow the server"},
        {"8001", "", "no TRACKER_CAMSIM_SCENARIO: the simulated operator does not follow the server"},
        {nullptr, "/no/scenario.txt", "no TRACKER_SIM_PORT: the simulated operator does not follow the server"},
    };
    Target target;
    testsupport::writeFile(dir / "operator.txt", "wait-window \"Operator Target\"\nfollow-server\ntype 8015 \"on\"\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        testsupport::ScopedEnv port("TRACKER_SIM_PORT", c.port);
        testsupport::ScopedEnv scenario("TRACKER_CAMSIM_SCENARIO", c.scenario);
        // The window serves all cases, so the text typed in the case before must go, or the loop
        // below would end at once.
        win::SetDlgItemText(target.hwnd, 8015, "");
        testsupport::LogCapture log("Operator");
        ASSERT_EQ(trackerOperatorRun((dir / "operator.txt").c_str()), 1);
        for (int t = 0; t < 50 && target.text(8015).empty(); ++t) {
            clock.advance(10);
            testsupport::settleGui();
        }
        // This text comes from the step after follow-server, so the script went on past it.
        EXPECT_EQ(target.text(8015), "on");
        EXPECT_TRUE(log.has(log4cplus::INFO_LOG_LEVEL, c.line));
        EXPECT_EQ(log.count(c.line), 1);
    }
}
