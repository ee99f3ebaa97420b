// The user calls of the GUI layer on its window state: geometry, visibility,
// focus, the tree, text, painting, scroll bars, caret, cursor, keys, menus,
// message boxes and the system's metrics, colours and texts.
#include <QPainter>
#include <QThread>
#include <QWindow>

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/mfc/Gui.h"
#include "platform/mfc/MfcLogger.h"
#include "platform/mfc/detail/MfcQt.h"
#include "platform/mfc/SystemSettings.h"
#include "platform/win/Desktop.h"
#include "platform/win/GuiHooks.h"

namespace win {

using mfc::detail::guiMutex;
using mfc::detail::toQRect;
using mfc::detail::toRect;
using mfc::detail::guiWindow;
using mfc::detail::GuiWindow;
using mfc::detail::placeWidget;
using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

DWORD apiStyleOf(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
}

// Fails with the Win32 error for a handle that is no GUI window (lock held).
GuiWindow* windowOrFail(HWND hwnd)
{
    GuiWindow* w = guiWindow(hwnd);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

QPoint screenOf(const GuiWindow& w)
{
    if (!w.child) return w.rect.topLeft();
    const GuiWindow* parent = guiWindow(w.parent);
    if (!parent) return w.rect.topLeft();
    return screenOf(*parent) + parent->client.topLeft() + w.rect.topLeft();
}

// Client origin in screen coordinates.
QPoint clientScreenOf(const GuiWindow& w)
{
    return screenOf(w) + w.client.topLeft();
}

mfc::detail::InputState& focusState()
{
    return mfc::detail::input();
}

// Our own flag of applyPos (outside the SWP_* bits): the window system
// moved the window.
constexpr UINT kFromWindowSystem = 0x80000000;

// Applies a new window rectangle (`r` in parent client coordinates) with the
// messages of SetWindowPos.
BOOL applyPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    WINDOWPOS pos;
    {
        Lock lock(guiMutex());
        GuiWindow* w = windowOrFail(hwnd);
        if (!w) return 0;
        pos.hwnd = hwnd;
        pos.hwndInsertAfter = insertAfter;
        pos.x = (flags & SWP_NOMOVE) ? w->rect.x() : x;
        pos.y = (flags & SWP_NOMOVE) ? w->rect.y() : y;
        pos.cx = (flags & SWP_NOSIZE) ? w->rect.width() : std::max(cx, 0);
        pos.cy = (flags & SWP_NOSIZE) ? w->rect.height() : std::max(cy, 0);
        pos.flags = flags;
    }
    SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    flags = pos.flags;  // as the window left them
    NCCALCSIZE_PARAMS params;
    params.rgrc[0] = toRect(QRect(pos.x, pos.y, std::max(pos.cx, 0), std::max(pos.cy, 0)));
    params.lppos = &pos;
    const bool sizeOrFrame = !(flags & SWP_NOSIZE) || (flags & SWP_FRAMECHANGED);
    if (sizeOrFrame) SendMessage(hwnd, WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&params));
    {
        Lock lock(guiMutex());
        GuiWindow* w = windowOrFail(hwnd);
        if (!w) return 0;
        const QRect old = w->rect;
        const QRect oldClient = w->client;
        w->rect = QRect(pos.x, pos.y, std::max(pos.cx, 0), std::max(pos.cy, 0));
        if (sizeOrFrame)
            w->client = toQRect(params.rgrc[0]).translated(-w->rect.topLeft())
                            .intersected(QRect(QPoint(0, 0), w->rect.size()));
        if (w->rect.size() != old.size()) {
            QImage grown(w->rect.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
            grown.fill(Qt::white);
            QPainter p(&grown);
            p.drawImage(0, 0, w->surface);
            p.end();
            w->surface = grown;
        }
        const bool redrawAll =
            (flags & SWP_FRAMECHANGED) ||
            ((w->classStyle & CS_HREDRAW) && w->client.width() != oldClient.width()) ||
            ((w->classStyle & CS_VREDRAW) && w->client.height() != oldClient.height());
        if (redrawAll || w->client.topLeft() != oldClient.topLeft()) {
            w->update = QRegion(QRect(QPoint(0, 0), w->client.size()));
            w->erase = true;
        } else if (w->client.size() != oldClient.size()) {
            QRegion exposed(QRect(QPoint(0, 0), w->client.size()));
            exposed -= QRegion(QRect(QPoint(0, 0), oldClient.size()));
            w->update += exposed;
            if (!exposed.isEmpty()) w->erase = true;
        }
        if (w->rect.size() != old.size() || (flags & SWP_FRAMECHANGED)) w->ncDirty = true;
        w->paintOffered = false;
        if (w->widget) {
            // Where the window system put the window, its widget already is.
            if (flags & kFromWindowSystem)
                w->widget->clientArea()->setGeometry(w->client);
            else
                placeWidget(*w);
            w->widget->update();
        }
        if (!(flags & SWP_NOZORDER) && w->child) {
            if (GuiWindow* parent = guiWindow(w->parent)) {
                auto& c = parent->children;
                c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
                if (insertAfter == HWND_BOTTOM) {
                    c.push_back(hwnd);
                } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST ||
                           insertAfter == HWND_NOTOPMOST) {
                    c.insert(c.begin(), hwnd);
                } else {
                    const auto at = std::find(c.begin(), c.end(), insertAfter);
                    c.insert(at == c.end() ? c.end() : at + 1, hwnd);
                }
                for (auto it = c.rbegin(); it != c.rend(); ++it)
                    if (GuiWindow* s = guiWindow(*it))
                        if (s->widget) s->widget->raise();
            }
        }
    }
    // A top-level window made top-most (or not) keeps it in its extended
    // style and asks the window system to keep it above the others.
    if (!(flags & SWP_NOZORDER) && (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) &&
        !(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)) {
        const bool top = insertAfter == HWND_TOPMOST;
        const auto ex = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_EXSTYLE));
        SetWindowLongPtr(hwnd, GWL_EXSTYLE, top ? (ex | WS_EX_TOPMOST) : (ex & ~WS_EX_TOPMOST));
        if (QWidget* widget = mfc::detail::widgetOf(hwnd)) {
            // Told to the window system as it stands: a shown window is not
            // hidden and shown again for it.
            Qt::WindowFlags wanted = widget->windowFlags();
            wanted.setFlag(Qt::WindowStaysOnTopHint, top);
            if (wanted != widget->windowFlags()) {
                widget->overrideWindowFlags(wanted);
                if (QWindow* native = widget->windowHandle()) native->setFlags(wanted);
            }
        }
    }
    // A top-level window put at the top of its group goes to the front on
    // the screen too.
    if (!(flags & SWP_NOZORDER) && (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) &&
        !(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD))
        mfc::detail::scheduleTopLevelSync(hwnd, true);
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    if (IsWindowVisible(hwnd) && (flags & SWP_FRAMECHANGED)) SendMessage(hwnd, WM_NCPAINT, 1, 0);
    return 1;
}

