// The base page over a small settings class: its three copies, its state and
// the change message, the guard of Update, the rights per user level and
// the error box of a failed check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "tools/prefpages/PrefPagesLog.h"
#include "tools/prefpages/tests/PrefPagesFixture.h"

using namespace prefpagestest;

namespace {

// "<value> <name>;": the value is parsed first, so a text without the name
// leaves the new value behind.
class PairSettings : public Settings {
public:
    // A fresh object reads as "5 a; 0" in the form toString() writes and fromString() takes.
    int _nValue = 5;
    std::string _sName = "a";
    bool _bFlag = false;

    std::string toString() const override
    {
        return std::to_string(_nValue) + " " + _sName + "; " + (_bFlag ? "1" : "0");
    }
    void fromString(const std::string& str) override
    {
        std::istringstream in(str);
        // The number goes straight into the member, so it is already changed if a later part
        // fails. The name and flag are read into locals and stored once the whole text has parsed.
        if (!(in >> _nValue)) throwNotRecognized("PairSettings", str);
        std::string name;
        int flag = 0;
        // The name needs at least one character before its ';', hence the minimum size of 2.
        // Because >> stops at white space, a name with a blank in it is refused too.
        if (!(in >> name) || name.size() < 2 || name.back() != ';' || !(in >> flag))
            throwNotRecognized("PairSettings", str);
        _sName = name.substr(0, name.size() - 1);
        _bFlag = flag != 0;
    }

protected:
    void copy(const Settings& other) override
    {
        // The class is checked before any field is touched, so an object of another class leaves
        // this one as it was.
        const auto& o = sameClass<PairSettings>(&other, "PairSettings");
        _nValue = o._nValue, _sName = o._sName, _bFlag = o._bFlag;
    }
    bool differs(const Settings& other) const override
    {
        const auto& o = sameClass<PairSettings>(&other, "PairSettings");
        // The page tells Modified, Applied and Unchanged apart by comparing its copies. A field
        // left out here could be edited without the state changing.
        return _nValue != o._nValue || _sName != o._sName || _bFlag != o._bFlag;
    }
};

constexpr win::UINT kTemplate = 9001;
constexpr unsigned kValueLabel = 101, kValue = 201, kNameLabel = 102, kName = 202, kFlag = 103;

// Initialising this constant runs the lambda, which registers the template before the tests create
// a page from it. The bool exists to give that call a place at namespace scope.
const bool g_testTemplate = [] {
    using namespace win;
    afx::DialogTemplate t;
    t.rect = RECT{0, 0, 200, 80};
    t.style = WS_CHILD | WS_VISIBLE;
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    const DWORD edit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    // ES_NUMBER keeps typed characters to digits in the value box; the name box takes any text.
    // The check box carries its own caption and so has no STATIC beside it.
    t.items = {{"STATIC", static_cast<int>(kValueLabel), RECT{5, 5, 80, 13}, WS_CHILD | WS_VISIBLE, "Valeur"},
               {"EDIT", static_cast<int>(kValue), RECT{90, 4, 150, 16}, edit | ES_NUMBER, ""},
               {"STATIC", static_cast<int>(kNameLabel), RECT{5, 25, 80, 33}, WS_CHILD | WS_VISIBLE, "Nom"},
               {"EDIT", static_cast<int>(kName), RECT{90, 24, 150, 36}, edit, ""},
               {"BUTTON", static_cast<int>(kFlag), RECT{5, 45, 150, 55},
                WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, "Drapeau"}};
    afx::registerDialogTemplate(kTemplate, t);
    return true;
}();

// A page of three items; the value must stay at most 100 (error box 7).
class PairPage : public CSettPage {
public:
    PairPage()
    {
        Construct(kTemplate);
        defineIds();
        // All three copies must be PairSettings, because user(), applied() and disk() cast them
        // without a check.
        _pDiskSett = std::make_shared<PairSettings>();
        _pAppliedSett = std::make_shared<PairSettings>();
        _pModifiedSett = std::make_shared<PairSettings>();
    }
    using CSettPage::Update;
    void Update() override
    {
        // Writing an edit control raises EN_CHANGE while the call is still running. The flag must
        // therefore be set before the first control is written, or OnCommand would take the
        // half-written page for user input and call Update() again.
        _bUpdating = true;
        showNumber(kValue, user()._nValue);
        showText(kName, user()._sName);
        showCheck(kFlag, user()._bFlag);
        endUpdate();
    }
    unsigned int GetId() const override { return kTemplate; }
    PairSettings& user() { return *static_cast<PairSettings*>(_pModifiedSett.get()); }
    const PairSettings& applied() const { return *static_cast<PairSettings*>(_pAppliedSett.get()); }
    const PairSettings& disk() const { return *static_cast<PairSettings*>(_pDiskSett.get()); }
    void setRights(std::array<std::uint32_t, 5> rights) { _nRights = rights; }
    int changes = 0;  // EN_CHANGE seen, guarded or not

protected:
    void defineIds() override
    {
        // The position in these lists is the item's bit number in _nRights: value 0, name 1, flag
        // 2. kFlag stands in both lists because the check box is its own caption.
        _vLabelIds = {kValueLabel, kNameLabel, kFlag};
        _vDataIds = {kValue, kName, kFlag};
        // One mask per user level, from 0 to 4. Level 2 has 3, binary 011, so it shows the value
        // and the name but not the flag.
        _nRights = {0, 1, 3, 7, 0xFFFFFFFFu};
    }
    BOOL OnInitDialog() override
    {
        // The base class sets the dialog up first; then texts 0, 1 and 2 go to the three captions
        // in the order of _vLabelIds.
        CSettPage::OnInitDialog();
        setCaptions({0, 1, 2});
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        const UINT id = LOWORD(wParam), code = HIWORD(wParam);
        // Counted before the guard is looked at, so a test can tell a notification that was
        // ignored from one that was not raised.
        if (code == EN_CHANGE) ++changes;
        if (code == EN_CHANGE && !_bUpdating && id == kValue) {
            // An empty box gives 0, as atoi finds no digits. The Update() that follows shows the
            // value again and reports the new state, so each accepted edit ends in one message.
            user()._nValue = std::atoi(controlText(kValue).c_str());
            Update();
        } else if (code == EN_CHANGE && !_bUpdating && id == kName) {
            user()._sName = controlText(kName);
            Update();
        } else if (code == BN_CLICKED && !_bUpdating && id == kFlag) {
            user()._bFlag = IsDlgButtonChecked(kFlag) != 0;
            // The limit is checked when the box is left, not while typing, so 150 may stand there
            // for a moment. Then the error box appears, the applied value returns to the user copy
            // and the control, and the focus goes back to the box.
            Update();
        } else if (code == EN_KILLFOCUS && id == kValue && user()._nValue > 100) {
            showError(7);
            user()._nValue = applied()._nValue;
            Update();
            GotoDlgCtrl(GetDlgItem(kValue));
        } else {
            // Changes made under the guard also end up here, so they reach the base class without
            // touching the user copy.
            return CSettPage::OnCommand(wParam, lParam);
        }
        return TRUE;
    }
};

class SettPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitPrefPagesDLL();
        ASSERT_TRUE(page.DoCreate(window.tab()));
        page.ShowWindow(SW_SHOW);
        // Creating and showing the page may already have sent state messages. Taking them out lets
        // each test count its own.
        window.takeStates();
    }
    win::HWND item(unsigned id) const { return win::GetDlgItem(page.m_hWnd, static_cast<int>(id)); }

    // Members are destroyed in reverse order, so the page goes before the window that holds it and
    // before the texts.
    LanguageTree texts;
    SettingsWindow window{320, 140};
    PairPage page;
    testsupport::InputDriver input;
};

