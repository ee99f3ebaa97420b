// The tab control ("SysTabControl32").
#include "platform/mfc/TabControl.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/mfc/detail/ControlSupport.h"

namespace mfc {
namespace detail {

using namespace win;

namespace {

constexpr int kMargin = 2;       // between the control's edge and the first tab
constexpr int kTextPadding = 6;  // each side of a tab's title
constexpr int kSelectedGrow = 2; // the selected tab stands out by this much
constexpr int kFrame = 4;        // the display area inside the frame

struct Tab {
    std::string text;
    LPARAM lParam = 0;
    int image = -1;
    RECT rect{};  // in the client area, as laid out
    int row = 0;  // in wrapping order (0: the first tabs)
};

struct TabControl {
    std::vector<Tab> tabs;
    int cur = -1;
    int rows = 1;
    int tabHeight = 0;
    HFONT font = nullptr;
};

std::map<HWND, TabControl>& tabControls()
{
    static std::map<HWND, TabControl> all;
    return all;
}

TabControl* stateOf(HWND hwnd)
{
    const auto it = tabControls().find(hwnd);
    return it == tabControls().end() ? nullptr : &it->second;
}

bool validIndex(const TabControl& t, WPARAM index) { return index < t.tabs.size(); }

// Widths and rows of the tabs for the control's width; a row holds the
// tabs that fit, and several rows are stretched to the whole width.
void layout(HWND hwnd, TabControl& t)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, t.font ? t.font : GetStockObject(DEFAULT_GUI_FONT));
    SIZE probe{};
    GetTextExtentPoint32(dc, "Ag", 2, &probe);
    t.tabHeight = probe.cy + 2 * kTextPadding - 2;
    std::vector<int> widths;
    for (const Tab& tab : t.tabs) {
        SIZE extent{};
        GetTextExtentPoint32(dc, tab.text.c_str(), static_cast<int>(tab.text.size()), &extent);
        widths.push_back(static_cast<int>(extent.cx) + 2 * kTextPadding);
    }
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);

    RECT client;
    GetClientRect(hwnd, &client);
    const int room = std::max(1, static_cast<int>(client.right) - 2 * kMargin - kSelectedGrow);
    const bool multiline = (controlStyleOf(hwnd) & TCS_MULTILINE) != 0;
    std::vector<std::vector<std::size_t>> rows(1);
    int used = 0;
    for (std::size_t i = 0; i < t.tabs.size(); ++i) {
        if (multiline && !rows.back().empty() && used + widths[i] > room) {
            rows.emplace_back();
            used = 0;
        }
        rows.back().push_back(i);
        used += widths[i];
    }
    t.rows = static_cast<int>(rows.size());

    // The row of the selected tab goes next to the display area; the rows
    // after it come first.
    int selectedRow = t.rows - 1;
    for (int r = 0; r < t.rows; ++r)
        for (std::size_t i : rows[static_cast<std::size_t>(r)])
            if (static_cast<int>(i) == t.cur) selectedRow = r;
    for (int r = 0; r < t.rows; ++r) {
        const auto& row = rows[static_cast<std::size_t>(r)];
        const int shown = (r - selectedRow - 1 + 2 * t.rows) % t.rows;
        const int top = kMargin + shown * t.tabHeight;
        int rowWidth = 0;
        for (std::size_t i : row) rowWidth += widths[i];
        const int extra = t.rows > 1 && !row.empty() ? room - rowWidth : 0;
        int left = kMargin;
        for (std::size_t k = 0; k < row.size(); ++k) {
            const std::size_t i = row[k];
            // The stretch spread over the row's tabs, the rest on the last.
            int w = widths[i] + extra / static_cast<int>(row.size());
            if (k + 1 == row.size()) w = kMargin + room - left;
            if (t.rows == 1) w = widths[i];
            t.tabs[i].rect = RECT{left, top, left + w, top + t.tabHeight};
            t.tabs[i].row = r;
            left += w;
        }
    }
}

int displayTop(const TabControl& t) { return kMargin + std::max(1, t.rows) * t.tabHeight; }

int hitTab(const TabControl& t, POINT p)
{
    for (std::size_t i = 0; i < t.tabs.size(); ++i) {
        const RECT& r = t.tabs[i].rect;
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return static_cast<int>(i);
    }
    return -1;
}

