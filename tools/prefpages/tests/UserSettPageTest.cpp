// The user page: what the levels see, the checks of a new password, its
// confirmation in the password dialog (answered from its modal loop), the
// question window after a differing confirmation, applying and storing,
// the page destroyed with a question pending, and that the password is
// neither logged nor shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/widgetry/DlgSupportPswd.h"
#include "platform/widgetry/GuiMsgQueue.h"
#include "platform/widgetry/MsgWnd.h"
#include "settings/UserSettings.h"
#include "testing/ModalAnswers.h"
#include "tools/prefpages/PrefPagesLog.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/UserSettPage.h"
#include "tools/prefpages/tests/PrefPagesFixture.h"

using namespace prefpagestest;
using namespace prefpages;

namespace {

// A lock whose level codes are the codes of "level<i>pw" (level 0: none).
class TestLock : public GuiOspPassword {
public:
    std::string getUserLevel(int level) const override
    {
        return level > 0 ? codeString("level" + std::to_string(level) + "pw") : std::string();
    }
    void enterLevel(int level) { setUserPasswd(getUserLevel(level)); }
};

// The program's callback: the answer goes to the page.
UserSettPage* g_page = nullptr;
int g_callbacks = 0;
void confirmCallback(int answer, MsgWnd* window)
{
    ++g_callbacks;
    if (g_page) g_page->handlePasswdConfirmWndLessCB(answer, window);
}

std::string text(unsigned id) { return TxtData::getInstance().getDomainText("PrefPages", id); }

class UserPage : public ::testing::Test {
protected:
    UserPage()
    {
        g_callbacks = 0;
        answers.watch(text(107));
        widgetry::setMsgWndResponder([this](const widgetry::MsgWndRequest& r) {
            shown.push_back(r);
            return widgetry::kNoAnswer;
        });
    }
    ~UserPage() override
    {
        g_page = nullptr;
        widgetry::setMsgWndResponder(nullptr);
    }

    void open(UserSettPage& p, int level = 3, bool beep = false)
    {
        g_page = &p;
        InitPrefPagesDLL();
        lock.enterLevel(level);
        ASSERT_TRUE(p.DoCreate(window.tab()));
        p.ShowWindow(SW_SHOW);
        p.SetRights(static_cast<OmbrelUserLevel>(level));
        UserSettings user;
        user.setBeepOn(beep);
        for (int i = 1; i < UserSettings::_nbLevels; ++i) user.setUserLevel(i, lock.getUserLevel(i));
        p.Update(user.toString());
        window.takeStates();
        window.commands.clear();
    }
    void open(int level = 3) { open(page, level); }
    win::HWND box() const { return win::GetDlgItem(g_page->m_hWnd, static_cast<int>(IDC_USER_PASSWD)); }
    // Types a text in the empty password box and leaves the box.
    void typeAndLeave(const QString& typed)
    {
        retype(input, box(), typed);
        win::SetFocus(window.top());
        testsupport::settleGui();
    }
    // The next password dialog gets `typed`, then OK (or Cancel).
    void confirmWith(const QString& typed, bool ok = true)
    {
        answers.add(text(107), [this, typed, ok](win::HWND dialog) {
            input.type(typed);
            const win::HWND button = win::GetDlgItem(dialog, ok ? win::IDOK : win::IDCANCEL);
            win::RECT r;
            win::GetClientRect(button, &r);
            input.click(button, win::POINT{r.right / 2, r.bottom / 2});
        });
    }
    void clickAnswer(MsgWnd* question, int button)
    {
        const win::HWND b = win::GetDlgItem(question->GetSafeHwnd(), button);
        win::RECT r;
        win::GetClientRect(b, &r);
        input.click(b, win::POINT{r.right / 2, r.bottom / 2});
        testsupport::settleGui();
    }
    bool sameCopies() { return !(page.ModifiedSett() != page.AppliedSett()) && !(g_page->ModifiedSett() != g_page->AppliedSett()); }
    std::vector<std::string> shownTexts() const
    {
        std::vector<std::string> out;
        for (const auto& r : shown) out.push_back(r.text);
        return out;
    }

