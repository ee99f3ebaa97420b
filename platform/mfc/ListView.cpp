// The list view ("SysListView32") of the stand-in, in report view: a header
// child for the columns, items with sub-item texts, owner drawing through
// WM_DRAWITEM and custom drawing through NM_CUSTOMDRAW.

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mfc/CommCtrl.h"
#include "platform/mfc/Gui.h"
#include "platform/mfc/detail/MfcQt.h"

namespace mfc {
namespace detail {

namespace listview {

using namespace win;
using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

constexpr int kStateMargin = 4;  // left of the state image

// One row. `texts` may be shorter than the number of columns; subText reads what is absent as
// empty. `state` holds the selection and focus bits and, from bit 12 up, the one-based number of
// the state image.
struct ListItem {
    std::vector<std::string> texts;  // by sub-item
    int image = 0;
    UINT state = 0;
    LPARAM lParam = 0;
};

// State of one list view. The columns are not kept here: their number, widths, order and titles
// live in the header child and are asked for when needed. Image lists and font set by message are
// stored as handles, while `checks` is made by the list and destroyed with it. `hot` is -1 when no
// row is hot.
struct List {
    std::vector<ListItem> items;
    HWND header = nullptr;
    HIMAGELIST normal = nullptr, small = nullptr, state = nullptr;
    HIMAGELIST checks = nullptr;  // the state images of LVS_EX_CHECKBOXES: 1 unchecked, 2 checked
    DWORD exStyle = 0;
    COLORREF background = GetSysColor(COLOR_WINDOW);
    HFONT font = nullptr;
    int hot = -1;
    int top = 0;  // the first row shown under the header
};

std::map<HWND, List>& lists()
{
    // Kept on the heap and not freed, so windows closed during exit still find their entry.
    static auto* m = new std::map<HWND, List>;
    return *m;
}

DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)); }

// A state image list set by the caller takes precedence over the check box images.
HIMAGELIST stateList(const List& l) { return l.state ? l.state : l.checks; }

// Measures with the font that painting selects, so the layout matches what is drawn. The previous
// font goes back into the DC before it is released.
int textHeight(HWND hwnd, const List& l)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, l.font ? l.font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return tm.tmHeight;
}

int textWidth(HWND hwnd, const List& l, const std::string& text)
{
    if (text.empty()) return 0;
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, l.font ? l.font : GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return size.cx;
}

// Rows begin at this height. The header child is created and resized with the same value, so it
// ends where row `top` starts.
int headerHeight(HWND hwnd, const List& l) { return textHeight(hwnd, l) + 8; }

// The tallest of text and images decides: text of 13 gives 17, and 16 pixel images also need 17,
// but 32 pixel ones raise each row to 33. An image list whose size cannot be read adds nothing.
int itemHeight(HWND hwnd, const List& l)
{
    int h = textHeight(hwnd, l) + 4, cx = 0, cy = 0;
    if (ImageList_GetIconSize(l.small, &cx, &cy)) h = std::max(h, cy + 1);
    if (ImageList_GetIconSize(stateList(l), &cx, &cy)) h = std::max(h, cy + 1);
    return h;
}

// Zero until WM_CREATE has made the header, which lets the range checks built on it reject columns
// before then.
int columnCount(const List& l) { return l.header ? static_cast<int>(SendMessage(l.header, HDM_GETITEMCOUNT, 0, 0)) : 0; }

// Column numbers from left to right as shown. They differ from 0, 1, 2 once the user has dragged a
// column or an order was set; item texts stay indexed by the column number.
std::vector<int> displayOrder(const List& l)
{
    std::vector<int> order(static_cast<std::size_t>(columnCount(l)));
    if (!order.empty()) SendMessage(l.header, HDM_GETORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data()));
    return order;
}

// A column's left and right edges in the list's client coordinates.
bool columnSpan(const List& l, int column, int* left, int* right)
{
    // The header sits at x = 0 of the list, so its item rectangles serve as list coordinates
    // unchanged. On failure `left` and `right` keep their values.
    RECT r;
    if (column < 0 || column >= columnCount(l) ||
        !SendMessage(l.header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&r)))
        return false;
    *left = r.left;
    *right = r.right;
    return true;
}

// The columns lie side by side from 0, so the sum is also the right edge of the last one shown.
// Rows end there, not at the edge of the window.
int totalWidth(const List& l)
{
    int w = 0;
    for (int c = 0; c < columnCount(l); ++c) {
        int a = 0, b = 0;
        columnSpan(l, c, &a, &b);
        w += b - a;
    }
    return w;
}

bool validItem(const List& l, int item) { return item >= 0 && item < static_cast<int>(l.items.size()); }

// The parts of column 0 of an item: state image, icon, label.
struct ItemParts {
    // In client coordinates. `bounds` covers the row over all columns; the other three follow one
    // another inside column 0 and may be empty.
    RECT bounds, state, icon, label;
};

// The geometry that painting, hit testing and the rectangle messages share. It fails for a bad
// item or when there is no column 0. A row scrolled out of view still gets a rectangle, above or
// below the visible part.
bool itemParts(HWND hwnd, const List& l, int item, ItemParts* out)
{
    int left = 0, right = 0;
    if (!validItem(l, item) || !columnSpan(l, 0, &left, &right)) return false;
    const int height = itemHeight(hwnd, l);
    // With a header of 21, rows of 17 and top row 3, item 5 spans 55 to 72.
    const int top = headerHeight(hwnd, l) + (item - l.top) * height, bottom = top + height;
    out->bounds = RECT{0, top, totalWidth(l), bottom};
    int cx = 0, cy = 0;
    // State images of 16 take 21 pixels: the margin of 4, the image and 1 more. With small images
    // of 16 the label then starts 37 into the column.
    const int stateWidth = ImageList_GetIconSize(stateList(l), &cx, &cy) ? cx + kStateMargin + 1 : 0;
    const int iconWidth = ImageList_GetIconSize(l.small, &cx, &cy) ? cx : 0;
    // Each part stops at the column's right edge, so in a narrow column the later parts shrink to
    // nothing instead of reaching into the next one.
    out->state = RECT{left, top, std::min(left + stateWidth, right), bottom};
    out->icon = RECT{out->state.right, top, std::min(out->state.right + iconWidth, right), bottom};
    out->label = RECT{out->icon.right, top, std::max(out->icon.right, right), bottom};
    return true;
}

// Completes the header of a notification and returns the parent's answer. `hdr` must be the first
// member of the larger structure, since the parent casts the pointer back to it. Without a parent
// the answer is 0, which for custom drawing means the default drawing.
LRESULT sendNotify(HWND hwnd, NMHDR& hdr, UINT code)
{
    hdr.hwndFrom = hwnd;
    hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    hdr.code = code;
    HWND parent = GetParent(hwnd);
    return parent ? SendMessage(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr)) : 0;
}

