// The trackbar, the up-down control, radio groups, the range check and the
// wait cursor.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/mfc/Afx.h"
#include "platform/mfc/AfxCmn.h"
#include "platform/mfc/Gui.h"
#include "platform/mfc/tests/GuiWindowFixture.h"
#include "testing/InputDriver.h"

namespace {

using Scroll = std::pair<UINT, UINT>;  // code, position

// A parent that records its scroll messages and the up-down notifications,
// refusing a step while `refuse` is set.
struct ScrollParent {
    std::vector<Scroll> hscroll, vscroll;
    std::vector<std::pair<int, int>> deltas;  // iPos, iDelta
    bool refuse = false;
    // Declared after the vectors and the flag that its handler uses, so they exist before the
    // first message arrives and are still there while the window is destroyed.
    GuiTestWindow window{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 400, 200, CS_HREDRAW | CS_VREDRAW,
                         colorBrush(COLOR_BTNFACE), 0, nullptr,
                         [this](HWND, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
                             // The low word is the scroll code, the high word the position. Scroll
                             // messages are recorded and then fall through to the final false, so
                             // they still get their default handling.
                             if (m == WM_HSCROLL) hscroll.emplace_back(LOWORD(w), HIWORD(w));
                             if (m == WM_VSCROLL) vscroll.emplace_back(LOWORD(w), HIWORD(w));
                             if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == UDN_DELTAPOS) {
                                 const auto* n = reinterpret_cast<NMUPDOWN*>(l);
                                 // iPos is the position before the step and iDelta the change
                                 // asked for; the step has not happened yet.
                                 deltas.emplace_back(n->iPos, n->iDelta);
                                 *r = refuse ? 1 : 0;
                                 return true;
                             }
                             return false;
                         }};
    CWnd* wnd() { return CWnd::FromHandle(window.hwnd()); }
};

HWND makeEdit(HWND parent, int id, int x, int y, int w, int h)
{
    return CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, x, y, w, h, parent, idToMenu(id), nullptr,
                          nullptr);
}

POINT topLeftIn(HWND parent, HWND child)
{
    // GetWindowRect answers in screen coordinates, so the corner is converted before it can be
    // compared with positions inside the parent.
    RECT r;
    GetWindowRect(child, &r);
    POINT p{r.left, r.top};
    ScreenToClient(parent, &p);
    return p;
}

}  // namespace

// Range and position clamp each other; the buddy moves beside the bar.
TEST(AfxSliderCtrl, RangeClampsThePositionAndTheBuddySitsBeside)
{
    ScrollParent parent;
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ, CRect(10, 10, 210, 40), parent.wnd(), 1005));
    EXPECT_EQ(slider.GetRangeMin(), 0);
    EXPECT_EQ(slider.GetRangeMax(), 100);
    slider.SetRange(1, 60, TRUE);
    // The position was 0, below the new minimum.
    EXPECT_EQ(slider.GetPos(), 1) << "raised into the new range";
    slider.SetPos(99);
    EXPECT_EQ(slider.GetPos(), 60);
    slider.SetPos(-5);
    EXPECT_EQ(slider.GetPos(), 1);
    slider.SetPos(30);
    slider.SetRangeMax(20);
    EXPECT_EQ(slider.GetPos(), 20) << "a shrinking range carries the position";
    int lo = -1, hi = -1;
    slider.GetRange(lo, hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 20);

    const HWND edit = makeEdit(parent.window.hwnd(), 1006, 0, 0, 40, 20);
    // SetBuddy returns the buddy it replaces, here none. FALSE names the right-hand side, TRUE the
    // left, and the two are kept apart.
    EXPECT_EQ(slider.SetBuddy(CWnd::FromHandle(edit), FALSE), nullptr);
    EXPECT_EQ(slider.GetBuddy(FALSE)->GetSafeHwnd(), edit);
    EXPECT_EQ(slider.GetBuddy(TRUE), nullptr);
    const POINT at = topLeftIn(parent.window.hwnd(), edit);
    // The bar spans x = 10 to 210 and the buddy stands 2 pixels further on. Vertically the bar's
    // centre is 25, and half of the buddy's 20 pixels above it gives 15. The edit was created at
    // (0, 0), so both values come from SetBuddy.
    EXPECT_EQ(at.x, 212) << "right of the bar";
    EXPECT_EQ(at.y, 15) << "centred on it";
    EXPECT_TRUE(parent.hscroll.empty()) << "set by the program: no notification";
}