    LanguageTree texts{{"EN"}, true};
    SettingsWindow window{480, 380};
    TestLock lock;
    GuiMsgQueue queue{nullptr};
    UserSettPage page{lock, queue, &confirmCallback};
    testsupport::InputDriver input;
    testsupport::ModalAnswers answers;
    std::vector<widgetry::MsgWndRequest> shown;
};

TEST_F(UserPage, LevelsSeeThePasswordItemAboveZeroAndNeverTheBeepBoxWhichFollowsTheSettings)
{
    open();
    EXPECT_EQ(page.GetId(), 2008u);
    EXPECT_STREQ(page.GetRuntimeClass()->m_lpszClassName, "UserSettPage");
    EXPECT_EQ(textOf(win::GetDlgItem(page.m_hWnd, IDC_USER_BEEPON)), text(102));
    EXPECT_EQ(textOf(win::GetDlgItem(page.m_hWnd, IDC_USER_PASSWD_LABEL)), text(108));
    for (int level = 0; level < 5; ++level) {
        page.SetRights(static_cast<OmbrelUserLevel>(level));
        EXPECT_FALSE(styleVisible(win::GetDlgItem(page.m_hWnd, IDC_USER_BEEPON))) << level;
        EXPECT_EQ(styleVisible(win::GetDlgItem(page.m_hWnd, IDC_USER_PASSWD_LABEL)), level > 0) << level;
        EXPECT_EQ(styleVisible(box()), level > 0) << level;
    }
    UserSettings beeping;
    beeping.setBeepOn(true);
    page.Update(beeping.toString());
    EXPECT_EQ(page.IsDlgButtonChecked(IDC_USER_BEEPON), BST_CHECKED);
    beeping.setBeepOn(false);
    page.Update(beeping.toString());
    EXPECT_EQ(page.IsDlgButtonChecked(IDC_USER_BEEPON), BST_UNCHECKED);

    // The box's click handler still stores the state.
    window.takeStates();
    win::SendMessage(win::GetDlgItem(page.m_hWnd, IDC_USER_BEEPON), win::BM_CLICK, 0, 0);
    EXPECT_TRUE(page.ModifiedSett().isBeepOn());
    EXPECT_EQ(window.takeStates(), std::vector<int>{CSettPage::Modified});
}

TEST_F(UserPage, ATooShortOrRefusedPasswordShowsItsMessageAndStoresNothing)
{
    open();
    struct Case {
        const char* typed;
        unsigned message;
        const char* left;  // in the box afterwards
    };
    const Case cases[] = {{"abcde", 103, "abcde"}, {"ab/cdefg", 106, ""}, {"what?ever", 106, ""}};
    for (const Case& c : cases) {
        shown.clear();
        retype(input, box(), c.typed);
        win::SetDlgItemText(page.m_hWnd, IDC_USER_PASSWD, c.typed);  // the input driver types no '?'
        win::SetFocus(window.top());
        testsupport::settleGui();
        ASSERT_EQ(shown.size(), 1u) << c.typed;
        EXPECT_EQ(shown[0].text, text(c.message)) << c.typed;
        EXPECT_EQ(shown[0].style, MsgWnd::MSG_INFO);
        EXPECT_EQ(shown[0].title, "");
        EXPECT_EQ(shown[0].owner, nullptr);
        EXPECT_EQ(textOf(box()), c.left) << c.typed;
        if (c.message == 106) {
            EXPECT_EQ(win::GetFocus(), box()) << "the focus is back in the box";
        }
        EXPECT_TRUE(sameCopies());
        EXPECT_EQ(page.Status(), CSettPage::Unchanged);
        win::SetDlgItemText(page.m_hWnd, IDC_USER_PASSWD, "");
    }
    EXPECT_TRUE(window.commands.empty());
    // An empty box does nothing.
    shown.clear();
    typeAndLeave("");
    EXPECT_TRUE(shown.empty());
}

TEST_F(UserPage, AConfirmedPasswordBecomesTheCodeOfTheLocksLevelAndApplyingMakesItCurrent)
{
    open(3);
    confirmWith("newpass1");
    typeAndLeave("newpass1");
    EXPECT_EQ(answers.pending(), 0u);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(page.ModifiedSett().getUserLevel(3), lock.codeString("newpass1"));
    EXPECT_EQ(page.AppliedSett().getUserLevel(3), lock.getUserLevel(3));
    EXPECT_EQ(page.ModifiedSett().getUserLevel(2), lock.getUserLevel(2));
    EXPECT_EQ(window.takeStates(), std::vector<int>{CSettPage::Modified});
    EXPECT_EQ(window.commands, std::vector<win::WPARAM>{0}) << "no id was given";
    EXPECT_EQ(lock.getUserPasswd(), lock.getUserLevel(3)) << "not before applying";

    page.SetApplied(false);
    EXPECT_EQ(lock.getUserPasswd(), lock.codeString("newpass1"));
    ASSERT_EQ(shownTexts(), std::vector<std::string>{text(105)});
    EXPECT_EQ(shown[0].title, TxtData::getInstance().getDomainText("Widgetry", 4));
    EXPECT_EQ(textOf(box()), "newpass1") << "applying keeps the box";
    EXPECT_EQ(window.takeStates(), std::vector<int>{CSettPage::Applied});
    page.SetApplied(false);
    EXPECT_EQ(shown.size(), 1u) << "applying again shows nothing";
    window.takeStates();

    page.SetApplied(true);
    EXPECT_EQ(textOf(box()), "");
    EXPECT_EQ(page.DiskSett().getUserLevel(3), lock.codeString("newpass1"));
    EXPECT_EQ(window.takeStates(), std::vector<int>{CSettPage::Unchanged});

    // The level the lock yields at that moment, and the id given.
    lock.enterLevel(2);
    page.setApplyMessage(4711);
    confirmWith("second22");
    typeAndLeave("second22");
    EXPECT_EQ(page.ModifiedSett().getUserLevel(2), lock.codeString("second22"));
    EXPECT_EQ(page.ModifiedSett().getUserLevel(3), lock.codeString("newpass1"));
    EXPECT_EQ(window.commands, (std::vector<win::WPARAM>{0, 4711}));
}

TEST_F(UserPage, CancellingTheConfirmationEmptiesTheBoxAndLeavesTheCopies)
{
    open();
    confirmWith("newpass1", false);
    typeAndLeave("newpass1");
    EXPECT_EQ(answers.pending(), 0u);
    EXPECT_EQ(textOf(box()), "");
    EXPECT_TRUE(sameCopies());
    EXPECT_TRUE(window.commands.empty());
    EXPECT_TRUE(shown.empty());
    // The box works again.
    confirmWith("newpass1");
    typeAndLeave("newpass1");
    EXPECT_EQ(page.ModifiedSett().getUserLevel(3), lock.codeString("newpass1"));
}

TEST_F(UserPage, AfterAMismatchAnswerOneAsksAgainAndAnyOtherAnswerDropsTheChange)
{
    open();
    confirmWith("newpass2");
    typeAndLeave("newpass1");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, text(104));
    EXPECT_EQ(shown[0].style, MsgWnd::MSG_CONFIRM);
    EXPECT_EQ(shown[0].title, "");
    EXPECT_EQ(shown[0].owner, nullptr);
    MsgWnd* question = shown[0].window;
    EXPECT_TRUE(sameCopies());
    // Confirming until the answer: leaving the box asks nothing.
    win::SetFocus(box());
    win::SetFocus(window.top());
    testsupport::settleGui();
    EXPECT_EQ(answers.pending(), 0u);

