#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "platform/mfc/Afx.h"
#include "platform/mfc/AfxWinMain.h"
#include "platform/win/Window.h"

namespace {

// Records the framework's calls; `start` answers InitInstance, `inLoop` runs
// once the loop is entered (posted before Run).
class RecordingApp : public CWinApp {
public:
    explicit RecordingApp(BOOL start) : CWinApp("AfxWinMainTest"), _start(start) {}
    BOOL InitInstance() override
    {
        calls.push_back("InitInstance");
        words = m_lpCmdLine;
        return _start;
    }
    int Run() override
    {
        calls.push_back("Run");
        return CWinApp::Run();
    }
    int ExitInstance() override
    {
        calls.push_back("ExitInstance");
        return 7;
    }
    std::vector<std::string> calls;
    std::vector<std::string> words;

private:
    BOOL _start;
};

TEST(AfxWinMain, RefusedStartUpEndsWithExitInstanceAndItsCode)
{
    RecordingApp app(FALSE);
    ASSERT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(afx::AfxWinMain({"-x", "two words"}), 7);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"InitInstance", "ExitInstance"}));
    EXPECT_EQ(app.words, (std::vector<std::string>{"-x", "two words"}));
    EXPECT_EQ(afx::joinCommandLine(app.words), "-x two words");
    EXPECT_EQ(afx::joinCommandLine({}), "");
}

TEST(AfxWinMain, QuitEndsTheLoopWithItsCode)
{
    RecordingApp app(TRUE);
    win::PostQuitMessage(3);
    EXPECT_EQ(afx::AfxWinMain({}), 3);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"InitInstance", "Run", "ExitInstance"}));
}

// SIGTERM and SIGINT end the loop as WM_QUIT 0 does; ExitInstance runs on
// the loop's thread; after the entry point the signals have their old
// handlers back.
TEST(AfxWinMain, StopSignalsEndTheLoopWithCodeZero)
{
    for (const int sig : {SIGTERM, SIGINT}) {
        class SignallingApp : public RecordingApp {
        public:
            explicit SignallingApp(int s) : RecordingApp(TRUE), _sig(s) {}
            BOOL InitInstance() override
            {
                RecordingApp::InitInstance();
                // Delivered to the process while the loop waits.
                ::kill(::getpid(), _sig);
                return TRUE;
            }

        private:
            int _sig;
        };
        struct sigaction before {};
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(sig, &ignore, &before);
        {
            SignallingApp app(sig);
            EXPECT_EQ(afx::AfxWinMain({}), 0) << sig;
            EXPECT_EQ(app.calls, (std::vector<std::string>{"InitInstance", "Run", "ExitInstance"})) << sig;
        }
        struct sigaction after {};
        sigaction(sig, nullptr, &after);
        EXPECT_EQ(after.sa_handler, SIG_IGN) << sig;
        sigaction(sig, &before, nullptr);
    }
}

}  // namespace