// A top-level window about to show with its caption (or part of it) off the
// work area is moved onto it, as far as it fits (left and top edges first).
void keepCaptionOnWorkArea(HWND hwnd)
{
    const DWORD style = apiStyleOf(hwnd);
    if ((style & WS_CAPTION) != WS_CAPTION || (style & WS_CHILD)) return;
    RECT r;
    if (!GetWindowRect(hwnd, &r)) return;
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    RECT client = r;
    SendMessage(hwnd, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&client));
    // The caption: the frame's top part, from the window's sides to its ends.
    const QRect caption(r.left, r.top, r.right - r.left, std::max<LONG>(client.top - r.top, 1));
    if (toQRect(work).contains(caption)) return;
    const int width = r.right - r.left, height = r.bottom - r.top;
    int x = std::min<int>(r.left, work.right - width), y = std::min<int>(r.top, work.bottom - height);
    x = std::max<int>(x, work.left);
    y = std::max<int>(y, work.top);
    if (x == r.left && y == r.top) return;
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int clampPos(const SCROLLINFO& si, int pos)
{
    const int limit = si.nMax - std::max<int>(static_cast<int>(si.nPage) - 1, 0);
    return std::max(si.nMin, std::min(pos, std::max(limit, si.nMin)));
}

}  // namespace

// ---- rectangles ----

BOOL SetRect(RECT* r, int left, int top, int right, int bottom)
{
    if (!r) return 0;
    r->left = left;
    r->top = top;
    r->right = right;
    r->bottom = bottom;
    return 1;
}

BOOL SetRectEmpty(RECT* r)
{
    return SetRect(r, 0, 0, 0, 0);
}

BOOL CopyRect(RECT* dst, const RECT* src)
{
    if (!dst || !src) return 0;
    *dst = *src;
    return 1;
}

BOOL IsRectEmpty(const RECT* r)
{
    return !r || r->right <= r->left || r->bottom <= r->top;
}

BOOL PtInRect(const RECT* r, POINT pt)
{
    return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}

BOOL OffsetRect(RECT* r, int dx, int dy)
{
    if (!r) return 0;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return 1;
}

BOOL InflateRect(RECT* r, int dx, int dy)
{
    if (!r) return 0;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return 1;
}

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b) return 0;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (r.right <= r.left || r.bottom <= r.top) {
        SetRectEmpty(dst);
        return 0;
    }
    *dst = r;
    return 1;
}

BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b) return 0;
    if (IsRectEmpty(a)) return CopyRect(dst, b) && !IsRectEmpty(b);
    if (IsRectEmpty(b)) return CopyRect(dst, a);
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return 1;
}

BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
           a->bottom == b->bottom;
}

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0) return -1;
    const long long product = static_cast<long long>(number) * numerator;
    long long q = product / denominator;
    const long long rem = product % denominator;
    // Rounds half away from zero, as the system does.
    if (2 * std::llabs(rem) >= std::llabs(static_cast<long long>(denominator)))
        q += ((product < 0) != (denominator < 0)) ? -1 : 1;
    return static_cast<int>(q);
}

