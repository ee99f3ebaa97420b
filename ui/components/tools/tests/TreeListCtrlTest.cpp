#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/mfc/AfxCmn.h"
#include "testing/GuiTestSupport.h"
#include "testing/InputDriver.h"
#include "ui/components/tools/NewTreeListCtrl.h"
#include "ui/components/tools/TLFrame.h"
#include "ui/components/tools/TLItem.h"
#include "ui/components/tools/ToolsLibrary.h"
#include "ui/components/tools/ToolsResources.h"

namespace {

// Records the notifications that reach it.
class RecordingParent : public CWnd {
public:
    std::vector<std::pair<WPARAM, UINT>> notifies;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        notifies.emplace_back(wParam, reinterpret_cast<NMHDR*>(lParam)->code);
        return CWnd::OnNotify(wParam, lParam, result);
    }
};

// A frame whose children ask for wide notifications when wide is set.
class TestFrame : public CTLFrame {
public:
    bool wide = false;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFYFORMAT && lParam == NF_QUERY) return wide ? NFR_UNICODE : NFR_ANSI;
        return CTLFrame::WindowProc(message, wParam, lParam);
    }
};

// Turns the static control id of parent into a frame with three columns.
CNewTreeListCtrl* makeTreeList(TestFrame& frame, CWnd* parent, UINT id)
{
    EXPECT_TRUE(frame.SubclassDlgItem(id, parent));
    CNewTreeListCtrl* tree = frame.GetTreeObject();
    tree->InsertColumn(0, "Name", 0, 120);
    tree->InsertColumn(1, "Value", 0, 100);
    tree->InsertColumn(2, "Note", 2, 100);
    return tree;
}

// A parent holding a static control turned into a frame with three columns.
struct TreeListFixture {
    RecordingParent parent;
    TestFrame frame;
    CNewTreeListCtrl* tree = nullptr;
    explicit TreeListFixture(int width = 400, int height = 200, bool wide = false)
    {
        parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, 0, 0, width + 20, height + 20,
                        nullptr, nullptr);
        CStatic holder;
        holder.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &parent, 1200);
        holder.Detach();
        frame.wide = wide;
        tree = makeTreeList(frame, &parent, 1200);
    }
};

// The comparator as described, written independently.
int oracle(const std::string& a, const std::string& b)
{
    const auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const auto nocase = [&] { const int r = lower(a).compare(lower(b)); return r < 0 ? -1 : r > 0 ? 1 : 0; };
    const auto split = [](const std::string& s, std::string& prefix, long long& n) {
        const auto f = s.find_first_of("0123456789");
        prefix = s.substr(0, f);
        n = 0;
        if (f == std::string::npos) return false;
        for (auto i = f; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) n = std::min(n * 10 + (s[i] - '0'), 2147483647LL);
        return true;
    };
    std::string pa, pb;
    long long na, nb;
    const bool da = split(a, pa, na), db = split(b, pb, nb);
    if (!da && !db) return nocase();
    if (pa != pb) return nocase();
    return na > nb ? 1 : na < nb ? -1 : nocase();
}

std::vector<std::string> column0(CNewTreeListCtrl& tree)
{
    std::vector<std::string> out;
    for (HTREEITEM i = tree.GetRootItem(); i; i = tree.GetNextSiblingItem(i)) out.push_back(tree.GetItemText(i, 0));
    return out;
}