// The check box images: 16 x 16, a framed white box, the second with a tick.
HIMAGELIST makeCheckImages()
{
    constexpr int n = 16;
    // Both images share one strip of 32 x 16 pixels, so a row is 2 * n wide and the second image
    // begins 16 to the right: its pixel (5, 8) is element 8 * 32 + 16 + 5 = 277.
    std::vector<DWORD> px(static_cast<std::size_t>(2 * n * n), 0xFFFFFF);
    const auto set = [&px](int image, int x, int y, DWORD c) { px[static_cast<std::size_t>(y * 2 * n + image * n + x)] = c; };
    for (int image = 0; image < 2; ++image)
        for (int i = 2; i <= 14; ++i) {
            set(image, i, 2, 0x000000), set(image, i, 14, 0x000000);
            set(image, 2, i, 0x000000), set(image, 14, i, 0x000000);
        }
    // The tick in image 1: a short stroke down from x = 5 to 7, then a long one up from x = 8 to
    // 12, both two pixels thick.
    for (int i = 0; i < 3; ++i) set(1, 5 + i, 8 + i, 0x000000), set(1, 5 + i, 7 + i, 0x000000);
    for (int i = 0; i < 5; ++i) set(1, 8 + i, 9 - i, 0x000000), set(1, 8 + i, 8 - i, 0x000000);
    HBITMAP bitmap = CreateBitmap(2 * n, n, 1, 32, px.data());
    HIMAGELIST list = ImageList_Create(n, n, ILC_COLOR24, 2, 0);
    // The image list cuts the strip into two images by its own width and copies the pixels, so the
    // bitmap can go right after. The caller owns the returned list.
    ImageList_Add(list, bitmap, nullptr);
    DeleteObject(bitmap);
    return list;
}

