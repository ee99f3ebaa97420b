// The default window procedure of the GUI layer, one handler a message (or
// a group that shares its work).
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <mutex>

#include "platform/mfc/detail/GuiParts.h"

namespace mfc {
namespace detail {

namespace defproc {

using GuiLock = std::lock_guard<std::recursive_mutex>;

// Both forms of WM_NCCALCSIZE can be read through one pointer, since NCCALCSIZE_PARAMS begins with
// the RECT to adjust. The result goes back through that same RECT, so the caller's memory is
// changed in place.
LRESULT onNcCalcSize(HWND hwnd, LPARAM lParam)
{
    auto* r = reinterpret_cast<RECT*>(lParam);
    if (r) defaultCalcSize(hwnd, r);
    return 0;
}

// The dirty mark is set for a hidden window too, and only the painting is skipped. Answering 1
// lets the change of activation go ahead.
LRESULT onNcActivate(HWND hwnd)
{
    {
        GuiLock lock(guiMutex());
        if (GuiWindow* w = guiWindow(hwnd)) w->ncDirty = true;
    }
    if (IsWindowVisible(hwnd)) paintNonClient(hwnd);
    return 1;
}

// Filled with the class brush; nothing erased without one.
LRESULT onEraseBkgnd(HWND hwnd, WPARAM wParam)
{
    HBRUSH brush;
    {
        // The brush handle is copied out under the lock, so the filling below runs without holding
        // guiMutex.
        GuiLock lock(guiMutex());
        const GuiWindow* w = guiWindow(hwnd);
        brush = w ? w->classBrush : nullptr;
    }
    // 0 tells the sender that the background is still to be erased.
    if (!brush) return 0;
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
    return 1;
}

// Validates the update region.
LRESULT onPaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    // The pair draws nothing but has to run: while an update region remains, WM_PAINT would keep
    // coming back for this window.
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    return 0;
}

// The stored text is what onGetText and onGetTextLength answer from. The widget's title is only a
// copy of it for the desktop.
LRESULT onSetText(HWND hwnd, LPARAM lParam)
{
    {
        GuiLock lock(guiMutex());
        GuiWindow* w = guiWindow(hwnd);
        if (!w) return 0;
        // A null pointer counts as an empty text.
        w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        w->ncDirty = true;
        // A Qt widget may only be touched from its own thread. A call from another thread
        // therefore changes the stored text and leaves the title as it was.
        if (!w->child && w->widget && QThread::currentThread() == w->widget->thread())
            w->widget->setWindowTitle(fromAnsi(w->text.c_str(), static_cast<int>(w->text.size())));
    }
    // This is outside the block above, so the caption is painted after the lock has been released.
    if (hasCaption(guiStyleOf(hwnd)) && IsWindowVisible(hwnd)) paintNonClient(hwnd);
    return 1;
}

LRESULT onGetText(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    GuiLock lock(guiMutex());
    const GuiWindow* w = guiWindow(hwnd);
    auto* buffer = reinterpret_cast<char*>(lParam);
    // The test for 0 has to come before the subtraction below: wParam is unsigned, and 0 - 1 would
    // wrap to a huge count.
    if (!w || !buffer || wParam == 0) return 0;
    // wParam is the size of the buffer with its terminator. For the text "window" and wParam 5,
    // four characters and the NUL are written and 4 is returned.
    const std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
    std::copy(w->text.begin(), w->text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    buffer[n] = '\0';
    return static_cast<LRESULT>(n);
}

// The length leaves out the terminator, so a buffer for onGetText needs one byte more.
LRESULT onGetTextLength(HWND hwnd)
{
    GuiLock lock(guiMutex());
    const GuiWindow* w = guiWindow(hwnd);
    return w ? static_cast<LRESULT>(w->text.size()) : 0;
}

// Only flags change here. Turning redraw back on neither invalidates nor paints the window.
LRESULT onSetRedraw(HWND hwnd, WPARAM wParam)
{
    GuiLock lock(guiMutex());
    if (GuiWindow* w = guiWindow(hwnd)) {
        w->redraw = wParam != 0;
        if (w->redraw) w->paintOffered = false;
    }
    return 0;
}

// An activated window takes the focus unless one of its own has it.
LRESULT onActivate(HWND hwnd, WPARAM wParam)
{
    // Only the low word holds the activation state; the high word tells whether the window is
    // minimized and must not take part in the comparison.
    if (LOWORD(wParam) != WA_INACTIVE) {
        HWND focus = GetFocus();
        bool inside;
        {
            GuiLock lock(guiMutex());
            inside = focus && isDescendant(hwnd, focus);
        }
        // SetFocus comes after the lock is released, so the focus messages it causes are not
        // handled under guiMutex.
        if (!inside) SetFocus(hwnd);
    }
    return 0;
}

// WM_SETICON keeps the icon (the big one is the top-level widget's icon);
// WM_GETICON answers it.
LRESULT onIcon(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Every value but 1 goes to slot 0, so a request with 2 (ICON_SMALL2) gets the small icon.
    const int which = wParam == 1 ? 1 : 0;
    QWidget* widget = nullptr;
    HICON previous;
    {
        GuiLock lock(guiMutex());
        GuiWindow* w = guiWindow(hwnd);
        if (!w) return 0;
        previous = w->icons[which];
        // WM_GETICON leaves here, before the slot is overwritten with an lParam that is no icon
        // for this message.
        if (message == WM_GETICON) return reinterpret_cast<LRESULT>(previous);
        w->icons[which] = reinterpret_cast<HICON>(lParam);
        if (which == 1 && !w->child) widget = w->widget.get();
    }
    if (widget) widget->setWindowIcon(qtIcon(reinterpret_cast<HICON>(lParam)));
    // The replaced icon is handed back and not destroyed, so it remains the caller's to release.
    return reinterpret_cast<LRESULT>(previous);
}

// WM_MOUSEWHEEL and WM_CONTEXTMENU: a child hands them to its parent.
LRESULT toParent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND parent = nullptr;
    {
        GuiLock lock(guiMutex());
        const GuiWindow* w = guiWindow(hwnd);
        // Each call climbs one level. If the parent's procedure also ends up here the message
        // climbs on, until a window that is no child answers 0.
        if (w && w->child) parent = w->parent;
    }
    return parent ? SendMessage(parent, message, wParam, lParam) : 0;
}

// A click on a scroll bar scrolls; the left button held on the caption
// drags the window.
LRESULT onNcLButtonDown(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    {
        GuiLock lock(guiMutex());
        // This is written at every press, so a press elsewhere on the frame forgets an earlier one
        // on the close box.
        input().closePressed = wParam == static_cast<WPARAM>(HTCLOSE) ? hwnd : nullptr;
    }
    if (wParam == static_cast<WPARAM>(HTVSCROLL) || wParam == static_cast<WPARAM>(HTHSCROLL))
        scrollBarClick(hwnd, static_cast<LRESULT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    const auto hit = static_cast<LRESULT>(wParam);
    // The range test works because the border hit codes are consecutive, from HTLEFT (10) to
    // HTBOTTOMRIGHT (17).
    if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT && (guiStyleOf(hwnd) & WS_THICKFRAME)) {
        RECT r;
        GetWindowRect(hwnd, &r);
        const HWND parent = GetParent(hwnd);
        // GetWindowRect answers in screen coordinates, but a child is placed in its parent's
        // client coordinates. The RECT is mapped as two points, its top-left and bottom-right
        // corners.
        if (parent && (guiStyleOf(hwnd) & WS_CHILD)) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        MINMAXINFO info{};
        info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        info.ptMaxTrackSize = POINT{1 << 15, 1 << 15};
        // The window may change the preset tracking sizes here. It is asked once, before the lock
        // is taken, and the answer holds for the whole drag.
        SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        GuiLock lock(guiMutex());
        // A border drag and a caption drag share this state. sizeEdge tells them apart: 10 to 17
        // for a border, 0 for the caption.
        input().moving = hwnd;
        input().moveStart = QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        input().moveOrigin = QPoint(r.left, r.top);
        input().sizeEdge = hit;
        input().sizeOrigin = r;
        input().minTrack = info.ptMinTrackSize;
        input().maxTrack = info.ptMaxTrackSize;
        return 0;
    }
    if (wParam == static_cast<WPARAM>(HTCAPTION)) {
        RECT r;
        GetWindowRect(hwnd, &r);
        const HWND parent = GetParent(hwnd);
        if (parent && (guiStyleOf(hwnd) & WS_CHILD)) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        GuiLock lock(guiMutex());
        input().moving = hwnd;
        input().moveStart = QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        input().moveOrigin = QPoint(r.left, r.top);
        // Clears the edge an earlier border drag may have left, which would turn this move into a
        // resize.
        input().sizeEdge = 0;
    }
    return 0;
}

// The left button released on the close box it went down on: the window
// is asked to close, as by its system menu.
LRESULT onNcLButtonUp(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    bool close;
    {
        GuiLock lock(guiMutex());
        // Press and release must both hit the close box of the same window. The mark is cleared at
        // any release that arrives here, so it cannot pair with a later one.
        close = wParam == static_cast<WPARAM>(HTCLOSE) && input().closePressed == hwnd;
        input().closePressed = nullptr;
    }
    if (close) SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
    return 0;
}

// The colours of a control's parent: window colours for edits and lists,
// button-face colours for the others.
LRESULT controlColors(WPARAM wParam, int background)
{
    SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(background));
    // The brush belongs to the system, so the control that gets it must not delete it.
    return reinterpret_cast<LRESULT>(GetSysColorBrush(background));
}

}  // namespace defproc