TEST(TreeListCtrl, SortsNumbersByValueAndTextsWithoutCase)
{
    TreeListFixture f;
    for (const char* t : {"b10", "b9", "A1", "a2"}) f.tree->InsertItem(t);
    f.tree->SortItems(0, TRUE);
    EXPECT_EQ(column0(*f.tree), (std::vector<std::string>{"A1", "a2", "b9", "b10"}));
    f.tree->SortItems(0, FALSE);
    EXPECT_EQ(column0(*f.tree), (std::vector<std::string>{"b10", "b9", "a2", "A1"}));

    std::mt19937 random(7);
    const std::vector<std::string> parts{"a", "B", "tip", "Tip", "x", "", "99999999999", "7", "10", "2"};
    for (int n = 0; n < 200; ++n) {
        CTLItem a, b;
        a.SetSubstring(0, parts[random() % parts.size()] + parts[random() % parts.size()]);
        b.SetSubstring(0, parts[random() % parts.size()] + parts[random() % parts.size()]);
        struct { int column; BOOL ascending; } record{0, TRUE};
        const int got = CNewTreeListCtrl::CompareFunc(reinterpret_cast<LPARAM>(&a), reinterpret_cast<LPARAM>(&b),
                                                      reinterpret_cast<LPARAM>(&record));
        EXPECT_EQ((got > 0) - (got < 0), oracle(a.m_itemString, b.m_itemString)) << a.m_itemString << " " << b.m_itemString;
    }
}

// DeleteAllItems shows the wait cursor while the rows go and puts the
// previous cursor back; CleanData leaves the cursor alone.
TEST(TreeListCtrl, DeleteAllItemsShowsTheWaitCursor)
{
    TreeListFixture f;
    static HCURSOR during = nullptr;
    static WNDPROC previousProc = nullptr;
    previousProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(f.tree->m_hWnd, GWLP_WNDPROC));
    const auto watch = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == TVM_DELETEITEM && reinterpret_cast<HTREEITEM>(lParam) == TVI_ROOT) during = GetCursor();
        return CallWindowProc(previousProc, hwnd, message, wParam, lParam);
    };
    SetWindowLongPtr(f.tree->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(static_cast<WNDPROC>(watch)));
    const HCURSOR cross = LoadCursor(nullptr, IDC_CROSS);
    SetCursor(cross);
    for (const char* name : {"alpha", "beta", "gamma"}) f.tree->InsertItem(name);
    ASSERT_TRUE(f.tree->DeleteAllItems());
    EXPECT_EQ(during, LoadCursor(nullptr, IDC_WAIT));
    EXPECT_EQ(GetCursor(), cross);
    EXPECT_EQ(f.tree->GetRootItem(), nullptr);
    EXPECT_EQ(f.tree->GetItemCount(), 0);

    f.tree->InsertItem("delta");
    during = nullptr;
    f.tree->CleanData();
    EXPECT_EQ(during, cross);
    EXPECT_EQ(f.tree->GetRootItem(), nullptr);
    SetWindowLongPtr(f.tree->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc));
}

TEST(TreeListCtrl, RowsAndBadInput)
{
    TreeListFixture f;
    HTREEITEM a = f.tree->InsertItem("alpha");
    EXPECT_TRUE(f.tree->SetItemText(a, 2, "third"));
    EXPECT_EQ(f.tree->GetItemText(a, 1), "");
    EXPECT_EQ(f.tree->GetItemText(a, 2), "third");
    EXPECT_EQ(f.tree->GetItemText(a, 5), "");
    EXPECT_FALSE(f.tree->SetItemText(nullptr, 0, "x"));
    EXPECT_EQ(f.tree->GetItemData(nullptr), 0u);
    EXPECT_EQ(f.tree->GetItemCount(), 1);
    HTREEITEM child = f.tree->InsertItem("child", a);
    EXPECT_EQ(f.tree->CopyItem(a), nullptr);
    EXPECT_EQ(f.tree->GetListItem(child), -1);
    EXPECT_EQ(f.tree->MoveItem(child, child), nullptr);
    EXPECT_EQ(f.tree->MoveItem(child, a, child), nullptr);
    EXPECT_EQ(f.tree->GetItemText(child, 0), "child");
    EXPECT_EQ(f.tree->GetItemCount(), 2);
    HTREEITEM moved = f.tree->MoveItem(child);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(column0(*f.tree), (std::vector<std::string>{"alpha", "child"}));
    EXPECT_EQ(f.tree->GetItemCount(), 2);
    f.tree->DeleteColumn(7);
    EXPECT_EQ(f.tree->GetColumnsNum(), 3);
}

