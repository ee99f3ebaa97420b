// The "STATIC" control: text, etched lines, filled rectangles and bitmaps.
#include <map>

#include "platform/mfc/detail/ControlImages.h"
#include "platform/mfc/detail/ControlSupport.h"

namespace mfc {
namespace detail {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

std::map<HWND, HFONT>& staticFonts()
{
    static auto* m = new std::map<HWND, HFONT>;
    return *m;
}

}  // namespace

LRESULT staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT image = 0;
    if (controlImageMessage(hwnd, message, wParam, lParam, &image)) return image;
    switch (message) {
        case WM_CREATE:
            if ((controlStyleOf(hwnd) & SS_TYPEMASK) == SS_BITMAP)
                loadStaticBitmap(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam)->lpszName);
            return DefWindowProc(hwnd, message, wParam, lParam);
        case WM_NCDESTROY: {
            Lock lock(guiMutex());
            staticFonts().erase(hwnd);
            return DefWindowProc(hwnd, message, wParam, lParam);
        }
        case WM_SETFONT: {
            Lock lock(guiMutex());
            staticFonts()[hwnd] = reinterpret_cast<HFONT>(wParam);
            return 0;
        }
        case WM_GETFONT: {
            Lock lock(guiMutex());
            const auto it = staticFonts().find(hwnd);
            return it == staticFonts().end() ? 0 : reinterpret_cast<LRESULT>(it->second);
        }
        case WM_SETTEXT: {
            const LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return r;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            const DWORD type = controlStyleOf(hwnd) & SS_TYPEMASK;
            if (type == SS_ETCHEDHORZ) {
                RECT line{r.left, r.top, r.right, r.top + 1};
                FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
                line.top += 1, line.bottom += 1;
                FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
            } else if (type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT) {
                FillRect(dc, &r, GetStockObject(type == SS_BLACKRECT ? BLACK_BRUSH : type == SS_GRAYRECT ? GRAY_BRUSH : WHITE_BRUSH));
            } else if (type == SS_ICON) {
                FillRect(dc, &r, controlBrush(hwnd, dc, WM_CTLCOLORSTATIC));
            } else if (type == SS_BITMAP) {
                FillRect(dc, &r, controlBrush(hwnd, dc, WM_CTLCOLORSTATIC));
                drawControlImage(hwnd, dc, r);
            } else {
                HBRUSH brush = controlBrush(hwnd, dc, WM_CTLCOLORSTATIC);
                FillRect(dc, &r, brush);
                char text[1024];
                GetWindowText(hwnd, text, sizeof text);
                HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0)));
                if (!old) old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
                SetBkMode(dc, TRANSPARENT);
                const UINT align = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
                DrawText(dc, text, -1, &r, align | DT_WORDBREAK | ((controlStyleOf(hwnd) & SS_NOPREFIX) ? DT_NOPREFIX : 0));
                SelectObject(dc, old);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_NCHITTEST:
            return (controlStyleOf(hwnd) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
        case WM_LBUTTONDOWN:
            notifyParent(hwnd, STN_CLICKED);
            return 0;
        case WM_LBUTTONDBLCLK:
            notifyParent(hwnd, STN_DBLCLK);
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace detail
}  // namespace mfc