// Messages without a case are answered with 0. Several cases send a further message instead of
// acting at once, which gives the window's own procedure a chance to step in.
LRESULT defaultWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        // A 0 here would make the creation of the window fail.
        case WM_NCCREATE: return 1;
        case WM_NCCALCSIZE: return defproc::onNcCalcSize(hwnd, lParam);
        case WM_NCHITTEST: return defaultHitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        case WM_NCPAINT: paintNonClient(hwnd); return 0;
        case WM_NCACTIVATE: return defproc::onNcActivate(hwnd);
        case WM_ERASEBKGND: return defproc::onEraseBkgnd(hwnd, wParam);
        case WM_PAINT: return defproc::onPaint(hwnd);
        case WM_SETTEXT: return defproc::onSetText(hwnd, lParam);
        case WM_GETTEXT: return defproc::onGetText(hwnd, wParam, lParam);
        case WM_GETTEXTLENGTH: return defproc::onGetTextLength(hwnd);
        case WM_SETREDRAW: return defproc::onSetRedraw(hwnd, wParam);
        case WM_CLOSE: DestroyWindow(hwnd); return 0;
        case WM_SYSCOMMAND:
            // The low four bits of a WM_SYSCOMMAND code are used by the system and are masked off:
            // 0xF063 counts as SC_CLOSE (0xF060). WM_CLOSE is sent rather than DestroyWindow
            // called, so a window can refuse to close.
            if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
            return 0;
        // VK_F1 + 3 is VK_F4. The key arrives at the window with the focus, often a control, hence
        // the step up to the root.
        case WM_SYSKEYDOWN:
            // Alt+F4: the top-level window is asked to close.
            if (wParam == static_cast<WPARAM>(VK_F1 + 3))
                SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        // WM_SIZE and WM_MOVE come from this case. A procedure that keeps WM_WINDOWPOSCHANGED to
        // itself does not get them from here.
        case WM_WINDOWPOSCHANGED: sendSizeAndMove(hwnd); return 0;
        case WM_ACTIVATE: return defproc::onActivate(hwnd, wParam);
        case WM_MOUSEWHEEL:
        case WM_CONTEXTMENU: return defproc::toParent(hwnd, message, wParam, lParam);
        case WM_SETICON:
        case WM_GETICON: return defproc::onIcon(hwnd, message, wParam, lParam);
        case WM_NCLBUTTONDOWN: return defproc::onNcLButtonDown(hwnd, wParam, lParam);
        case WM_NCLBUTTONUP: return defproc::onNcLButtonUp(hwnd, wParam, lParam);
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX: return defproc::controlColors(wParam, COLOR_WINDOW);
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLORSCROLLBAR: return defproc::controlColors(wParam, COLOR_BTNFACE);
        default: return 0;
    }
}