TEST(TreeListCtrl, FillColumnAndNoTemporaryColumnLeft)
{
    TreeListFixture f;
    f.tree->SetColumnWidth(2, -1);
    CRect client;
    f.tree->GetClientRect(&client);
    EXPECT_EQ(f.tree->GetColumnsWidth(), client.Width());
    EXPECT_EQ(f.tree->m_wndHeader.GetItemCount(), 3);
    EXPECT_EQ(f.tree->GetColumnsNum(), 3);
}

TEST(TreeListCtrl, MultipleSelectionKeepsMarks)
{
    TreeListFixture f;
    HTREEITEM a = f.tree->InsertItem("a"), b = f.tree->InsertItem("b");
    EXPECT_TRUE(f.tree->SetMultiSelection(TRUE));
    f.tree->SelectItem(a);
    f.tree->SelectItem(b);
    EXPECT_TRUE(f.tree->IsItemSelected(a));
    EXPECT_TRUE(f.tree->IsItemSelected(b));
    f.tree->SwapItemSelect(b);
    EXPECT_FALSE(f.tree->IsItemSelected(b));
    EXPECT_TRUE(f.tree->SetMultiSelection(FALSE));
    EXPECT_FALSE(f.tree->IsMultiSelection());
}

TEST(TreeListCtrl, PaintsCellsColoursAndEllipsis)
{
    TreeListFixture f;
    HTREEITEM a = f.tree->InsertItem("alpha");
    f.tree->SetItemText(a, 1, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    HTREEITEM b = f.tree->InsertItem("beta");
    f.tree->SetItemColor(b, RGB(255, 0, 0));
    f.tree->SetItemBold(b, TRUE);
    f.tree->SelectItem(b);
    const QImage shot = testsupport::grabWindow(f.parent.m_hWnd);
    testsupport::expectMatchesReference(shot, "tree-list-rows", {0, 8});
    CRect rb;
    f.tree->GetItemRect(b, &rb, TRUE);
    CRect tw;
    f.tree->GetWindowRect(&tw);
    f.parent.ScreenToClient(&tw);
    // The selected red row is filled red over its columns.
    EXPECT_EQ(testsupport::pixelAt(shot, tw.left + 200, tw.top + rb.top + 2), RGB(255, 0, 0));
    int red = 0;
    for (int x = tw.left + 120; x < tw.left + 220; ++x)
        for (int y = tw.top + rb.top; y < tw.top + rb.bottom; ++y)
            red += testsupport::pixelAt(shot, x, y) == RGB(255, 0, 0);
    EXPECT_GT(red, 100);
}

TEST(TreeListCtrl, HeaderClicksCycleArrowsAndOrder)
{
    TreeListFixture f;
    for (const char* t : {"b", "c", "a"}) f.tree->InsertItem(t);
    const auto click = [&](int k) {
        NMHEADER nm{};
        nm.hdr.hwndFrom = f.tree->m_wndHeader.m_hWnd;
        nm.hdr.idFrom = 337;
        nm.hdr.code = HDN_ITEMCLICKA;
        nm.iItem = k;
        f.frame.SendMessage(WM_NOTIFY, 337, reinterpret_cast<LPARAM>(&nm));
    };
    EXPECT_EQ(f.tree->m_wndHeader.GetItemImage(0), 0);
    click(0);
    EXPECT_EQ(f.tree->m_wndHeader.GetItemImage(0), 1);
    EXPECT_EQ(column0(*f.tree), (std::vector<std::string>{"c", "b", "a"}));
    click(0);
    EXPECT_EQ(column0(*f.tree), (std::vector<std::string>{"a", "b", "c"}));
    click(1);
    EXPECT_EQ(f.tree->m_wndHeader.GetItemImage(0), -1);
    EXPECT_EQ(f.tree->m_wndHeader.GetItemImage(1), 0);
}

TEST(TreeListFrame, HorizontalScrollRangeAndSteps)
{
    TreeListFixture f;
    CRect tr;
    f.tree->GetClientRect(&tr);
    f.tree->SetColumnWidth(2, tr.Width() + 300 - 220);
    f.frame.ResetScrollBar();
    f.tree->GetClientRect(&tr);
    int lo = -1, hi = -1;
    f.frame.m_horScrollBar.GetScrollRange(&lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, f.tree->GetColumnsWidth() - tr.Width());
    f.frame.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), reinterpret_cast<LPARAM>(f.frame.m_horScrollBar.m_hWnd));
    EXPECT_EQ(f.frame.m_horScrollBar.GetScrollPos(), 6);
    EXPECT_EQ(f.tree->m_nOffset, -6);
    CRect hw;
    f.tree->m_wndHeader.GetWindowRect(&hw);
    f.frame.ScreenToClient(&hw);
    EXPECT_EQ(hw.left, -6);
    f.frame.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 10), reinterpret_cast<LPARAM>(f.frame.m_horScrollBar.m_hWnd));
    EXPECT_EQ(f.frame.m_horScrollBar.GetScrollPos(), 12);
}