    // Answer 1: the dialog asks again; this time the texts agree.
    confirmWith("newpass1");
    clickAnswer(question, MsgWnd::kFirstButton);
    EXPECT_EQ(g_callbacks, 1);
    EXPECT_EQ(answers.pending(), 0u);
    EXPECT_EQ(page.ModifiedSett().getUserLevel(3), lock.codeString("newpass1"));
    EXPECT_EQ(window.commands.size(), 1u);

    // Another mismatch, answered with the second button.
    page.CancelModified();
    shown.clear();
    confirmWith("other");
    typeAndLeave("newpass3");
    ASSERT_EQ(shown.size(), 1u);
    clickAnswer(shown[0].window, MsgWnd::kSecondButton);
    EXPECT_EQ(textOf(box()), "");
    EXPECT_TRUE(sameCopies());

    // A box emptied before answer 1 ends the confirmation without a message.
    shown.clear();
    confirmWith("other");
    typeAndLeave("newpass4");
    ASSERT_EQ(shown.size(), 1u);
    win::SetDlgItemText(page.m_hWnd, IDC_USER_PASSWD, "");
    clickAnswer(shown[0].window, MsgWnd::kFirstButton);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(answers.pending(), 0u);
    confirmWith("newpass5");
    typeAndLeave("newpass5");
    EXPECT_EQ(page.ModifiedSett().getUserLevel(3), lock.codeString("newpass5")) << "the box works again";
}

TEST_F(UserPage, AnAnswerForAnotherWindowIsRefusedAndApplyingMeanwhileKeepsTheLock)
{
    open();
    MsgWnd other("Other", 0, 200, MsgWnd::MSG_CONFIRM, "", nullptr, nullptr);
    EXPECT_THROW(page.handlePasswdConfirmWndLessCB(1, &other), PrefPagesError) << "none is pending";
    confirmWith("newpass2");
    typeAndLeave("newpass1");
    ASSERT_EQ(shown.size(), 2u);
    MsgWnd* question = shown[1].window;
    {
        testsupport::LogCapture log("OmbrelSP.PrefPages");
        EXPECT_THROW(page.handlePasswdConfirmWndLessCB(1, &other), PrefPagesError);
        EXPECT_TRUE(log.contains("pWnd == _pMsgPasswdInfo"));
        EXPECT_THROW(page.handlePasswdConfirmWndLessCB(1, nullptr), PrefPagesError);
    }
    EXPECT_TRUE(win::IsWindowVisible(question->GetSafeHwnd())) << "still pending";
    EXPECT_EQ(textOf(box()), "newpass1");
    // Applying meanwhile does not take the unconfirmed text (its code is in
    // no level: the operator would fall to level 0).
    page.SetApplied(false);
    EXPECT_EQ(lock.getUserPasswd(), lock.getUserLevel(3));
    EXPECT_EQ(lock.getPasswdUserLevel(), 3);
    EXPECT_EQ(shown.size(), 2u);
    clickAnswer(question, MsgWnd::kSecondButton);
    EXPECT_EQ(textOf(box()), "");
}

