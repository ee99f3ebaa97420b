// The connection page: its captions and language list, the rights of the
// levels, the numeric boxes, the removal of ";" and the address check, and
// how it looks.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "settings/OisSettings.h"
#include "tools/prefpages/OmbrelSettPage.h"
#include "tools/prefpages/PrefPagesLog.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/tests/PrefPagesFixture.h"

using namespace prefpagestest;
using namespace prefpages;

namespace {

// The page's user copy, through the page's public interface.
const OisSettings& userCopy(const CSettPage& page) { return dynamic_cast<const OisSettings&>(*page.Data()); }

// The fixture holds a real page in a recording settings window, with a language tree behind it. A
// test calls open() first, then works on the controls and compares their texts with the page's
// user copy and with the states the window got. Members are destroyed in reverse order, so the
// page goes before its window, and both go before the texts.
class ConnectionPage : public ::testing::Test {
protected:
    // A failed ASSERT_TRUE in here ends only this method, not the test that called it. The checks
    // that follow would then run on a page without a window.
    void open(int level = 4)
    {
        InitPrefPagesDLL();
        ASSERT_TRUE(page.DoCreate(window.tab()));
        page.ShowWindow(SW_SHOW);
        page.SetRights(static_cast<OmbrelUserLevel>(level));
        OisSettings ois;
        ois._sLanguage = "EN";
        ois._nCommPort = 8001;
        ois._sServerAddress = "127.0.0.1";
        ois._nSensorId = 3;
        ois._nSerialPort = 2;
        page.Update(ois.toString());
        // Creating and filling the page may post states. They are dropped here so that a later
        // takeStates() returns only what the test itself caused.
        window.takeStates();
    }
    win::HWND item(unsigned id) const { return win::GetDlgItem(page.m_hWnd, static_cast<int>(id)); }
    std::vector<std::string> languages() const
    {
        std::vector<std::string> out;
        // An error answer of -1 skips the loop and gives an empty result, just like an empty list.
        const int n = static_cast<int>(win::SendMessage(item(IDC_OIS_LANG), win::CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            // CB_GETLBTEXT is not told the size of the buffer, so a language name must fit in 63
            // characters and the closing zero.
            char text[64] = {};
            win::SendMessage(item(IDC_OIS_LANG), win::CB_GETLBTEXT, static_cast<win::WPARAM>(i),
                             reinterpret_cast<win::LPARAM>(text));
            out.push_back(text);
        }
        return out;
    }
    // Leaves the address box for the port box.
    void leaveAddress()
    {
        // The address is checked when its box loses the focus, so moving the focus is what starts
        // the check. Settling the queue afterwards lets the posted messages be handled before a
        // test looks at the result.
        win::SetFocus(item(IDC_OIS_COMMPORT));
        testsupport::settleGui();
    }

    // Declared first, so it is destroyed last: the destructor of the tree empties the process-wide
    // text tables.
    std::unique_ptr<LanguageTree> texts = std::make_unique<LanguageTree>();
    SettingsWindow window{480, 380};
    OmbrelSettPage page;
    testsupport::InputDriver input;
};

TEST_F(ConnectionPage, CaptionsComeFromTheTextsAndTheLanguagesFromTheTree)
{
    open();
    // The order is that of the text ids 0 to 5. The launch box stands among the labels because it
    // shows its caption itself.
    const unsigned labels[] = {IDC_OIS_LANG_LABEL,     IDC_OIS_LAUNCHSERVER, IDC_OIS_COMMPORT_LABEL,
                               IDC_OIS_TCPIPADD_LABEL, IDC_OIS_LOGID_LABEL,  IDC_OIS_SERIAL_LABEL};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(textOf(item(labels[i])), "P" + std::to_string(i));
    // The tree creates its folders in the order FR, EN, DE; the list shows them sorted.
    EXPECT_EQ(languages(), (std::vector<std::string>{"DE", "EN", "FR"}));
    char selected[16] = {};
    win::GetWindowText(item(IDC_OIS_LANG), selected, sizeof selected);
    EXPECT_EQ(std::string(selected), "EN");
    EXPECT_EQ(textOf(item(IDC_OIS_COMMPORT)), "8001");
    EXPECT_EQ(textOf(item(IDC_OIS_TCPIPADD)), "127.0.0.1");
    EXPECT_EQ(textOf(item(IDC_OIS_LOGID)), "3");
    EXPECT_EQ(textOf(item(IDC_OIS_SERIAL)), "2");
    // open() never sets the launch flag, so this checks the default of the settings class.
    EXPECT_EQ(page.IsDlgButtonChecked(IDC_OIS_LAUNCHSERVER), BST_CHECKED);
    EXPECT_TRUE(page.IsKindOf(&classCPropertyPage));
    EXPECT_STREQ(page.GetRuntimeClass()->m_lpszClassName, "OmbrelSettPage");
}

TEST_F(ConnectionPage, LevelsZeroAndOneSeeTheLanguageOnlyTheOthersAllSixItems)
{
    open();
    // Six items make eleven controls: five pairs of label and value, and the launch box alone.
    const unsigned all[] = {IDC_OIS_LANG_LABEL,  IDC_OIS_LANG,         IDC_OIS_LAUNCHSERVER,
                            IDC_OIS_COMMPORT_LABEL, IDC_OIS_COMMPORT,  IDC_OIS_TCPIPADD_LABEL,
                            IDC_OIS_TCPIPADD,    IDC_OIS_LOGID_LABEL,  IDC_OIS_LOGID,
                            IDC_OIS_SERIAL_LABEL, IDC_OIS_SERIAL};
    for (int level = 0; level < 5; ++level) {
        page.SetRights(static_cast<OmbrelUserLevel>(level));
        int visible = 0;
        // The style bit of the control itself is counted, so the result does not depend on whether
        // its parent windows are on the screen.
        for (unsigned id : all) visible += styleVisible(item(id));
        // Below level 2 only the language label and its list are left, which makes 2.
        EXPECT_EQ(visible, level < 2 ? 2 : 11) << "level " << level;
        EXPECT_TRUE(styleVisible(item(IDC_OIS_LANG))) << "level " << level;
    }
    // The levels run from 0 to 4; the first value past the end must throw and not be taken for the
    // nearest level.
    EXPECT_THROW(page.SetRights(static_cast<OmbrelUserLevel>(5)), PrefPagesError);
}

TEST_F(ConnectionPage, APastedSemicolonGoesAtOnceAndLeavingRestoresTheAppliedAddress)
{
    open();
    QGuiApplication::clipboard()->setText("10;0.0.1");
    win::SetFocus(item(IDC_OIS_TCPIPADD));
    win::SendMessage(item(IDC_OIS_TCPIPADD), win::EM_SETSEL, 0, -1);
    // A paste brings the whole text in one step, so the ";" has to be taken out of the middle of
    // the text, not just refused as a key.
    input.key(Qt::Key_V, Qt::ControlModifier);
    // "10;0.0.1" without its ";" joins 10 and 0 to 100. That leaves three groups, which the user
    // copy holds for now and the check refuses on leaving.
    EXPECT_EQ(textOf(item(IDC_OIS_TCPIPADD)), "100.0.1");
    EXPECT_EQ(userCopy(page)._sServerAddress, "100.0.1");
    EXPECT_EQ(page.Status(), CSettPage::Modified);

    leaveAddress();
    EXPECT_EQ(textOf(item(IDC_OIS_TCPIPADD)), "127.0.0.1");
    EXPECT_EQ(userCopy(page)._sServerAddress, "127.0.0.1");
    EXPECT_EQ(win::GetFocus(), item(IDC_OIS_TCPIPADD)) << "the focus stays in the box";
    // The restored address equals the applied one, so the page goes back from Modified to
    // Unchanged.
    EXPECT_EQ(page.Status(), CSettPage::Unchanged);
}

TEST_F(ConnectionPage, TheAddressCheckWantsFourDottedGroupsOfOneToThreeDigits)
{
    open();
    struct Case {
        const char* typed;
        bool passes;
    };
    // Only the shape counts: 999 passes although it is above 255. A blank at either end, an empty
    // group, a fourth digit in a group, three groups or no text at all are refused.
    const Case cases[] = {{"999.999.999.999", true}, {"10.1.2.3", true},  {"1.2.3", false},
                          {"1.2.3.4 ", false},       {" 1.2.3.4", false}, {"1..2.3", false},
                          {"1234.1.1.1", false},     {"", false}};
    for (const Case& c : cases) {
        win::SetFocus(item(IDC_OIS_TCPIPADD));
        win::SetDlgItemText(page.m_hWnd, static_cast<int>(IDC_OIS_TCPIPADD), c.typed);
        leaveAddress();
        const std::string expected = c.passes ? c.typed : "127.0.0.1";
        EXPECT_EQ(userCopy(page)._sServerAddress, expected) << c.typed;
        EXPECT_EQ(textOf(item(IDC_OIS_TCPIPADD)), expected) << c.typed;
        // An accepted address lets the focus go on to the port box; a refused one pulls it back to
        // the address box.
        EXPECT_EQ(win::GetFocus(), item(c.passes ? IDC_OIS_COMMPORT : IDC_OIS_TCPIPADD)) << c.typed;
        // An accepted address leaves the page modified. Cancelling puts the received address back,
        // so that every case starts from the same state.
        page.CancelModified();
    }
}

TEST_F(ConnectionPage, NumericBoxesTakeDigitsOnlyAndTheSensorIdItsLowEightBits)
{
    open();
    // Only the low eight bits are kept: 300 - 256 = 44. The box is rewritten to show the number
    // that was really stored.
    retype(input, item(IDC_OIS_LOGID), "300");
    EXPECT_EQ(textOf(item(IDC_OIS_LOGID)), "44");
    EXPECT_EQ(userCopy(page)._nSensorId, 44);

    // Typed letters are dropped one by one, so "9a1B" gives 91. The paste below is treated
    // differently: one wrong character refuses all of it.
    retype(input, item(IDC_OIS_COMMPORT), "9a1B");
    EXPECT_EQ(textOf(item(IDC_OIS_COMMPORT)), "91");
    EXPECT_EQ(userCopy(page)._nCommPort, 91u);
    QGuiApplication::clipboard()->setText("12x");
    input.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(textOf(item(IDC_OIS_COMMPORT)), "91") << "a paste that is not all digits is refused";

    // An empty box is 0.
    retype(input, item(IDC_OIS_SERIAL), "");
    // Typing an empty text only selects what is there, so a Backspace is needed to empty the box.
    input.key(Qt::Key_Backspace, Qt::NoModifier, QString(QChar('\b')));
    EXPECT_EQ(textOf(item(IDC_OIS_SERIAL)), "0");
    EXPECT_EQ(userCopy(page)._nSerialPort, 0u);
}

TEST_F(ConnectionPage, ChoosingALanguageOrTheLaunchBoxMarksThePageModifiedUntilApplied)
{
    open();
    const win::HWND combo = item(IDC_OIS_LANG);
    win::SendMessage(combo, win::CB_SETCURSEL, 2, 0);
    // CB_SETCURSEL does not notify the parent, so the test sends the CBN_SELCHANGE that a choice
    // by the operator would cause.
    win::SendMessage(page.m_hWnd, win::WM_COMMAND, win::MAKEWPARAM(IDC_OIS_LANG, win::CBN_SELCHANGE),
                     reinterpret_cast<win::LPARAM>(combo));
    EXPECT_EQ(userCopy(page)._sLanguage, "FR");
    win::SendMessage(item(IDC_OIS_LAUNCHSERVER), win::BM_CLICK, 0, 0);
    EXPECT_FALSE(userCopy(page)._bLaunchServer);
    // Each change posts its own Modified, even though the page was already modified by the first
    // one.
    EXPECT_EQ(window.takeStates(), (std::vector<int>{CSettPage::Modified, CSettPage::Modified}));
    page.SetApplied(false);
    EXPECT_EQ(window.takeStates(), std::vector<int>{CSettPage::Applied});

    // A language that is not in the list leaves no selection.
    OisSettings other;
    other._sLanguage = "IT";
    page.Update(other.toString());
    // -1 is CB_ERR, the answer of a combo box without a selection. The earlier choice FR must not
    // stay on show for a language the list does not have.
    EXPECT_EQ(win::SendMessage(combo, win::CB_GETCURSEL, 0, 0), -1);
}

// The operator chooses the language with the mouse (the list drops on a
// click on the field, an item is clicked) and with the keys.
TEST_F(ConnectionPage, TheOperatorChoosesTheLanguageWithTheMouseAndTheKeys)
{
    open();
    const win::HWND combo = item(IDC_OIS_LANG);
    win::RECT field;
    win::GetClientRect(combo, &field);
    input.click(combo, win::POINT{field.right / 2, field.bottom / 2});
    ASSERT_EQ(win::SendMessage(combo, win::CB_GETDROPPEDSTATE, 0, 0), 1);
    win::HWND list = nullptr;
    // The dropped list is a window of its own and no child of the combo box, so it is looked for
    // among all windows by its owner.
    for (win::HWND h : mfc::detail::allWindows())
        if (win::GetWindow(h, win::GW_OWNER) == combo && win::IsWindowVisible(h)) list = h;
    ASSERT_NE(list, nullptr) << "no list";
    win::RECT r;
    win::GetClientRect(list, &r);
    // The list shows three rows of equal height. With a client height of 48 a row is 16, and the
    // click lands at 2 * 16 + 8 = 40, the middle of the third row, FR.
    const int row = r.bottom / 3;  // DE, EN, FR
    input.click(list, win::POINT{10, 2 * row + row / 2});
    EXPECT_EQ(win::SendMessage(combo, win::CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(userCopy(page)._sLanguage, "FR");
    // The list is closed again by now, so the keys change the selection in the field directly:
    // Home goes to DE, Down to EN.
    input.key(Qt::Key_Home);
    EXPECT_EQ(userCopy(page)._sLanguage, "DE");
    input.key(Qt::Key_Down);
    EXPECT_EQ(userCopy(page)._sLanguage, "EN");
}

TEST_F(ConnectionPage, WithoutATextRootThePageOpensWithAnEmptyLanguageList)
{
    texts.reset();
    // The capture starts before open(), because the message is logged while the page is being
    // opened.
    testsupport::LogCapture log("OmbrelSP.PrefPages");
    open();
    EXPECT_TRUE(languages().empty());
    EXPECT_TRUE(log.contains("the language list stays empty"));
    EXPECT_TRUE(win::IsWindow(page.m_hWnd));
}

TEST_F(ConnectionPage, ScreenshotAtLevelFour)
{
    // The old tree must go first. Its destructor clears the shared text tables, so with a plain
    // assignment it would empty them right after the new tree had loaded them.
    texts.reset();
    texts = std::make_unique<LanguageTree>(std::vector<std::string>{"EN", "FR"}, true);
    open(4);
    const QImage shot = testsupport::grabWindow(page.m_hWnd);
    testsupport::expectMatchesReference(shot, "connection-page", {0, 8});
}

}  // namespace