TEST(TreeListFrame, StretchWidthAndArrowsBitmap)
{
    EXPECT_EQ(CTLFrame::StretchWidth(250, 100), 300);
    EXPECT_EQ(CTLFrame::StretchWidth(300, 100), 400);
    EXPECT_EQ(CTLFrame::StretchWidth(250, 0), 250);
    // Bitmap 1001 of the library: grey, the up arrow's apex dark and its
    // base white, the down arrow's top dark and its tip white.
    HBITMAP arrows = ::win::LoadBitmap(uitools::moduleInstance(), MAKEINTRESOURCE(IDB_TREELIST_ARROWS));
    ASSERT_NE(arrows, nullptr);
    BITMAP bm{};
    GetObject(arrows, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 32);
    EXPECT_EQ(bm.bmHeight, 15);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, arrows);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(192, 192, 192));
    EXPECT_EQ(GetPixel(dc, 8, 4), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(dc, 5, 10), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 24, 4), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(dc, 23, 10), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(dc, 24, 10), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 12, 11), RGB(192, 192, 192));
    EXPECT_EQ(GetPixel(dc, 24, 11), RGB(192, 192, 192));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(arrows);
    CBitmap loaded;
    EXPECT_TRUE(loaded.LoadBitmap(IDB_TREELIST_ARROWS));
}

// The text of the tip window; "<hidden>" when it is not shown.
std::string tipText()
{
    HWND tip = AfxGetToolTipWindow();
    if (!tip || !IsWindowVisible(tip)) return "<hidden>";
    char buffer[512] = {};
    GetWindowText(tip, buffer, sizeof buffer);
    return buffer;
}

// n characters, none repeated within ten, so a cut shows.
std::string textOfLength(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

TEST(TreeListCtrl, ToolTipsShowLongRowTextsWhole)
{
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        TreeListFixture f(400, 200, wide);
        // The tips ask in the form the tree answers, which its frame decides.
        EXPECT_EQ(f.tree->SendMessage(WM_NOTIFYFORMAT, 0, NF_QUERY), wide ? NFR_UNICODE : NFR_ANSI);
        std::vector<HTREEITEM> rows;
        for (std::size_t n : {41u, 79u, 80u, 120u}) rows.push_back(f.tree->InsertItem(textOfLength(n).c_str()));
        HTREEITEM tipped = f.tree->InsertItem("short");
        f.tree->SetItemToolTipString(tipped, textOfLength(80).c_str());
        rows.push_back(tipped);
        testsupport::InputDriver input;
        for (HTREEITEM row : rows) {
            CRect label;
            ASSERT_TRUE(f.tree->GetItemRect(row, &label, TRUE));
            input.move(f.tree->m_hWnd, POINT{label.left + 3, label.CenterPoint().y});
            const std::string expected = row == tipped ? textOfLength(80) : f.tree->GetItemText(row, 0);
            EXPECT_EQ(tipText(), expected) << expected.size();
        }
        ASSERT_NE(AfxGetToolTipWindow(), nullptr);
        EXPECT_EQ(SendMessage(AfxGetToolTipWindow(), TTM_GETMAXTIPWIDTH, 0, 0), 3000);
        CRect last;
        f.tree->GetItemRect(rows.back(), &last, TRUE);
        input.move(f.tree->m_hWnd, POINT{last.left + 3, last.bottom + 20});
        EXPECT_EQ(tipText(), "<hidden>");
    }
}