TEST_F(UserPage, CancelAndStoringEmptyTheBoxApplyingDoesNot)
{
    open();
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* left;
    };
    const Case cases[] = {{"CancelModified", [&] { page.CancelModified(); }, ""},
                          {"SetApplied(true)", [&] { page.SetApplied(true); }, ""},
                          {"SetApplied(false)", [&] { page.SetApplied(false); }, "abc"}};
    for (const Case& c : cases) {
        win::SetDlgItemText(page.m_hWnd, IDC_USER_PASSWD, "abc");
        c.act();
        EXPECT_EQ(textOf(box()), c.left) << c.name;
    }
    EXPECT_TRUE(shown.empty()) << "a short text is ignored when applying";
    EXPECT_EQ(lock.getUserPasswd(), lock.getUserLevel(3));
}

TEST_F(UserPage, DestroyingThePageWithAQuestionPendingLeavesNoAnswerToArrive)
{
    auto doomed = std::make_unique<UserSettPage>(lock, queue, &confirmCallback);
    open(*doomed);
    confirmWith("newpass2");
    typeAndLeave("newpass1");
    ASSERT_EQ(shown.size(), 1u);
    const win::HWND question = shown[0].window->GetSafeHwnd();
    // Clicked, its answer on its way through the loop, when the page goes.
    win::SendMessage(win::GetDlgItem(question, MsgWnd::kFirstButton), win::BM_CLICK, 0, 0);
    doomed.reset();
    g_page = nullptr;
    testsupport::settleGui();
    EXPECT_EQ(g_callbacks, 0);
    EXPECT_FALSE(win::IsWindow(question));
    EXPECT_EQ(answers.pending(), 0u);
}

TEST_F(UserPage, ReturnLeavesTheBoxAsTabDoes)
{
    open();
    const win::HWND beep = win::GetDlgItem(page.m_hWnd, IDC_USER_BEEPON);
    win::ShowWindow(beep, SW_SHOW);  // a control to go on to
    confirmWith("newpass1");
    retype(input, box(), "newpass1");
    // As the program's message loop offers the key (the tests' pump offers none).
    win::MSG msg{};
    msg.hwnd = box();
    msg.message = win::WM_KEYDOWN;
    msg.wParam = win::VK_RETURN;
    EXPECT_TRUE(AfxPreTranslateMessage(&msg));
    testsupport::settleGui();
    // Left for the next control; the closing dialog then activates the
    // settings window.
    EXPECT_NE(win::GetFocus(), box());
    EXPECT_EQ(answers.pending(), 0u);
    EXPECT_EQ(page.ModifiedSett().getUserLevel(3), lock.codeString("newpass1"));
}

TEST_F(UserPage, ThePasswordIsInNoLogLineAndMaskedOnScreen)
{
    testsupport::LogCapture pages("OmbrelSP.PrefPages"), widgetry("Widgetry"), mfc("Mfc"),
        store("Conductor.PrefStore");
    open();
    confirmWith("Zq7xWv9");
    typeAndLeave("Zq7xWv9");
    page.SetApplied(false);
    ASSERT_EQ(lock.getUserPasswd(), lock.codeString("Zq7xWv9"));
    const std::string code = lock.codeString("Zq7xWv9");
    for (const testsupport::LogCapture* log : {&pages, &widgetry, &mfc, &store})
        for (const auto& e : log->snapshot()) {
            EXPECT_EQ(e.second.find("Zq7xWv9"), std::string::npos) << e.second;
            EXPECT_EQ(e.second.find(code), std::string::npos) << e.second;
        }

    // Two texts of one length look alike; another length does not.
    const auto grabBox = [&](const char* t) {
        win::SetDlgItemText(page.m_hWnd, IDC_USER_PASSWD, t);
        win::SetFocus(window.top());
        return testsupport::grabWindow(box());
    };
    const QImage secret = grabBox("Zq7xWv9"), other = grabBox("abcdefg"), shorter = grabBox("abc");
    ASSERT_FALSE(secret.isNull());
    EXPECT_EQ(secret, other);
    EXPECT_NE(secret, shorter);
}

TEST_F(UserPage, ScreenshotAtLevelFour)
{
    open(4);
    win::SetDlgItemText(page.m_hWnd, IDC_USER_PASSWD, "newpass1");
    win::SetFocus(window.top());
    const QImage shot = testsupport::grabWindow(page.m_hWnd);
    testsupport::expectMatchesReference(shot, "UserSettPage", {0, 8});
}

}  // namespace