LRESULT notify(HWND hwnd, UINT code)
{
    HWND parent = GetParent(hwnd);
    if (!parent) return 0;
    NMHDR n;
    n.hwndFrom = hwnd;
    n.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    n.code = code;
    return SendMessage(parent, WM_NOTIFY, n.idFrom, reinterpret_cast<LPARAM>(&n));
}

void relayout(HWND hwnd)
{
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        if (TabControl* t = stateOf(hwnd)) layout(hwnd, *t);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The operator's choice of another tab: the parent may refuse it.
void choose(HWND hwnd, int item)
{
    if (notify(hwnd, TCN_SELCHANGING) != 0) return;
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        TabControl* t = stateOf(hwnd);
        if (!t || !validIndex(*t, static_cast<WPARAM>(item))) return;
        t->cur = item;
    }
    relayout(hwnd);
    notify(hwnd, TCN_SELCHANGE);
}

void drawTab(HDC dc, const Tab& tab, bool selected)
{
    RECT r = tab.rect;
    if (selected) {
        r.left -= kSelectedGrow;
        r.right += kSelectedGrow;
        r.top -= kSelectedGrow;
        r.bottom += 1;  // over the frame's top line
    }
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    RECT text = tab.rect;
    if (selected) OffsetRect(&text, 0, -1);
    DrawText(dc, tab.text.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void paintTabs(HWND hwnd, const TabControl& t)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, controlBrush(hwnd, dc, WM_CTLCOLORDLG));
    RECT frame{0, displayTop(t), client.right, client.bottom};
    FillRect(dc, &frame, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
    HGDIOBJ old = SelectObject(dc, t.font ? t.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    for (std::size_t i = 0; i < t.tabs.size(); ++i)
        if (static_cast<int>(i) != t.cur) drawTab(dc, t.tabs[i], false);
    if (validIndex(t, static_cast<WPARAM>(t.cur))) drawTab(dc, t.tabs[static_cast<std::size_t>(t.cur)], true);
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

LRESULT insertItem(HWND hwnd, TabControl& t, WPARAM index, const TCITEM* item)
{
    if (!item) return -1;
    const int at = std::clamp(static_cast<int>(index), 0, static_cast<int>(t.tabs.size()));
    Tab tab;
    if ((item->mask & TCIF_TEXT) && item->pszText) tab.text = item->pszText;
    if (item->mask & TCIF_PARAM) tab.lParam = item->lParam;
    if (item->mask & TCIF_IMAGE) tab.image = item->iImage;
    t.tabs.insert(t.tabs.begin() + at, tab);
    if (t.cur < 0 && t.tabs.size() == 1) t.cur = 0;
    else if (at <= t.cur) ++t.cur;
    layout(hwnd, t);
    InvalidateRect(hwnd, nullptr, TRUE);
    return at;
}

LRESULT getItem(const TabControl& t, WPARAM index, TCITEM* item)
{
    if (!item || !validIndex(t, index)) return FALSE;
    const Tab& tab = t.tabs[index];
    if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        const std::size_t n = std::min(tab.text.size(), static_cast<std::size_t>(item->cchTextMax - 1));
        std::memcpy(item->pszText, tab.text.data(), n);
        item->pszText[n] = '\0';
    }
    if (item->mask & TCIF_PARAM) item->lParam = tab.lParam;
    if (item->mask & TCIF_IMAGE) item->iImage = tab.image;
    return TRUE;
}

LRESULT setItem(HWND hwnd, TabControl& t, WPARAM index, const TCITEM* item)
{
    if (!item || !validIndex(t, index)) return FALSE;
    Tab& tab = t.tabs[index];
    if (item->mask & TCIF_TEXT) tab.text = item->pszText ? item->pszText : "";
    if (item->mask & TCIF_PARAM) tab.lParam = item->lParam;
    if (item->mask & TCIF_IMAGE) tab.image = item->iImage;
    layout(hwnd, t);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

LRESULT deleteItem(HWND hwnd, TabControl& t, WPARAM index)
{
    if (!validIndex(t, index)) return FALSE;
    const int at = static_cast<int>(index);
    t.tabs.erase(t.tabs.begin() + at);
    if (at == t.cur) t.cur = -1;
    else if (at < t.cur) --t.cur;
    layout(hwnd, t);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

LRESULT adjustRect(const TabControl& t, BOOL larger, RECT* r)
{
    if (!r) return 0;
    const int sign = larger ? -1 : 1;
    r->left += sign * kFrame;
    r->right -= sign * kFrame;
    r->bottom -= sign * kFrame;
    r->top += sign * (displayTop(t) + kFrame);
    return 0;
}

LRESULT onKeyDown(HWND hwnd, const TabControl& t, WPARAM key)
{
    const int count = static_cast<int>(t.tabs.size());
    if (count == 0 || (key != VK_LEFT && key != VK_RIGHT)) return 0;
    const int next = key == VK_LEFT ? t.cur - 1 : t.cur + 1;
    if (next >= 0 && next < count) choose(hwnd, next);
    return 0;
}

LRESULT tabProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    TabControl* found = nullptr;
    if (controlStateFor(tabControls(), hwnd, message, &found) || !found)
        return DefWindowProc(hwnd, message, wParam, lParam);
    TabControl& t = *found;
    // Rows depend on the style, which the program may change at any time.
    if (message == TCM_GETITEMRECT || message == TCM_GETROWCOUNT || message == TCM_HITTEST ||
        message == TCM_ADJUSTRECT)
        layout(hwnd, t);
    switch (message) {
        case WM_CREATE: layout(hwnd, t); return 0;
        case WM_SIZE: layout(hwnd, t); InvalidateRect(hwnd, nullptr, TRUE); return 0;
        case WM_SETFONT:
            t.font = reinterpret_cast<HFONT>(wParam);
            layout(hwnd, t);
            if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(t.font);
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            layout(hwnd, t);  // the style may have changed
            const TabControl copy = t;
            paintTabs(hwnd, copy);
            return 0;
        }
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_KEYDOWN: {
            const TabControl copy = t;
            return onKeyDown(hwnd, copy, wParam);
        }
        case WM_LBUTTONDOWN: {
            layout(hwnd, t);
            const int item = hitTab(t, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            const int cur = t.cur;
            SetFocus(hwnd);
            if (item >= 0 && item != cur) choose(hwnd, item);
            return 0;
        }
        case TCM_GETITEMCOUNT: return static_cast<LRESULT>(t.tabs.size());
        case TCM_INSERTITEM: return insertItem(hwnd, t, wParam, reinterpret_cast<const TCITEM*>(lParam));
        case TCM_GETITEM: return getItem(t, wParam, reinterpret_cast<TCITEM*>(lParam));
        case TCM_SETITEM: return setItem(hwnd, t, wParam, reinterpret_cast<const TCITEM*>(lParam));
        case TCM_DELETEITEM: return deleteItem(hwnd, t, wParam);
        case TCM_DELETEALLITEMS:
            t.tabs.clear();
            t.cur = -1;
            layout(hwnd, t);
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        case TCM_GETITEMRECT:
            if (!lParam || !validIndex(t, wParam)) return FALSE;
            *reinterpret_cast<RECT*>(lParam) = t.tabs[wParam].rect;
            return TRUE;
        case TCM_GETCURSEL: return t.cur;
        case TCM_SETCURSEL: {
            if (!validIndex(t, wParam)) return -1;
            const int previous = t.cur;
            t.cur = static_cast<int>(wParam);
            layout(hwnd, t);
            InvalidateRect(hwnd, nullptr, TRUE);
            return previous;
        }
        case TCM_GETROWCOUNT: return t.rows;
        case TCM_HITTEST: {
            auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
            if (!info) return -1;
            const int item = hitTab(t, info->pt);
            info->flags = item >= 0 ? TCHT_ONITEM : TCHT_NOWHERE;
            return item;
        }
        case TCM_ADJUSTRECT: return adjustRect(t, static_cast<BOOL>(wParam), reinterpret_cast<RECT*>(lParam));
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

void registerTabControlClass()
{
    WNDCLASSEX cls;
    cls.style = CS_GLOBALCLASS;
    cls.lpfnWndProc = &tabProc;
    cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
    cls.lpszClassName = WC_TABCONTROL;
    RegisterClassEx(&cls);
}

}  // namespace detail
}  // namespace mfc

namespace afx {

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(::win::WC_TABCONTROL, nullptr, style, rect, parent, id);
}

LONG CTabCtrl::InsertItem(int item, const char* text)
{
    TCITEM tab;
    tab.mask = TCIF_TEXT;
    tab.pszText = const_cast<char*>(text);
    return InsertItem(item, &tab);
}

}  // namespace afx
