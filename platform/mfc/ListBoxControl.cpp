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

struct ListBox {
    std::vector<std::pair<std::string, LPARAM>> items;
    int selected = -1;
    int top = 0;
    HFONT font = nullptr;
};

std::map<HWND, ListBox>& listBoxes()
{
    static auto* m = new std::map<HWND, ListBox>;
    return *m;
}

int itemHeight(const ListBox& l)
{
    return QFontMetrics(qtFont(l.font)).height();
}

void selectItem(HWND hwnd, ListBox& l, int index, bool notify)
{
    if (index == l.selected) return;
    l.selected = index;
    InvalidateRect(hwnd, nullptr, TRUE);
    if (notify && (controlStyleOf(hwnd) & LBS_NOTIFY)) notifyParent(hwnd, LBN_SELCHANGE);
}

}  // namespace

LRESULT listBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ListBox* found = nullptr;
    if (controlStateFor(listBoxes(), hwnd, message, &found) || !found)
        return DefWindowProc(hwnd, message, wParam, lParam);
    ListBox& l = *found;
    const int count = static_cast<int>(l.items.size());
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    switch (message) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING: {
            const std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            int at = count;
            if (message == LB_ADDSTRING && (controlStyleOf(hwnd) & LBS_SORT)) {
                at = 0;
                while (at < count && compareNoCase(l.items[static_cast<std::size_t>(at)].first, text) <= 0) ++at;
            } else if (message == LB_INSERTSTRING && index >= 0) {
                if (index > count) return LB_ERR;
                at = index;
            }
            l.items.insert(l.items.begin() + at, {text, 0});
            if (l.selected >= at) ++l.selected;
            InvalidateRect(hwnd, nullptr, TRUE);
            return at;
        }
        case LB_DELETESTRING:
            if (index < 0 || index >= count) return LB_ERR;
            l.items.erase(l.items.begin() + index);
            if (l.selected == index) l.selected = -1;
            else if (l.selected > index) --l.selected;
            InvalidateRect(hwnd, nullptr, TRUE);
            return count - 1;
        case LB_RESETCONTENT:
            l.items.clear();
            l.selected = -1;
            l.top = 0;
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case LB_GETCOUNT: return count;
        case LB_GETCURSEL: return l.selected;
        case LB_SETCURSEL:
            if (index < -1 || index >= count) {
                selectItem(hwnd, l, -1, false);
                return LB_ERR;
            }
            selectItem(hwnd, l, index, false);
            return index == -1 ? LB_ERR : index;
        case LB_GETSEL: return index >= 0 && index < count ? (l.selected == index ? 1 : 0) : LB_ERR;
        case LB_GETTEXT:
            if (index < 0 || index >= count || !lParam) return LB_ERR;
            std::strcpy(reinterpret_cast<char*>(lParam), l.items[static_cast<std::size_t>(index)].first.c_str());
            return static_cast<LRESULT>(l.items[static_cast<std::size_t>(index)].first.size());
        case LB_GETTEXTLEN:
            return index >= 0 && index < count ? static_cast<LRESULT>(l.items[static_cast<std::size_t>(index)].first.size()) : LB_ERR;
        case LB_GETITEMDATA: return index >= 0 && index < count ? l.items[static_cast<std::size_t>(index)].second : LB_ERR;
        case LB_SETITEMDATA:
            if (index < 0 || index >= count) return LB_ERR;
            l.items[static_cast<std::size_t>(index)].second = lParam;
            return 0;
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT: {
            const std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            for (int k = 0; k < count; ++k) {
                const int i = (index + 1 + k + count) % std::max(count, 1);
                const std::string& item = l.items[static_cast<std::size_t>(i)].first;
                const bool match = message == LB_FINDSTRINGEXACT ? compareNoCase(item, text) == 0
                                                                 : compareNoCase(item.substr(0, text.size()), text) == 0;
                if (match) return i;
            }
            return LB_ERR;
        }
        case LB_GETTOPINDEX: return l.top;
        case LB_SETTOPINDEX:
            if (index < 0 || index >= std::max(count, 1)) return LB_ERR;
            l.top = index;
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case LB_GETITEMHEIGHT: return itemHeight(l);
        case LB_GETITEMRECT: {
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!r || index < 0 || index >= count) return LB_ERR;
            RECT c;
            GetClientRect(hwnd, &c);
            const int h = itemHeight(l);
            *r = RECT{0, (index - l.top) * h, c.right, (index - l.top + 1) * h};
            return 0;
        }
        case LB_ITEMFROMPOINT: {
            const int i = l.top + GET_Y_LPARAM(lParam) / std::max(1, itemHeight(l));
            return i < count ? i : MAKELONG(static_cast<WORD>(std::max(count - 1, 0)), 1);
        }
        case WM_SETFONT: l.font = reinterpret_cast<HFONT>(wParam); return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(l.font);
        case WM_ERASEBKGND: return 1;
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(dc, &r, controlBrush(hwnd, dc, WM_CTLCOLORLISTBOX));
            HGDIOBJ old = SelectObject(dc, l.font ? l.font : GetStockObject(SYSTEM_FONT));
            SetBkMode(dc, TRANSPARENT);
            const int h = itemHeight(l);
            for (int i = l.top; i < count; ++i) {
                RECT item{0, (i - l.top) * h, r.right, (i - l.top + 1) * h};
                if (item.top >= r.bottom) break;
                const bool sel = i == l.selected;
                if (sel) FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
                item.left += 2;
                const std::string& text = l.items[static_cast<std::size_t>(i)].first;
                DrawText(dc, text.c_str(), static_cast<int>(text.size()), &item, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            }
            SelectObject(dc, old);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            SetFocus(hwnd);
            const int i = l.top + GET_Y_LPARAM(lParam) / std::max(1, itemHeight(l));
            if (i < count) selectItem(hwnd, l, i, true);
            if (message == WM_LBUTTONDBLCLK && (controlStyleOf(hwnd) & LBS_NOTIFY)) notifyParent(hwnd, LBN_DBLCLK);
            return 0;
        }
        case WM_KEYDOWN: {
            int i = l.selected;
            if (wParam == static_cast<WPARAM>(VK_UP)) i = std::max(0, i - 1);
            else if (wParam == static_cast<WPARAM>(VK_DOWN)) i = std::min(count - 1, i + 1);
            else if (wParam == static_cast<WPARAM>(VK_HOME)) i = 0;
            else if (wParam == static_cast<WPARAM>(VK_END)) i = count - 1;
            else return 0;
            if (count > 0) selectItem(hwnd, l, i, true);
            return 0;
        }
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace detail
}  // namespace mfc
