// Tool tips: the tool-tip window ("tooltips_class32") and the relay of mouse
// moves of windows that enabled tool tips.
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/mfc/Afx.h"
#include "platform/mfc/CommCtrl.h"
#include "platform/mfc/detail/MfcQt.h"

namespace mfc {
namespace detail {

using namespace win;

namespace {

// Shows tool tips as the mouse moves and paints the tip window. relayToolTip is the entry: it asks
// the window which tool lies under the pointer, fetches that tool's text and has showTip size,
// place and show the tip, which toolTipProc draws from its window text. The thread's tipState
// holds the tip window and the tool last hit, so moves within one tool need no new text query. The
// window class has to be registered before the first tip is created.
constexpr int kTipMargin = 3;
constexpr LONG_PTR kNoMaxWidth = -1;

// The maximum width is kept in the window's user slot, stored plus one so
// that the slot's initial 0 reads "no maximum".
LRESULT toolTipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case TTM_SETMAXTIPWIDTH: {
            // A width of 200 is stored as 201 and read back as 200, while an untouched slot reads
            // -1, the value of kNoMaxWidth.
            const LONG_PTR old = GetWindowLongPtr(hwnd, GWLP_USERDATA) - 1;
            SetWindowLongPtr(hwnd, GWLP_USERDATA, static_cast<int>(lParam) + 1);
            return old;
        }
        case TTM_GETMAXTIPWIDTH: return GetWindowLongPtr(hwnd, GWLP_USERDATA) - 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
            const int length = GetWindowTextLength(hwnd);
            std::string text(static_cast<std::size_t>(length) + 1, '\0');
            GetWindowText(hwnd, &text[0], length + 1);
            text.resize(static_cast<std::size_t>(length));
            HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
            InflateRect(&r, -kTipMargin, -kTipMargin);
            const bool wrap = GetWindowLongPtr(hwnd, GWLP_USERDATA) - 1 != kNoMaxWidth;
            DrawText(dc, text.c_str(), length, &r, DT_NOPREFIX | (wrap ? DT_WORDBREAK : 0));
            SelectObject(dc, old);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

struct ToolTipState {
    HWND tip = nullptr;
    HWND tool = nullptr;
    UINT_PTR id = 0;
};
// Windows belong to the thread that created them, so each thread keeps its own tip and tool.
thread_local ToolTipState tipState;

HWND tipWindow(bool create)
{
    // A tip destroyed elsewhere leaves a stale handle. Resetting the whole state also forgets the
    // tool, so the next hit shows a new tip.
    if (tipState.tip && !IsWindow(tipState.tip)) tipState = {};
    if (!tipState.tip && create) {
        tipState.tip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                      nullptr, nullptr);
    }
    return tipState.tip;
}

void hideTip()
{
    if (tipState.tip && IsWindow(tipState.tip)) ShowWindow(tipState.tip, SW_HIDE);
    // The window is kept for reuse; forgetting the tool makes the next hit ask for its text again.
    tipState.tool = nullptr;
    tipState.id = 0;
}

// The tool's text: its own, or asked of its window in the window's form.
std::string toolText(const TOOLINFO& info, HWND tip)
{
    if (info.lpszText != LPSTR_TEXTCALLBACK) return info.lpszText ? info.lpszText : "";
    const bool wide = SendMessage(info.hwnd, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(tip), NF_QUERY) == NFR_UNICODE;
    if (wide) {
        NMTTDISPINFOW nm;
        nm.hdr.hwndFrom = tip;
        nm.hdr.idFrom = info.uId;
        nm.hdr.code = TTN_NEEDTEXTW;
        nm.uFlags = info.uFlags;
        nm.lParam = info.lParam;
        nm.lpszText = nm.szText;
        SendMessage(info.hwnd, WM_NOTIFY, info.uId, reinterpret_cast<LPARAM>(&nm));
        if (!nm.lpszText) return {};
        // The answer may sit in szText, perhaps filled to the last element without a terminator,
        // hence the bounded count, or lpszText may now point to the window's own string.
        const int length = static_cast<int>(nm.lpszText == nm.szText ? wcsnlen(nm.szText, std::size(nm.szText))
                                                                     : std::wcslen(nm.lpszText));
        if (length == 0) return {};
        const int size = WideCharToMultiByte(CP_ACP, 0, nm.lpszText, length, nullptr, 0, nullptr, nullptr);
        std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
        if (size > 0) WideCharToMultiByte(CP_ACP, 0, nm.lpszText, length, &text[0], size, nullptr, nullptr);
        return text;
    }
    NMTTDISPINFOA nm;
    nm.hdr.hwndFrom = tip;
    nm.hdr.idFrom = info.uId;
    nm.hdr.code = TTN_NEEDTEXTA;
    nm.uFlags = info.uFlags;
    nm.lParam = info.lParam;
    nm.lpszText = nm.szText;
    SendMessage(info.hwnd, WM_NOTIFY, info.uId, reinterpret_cast<LPARAM>(&nm));
    if (!nm.lpszText) return {};
    if (nm.lpszText == nm.szText) return std::string(nm.szText, strnlen(nm.szText, sizeof nm.szText));
    return nm.lpszText;
}

void showTip(HWND tip, const std::string& text, POINT screen)
{
    SetWindowText(tip, text.c_str());
    HDC dc = GetDC(tip);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const LRESULT maxWidth = SendMessage(tip, TTM_GETMAXTIPWIDTH, 0, 0);
    // Without a positive maximum the text is measured in a very wide rectangle. Text of 60 by 13
    // pixels gives a window of 66 by 19; WM_PAINT takes the margins off again, so both must use
    // the same font and wrapping.
    RECT r{0, 0, maxWidth > 0 ? static_cast<LONG>(maxWidth) : 0x7FFF, 0};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r,
             DT_CALCRECT | DT_NOPREFIX | (maxWidth != kNoMaxWidth ? DT_WORDBREAK : 0));
    SelectObject(dc, old);
    ReleaseDC(tip, dc);
    SetWindowPos(tip, HWND_TOPMOST, screen.x, screen.y + 20, r.right - r.left + 2 * kTipMargin,
                 r.bottom - r.top + 2 * kTipMargin, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(tip, nullptr, TRUE);
}

}  // namespace

void registerToolTipClass()
{
    WNDCLASSEX cls;
    cls.style = CS_GLOBALCLASS;
    cls.lpfnWndProc = &toolTipProc;
    cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
    cls.lpszClassName = TOOLTIPS_CLASS;
    RegisterClassEx(&cls);
}

void relayToolTip(afx::CWnd* wnd, UINT message, LPARAM lParam)
{
    if (message != WM_MOUSEMOVE) {
        hideTip();
        return;
    }
    TOOLINFO info;
    const afx::CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    const INT_PTR hit = wnd->OnToolHitTest(point, &info);
    if (hit == -1 || !info.hwnd) {
        hideTip();
        return;
    }
    HWND tip = tipWindow(true);
    if (!tip) return;
    // Still on the tool whose tip is up: leaving here keeps the tip where it first appeared. After
    // an empty text the tip is hidden, so this test fails and the next move asks again.
    if (info.hwnd == tipState.tool && info.uId == tipState.id && IsWindowVisible(tip)) return;
    tipState.tool = info.hwnd;
    tipState.id = info.uId;
    const std::string text = toolText(info, tip);
    if (text.empty()) {
        ShowWindow(tip, SW_HIDE);
        return;
    }
    POINT screen = point;
    // The point is relative to wnd, which need not be the tool's window info.hwnd.
    ClientToScreen(wnd->m_hWnd, &screen);
    showTip(tip, text, screen);
}

}  // namespace detail
}  // namespace mfc

namespace afx {

BOOL CWnd::EnableToolTips(BOOL enable)
{
    const bool was = _toolTips;
    _toolTips = enable != FALSE;
    // Stands for any message but a mouse move: relayToolTip answers those by hiding the tip.
    if (!_toolTips && was) mfc::detail::relayToolTip(this, WM_DESTROY, 0);
    return was;
}

// A window without its own override reports no tool, so relayToolTip hides the tip over it.
INT_PTR CWnd::OnToolHitTest(CPoint, TOOLINFO*) const { return -1; }

HWND AfxGetToolTipWindow() { return mfc::detail::tipWindow(false); }

}  // namespace afx