TEST_F(SettPageTest, UpdateWithATextShowsItUnchangedAndPostsOneMessageToTheSettingsWindow)
{
    page.Update("7 b; 1");
    EXPECT_EQ(textOf(item(kValue)), "7");
    EXPECT_EQ(textOf(item(kName)), "b");
    EXPECT_EQ(page.IsDlgButtonChecked(kFlag), BST_CHECKED);
    EXPECT_EQ(page.Data()->toString(), "7 b; 1");
    // Update with a text sets the disk, applied and user copies alike, so the page has nothing
    // modified or applied to report.
    EXPECT_EQ(window.takeStates(), std::vector<int>{CSettPage::Unchanged});
    EXPECT_EQ(window.lParams, std::vector<win::LPARAM>{0});
    EXPECT_FALSE(page.isModified());
}

TEST_F(SettPageTest, TypingTheOldValueBackReturnsToThePreviousState)
{
    page.Update("7 b; 0");
    window.takeStates();
    retype(input, item(kValue), "9");
    EXPECT_EQ(page.user()._nValue, 9);
    EXPECT_TRUE(page.isModified());
    retype(input, item(kValue), "7");
    EXPECT_EQ(window.takeStates(), (std::vector<int>{CSettPage::Modified, CSettPage::Unchanged}))
        << "one message per keystroke";
    EXPECT_FALSE(page.isModified());

    // From Applied: the applied copy holds 9.
    retype(input, item(kValue), "9");
    // This copies the user copy to the applied one and leaves the disk copy at 7. From here on,
    // going back to the applied values gives Applied, not Unchanged, since 9 still differs from
    // the disk.
    page.SetApplied(false);
    EXPECT_EQ(page.Status(), CSettPage::Applied);
    window.takeStates();
    retype(input, item(kName), "c");
    EXPECT_EQ(page.Status(), CSettPage::Modified);
    retype(input, item(kName), "b");
    EXPECT_EQ(page.Status(), CSettPage::Applied);
    win::SendMessage(item(kFlag), win::BM_CLICK, 0, 0);
    EXPECT_TRUE(page.user()._bFlag);
    EXPECT_EQ(page.Status(), CSettPage::Modified);
}

