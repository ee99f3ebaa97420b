// The "COMBOBOX" control: the field, its items and the typed text.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/mfc/detail/ControlSupport.h"

namespace mfc {
namespace detail {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

struct ComboBox {
    std::vector<std::pair<std::string, LPARAM>> items;
    int selected = -1;
    HFONT font = nullptr;
};

constexpr int comboFieldHeight = 21;

std::map<HWND, ComboBox>& comboBoxes()
{
    static auto* m = new std::map<HWND, ComboBox>;
    return *m;
}

int comboCompare(const std::string& a, const std::string& b)
{
    return compareNoCase(a, b);
}

void paintComboBox(HWND hwnd, ComboBox& c)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    const bool enabled = IsWindowEnabled(hwnd);
    FillRect(dc, &r, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    const int arrowWidth = std::min<int>(17, (r.right - r.left) / 2);
    RECT arrow{r.right - 2 - arrowWidth, r.top + 2, r.right - 2, r.bottom - 2};
    FillRect(dc, &arrow, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &arrow, EDGE_RAISED, BF_RECT);
    const int cx = (arrow.left + arrow.right) / 2, cy = (arrow.top + arrow.bottom) / 2;
    POINT tri[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, tri, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    char text[256];
    GetWindowText(hwnd, text, sizeof text);
    HGDIOBJ oldFont = SelectObject(dc, c.font ? c.font : GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    RECT t{r.left + 3, r.top, arrow.left - 1, r.bottom};
    DrawText(dc, text, -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// Handlers of comboBoxProc, one a message (or a pair that shares its work).
namespace combo {

int countOf(const ComboBox& c) { return static_cast<int>(c.items.size()); }

bool validIndex(const ComboBox& c, WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < countOf(c); }

LRESULT onCreate(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The template's height includes the list; the window is the field.
    RECT r;
    GetWindowRect(hwnd, &r);
    if ((controlStyleOf(hwnd) & 0x3) != CBS_SIMPLE && r.bottom - r.top > comboFieldHeight)
        SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, comboFieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowScrollBar(hwnd, SB_VERT, FALSE);  // the list's, not the field's
    return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT onSetText(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    return r;
}

// CB_ADDSTRING and CB_INSERTSTRING.
LRESULT addString(HWND hwnd, ComboBox& c, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int count = countOf(c);
    const std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    int at = count;
    if (message == CB_INSERTSTRING) {
        if (static_cast<int>(wParam) >= 0 && static_cast<int>(wParam) <= count) at = static_cast<int>(wParam);
    } else if (controlStyleOf(hwnd) & CBS_SORT) {
        at = 0;
        while (at < count && comboCompare(c.items[static_cast<std::size_t>(at)].first, text) <= 0) ++at;
    }
    c.items.insert(c.items.begin() + at, {text, 0});
    if (c.selected >= at) ++c.selected;
    return at;
}

LRESULT deleteString(ComboBox& c, WPARAM wParam)
{
    if (!validIndex(c, wParam)) return CB_ERR;
    c.items.erase(c.items.begin() + static_cast<int>(wParam));
    if (c.selected == static_cast<int>(wParam)) c.selected = -1;
    else if (c.selected > static_cast<int>(wParam)) --c.selected;
    return countOf(c);
}

LRESULT resetContent(ComboBox& c)
{
    c.items.clear();
    c.selected = -1;
    return CB_OKAY;
}

LRESULT setCurSel(HWND hwnd, ComboBox& c, WPARAM wParam)
{
    if (!validIndex(c, wParam)) {
        c.selected = -1;
        return CB_ERR;
    }
    c.selected = static_cast<int>(wParam);
    SetWindowText(hwnd, c.items[wParam].first.c_str());
    return c.selected;
}

LRESULT getTextLength(const ComboBox& c, WPARAM wParam)
{
    return validIndex(c, wParam) ? static_cast<LRESULT>(c.items[wParam].first.size()) : CB_ERR;
}

LRESULT getText(const ComboBox& c, WPARAM wParam, LPARAM lParam)
{
    if (!validIndex(c, wParam)) return CB_ERR;
    if (lParam) std::strcpy(reinterpret_cast<char*>(lParam), c.items[wParam].first.c_str());
    return static_cast<LRESULT>(c.items[wParam].first.size());
}

LRESULT getItemData(const ComboBox& c, WPARAM wParam)
{
    return validIndex(c, wParam) ? c.items[wParam].second : CB_ERR;
}

LRESULT setItemData(ComboBox& c, WPARAM wParam, LPARAM lParam)
{
    if (!validIndex(c, wParam)) return CB_ERR;
    c.items[wParam].second = lParam;
    return CB_OKAY;
}

// From the item after `wParam` (-1: the first), wrapping; case-insensitive.
LRESULT findStringExact(const ComboBox& c, WPARAM wParam, LPARAM lParam)
{
    const int count = countOf(c);
    const std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    const int start = validIndex(c, wParam) ? static_cast<int>(wParam) + 1 : 0;
    for (int k = 0; k < count; ++k) {
        const int i = (start + k) % count;
        if (comboCompare(c.items[static_cast<std::size_t>(i)].first, text) == 0) return i;
    }
    return CB_ERR;
}

// Typing into the field of an editable combo box: a backspace takes the
// last character off.
LRESULT onChar(HWND hwnd, WPARAM wParam)
{
    if ((controlStyleOf(hwnd) & 0x3) == CBS_DROPDOWNLIST) return 0;
    char text[256];
    GetWindowText(hwnd, text, sizeof text);
    std::string s = text;
    if (wParam == 8) {
        if (!s.empty()) s.pop_back();
    } else if (wParam >= 32 && wParam < 256) {
        s += static_cast<char>(wParam);
    } else {
        return 0;
    }
    SetWindowText(hwnd, s.c_str());
    notifyParent(hwnd, CBN_EDITCHANGE);
    return 0;
}

}  // namespace combo
}  // namespace

LRESULT comboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) return combo::onCreate(hwnd, message, wParam, lParam);
    ComboBox* found = nullptr;
    if (controlStateFor(comboBoxes(), hwnd, message, &found) || !found)
        return DefWindowProc(hwnd, message, wParam, lParam);
    ComboBox& c = *found;
    switch (message) {
        case WM_PAINT: paintComboBox(hwnd, c); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_SETFONT: c.font = reinterpret_cast<HFONT>(wParam); return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(c.font);
        case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS;
        case WM_SETTEXT: return combo::onSetText(hwnd, message, wParam, lParam);
        case CB_ADDSTRING:
        case CB_INSERTSTRING: return combo::addString(hwnd, c, message, wParam, lParam);
        case CB_DELETESTRING: return combo::deleteString(c, wParam);
        case CB_RESETCONTENT: return combo::resetContent(c);
        case CB_GETCOUNT: return combo::countOf(c);
        case CB_GETCURSEL: return c.selected;
        case CB_SETCURSEL: return combo::setCurSel(hwnd, c, wParam);
        case CB_GETLBTEXTLEN: return combo::getTextLength(c, wParam);
        case CB_GETLBTEXT: return combo::getText(c, wParam, lParam);
        case CB_GETITEMDATA: return combo::getItemData(c, wParam);
        case CB_SETITEMDATA: return combo::setItemData(c, wParam, lParam);
        case CB_FINDSTRINGEXACT: return combo::findStringExact(c, wParam, lParam);
        case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
        case WM_CHAR: return combo::onChar(hwnd, wParam);
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace detail
}  // namespace mfc