void applyExStyle(HWND hwnd, List& l, DWORD mask, DWORD style)
{
    // A mask of 0 means that `style` replaces all bits. Otherwise just the masked bits change:
    // 0x01 with mask and style 0x20 becomes 0x21.
    if (mask == 0) mask = ~DWORD{0};
    l.exStyle = (l.exStyle & ~mask) | (style & mask);
    // Dragging columns is done by the header, so the extended style has to be carried over to the
    // header's own style bit.
    if (l.header) {
        const auto hs = static_cast<DWORD>(GetWindowLongPtr(l.header, GWL_STYLE));
        SetWindowLongPtr(l.header, GWL_STYLE,
                         static_cast<LONG_PTR>((l.exStyle & LVS_EX_HEADERDRAGDROP) ? hs | HDS_DRAGDROP : hs & ~HDS_DRAGDROP));
    }
    // The images are made the first time check boxes are switched on. Rows that have no state
    // image yet become unchecked (1); a state image already set is kept.
    if ((l.exStyle & LVS_EX_CHECKBOXES) && !l.checks) {
        l.checks = makeCheckImages();
        for (ListItem& it : l.items)
            if (!(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
    }
    // The hot row is tracked just for the activation styles; without them a leftover value would
    // keep being reported as hot.
    if (!(l.exStyle & (LVS_EX_ONECLICKACTIVATE | LVS_EX_TWOCLICKACTIVATE))) l.hot = -1;
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Cuts to the buffer and terminates it in any case: "Report" into 5 bytes gives "Repo". A missing
// buffer or a size of 0 writes nothing.
void copyText(const std::string& text, char* out, int size)
{
    if (!out || size <= 0) return;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Gives a shared empty string for a text that was not set. Otherwise the reference points into the
// item and holds until its texts change.
const std::string& subText(const ListItem& it, int sub)
{
    static const std::string empty;
    return sub >= 0 && sub < static_cast<int>(it.texts.size()) ? it.texts[static_cast<std::size_t>(sub)] : empty;
}

// Grows the row up to `sub`, leaving the texts between empty. A null text clears the entry.
void setSubText(ListItem& it, int sub, const char* text)
{
    if (sub < 0) return;
    if (static_cast<int>(it.texts.size()) <= sub) it.texts.resize(static_cast<std::size_t>(sub) + 1);
    it.texts[static_cast<std::size_t>(sub)] = text ? text : "";
}

// Writes just the fields that `mask` names. The image, parameter and state belong to the whole row
// and are given for whatever sub-item is asked; the state is cut to `stateMask`.
BOOL getItem(const List& l, LVITEM* in)
{
    if (!in || !validItem(l, in->iItem)) return FALSE;
    const ListItem& it = l.items[static_cast<std::size_t>(in->iItem)];
    if (in->mask & LVIF_TEXT) copyText(subText(it, in->iSubItem), in->pszText, in->cchTextMax);
    if (in->mask & LVIF_IMAGE) in->iImage = it.image;
    if (in->mask & LVIF_PARAM) in->lParam = it.lParam;
    if (in->mask & LVIF_STATE) in->state = it.state & in->stateMask;
    return TRUE;
}

BOOL setItem(HWND hwnd, List& l, const LVITEM& in)
{
    if (!validItem(l, in.iItem) || in.iSubItem < 0) return FALSE;
    ListItem& it = l.items[static_cast<std::size_t>(in.iItem)];
    if (in.mask & LVIF_TEXT) setSubText(it, in.iSubItem, in.pszText);
    // A sub-item has a text and nothing else, so the other fields are taken from a call for
    // sub-item 0 alone.
    if (in.iSubItem == 0) {
        if (in.mask & LVIF_IMAGE) it.image = in.iImage;
        if (in.mask & LVIF_PARAM) it.lParam = in.lParam;
        if (in.mask & LVIF_STATE) it.state = (it.state & ~in.stateMask) | (in.state & in.stateMask);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

void setState(HWND hwnd, List& l, int item, UINT state, UINT mask)
{
    // Bits outside the mask survive: selected and focused (3) with state 0 and mask 1 leaves
    // selected (2). Item -1 applies this to all rows.
    const auto apply = [&](ListItem& it) { it.state = (it.state & ~mask) | (state & mask); };
    if (item == -1)
        for (ListItem& it : l.items) apply(it);
    else if (validItem(l, item))
        apply(l.items[static_cast<std::size_t>(item)]);
    InvalidateRect(hwnd, nullptr, TRUE);
}

int hitTest(HWND hwnd, const List& l, LVHITTESTINFO* info)
{
    if (!info) return -1;
    // The result is set to a miss first, so the early returns leave a consistent answer in `info`.
    info->flags = LVHT_NOWHERE;
    info->iItem = -1;
    info->iSubItem = 0;
    const int hh = headerHeight(hwnd, l), h = itemHeight(hwnd, l);
    if (info->pt.y < hh || info->pt.x < 0 || info->pt.x >= totalWidth(l)) return -1;
    // Counts rows from the top one shown. A point below the last row gives a number past the end,
    // which itemParts then rejects.
    const int item = l.top + (info->pt.y - hh) / h;
    ItemParts parts;
    if (!itemParts(hwnd, l, item, &parts)) return -1;
    const POINT p = info->pt;
    for (int c = 0; c < columnCount(l); ++c) {
        int left = 0, right = 0;
        // Looks the column up by its edges, so it is right for reordered columns too. It is filled
        // in even when the point beside the label turns out not to count as the item.
        if (columnSpan(l, c, &left, &right) && p.x >= left && p.x < right) info->iSubItem = c;
    }
    if (PtInRect(&parts.state, p)) info->flags = LVHT_ONITEMSTATEICON;
    else if (PtInRect(&parts.icon, p)) info->flags = LVHT_ONITEMICON;
    else if (PtInRect(&parts.label, p)) info->flags = LVHT_ONITEMLABEL;
    // Beside column 0 only a full row (or an owner-drawn row) is the item's.
    else if ((l.exStyle & LVS_EX_FULLROWSELECT) || (styleOf(hwnd) & LVS_OWNERDRAWFIXED)) info->flags = LVHT_ONITEMLABEL;
    else return -1;
    info->iItem = item;
    return item;
}

// Sets a width in pixels or one fitted to the contents. The column must exist;
// setColumnWidthMessage checks this for the message. The fitted width takes the widest text of the
// column, and the title as well for LVSCW_AUTOSIZE_USEHEADER.
void setColumnWidth(HWND hwnd, List& l, int column, int width)
{
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        int widest = 0;
        for (const ListItem& it : l.items) widest = std::max(widest, textWidth(hwnd, l, subText(it, column)));
        if (width == LVSCW_AUTOSIZE_USEHEADER) {
            char text[256] = {};
            HDITEM hi;
            hi.mask = HDI_TEXT;
            hi.pszText = text;
            hi.cchTextMax = sizeof text;
            SendMessage(l.header, HDM_GETITEM, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&hi));
            widest = std::max(widest, textWidth(hwnd, l, text));
        }
        // The 12 pixels match the inset of 6 on both sides that paintRow gives the texts of the
        // later columns: a widest text of 80 makes 92.
        width = widest + 12;
        ItemParts parts;
        int left = 0, right = 0;
        // Column 0 also needs the room its state image and icon take before the label. With no
        // rows there are no such parts to measure.
        if (column == 0 && !l.items.empty() && itemParts(hwnd, l, 0, &parts) && columnSpan(l, 0, &left, &right))
            width += parts.label.left - left;
    }
    HDITEM hi;
    hi.mask = HDI_WIDTH;
    // Reached with a fitted width or with the caller's own, where a negative value becomes 0.
    hi.cxy = std::max(0, width);
    SendMessage(l.header, HDM_SETITEM, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&hi));
}

// Skips empty rectangles before making a brush, so hidden columns cost nothing. The brush lives
// for this one call.
void fill(HDC dc, const RECT& r, COLORREF color)
{
    if (r.right <= r.left || r.bottom <= r.top) return;
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void drawCell(HDC dc, const std::string& text, RECT r, int fmt)
{
    if (text.empty() || r.right <= r.left) return;
    const UINT align = (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? DT_RIGHT
                       : (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
    // No prefix handling keeps an ampersand as a character, and text too long for the cell ends in
    // an ellipsis.
    DrawText(dc, text.c_str(), -1, &r, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// The header's alignment values are the same numbers as the list view's, so drawCell can compare
// the result with LVCFMT_RIGHT and LVCFMT_CENTER.
int columnFormat(const List& l, int column)
{
    HDITEM hi;
    hi.mask = HDI_FORMAT;
    SendMessage(l.header, HDM_GETITEM, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&hi));
    return hi.fmt & HDF_JUSTIFYMASK;
}

// The list's own drawing of one row, with the custom-draw stages.
void paintRow(HWND hwnd, List& l, HDC dc, int item, bool notifyItem)
{
    ItemParts parts;
    if (!itemParts(hwnd, l, item, &parts)) return;
    // The reference is used across the notifications below, so a custom-draw handler must not
    // insert or delete rows.
    const ListItem& it = l.items[static_cast<std::size_t>(item)];
    const bool focused = GetFocus() == hwnd;
    // Without the focus the selection is drawn just with LVS_SHOWSELALWAYS. The state passed to
    // the parent below says selected in either case.
    const bool selected = (it.state & LVIS_SELECTED) && (focused || (styleOf(hwnd) & LVS_SHOWSELALWAYS));
    NMLVCUSTOMDRAW cd;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = parts.bounds;
    cd.nmcd.dwItemSpec = static_cast<std::uintptr_t>(item);
    cd.nmcd.uItemState = ((it.state & LVIS_SELECTED) ? CDIS_SELECTED : 0) |
                         ((it.state & LVIS_FOCUSED) && focused ? CDIS_FOCUS : 0) | (l.hot == item ? CDIS_HOT : 0);
    cd.nmcd.lItemlParam = it.lParam;
    LRESULT itemResult = CDRF_DODEFAULT;
    // The row stage comes before any drawing. The answer can skip the row altogether, its later
    // stages included, or ask for the sub-item and after-paint stages.
    if (notifyItem) {
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        itemResult = sendNotify(hwnd, cd.nmcd.hdr, NM_CUSTOMDRAW);
        if (itemResult & CDRF_SKIPDEFAULT) return;
    }
    const COLORREF selColour = GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    const bool fullRow = (l.exStyle & LVS_EX_FULLROWSELECT) != 0;
    // Goes by the shown order, but `column` stays the column's number, which picks its text and
    // marks column 0 as the one with the images.
    for (int column : displayOrder(l)) {
        int left = 0, right = 0;
        if (!columnSpan(l, column, &left, &right)) continue;
        cd.iSubItem = column;
        // Set afresh for each column, so colours a handler gives one cell do not carry over to the
        // next. The drawing below reads them back after the notification.
        cd.clrText = GetSysColor(COLOR_WINDOWTEXT);
        cd.clrTextBk = l.background;
        cd.nmcd.rc = RECT{left, parts.bounds.top, right, parts.bounds.bottom};
        LRESULT subResult = CDRF_DODEFAULT;
        if (itemResult & CDRF_NOTIFYSUBITEMDRAW) {
            cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
            subResult = sendNotify(hwnd, cd.nmcd.hdr, NM_CUSTOMDRAW);
        }
        if (!(subResult & CDRF_SKIPDEFAULT)) {
            RECT cell{left, parts.bounds.top, right, parts.bounds.bottom};
            RECT text = cell;
            if (column == 0) {
                // The strip behind the state image and icon gets the list's background and not the
                // highlight, and must be filled before the images are drawn on it.
                fill(dc, RECT{left, cell.top, parts.label.left, cell.bottom}, l.background);
                // State images count from 1, with 0 for none: a checked row holds 2 and draws
                // image 1 of the list.
                const int stateImage = static_cast<int>((it.state & LVIS_STATEIMAGEMASK) >> 12);
                int cx = 0, cy = 0;
                if (stateImage > 0 && ImageList_GetIconSize(stateList(l), &cx, &cy))
                    ImageList_DrawEx(stateList(l), stateImage - 1, dc, parts.state.left + kStateMargin,
                                     cell.top + (cell.bottom - cell.top - cy) / 2, parts.state.right - parts.state.left - kStateMargin,
                                     0, CLR_NONE, CLR_DEFAULT, ILD_TRANSPARENT);
                if (ImageList_GetIconSize(l.small, &cx, &cy))
                    ImageList_DrawEx(l.small, it.image, dc, parts.icon.left, cell.top + (cell.bottom - cell.top - cy) / 2,
                                     parts.icon.right - parts.icon.left, 0, CLR_NONE, CLR_DEFAULT, ILD_TRANSPARENT);
                text = parts.label;
                text.right = right;
            }
            const bool highlight = selected && (column == 0 || fullRow);
            // In column 0 the fill starts at the label, since a fill of the whole cell would cover
            // the images just drawn.
            fill(dc, column == 0 ? text : cell, highlight ? selColour : cd.clrTextBk);
            SetBkMode(dc, TRANSPARENT);
            // The highlight text colour goes with the focused bar alone. On the grey bar of an
            // unfocused list the cell's own colour is used.
            SetTextColor(dc, highlight && focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : cd.clrText);
            InflateRect(&text, -(column == 0 ? 2 : 6), 0);
            drawCell(dc, subText(it, column), text, columnFormat(l, column));
        }
        // Asked for by the answer to this cell's own notification, and sent even if the default
        // drawing of the cell was skipped.
        if (subResult & CDRF_NOTIFYPOSTPAINT) {
            cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT | CDDS_SUBITEM;
            sendNotify(hwnd, cd.nmcd.hdr, NM_CUSTOMDRAW);
        }
    }
    // Drawn after all cells, which would otherwise paint over it. It frames the whole row or just
    // the label, as the highlight does.
    if ((it.state & LVIS_FOCUSED) && focused) {
        RECT f = fullRow ? parts.bounds : parts.label;
        DrawFocusRect(dc, &f);
    }
    if (itemResult & CDRF_NOTIFYPOSTPAINT) {
        cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
        cd.nmcd.rc = parts.bounds;
        sendNotify(hwnd, cd.nmcd.hdr, NM_CUSTOMDRAW);
    }
}

void paintList(HWND hwnd, List& l, HDC given)
{
    PAINTSTRUCT ps;
    // A DC in WM_PAINT's wParam is drawn on directly. Otherwise BeginPaint supplies one, and
    // EndPaint must follow to mark the window as painted.
    HDC dc = given ? given : BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    // Selected before the branch, so owner drawing finds the list's font in the DC as well.
    HGDIOBJ oldFont = SelectObject(dc, l.font ? l.font : GetStockObject(DEFAULT_GUI_FONT));
    const int count = static_cast<int>(l.items.size());
    const int h = itemHeight(hwnd, l);
    // Rounds up to include a row cut by the bottom edge: with a height of 200, a header of 21 and
    // rows of 17, (179 + 16) / 17 gives 11 rows, of which 10 are whole.
    const int end = std::min(count, l.top + (client.bottom - headerHeight(hwnd, l) + h - 1) / std::max(1, h));
    // With this style the parent draws each visible row from WM_DRAWITEM, and no custom-draw
    // notifications are sent.
    if (styleOf(hwnd) & LVS_OWNERDRAWFIXED) {
        const bool focused = GetFocus() == hwnd;
        for (int i = l.top; i < end; ++i) {
            ItemParts parts;
            itemParts(hwnd, l, i, &parts);
            const ListItem& it = l.items[static_cast<std::size_t>(i)];
            DRAWITEMSTRUCT dis;
            dis.CtlType = ODT_LISTVIEW;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = ((it.state & LVIS_SELECTED) ? ODS_SELECTED : 0) | ((it.state & LVIS_FOCUSED) && focused ? ODS_FOCUS : 0);
            dis.hwndItem = hwnd;
            dis.hDC = dc;
            dis.rcItem = parts.bounds;
            // The row's lParam, by which the parent finds its own data for the row.
            dis.itemData = static_cast<std::uintptr_t>(it.lParam);
            if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        }
    } else {
        NMLVCUSTOMDRAW cd;
        cd.nmcd.dwDrawStage = CDDS_PREPAINT;
        cd.nmcd.hdc = dc;
        cd.nmcd.rc = client;
        // The first stage covers the whole list. Its answer can skip all rows, and it decides
        // whether paintRow notifies for single rows and whether a last stage follows them.
        const LRESULT r = sendNotify(hwnd, cd.nmcd.hdr, NM_CUSTOMDRAW);
        if (!(r & CDRF_SKIPDEFAULT)) {
            for (int i = l.top; i < end; ++i) paintRow(hwnd, l, dc, i, (r & CDRF_NOTIFYITEMDRAW) != 0);
            if (r & CDRF_NOTIFYPOSTPAINT) {
                cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
                sendNotify(hwnd, cd.nmcd.hdr, NM_CUSTOMDRAW);
            }
        }
    }
    SelectObject(dc, oldFont);
    if (!given) EndPaint(hwnd, &ps);
}

// Rows wholly shown under the header.
int countPerPage(HWND hwnd, const List& l)
{
    RECT c;
    GetClientRect(hwnd, &c);
    // Rounds down, unlike the painting: 179 pixels for rows of 17 make 10. It is 0 when not even
    // one row fits, so callers that step by pages raise it to 1.
    return std::max(0, (c.bottom - headerHeight(hwnd, l)) / std::max(1, itemHeight(hwnd, l)));
}

// Keeps the top row in range and the vertical bar in step with the rows: it
// shows while they exceed the box.
void updateScrollBar(HWND hwnd, List& l)
{
    const int count = static_cast<int>(l.items.size());
    const int page = countPerPage(hwnd, l);
    // Call this after the number of rows, the height or the font has changed. The last page stays
    // filled: 25 rows with 10 to a page allow a top row of at most 15.
    l.top = std::clamp(l.top, 0, std::max(0, count - std::max(page, 1)));
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The system ends the scroll range at nMax - nPage + 1, here 24 - 10 + 1 = 15, the same limit
    // as the clamp above.
    si.nMax = std::max(0, count - 1);
    si.nPage = static_cast<UINT>(page);
    si.nPos = l.top;
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

// Takes any number, since updateScrollBar brings it into range; callers can pass -1 or the row
// count without checks. The comparison uses the clamped value, so scrolling on at either end does
// not redraw.
void scrollTo(HWND hwnd, List& l, int top)
{
    const int old = l.top;
    l.top = top;
    updateScrollBar(hwnd, l);
    if (l.top != old) InvalidateRect(hwnd, nullptr, TRUE);
}

// Moves as little as needed: a row above becomes the top one, a row below the last whole one. With
// top 0 and 10 to a page, item 12 scrolls to top 3. `partialOk` accepts the row just after the
// whole ones as visible.
BOOL ensureVisible(HWND hwnd, List& l, int item, bool partialOk)
{
    if (!validItem(l, item)) return FALSE;
    const int page = std::max(1, countPerPage(hwnd, l));
    if (item < l.top)
        scrollTo(hwnd, l, item);
    else if (item >= l.top + page && !(partialOk && item == l.top + page))
        scrollTo(hwnd, l, item - page + 1);
    return TRUE;
}

void vscroll(HWND hwnd, List& l, WORD code, int thumb)
{
    const int page = std::max(1, countPerPage(hwnd, l));
    switch (code) {
        case SB_LINEUP: scrollTo(hwnd, l, l.top - 1); break;
        case SB_LINEDOWN: scrollTo(hwnd, l, l.top + 1); break;
        case SB_PAGEUP: scrollTo(hwnd, l, l.top - page); break;
        case SB_PAGEDOWN: scrollTo(hwnd, l, l.top + page); break;
        case SB_TOP: scrollTo(hwnd, l, 0); break;
        // The count is past the last valid top row and is clamped to it.
        case SB_BOTTOM: scrollTo(hwnd, l, static_cast<int>(l.items.size())); break;
        case SB_THUMBTRACK:
        // The position comes from the message's high word, which holds 16 bits.
        case SB_THUMBPOSITION: scrollTo(hwnd, l, thumb); break;
        default: break;
    }
}

void clickAt(HWND hwnd, List& l, LPARAM lParam, bool dbl)
{
    SetFocus(hwnd);
    LVHITTESTINFO info;
    info.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const int item = hitTest(hwnd, l, &info);
    // A click on a check box toggles it and ends there: the selection stays and no click is
    // reported. Any state other than checked (2) becomes checked.
    if (item >= 0 && (info.flags & LVHT_ONITEMSTATEICON) && (l.exStyle & LVS_EX_CHECKBOXES)) {
        ListItem& it = l.items[static_cast<std::size_t>(item)];
        const UINT s = (it.state & LVIS_STATEIMAGEMASK) >> 12;
        it.state = (it.state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(s == 2 ? 1 : 2);
        InvalidateRect(hwnd, nullptr, TRUE);
        return;
    }
    // One row at most is selected after a click. A click beside the rows has item -1, which
    // matches none and so clears the selection.
    for (int i = 0; i < static_cast<int>(l.items.size()); ++i) {
        UINT& s = l.items[static_cast<std::size_t>(i)].state;
        s &= ~(LVIS_SELECTED | LVIS_FOCUSED);
        if (i == item) s |= LVIS_SELECTED | LVIS_FOCUSED;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    NMLISTVIEW nm;
    nm.iItem = item;
    nm.iSubItem = info.iSubItem;
    nm.ptAction = info.pt;
    // Sent last, so the parent's handler already sees the new selection. It is also sent for a
    // click beside the rows, with iItem -1.
    sendNotify(hwnd, nm.hdr, dbl ? NM_DBLCLK : NM_CLICK);
}

// LVM_SETITEMSTATE can focus several rows; the last of them counts. The result is -1 when there is
// none.
int focusedItem(const List& l)
{
    int at = -1;
    for (int i = 0; i < static_cast<int>(l.items.size()); ++i)
        if (l.items[static_cast<std::size_t>(i)].state & LVIS_FOCUSED) at = i;
    return at;
}

// Selects and focuses one row and scrolls it into view.
void selectOnly(HWND hwnd, List& l, int to)
{
    const int count = static_cast<int>(l.items.size());
    if (count == 0) return;
    // Lets keyDown pass a row before the first or after the last, which ends up at the nearest
    // end.
    to = std::clamp(to, 0, count - 1);
    for (int i = 0; i < count; ++i) {
        UINT& s = l.items[static_cast<std::size_t>(i)].state;
        s &= ~(LVIS_SELECTED | LVIS_FOCUSED);
        if (i == to) s |= LVIS_SELECTED | LVIS_FOCUSED;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    ensureVisible(hwnd, l, to, false);
}

// The arrow, page and home/end keys move the selection as a report list
// view does: a page key first goes to the last (first) row shown, then a
// page further.
void keyDown(HWND hwnd, List& l, WPARAM key)
{
    const int count = static_cast<int>(l.items.size());
    const int at = focusedItem(l);
    const int page = std::max(1, countPerPage(hwnd, l));
    // The last row wholly shown, which may lie past the end of a short list.
    const int bottom = l.top + page - 1;
    switch (key) {
        case VK_UP: selectOnly(hwnd, l, at < 0 ? 0 : at - 1); break;
        case VK_DOWN: selectOnly(hwnd, l, at < 0 ? 0 : at + 1); break;
        // A page step is one row less than the page, so one row stays in sight. With 10 to a page,
        // Page Down from row 3 goes to 9 and then to 18, which scrolls the top row to 9; Page Up
        // goes back to 9 and then to 0.
        case VK_PRIOR: selectOnly(hwnd, l, at > l.top ? l.top : at - (page - 1)); break;
        case VK_NEXT: selectOnly(hwnd, l, at >= 0 && at < bottom ? std::min(bottom, count - 1) : at + (page - 1)); break;
        case VK_HOME: selectOnly(hwnd, l, 0); break;
        case VK_END: selectOnly(hwnd, l, count - 1); break;
        default: break;
    }
}

LRESULT headerNotify(HWND hwnd, List& l, const NMHDR* hdr)
{
    // Notifications from other windows are ignored, since the cast below holds for those of the
    // header alone.
    if (!hdr || hdr->hwndFrom != l.header) return 0;
    const auto* nm = reinterpret_cast<const NMHEADER*>(hdr);
    switch (hdr->code) {
        case HDN_ITEMCLICKA:
        case HDN_ITEMCLICKW:
            // Tells the parent which column was clicked. The list itself does not sort.
            if (!(styleOf(hwnd) & LVS_NOSORTHEADER)) {
                NMLISTVIEW lv;
                lv.iSubItem = nm->iItem;
                sendNotify(hwnd, lv.hdr, LVN_COLUMNCLICK);
            }
            return 0;
        case HDN_DIVIDERDBLCLICKA:
        case HDN_DIVIDERDBLCLICKW: setColumnWidth(hwnd, l, nm->iItem, LVSCW_AUTOSIZE); return 0;
        case HDN_ITEMCHANGEDA:
        case HDN_ITEMCHANGEDW:
        case HDN_ENDTRACKA:
        case HDN_ENDTRACKW:
        // The cells take their places from the header, so a changed width or order moves them all.
        // Answering 0 to the end of a drag lets the header put the column in its new place.
        case HDN_ENDDRAG: InvalidateRect(hwnd, nullptr, TRUE); return 0;
        default: return 0;
    }
}

// Handlers of listProc, one a message (or a pair that shares its work).

// At WM_NCDESTROY: the check box images the list made go with it.
void dropChecks(List& l)
{
    // Image lists that were set by message are left to the caller.
    if (l.checks) ImageList_Destroy(l.checks);
}

LRESULT onCreate(HWND hwnd, List& l)
{
    RECT c;
    GetClientRect(hwnd, &c);
    l.header = CreateWindowEx(0, WC_HEADER, "", WS_CHILD | WS_VISIBLE | HDS_BUTTONS, 0, 0, c.right,
                              headerHeight(hwnd, l), hwnd, nullptr, nullptr, nullptr);
    // Answering -1 to WM_CREATE makes the creation of the list fail, so a list view does not go on
    // without its header.
    return l.header ? 0 : -1;
}

LRESULT onSize(HWND hwnd, List& l, LPARAM lParam)
{
    if (l.header) MoveWindow(l.header, 0, 0, LOWORD(lParam), headerHeight(hwnd, l), TRUE);
    // A new height changes the number of rows to a page, and with it the range of the top row.
    updateScrollBar(hwnd, l);
    return 0;
}

LRESULT onMouseWheel(HWND hwnd, List& l, WPARAM wParam)
{
    // Three rows a notch, as the desktop's default.
    const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
    // A positive delta turns towards the first row: 240 is two notches and goes six rows up.
    scrollTo(hwnd, l, l.top - 3 * notches);
    return 0;
}

LRESULT onSetFont(HWND hwnd, List& l, WPARAM wParam, LPARAM lParam)
{
    l.font = reinterpret_cast<HFONT>(wParam);
    if (l.header) SendMessage(l.header, WM_SETFONT, wParam, lParam);
    // Row height depends on the font, so the page size has to be worked out again.
    updateScrollBar(hwnd, l);
    if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
}

// Fills the whole client area, so the space beside and below the rows has the list's colour too.
LRESULT onEraseBkgnd(HWND hwnd, const List& l, WPARAM wParam)
{
    RECT c;
    GetClientRect(hwnd, &c);
    fill(reinterpret_cast<HDC>(wParam), c, l.background);
    return 1;
}

LRESULT onMouseMove(HWND hwnd, List& l, LPARAM lParam)
{
    if (l.exStyle & (LVS_EX_ONECLICKACTIVATE | LVS_EX_TWOCLICKACTIVATE)) {
        LVHITTESTINFO info;
        info.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const int hot = hitTest(hwnd, l, &info);
        // Redraws when the hot row changes and not at each movement of the mouse.
        if (hot != l.hot) {
            l.hot = hot;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
    }
    return 0;
}

LRESULT setBkColor(HWND hwnd, List& l, LPARAM lParam)
{
    l.background = static_cast<COLORREF>(lParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

LRESULT getImageList(List& l, WPARAM wParam)
{
    // For the state images this gives the list in use, which may be the check box images made
    // here.
    return reinterpret_cast<LRESULT>(wParam == LVSIL_SMALL ? l.small : wParam == LVSIL_STATE ? stateList(l) : l.normal);
}

LRESULT setImageList(HWND hwnd, List& l, WPARAM wParam, LPARAM lParam)
{
    HIMAGELIST* slot = wParam == LVSIL_SMALL ? &l.small : wParam == LVSIL_STATE ? &l.state : &l.normal;
    // Read before the slot is overwritten, since the previous list is the answer.
    HIMAGELIST old = wParam == LVSIL_STATE ? stateList(l) : *slot;
    *slot = reinterpret_cast<HIMAGELIST>(lParam);
    // The header shows the small images too.
    if (wParam == LVSIL_SMALL && l.header) SendMessage(l.header, HDM_SETIMAGELIST, 0, lParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    return reinterpret_cast<LRESULT>(old);
}

// Adds a row; its sub-item texts have to follow by LVM_SETITEM or LVM_SETITEMTEXT. An index beyond
// the end appends, and the answer is the position really taken.
LRESULT insertItem(HWND hwnd, List& l, const LVITEM* in)
{
    if (!in || in->iSubItem != 0 || in->iItem < 0) return -1;
    const int at = std::min(in->iItem, static_cast<int>(l.items.size()));
    ListItem it;
    if (in->mask & LVIF_TEXT) setSubText(it, 0, in->pszText);
    if (in->mask & LVIF_IMAGE) it.image = in->iImage;
    if (in->mask & LVIF_PARAM) it.lParam = in->lParam;
    if (in->mask & LVIF_STATE) it.state = in->state & in->stateMask;
    // While check boxes are on, a new row without a state image starts unchecked, as existing rows
    // do when the style is switched on.
    if ((l.exStyle & LVS_EX_CHECKBOXES) && !(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
    l.items.insert(l.items.begin() + at, it);
    updateScrollBar(hwnd, l);
    InvalidateRect(hwnd, nullptr, TRUE);
    return at;
}

LRESULT deleteItem(HWND hwnd, List& l, int item)
{
    if (!validItem(l, item)) return FALSE;
    // The rows after it move up by one, so item numbers a caller holds beyond `item` are out of
    // date.
    l.items.erase(l.items.begin() + item);
    if (l.hot >= static_cast<int>(l.items.size())) l.hot = -1;
    // Removing rows can leave the top row too far down; this brings it back into range.
    updateScrollBar(hwnd, l);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

LRESULT deleteAllItems(HWND hwnd, List& l)
{
    l.items.clear();
    l.hot = -1;
    l.top = 0;
    updateScrollBar(hwnd, l);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

LRESULT getNextItem(const List& l, int item, LPARAM lParam)
{
    const UINT want = static_cast<UINT>(lParam) & (LVNI_SELECTED | LVNI_FOCUSED);
    // The search starts after `item`, or at row 0 for a negative one, so a caller lists the
    // selected rows by passing each answer back in until it gets -1.
    for (int i = item < 0 ? 0 : item + 1; i < static_cast<int>(l.items.size()); ++i) {
        const UINT s = l.items[static_cast<std::size_t>(i)].state;
        // A row must have all the flags asked for. With neither asked, the next row matches.
        if (((want & LVNI_SELECTED) == 0 || (s & LVIS_SELECTED)) && ((want & LVNI_FOCUSED) == 0 || (s & LVIS_FOCUSED)))
            return i;
    }
    return -1;
}

// LVM_GETITEMRECT and LVM_GETSUBITEMRECT.
LRESULT getItemRect(HWND hwnd, const List& l, UINT message, int item, RECT* r)
{
    ItemParts parts;
    if (!r || !itemParts(hwnd, l, item, &parts)) return FALSE;
    // The rectangle carries the request in: `left` says which part and `top`, for the sub-item
    // message, which column. Both must be read before the result overwrites them.
    const int sub = message == LVM_GETSUBITEMRECT ? r->top : 0;
    const int code = r->left;
    if (sub > 0) {
        int left = 0, right = 0;
        if (!columnSpan(l, sub, &left, &right)) return FALSE;
        *r = RECT{left, parts.bounds.top, code == LVIR_ICON ? left : right, parts.bounds.bottom};
        return TRUE;
    }
    switch (code) {
        case LVIR_BOUNDS: *r = parts.bounds; return TRUE;
        case LVIR_ICON: *r = parts.icon; return TRUE;
        case LVIR_LABEL: *r = parts.label; return TRUE;
        case LVIR_SELECTBOUNDS: UnionRect(r, &parts.icon, &parts.label); return TRUE;
        default: return FALSE;
    }
}

LRESULT getColumn(const List& l, WPARAM wParam, LVCOLUMN* c)
{
    const int item = static_cast<int>(wParam);
    if (!c || item < 0 || item >= columnCount(l)) return FALSE;
    HDITEM hi;
    hi.mask = HDI_FORMAT | HDI_WIDTH | HDI_ORDER | HDI_IMAGE | ((c->mask & LVCF_TEXT) ? HDI_TEXT : 0);
    // The header writes the title straight into the caller's buffer and is told its size.
    hi.pszText = c->pszText;
    hi.cchTextMax = c->cchTextMax;
    SendMessage(l.header, HDM_GETITEM, wParam, reinterpret_cast<LPARAM>(&hi));
    if (c->mask & LVCF_FMT) c->fmt = hi.fmt & LVCFMT_JUSTIFYMASK;
    if (c->mask & LVCF_WIDTH) c->cx = hi.cxy;
    if (c->mask & LVCF_SUBITEM) c->iSubItem = item;
    if (c->mask & LVCF_ORDER) c->iOrder = hi.iOrder;
    return TRUE;
}

// LVM_SETCOLUMN and LVM_INSERTCOLUMN.
LRESULT setColumn(HWND hwnd, List& l, UINT message, WPARAM wParam, const LVCOLUMN* c)
{
    const int item = static_cast<int>(wParam);
    if (!c || item < 0) return message == LVM_INSERTCOLUMN ? -1 : FALSE;
    HDITEM hi;
    // Translates the fields the caller marked as valid into the header's terms; unmarked fields
    // are left out of the header's mask, so changing a column keeps them.
    if (c->mask & LVCF_FMT) hi.mask |= HDI_FORMAT, hi.fmt = HDF_STRING | (c->fmt & LVCFMT_JUSTIFYMASK);
    if (c->mask & LVCF_WIDTH) hi.mask |= HDI_WIDTH, hi.cxy = c->cx;
    if (c->mask & LVCF_TEXT) hi.mask |= HDI_TEXT, hi.pszText = c->pszText;
    if (c->mask & LVCF_ORDER) hi.mask |= HDI_ORDER, hi.iOrder = c->iOrder;
    if (message == LVM_SETCOLUMN) {
        if (item >= columnCount(l)) return FALSE;
        return SendMessage(l.header, HDM_SETITEM, wParam, reinterpret_cast<LPARAM>(&hi));
    }
    // A new column needs a format even if the caller gave none, or the header would not take its
    // text as a string.
    if (!(hi.mask & HDI_FORMAT)) hi.mask |= HDI_FORMAT, hi.fmt = HDF_STRING;
    const LRESULT at = SendMessage(l.header, HDM_INSERTITEM, wParam, reinterpret_cast<LPARAM>(&hi));
    // Sub-item texts follow their columns.
    for (ListItem& it : l.items)
        if (at >= 1 && at < static_cast<LRESULT>(it.texts.size()))
            it.texts.insert(it.texts.begin() + at, std::string());
    InvalidateRect(hwnd, nullptr, TRUE);
    return at;
}

LRESULT deleteColumn(HWND hwnd, List& l, WPARAM wParam)
{
    const int item = static_cast<int>(wParam);
    if (item < 0 || item >= columnCount(l)) return FALSE;
    SendMessage(l.header, HDM_DELETEITEM, wParam, 0);
    for (ListItem& it : l.items)
        if (item < static_cast<int>(it.texts.size())) it.texts.erase(it.texts.begin() + item);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

LRESULT getColumnWidth(const List& l, int item)
{
    int left = 0, right = 0;
    return columnSpan(l, item, &left, &right) ? right - left : 0;
}

LRESULT setColumnWidthMessage(HWND hwnd, List& l, int item, LPARAM lParam)
{
    // The fitted widths are negative constants and pass through lParam with the plain ones.
    if (item < 0 || item >= columnCount(l)) return FALSE;
    setColumnWidth(hwnd, l, item, static_cast<int>(lParam));
    return TRUE;
}

LRESULT scrollRows(HWND hwnd, List& l, LPARAM lParam)
{
    // Whole rows only, the nearest to `dy` pixels.
    const int h = std::max(1, itemHeight(hwnd, l));
    const int dy = static_cast<int>(lParam);
    // Half a row is added away from zero because the division cuts towards zero. With rows of 17,
    // 25 pixels make 33 / 17 = 1 row and 26 make 2; -26 makes -2.
    const int rows = (dy >= 0 ? dy + h / 2 : dy - h / 2) / h;
    scrollTo(hwnd, l, l.top + rows);
    return TRUE;
}

LRESULT setItemState(HWND hwnd, List& l, int item, LPARAM lParam)
{
    // Item -1 is allowed here and stands for all rows.
    if (!lParam || (item != -1 && !validItem(l, item))) return FALSE;
    setState(hwnd, l, item, reinterpret_cast<const LVITEM*>(lParam)->state,
             reinterpret_cast<const LVITEM*>(lParam)->stateMask);
    return TRUE;
}

LRESULT getItemState(const List& l, int item, LPARAM lParam)
{
    return validItem(l, item) ? l.items[static_cast<std::size_t>(item)].state & static_cast<UINT>(lParam) : 0;
}

LRESULT getItemText(const List& l, int item, LVITEM* in)
{
    if (!in || !validItem(l, item) || !in->pszText || in->cchTextMax <= 0) return 0;
    const std::string& text = subText(l.items[static_cast<std::size_t>(item)], in->iSubItem);
    copyText(text, in->pszText, in->cchTextMax);
    // The length after cutting to the buffer, without the terminator.
    return static_cast<LRESULT>(std::strlen(in->pszText));
}

LRESULT setItemText(HWND hwnd, List& l, int item, const LVITEM* in)
{
    if (!in || !validItem(l, item) || in->iSubItem < 0) return FALSE;
    setSubText(l.items[static_cast<std::size_t>(item)], in->iSubItem, in->pszText);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

LRESULT setExtendedStyle(HWND hwnd, List& l, WPARAM wParam, LPARAM lParam)
{
    const DWORD old = l.exStyle;
    // wParam is the mask and lParam the new bits; the answer is the style from before.
    applyExStyle(hwnd, l, static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
    return static_cast<LRESULT>(old);
}

LRESULT setColumnOrder(HWND hwnd, const List& l, WPARAM wParam, LPARAM lParam)
{
    // The order is kept by the header alone, so the list has nothing to store and just redraws.
    const LRESULT ok = SendMessage(l.header, HDM_SETORDERARRAY, wParam, lParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    return ok;
}

LRESULT setHotItem(HWND hwnd, List& l, int item)
{
    const int old = l.hot;
    // An item that does not exist clears the hot row.
    l.hot = validItem(l, item) ? item : -1;
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

LRESULT invalidate(HWND hwnd, LRESULT result)
{
    InvalidateRect(hwnd, nullptr, TRUE);
    return result;
}

// Looks up the window's state and passes the message on to one handler. controlStateFor also gets
// dropChecks, which frees the list's own images when the window goes. Without state the default
// procedure answers.
LRESULT listProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    List* found = nullptr;
    if (controlStateFor(lists(), hwnd, message, &found, &dropChecks) || !found)
        return DefWindowProc(hwnd, message, wParam, lParam);
    List& l = *found;
    const int item = static_cast<int>(wParam);
    switch (message) {
        case WM_CREATE: return onCreate(hwnd, l);
        // The header asks its parent which form of notifications to send; this chooses ANSI.
        // headerNotify accepts both forms.
        case WM_NOTIFYFORMAT: return NFR_ANSI;
        case WM_NOTIFY: return headerNotify(hwnd, l, reinterpret_cast<const NMHDR*>(lParam));
        case WM_SIZE: return onSize(hwnd, l, lParam);
        case WM_VSCROLL: vscroll(hwnd, l, LOWORD(wParam), HIWORD(wParam)); return 0;
        case WM_MOUSEWHEEL: return onMouseWheel(hwnd, l, wParam);
        case WM_SETFONT: return onSetFont(hwnd, l, wParam, lParam);
        case WM_GETFONT: return reinterpret_cast<LRESULT>(l.font);
        case WM_ERASEBKGND: return onEraseBkgnd(hwnd, l, wParam);
        case WM_PAINT: paintList(hwnd, l, reinterpret_cast<HDC>(wParam)); return 0;
        case WM_SETFOCUS:
        // The colour of the selection and the focus frame depend on the focus, so the rows are
        // drawn again.
        case WM_KILLFOCUS: return invalidate(hwnd, 0);
        // Keeps the arrow keys for keyDown; a dialog would otherwise move the focus with them.
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_LBUTTONDOWN: clickAt(hwnd, l, lParam, false); return 0;
        case WM_LBUTTONDBLCLK: clickAt(hwnd, l, lParam, true); return 0;
        case WM_MOUSEMOVE: return onMouseMove(hwnd, l, lParam);
        case WM_KEYDOWN: keyDown(hwnd, l, wParam); return 0;
        case LVM_GETBKCOLOR: return static_cast<LRESULT>(l.background);
        case LVM_SETBKCOLOR: return setBkColor(hwnd, l, lParam);
        case LVM_GETIMAGELIST: return getImageList(l, wParam);
        case LVM_SETIMAGELIST: return setImageList(hwnd, l, wParam, lParam);
        case LVM_GETITEMCOUNT: return static_cast<LRESULT>(l.items.size());
        case LVM_GETITEM: return getItem(l, reinterpret_cast<LVITEM*>(lParam));
        case LVM_SETITEM: return lParam ? setItem(hwnd, l, *reinterpret_cast<const LVITEM*>(lParam)) : FALSE;
        case LVM_INSERTITEM: return insertItem(hwnd, l, reinterpret_cast<const LVITEM*>(lParam));
        case LVM_DELETEITEM: return deleteItem(hwnd, l, item);
        case LVM_DELETEALLITEMS: return deleteAllItems(hwnd, l);
        case LVM_GETNEXTITEM: return getNextItem(l, item, lParam);
        case LVM_GETITEMRECT:
        case LVM_GETSUBITEMRECT: return getItemRect(hwnd, l, message, item, reinterpret_cast<RECT*>(lParam));
        case LVM_GETSTRINGWIDTH: return lParam ? textWidth(hwnd, l, reinterpret_cast<const char*>(lParam)) : 0;
        case LVM_HITTEST: return hitTest(hwnd, l, reinterpret_cast<LVHITTESTINFO*>(lParam));
        case LVM_REDRAWITEMS: return invalidate(hwnd, TRUE);
        case LVM_GETCOLUMN: return getColumn(l, wParam, reinterpret_cast<LVCOLUMN*>(lParam));
        case LVM_SETCOLUMN:
        case LVM_INSERTCOLUMN: return setColumn(hwnd, l, message, wParam, reinterpret_cast<const LVCOLUMN*>(lParam));
        case LVM_DELETECOLUMN: return deleteColumn(hwnd, l, wParam);
        case LVM_GETCOLUMNWIDTH: return getColumnWidth(l, item);
        case LVM_SETCOLUMNWIDTH: return setColumnWidthMessage(hwnd, l, item, lParam);
        case LVM_GETHEADER: return reinterpret_cast<LRESULT>(l.header);
        case LVM_GETTOPINDEX: return l.top;
        case LVM_GETCOUNTPERPAGE: return countPerPage(hwnd, l);
        case LVM_ENSUREVISIBLE: return ensureVisible(hwnd, l, item, lParam != 0);
        case LVM_SCROLL: return scrollRows(hwnd, l, lParam);
        case LVM_SETITEMSTATE: return setItemState(hwnd, l, item, lParam);
        case LVM_GETITEMSTATE: return getItemState(l, item, lParam);
        case LVM_GETITEMTEXT: return getItemText(l, item, reinterpret_cast<LVITEM*>(lParam));
        case LVM_SETITEMTEXT: return setItemText(hwnd, l, item, reinterpret_cast<const LVITEM*>(lParam));
        case LVM_SETEXTENDEDLISTVIEWSTYLE: return setExtendedStyle(hwnd, l, wParam, lParam);
        case LVM_GETEXTENDEDLISTVIEWSTYLE: return static_cast<LRESULT>(l.exStyle);
        case LVM_SETCOLUMNORDERARRAY: return setColumnOrder(hwnd, l, wParam, lParam);
        case LVM_GETCOLUMNORDERARRAY: return SendMessage(l.header, HDM_GETORDERARRAY, wParam, lParam);
        case LVM_GETHOTITEM: return l.hot;
        case LVM_SETHOTITEM: return setHotItem(hwnd, l, item);
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace
}  // namespace listview

void registerListViewClass()
{
    using namespace win;
    WNDCLASSEX cls;
    // The double-click style is needed for WM_LBUTTONDBLCLK to arrive at all, and the global one
    // lets other modules create the class by name.
    cls.style = CS_GLOBALCLASS | CS_DBLCLKS;
    cls.lpfnWndProc = &listview::listProc;
    cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
    cls.lpszClassName = WC_LISTVIEW;
    RegisterClassEx(&cls);
}

}  // namespace detail
}  // namespace mfc