// Dragging the thumb tracks, then ends with the thumb's position; a click
// on the channel pages; arrow keys step by the line size.
TEST(AfxSliderCtrl, MouseAndKeysTellTheParent)
{
    ScrollParent parent;
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 210, 40), parent.wnd(), 1012));
    slider.SetRange(0, 100);
    slider.SetPos(0);
    testsupport::InputDriver input;
    const HWND bar = slider.GetSafeHwnd();
    // The thumb at 0 is centred on x = 5; the channel ends at x = 194.
    input.drag(bar, POINT{5, 15}, POINT{150, 15});
    // How many tracking messages a drag sends is left open: at least one, then the final position,
    // then the end. The assert also guards the index size() - 2 below.
    ASSERT_GE(parent.hscroll.size(), 3u);
    EXPECT_EQ(parent.hscroll[0].first, TB_THUMBTRACK);
    // From x = 5 to 194 the thumb has 189 pixels for 100 steps; 145 pixels are 76.7 steps, rounded
    // to 77.
    EXPECT_EQ(parent.hscroll[parent.hscroll.size() - 2], Scroll(TB_THUMBPOSITION, 77));
    EXPECT_EQ(parent.hscroll.back().first, TB_ENDTRACK);
    EXPECT_EQ(slider.GetPos(), 77);

    parent.hscroll.clear();
    // At 77 the thumb is centred near x = 150, so the press lands on it and not on the channel.
    // The pointer then leaves the bar, which is 200 wide, and the drag goes on.
    input.drag(bar, POINT{150, 15}, POINT{400, 15});
    EXPECT_EQ(slider.GetPos(), 100) << "held at the maximum past the end";
    EXPECT_EQ(parent.hscroll[parent.hscroll.size() - 2], Scroll(TB_THUMBPOSITION, 100));

    parent.hscroll.clear();
    // x = 20 is left of the thumb at 100, so this pages down in value: one page of 20 gives 80.
    // The paging code and the end carry 0 instead of a position, so a parent has to ask the slider
    // for it.
    input.click(bar, POINT{20, 15});
    EXPECT_EQ(parent.hscroll, (std::vector<Scroll>{{TB_PAGEUP, 0}, {TB_ENDTRACK, 0}}));
    EXPECT_EQ(slider.GetPos(), 80);

    parent.hscroll.clear();
    // A line size other than 1 shows that the setting is used: 80 - 3 = 77.
    slider.SetLineSize(3);
    input.key(Qt::Key_Left);
    EXPECT_EQ(parent.hscroll, (std::vector<Scroll>{{TB_LINEUP, 0}, {TB_ENDTRACK, 0}}));
    EXPECT_EQ(slider.GetPos(), 77);
}

