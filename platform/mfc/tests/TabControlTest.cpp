// The tab control: rows that wrap, the selection's notifications, the items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/Afx.h"
#include "platform/mfc/Gui.h"
#include "platform/mfc/TabControl.h"
#include "platform/mfc/tests/GuiWindowFixture.h"
#include "testing/InputDriver.h"

namespace {

// A parent that records the tab notifications with the selection each one
// saw, refusing a change while `refuse` is set.
struct TabParent {
    std::vector<std::pair<UINT, int>> notes;  // code, current selection then
    bool refuse = false;
    afx::CTabCtrl* tabs = nullptr;
    GuiTestWindow window{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 420, 300, CS_HREDRAW | CS_VREDRAW,
                         colorBrush(COLOR_BTNFACE), 0, nullptr,
                         [this](HWND, UINT m, WPARAM, LPARAM l, LRESULT* r) {
                             if (m != WM_NOTIFY) return false;
                             const auto* n = reinterpret_cast<NMHDR*>(l);
                             if (n->code != TCN_SELCHANGING && n->code != TCN_SELCHANGE) return false;
                             notes.emplace_back(n->code, tabs ? tabs->GetCurSel() : -2);
                             *r = n->code == TCN_SELCHANGING && refuse ? 1 : 0;
                             return true;
                         }};
    CWnd* wnd() { return CWnd::FromHandle(window.hwnd()); }
};

std::string titleOf(afx::CTabCtrl& tabs, int item)
{
    char text[64] = {};
    TCITEM tab;
    tab.mask = TCIF_TEXT;
    tab.pszText = text;
    tab.cchTextMax = sizeof text;
    if (!tabs.GetItem(item, &tab)) return "<none>";
    return text;
}

POINT centreOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace

// Tabs that do not fit go on further rows; each row fills the width, the
// selected tab's row lies next to the display area, and the display area
// shrinks by the rows. A single-line control keeps one row.
TEST(AfxTabCtrl, TabsThatDoNotFitWrapIntoRows)
{
    TabParent parent;
    afx::CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE | TCS_MULTILINE, CRect(10, 10, 310, 250), parent.wnd(), 1070));
    parent.tabs = &tabs;
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(tabs.InsertItem(i, ("Settings group " + std::to_string(i)).c_str()), i);
    EXPECT_EQ(tabs.GetItemCount(), 10);
    EXPECT_EQ(tabs.GetCurSel(), 0) << "the first tab inserted is selected";
    const int rows = tabs.GetRowCount();
    ASSERT_GE(rows, 3);

    RECT first, last;
    ASSERT_TRUE(tabs.GetItemRect(0, &first));
    ASSERT_TRUE(tabs.GetItemRect(9, &last));
    const int height = first.bottom - first.top;
    EXPECT_EQ(first.top, 2 + (rows - 1) * height) << "the selected tab's row is the bottom one";
    EXPECT_LT(last.top, first.top);
    std::vector<int> rowRight;
    for (int i = 0; i < 10; ++i) {
        RECT r;
        tabs.GetItemRect(i, &r);
        EXPECT_GT(r.right, r.left);
        EXPECT_LE(r.right, 300) << "tab " << i << " inside the control";
        EXPECT_EQ((r.top - 2) % height, 0);
    }
    // Every row is stretched to the same right end.
    for (int i = 0; i < 10; ++i) {
        RECT r, next;
        tabs.GetItemRect(i, &r);
        if (i == 9 || (tabs.GetItemRect(i + 1, &next), next.top != r.top)) rowRight.push_back(r.right);
    }
    ASSERT_EQ(static_cast<int>(rowRight.size()), rows);
    for (int right : rowRight) EXPECT_EQ(right, rowRight.front());

    // Selecting a tab of another row brings that row down.
    tabs.SetCurSel(9);
    tabs.GetItemRect(9, &last);
    EXPECT_EQ(last.top, 2 + (rows - 1) * height);

    RECT area{0, 0, 300, 240};
    tabs.AdjustRect(FALSE, &area);
    EXPECT_EQ(area.top, 2 + rows * height + 4);
    EXPECT_EQ(area.left, 4);
    tabs.AdjustRect(TRUE, &area);
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.right, 300);

    tabs.ModifyStyle(TCS_MULTILINE, 0);
    EXPECT_EQ(tabs.GetRowCount(), 1);
    EXPECT_TRUE(parent.notes.empty());
}

