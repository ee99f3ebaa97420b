/*
 * Builds real list windows, drives them with messages and simulated input, and judges them mostly
 * by the pixels they paint. The ListCtrlEx tests work on a ListFixture, whose parent window logs
 * column clicks and whose list logs the texts it draws. A typical test sets styles and state
 * first, grabs the window into an image, then compares pixels at places computed from header and
 * item rectangles. Expected positions therefore follow from the fixture's column widths and row
 * texts, so a change there shifts many checks. The last test repeats the main points for the view
 * class inside a frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/AfxCView.h"
#include "testing/GuiTestSupport.h"
#include "testing/InputDriver.h"
#include "ui/components/tools/ListCtrlEx.h"
#include "ui/components/tools/ListViewEx.h"

namespace {

using testsupport::grabWindow;
using testsupport::pixelAt;
using testsupport::saveScreenshot;

// Records the column clicks that reach it.
class ListParent : public CWnd {
public:
    std::vector<int> columnClicks;
    // The base class runs first because it offers the notification back to the list. A click
    // counts only if the list did not claim it, so columnClicks shows what an ordinary parent
    // would still get to handle.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        const BOOL reflected = CWnd::OnNotify(wParam, lParam, result);
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        // The code is compared before the cast, as only some notifications carry an NMLISTVIEW
        // behind the common header.
        if (!reflected && hdr->code == LVN_COLUMNCLICK) columnClicks.push_back(reinterpret_cast<const NMLISTVIEW*>(hdr)->iSubItem);
        return reflected;
    }
};

// Keeps the texts the owner drawing hands to DrawSubItemText.
class RecordingList : public CListCtrlEx {
public:
    // Grows with each paint and is never cleared, so a test should look for a text in it rather
    // than count entries.
    std::vector<std::string> drawnTexts;
    void DrawSubItemText(CDC* dc, LVITEM* item, LVCOLUMN* column, LPRECT rect) override
    {
        // The pointer is tested before it is read, and empty texts are left out. The base call
        // below still runs for them, so recording does not alter the drawing.
        if (item->pszText && *item->pszText) drawnTexts.emplace_back(item->pszText);
        CListCtrlEx::DrawSubItemText(dc, item, column, rect);
    }
};

// A 16 x 16 image list of solid colours.
void fillImages(CImageList& images, const std::vector<COLORREF>& colours)
{
    images.Create(16, 16, ILC_COLOR24, static_cast<int>(colours.size()), 0);
    // One strip, 16 rows high, holds the images side by side, so a row is 16 * n pixels long. With
    // two colours, pixel x = 0, y = 1 of image 1 lies at 1 * 32 + 16 + 0 = 48. A 32-bit bitmap
    // pixel has red in the high byte and blue in the low one, the reverse of COLORREF, hence the
    // repacking: RGB(255, 0, 0) is 0x0000FF and becomes 0xFF0000.
    std::vector<DWORD> px(16 * 16 * colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                px[static_cast<std::size_t>(y) * 16 * colours.size() + i * 16 + static_cast<std::size_t>(x)] =
                    (GetRValue(colours[i]) << 16) | (GetGValue(colours[i]) << 8) | GetBValue(colours[i]);
    CBitmap bitmap;
    bitmap.CreateBitmap(static_cast<int>(16 * colours.size()), 16, 1, 32, px.data());
    images.Add(&bitmap, static_cast<CBitmap*>(nullptr));
}

// A 400 x 200 list of four columns (Name 120, Size 80, Type 80, Date 100) and three rows.
struct ListFixture {
    // Declared before the list, so it is constructed first and destroyed last. The list window
    // needs it as its parent for its whole life.
    ListParent parent;
    RecordingList list;
    // The default style makes the list draw its own items; passing LVS_REPORT alone leaves the
    // drawing to the system control. firstFormat reaches column 0 only.
    explicit ListFixture(DWORD style = LVS_REPORT | LVS_OWNERDRAWFIXED, int firstFormat = LVCFMT_LEFT)
    {
        parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr);
        list.Create(WS_CHILD | WS_VISIBLE | style, CRect(0, 0, 400, 200), &parent, 7);
        // The widths add up to 380 of the 400 pixels. The 20 pixels left over belong to no column,
        // and several tests probe them.
        list.InsertColumn(0, "Name", firstFormat, 120);
        list.InsertColumn(1, "Size", LVCFMT_RIGHT, 80);
        list.InsertColumn(2, "Type", LVCFMT_LEFT, 80);
        list.InsertColumn(3, "Date", LVCFMT_LEFT, 100);
        // The empty Type text of "gamma" is deliberate input: a later test checks that this cell
        // stays blank.
        const char* rows[3][4] = {{"alpha", "12", "text", "2026"}, {"beta", "7", "image", "2025"}, {"gamma", "300", "", "2024"}};
        for (int r = 0; r < 3; ++r) {
            // InsertItem sets the text of column 0 only, so the inner loop starts at 1.
            list.InsertItem(r, rows[r][0]);
            for (int c = 1; c < 4; ++c) list.SetItemText(r, c, rows[r][c]);
        }
    }
    CHeaderCtrl* header() { return list.GetHeaderCtrl(); }
    // In the header's own coordinates. The list has no border and is not scrolled sideways, so the
    // x values serve for the list as well; the y values do not.
    CRect headerRect(int column)
    {
        CRect r;
        header()->GetItemRect(column, &r);
        return r;
    }
    CRect itemRect(int item, UINT code)
    {
        CRect r;
        list.GetItemRect(item, &r, code);
        return r;
    }
    // The item states are the same either way; only the keyboard focus differs. That lets a test
    // compare a selection in the active list with one in a list that has lost the focus.
    void select(int item, bool focus)
    {
        list.SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        if (focus) list.SetFocus();
        else parent.SetFocus();
    }
};

// Whether any pixel of the rectangle has the colour.
bool anyPixel(const QImage& image, const CRect& r, COLORREF colour)
{
    // The rectangle is clipped to the image, so one that lies wholly outside gives false.
    for (int y = std::max(0, static_cast<int>(r.top)); y < std::min(static_cast<int>(r.bottom), image.height()); ++y)
        for (int x = std::max(0, static_cast<int>(r.left)); x < std::min(static_cast<int>(r.right), image.width()); ++x)
            if (pixelAt(image, x, y) == colour) return true;
    return false;
}

// True for an empty rectangle. Unlike anyPixel this does not clip, so callers must pass a
// rectangle that lies inside the image.
bool allPixels(const QImage& image, const CRect& r, COLORREF colour)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (pixelAt(image, x, y) != colour) return false;
    return true;
}

// The header item's image and whether it is shown right of the caption.
std::pair<int, bool> headerImage(CHeaderCtrl* header, int column)
{
    HDITEM item;
    item.mask = HDI_FORMAT | HDI_IMAGE;
    header->GetItem(column, &item);
    // Both bits are required: an image drawn left of the caption counts as not shown. In that case
    // the index is given as -1, so a leftover iImage cannot pass for a visible icon.
    const bool shown = (item.fmt & (HDF_IMAGE | HDF_BITMAP_ON_RIGHT)) == (HDF_IMAGE | HDF_BITMAP_ON_RIGHT);
    return {shown ? item.iImage : -1, shown};
}

// Rows of grey-text pixels in the header band [left, right): their widths, top down.
std::vector<int> triangleRows(const QImage& header, int left, int right)
{
    // Rows without a grey pixel are skipped, so the result describes the shape and not its height
    // in the header. A triangle pointing down reads 9, 7, 5, 3, 1, one pointing up the reverse,
    // and a header without an icon gives an empty vector.
    std::vector<int> rows;
    for (int y = 0; y < header.height(); ++y) {
        int n = 0;
        for (int x = left; x < right; ++x) n += pixelAt(header, x, y) == GetSysColor(COLOR_GRAYTEXT);
        if (n > 0) rows.push_back(n);
    }
    return rows;
}

// Uses a list without owner drawing, as the sort icon belongs to the header and does not depend on
// how the items are painted.
TEST(ListCtrlEx, ClickingTheHeaderTogglesAndMovesTheSortIcon)
{
    ListFixture f(LVS_REPORT);
    // Sort columns count from 1 and carry the direction in their sign, which an index of 0 could
    // not do. The 3 here means column index 2. Clicking that header flips it to -3, while clicking
    // another column starts it afresh with a plus sign, so index 0 gives 1.
    f.list.EnableSortIcon(TRUE, 3);
    testsupport::InputDriver input;
    const CRect h2 = f.headerRect(2), h0 = f.headerRect(0);

    // Ten pixels in from the edge keeps the click off the divider, where the header would start
    // resizing a column instead of reporting a click.
    input.click(f.header()->m_hWnd, POINT{h2.left + 10, h2.Height() / 2});
    EXPECT_EQ(f.list.GetSortColumn(), -3);
    EXPECT_EQ(headerImage(f.header(), 2).first, 1);  // the down triangle
    EXPECT_EQ(triangleRows(grabWindow(f.header()->m_hWnd), h2.left, h2.right), std::vector<int>({9, 7, 5, 3, 1}));

    input.click(f.header()->m_hWnd, POINT{h0.left + 10, h0.Height() / 2});
    EXPECT_EQ(f.list.GetSortColumn(), 1);
    EXPECT_EQ(headerImage(f.header(), 0).first, 0);  // the up triangle
    EXPECT_FALSE(headerImage(f.header(), 2).second);
    const QImage header = grabWindow(f.header()->m_hWnd);
    saveScreenshot(header);
    EXPECT_EQ(triangleRows(header, h0.left, h0.right), std::vector<int>({1, 3, 5, 7, 9}));
    EXPECT_TRUE(triangleRows(header, h2.left, h2.right).empty());
    // The list reacts to the click but does not claim it, so the parent still sees both, here as
    // indexes counted from 0.
    EXPECT_EQ(f.parent.columnClicks, std::vector<int>({2, 0}));
    testsupport::expectMatchesReference(grabWindow(f.list.m_hWnd), "list-with-sort-icon", {0, 8});
}

TEST(ListCtrlEx, SortColumnTintFollowsTheBackground)
{
    struct Case {
        COLORREF background, tint;
    };
    // White cannot get lighter, so its tint is 8 darker per channel. The other background gets
    // lighter by a tenth: 100 becomes 110, 200 becomes 220, and 240 would become 264 but stops at
    // 255.
    for (const Case c : {Case{RGB(255, 255, 255), RGB(247, 247, 247)}, Case{RGB(100, 200, 240), RGB(110, 220, 255)}}) {
        ListFixture f;
        f.list.SetBkColor(c.background);
        // Column number 2 is index 1, which is why the header rectangle of column 1 is measured
        // below.
        f.list.ColorSortColumn(TRUE, 2);
        const QImage image = grabWindow(f.list.m_hWnd);
        const CRect h1 = f.headerRect(1);
        // Two heights cover two ways of painting: inRow lies in a row, just above the text, and
        // below lies under the last row, where no item is drawn and only the background fill
        // shows.
        const int below = f.itemRect(2, LVIR_BOUNDS).bottom + 5, inRow = f.itemRect(0, LVIR_BOUNDS).top + 1;
        for (int y : {inRow, below}) {
            // A rectangle's right edge is exclusive, so right - 1 is the last tinted pixel and
            // right the first plain one.
            EXPECT_EQ(pixelAt(image, h1.left + 2, y), c.tint) << y;
            EXPECT_EQ(pixelAt(image, h1.right - 1, y), c.tint) << y;
            EXPECT_EQ(pixelAt(image, h1.left - 1, y), c.background) << y;
            EXPECT_EQ(pixelAt(image, h1.right, y), c.background) << y;
        }
    }
}

TEST(ListCtrlEx, NoTintOnA256ColourScreen)
{
    // Eight bits per pixel stand for 256 colours. The value is set before the list exists and put
    // back to 0 right after the grab, so a failing check below cannot leave it behind for other
    // tests.
    mfc::setScreenBitsPerPixel(8);
    ListFixture f;
    f.list.ColorSortColumn(TRUE, 2);
    const QImage image = grabWindow(f.list.m_hWnd);
    mfc::setScreenBitsPerPixel(0);
    const CRect h1 = f.headerRect(1);
    EXPECT_EQ(pixelAt(image, h1.left + 2, f.itemRect(2, LVIR_BOUNDS).bottom + 5), GetSysColor(COLOR_WINDOW));
}

// The three rectangles together cover all the space under the rows. Column number 3 is index 2,
// from 120 + 80 = 200 to 280, so the band is tinted there and must stay plain from 0 to 200 and
// from 280 to 400, past the last column too.
TEST(ListCtrlEx, EraseTintsOnlyTheSortedColumnsBand)
{
    ListFixture f;
    f.list.ColorSortColumn(TRUE, 3);
    const QImage image = grabWindow(f.list.m_hWnd);
    saveScreenshot(image);
    const CRect h2 = f.headerRect(2);
    const int top = f.itemRect(2, LVIR_BOUNDS).bottom;
    EXPECT_TRUE(allPixels(image, CRect(h2.left, top, h2.right, 200), RGB(247, 247, 247)));
    EXPECT_TRUE(allPixels(image, CRect(0, top, h2.left, 200), RGB(255, 255, 255)));
    EXPECT_TRUE(allPixels(image, CRect(h2.right, top, 400, 200), RGB(255, 255, 255)));
}

// The colour of row 1 of an item's cells (above the text), left to right per column.
struct Painted {
    // label is taken at the start of the selected item's text cell, beside in the same cell past
    // the end of the text, and other in column 2.
    COLORREF label, beside, other;
};

// Without full row selection only the text's own stretch is coloured. A list without focus shows
// no selection at all unless LVS_SHOWSELALWAYS is set, and then uses the button face colour
// instead of the highlight.
TEST(ListCtrlEx, OwnerDrawnSelectionColours)
{
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), face = GetSysColor(COLOR_BTNFACE), white = RGB(255, 255, 255);
    struct Case {
        const char* name;
        DWORD style, exStyle;
        bool focus;
        Painted painted;
    };
    const Case cases[] = {
        {"focused", 0, 0, true, {highlight, white, white}},
        {"unfocused", 0, 0, false, {white, white, white}},
        {"shown unfocused", LVS_SHOWSELALWAYS, 0, false, {face, white, white}},
        {"full row", 0, LVS_EX_FULLROWSELECT, true, {highlight, highlight, highlight}},
    };
    // The loop variable must stay a reference into the array: its address minus the array start
    // gives the case index that names the screenshot.
    for (const Case& c : cases) {
        ListFixture f(LVS_REPORT | LVS_OWNERDRAWFIXED | c.style);
        f.list.SetExtendedStyle(c.exStyle);
        f.select(1, c.focus);
        const QImage image = grabWindow(f.list.m_hWnd);
        saveScreenshot(image, std::to_string(&c - cases));
        const CRect label = f.itemRect(1, LVIR_LABEL);
        // One pixel below the top of the label is above the letters, so the probes meet background
        // and not text. The width is that of "beta" because item 1 is the selected one.
        const int y = label.top + 1, width = f.list.GetStringWidth("beta");
        EXPECT_EQ(pixelAt(image, label.left + 1, y), c.painted.label) << c.name;
        // The highlight reaches past the text by a small margin, so the probe stands 12 pixels
        // beyond the text width to be clear of it.
        EXPECT_EQ(pixelAt(image, label.left + width + 12, y), c.painted.beside) << c.name;
        EXPECT_EQ(pixelAt(image, f.headerRect(2).left + 3, y), c.painted.other) << c.name;
        // The text colour: highlight text on a focused selection, else window text.
        const COLORREF text = c.focus && c.painted.label == highlight ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT);
        EXPECT_TRUE(anyPixel(image, CRect(label.left, label.top, label.left + width + 4, label.bottom), text)) << c.name;
    }
}

TEST(ListCtrlEx, UnderlinedHotItemUsesTheHotColour)
{
    ListFixture f;
    // Underlining hot items takes effect only together with one-click or two-click activation, so
    // both bits are set.
    f.list.SetExtendedStyle(LVS_EX_UNDERLINEHOT | LVS_EX_ONECLICKACTIVATE);
    EXPECT_EQ(f.list.GetExtendedStyle(), LVS_EX_UNDERLINEHOT | LVS_EX_ONECLICKACTIVATE);
    testsupport::InputDriver input;
    const CRect label = f.itemRect(2, LVIR_LABEL);
    input.move(f.list.m_hWnd, POINT{label.left + 5, label.top + 3});
    const QImage image = grabWindow(f.list.m_hWnd);
    saveScreenshot(image);
    const COLORREF hot = GetSysColor(COLOR_HOTLIGHT);
    EXPECT_TRUE(anyPixel(image, f.itemRect(2, LVIR_LABEL), hot));
    EXPECT_FALSE(anyPixel(image, f.itemRect(1, LVIR_LABEL), hot));
    // The underline: a run of hot pixels as wide as most of the text, in one row.
    int longest = 0;
    for (int y = label.top; y < label.bottom; ++y) {
        int run = 0;
        // The assignment ends at the comma: run grows on a hot pixel and falls back to 0 on any
        // other, and then longest is updated. Letter strokes make only short runs, so a run of
        // three quarters of the text width must come from the underline.
        for (int x = label.left; x < label.right; ++x) run = pixelAt(image, x, y) == hot ? run + 1 : 0, longest = std::max(longest, run);
    }
    EXPECT_GE(longest, f.list.GetStringWidth("gamma") * 3 / 4);
}

// A text of the list's font exactly `width` pixels wide, or empty.
std::string textOfWidth(CListCtrl& list, int width)
{
    // Font metrics differ between machines, so the text is searched for and not written down. Each
    // pair of a wide and a narrow letter is tried with 0 to 11 of each, and the first exact match
    // wins.
    for (const char* a : {"n", "m", "o", "e"})
        for (const char* b : {"i", "l", "t", "r"})
            for (int na = 0; na < 12; ++na)
                for (int nb = 0; nb < 12; ++nb) {
                    std::string s;
                    for (int i = 0; i < na; ++i) s += a;
                    for (int i = 0; i < nb; ++i) s += b;
                    // Both counts start at 0, so the first candidate of each pair is empty and
                    // must be skipped.
                    if (!s.empty() && list.GetStringWidth(s.c_str()) == width) return s;
                }
    return {};
}

TEST(ListCtrlEx, RightJustifiedFirstColumnHighlightsEndAtTheRight)
{
    ListFixture f(LVS_REPORT | LVS_OWNERDRAWFIXED, LVCFMT_RIGHT);
    const std::string text = textOfWidth(f.list, 40);
    // An empty result means that no letter pair hits 40 pixels in this font, and the 48 expected
    // below would have no basis.
    ASSERT_FALSE(text.empty());
    f.list.SetItemText(0, 0, text.c_str());
    f.list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    f.list.SetFocus();
    f.list.SetItemState(0, 0, LVIS_FOCUSED);  // no focus rectangle over the edges
    const QImage image = grabWindow(f.list.m_hWnd);
    saveScreenshot(image);
    const CRect label = f.itemRect(0, LVIR_LABEL);
    const int y = label.top + 1;
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // -1 marks that no highlighted pixel was found yet. If none turns up, last stays -1 and the
    // comparison with the label's right edge fails.
    int first = -1, last = -1;
    for (int x = label.left; x < label.right; ++x)
        if (pixelAt(image, x, y + 1) == highlight) {
            if (first < 0) first = x;
            last = x;
        }
    EXPECT_EQ(last, label.right - 1);
    // The highlight is the 40 pixels of text plus 8 pixels of margin, and it ends with the label
    // instead of starting with it.
    EXPECT_EQ(last - first + 1, 48);
    // Justification of the header follows the column.
    HDITEM item;
    item.mask = HDI_FORMAT;
    f.header()->GetItem(0, &item);
    EXPECT_EQ(item.fmt & HDF_JUSTIFYMASK, HDF_RIGHT);
}

TEST(ListCtrlEx, SmallImageZeroIsNotDrawn)
{
    ListFixture f;
    CImageList images;
    // Image 0 is red and image 1 blue. Only item 1 is given image 1; the others stay at index 0,
    // so any red pixel would mean that index 0 was drawn.
    fillImages(images, {RGB(255, 0, 0), RGB(0, 0, 255)});
    f.list.SetImageList(&images, LVSIL_SMALL);
    LVITEM item;
    item.mask = LVIF_IMAGE;
    item.iItem = 1;
    item.iImage = 1;
    f.list.SetItem(&item);
    const QImage image = grabWindow(f.list.m_hWnd);
    EXPECT_FALSE(anyPixel(image, CRect(0, 0, 400, 200), RGB(255, 0, 0)));
    EXPECT_TRUE(anyPixel(image, f.itemRect(1, LVIR_ICON), RGB(0, 0, 255)));
    EXPECT_FALSE(anyPixel(image, f.itemRect(0, LVIR_ICON), RGB(0, 0, 255)));
}

TEST(ListCtrlEx, KeepLabelLeftDrawsIconsInTheFirstDisplayedColumn)
{
    ListFixture f;
    EXPECT_TRUE(f.list.KeepLabelLeft(TRUE));
    // The header lets columns be dragged only with LVS_EX_HEADERDRAGDROP. The check boxes are
    // there to show that they move together with the icons.
    f.list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_HEADERDRAGDROP);
    CImageList images;
    fillImages(images, {RGB(255, 0, 0), RGB(0, 0, 255)});
    f.list.SetImageList(&images, LVSIL_SMALL);
    for (int i = 0; i < 3; ++i) {
        LVITEM item;
        item.mask = LVIF_IMAGE;
        item.iItem = i;
        item.iImage = 1;
        f.list.SetItem(&item);
    }
    // Column 0 dragged behind column 1.
    testsupport::InputDriver input;
    const CRect h0 = f.headerRect(0);
    // Column 1 spans 120 to 200, so the drop at 120 + 40 = 160 is halfway across it and puts
    // column 0 behind it.
    input.drag(f.header()->m_hWnd, POINT{h0.left + 20, 5}, POINT{h0.right + 40, 5});
    EXPECT_EQ(f.list.IndexToOrder(0), 1);
    EXPECT_EQ(f.list.IndexToOrder(1), 0);

    const QImage image = grabWindow(f.list.m_hWnd);
    saveScreenshot(image);
    // Named by place on screen: first is column 1, now at the left edge, and second is column 0.
    // IndexToOrder above answers the same question, from column index to displayed position.
    const CRect first = f.headerRect(1), second = f.headerRect(0);
    ASSERT_EQ(first.left, 0);
    const CRect row = f.itemRect(0, LVIR_BOUNDS);
    const CRect firstCell(first.left, row.top, first.right, row.bottom), secondCell(second.left, row.top, second.right, row.bottom);
    EXPECT_TRUE(anyPixel(image, firstCell, RGB(0, 0, 255)));
    EXPECT_FALSE(anyPixel(image, secondCell, RGB(0, 0, 255)));
    // The check box frame left of the icon, 4 pixels in.
    EXPECT_EQ(pixelAt(image, first.left + 4 + 2, row.top + (row.Height() - 16) / 2 + 8), RGB(0, 0, 0));

    // Ctrl and + size the first displayed column to its widest text plus the icon space plus 8.
    const int iconSpace = f.itemRect(0, LVIR_LABEL).left - f.headerRect(0).left;
    int widest = 0;
    for (int i = 0; i < 3; ++i) widest = std::max(widest, f.list.GetStringWidth(f.list.GetItemText(i, 1)));
    f.list.SetFocus();
    input.keyDown(Qt::Key_Control, Qt::ControlModifier);
    // The keypad modifier matters: the list's shortcut for fitting all columns is Ctrl with the
    // plus of the numeric keypad.
    input.key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, "+");
    input.keyUp(Qt::Key_Control);
    EXPECT_EQ(f.list.GetColumnWidth(1), widest + iconSpace + 8);
    int widest0 = 0;
    for (int i = 0; i < 3; ++i) widest0 = std::max(widest0, f.list.GetStringWidth(f.list.GetItemText(i, 0)));
    // Column 0 no longer comes first on screen, so it gets no icon space, only its widest text
    // plus 12.
    EXPECT_EQ(f.list.GetColumnWidth(0), widest0 + 12);
}

TEST(ListCtrlEx, KeepLabelLeftNeedsAnOwnerDrawnList)
{
    ListFixture f(LVS_REPORT);
    // Turning the option on is refused because the system control draws the items here; turning it
    // off is accepted in any case.
    EXPECT_FALSE(f.list.KeepLabelLeft(TRUE));
    EXPECT_TRUE(f.list.KeepLabelLeft(FALSE));
    // The columns run from 0 to 3, so both an index past the end and a negative one give -1.
    EXPECT_EQ(f.list.IndexToOrder(9), -1);
    EXPECT_EQ(f.list.IndexToOrder(-1), -1);
}

TEST(ListCtrlEx, StateIconClickTogglesTheCheckWithoutSelecting)
{
    for (DWORD style : {DWORD(LVS_REPORT | LVS_OWNERDRAWFIXED), DWORD(LVS_REPORT)}) {
        ListFixture f(style);
        f.list.SetExtendedStyle(LVS_EX_CHECKBOXES);
        testsupport::InputDriver input;
        const CRect row = f.itemRect(1, LVIR_BOUNDS);
        // The box starts 4 pixels in and is 16 wide, so 10 pixels from the column's edge is well
        // inside it.
        const POINT onBox{f.headerRect(0).left + 10, row.top + row.Height() / 2};
        input.click(f.list.m_hWnd, onBox);
        EXPECT_TRUE(f.list.GetCheck(1)) << style;
        EXPECT_EQ(f.list.GetItemState(1, LVIS_SELECTED), 0u) << style;
        input.click(f.list.m_hWnd, onBox);
        EXPECT_FALSE(f.list.GetCheck(1)) << style;
        // A click on the label selects and leaves the check.
        const CRect label = f.itemRect(1, LVIR_LABEL);
        input.click(f.list.m_hWnd, POINT{label.left + 5, label.top + 3});
        EXPECT_EQ(f.list.GetItemState(1, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED)) << style;
        EXPECT_FALSE(f.list.GetCheck(1)) << style;
    }
}

TEST(ListCtrlEx, HitTestsAnswerTheRefinedCodes)
{
    ListFixture f;
    f.list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    CImageList images;
    fillImages(images, {RGB(255, 0, 0)});
    f.list.SetImageList(&images, LVSIL_SMALL);
    const CRect icon = f.itemRect(0, LVIR_ICON), label = f.itemRect(0, LVIR_LABEL);
    // Check boxes of 16 pixels: the state icon spans [4, icon.left - 1).
    ASSERT_EQ(icon.left, 16 + 5);
    const int rowHeight = f.itemRect(1, LVIR_BOUNDS).top - f.itemRect(0, LVIR_BOUNDS).top;
    // Item 3 does not exist: it stands for the space under the last row, where nothing may be hit.
    for (int item = 0; item < 4; ++item)
        for (int x = 0; x < 400; x += 3) {
            // Shifted from row 0 by whole rows instead of being asked for, as there is no
            // rectangle to get for item 3.
            const CRect row = f.itemRect(0, LVIR_BOUNDS) + CPoint(0, item * rowHeight);
            const POINT p{x, row.top + 2};
            UINT want = LVHT_NOWHERE;
            int wantItem = -1;
            // 380 is the sum of the column widths; further right no item is hit even at the height
            // of a row.
            if (item < 3 && x < 380) {
                // The item is expected for the whole width of the row. In the first 4 pixels, so
                // at x = 0 and 3, HitTest must give the item's index although the flags say
                // LVHT_NOWHERE.
                wantItem = item;
                if (x >= label.left && x < label.right) want = LVHT_ONITEMLABEL;
                else if (x >= icon.left && x < icon.right) want = LVHT_ONITEMICON;
                else if (x >= 4 && x < icon.left - 1) want = LVHT_ONITEMSTATEICON;
                else want = x < 4 ? LVHT_NOWHERE : LVHT_ONITEM;
            }
            UINT flags = 0;
            EXPECT_EQ(f.list.HitTest(p, &flags), wantItem) << x << "," << item;
            EXPECT_EQ(flags, want) << x << "," << item;
        }
}

TEST(ListCtrlEx, TextsAreReadWholeAndEmptyOrNarrowCellsDrawNothing)
{
    ListFixture f;
    const std::string longText(1000, 'w');
    f.list.SetItemText(0, 2, longText.c_str());
    f.list.SetColumnWidth(3, 10);  // narrower than both margins
    // Grabbing makes the list paint, and only that fills drawnTexts, so it has to come before the
    // search below.
    const QImage image = grabWindow(f.list.m_hWnd);
    EXPECT_NE(std::find(f.list.drawnTexts.begin(), f.list.drawnTexts.end(), longText), f.list.drawnTexts.end());
    const CRect empty = f.headerRect(2), narrow = f.headerRect(3);
    const CRect row2 = f.itemRect(2, LVIR_BOUNDS);
    EXPECT_TRUE(allPixels(image, CRect(empty.left, row2.top, empty.right, row2.bottom), RGB(255, 255, 255)));
    EXPECT_TRUE(allPixels(image, CRect(narrow.left, f.itemRect(0, LVIR_BOUNDS).top, narrow.right, row2.bottom),
                          RGB(255, 255, 255)));
    // Column 9 and item 7 do not exist, and both calls must report that by returning FALSE.
    EXPECT_FALSE(f.list.SetColumnWidth(9, 50));
    EXPECT_FALSE(f.list.SetItemText(7, 0, "x"));
}

TEST(ListCtrlEx, PartialExtendedStyleMaskKeepsTheOtherBits)
{
    ListFixture f;
    f.list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    // The first argument is the mask, the second the new bits. One-click activation is in both and
    // is switched on, underlining is only in the mask and stays off, and the two styles set before
    // are outside the mask and survive.
    f.list.SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_ONECLICKACTIVATE | LVS_EX_UNDERLINEHOT, LVS_EX_ONECLICKACTIVATE);
    EXPECT_EQ(f.list.GetExtendedStyle(), LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES | LVS_EX_ONECLICKACTIVATE);
    // The list itself does no hot tracking of its own for an owner-drawn list.
    EXPECT_EQ(f.list.CWnd::DefWindowProc(LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0),
              static_cast<LRESULT>(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES));
}

// A frame with the list view as its pane.
TEST(ListViewEx, SortsAndPaintsInAFrame)
{
    CFrameWnd frame;
    ASSERT_TRUE(frame.Create(nullptr, "List view", WS_POPUP | WS_VISIBLE, CRect(0, 0, 420, 220)));
    // Created on the heap through its runtime class, as a frame would do it. A view deletes itself
    // when its window is destroyed, so nothing here deletes it.
    auto* view = static_cast<CListViewEx*>(classCListViewEx.CreateObject());
    ASSERT_TRUE(view->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 10, 10),
                             &frame, AFX_IDW_PANE_FIRST));
    EXPECT_TRUE(view->GetStyle() & WS_BORDER);
    // The view was created at 10 x 10. Resizing the frame makes it lay out its panes again, and
    // the first pane must then fill the client area.
    frame.MoveWindow(0, 0, 440, 230);
    CRect client, pane;
    frame.GetClientRect(&client);
    view->GetWindowRect(&pane);
    EXPECT_EQ(pane.Size(), client.Size());

    CListCtrl& list = view->GetListCtrl();
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
    list.InsertColumn(1, "Size", LVCFMT_LEFT, 100);
    list.InsertItem(0, "one");
    list.InsertItem(1, "two");
    view->EnableSortIcon(TRUE, 1);
    // No column is given, so the tint goes with the sort column. After the two clicks below that
    // is number 2, and the tint is looked for there.
    view->ColorSortColumn(TRUE);
    testsupport::InputDriver input;
    HWND header = list.GetHeaderCtrl()->m_hWnd;
    // Column 0 spans 0 to 150 and column 1 spans 150 to 250, so x = 20 flips the sort from 1 to -1
    // and x = 170 moves it to column 2.
    input.click(header, POINT{20, 5});
    EXPECT_EQ(view->GetSortColumn(), -1);
    input.click(header, POINT{170, 5});
    EXPECT_EQ(view->GetSortColumn(), 2);

    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetFocus();
    const QImage image = grabWindow(frame.m_hWnd);
    saveScreenshot(image);
    CRect label;
    list.GetItemRect(0, &label, LVIR_LABEL);
    CPoint at(label.left + 1, label.top + 1);
    // The grabbed image shows the frame while the label is given in list coordinates, so the point
    // goes to the screen and back into the frame.
    list.ClientToScreen(&at);
    frame.ScreenToClient(&at);
    EXPECT_EQ(pixelAt(image, at.x, at.y), GetSysColor(COLOR_HIGHLIGHT));
    // 160 is 10 pixels into column 1, in the row of the selected item. Without full row selection
    // the tint must show there and not the highlight.
    CPoint tint(160, label.top + 1);
    list.ClientToScreen(&tint);
    frame.ScreenToClient(&tint);
    EXPECT_EQ(pixelAt(image, tint.x, tint.y), RGB(247, 247, 247));
    frame.DestroyWindow();
}

}  // namespace
