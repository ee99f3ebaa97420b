// The program's log set-up, the single-instance guard in-process (with the
// screenshot of its message) and the message windows of the controller.
#include <gtest/gtest.h>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "platform/mfc/WinUser.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "testing/GuiTestSupport.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/LogSetup.h"
#include "ui/app/tests/KorvoHarness.h"

namespace {

using korvotest::KorvoHarness;
using korvotest::readFile;

// The early logger gets its own trace level before the set-up exists. Its information line is
// still missing afterwards, so LogSetup must lower the detail of loggers that already exist. The
// late logger, g_logger and the viewer's logger are not held back and write trace.
TEST(KorvoLog, EarlyLibrariesKeepWarningsLaterLoggersTraceAndEachStartRewrites)
{
    testsupport::TempDir dir{"korvo-log"};
    const std::string path = dir / "loggerKorvo.txt";
    // Old content is put in first, so its absence later proves that a start with a file replaces
    // it rather than appending.
    std::ofstream(path) << "a previous run\n";
    log4cplus::Logger early = log4cplus::Logger::getInstance("KorvoLogEarly");
    early.setLogLevel(log4cplus::TRACE_LOG_LEVEL);
    {
        LogSetup setup(path);
        LOG4CPLUS_WARN(early, "early warning");
        LOG4CPLUS_INFO(early, "early information");
        log4cplus::Logger late = log4cplus::Logger::getInstance("KorvoLogLate");
        LOG4CPLUS_TRACE(late, "late trace");
        LOG4CPLUS_TRACE(g_logger, "own trace");
        LOG4CPLUS_TRACE(log4cplus::Logger::getInstance("SpaceView"), "viewer trace");
        const std::string text = readFile(path);  // flushed after each event
        EXPECT_EQ(text.find("a previous run"), std::string::npos);
        for (const char* line : {"early warning", "late trace", "own trace", "viewer trace"})
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
        EXPECT_EQ(text.find("early information"), std::string::npos) << text;
    }
    // Without a file (a second instance) the file is left alone.
    const std::string before = readFile(path);
    {
        // With false as second argument the path is given but not used. Comparing the whole
        // contents catches both a truncated file and an added line.
        LogSetup consoleOnly(path, false);
        LOG4CPLUS_WARN(g_logger, "console only");
    }
    EXPECT_EQ(readFile(path), before);
}

TEST(KorvoGuard, AnotherHolderGivesTextFiftyEightAndItsScreenshot)
{
    KorvoHarness h;
    TxtData& texts = TxtData::getInstance();
    texts.setRoot(h.root());
    texts.setLanguage("EN");
    texts.setDomain("KorvoViewer");
    // The test takes the mutex first, standing in for a running instance.
    const win::HANDLE other = win::CreateMutex("OmbrelServerPanelMutex", true);
    // ERROR_SUCCESS shows the mutex was newly created. If the name had already existed, releasing
    // this handle below would not free the guard.
    ASSERT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
    std::vector<widgetry::MsgWndRequest> shown;
    std::string button;
    // The caption and the screenshot are taken inside the responder, while the message window is
    // open. The checks after it use copies.
    widgetry::setMsgWndResponder([&](const widgetry::MsgWndRequest& r) {
        shown.push_back(r);
        testsupport::settleGui();
        char caption[64] = {};
        win::GetWindowText(win::GetDlgItem(r.window->GetSafeHwnd(), MsgWnd::kFirstButton), caption, sizeof caption);
        button = caption;
        testsupport::saveScreenshot(testsupport::grabWindow(r.window->GetSafeHwnd()));
        return 1;
    });
    COmbrelServerPanelApp panel;
    EXPECT_FALSE(panel.initServerPanel({}));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, texts.gettext(58));
    EXPECT_EQ(button, texts.gettext(6));
    EXPECT_EQ(shown[0].title, texts.gettext(161));
    EXPECT_EQ(shown[0].style, 0);
    // Both calls are needed: the release gives up ownership, and closing the last handle removes
    // the name.
    win::ReleaseMutex(other);
    win::CloseHandle(other);
    // Free again: the guard lets the program run.
    EXPECT_TRUE(panel.initServerPanel({}));
    EXPECT_TRUE(win::IsNamedMutexHeld("OmbrelServerPanelMutex"));
    panel.releaseGuard();
    EXPECT_FALSE(win::IsNamedMutexHeld("OmbrelServerPanelMutex"));
}

// The text is made of printf conversions. Passed on as a format string it would be changed or
// would read arguments that do not exist, so equality shows it is handled as plain data.
TEST(KorvoMessages, ALanguageTextIsShownAsItStands)
{
    KorvoHarness h;
    h.writeConnection(testsupport::RawSocket::unusedPort());
    ASSERT_TRUE(h.start(widgetry::kNoAnswer));
    theApp.controller()->showMessage("%n%s%s");
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0], "%n%s%s");
}

}  // namespace