// One step of a drag on a sizing border: the dragged edges follow the
// cursor, the tracking sizes hold (the opposite edges stay), then
// WM_SIZING may change the rectangle before the window takes it.
void sizeStep(HWND hwnd, LRESULT edge, RECT r, POINT minTrack, POINT maxTrack, QPoint delta)
{
    // A corner sets one horizontal and one vertical flag, so it runs two of the four adjustments
    // below.
    const bool left = edge == HTLEFT || edge == HTTOPLEFT || edge == HTBOTTOMLEFT;
    const bool right = edge == HTRIGHT || edge == HTTOPRIGHT || edge == HTBOTTOMRIGHT;
    const bool top = edge == HTTOP || edge == HTTOPLEFT || edge == HTTOPRIGHT;
    const bool bottom = edge == HTBOTTOM || edge == HTBOTTOMLEFT || edge == HTBOTTOMRIGHT;
    const auto within = [](LONG v, LONG lo, LONG hi) { return std::max<LONG>(lo, std::min<LONG>(v, hi)); };
    // The limits are measured from the fixed opposite edge. With left 100, right 300, a smallest
    // width of 120 and a delta of 150, left would be 250 but stops at 180, and right stays 300.
    if (left) r.left = within(r.left + delta.x(), r.right - maxTrack.x, r.right - minTrack.x);
    if (right) r.right = within(r.right + delta.x(), r.left + minTrack.x, r.left + maxTrack.x);
    if (top) r.top = within(r.top + delta.y(), r.bottom - maxTrack.y, r.bottom - minTrack.y);
    if (bottom) r.bottom = within(r.bottom + delta.y(), r.top + minTrack.y, r.top + maxTrack.y);
    // HTLEFT (10) .. HTBOTTOMRIGHT (17) are WMSZ_LEFT (1) .. WMSZ_BOTTOMRIGHT (8).
    SendMessage(hwnd, WM_SIZING, static_cast<WPARAM>(edge - HTLEFT + WMSZ_LEFT), reinterpret_cast<LPARAM>(&r));
    // The rectangle is used as WM_SIZING left it, without a second clamp. For a child it must be
    // in the parent's client coordinates.
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace detail
}  // namespace mfc