TEST_F(SettPageTest, ApplyingAndStoringMoveTheCopiesAndReportTheirState)
{
    page.Update("7 b; 0");
    window.takeStates();
    // Applying a user copy equal to the disk copy changes nothing.
    page.SetApplied(false);
    EXPECT_EQ(window.takeStates(), std::vector<int>{CSettPage::Unchanged});

    retype(input, item(kName), "z");
    window.takeStates();
    // The name z moves from the user copy to the applied copy, while the disk copy keeps b. That
    // difference is what makes the state Applied.
    page.SetApplied(false);
    EXPECT_EQ(page.applied()._sName, "z");
    EXPECT_EQ(page.disk()._sName, "b");
    EXPECT_EQ(window.takeStates(), std::vector<int>{CSettPage::Applied});

    // Cancelling in Applied keeps Applied; the edit not applied goes.
    retype(input, item(kName), "q");
    window.takeStates();
    // The user copy is taken from the applied copy, so q gives way to z and not to the b on disk.
    page.CancelModified();
    EXPECT_EQ(textOf(item(kName)), "z");
    EXPECT_EQ(window.takeStates(), std::vector<int>{CSettPage::Applied});

    // Stored with an edit pending: Modified until that one is applied.
    retype(input, item(kValue), "8");
    window.takeStates();
    // Storing moves the applied copy to disk, not the user copy: z is stored, and the pending 8
    // still differs from the applied 7.
    page.SetApplied(true);
    EXPECT_EQ(page.disk()._sName, "z");
    EXPECT_EQ(window.takeStates(), std::vector<int>{CSettPage::Modified});
    // First the applied copy becomes 8 while the disk has 7, which is Applied. Then the disk takes
    // 8 as well, and the three copies are equal again.
    page.SetApplied(false);
    page.SetApplied(true);
    EXPECT_EQ(window.takeStates(), (std::vector<int>{CSettPage::Applied, CSettPage::Unchanged}));
    EXPECT_EQ(page.Data()->toString(), "8 z; 0");
}

TEST_F(SettPageTest, WritingTheControlsFromUpdateRaisesEnChangeButLeavesTheUserCopy)
{
    page.changes = 0;
    page.Update("42 name; 0");
    // Each of the two edit boxes raises at least one EN_CHANGE. The exact number depends on how
    // the controls are written, so it is not fixed here.
    EXPECT_GE(page.changes, 2);
    EXPECT_EQ(page.Data()->toString(), "42 name; 0");
    // A handler that ran would have called Update again: one message only.
    EXPECT_EQ(window.takeStates(), std::vector<int>{CSettPage::Unchanged});
    // Controls already showing the values are not written again.
    page.changes = 0;
    page.Update();
    EXPECT_EQ(page.changes, 0);
}

