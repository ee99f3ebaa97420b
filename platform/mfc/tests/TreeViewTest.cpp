/*
 * Drives a small tree control through its calls and raw mouse, key and scroll messages, then
 * checks its structure, its hit areas, its order, its label edits and its painting. The fixture's
 * parent window takes the tree's notifications, logs their codes and keeps the outcome of the last
 * label edit. Tests read the tree for its state and the fixture for what the parent was told. Rows
 * count from the top of the client area, and children of a collapsed item take no row.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/mfc/AfxCmn.h"
#include "platform/mfc/tests/GuiWindowFixture.h"

namespace {

// A parent answering the tree's notifications, with a tree of
// a (a1, a2), b, c inside.
struct TreeFixture {
    std::vector<UINT> codes;
    std::string endText;
    bool endCancelled = false;
    LRESULT endAnswer = TRUE;
    // Declared before the tree, so the tree is destroyed first, and after the members that its
    // handler writes to.
    GuiTestWindow parent{WS_POPUP | WS_VISIBLE, 0, 0, 300, 200};
    CTreeCtrl tree;
    HTREEITEM a = nullptr, a1 = nullptr, a2 = nullptr, b = nullptr, c = nullptr;
    TreeFixture(DWORD style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS)
    {
        // Installed before the tree is created, so that no notification from its set-up is missed.
        parent.setHandler([this](HWND, UINT m, WPARAM, LPARAM l, LRESULT* r) {
            if (m != WM_NOTIFY) return false;
            auto* hdr = reinterpret_cast<NMHDR*>(l);
            codes.push_back(hdr->code);
            if (hdr->code == TVN_ENDLABELEDITA) {
                auto* info = reinterpret_cast<NMTVDISPINFO*>(l);
                // A cancelled edit arrives with a null text, which must not be assigned to the
                // string.
                endCancelled = info->item.pszText == nullptr;
                if (!endCancelled) endText = info->item.pszText;
                *r = endAnswer;
                return true;
            }
            *r = 0;
            return true;
        });
        RECT r{0, 0, 200, 100};
        tree.Create(WS_CHILD | WS_VISIBLE | style, r, CWnd::FromHandle(parent.hwnd()), 373);
        a = tree.InsertItem("a");
        a1 = tree.InsertItem("a1", a);
        a2 = tree.InsertItem("a2", a);
        b = tree.InsertItem("b");
        c = tree.InsertItem("c");
    }
};

TEST(TreeView, NavigatesItemsAndVisibleRows)
{
    TreeFixture f;
    // Counts all items, also the two children hidden under the collapsed a.
    EXPECT_EQ(f.tree.GetCount(), 5u);
    EXPECT_EQ(f.tree.GetRootItem(), f.a);
    EXPECT_EQ(f.tree.GetNextSiblingItem(f.a), f.b);
    EXPECT_EQ(f.tree.GetPrevSiblingItem(f.b), f.a);
    EXPECT_EQ(f.tree.GetChildItem(f.a), f.a1);
    EXPECT_EQ(f.tree.GetParentItem(f.a2), f.a);
    EXPECT_EQ(f.tree.GetParentItem(f.a), nullptr);
    // Collapsed: the children are not visible rows.
    EXPECT_EQ(f.tree.GetNextVisibleItem(f.a), f.b);
    f.tree.Expand(f.a, TVE_TOGGLE);
    EXPECT_EQ(f.tree.GetNextVisibleItem(f.a), f.a1);
    EXPECT_EQ(f.tree.GetPrevVisibleItem(f.b), f.a2);
    EXPECT_TRUE(f.tree.GetItemState(f.a, TVIS_EXPANDED));
    const UINT perRow = f.tree.SendMessage(TVM_GETITEMHEIGHT);
    // The tree is 100 pixels high without a border, and a row cut off at the bottom does not
    // count: rows of 16 would give 6.
    EXPECT_EQ(f.tree.GetVisibleCount(), 100u / perRow);
    // Collapsing hides a selected child: the selection moves to the parent.
    f.tree.SelectItem(f.a2);
    f.tree.Expand(f.a, TVE_COLLAPSE);
    EXPECT_EQ(f.tree.GetSelectedItem(), f.a);
    f.tree.DeleteItem(f.a);
    // Deleting a takes a1 and a2 with it: 5 - 3 = 2. The selected item was a, and no other one
    // takes over.
    EXPECT_EQ(f.tree.GetCount(), 2u);
    EXPECT_EQ(f.tree.GetSelectedItem(), nullptr);
    EXPECT_EQ(f.tree.GetRootItem(), f.b);
}

TEST(TreeView, HitTestsNameEachPartOfARow)
{
    TreeFixture f(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES);
    // Starts b unchecked, so the click at the end has to check it.
    f.tree.SetCheck(f.b, FALSE);
    const int h = static_cast<int>(f.tree.SendMessage(TVM_GETITEMHEIGHT));
    RECT label;
    ASSERT_TRUE(f.tree.GetItemRect(f.a, &label, TRUE));
    // With a collapsed, the rows are a, b and c. At x = 5 a has its button, but b has no children
    // and shows plain indent. 3 * h + 1 is below the last row yet inside the tree; 150 and 250 are
    // past its height of 100 and width of 200.
    struct Case {
        POINT p;
        UINT flags;
        HTREEITEM item;
    } cases[] = {
        {{5, h / 2}, TVHT_ONITEMBUTTON, f.a},
        {{5, h + h / 2}, TVHT_ONITEMINDENT, f.b},
        {{label.left + 2, h / 2}, TVHT_ONITEMLABEL, f.a},
        {{label.left - 3, h / 2}, TVHT_ONITEMSTATEICON, f.a},
        {{190, h / 2}, TVHT_ONITEMRIGHT, f.a},
        {{10, 3 * h + 1}, TVHT_NOWHERE, nullptr},
        {{10, -1}, TVHT_ABOVE, nullptr},
        {{10, 150}, TVHT_BELOW, nullptr},
        {{-1, 5}, TVHT_TOLEFT, nullptr},
        {{250, 5}, TVHT_TORIGHT, nullptr},
    };
    for (const Case& c : cases) {
        UINT flags = 0;
        EXPECT_EQ(f.tree.HitTest(c.p, &flags), c.item) << c.p.x << "," << c.p.y;
        EXPECT_EQ(flags, c.flags) << c.p.x << "," << c.p.y;
    }
    // A click on the button toggles; a click on the check box checks.
    f.tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, h / 2));
    EXPECT_TRUE(f.tree.GetItemState(f.a, TVIS_EXPANDED));
    RECT bLabel;
    // Read after the click on the button: expanding a has moved b down by two rows.
    f.tree.GetItemRect(f.b, &bLabel, TRUE);
    f.tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(bLabel.left - 3, bLabel.top + 2));
    EXPECT_TRUE(f.tree.GetCheck(f.b));
}

int byTextDescending(LPARAM x, LPARAM y, LPARAM)
{
    // The parameters are the items' data, here pointers to C strings; negating strcmp reverses the
    // order.
    return -std::strcmp(reinterpret_cast<const char*>(x), reinterpret_cast<const char*>(y));
}

TEST(TreeView, SortsChildrenByTheirParameters)
{
    TreeFixture f;
    const char* names[] = {"a", "b", "c"};
    HTREEITEM items[] = {f.a, f.b, f.c};
    // Data is set on the three top items alone. a1 and a2 have none, so the comparison would fail
    // on them; the sort covers just the direct children of hParent.
    for (int i = 0; i < 3; ++i) f.tree.SetItemData(items[i], reinterpret_cast<DWORD_PTR>(names[i]));
    TVSORTCB sort;
    sort.hParent = TVI_ROOT;
    sort.lpfnCompare = &byTextDescending;
    ASSERT_TRUE(f.tree.SortChildrenCB(&sort));
    EXPECT_EQ(f.tree.GetRootItem(), f.c);
    EXPECT_EQ(f.tree.GetNextSiblingItem(f.c), f.b);
    EXPECT_EQ(f.tree.GetNextSiblingItem(f.b), f.a);
}

TEST(TreeView, LabelEditsReportTheirTextOrTheirCancel)
{
    TreeFixture f;
    // Works because the fixture's default style has TVS_EDITLABELS and its parent answers 0, which
    // permits the edit to begin.
    CEdit* edit = f.tree.EditLabel(f.b);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(f.tree.GetEditControl()->GetSafeHwnd(), edit->GetSafeHwnd());
    EXPECT_EQ(f.tree.EditLabel(f.c), nullptr);  // one edit at a time
    edit->SetWindowText("bee");
    ::SendMessage(edit->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(f.tree.GetEditControl(), nullptr);
    EXPECT_EQ(f.endText, "bee");
    // The tree keeps the new text because the parent answered the end notification with TRUE.
    EXPECT_EQ(std::string(f.tree.GetItemText(f.b)), "bee");
    // Escape cancels: a null text, the label unchanged.
    edit = f.tree.EditLabel(f.c);
    ASSERT_NE(edit, nullptr);
    edit->SetWindowText("sea");
    ::SendMessage(edit->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(f.endCancelled);
    EXPECT_EQ(std::string(f.tree.GetItemText(f.c)), "c");
    EXPECT_NE(std::find(f.codes.begin(), f.codes.end(), TVN_BEGINLABELEDITA), f.codes.end());
    EXPECT_NE(std::find(f.codes.begin(), f.codes.end(), TVN_SELCHANGEDA), f.codes.end());
}

TEST(TreeView, ScrollBarFollowsTheRowsAndPaintsTheSelection)
{
    // TVS_SHOWSELALWAYS keeps the selection painted without the keyboard focus, which the pixel
    // check at the end relies on.
    TreeFixture f(TVS_SHOWSELALWAYS);
    for (int i = 0; i < 20; ++i) f.tree.InsertItem(("row" + std::to_string(i)).c_str());
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(f.tree.GetSafeHwnd(), SB_VERT, &si);
    EXPECT_EQ(si.nMax, 22);  // 23 rows: the children of a are hidden
    f.tree.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    // One line down moves the first row from a to b.
    EXPECT_EQ(f.tree.GetFirstVisibleItem(), f.b);
    f.tree.SetBkColor(RGB(0, 0, 255));
    f.tree.SelectItem(f.c);
    const QImage shot = testsupport::grabWindow(f.tree.GetSafeHwnd());
    // This point is to the right of the short labels, where the row shows the plain background.
    EXPECT_EQ(testsupport::pixelAt(shot, 150, 90), RGB(0, 0, 255));
    RECT label;
    f.tree.GetItemRect(f.c, &label, TRUE);
    // Just inside the label of the selected item, the selection's colour has replaced the
    // background.
    EXPECT_NE(testsupport::pixelAt(shot, label.left + 1, label.top + 1), RGB(0, 0, 255));
}

}  // namespace
