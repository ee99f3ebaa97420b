/*
 * Builds report-style list controls, drives them through MFC calls, header messages and simulated
 * mouse and key input, and compares text, rectangles, notifications and painted pixels with exact
 * expected values. Most tests start from a ListFixture, whose parent window answers the list's
 * notifications and logs them in vectors that the test reads afterwards. Painting is forced by
 * grabbing a window into an image, so custom-draw stages have to be read after the grab. Pixel
 * positions follow from the column widths, while row and header heights are measured at run time.
 * The long-list check is one function shared by two tests, and its steps build on each other: each
 * expects the top row and selection that the step before it left.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/mfc/AfxCmn.h"
#include "platform/mfc/tests/GuiWindowFixture.h"
#include "testing/InputDriver.h"

namespace {

using testsupport::grabWindow;
using testsupport::pixelAt;

// A parent recording the list's notifications (custom-draw stages with their
// sub-items, drawn items) around a 300 x 150 list of three columns
// (60, 80, 100) and two rows.
struct ListFixture {
    // Entries are kept in the order of arrival, so a comparison checks the sequence of stages as
    // well as their number.
    std::vector<std::pair<DWORD, int>> stages;
    std::vector<UINT> drawn;
    std::vector<int> columnClicks;
    // The answer to CDDS_PREPAINT. CDRF_NOTIFYITEMDRAW asks for a notification per row; without it
    // the stages would end after the first entry.
    LRESULT prepaintAnswer = CDRF_NOTIFYITEMDRAW;
    // Members are destroyed in reverse order, so the list goes before its parent, and the vectors
    // that the parent's handler writes to outlive both.
    GuiTestWindow parent{WS_POPUP | WS_VISIBLE, 0, 0, 300, 150};
    CListCtrl list;
    explicit ListFixture(DWORD style = LVS_REPORT)
    {
        // The handler is set before the list is created, so notifications sent during creation are
        // logged too. It captures this, so the fixture has to stay at one address.
        parent.setHandler([this](HWND, UINT m, WPARAM, LPARAM l, LRESULT* r) {
            if (m == WM_DRAWITEM) {
                const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
                if (dis->CtlType == ODT_LISTVIEW) drawn.push_back(dis->itemID);
                *r = TRUE;
                return true;
            }
            if (m != WM_NOTIFY) return false;
            const auto* hdr = reinterpret_cast<const NMHDR*>(l);
            // A column click is only logged: the next line still returns false for it, as for
            // other notifications that are not custom draw.
            if (hdr->code == LVN_COLUMNCLICK) columnClicks.push_back(reinterpret_cast<const NMLISTVIEW*>(l)->iSubItem);
            if (hdr->code != NM_CUSTOMDRAW) return false;
            const auto* cd = reinterpret_cast<const NMLVCUSTOMDRAW*>(l);
            stages.emplace_back(cd->nmcd.dwDrawStage, cd->iSubItem);
            *r = cd->nmcd.dwDrawStage == CDDS_PREPAINT       ? prepaintAnswer
                 : cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT ? CDRF_NOTIFYSUBITEMDRAW
                                                             : CDRF_DODEFAULT;
            return true;
        });
        list.Create(WS_CHILD | WS_VISIBLE | style, CRect(0, 0, 300, 150), CWnd::FromHandle(parent.hwnd()), 41);
        // The widths put the column edges at 0, 60, 140 and 240, which leaves 60 pixels of the 300
        // without a column. Many coordinates below rest on these numbers.
        list.InsertColumn(0, "One", LVCFMT_LEFT, 60);
        list.InsertColumn(1, "Two", LVCFMT_LEFT, 80);
        list.InsertColumn(2, "Three", LVCFMT_LEFT, 100);
        list.InsertItem(0, "first");
        list.InsertItem(1, "second");
        list.SetItemText(0, 1, "1b");
        list.SetItemText(1, 2, "2c");
    }
    CRect headerRect(int column)
    {
        CRect r;
        // The argument is a column's index, not its place on screen, so the rectangle moves when
        // the columns are reordered.
        list.GetHeaderCtrl()->GetItemRect(column, &r);
        return r;
    }
};

TEST(ListView, ItemsSubItemsAndRectangles)
{
    ListFixture f;
    EXPECT_EQ(f.list.GetItemCount(), 2);
    EXPECT_EQ(std::string(f.list.GetItemText(0, 1)), "1b");
    // Both a cell that was never set and a row past the end read as empty text.
    EXPECT_EQ(std::string(f.list.GetItemText(1, 1)), "");
    EXPECT_EQ(std::string(f.list.GetItemText(5, 0)), "");
    // Long enough that a text cut at 260 or 512 characters would fail the comparison.
    const std::string longText(700, 'x');
    f.list.SetItemText(1, 0, longText.c_str());
    EXPECT_EQ(std::string(f.list.GetItemText(1, 0)), longText);

    CRect bounds, label, icon, sub;
    ASSERT_TRUE(f.list.GetItemRect(1, &bounds, LVIR_BOUNDS));
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.right, 240);
    EXPECT_GT(bounds.top, 0);  // below the header
    ASSERT_TRUE(f.list.GetItemRect(1, &label, LVIR_LABEL));
    ASSERT_TRUE(f.list.GetItemRect(1, &icon, LVIR_ICON));
    EXPECT_EQ(icon.Width(), 0);  // no small images
    EXPECT_EQ(label, CRect(0, bounds.top, 60, bounds.bottom));
    ASSERT_TRUE(f.list.GetSubItemRect(1, 2, LVIR_BOUNDS, sub));
    // The third column starts at 60 + 80 = 140 and ends at 140 + 100 = 240.
    EXPECT_EQ(sub, CRect(140, bounds.top, 240, bounds.bottom));
    // Row 2 and column 3 are each one past the last, and both calls have to report failure.
    EXPECT_FALSE(f.list.GetItemRect(2, &bounds, LVIR_BOUNDS));
    EXPECT_FALSE(f.list.GetSubItemRect(0, 3, LVIR_BOUNDS, sub));

    CImageList small;
    // No picture is added; the 16-pixel image size alone is what widens the icon rectangle.
    small.Create(16, 16, ILC_COLOR24, 1, 0);
    f.list.SetImageList(&small, LVSIL_SMALL);
    f.list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    ASSERT_TRUE(f.list.GetItemRect(1, &icon, LVIR_ICON));
    EXPECT_EQ(icon.left, 16 + 5);  // the state image and its margins first
    EXPECT_EQ(icon.Width(), 16);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(f.list.GetHeaderCtrl()->SendMessage(HDM_GETIMAGELIST)), small.GetSafeHandle());
    // The checkbox style gives existing rows state image 1, the unchecked box.
    EXPECT_EQ(f.list.GetItemState(0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
}

TEST(ListView, HitTestsAndAutoSize)
{
    ListFixture f;
    CRect row;
    f.list.GetItemRect(0, &row, LVIR_BOUNDS);
    struct Case {
        int x, y;
        int item;
        UINT flags;
    };
    const int y = row.top + 2;
    // Without full-row select only the first column's label is a hit. The misses are x = 100 in
    // the second column, x = 250 past the last column, a point below the second row, and y = 2 in
    // the header.
    for (const Case c : {Case{5, y, 0, LVHT_ONITEMLABEL}, Case{100, y, -1, LVHT_NOWHERE}, Case{250, y, -1, LVHT_NOWHERE},
                         Case{5, y + row.Height(), 1, LVHT_ONITEMLABEL}, Case{5, y + 2 * row.Height(), -1, LVHT_NOWHERE},
                         Case{5, 2, -1, LVHT_NOWHERE}}) {
        UINT flags = 0;
        EXPECT_EQ(f.list.HitTest(POINT{c.x, c.y}, &flags), c.item) << c.x << "," << c.y;
        EXPECT_EQ(flags, c.flags) << c.x << "," << c.y;
    }
    // The point at x = 100 that missed before now belongs to row 0.
    f.list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    UINT flags = 0;
    EXPECT_EQ(f.list.HitTest(POINT{100, y}, &flags), 0);
    EXPECT_EQ(flags, LVHT_ONITEMLABEL);

    EXPECT_EQ(f.list.GetStringWidth("second"), f.list.GetStringWidth("sec") + f.list.GetStringWidth("ond"));
    ASSERT_TRUE(f.list.SetColumnWidth(0, LVSCW_AUTOSIZE));
    // The column takes its widest item text, "second", plus 12 pixels of padding.
    EXPECT_EQ(f.list.GetColumnWidth(0), f.list.GetStringWidth("second") + 12);
    EXPECT_FALSE(f.list.SetColumnWidth(3, 10));
}

TEST(ListView, CustomDrawStagesAndOwnerDrawnItems)
{
    ListFixture f;
    grabWindow(f.list.m_hWnd);
    // One row gives four stages: the row as a whole, then each of its three cells, cell 0
    // included.
    const std::vector<std::pair<DWORD, int>> row = {{CDDS_ITEMPREPAINT, 0},
                                                     {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 0},
                                                     {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 1},
                                                     {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 2}};
    std::vector<std::pair<DWORD, int>> want = {{CDDS_PREPAINT, 0}};
    want.insert(want.end(), row.begin(), row.end());
    want.insert(want.end(), row.begin(), row.end());
    // One paint of two rows gives 1 + 2 * 4 = 9 entries, so a second paint before this line would
    // break the match.
    EXPECT_EQ(f.stages, want);

    ListFixture owner(LVS_REPORT | LVS_OWNERDRAWFIXED);
    grabWindow(owner.list.m_hWnd);
    // An owner-drawn list sends WM_DRAWITEM once per row and no custom-draw stages, even though
    // the handler would answer them.
    EXPECT_TRUE(owner.stages.empty());
    EXPECT_EQ(owner.drawn, std::vector<UINT>({0, 1}));
}

TEST(ListView, SubItemTextBackgroundComesFromCustomDraw)
{
    ListFixture f;
    // This replaces the fixture's handler, so nothing is logged here. The notification struct is
    // written to, because the list reads the cell's background colour back from it.
    f.parent.setHandler([](HWND, UINT m, WPARAM, LPARAM l, LRESULT* r) {
        if (m != WM_NOTIFY || reinterpret_cast<NMHDR*>(l)->code != NM_CUSTOMDRAW) return false;
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(l);
        if (cd->nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM) && cd->iSubItem == 1) cd->clrTextBk = RGB(0, 200, 0);
        *r = cd->nmcd.dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_NOTIFYSUBITEMDRAW;
        return true;
    });
    const QImage image = grabWindow(f.list.m_hWnd);
    CRect row;
    f.list.GetItemRect(1, &row, LVIR_BOUNDS);
    // The second column spans 60 to 140, so 61 and 139 lie just inside its two ends. The pixel at
    // 141 shows that the colour does not carry over into the next cell.
    EXPECT_EQ(pixelAt(image, 61, row.top + 1), RGB(0, 200, 0));
    EXPECT_EQ(pixelAt(image, 139, row.top + 1), RGB(0, 200, 0));
    EXPECT_EQ(pixelAt(image, 141, row.top + 1), GetSysColor(COLOR_WINDOW));
}

TEST(ListView, HeaderOrderDragAndColumnClicks)
{
    ListFixture f;
    CHeaderCtrl* header = f.list.GetHeaderCtrl();
    // The array lists column indices from left to right: column 2 takes 0 to 100, column 0 takes
    // 100 to 160 and column 1 takes 160 to 240.
    int order[3] = {2, 0, 1};
    ASSERT_TRUE(f.list.SetColumnOrderArray(3, order));
    EXPECT_EQ(f.headerRect(2), CRect(0, 0, 100, f.headerRect(2).bottom));
    EXPECT_EQ(f.headerRect(0).left, 100);
    EXPECT_EQ(header->SendMessage(HDM_ORDERTOINDEX, 1), 0);
    EXPECT_EQ(header->SendMessage(HDM_ORDERTOINDEX, 3), -1);
    // Column 0 appears twice and column 2 not at all. The call has to fail and leave the earlier
    // order, which the next checks rely on.
    int bad[3] = {0, 0, 1};
    EXPECT_FALSE(f.list.SetColumnOrderArray(3, bad));
    LVCOLUMN column;
    column.mask = LVCF_ORDER;
    ASSERT_TRUE(f.list.GetColumn(1, &column));
    EXPECT_EQ(column.iOrder, 2);
    CRect sub;
    f.list.GetSubItemRect(0, 1, LVIR_BOUNDS, sub);
    EXPECT_EQ(sub.left, 160);

    // Dragging needs HDS_DRAGDROP: without it a press and release is a click.
    testsupport::InputDriver input;
    // x = 10 lies on column 2, now the leftmost, and x = 250 is past the last column. The order
    // has to stay as it was.
    input.drag(header->m_hWnd, POINT{10, 5}, POINT{250, 5});
    EXPECT_EQ(header->SendMessage(HDM_ORDERTOINDEX, 0), 2);
    f.list.SetExtendedStyle(LVS_EX_HEADERDRAGDROP);
    input.drag(header->m_hWnd, POINT{10, 5}, POINT{250, 5});
    int now[3] = {};
    ASSERT_TRUE(f.list.GetColumnOrderArray(now, 3));
    // The same drag now moves column 2 to the end, turning {2, 0, 1} into {0, 1, 2}.
    EXPECT_EQ(std::vector<int>(now, now + 3), std::vector<int>({0, 1, 2}));
    input.click(header->m_hWnd, POINT{10, 5});
    // A single entry shows that neither drag was reported as a column click. After the reorder, x
    // = 10 lies on column 0.
    EXPECT_EQ(f.columnClicks, std::vector<int>({0}));
}

TEST(ListView, HeaderShowsItsImageRightOfTheCaption)
{
    ListFixture f;
    CImageList images;
    images.Create(4, 4, ILC_COLOR24, 1, 0);
    // Bitmap pixels hold red in the high byte (0xRRGGBB), whereas a COLORREF holds it in the low
    // one, hence RGB(255, 0, 0) in the search below.
    std::vector<DWORD> red(16, 0xFF0000);
    CBitmap bitmap;
    bitmap.CreateBitmap(4, 4, 1, 32, red.data());
    images.Add(&bitmap, static_cast<CBitmap*>(nullptr));
    CHeaderCtrl* header = f.list.GetHeaderCtrl();
    header->SetImageList(&images);
    HDITEM item;
    item.mask = HDI_FORMAT | HDI_IMAGE;
    // The format is replaced as a whole, so HDF_STRING has to be given again to keep the caption.
    item.fmt = HDF_STRING | HDF_IMAGE | HDF_BITMAP_ON_RIGHT;
    item.iImage = 0;
    header->SetItem(2, &item);
    const QImage image = grabWindow(header->m_hWnd);
    const CRect r = f.headerRect(2);
    int first = -1;
    // Scans column by column from the left and stops after the first one with a red pixel; -1
    // remains if there is none.
    for (int x = r.left; x < r.right && first < 0; ++x)
        for (int y = 0; y < r.bottom; ++y)
            if (pixelAt(image, x, y) == RGB(255, 0, 0)) first = x;
    // Four pixels, the caption, then a gap of six: with a caption 30 wide and the column at 140,
    // the image would start at 180.
    EXPECT_EQ(first, r.left + 4 + f.list.GetStringWidth("Three") + 6);
}

TEST(ListView, MappedBitmapsReplaceColours)
{
    // Rows run from the top, two pixels each. Only the two black ones match the map; the others
    // have to come through unchanged.
    static const DWORD pixels[4] = {0x000000, 0xFFFFFF, 0x000000, 0x102030};
    BitmapResourceRegistration resource(AfxGetInstanceHandle(), 4711, 2, 2, pixels);
    COLORMAP map;
    map.from = RGB(0, 0, 0);
    map.to = RGB(1, 2, 3);
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadMappedBitmap(4711, 0, &map, 1));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(1, 2, 3));
    EXPECT_EQ(dc.GetPixel(1, 0), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(0, 1), RGB(1, 2, 3));
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(0x10, 0x20, 0x30));
    // The bitmap is taken out of the device context before either is destroyed, since GDI does not
    // delete a bitmap that is still selected.
    dc.SelectObject(old);
    CBitmap missing;
    EXPECT_FALSE(missing.LoadMappedBitmap(4712, 0, &map, 1));
}

// 200 rows in a box of ten: the vertical bar comes, and the last row shows
// by wheel, by keys and by LVM_ENSUREVISIBLE; clicks and rectangles follow
// the top row.
void longListScrolls()
{
    GuiTestWindow parent{WS_POPUP | WS_VISIBLE, 0, 0, 300, 400};
    CListCtrl list;
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 200, 100),
                CWnd::FromHandle(parent.hwnd()), 42);
    list.InsertColumn(0, "Row", LVCFMT_LEFT, 150);
    // A single row is enough to measure the header and row heights, from which the box is then
    // sized to exactly ten rows.
    list.InsertItem(0, "row 0");
    CRect row;
    list.GetItemRect(0, &row, LVIR_BOUNDS);
    const int header = row.top, height = row.Height();
    list.SetWindowPos(nullptr, 0, 0, 200, header + 10 * height, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_FALSE(list.GetStyle() & WS_VSCROLL);
    for (int i = 1; i < 200; ++i) list.InsertItem(i, ("row " + std::to_string(i)).c_str());
    EXPECT_TRUE(list.GetStyle() & WS_VSCROLL);
    EXPECT_EQ(list.GetCountPerPage(), 10);
    // Selecting the row does not scroll to it, so the first lastShown() below is still false.
    list.SetItemState(199, LVIS_SELECTED, LVIS_SELECTED);

    // The last row is on screen: its rectangle inside the box, its
    // highlight in the grab.
    const auto lastShown = [&] {
        CRect last, client;
        list.GetItemRect(199, &last, LVIR_LABEL);
        list.GetClientRect(&client);
        const QImage image = grabWindow(list.m_hWnd);
        // LVS_SHOWSELALWAYS keeps the selection visible without focus, but in the button-face
        // colour. Row 199 has to be selected for this check to pass.
        const COLORREF highlight = GetSysColor(GetFocus() == list.m_hWnd ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
        return last.top >= header && last.bottom <= client.bottom &&
               pixelAt(image, last.right - 2, last.top + 1) == highlight;
    };
    EXPECT_FALSE(lastShown());
    testsupport::InputDriver input;
    list.SetFocus();
    input.wheel(list.m_hWnd, POINT{20, header + 5}, -2);
    EXPECT_EQ(list.GetTopIndex(), 6);  // three rows a notch
    input.wheel(list.m_hWnd, POINT{20, header + 5}, -100);
    // 100 notches ask for 300 rows, but the top row stops at 200 - 10 = 190, so that the last page
    // stays full.
    EXPECT_EQ(list.GetTopIndex(), 190);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    list.GetScrollInfo(SB_VERT, &si);
    EXPECT_EQ(si.nPos, 190);
    EXPECT_EQ(si.nMax, 199);
    EXPECT_EQ(si.nPage, 10u);
    EXPECT_TRUE(lastShown());
    testsupport::saveScreenshot(grabWindow(list.m_hWnd), "wheel");
    input.wheel(list.m_hWnd, POINT{20, header + 5}, 100);
    EXPECT_EQ(list.GetTopIndex(), 0);

    // A click selects the row under it, whatever the top row.
    list.Scroll(CSize(0, 3 * height + height / 3));
    EXPECT_EQ(list.GetTopIndex(), 3);
    list.Scroll(CSize(0, -height + height / 3));
    EXPECT_EQ(list.GetTopIndex(), 2);
    // The point lies in the second visible row, which is row 3 while row 2 is on top.
    input.click(list.m_hWnd, POINT{20, header + height + 2});
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 3);

    // Keys move the selection, which the list keeps in view.
    struct KeyCase {
        int key;
        int selected, top;
    };
    // Page keys first go to the edge of the page, then move nine rows on: from 0 to 9, then to 18
    // with row 9 on top. Page Up mirrors this from 19 to 10, then to 1. Up on row 0 changes
    // nothing.
    for (const KeyCase c : {KeyCase{Qt::Key_Home, 0, 0}, KeyCase{Qt::Key_PageDown, 9, 0}, KeyCase{Qt::Key_PageDown, 18, 9},
                            KeyCase{Qt::Key_Down, 19, 10}, KeyCase{Qt::Key_PageUp, 10, 10}, KeyCase{Qt::Key_PageUp, 1, 1},
                            KeyCase{Qt::Key_Up, 0, 0}, KeyCase{Qt::Key_Up, 0, 0}, KeyCase{Qt::Key_End, 199, 190}}) {
        input.key(c.key);
        EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), c.selected) << c.key;
        EXPECT_EQ(list.GetTopIndex(), c.top) << c.key;
    }
    EXPECT_TRUE(lastShown());
    testsupport::saveScreenshot(grabWindow(list.m_hWnd), "end");

    // LVM_ENSUREVISIBLE scrolls as little as it can.
    input.key(Qt::Key_Home);
    ASSERT_EQ(list.GetTopIndex(), 0);
    // With the focus gone, lastShown() looks for the button-face colour. Home moved the selection
    // to row 0, so row 199 is selected again.
    SetFocus(parent.hwnd());
    list.SetItemState(199, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_TRUE(list.EnsureVisible(199, FALSE));
    EXPECT_EQ(list.GetTopIndex(), 190);
    EXPECT_TRUE(lastShown());
    // Row 195 is already in view and nothing moves, while row 20 lies above the view and becomes
    // the top row.
    EXPECT_TRUE(list.EnsureVisible(195, FALSE));
    EXPECT_EQ(list.GetTopIndex(), 190);
    EXPECT_TRUE(list.EnsureVisible(20, FALSE));
    EXPECT_EQ(list.GetTopIndex(), 20);
    EXPECT_FALSE(list.EnsureVisible(200, FALSE));

    // Fewer rows than the box: back at the top, no bar.
    while (list.GetItemCount() > 5) list.DeleteItem(list.GetItemCount() - 1);
    EXPECT_EQ(list.GetTopIndex(), 0);
    EXPECT_FALSE(list.GetStyle() & WS_VSCROLL);
}

TEST(ListView, LongListScrollsAsAReportView)
{
    longListScrolls();
}

TEST(ListViewXvfb, LongListScrollsAsAReportView)
{
    longListScrolls();
}

}  // namespace