TEST_F(SettPageTest, AnUnparsableTextLeavesThreeEqualCopiesUnchangedAndNoBox)
{
    MessageBoxes boxes;
    page.Update("7 b; 0");
    retype(input, item(kName), "x");
    page.SetApplied(false);
    window.takeStates();
    // Without the ';' parsing throws after 12 has been stored. The name comes out as b, the disk
    // copy's, and not the applied x, so the text is parsed into the disk copy and the other two
    // are made equal to it.
    page.Update("12 no-end-mark");
    // The value parsed before the failure stays; the applied edit is gone.
    EXPECT_EQ(page.disk().toString(), "12 b; 0");
    EXPECT_EQ(page.applied().toString(), page.disk().toString());
    EXPECT_EQ(page.Data()->toString(), page.disk().toString());
    EXPECT_EQ(textOf(item(kValue)), "12");
    EXPECT_EQ(window.takeStates(), std::vector<int>{CSettPage::Unchanged});
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SettPageTest, RightsShowAndHideCaptionsAndControlsByTheMaskOfTheLevel)
{
    const std::vector<unsigned> all = {kValueLabel, kValue, kNameLabel, kName, kFlag};
    // Mask 0 must hide captions as well as controls, otherwise labels would stand beside empty
    // places.
    page.SetRights(USER_LEVEL_0);  // mask 0
    for (unsigned id : all) EXPECT_FALSE(styleVisible(item(id))) << id;
    page.SetRights(USER_LEVEL_4);  // every bit
    for (unsigned id : all) EXPECT_TRUE(styleVisible(item(id))) << id;
    page.SetRights(USER_LEVEL_2);  // items 0 and 1
    EXPECT_TRUE(styleVisible(item(kValueLabel)) && styleVisible(item(kValue)));
    EXPECT_TRUE(styleVisible(item(kNameLabel)) && styleVisible(item(kName)));
    EXPECT_FALSE(styleVisible(item(kFlag)));
    EXPECT_TRUE(win::IsWindowEnabled(item(kFlag))) << "hidden, not disabled";
}

TEST_F(SettPageTest, ALevelOutsideZeroToFourIsRefused)
{
    // With every mask at 0, a level that was wrongly accepted would hide the items. The value box
    // still being visible afterwards therefore shows that the refusal came before any change.
    page.setRights({0, 0, 0, 0, 0});
    for (int level : {5, -1, 32}) {
        EXPECT_THROW(page.SetRights(static_cast<OmbrelUserLevel>(level)), PrefPagesError) << level;
    }
    EXPECT_TRUE(styleVisible(item(kValue))) << "nothing changed";
}

TEST_F(SettPageTest, CaptionsComeFromTheTextsAndAFailedCheckShowsTheErrorBox)
{
    EXPECT_EQ(textOf(item(kValueLabel)), "P0");
    EXPECT_EQ(textOf(item(kNameLabel)), "P1");
    EXPECT_EQ(textOf(item(kFlag)), "P2");

    MessageBoxes boxes;
    page.Update("7 b; 0");
    retype(input, item(kValue), "150");
    // Moving the focus away is what triggers the check, since 150 is accepted while it is typed.
    // The applied value is 7 from the Update above, so 7 comes back.
    win::SetFocus(item(kName));
    testsupport::settleGui();
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The test texts carry their own number: error 7 reads "P7", just as caption 0 reads "P0".
    EXPECT_EQ(boxes.shown[0].text, "P7");
    EXPECT_EQ(boxes.shown[0].caption, "W4");
    EXPECT_EQ(boxes.shown[0].type & win::MB_ICONERROR, win::MB_ICONERROR);
    EXPECT_EQ(textOf(item(kValue)), "7");
    EXPECT_EQ(page.user()._nValue, 7);
    EXPECT_EQ(win::GetFocus(), item(kValue));
}

}  // namespace