// A click steps the position after the parent agreed; the buddy shows it.
TEST(AfxSpinButtonCtrl, StepsWithinTheRangeUnlessRefused)
{
    ScrollParent parent;
    // The edit must come first: UDS_AUTOBUDDY takes the control created just before the up-down
    // control.
    const HWND edit = makeEdit(parent.window.hwnd(), 1040, 10, 10, 60, 24);
    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY,
                            CRect(0, 0, 16, 24), parent.wnd(), 1039));
    ASSERT_NE(spin.GetBuddy(), nullptr);
    EXPECT_EQ(spin.GetBuddy()->GetSafeHwnd(), edit) << "the control created before it";
    // The edit starts at 10 and is 60 wide, so its right edge is at 70; the control's own
    // rectangle started at 0.
    EXPECT_EQ(topLeftIn(parent.window.hwnd(), spin.GetSafeHwnd()).x, 70) << "at the buddy's right";
    spin.SetRange32(1, 3);
    // The return value is the old position. It is still 0, outside 1 to 3: unlike the slider,
    // setting the range does not move the position.
    EXPECT_EQ(spin.SetPos32(7), 0);
    EXPECT_EQ(spin.GetPos32(), 3) << "clamped";
    int lo = 0, hi = 0;
    spin.GetRange32(lo, hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 3);
    char text[16] = {};
    GetWindowText(edit, text, sizeof text);
    // UDS_SETBUDDYINT writes the clamped position into the buddy, not the 7 that was passed.
    EXPECT_STREQ(text, "3");

    testsupport::InputDriver input;
    const HWND h = spin.GetSafeHwnd();
    input.click(h, POINT{8, 18});  // lower half: down
    // The parent is asked with the old position 3 and a step of -1; the position becomes 2 after
    // its answer.
    EXPECT_EQ(parent.deltas, (std::vector<std::pair<int, int>>{{3, -1}}));
    EXPECT_EQ(spin.GetPos32(), 2);
    // The scroll messages follow the step, so both carry the new position.
    EXPECT_EQ(parent.vscroll, (std::vector<Scroll>{{SB_THUMBPOSITION, 2}, {SB_ENDSCROLL, 2}}));
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "2");

    // Upper half: the first click goes from 2 to 3, the second finds the maximum and stays there,
    // as UDS_WRAP is not set.
    input.click(h, POINT{8, 4});
    input.click(h, POINT{8, 4});
    EXPECT_EQ(spin.GetPos32(), 3) << "stops at the top without wrapping";

    parent.refuse = true;
    parent.vscroll.clear();
    input.click(h, POINT{8, 18});
    EXPECT_EQ(spin.GetPos32(), 3) << "refused by the parent";
    // A refused step changes nothing, so there is no new position to report.
    EXPECT_TRUE(parent.vscroll.empty());

    // GetPos32 reads the number back from the buddy's text, so what a user types there counts, and
    // text that is no number raises the error flag.
    SetWindowText(edit, "x1");
    BOOL error = FALSE;
    spin.GetPos32(&error);
    EXPECT_TRUE(error) << "the buddy's text is no number";
}

TEST(AfxRadioButtons, CheckOneOfAGroup)
{
    ScrollParent parent;
    const HWND p = parent.window.hwnd();
    for (int id = 1019; id <= 1022; ++id) {
        CreateWindowEx(0, "BUTTON", "r", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 10, 10 + 25 * (id - 1019), 80,
                       20, p, idToMenu(id), nullptr, nullptr);
    }
    CWnd* wnd = parent.wnd();
    // 0 means that no button of the range is checked.
    EXPECT_EQ(wnd->GetCheckedRadioButton(1019, 1022), 0);
    wnd->CheckRadioButton(1019, 1021, 1020);
    EXPECT_EQ(wnd->GetCheckedRadioButton(1019, 1022), 1020);
    // CheckDlgButton sets this one button and clears no other, so 1020 and 1022 are now both
    // checked.
    wnd->CheckDlgButton(1022, BST_CHECKED);
    wnd->CheckRadioButton(1019, 1021, 1021);
    EXPECT_EQ(wnd->IsDlgButtonChecked(1020), BST_UNCHECKED);
    EXPECT_EQ(wnd->IsDlgButtonChecked(1022), BST_CHECKED) << "outside the range: untouched";
    EXPECT_EQ(wnd->GetCheckedRadioButton(1019, 1022), 1021) << "the first checked one";
}

namespace {

class PercentWindow : public CWnd {
public:
    UINT percent = 0;
    void DoDataExchange(CDataExchange* dx) override
    {
        // The exchange comes before the check: when pulling, DDV_MinMaxUInt has to see the value
        // that DDX_Text has just read.
        DDX_Text(dx, 1023, percent);
        DDV_MinMaxUInt(dx, percent, 0, 100);
    }
};

}  // namespace

