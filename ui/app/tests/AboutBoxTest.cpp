// The About box: its version label, information text, layout, the second
// opening and its reference image.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>

#include "comm/netlink/OwadClient.h"
#include "testing/GuiTestSupport.h"
#include "testing/SocketTestSupport.h"
#include "testing/TestSupport.h"
#include "ui/app/AboutDlg.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/components/tools/CustomButton.h"

namespace {
namespace about_box {

using korvotest::korvoText;

// Pins the two text functions without opening a window. The version string ends in a blank, so the
// label made from "Korvo X.X.X (c)" has two blanks before "(c)".
TEST(KorvoAboutTexts, TheVersionReplacesThePlaceholderAndEveryLineEndsWithCrLf)
{
    EXPECT_EQ(CAboutDlg::versionString(), "32-bit Edition Version 1.1 Build 1112 2010-02-08 ");
    EXPECT_EQ(CAboutDlg::versionLabel("Korvo X.X.X (c)"), "Korvo 32-bit Edition Version 1.1 Build 1112 2010-02-08  (c)");
    // A label without the placeholder comes back unchanged, and so does an empty one.
    EXPECT_EQ(CAboutDlg::versionLabel("Korvo version"), "Korvo version");
    EXPECT_EQ(CAboutDlg::versionLabel(""), "");
    EXPECT_EQ(CAboutDlg::infoText("one\ntwo\nthree"), "one\r\ntwo\r\nthree\r\n");
    // A line that already ends in CR LF keeps its single CR; the last line gets an ending even
    // where the text has none.
    EXPECT_EQ(CAboutDlg::infoText("one\r\ntwo"), "one\r\ntwo\r\n");
    EXPECT_EQ(CAboutDlg::infoText("single"), "single\r\n");
    EXPECT_EQ(CAboutDlg::infoText(""), "");
}

// Runs the program without a server: the port has no listener, and the client is stopped before
// the box opens, so no network event can disturb the layout or the picture.
class KorvoAboutBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.writeConnection(testsupport::RawSocket::unusedPort());
        ASSERT_TRUE(h.start(widgetry::kNoAnswer));
        // The callback goes first, so that stopping the client reports nothing to the program.
        theApp.client()->clearCB();
        theApp.client()->stop();
    }
    // Runs after a failed assertion too. After the test that opens the box twice, both calls meet
    // a box and a program that have already ended.
    void TearDown() override
    {
        closeAboutBox();
        h.shutdown();
    }
    // Gives a child's place in the parent's client coordinates. With the parent's client origin at
    // screen (100, 50), a child from (110, 70) to (150, 90) gives {10, 20, 50, 40}.
    static win::RECT childRect(win::HWND child, win::HWND parent)
    {
        win::RECT r{};
        win::GetWindowRect(child, &r);
        win::POINT tl{r.left, r.top}, br{r.right, r.bottom};
        win::ScreenToClient(parent, &tl);
        win::ScreenToClient(parent, &br);
        return {tl.x, tl.y, br.x, br.y};
    }

    // Declared before the harness, so the desktop exists when the harness is built and outlives
    // it.
    korvotest::FixedDesktop desktop;
    korvotest::KorvoHarness h;
    testsupport::InputDriver input;
};