// ---- geometry ----

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return applyPos(hwnd, nullptr, x, y, width, height,
                    SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    return applyPos(hwnd, insertAfter, x, y, cx, cy, flags);
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    Lock lock(guiMutex());
    const GuiWindow* w = windowOrFail(hwnd);
    if (!w || !rect) return 0;
    *rect = toRect(QRect(screenOf(*w), w->rect.size()));
    return 1;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    Lock lock(guiMutex());
    const GuiWindow* w = windowOrFail(hwnd);
    if (!w || !rect) return 0;
    *rect = toRect(QRect(QPoint(0, 0), w->client.size()));
    return 1;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt)
{
    Lock lock(guiMutex());
    const GuiWindow* w = windowOrFail(hwnd);
    if (!w || !pt) return 0;
    const QPoint o = clientScreenOf(*w);
    pt->x += o.x();
    pt->y += o.y();
    return 1;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt)
{
    Lock lock(guiMutex());
    const GuiWindow* w = windowOrFail(hwnd);
    if (!w || !pt) return 0;
    const QPoint o = clientScreenOf(*w);
    pt->x -= o.x();
    pt->y -= o.y();
    return 1;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    Lock lock(guiMutex());
    QPoint o1, o2;
    if (from) {
        const GuiWindow* w = windowOrFail(from);
        if (!w) return 0;
        o1 = clientScreenOf(*w);
    }
    if (to) {
        const GuiWindow* w = windowOrFail(to);
        if (!w) return 0;
        o2 = clientScreenOf(*w);
    }
    const QPoint d = o1 - o2;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += d.x();
        points[i].y += d.y();
    }
    SetLastError(ERROR_SUCCESS);
    return MAKELONG(static_cast<WORD>(d.x()), static_cast<WORD>(d.y()));
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD exStyle)
{
    if (!rect) return 0;
    RECT probe{0, 0, 1000, 1000};
    // The inverse of the default WM_NCCALCSIZE without scroll bars.
    int frame = 0;
    if (style & WS_THICKFRAME)
        frame = GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        frame = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        frame = GetSystemMetrics(SM_CXBORDER);
    if (exStyle & WS_EX_CLIENTEDGE) frame += GetSystemMetrics(SM_CXEDGE);
    if (exStyle & WS_EX_STATICEDGE) frame += 1;
    (void)probe;
    InflateRect(rect, frame, frame);
    if ((style & WS_CAPTION) == WS_CAPTION) rect->top -= GetSystemMetrics(SM_CYCAPTION);
    return 1;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu)
{
    return AdjustWindowRectEx(rect, style, menu, 0);
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement)
{
    Lock lock(guiMutex());
    const GuiWindow* w = windowOrFail(hwnd);
    if (!w || !placement) return 0;
    placement->flags = 0;
    placement->showCmd = (apiStyleOf(hwnd) & WS_VISIBLE) ? SW_SHOWNORMAL : SW_HIDE;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    placement->rcNormalPosition = toRect(w->child ? w->rect : QRect(screenOf(*w), w->rect.size()));
    return 1;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt)
{
    Lock lock(guiMutex());
    const GuiWindow* w = windowOrFail(parent);
    if (!w) return nullptr;
    if (!QRect(QPoint(0, 0), w->client.size()).contains(pt.x, pt.y) &&
        !QRect(-w->client.topLeft(), w->rect.size()).contains(pt.x, pt.y))
        return nullptr;
    for (HWND c : w->children) {
        const GuiWindow* cw = guiWindow(c);
        if (cw && cw->rect.contains(pt.x, pt.y)) return c;
    }
    return parent;
}

HWND WindowFromPoint(POINT pt)
{
    Lock lock(guiMutex());
    const std::vector<HWND> all = mfc::detail::allWindows();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const GuiWindow* w = guiWindow(*it);
        if (!w || w->child || !(apiStyleOf(*it) & WS_VISIBLE)) continue;
        if (!QRect(w->rect.topLeft(), w->rect.size()).contains(pt.x, pt.y)) continue;
        HWND found = *it;
        for (bool deeper = true; deeper;) {
            deeper = false;
            const GuiWindow* f = guiWindow(found);
            for (HWND c : f->children) {
                const GuiWindow* cw = guiWindow(c);
                if (!cw || !(apiStyleOf(c) & WS_VISIBLE)) continue;
                if (QRect(screenOf(*cw), cw->rect.size()).contains(pt.x, pt.y)) {
                    found = c;
                    deeper = true;
                    break;
                }
            }
        }
        return found;
    }
    return nullptr;
}

// ---- state ----

BOOL ShowWindow(HWND hwnd, int command)
{
    bool wasVisible;
    bool child;
    const bool show = command != SW_HIDE;
    {
        Lock lock(guiMutex());
        GuiWindow* w = windowOrFail(hwnd);
        if (!w) return 0;
        wasVisible = (apiStyleOf(hwnd) & WS_VISIBLE) != 0;
        child = w->child;
    }
    if (wasVisible == show) {
        if (show && !child && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE)
            mfc::detail::activateWindow(hwnd, WA_ACTIVE);
        return wasVisible ? 1 : 0;
    }
    SendMessage(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
    win::detail::setStyleBits(hwnd, WS_VISIBLE, show ? WS_VISIBLE : 0);
    if (show && !child) {
        keepCaptionOnWorkArea(hwnd);
        mfc::detail::keepAboveOwner(hwnd);
    }
    {
        Lock lock(guiMutex());
        GuiWindow* w = guiWindow(hwnd);
        if (!w) return wasVisible ? 1 : 0;
        if (show) {
            w->update = QRegion(QRect(QPoint(0, 0), w->client.size()));
            w->erase = true;
            w->ncDirty = true;
            w->paintOffered = false;
        }
        if (w->widget && child) w->widget->setVisible(show);
    }
    if (!child) mfc::detail::scheduleTopLevelSync(hwnd);
    if (show) {
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
        if (!child && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE)
            mfc::detail::activateWindow(hwnd, WA_ACTIVE);
    } else if (!child && GetActiveWindow() == hwnd) {
        mfc::detail::activateWindow(nullptr, WA_INACTIVE);
    }
    return wasVisible ? 1 : 0;
}

BOOL IsWindowVisible(HWND hwnd)
{
    Lock lock(guiMutex());
    for (HWND h = hwnd; h;) {
        const GuiWindow* w = guiWindow(h);
        if (!w || !(apiStyleOf(h) & WS_VISIBLE)) return 0;
        h = w->child ? w->parent : nullptr;
    }
    return hwnd ? 1 : 0;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const bool wasDisabled = (apiStyleOf(hwnd) & WS_DISABLED) != 0;
    if (wasDisabled == !enable) return wasDisabled ? 1 : 0;
    win::detail::setStyleBits(hwnd, WS_DISABLED, enable ? 0 : WS_DISABLED);
    if (!enable && GetFocus() == hwnd) SetFocus(nullptr);
    SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
    return wasDisabled ? 1 : 0;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    return IsWindow(hwnd) && !(apiStyleOf(hwnd) & WS_DISABLED);
}

HWND SetFocus(HWND hwnd)
{
    if (hwnd && !mfc::detail::guiWindow(hwnd)) {
        Lock lock(guiMutex());
        if (!windowOrFail(hwnd)) return nullptr;
    }
    HWND old;
    {
        Lock lock(guiMutex());
        old = focusState().focus;
        if (old == hwnd) return old;
        focusState().focus = hwnd;
    }
    if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd) {
        HWND root = hwnd;
        {
            Lock lock(guiMutex());
            for (const GuiWindow* w = guiWindow(root); w && w->child; w = guiWindow(root)) root = w->parent;
        }
        // Also when another program's window took the screen's activation.
        if (GetActiveWindow() != root || !mfc::detail::activeOnScreen(root))
            mfc::detail::activateWindow(root, WA_ACTIVE);
        if (focusState().focus == hwnd)
            SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
        if (QWidget* widget = mfc::detail::widgetOf(hwnd))
            if (QThread::currentThread() == widget->thread()) widget->setFocus(Qt::OtherFocusReason);
    }
    return old;
}