// Pulled values outside the range fail and tell the operator; pushed ones are not checked.
TEST(AfxDataExchange, MinMaxUIntChecksPulledValues)
{
    ScrollParent parent;
    const HWND edit = makeEdit(parent.window.hwnd(), 1023, 10, 10, 60, 24);
    PercentWindow w;
    // The object takes over the parent's window, so UpdateData finds the edit among its children
    // by its id.
    ASSERT_TRUE(w.SubclassWindow(parent.window.hwnd()));
    std::vector<std::string> told;
    // The responder answers in place of a user, so no box waits for input. It refers to a local
    // vector and is therefore taken out again once the pulls are done.
    mfc::setMessageBoxResponder([&](const mfc::MessageBoxRequest& r) {
        told.push_back(r.text);
        return IDOK;
    });
    // Both limits belong to the range; 101 is the first value past it.
    for (const auto& [text, ok] : std::vector<std::pair<std::string, bool>>{{"0", true}, {"100", true}, {"101", false}}) {
        SetWindowText(edit, text.c_str());
        EXPECT_EQ(w.UpdateData(TRUE) != FALSE, ok) << text;
    }
    mfc::setMessageBoxResponder({});
    // One text in all: the two accepted values raised no box.
    EXPECT_EQ(told, std::vector<std::string>{"Enter an integer between 0 and 100."});
    // 250 is out of range, yet pushing it succeeds.
    w.percent = 250;
    EXPECT_TRUE(w.UpdateData(FALSE));
    w.UnsubclassWindow();
}

namespace {

class SignedWindow : public CWnd {
public:
    int number = 0;
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 1024, number); }
};

}  // namespace

// Signed 32-bit numbers are pulled with their sign and blanks; other texts
// are refused with a box and leave the value.
TEST(AfxDataExchange, SignedNumbersArePulledAndOtherTextRefused)
{
    ScrollParent parent;
    const HWND edit = makeEdit(parent.window.hwnd(), 1024, 10, 10, 60, 24);
    SignedWindow w;
    ASSERT_TRUE(w.SubclassWindow(parent.window.hwnd()));
    int boxes = 0;
    mfc::setMessageBoxResponder([&](const mfc::MessageBoxRequest&) {
        ++boxes;
        return IDOK;
    });
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // The lowest int is written as a subtraction because 2147483648 does not fit an int before the
    // minus is applied. The cases take both ends of the range and the first number past the upper
    // one.
    for (const Case& c : {Case{"-2147483648", true, -2147483647 - 1}, Case{" +42 ", true, 42}, Case{"2147483647", true, 2147483647},
                          Case{"2147483648", false, 0}, Case{"12a", false, 0}, Case{"", false, 0}, Case{"-", false, 0}}) {
        // Set anew for each case, so that a refused text can be seen to leave the 5 alone.
        w.number = 5;
        SetWindowText(edit, c.text);
        EXPECT_EQ(c.ok, w.UpdateData(TRUE) != FALSE) << c.text;
        EXPECT_EQ(c.ok ? c.value : 5, w.number) << c.text;
    }
    mfc::setMessageBoxResponder({});
    // One box for each refused text: the number too large, "12a", the empty text and the lone
    // minus.
    EXPECT_EQ(4, boxes);
    w.number = -17;
    EXPECT_TRUE(w.UpdateData(FALSE));
    char text[32] = {};
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ("-17", text);
    // The object is destroyed before the parent, so it gives the window back while both still
    // exist.
    w.UnsubclassWindow();
}

TEST(AfxWaitCursor, RestoresTheEarlierCursor)
{
    const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    // Sets a known cursor first; the wait cursor's destructor at the end of the inner block has to
    // bring exactly this one back.
    SetCursor(arrow);
    {
        CWaitCursor wait;
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
    }
    EXPECT_EQ(GetCursor(), arrow);
    INITCOMMONCONTROLSEX init;
    init.dwICC = ICC_BAR_CLASSES | ICC_UPDOWN_CLASS;
    EXPECT_TRUE(InitCommonControlsEx(&init));
}
