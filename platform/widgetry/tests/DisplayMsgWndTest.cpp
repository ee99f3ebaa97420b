// The modal message: answered once through the tests' responder, at once
// without one offscreen; the three-text window's caption and lines; the
// plain text window's look.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/mfc/Windows.h"
#include "platform/widgetry/DisplayMsgWnd.h"
#include "testing/GuiTestSupport.h"
#include "testing/TestSupport.h"

namespace {

class ModalMessages : public ::testing::Test {
protected:
    // The responder outlives a test unless it is removed, and those set here capture locals of the
    // test by reference; a later window would call into a dead frame.
    ~ModalMessages() override { widgetry::setMsgWndResponder(nullptr); }
};

TEST_F(ModalMessages, TheResponderAnswersOnceAndTheCallReturnsItsAnswer)
{
    InitWidgetryDLL();
    std::vector<widgetry::MsgWndRequest> asked;
    widgetry::setMsgWndResponder([&](const widgetry::MsgWndRequest& r) {
        // The copy outlives the window, so only its text, title and style are read after the call;
        // its window pointer no longer points to anything.
        asked.push_back(r);
        return 2;
    });
    EXPECT_EQ(displayMsgWnd("Already running", 0, 200, MsgWnd::MSG_CONFIRM, "Korvo", "first", "", nullptr), 2);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Already running");
    EXPECT_EQ(asked[0].title, "Korvo");
    EXPECT_EQ(asked[0].style, 2);
    // Nothing is left behind: the window went with the call.
    testsupport::settleGui();
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(ModalMessages, OffscreenWithoutResponderAnswersOneAtOnceAndWritesTheTextAndCaption)
{
    // A responder left set would answer in place of the path tested here.
    ASSERT_FALSE(widgetry::hasMsgWndResponder());
    testing::internal::CaptureStderr();
    // The percent signs show that the text is written as data: taken as a format string, "%n%s"
    // would be interpreted instead of printed.
    const int answer = displayMsgWnd("%n%s message", 0, 200, MsgWnd::MSG_QUESTION, "title", "line 1", "line 2",
                                     nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(err, "%n%s message\ntitle\n");
}

TEST_F(ModalMessages, OffscreenTheWindowsTextsReachTheTerminalAsUtf8)
{
    // Language texts and captions are Windows-1252: "é" is 0xE9, the dash 0x97.
    testing::internal::CaptureStderr();
    // In the caption the "f" is written \x66 because it is a hex digit: "\xE9f" would be read as
    // one escape, 0xE9F.
    displayMsgWnd("Param\xE8tres \x97 r\xE9initialis\xE9s", 0, 200, MsgWnd::MSG_INFO,
                  "Pr\xE9\x66\xE9rences", "OK", "", nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    // 0xE9 is U+00E9, in UTF-8 C3 A9. 0x97 tells Windows-1252 from Latin-1: it must become U+2014
    // (E2 80 94), not the control character U+0097 (C2 97).
    EXPECT_EQ(err,
              "Param\xC3\xA8tres \xE2\x80\x94 "
              "r\xC3\xA9initialis\xC3\xA9s\nPr\xC3\xA9\x66\xC3\xA9rences\n");
}

TEST_F(ModalMessages, TheThreeTextWindowShowsItsCaptionAndButton)
{
    MsgWnd window("text", 0, 0, MsgWnd::MSG_INFO, "caption", "Fine", "second", nullptr, nullptr);
    ASSERT_TRUE(window.GetSafeHwnd());
    char buffer[128] = {};
    win::GetWindowText(window.GetSafeHwnd(), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "caption");
    EXPECT_EQ(window.GetText(), "text");
    win::GetWindowText(win::GetDlgItem(window.GetSafeHwnd(), MsgWnd::kFirstButton), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Fine");
}

}  // namespace

namespace {

TEST_F(ModalMessages, APlainTextWindowDrawsItsTextInItsColoursInsideItsOwner)
{
    const win::HWND owner = win::CreateWindowEx(0, "STATIC", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 400, 200,
                                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    win::LOGFONT font;
    // A negative height asks for the character height, 24 pixels here, rather than the height of
    // the line cell.
    font.lfHeight = -24;
    font.lfWeight = win::FW_BOLD;
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", "Arial");
    const win::COLORREF red = win::RGB(255, 0, 0), blue = win::RGB(0, 0, 255);
    {
        // The inner block ends the label before its owner is destroyed, since destroying a window
        // also destroys its children.
        MsgWnd label("Calibrating", font, red, blue, owner);
        ASSERT_TRUE(label.GetSafeHwnd());
        EXPECT_EQ(win::GetParent(label.GetSafeHwnd()), owner);
        EXPECT_TRUE(label.isAnswered());  // never asks
        testsupport::settleGui();
        const QImage image = testsupport::grabWindow(label.GetSafeHwnd());
        ASSERT_GT(image.width(), 60);
        ASSERT_GT(image.height(), 20);
        int blues = 0, reds = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The two tests leave out the blended pixels at glyph edges: a half blend such as
                // (128, 0, 128) counts as neither blue nor red.
                if (c.blue() > 200 && c.red() < 60) ++blues;
                if (c.red() > 200 && c.blue() < 60) ++reds;
            }
        EXPECT_GT(blues, image.width() * image.height() / 2);
        EXPECT_GT(reds, 20);
        testsupport::saveScreenshot(image);
    }
    win::DestroyWindow(owner);
}

}  // namespace
