// The "SCROLLBAR" control.
#include <QPainter>

#include "platform/mfc/detail/ControlSupport.h"

namespace mfc {
namespace detail {

using Lock = std::lock_guard<std::recursive_mutex>;

LRESULT scrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool vertical = (controlStyleOf(hwnd) & SBS_VERT) != 0;
    switch (message) {
        case SBM_SETSCROLLINFO:
            return SetScrollInfo(hwnd, SB_CTL, reinterpret_cast<const SCROLLINFO*>(lParam), static_cast<BOOL>(wParam));
        case SBM_GETSCROLLINFO:
            return GetScrollInfo(hwnd, SB_CTL, reinterpret_cast<SCROLLINFO*>(lParam));
        case SBM_SETPOS: {
            SCROLLINFO si;
            si.fMask = SIF_POS;
            GetScrollInfo(hwnd, SB_CTL, &si);
            const int old = si.nPos;
            si.nPos = static_cast<int>(wParam);
            SetScrollInfo(hwnd, SB_CTL, &si, static_cast<BOOL>(lParam));
            return old;
        }
        case SBM_GETPOS: return GetScrollPos(hwnd, SB_CTL);
        case SBM_SETRANGE: SetScrollRange(hwnd, SB_CTL, static_cast<int>(wParam), static_cast<int>(lParam), FALSE); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            {
                Lock lock(guiMutex());
                GuiWindow* w = guiWindow(hwnd);
                if (!w || w->surface.isNull()) return 0;
                QPainter p(&w->surface);
                paintBar(p, w->client, vertical, w->bars[SB_CTL].info);
            }
            surfaceChanged(hwnd);
            return 0;
        }
        case WM_LBUTTONDOWN: {
            int code;
            {
                Lock lock(guiMutex());
                const GuiWindow* w = guiWindow(hwnd);
                if (!w) return 0;
                code = scrollBarHit(QRect(QPoint(0, 0), w->client.size()), vertical, w->bars[SB_CTL].info,
                                    QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
            }
            if (code < 0) return 0;
            HWND parent = GetParent(hwnd);
            const UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
            if (parent) {
                SendMessage(parent, msg, MAKEWPARAM(static_cast<WORD>(code), 0), reinterpret_cast<LPARAM>(hwnd));
                SendMessage(parent, msg, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(hwnd));
            }
            return 0;
        }
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace detail
}  // namespace mfc