TEST_F(KorvoAboutBox, ItShowsTheVersionAndTheTextAndIsLaidOutForThem)
{
    showAboutBox();
    CAboutDlg* dlg = aboutBox();
    ASSERT_TRUE(dlg && dlg->GetSafeHwnd());
    EXPECT_TRUE(dlg->IsWindowVisible());
    CString title;
    dlg->GetWindowText(title);
    EXPECT_EQ(std::string(title.GetString()), korvoText(188));

    // The version label.
    CWnd* label = dlg->GetDlgItem(CAboutDlg::IDC_VERSION);
    ASSERT_TRUE(label);
    CString labelText;
    label->GetWindowText(labelText);
    const std::string text189 = korvoText(189);
    // The replacement below uses this position; without the placeholder, replace() would throw.
    ASSERT_NE(text189.find("X.X.X"), std::string::npos);
    std::string expected = text189;
    expected.replace(text189.find("X.X.X"), 5, "32-bit Edition Version 1.1 Build 1112 2010-02-08 ");
    EXPECT_EQ(std::string(labelText.GetString()), expected);

    // Text 190 has three lines: three lines each ended by CR LF.
    const std::string text190 = korvoText(190);
    // Two line feeds part three lines. The last has none of its own, which is why the expected
    // text gets one more CR LF at its end.
    ASSERT_EQ(std::count(text190.begin(), text190.end(), '\n'), 2);
    CString info;
    dlg->infoEdit().GetWindowText(info);
    const std::string shown = info.GetString();
    std::string lines;
    for (char c : text190) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(shown, lines + "\r\n");
    int start = -1, end = -1;
    // Equal ends mean that no text is selected when the box opens.
    dlg->infoEdit().GetSel(start, end);
    EXPECT_EQ(start, end);

    // The OK button: text 6, focused.
    ASSERT_TRUE(dlg->okButton());
    EXPECT_EQ(dlg->okButton()->GetText(), korvoText(6));
    EXPECT_EQ(win::GetFocus(), dlg->okButton()->GetHandle());

    // The layout by hand, from the texts measured in the dialog's font.
    LOGFONT font{};
    ASSERT_TRUE(dlg->GetFont());
    dlg->GetFont()->GetLogFont(&font);
    const win::HWND hwnd = dlg->GetSafeHwnd();
    int unused = 0, lineHeight = 0, w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    // Gives the height of one line, the unit of the vertical gaps below; the width is not needed.
    computeTextSize(hwnd, "Ne", &font, unused, lineHeight);
    computeTextSize(hwnd, expected, &font, w1, h1);
    computeTextSize(hwnd, shown, &font, w2, h2);
    ASSERT_GT(lineHeight, 0);
    const win::RECT icon = childRect(dlg->GetDlgItem(CAboutDlg::IDC_ICON)->GetSafeHwnd(), hwnd);
    const win::RECT labelRect = childRect(label->GetSafeHwnd(), hwnd);
    EXPECT_EQ(labelRect.right - labelRect.left, w1);
    EXPECT_EQ(labelRect.bottom - labelRect.top, h1);
    // The text starts below whichever reaches lower, the icon or the label.
    const int b = std::max<int>(labelRect.bottom, icon.bottom);
    const int r = labelRect.right - icon.left;
    const win::RECT edit = childRect(dlg->infoEdit().GetSafeHwnd(), hwnd);
    EXPECT_EQ(edit.left, icon.left);
    EXPECT_EQ(edit.top, b + lineHeight);
    EXPECT_EQ(edit.right - edit.left, w2);
    EXPECT_EQ(edit.bottom - edit.top, h2);
    // The content is as wide as the wider of the information text and the row of icon and label.
    const int width = std::max(w2, r);
    const win::RECT button = childRect(dlg->okButton()->GetHandle(), hwnd);
    const int bw = button.right - button.left;
    // Centres the button, its half width rounded up: width 201, button 75 and icon.left 10 give
    // 100 - 38 + 10 = 72.
    EXPECT_EQ(button.left, width / 2 - (bw + 1) / 2 + icon.left);
    // One empty line above the information text and one below it make the two line heights.
    EXPECT_EQ(button.top, b + h2 + 2 * lineHeight);
    win::RECT client{};
    win::GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, width + icon.left + 6);
    EXPECT_EQ(client.bottom, button.bottom + 1);
    EXPECT_TRUE(win::GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);

    testsupport::settleGui();
    const QImage shot = testsupport::grabWindow(hwnd).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    // The background is the program's.
    EXPECT_EQ(testsupport::pixelAt(shot, client.right - 2, client.bottom - 2), CAboutDlg::kBackground);
    // The allowance grows with the picture: 400 by 250 pixels give 200.
    const int pixels = shot.width() * shot.height() / 500;
    testsupport::expectMatchesReference(shot, "AboutBox", {pixels, 16});
    EXPECT_LE(testsupport::referenceMeanDifference(shot, "AboutBox"), 0.5);

    // Its button closes it.
    korvotest::clickControl(input, dlg->okButton()->GetHandle());
    EXPECT_FALSE(dlg->IsWindowVisible());
}

TEST_F(KorvoAboutBox, OpeningItTwiceLeavesOneDialog)
{
    showAboutBox();
    ASSERT_TRUE(aboutBox());
    // The handle is kept, not the dialog pointer, because the second opening replaces the dialog.
    const win::HWND first = aboutBox()->GetSafeHwnd();
    showAboutBox();
    ASSERT_TRUE(aboutBox());
    const win::HWND second = aboutBox()->GetSafeHwnd();
    EXPECT_FALSE(win::IsWindow(first));
    EXPECT_TRUE(win::IsWindow(second));
    EXPECT_TRUE(win::IsWindowVisible(second));
    closeAboutBox();
    EXPECT_FALSE(aboutBox());
    EXPECT_FALSE(win::IsWindow(second));
    // The program's end takes an open one with it.
    showAboutBox();
    ASSERT_TRUE(aboutBox());
    // Shut down with the box still open, so the program's own end has to close it.
    h.shutdown();
    EXPECT_FALSE(aboutBox());
}

}  // namespace about_box
}  // namespace
