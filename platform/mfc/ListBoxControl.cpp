// The "LISTBOX" control.
#include <QFontMetrics>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/mfc/detail/ControlSupport.h"

namespace mfc {
namespace detail {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

// State of one list box. An item pairs its text with the caller's item data; `selected` is -1 when
// no row is chosen, `top` is the first row drawn, and `font` is the handle from WM_SETFONT, kept
// without taking ownership.
struct ListBox {
    std::vector<std::pair<std::string, LPARAM>> items;
    int selected = -1;
    int top = 0;
    HFONT font = nullptr;
};

std::map<HWND, ListBox>& listBoxes()
{
    // Not freed, so the map outlives static destruction at exit.
    static auto* m = new std::map<HWND, ListBox>;
    return *m;
}

// Painting, hit testing and LB_GETITEMRECT all take the row height from here, which keeps clicks
// and drawn rows in agreement.
int itemHeight(const ListBox& l)
{
    return QFontMetrics(qtFont(l.font)).height();
}

// The one place where a user's or a program's choice changes the selection. Choosing the current
// row again does nothing, not even a notification. `notify` is true for mouse and keyboard and
// false for LB_SETCURSEL, so a parent hears of the user's changes and not of its own.
void selectItem(HWND hwnd, ListBox& l, int index, bool notify)
{
    if (index == l.selected) return;
    l.selected = index;
    InvalidateRect(hwnd, nullptr, TRUE);
    // Sent after the index is stored, so a parent that asks for LB_GETCURSEL in its handler gets
    // the new row.
    if (notify && (controlStyleOf(hwnd) & LBS_NOTIFY)) notifyParent(hwnd, LBN_SELCHANGE);
}

// Handlers of listBoxProc, one a message (or a pair that shares its work).
namespace listbox {

int countOf(const ListBox& l) { return static_cast<int>(l.items.size()); }

bool validIndex(const ListBox& l, int index) { return index >= 0 && index < countOf(l); }

const std::string& textOf(const ListBox& l, int index) { return l.items[static_cast<std::size_t>(index)].first; }

// LB_ADDSTRING and LB_INSERTSTRING.
LRESULT addString(HWND hwnd, ListBox& l, UINT message, int index, LPARAM lParam)
{
    // Without LBS_SORT an added string goes to the end. Inserting ignores the sort style: index -1
    // means the end, an index equal to the count also appends, and a greater one is an error.
    const int count = countOf(l);
    const std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    int at = count;
    if (message == LB_ADDSTRING && (controlStyleOf(hwnd) & LBS_SORT)) {
        // Passes the items that compare equal, so equal strings keep their order of arrival: "b"
        // added to "a", "B", "c" lands at 2.
        at = 0;
        while (at < count && compareNoCase(textOf(l, at), text) <= 0) ++at;
    } else if (message == LB_INSERTSTRING && index >= 0) {
        if (index > count) return LB_ERR;
        at = index;
    }
    l.items.insert(l.items.begin() + at, {text, 0});
    // The selection stays on the same item, not the same number: with row 2 chosen, an insertion
    // at 1 makes it 3. No selection (-1) is below any position and stays.
    if (l.selected >= at) ++l.selected;
    InvalidateRect(hwnd, nullptr, TRUE);
    return at;
}

// Answers with the number of items left. Deleting the chosen row clears the selection; deleting
// one above it moves the index down by one so that it follows its item.
LRESULT deleteString(HWND hwnd, ListBox& l, int index)
{
    if (!validIndex(l, index)) return LB_ERR;
    l.items.erase(l.items.begin() + index);
    if (l.selected == index) l.selected = -1;
    else if (l.selected > index) --l.selected;
    InvalidateRect(hwnd, nullptr, TRUE);
    return countOf(l);
}

LRESULT resetContent(HWND hwnd, ListBox& l)
{
    l.items.clear();
    l.selected = -1;
    l.top = 0;
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
}

// Clearing with -1 succeeds and yet answers LB_ERR, as the message defines it. Other indexes out
// of range clear the selection too.
LRESULT setCurSel(HWND hwnd, ListBox& l, int index)
{
    if (index < -1 || index >= countOf(l)) {
        selectItem(hwnd, l, -1, false);
        return LB_ERR;
    }
    selectItem(hwnd, l, index, false);
    return index == -1 ? LB_ERR : index;
}

// The buffer's size is not passed with the message, so the caller must provide the length from
// LB_GETTEXTLEN plus one byte for the terminator.
LRESULT getText(const ListBox& l, int index, LPARAM lParam)
{
    if (!validIndex(l, index) || !lParam) return LB_ERR;
    std::strcpy(reinterpret_cast<char*>(lParam), textOf(l, index).c_str());
    return static_cast<LRESULT>(textOf(l, index).size());
}

LRESULT getTextLength(const ListBox& l, int index)
{
    return validIndex(l, index) ? static_cast<LRESULT>(textOf(l, index).size()) : LB_ERR;
}

// Item data of -1 cannot be told from the LB_ERR of a bad index.
LRESULT getItemData(const ListBox& l, int index)
{
    return validIndex(l, index) ? l.items[static_cast<std::size_t>(index)].second : LB_ERR;
}

LRESULT setItemData(ListBox& l, int index, LPARAM lParam)
{
    if (!validIndex(l, index)) return LB_ERR;
    l.items[static_cast<std::size_t>(index)].second = lParam;
    return 0;
}

// LB_FINDSTRING and LB_FINDSTRINGEXACT: from the item after `index` on, round.
LRESULT findString(const ListBox& l, UINT message, int index, LPARAM lParam)
{
    const int count = countOf(l);
    const std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    for (int k = 0; k < count; ++k) {
        // Starts behind `index` and wraps, so the item at `index` is tried last: with 3 items and
        // index 1 the order is 2, 0, 1. Index -1 starts at item 0.
        const int i = (index + 1 + k + count) % std::max(count, 1);
        const std::string& item = textOf(l, i);
        const bool match = message == LB_FINDSTRINGEXACT ? compareNoCase(item, text) == 0
                                                         : compareNoCase(item.substr(0, text.size()), text) == 0;
        if (match) return i;
    }
    return LB_ERR;
}

LRESULT setTopIndex(HWND hwnd, ListBox& l, int index)
{
    // Index 0 is accepted for an empty list as well.
    if (index < 0 || index >= std::max(countOf(l), 1)) return LB_ERR;
    l.top = index;
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
}

// The rectangle is relative to the scrolled view: with rows of 16, top 2 and index 5 it spans 48
// to 64. Rows above the top one get negative coordinates.
LRESULT getItemRect(HWND hwnd, const ListBox& l, int index, RECT* r)
{
    if (!r || !validIndex(l, index)) return LB_ERR;
    RECT c;
    GetClientRect(hwnd, &c);
    const int h = itemHeight(l);
    *r = RECT{0, (index - l.top) * h, c.right, (index - l.top + 1) * h};
    return 0;
}

LRESULT itemFromPoint(const ListBox& l, LPARAM lParam)
{
    const int count = countOf(l);
    const int i = l.top + GET_Y_LPARAM(lParam) / std::max(1, itemHeight(l));
    // Below the last row the low word holds the last index and the high word is 1, meaning
    // outside: 3 items give MAKELONG(2, 1).
    return i < count ? i : MAKELONG(static_cast<WORD>(std::max(count - 1, 0)), 1);
}

LRESULT onPaint(HWND hwnd, const ListBox& l)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    // Fills the whole client area, since WM_ERASEBKGND leaves the background to this method.
    FillRect(dc, &r, controlBrush(hwnd, dc, WM_CTLCOLORLISTBOX));
    HGDIOBJ old = SelectObject(dc, l.font ? l.font : GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    const int h = itemHeight(l);
    for (int i = l.top; i < countOf(l); ++i) {
        RECT item{0, (i - l.top) * h, r.right, (i - l.top + 1) * h};
        // A row cut by the bottom edge is still drawn; the first one wholly below it ends the
        // loop.
        if (item.top >= r.bottom) break;
        const bool sel = i == l.selected;
        if (sel) FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        // Indented after the highlight was filled, so the bar reaches the left edge and just the
        // text moves in.
        item.left += 2;
        const std::string& text = textOf(l, i);
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &item, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
    return 0;
}

// WM_LBUTTONDOWN and WM_LBUTTONDBLCLK.
LRESULT onClick(HWND hwnd, ListBox& l, UINT message, LPARAM lParam)
{
    SetFocus(hwnd);
    const int i = l.top + GET_Y_LPARAM(lParam) / std::max(1, itemHeight(l));
    // A click below the last row leaves the selection as it is.
    if (i < countOf(l)) selectItem(hwnd, l, i, true);
    if (message == WM_LBUTTONDBLCLK && (controlStyleOf(hwnd) & LBS_NOTIFY)) notifyParent(hwnd, LBN_DBLCLK);
    return 0;
}

LRESULT onKeyDown(HWND hwnd, ListBox& l, WPARAM wParam)
{
    const int count = countOf(l);
    int i = l.selected;
    // With no selection `i` is -1, so both Up and Down arrive at row 0.
    if (wParam == static_cast<WPARAM>(VK_UP)) i = std::max(0, i - 1);
    else if (wParam == static_cast<WPARAM>(VK_DOWN)) i = std::min(count - 1, i + 1);
    else if (wParam == static_cast<WPARAM>(VK_HOME)) i = 0;
    else if (wParam == static_cast<WPARAM>(VK_END)) i = count - 1;
    else return 0;
    // In an empty list Home would give 0 and End -1, neither of them a row.
    if (count > 0) selectItem(hwnd, l, i, true);
    return 0;
}

}  // namespace listbox
}  // namespace

// Finds the window's state and hands the message to its handler. When controlStateFor takes the
// message itself or yields no state, the default procedure gets it, so the handlers can rely on a
// valid `l`.
LRESULT listBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ListBox* found = nullptr;
    if (controlStateFor(listBoxes(), hwnd, message, &found) || !found)
        return DefWindowProc(hwnd, message, wParam, lParam);
    ListBox& l = *found;
    // Brings a wParam of -1 back to a signed -1, which several of the messages give a meaning of
    // its own.
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    switch (message) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING: return listbox::addString(hwnd, l, message, index, lParam);
        case LB_DELETESTRING: return listbox::deleteString(hwnd, l, index);
        case LB_RESETCONTENT: return listbox::resetContent(hwnd, l);
        case LB_GETCOUNT: return listbox::countOf(l);
        case LB_GETCURSEL: return l.selected;
        case LB_SETCURSEL: return listbox::setCurSel(hwnd, l, index);
        case LB_GETSEL: return listbox::validIndex(l, index) ? (l.selected == index ? 1 : 0) : LB_ERR;
        case LB_GETTEXT: return listbox::getText(l, index, lParam);
        case LB_GETTEXTLEN: return listbox::getTextLength(l, index);
        case LB_GETITEMDATA: return listbox::getItemData(l, index);
        case LB_SETITEMDATA: return listbox::setItemData(l, index, lParam);
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT: return listbox::findString(l, message, index, lParam);
        case LB_GETTOPINDEX: return l.top;
        case LB_SETTOPINDEX: return listbox::setTopIndex(hwnd, l, index);
        case LB_GETITEMHEIGHT: return itemHeight(l);
        case LB_GETITEMRECT: return listbox::getItemRect(hwnd, l, index, reinterpret_cast<RECT*>(lParam));
        case LB_ITEMFROMPOINT: return listbox::itemFromPoint(l, lParam);
        case WM_SETFONT: l.font = reinterpret_cast<HFONT>(wParam); return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(l.font);
        case WM_ERASEBKGND: return 1;
        // Without these codes a dialog would use the arrow keys to move the focus between
        // controls.
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_PAINT: return listbox::onPaint(hwnd, l);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: return listbox::onClick(hwnd, l, message, lParam);
        case WM_KEYDOWN: return listbox::onKeyDown(hwnd, l, wParam);
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace detail
}  // namespace mfc