// A click on another tab: TCN_SELCHANGING while the old tab is still
// current, then TCN_SELCHANGE with the new one; a refused change keeps the
// tab; a click on the current tab and SetCurSel send nothing.
TEST(AfxTabCtrl, AClickNotifiesTheParentAndSetCurSelDoesNot)
{
    TabParent parent;
    afx::CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE | TCS_MULTILINE, CRect(10, 10, 400, 250), parent.wnd(), 1070));
    parent.tabs = &tabs;
    for (const char* title : {"Camera", "Survey", "Monitor"}) tabs.InsertItem(tabs.GetItemCount(), title);
    testsupport::InputDriver input;
    RECT r;
    ASSERT_TRUE(tabs.GetItemRect(2, &r));
    input.click(tabs.GetSafeHwnd(), centreOf(r));
    using Note = std::pair<UINT, int>;
    EXPECT_EQ(parent.notes, (std::vector<Note>{{TCN_SELCHANGING, 0}, {TCN_SELCHANGE, 2}}));
    EXPECT_EQ(tabs.GetCurSel(), 2);

    parent.notes.clear();
    tabs.GetItemRect(2, &r);
    input.click(tabs.GetSafeHwnd(), centreOf(r));
    EXPECT_TRUE(parent.notes.empty()) << "the current tab";

    parent.refuse = true;
    tabs.GetItemRect(0, &r);
    input.click(tabs.GetSafeHwnd(), centreOf(r));
    EXPECT_EQ(parent.notes, (std::vector<Note>{{TCN_SELCHANGING, 2}}));
    EXPECT_EQ(tabs.GetCurSel(), 2);

    parent.notes.clear();
    EXPECT_EQ(tabs.SetCurSel(1), 2);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(tabs.SetCurSel(7), -1) << "no such tab";
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_TRUE(parent.notes.empty());
}

// Titles are read and replaced; inserting before the selection and deleting
// keep the selected tab where it can; deleting the selected one leaves none.
TEST(AfxTabCtrl, ItemsKeepTheirTitlesAndTheSelectionFollows)
{
    TabParent parent;
    afx::CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 400, 250), parent.wnd(), 1070));
    EXPECT_EQ(tabs.GetCurSel(), -1);
    tabs.InsertItem(0, "B");
    tabs.InsertItem(1, "C");
    tabs.SetCurSel(1);
    tabs.InsertItem(0, "A");
    EXPECT_EQ(tabs.GetCurSel(), 2) << "still C";
    EXPECT_EQ(titleOf(tabs, 0), "A");
    TCITEM tab;
    tab.mask = TCIF_TEXT | TCIF_PARAM;
    tab.pszText = const_cast<char*>("C\xB0");
    tab.lParam = 16;
    ASSERT_TRUE(tabs.SetItem(2, &tab));
    EXPECT_EQ(titleOf(tabs, 2), "C\xB0");
    TCITEM back;
    back.mask = TCIF_PARAM;
    ASSERT_TRUE(tabs.GetItem(2, &back));
    EXPECT_EQ(back.lParam, 16);
    EXPECT_FALSE(tabs.GetItem(3, &back));

    ASSERT_TRUE(tabs.DeleteItem(0));
    EXPECT_EQ(tabs.GetCurSel(), 1);
    ASSERT_TRUE(tabs.DeleteItem(1));
    EXPECT_EQ(tabs.GetCurSel(), -1);
    EXPECT_EQ(tabs.GetItemCount(), 1);
    ASSERT_TRUE(tabs.DeleteAllItems());
    EXPECT_EQ(tabs.GetItemCount(), 0);
    EXPECT_EQ(tabs.GetCurSel(), -1);
    EXPECT_TRUE(parent.notes.empty());
}
