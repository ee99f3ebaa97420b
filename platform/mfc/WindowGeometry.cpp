// The user calls of the GUI layer on rectangles and window geometry, and the
// window system's moves of a top-level window.
#include <QPainter>
#include <QWindow>

#include <algorithm>

#include "platform/mfc/Gui.h"
#include "platform/mfc/detail/WindowApiParts.h"
#include "platform/win/Desktop.h"

namespace mfc {
namespace detail {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

// Our own flag of applyPos (outside the SWP_* bits): the window system
// moved the window.
constexpr UINT kFromWindowSystem = 0x80000000;

}  // namespace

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

}  // namespace detail
}  // namespace mfc

namespace win {

using mfc::detail::applyPos;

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

}  // namespace win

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
        // Moved by someone else: the window system has taken our moves
        // asked before (a report of a later one is followed as the latest).
        w->placedAt.clear();
        if (w->rect.topLeft() == position) return;
        size = w->rect.size();
    }
    applyPos(hwnd, nullptr, position.x(), position.y(), size.width(), size.height(),
             win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE | kFromWindowSystem);
}

void windowSystemResized(win::HWND hwnd, QSize size)
{
    QRect rect;
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        GuiWindow* w = guiWindow(hwnd);
        if (!w || w->child) return;
        const auto own = std::find(w->sizedAt.begin(), w->sizedAt.end(), size);
        if (own != w->sizedAt.end()) {
            w->sizedAt.erase(w->sizedAt.begin(), own + 1);
            return;
        }
        w->sizedAt.clear();
        if (w->rect.size() == size) return;
        rect = w->rect;
    }
    constexpr UINT kKeep = win::SWP_NOZORDER | win::SWP_NOACTIVATE;
    if (!(apiStyleOf(hwnd) & win::WS_THICKFRAME)) {
        applyPos(hwnd, nullptr, rect.x(), rect.y(), rect.width(), rect.height(), kKeep);
        return;
    }
    win::MINMAXINFO info{};
    info.ptMinTrackSize = win::POINT{win::GetSystemMetrics(win::SM_CXMINTRACK), win::GetSystemMetrics(win::SM_CYMINTRACK)};
    info.ptMaxTrackSize = win::POINT{1 << 15, 1 << 15};
    win::SendMessage(hwnd, win::WM_GETMINMAXINFO, 0, reinterpret_cast<win::LPARAM>(&info));
    const auto within = [](int v, LONG lo, LONG hi) { return std::max<LONG>(lo, std::min<LONG>(v, hi)); };
    win::RECT r = toRect(rect);
    r.right = r.left + within(size.width(), info.ptMinTrackSize.x, info.ptMaxTrackSize.x);
    r.bottom = r.top + within(size.height(), info.ptMinTrackSize.y, info.ptMaxTrackSize.y);
    win::SendMessage(hwnd, win::WM_SIZING, win::WMSZ_BOTTOMRIGHT, reinterpret_cast<win::LPARAM>(&r));
    // Taken as the window system gave it, the widget is at that size
    // already; else it goes to the size the window chose.
    const bool taken = toQRect(r) == QRect(rect.topLeft(), size);
    applyPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, kKeep | (taken ? kFromWindowSystem : 0));
}

}  // namespace detail
}  // namespace mfc