HWND GetFocus()
{
    Lock lock(guiMutex());
    return focusState().focus;
}

HWND SetCapture(HWND hwnd)
{
    HWND old;
    {
        Lock lock(guiMutex());
        if (!windowOrFail(hwnd)) return nullptr;
        old = focusState().capture;
        focusState().capture = hwnd;
    }
    if (old && old != hwnd) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture()
{
    HWND old;
    {
        Lock lock(guiMutex());
        old = focusState().capture;
        focusState().capture = nullptr;
    }
    if (old && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return 1;
}

HWND GetCapture()
{
    Lock lock(guiMutex());
    return focusState().capture;
}

HWND SetActiveWindow(HWND hwnd)
{
    HWND old = GetActiveWindow();
    {
        Lock lock(guiMutex());
        if (!windowOrFail(hwnd)) return nullptr;
    }
    mfc::detail::activateWindow(hwnd, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow()
{
    Lock lock(guiMutex());
    return focusState().active;
}

HWND GetForegroundWindow()
{
    return GetActiveWindow();
}

BOOL SetForegroundWindow(HWND hwnd)
{
    return SetActiveWindow(hwnd) != nullptr || GetActiveWindow() == hwnd;
}

BOOL BringWindowToTop(HWND hwnd)
{
    if (!SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE)) return 0;
    // A top-level window is activated too.
    if (!(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)) mfc::detail::activateWindow(hwnd, WA_ACTIVE);
    return 1;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    Lock lock(guiMutex());
    for (const GuiWindow* w = guiWindow(hwnd); w && w->child; w = guiWindow(w->parent))
        if (w->parent == parent) return 1;
    return 0;
}

BOOL IsIconic(HWND)
{
    return 0;
}

BOOL IsZoomed(HWND)
{
    return 0;
}

// ---- the tree ----

HWND GetParent(HWND hwnd)
{
    Lock lock(guiMutex());
    const GuiWindow* w = windowOrFail(hwnd);
    return w ? w->parent : nullptr;
}

HWND SetParent(HWND hwnd, HWND newParent)
{
    HWND old;
    {
        Lock lock(guiMutex());
        GuiWindow* w = windowOrFail(hwnd);
        GuiWindow* np = newParent ? windowOrFail(newParent) : nullptr;
        if (!w || (newParent && !np) || !w->child || !np) return nullptr;
        old = w->parent;
        if (GuiWindow* op = guiWindow(old)) {
            auto& c = op->children;
            c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
        }
        np->children.insert(np->children.begin(), hwnd);
        w->parent = newParent;
        if (w->widget && np->widget) {
            w->widget->setParent(np->widget->clientArea());
            placeWidget(*w);
            if (apiStyleOf(hwnd) & WS_VISIBLE) w->widget->show();
        }
    }
    return old;
}

HWND GetTopWindow(HWND hwnd)
{
    return GetWindow(hwnd, GW_CHILD);
}

HWND GetWindow(HWND hwnd, UINT command)
{
    Lock lock(guiMutex());
    const GuiWindow* w = windowOrFail(hwnd);
    if (!w) return nullptr;
    if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (command == GW_OWNER) return w->child ? nullptr : w->parent;
    if (!w->child) return nullptr;
    const GuiWindow* p = guiWindow(w->parent);
    if (!p) return nullptr;
    const auto& c = p->children;
    const auto it = std::find(c.begin(), c.end(), hwnd);
    switch (command) {
        case GW_HWNDFIRST: return c.front();
        case GW_HWNDLAST: return c.back();
        case GW_HWNDNEXT: return (it == c.end() || it + 1 == c.end()) ? nullptr : *(it + 1);
        case GW_HWNDPREV: return (it == c.begin() || it == c.end()) ? nullptr : *(it - 1);
        default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HWND GetDlgItem(HWND dialog, int id)
{
    Lock lock(guiMutex());
    const GuiWindow* w = windowOrFail(dialog);
    if (!w) return nullptr;
    for (HWND c : w->children)
        if (GetWindowLongPtr(c, GWLP_ID) == id) return c;
    SetLastError(1421);  // ERROR_CONTROL_ID_NOT_FOUND
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    return static_cast<int>(GetWindowLongPtr(hwnd, GWLP_ID));
}

HWND GetDesktopWindow()
{
    return nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags)
{
    Lock lock(guiMutex());
    const GuiWindow* w = windowOrFail(hwnd);
    if (!w) return nullptr;
    if (flags == GA_PARENT) return w->child ? w->parent : nullptr;
    HWND h = hwnd;
    for (const GuiWindow* x = w; x && x->child; x = guiWindow(h)) h = x->parent;
    if (flags == GA_ROOTOWNER)
        for (const GuiWindow* x = guiWindow(h); x && x->parent; x = guiWindow(h)) h = x->parent;
    return h;
}

HWND FindWindow(const char* className, const char* windowName)
{
    Lock lock(guiMutex());
    auto same = [](const std::string& a, const char* b) {
        if (a.size() != std::strlen(b)) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    for (HWND h : mfc::detail::allWindows()) {
        const GuiWindow* w = guiWindow(h);
        if (!w || w->child) continue;
        if (className && !same(w->className, className)) continue;
        if (windowName && w->text != windowName) continue;
        return h;
    }
    return nullptr;
}

int GetClassName(HWND hwnd, char* buffer, int size)
{
    Lock lock(guiMutex());
    const GuiWindow* w = windowOrFail(hwnd);
    if (!w || !buffer || size <= 0) return 0;
    const int n = std::min<int>(static_cast<int>(w->className.size()), size - 1);
    std::memcpy(buffer, w->className.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

// ---- text ----

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if ((message == WM_SETTEXT || message == EM_REPLACESEL) && lParam) {
        const auto* wide = reinterpret_cast<const wchar_t*>(lParam);
        const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        std::string narrow(static_cast<std::size_t>(std::max(size, 1)), '\0');
        if (size > 0) WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow.data(), size, nullptr, nullptr);
        return SendMessage(hwnd, message, wParam, reinterpret_cast<LPARAM>(narrow.c_str()));
    }
    return SendMessage(hwnd, message, wParam, lParam);
}

BOOL SetWindowText(HWND hwnd, const char* text)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? 1 : 0;
}

int GetWindowText(HWND hwnd, char* buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd)
{
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowText(item, text) : 0;
}

UINT GetDlgItemText(HWND dialog, int id, char* buffer, int size)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        if (buffer && size > 0) buffer[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowText(item, buffer, size));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    const std::string text = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemText(dialog, id, text.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    char buffer[64];
    GetDlgItemText(dialog, id, buffer, sizeof buffer);
    char* end = nullptr;
    const long long v = std::strtoll(buffer, &end, 10);
    const bool ok = end != buffer && *end == '\0' && (isSigned || v >= 0);
    if (translated) *translated = ok ? 1 : 0;
    return ok ? static_cast<UINT>(v) : 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessage(item, message, wParam, lParam) : 0;
}

BOOL TranslateMessage(const MSG*)
{
    return 0;
}

BOOL WaitMessage()
{
    // One round of waiting for input, as MsgWaitForMultipleObjects does.
    MsgWaitForMultipleObjects(0, nullptr, 0, INFINITE, QS_ALLINPUT);
    return 1;
}

void sendMessageToDescendants(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool deep)
{
    std::vector<HWND> children;
    {
        Lock lock(guiMutex());
        const GuiWindow* w = guiWindow(hwnd);
        if (!w) return;
        children = w->children;
    }
    for (HWND c : children) {
        SendMessage(c, message, wParam, lParam);
        if (deep) sendMessageToDescendants(c, message, wParam, lParam, true);
    }
}

// ---- painting ----

namespace {

// A visible child of a class without background whose parent still has to
// paint the area under it: the parent, whose pending update covers it.
HWND parentToPaintFirst(const GuiWindow& w)
{
    if (!w.child || !mfc::detail::isHollowBrush(w.classBrush)) return nullptr;
    const GuiWindow* p = guiWindow(w.parent);
    if (!p || !p->redraw || !p->update.intersects(w.rect)) return nullptr;
    return w.parent;
}

// A child of a class without background shows its parent's pixels under what
// it paints, as on screen where the parent painted that area before it.
void showParentUnder(GuiWindow& w, const QRegion& region)
{
    if (!w.child || region.isEmpty() || !mfc::detail::isHollowBrush(w.classBrush)) return;
    const GuiWindow* p = guiWindow(w.parent);
    if (!p || p->surface.isNull() || w.surface.isNull()) return;
    // Child client coordinates to the parent's surface.
    const QPoint offset = p->client.topLeft() + w.rect.topLeft() + w.client.topLeft();
    const QRegion reach =
        region & QRect(QPoint(0, 0), p->client.size()).translated(-w.rect.topLeft() - w.client.topLeft());
    if (reach.isEmpty()) return;
    QPainter painter(&w.surface);
    painter.setClipRegion(reach.translated(w.client.topLeft()));
    painter.drawImage(w.client.topLeft(), p->surface.copy(QRect(offset, w.client.size())));
}

}  // namespace

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint)
{
    if (!paint) return nullptr;
    HWND parentFirst;
    {
        Lock lock(guiMutex());
        GuiWindow* w = windowOrFail(hwnd);
        if (!w) return nullptr;
        parentFirst = w->erase ? parentToPaintFirst(*w) : nullptr;
    }
    if (parentFirst && IsWindowVisible(parentFirst)) UpdateWindow(parentFirst);
    bool nc, erase;
    QRegion region;
    {
        Lock lock(guiMutex());
        GuiWindow* w = windowOrFail(hwnd);
        if (!w) return nullptr;
        nc = w->ncDirty;
        erase = w->erase;
        region = w->update.intersected(QRect(QPoint(0, 0), w->client.size()));
        w->update = QRegion();
        w->erase = false;
        w->paintOffered = false;
        if (erase) showParentUnder(*w, region);
    }
    if (nc) SendMessage(hwnd, WM_NCPAINT, 1, 0);
    HDC dc = mfc::detail::paintDc(hwnd, region);
    paint->hdc = dc;
    paint->fErase = 1;
    if (erase) paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? 0 : 1;
    paint->rcPaint = toRect(region.boundingRect());
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    if (paint && paint->hdc) ReleaseDC(hwnd, paint->hdc);
    mfc::detail::surfaceChanged(hwnd);
    return 1;
}

namespace {

void invalidate(GuiWindow& w, const RECT* rect, bool erase)
{
    const QRect all(QPoint(0, 0), w.client.size());
    w.update += rect ? toQRect(*rect).intersected(all) : all;
    w.erase = w.erase || erase;
    w.paintOffered = false;
}

void invalidateTree(HWND hwnd, const RECT* rect, bool erase, bool children)
{
    std::vector<HWND> kids;
    {
        Lock lock(guiMutex());
        GuiWindow* w = guiWindow(hwnd);
        if (!w) return;
        invalidate(*w, rect, erase);
        if (children) kids = w->children;
    }
    for (HWND c : kids) invalidateTree(c, nullptr, erase, true);
}

}  // namespace

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    if (!hwnd) {
        // Every window.
        Lock lock(guiMutex());
        for (HWND h : mfc::detail::allWindows())
            if (GuiWindow* w = guiWindow(h)) invalidate(*w, nullptr, erase != 0);
        mfc::detail::wakePaint();
        return 1;
    }
    {
        Lock lock(guiMutex());
        GuiWindow* w = windowOrFail(hwnd);
        if (!w) return 0;
        invalidate(*w, rect, erase != 0);
    }
    mfc::detail::wakePaint();
    return 1;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    Lock lock(guiMutex());
    GuiWindow* w = windowOrFail(hwnd);
    if (!w) return 0;
    if (rect) w->update -= toQRect(*rect);
    else w->update = QRegion();
    if (w->update.isEmpty()) w->erase = false;
    return 1;
}

BOOL UpdateWindow(HWND hwnd)
{
    bool pending;
    {
        Lock lock(guiMutex());
        GuiWindow* w = windowOrFail(hwnd);
        if (!w) return 0;
        pending = !w->update.isEmpty() && w->redraw;
    }
    if (pending && IsWindowVisible(hwnd)) SendMessage(hwnd, WM_PAINT, 0, 0);
    return 1;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HGDIOBJ region, UINT flags)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    RECT regionBox;
    if (region && GetRgnBox(region, &regionBox) != ERROR) rect = &regionBox;
    const bool children = (flags & RDW_ALLCHILDREN) != 0;
    if (flags & RDW_INVALIDATE) invalidateTree(hwnd, rect, (flags & RDW_ERASE) != 0, children);
    if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
    if (flags & RDW_FRAME) {
        Lock lock(guiMutex());
        if (GuiWindow* w = guiWindow(hwnd)) w->ncDirty = true;
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        std::vector<HWND> order{hwnd};
        for (std::size_t i = 0; children && i < order.size(); ++i) {
            Lock lock(guiMutex());
            if (const GuiWindow* w = guiWindow(order[i]))
                order.insert(order.end(), w->children.begin(), w->children.end());
        }
        for (HWND h : order) UpdateWindow(h);
    }
    mfc::detail::wakePaint();
    return 1;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL)
{
    Lock lock(guiMutex());
    GuiWindow* w = windowOrFail(hwnd);
    if (!w) return 0;
    if (rect) *rect = toRect(w->update.boundingRect());
    return w->update.isEmpty() ? 0 : 1;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect)
{
    std::vector<HWND> kids;
    {
        Lock lock(guiMutex());
        GuiWindow* w = windowOrFail(hwnd);
        if (!w) return 0;
        const QRect all(QPoint(0, 0), w->client.size());
        QRect area = scrollRect ? toQRect(*scrollRect).intersected(all) : all;
        const QRect clip = clipRect ? toQRect(*clipRect).intersected(all) : all;
        const QRect moved = area.translated(dx, dy).intersected(clip).intersected(area.united(clip));
        {
            const QImage copy = w->surface.copy(area.translated(w->client.topLeft()));
            QPainter p(&w->surface);
            p.setClipRect(moved.translated(w->client.topLeft()));
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(area.topLeft() + QPoint(dx, dy) + w->client.topLeft(), copy);
        }
        QRegion exposed(area.intersected(clip));
        exposed -= QRegion(moved);
        w->update.translate(dx, dy);
        w->update += exposed;
        w->erase = w->erase || !exposed.isEmpty();
        w->paintOffered = false;
        if (!scrollRect) kids = w->children;
    }
    for (HWND c : kids) {
        RECT r;
        {
            Lock lock(guiMutex());
            const GuiWindow* cw = guiWindow(c);
            if (!cw) continue;
            r = toRect(cw->rect);
        }
        SetWindowPos(c, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    mfc::detail::surfaceChanged(hwnd);
    mfc::detail::wakePaint();
    return 1;
}

BOOL LockWindowUpdate(HWND)
{
    return 1;
}

// ---- scroll bars ----

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw)
{
    if (!info || bar < SB_HORZ || bar > SB_CTL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int pos;
    bool show = false, hide = false;
    {
        Lock lock(guiMutex());
        GuiWindow* w = windowOrFail(hwnd);
        if (!w) return 0;
        SCROLLINFO& si = w->bars[bar].info;
        if (info->fMask & SIF_RANGE) {
            si.nMin = info->nMin;
            si.nMax = std::max(info->nMax, info->nMin);
        }
        if (info->fMask & SIF_PAGE) si.nPage = info->nPage;
        const UINT range = static_cast<UINT>(si.nMax - si.nMin + 1);
        if (si.nPage > range) si.nPage = range;
        if (info->fMask & SIF_POS) si.nPos = info->nPos;
        si.nPos = clampPos(si, si.nPos);
        pos = si.nPos;
        if (bar != SB_CTL && (info->fMask & (SIF_RANGE | SIF_PAGE))) {
            // A window's bar comes and goes with the need for it.
            const bool needed = si.nMax > si.nMin && (si.nPage == 0 || si.nPage < range);
            const DWORD flag = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
            const bool shown = (apiStyleOf(hwnd) & flag) != 0;
            if (!needed && shown && !(info->fMask & SIF_DISABLENOSCROLL)) hide = true;
            if (needed && !shown && !(info->fMask & SIF_DISABLENOSCROLL)) show = true;
        }
        w->ncDirty = true;
    }
    if (show || hide) ShowScrollBar(hwnd, bar, show);
    else if (redraw && IsWindowVisible(hwnd)) {
        if (bar == SB_CTL) InvalidateRect(hwnd, nullptr, FALSE);
        else SendMessage(hwnd, WM_NCPAINT, 1, 0);
    }
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info)
{
    if (!info || bar < SB_HORZ || bar > SB_CTL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Lock lock(guiMutex());
    GuiWindow* w = windowOrFail(hwnd);
    if (!w) return 0;
    const SCROLLINFO& si = w->bars[bar].info;
    if (info->fMask & SIF_RANGE) {
        info->nMin = si.nMin;
        info->nMax = si.nMax;
    }
    if (info->fMask & SIF_PAGE) info->nPage = si.nPage;
    if (info->fMask & SIF_POS) info->nPos = si.nPos;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = si.nTrackPos ? si.nTrackPos : si.nPos;
    return 1;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    SCROLLINFO old;
    old.fMask = SIF_POS;
    if (!GetScrollInfo(hwnd, bar, &old)) return 0;
    SCROLLINFO si;
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old.nPos;
}

int GetScrollPos(HWND hwnd, int bar)
{
    SCROLLINFO si;
    si.fMask = SIF_POS;
    return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw)
{
    SCROLLINFO si;
    si.fMask = SIF_RANGE;
    si.nMin = minPos;
    si.nMax = maxPos;
    return IsWindow(hwnd) ? (SetScrollInfo(hwnd, bar, &si, redraw), 1) : 0;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos)
{
    SCROLLINFO si;
    si.fMask = SIF_RANGE;
    if (!GetScrollInfo(hwnd, bar, &si)) return 0;
    if (minPos) *minPos = si.nMin;
    if (maxPos) *maxPos = si.nMax;
    return 1;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    DWORD mask = 0;
    if (bar == SB_HORZ || bar == SB_BOTH) mask |= WS_HSCROLL;
    if (bar == SB_VERT || bar == SB_BOTH) mask |= WS_VSCROLL;
    if (bar == SB_CTL) return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), 1;
    const DWORD style = apiStyleOf(hwnd);
    const DWORD wanted = show ? (style | mask) : (style & ~mask);
    if (wanted == style) return 1;
    win::detail::setStyleBits(hwnd, mask, show ? mask : 0);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return 1;
}

BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows)
{
    Lock lock(guiMutex());
    GuiWindow* w = windowOrFail(hwnd);
    if (!w) return 0;
    if (bar == SB_BOTH) {
        w->bars[SB_HORZ].disabledArrows = w->bars[SB_VERT].disabledArrows = arrows;
    } else if (bar >= SB_HORZ && bar <= SB_CTL) {
        w->bars[bar].disabledArrows = arrows;
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    w->ncDirty = true;
    return 1;
}

int getScrollLimit(HWND hwnd, int bar)
{
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    if (!GetScrollInfo(hwnd, bar, &si)) return 0;
    return si.nMax - std::max<int>(static_cast<int>(si.nPage) - 1, 0);
}

// ---- caret ----

BOOL CreateCaret(HWND hwnd, HGDIOBJ, int, int)
{
    Lock lock(guiMutex());
    focusState().caretOwner = hwnd;
    return 1;
}

BOOL DestroyCaret()
{
    Lock lock(guiMutex());
    focusState().caretOwner = nullptr;
    return 1;
}

BOOL SetCaretPos(int x, int y)
{
    Lock lock(guiMutex());
    focusState().caret = POINT{x, y};
    return 1;
}

BOOL GetCaretPos(POINT* pt)
{
    if (!pt) return 0;
    Lock lock(guiMutex());
    *pt = focusState().caret;
    return 1;
}

BOOL ShowCaret(HWND)
{
    return 1;
}

BOOL HideCaret(HWND)
{
    return 1;
}

// ---- cursors, icons, keys ----

namespace {

bool isSystemCursor(const char* name)
{
    const auto id = reinterpret_cast<std::uintptr_t>(name);
    return id == IDC_ARROW_ID || id == IDC_IBEAM_ID || id == IDC_WAIT_ID || id == IDC_CROSS_ID ||
           id == IDC_HAND_ID || id == IDC_SIZEALL_ID || id == IDC_SIZENWSE_ID ||
           id == IDC_SIZENESW_ID || id == IDC_SIZEWE_ID || id == IDC_SIZENS_ID;
}

}  // namespace

HCURSOR LoadCursor(HINSTANCE instance, const char* name)
{
    if (instance || !isSystemCursor(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The handle is the resource id itself.
    return reinterpret_cast<HCURSOR>(const_cast<char*>(name));
}

HICON LoadIcon(HINSTANCE instance, const char* name)
{
    const auto id = reinterpret_cast<std::uintptr_t>(name);
    if (instance && id <= 0xFFFF)
        if (HICON icon = mfc::detail::registeredIcon(instance, static_cast<UINT>(id))) return icon;
    if (instance || (id != IDI_APPLICATION_ID && id != IDI_QUESTION_ID)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(0x10000 + id));
}

HCURSOR SetCursor(HCURSOR cursor)
{
    Lock lock(guiMutex());
    return std::exchange(focusState().cursor, cursor);
}

HCURSOR GetCursor()
{
    Lock lock(guiMutex());
    return focusState().cursor;
}

BOOL GetCursorPos(POINT* pt)
{
    if (!pt) return 0;
    Lock lock(guiMutex());
    pt->x = focusState().cursorPos.x();
    pt->y = focusState().cursorPos.y();
    return 1;
}

BOOL SetCursorPos(int x, int y)
{
    Lock lock(guiMutex());
    focusState().cursorPos = QPoint(x, y);
    return 1;
}

SHORT GetKeyState(int virtualKey)
{
    if (virtualKey <= 0 || virtualKey > 255) return 0;
    Lock lock(guiMutex());
    const auto& s = focusState();
    return static_cast<SHORT>((s.keys[virtualKey] ? 0x8000 : 0) | (s.toggled[virtualKey] ? 1 : 0));
}

SHORT GetAsyncKeyState(int virtualKey)
{
    if (virtualKey <= 0 || virtualKey > 255) return 0;
    Lock lock(guiMutex());
    return static_cast<SHORT>(focusState().keys[virtualKey] ? 0x8000 : 0);
}

// ---- system information ----

namespace {

std::atomic<bool>& dragFullWindows()
{
    static std::atomic<bool> on{true};
    return on;
}

}  // namespace

int GetSystemMetrics(int index)
{
    const DesktopMetrics desk = desktopMetrics();
    switch (index) {
        case SM_CXSCREEN: case SM_CXVIRTUALSCREEN: return desk.screenWidth;
        case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: return desk.screenHeight;
        case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL:
        case SM_CYVTHUMB: case SM_CXHTHUMB: return 17;
        case SM_CYCAPTION: return 23;
        case SM_CXBORDER: case SM_CYBORDER: return 1;
        case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
        case SM_CXFRAME: case SM_CYFRAME: return 8;
        case SM_CXEDGE: case SM_CYEDGE: return 2;
        case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
        case SM_CXSMICON: case SM_CYSMICON: return 16;
        case SM_CYMENU: return 20;
        case SM_CYSMCAPTION: return 23;
        case SM_CXSIZE: case SM_CYSIZE: return 23;
        case SM_CXFULLSCREEN: return desk.workArea.right - desk.workArea.left;
        case SM_CYFULLSCREEN: return desk.workArea.bottom - desk.workArea.top - 23;
        case SM_CXMAXIMIZED: return desk.workArea.right - desk.workArea.left + 16;
        case SM_CYMAXIMIZED: return desk.workArea.bottom - desk.workArea.top + 16;
        case SM_CXMIN: case SM_CXMINTRACK: return 136;
        case SM_CYMIN: case SM_CYMINTRACK: return 39;
        case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: case SM_CXDRAG: case SM_CYDRAG: return 4;
        case SM_CMONITORS: return 1;
        default: return 0;
    }
}

BOOL SystemParametersInfo(UINT action, UINT, void* pvParam, UINT)
{
    switch (action) {
        case SPI_GETWORKAREA: {
            if (!pvParam) break;
            const DesktopRect wa = desktopMetrics().workArea;
            *static_cast<RECT*>(pvParam) = RECT{wa.left, wa.top, wa.right, wa.bottom};
            return 1;
        }
        case SPI_GETDRAGFULLWINDOWS:
            if (!pvParam) break;
            *static_cast<BOOL*>(pvParam) = dragFullWindows().load() ? 1 : 0;
            return 1;
        default:
            break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

COLORREF GetSysColor(int index)
{
    // The Windows default scheme.
    static const COLORREF colours[31] = {
        RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219),
        RGB(240, 240, 240), RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),
        RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(180, 180, 180), RGB(244, 247, 252),
        RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255), RGB(240, 240, 240),
        RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
        RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),
        RGB(255, 255, 225), RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234),
        RGB(215, 228, 242), RGB(0, 120, 215),   RGB(240, 240, 240)};
    return index >= 0 && index < 31 ? colours[index] : 0;
}

HBRUSH GetSysColorBrush(int index)
{
    return index >= 0 && index < 31 ? colorBrush(index) : nullptr;
}

DWORD GetVersion()
{
    return 0x1DB10106;  // 6.1, build 7601, NT family (bit 31 clear)
}

UINT GetDoubleClickTime()
{
    return 500;
}

int MultiByteToWideChar(UINT codePage, DWORD, const char* text, int length, wchar_t* wide,
                        int wideSize)
{
    if (!text || (codePage != CP_ACP && codePage != CP_OEMCP && codePage != 1252)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool terminated = length < 0;
    const std::string in = terminated ? std::string(text) + '\0' : std::string(text, static_cast<std::size_t>(length));
    const std::wstring out = codePageToWide(in, CodePage::Western1252);
    if (wideSize == 0) return static_cast<int>(out.size());
    if (static_cast<int>(out.size()) > wideSize) {
        SetLastError(122);  // ERROR_INSUFFICIENT_BUFFER
        return 0;
    }
    std::copy(out.begin(), out.end(), wide);
    return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT codePage, DWORD, const wchar_t* wide, int length, char* text,
                        int size, const char*, BOOL* usedDefault)
{
    if (!wide || (codePage != CP_ACP && codePage != CP_OEMCP && codePage != 1252)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool terminated = length < 0;
    std::wstring in = terminated ? std::wstring(wide) : std::wstring(wide, static_cast<std::size_t>(length));
    if (terminated) in.push_back(L'\0');
    const std::string out = wideToCodePage(in, CodePage::Western1252);
    if (usedDefault) {
        *usedDefault = 0;
        for (std::size_t i = 0; i < in.size() && i < out.size(); ++i)
            if (out[i] == '?' && in[i] != L'?') *usedDefault = 1;
    }
    if (size == 0) return static_cast<int>(out.size());
    if (static_cast<int>(out.size()) > size) {
        SetLastError(122);
        return 0;
    }
    std::copy(out.begin(), out.end(), text);
    return static_cast<int>(out.size());
}

}  // namespace win

namespace mfc {

void setDragFullWindows(bool on)
{
    using namespace win;
    dragFullWindows() = on;
    std::vector<HWND> tops;
    {
        Lock lock(guiMutex());
        for (HWND h : detail::allWindows())
            if (const GuiWindow* w = guiWindow(h); w && !w->child) tops.push_back(h);
    }
    for (HWND h : tops)
        if (IsWindow(h)) SendMessage(h, WM_SETTINGCHANGE, 0x0025, 0);
}

}  // namespace mfc

namespace mfc {
namespace detail {

void windowSystemMoved(win::HWND hwnd, QPoint position)
{
    QSize size;
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        GuiWindow* w = guiWindow(hwnd);
        if (!w || w->child) return;
        // Our own moves come back in the order we asked for them: one of
        // them ends the wait for those before it.
        const auto own = std::find(w->placedAt.begin(), w->placedAt.end(), position);
        if (own != w->placedAt.end()) {
            w->placedAt.erase(w->placedAt.begin(), own + 1);
            return;
        }
        if (w->rect.topLeft() == position) return;
        size = w->rect.size();
    }
    win::applyPos(hwnd, nullptr, position.x(), position.y(), size.width(), size.height(),
                  win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE | win::kFromWindowSystem);
}

}  // namespace detail
}  // namespace mfc