TEST(TreeListCtrl, SelectionChangesReachTheFramesParentFromTheTree)
{
    TreeListFixture f;
    HTREEITEM a = f.tree->InsertItem("a");
    HTREEITEM b = f.tree->InsertItem("b");
    f.parent.notifies.clear();
    f.tree->SelectItem(a);
    CRect rb;
    f.tree->GetItemRect(b, &rb, TRUE);
    testsupport::InputDriver input;
    input.click(f.tree->m_hWnd, POINT{rb.left + 2, rb.CenterPoint().y});
    EXPECT_EQ(f.tree->GetSelectedItem(), b);
    // Each selection clears the caret first, which changes the selection too.
    int changes = 0;
    for (const auto& n : f.parent.notifies)
        if (n.second == TVN_SELCHANGEDA) {
            EXPECT_EQ(n.first, 373u);
            ++changes;
        }
    EXPECT_EQ(changes, 3);
}

// Right of column 0 a click selects and a double click only takes the focus;
// in column 0 a double click on the row expands it.
TEST(TreeListCtrl, ClicksRightOfTheFirstColumnNeverToggle)
{
    TreeListFixture f;
    HTREEITEM top = f.tree->InsertItem("top");
    f.tree->InsertItem("child", top);
    HTREEITEM other = f.tree->InsertItem("other");
    f.tree->SelectItem(other);
    CRect label;
    f.tree->GetItemRect(top, &label, TRUE);
    const int y = label.CenterPoint().y;
    const auto expanded = [&] { return (f.tree->GetItemState(top, TVIS_EXPANDED) & TVIS_EXPANDED) != 0; };
    testsupport::InputDriver input;
    ::SetFocus(f.parent.m_hWnd);
    input.click(f.tree->m_hWnd, POINT{150, y});
    EXPECT_EQ(f.tree->GetSelectedItem(), top);
    EXPECT_FALSE(expanded());
    EXPECT_EQ(::GetFocus(), f.tree->m_hWnd);
    ::SetFocus(f.parent.m_hWnd);
    input.doubleClick(f.tree->m_hWnd, POINT{150, y});
    EXPECT_FALSE(expanded());
    EXPECT_EQ(::GetFocus(), f.tree->m_hWnd);
    input.doubleClick(f.tree->m_hWnd, POINT{label.left + 2, y});
    EXPECT_TRUE(expanded());
}

TEST(TreeListCtrl, EditsOneCellAtATime)
{
    TreeListFixture f;
    HTREEITEM a = f.tree->InsertItem("a");
    HTREEITEM b = f.tree->InsertItem("b");
    f.tree->SetItemText(a, 1, "one");
    f.tree->SelectItem(a);
    ASSERT_TRUE(f.tree->EditLabel(a, 1));
    const HWND edit = reinterpret_cast<HWND>(f.tree->SendMessage(TVM_GETEDITCONTROL));
    ASSERT_TRUE(edit);
    char buffer[32] = {};
    ::GetWindowText(edit, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "one");
    EXPECT_FALSE(f.tree->EditLabel(b, 0));
    EXPECT_EQ(f.tree->GetEditedColumn(), 1);
    EXPECT_EQ(reinterpret_cast<HWND>(f.tree->SendMessage(TVM_GETEDITCONTROL)), edit);
    ::SendMessage(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(f.tree->GetEditedColumn(), -1);
    EXPECT_EQ(f.tree->GetItemText(a, 1), "one");
    EXPECT_TRUE(f.tree->EditLabel(b, 0));
    EXPECT_EQ(f.tree->GetEditedColumn(), 0);
}

constexpr UINT kTreeDialog = 4200;

// A dialog whose tree-list edits cell 1 of its row, then gets key in the
// editor; a message after the key records the state and ends the dialog
// with 77, which it can only do if the key left it open.
class EditDialog : public CDialog {
public:
    explicit EditDialog(UINT key) : CDialog(kTreeDialog), m_key(key) {}
    TestFrame frame;
    CNewTreeListCtrl* tree = nullptr;
    HTREEITEM row = nullptr;
    std::string textAfter;
    int columnAfter = -2;
    HWND editAfter = reinterpret_cast<HWND>(1);
    BOOL OnInitDialog() override
    {
        tree = makeTreeList(frame, this, 1200);
        row = tree->InsertItem("alpha");
        tree->SetItemText(row, 1, "one");
        tree->SelectItem(row);
        EXPECT_TRUE(tree->EditLabel(row, 1));
        const HWND edit = reinterpret_cast<HWND>(tree->SendMessage(TVM_GETEDITCONTROL));
        EXPECT_TRUE(edit);
        ::SetWindowText(edit, "two words");
        ::PostMessage(edit, WM_KEYDOWN, m_key, 0);
        ::PostMessage(m_hWnd, WM_APP, 0, 0);
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_APP) {
            textAfter = tree->GetItemText(row, 1);
            columnAfter = tree->GetEditedColumn();
            editAfter = reinterpret_cast<HWND>(tree->SendMessage(TVM_GETEDITCONTROL));
            EndDialog(77);
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }

private:
    UINT m_key;
};

TEST(TreeListFrame, ReturnAndEscapeEndAnEditInsideADialogThatStaysOpen)
{
    DialogTemplate t;
    t.caption = "Tips";
    t.rect = RECT{0, 0, 240, 120};
    t.items.push_back({"STATIC", 1200, RECT{4, 4, 236, 90}, WS_CHILD | WS_VISIBLE, ""});
    t.items.push_back({"BUTTON", IDOK, RECT{8, 100, 58, 114}, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, "OK"});
    t.items.push_back({"BUTTON", IDCANCEL, RECT{68, 100, 118, 114}, WS_CHILD | WS_VISIBLE, "Cancel"});
    registerDialogTemplate(kTreeDialog, t);
    struct Case {
        UINT key;
        const char* text;
    };
    for (const Case& c : {Case{VK_RETURN, "two words"}, Case{VK_ESCAPE, "one"}}) {
        SCOPED_TRACE(c.key);
        EditDialog dialog(c.key);
        EXPECT_EQ(dialog.DoModal(), 77);
        EXPECT_EQ(dialog.textAfter, c.text);
        EXPECT_EQ(dialog.columnAfter, -1);
        EXPECT_EQ(dialog.editAfter, nullptr);
    }
}

TEST(TreeListFrame, RegisteredClassMakesFramesOfDialogControls)
{
    ASSERT_TRUE(CTLFrame::RegisterClass());
    WNDCLASSEX cls{};
    ASSERT_TRUE(GetClassInfoEx(nullptr, "TREELISTCTRL", &cls));
    EXPECT_EQ(cls.style & (CS_GLOBALCLASS | CS_DBLCLKS), static_cast<UINT>(CS_GLOBALCLASS | CS_DBLCLKS));
    EXPECT_EQ(cls.hbrBackground, GetStockObject(LTGRAY_BRUSH));
    RecordingParent parent;
    parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr);
    const HWND control = CreateWindowEx(0, "TREELISTCTRL", "", WS_CHILD | WS_VISIBLE, 0, 0, 280, 180, parent.m_hWnd,
                                        reinterpret_cast<HMENU>(1300), AfxGetInstanceHandle(), nullptr);
    ASSERT_TRUE(control);
    TestFrame frame;
    CNewTreeListCtrl* tree = makeTreeList(frame, &parent, 1300);
    ASSERT_TRUE(tree->GetSafeHwnd());
    EXPECT_EQ(::GetParent(tree->m_hWnd), control);
    EXPECT_EQ(tree->m_wndHeader.GetItemCount(), 3);
}

}  // namespace
