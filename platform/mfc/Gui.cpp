// Windows of the GUI layer: the hooks on the message core, geometry, the
// non-client area, Qt input as window messages, focus, capture and activation.
#include "platform/mfc/Gui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWheelEvent>
#include <QWindow>

#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <mutex>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

#include "platform/mfc/detail/MfcQt.h"
#include "platform/mfc/detail/OperatorHook.h"
#include "platform/win/Desktop.h"
#include "platform/win/GuiHooks.h"
#include "platform/win/KeyboardInput.h"

namespace mfc {
namespace detail {

namespace {

constexpr int kScrollSize = 17;
constexpr int kCaption = 23;
constexpr int kSizingFrame = 8;
constexpr int kFixedFrame = 3;
constexpr int kBorder = 1;
constexpr int kEdge = 2;

struct GuiState : InputState {
    std::map<HWND, std::unique_ptr<GuiWindow>> windows;  // in creation order (handle values grow)
};

GuiState& state()
{
    static GuiState* s = new GuiState;
    return *s;
}

DWORD guiStyleOf(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
}

DWORD exStyleOf(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_EXSTYLE));
}

int frameOf(DWORD style, DWORD exStyle)
{
    int frame = 0;
    if (style & WS_THICKFRAME)
        frame = kSizingFrame;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        frame = kFixedFrame;
    else if (style & WS_BORDER)
        frame = kBorder;
    if (exStyle & WS_EX_CLIENTEDGE) frame += kEdge;
    if (exStyle & WS_EX_STATICEDGE) frame += kBorder;
    return frame;
}

bool hasCaption(DWORD style)
{
    return (style & WS_CAPTION) == WS_CAPTION;
}

// Screen position of a window's top-left corner (lock held).
QPoint screenOrigin(const GuiWindow& w)
{
    if (!w.child) return w.rect.topLeft();
    const GuiWindow* parent = guiWindow(w.parent);
    if (!parent) return w.rect.topLeft();
    return screenOrigin(*parent) + parent->client.topLeft() + w.rect.topLeft();
}

}  // namespace

InputState& input()
{
    return state();
}

std::vector<HWND> allWindows()
{
    std::vector<HWND> all;
    for (const auto& w : state().windows) all.push_back(w.first);
    return all;
}

std::recursive_mutex& guiMutex()
{
    static std::recursive_mutex* m = new std::recursive_mutex;
    return *m;
}

GuiWindow* guiWindow(HWND hwnd)
{
    auto& windows = state().windows;
    const auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second.get();
}

// A window's widget shows its pixels.
void WindowWidget::paintEvent(QPaintEvent*)
{
    std::lock_guard<std::recursive_mutex> lock(guiMutex());
    const GuiWindow* w = guiWindow(_hwnd);
    if (!w) return;
    QPainter p(this);
    p.drawImage(0, 0, w->surface);
}

QWidget* widgetOf(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> lock(guiMutex());
    const GuiWindow* w = guiWindow(hwnd);
    return w ? w->widget.get() : nullptr;
}

HWND hwndOfWidget(const QWidget* widget)
{
    const auto* w = dynamic_cast<const WindowWidget*>(widget);
    return w ? w->hwnd() : nullptr;
}

void placeWidget(GuiWindow& w)
{
    if (!w.widget) return;
    if (!w.child && (w.placedAt.empty() || w.placedAt.back() != w.rect.topLeft())) {
        w.placedAt.push_back(w.rect.topLeft());
        if (w.placedAt.size() > 16) w.placedAt.pop_front();
    }
    w.widget->setGeometry(w.rect);
    w.widget->clientArea()->setGeometry(w.client);
}

void surfaceChanged(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> lock(guiMutex());
    GuiWindow* w = guiWindow(hwnd);
    if (!w || !w->widget) return;
    QWidget* widget = w->widget.get();
    if (QThread::currentThread() == widget->thread())
        widget->update();
    else  // dropped if the widget goes first
        QMetaObject::invokeMethod(widget, [widget] { widget->update(); }, Qt::QueuedConnection);
}

void defaultCalcSize(HWND hwnd, RECT* r)
{
    const DWORD style = guiStyleOf(hwnd);
    const int frame = frameOf(style, exStyleOf(hwnd));
    r->left += frame;
    r->right -= frame;
    r->top += frame + (hasCaption(style) ? kCaption : 0);
    r->bottom -= frame;
    if ((style & WS_VSCROLL) && r->right - r->left >= kScrollSize) r->right -= kScrollSize;
    if ((style & WS_HSCROLL) && r->bottom - r->top >= kScrollSize) r->bottom -= kScrollSize;
    if (r->right < r->left) r->right = r->left;
    if (r->bottom < r->top) r->bottom = r->top;
}

namespace {

// Rectangles of the non-client parts, in window coordinates (lock held).
struct NonClient {
    QRect caption, closeBox, vbar, hbar, sizeBox;
};

NonClient nonClientOf(const GuiWindow& w, DWORD style, DWORD exStyle)
{
    NonClient nc;
    const int frame = frameOf(style, exStyle);
    if (hasCaption(style)) {
        nc.caption = QRect(frame, frame, w.rect.width() - 2 * frame, kCaption);
        // The close box of a window with a system menu, at the caption's
        // right end.
        if (style & WS_SYSMENU) {
            const int height = kCaption - 4, width = height + 2;
            if (nc.caption.width() >= width + 4)
                nc.closeBox = QRect(nc.caption.right() - 1 - width, nc.caption.top() + 2, width, height);
        }
    }
    if (style & WS_VSCROLL)
        nc.vbar = QRect(w.client.right() + 1, w.client.top(), kScrollSize, w.client.height());
    if (style & WS_HSCROLL)
        nc.hbar = QRect(w.client.left(), w.client.bottom() + 1, w.client.width(), kScrollSize);
    if ((style & WS_VSCROLL) && (style & WS_HSCROLL))
        nc.sizeBox = QRect(nc.vbar.left(), nc.hbar.top(), kScrollSize, kScrollSize);
    return nc;
}

// Thumb of a bar of `length` pixels between its arrows (lock held).
QRect thumbOf(const QRect& bar, bool vertical, const SCROLLINFO& si)
{
    const int length = (vertical ? bar.height() : bar.width()) - 2 * kScrollSize;
    const int range = si.nMax - si.nMin + 1;
    if (length <= 0 || range <= 0 || (si.nPage > 0 && static_cast<int>(si.nPage) >= range))
        return QRect();
    int thumb = si.nPage > 0 ? static_cast<int>(static_cast<long long>(length) * si.nPage / range)
                             : kScrollSize;
    thumb = std::max(thumb, 8);
    const int limit = si.nMax - std::max<int>(static_cast<int>(si.nPage) - 1, 0);
    const int span = limit - si.nMin;
    const int offset =
        span > 0 ? static_cast<int>(static_cast<long long>(length - thumb) * (si.nPos - si.nMin) / span)
                 : 0;
    if (vertical) return QRect(bar.left(), bar.top() + kScrollSize + offset, bar.width(), thumb);
    return QRect(bar.left() + kScrollSize + offset, bar.top(), thumb, bar.height());
}

}  // namespace

int scrollBarHit(const QRect& bar, bool vertical, const SCROLLINFO& si, QPoint pt)
{
    const int along = vertical ? pt.y() - bar.top() : pt.x() - bar.left();
    const int length = vertical ? bar.height() : bar.width();
    if (along < kScrollSize) return SB_LINEUP;
    if (along >= length - kScrollSize) return SB_LINEDOWN;
    const QRect thumb = thumbOf(bar, vertical, si);
    if (thumb.isEmpty()) return -1;
    const int t0 = vertical ? thumb.top() - bar.top() : thumb.left() - bar.left();
    const int t1 = t0 + (vertical ? thumb.height() : thumb.width());
    if (along < t0) return SB_PAGEUP;
    if (along >= t1) return SB_PAGEDOWN;
    return -1;
}

void paintBar(QPainter& p, const QRect& bar, bool vertical, const SCROLLINFO& si)
{
    if (bar.isEmpty()) return;
    p.fillRect(bar, QColor(0xF0, 0xF0, 0xF0));
    const QColor face(0xCD, 0xCD, 0xCD);
    const QColor arrow(0x60, 0x60, 0x60);
    QRect first = vertical ? QRect(bar.left(), bar.top(), bar.width(), kScrollSize)
                           : QRect(bar.left(), bar.top(), kScrollSize, bar.height());
    QRect last = vertical ? QRect(bar.left(), bar.bottom() - kScrollSize + 1, bar.width(), kScrollSize)
                          : QRect(bar.right() - kScrollSize + 1, bar.top(), kScrollSize, bar.height());
    for (const QRect& r : {first, last}) {
        const QPoint c = r.center();
        QPolygon tri;
        const bool isFirst = r == first;
        if (vertical)
            tri << QPoint(c.x() - 4, c.y() + (isFirst ? 2 : -2)) << QPoint(c.x() + 4, c.y() + (isFirst ? 2 : -2))
                << QPoint(c.x(), c.y() + (isFirst ? -2 : 2));
        else
            tri << QPoint(c.x() + (isFirst ? 2 : -2), c.y() - 4) << QPoint(c.x() + (isFirst ? 2 : -2), c.y() + 4)
                << QPoint(c.x() + (isFirst ? -2 : 2), c.y());
        p.setPen(arrow);
        p.setBrush(arrow);
        p.drawPolygon(tri);
    }
    const QRect thumb = thumbOf(bar, vertical, si);
    if (!thumb.isEmpty()) p.fillRect(thumb.adjusted(vertical ? 2 : 0, vertical ? 0 : 2, vertical ? -2 : 0, vertical ? 0 : -2), face);
}

void paintNonClient(HWND hwnd)
{
    const DWORD style = guiStyleOf(hwnd);
    const DWORD exStyle = exStyleOf(hwnd);
    std::lock_guard<std::recursive_mutex> lock(guiMutex());
    GuiWindow* w = guiWindow(hwnd);
    if (!w || w->surface.isNull()) return;
    QPainter p(&w->surface);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Everything outside the client area belongs to the frame.
    QRegion frameArea(QRect(QPoint(0, 0), w->rect.size()));
    frameArea -= QRegion(w->client);
    p.setClipRegion(frameArea);
    const int frame = frameOf(style, exStyle);
    const QRect all(QPoint(0, 0), w->rect.size());
    if (frame > 0) {
        p.fillRect(all, qtColor(GetSysColor(COLOR_ACTIVEBORDER)));
        p.setPen(qtColor(GetSysColor(COLOR_WINDOWFRAME)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(all.adjusted(0, 0, -1, -1));
        if (exStyle & WS_EX_CLIENTEDGE) {
            const QRect edge = w->client.adjusted(-kEdge, -kEdge, kEdge - 1, kEdge - 1);
            p.setPen(qtColor(GetSysColor(COLOR_BTNSHADOW)));
            p.drawLine(edge.topLeft(), edge.topRight());
            p.drawLine(edge.topLeft(), edge.bottomLeft());
            p.setPen(qtColor(GetSysColor(COLOR_BTNHIGHLIGHT)));
            p.drawLine(edge.bottomLeft(), edge.bottomRight());
            p.drawLine(edge.topRight(), edge.bottomRight());
        }
    }
    const NonClient nc = nonClientOf(*w, style, exStyle);
    if (!nc.caption.isEmpty()) {
        const bool active = state().active == hwnd;
        p.fillRect(nc.caption, qtColor(GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION)));
        QFont font = qtFont(nullptr);
        p.setFont(font);
        p.setPen(qtColor(GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT)));
        const QRect textRect = nc.caption.adjusted(6, 0, nc.closeBox.isEmpty() ? -6 : -(nc.closeBox.width() + 8), 0);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   fromAnsi(w->text.c_str(), static_cast<int>(w->text.size())));
    }
    if (!nc.closeBox.isEmpty()) {
        const QRect& b = nc.closeBox;
        p.fillRect(b, qtColor(GetSysColor(COLOR_BTNFACE)));
        p.setBrush(Qt::NoBrush);
        p.setPen(qtColor(GetSysColor(COLOR_BTNHIGHLIGHT)));
        p.drawLine(b.topLeft(), b.topRight());
        p.drawLine(b.topLeft(), b.bottomLeft());
        p.setPen(qtColor(GetSysColor(COLOR_BTNSHADOW)));
        p.drawLine(b.bottomLeft(), b.bottomRight());
        p.drawLine(b.topRight(), b.bottomRight());
        // The cross: two strokes two pixels wide.
        QPen cross(qtColor(GetSysColor(COLOR_BTNTEXT)));
        cross.setWidth(2);
        p.setPen(cross);
        const QPoint c = b.center();
        const int half = std::min(b.width(), b.height()) / 2 - 4;
        p.drawLine(c + QPoint(-half, -half), c + QPoint(half, half));
        p.drawLine(c + QPoint(-half, half), c + QPoint(half, -half));
    }
    paintBar(p, nc.vbar, true, w->bars[SB_VERT].info);
    paintBar(p, nc.hbar, false, w->bars[SB_HORZ].info);
    if (!nc.sizeBox.isEmpty()) p.fillRect(nc.sizeBox, qtColor(GetSysColor(COLOR_BTNFACE)));
    w->ncDirty = false;
    if (w->widget) w->widget->update();
}

LRESULT defaultHitTest(HWND hwnd, POINT screen)
{
    const DWORD style = guiStyleOf(hwnd);
    const DWORD exStyle = exStyleOf(hwnd);
    std::lock_guard<std::recursive_mutex> lock(guiMutex());
    const GuiWindow* w = guiWindow(hwnd);
    if (!w) return HTNOWHERE;
    const QPoint pt = QPoint(screen.x, screen.y) - screenOrigin(*w);
    const QRect all(QPoint(0, 0), w->rect.size());
    if (!all.contains(pt)) return HTNOWHERE;
    if (w->client.contains(pt)) return HTCLIENT;
    const NonClient nc = nonClientOf(*w, style, exStyle);
    if (nc.vbar.contains(pt)) return HTVSCROLL;
    if (nc.hbar.contains(pt)) return HTHSCROLL;
    if (style & WS_THICKFRAME) {
        const int f = kSizingFrame;
        const bool left = pt.x() < f, right = pt.x() >= all.width() - f;
        const bool top = pt.y() < f, bottom = pt.y() >= all.height() - f;
        if (top && left) return HTTOPLEFT;
        if (top && right) return HTTOPRIGHT;
        if (bottom && left) return HTBOTTOMLEFT;
        if (bottom && right) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
    }
    if (!nc.closeBox.isEmpty() && nc.closeBox.contains(pt)) return HTCLOSE;
    if (nc.caption.contains(pt)) return HTCAPTION;
    if (!nc.sizeBox.isEmpty() && nc.sizeBox.contains(pt)) return HTBORDER;
    return HTBORDER;
}

namespace {

std::atomic<mfc::ClientSizeHook>& clientSizeHook()
{
    static std::atomic<mfc::ClientSizeHook> hook{nullptr};
    return hook;
}

// The size and origin messages a change of the client area calls for.
void sendSizeAndMove(HWND hwnd)
{
    QSize size;
    QPoint pos;
    bool sizeChanged, moved;
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        GuiWindow* w = guiWindow(hwnd);
        if (!w) return;
        size = w->client.size();
        pos = w->rect.topLeft() + w->client.topLeft();
        sizeChanged = size != w->sentSize;
        moved = pos != w->sentPos;
        w->sentSize = size;
        w->sentPos = pos;
    }
    if (sizeChanged) {
        if (mfc::ClientSizeHook hook = clientSizeHook()) hook(hwnd);
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(size.width(), size.height()));
    }
    if (moved) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(pos.x(), pos.y()));
}

bool isVisibleLocked(HWND hwnd)
{
    for (HWND h = hwnd; h;) {
        if (!(guiStyleOf(h) & WS_VISIBLE)) return false;
        const GuiWindow* w = guiWindow(h);
        if (!w) return false;
        h = w->child ? w->parent : nullptr;
    }
    return true;
}

void invalidateAll(GuiWindow& w, bool erase)
{
    w.update = QRegion(QRect(QPoint(0, 0), w.client.size()));
    w.erase = w.erase || erase;
    w.paintOffered = false;
    w.ncDirty = true;
}

// The root (top-level) window of a window (lock held).
HWND rootOf(HWND hwnd)
{
    for (;;) {
        const GuiWindow* w = guiWindow(hwnd);
        if (!w || !w->child) return hwnd;
        hwnd = w->parent;
    }
}

bool isDescendant(HWND ancestor, HWND hwnd)
{
    for (HWND h = hwnd; h;) {
        if (h == ancestor) return true;
        const GuiWindow* w = guiWindow(h);
        if (!w || !w->child) return false;
        h = w->parent;
    }
    return false;
}

class GuiLayer;
GuiLayer& layer();
void syntheticKey(BYTE vk, BYTE scan, DWORD flags);

class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override;
};

class GuiLayer : public win::detail::GuiHooks {
public:
    static constexpr QEvent::Type kWake = static_cast<QEvent::Type>(QEvent::User + 0x59);

    bool guiThread() override
    {
        QCoreApplication* app = QCoreApplication::instance();
        return app && qobject_cast<QApplication*>(app) && QThread::currentThread() == app->thread();
    }

    void wake() override
    {
        {
            std::lock_guard<std::mutex> lock(_m);
            _woken = true;
        }
        _cv.notify_all();
        if (_wakePending.exchange(true)) return;
        QObject* target = _dispatcher.load();
        if (target) {
            auto* event = new QEvent(kWake);
            // Qt's event queue hands the event over through locks that
            // ThreadSanitizer cannot see (Qt is not instrumented).
#if defined(__SANITIZE_THREAD__)
            __tsan_release(event);
#endif
            QCoreApplication::postEvent(target, event);
        } else {
            _wakePending = false;
        }
    }

    void woken() { _wakePending = false; }

    void ensureDispatcher()
    {
        if (_dispatcher.load()) return;
        auto* d = new Dispatcher;
        d->setParent(QCoreApplication::instance());
        QObject::connect(d, &QObject::destroyed, [this] { _dispatcher.store(nullptr); });
        _dispatcher.store(d);
        // The application has started: the operator script, if one is set,
        // runs from the GUI thread's next events.
        QMetaObject::invokeMethod(d, [] { startOperatorFromEnvironment(); }, Qt::QueuedConnection);
    }

    void waitForEvents(std::chrono::steady_clock::time_point realDeadline) override
    {
        if (realDeadline == std::chrono::steady_clock::time_point::max()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::unique_lock<std::mutex> lock(_m);
        _cv.wait_until(lock, realDeadline, [this] { return _woken; });
        _woken = false;
    }

    bool paintMessage(MSG* out, HWND filter, UINT filterMin, UINT filterMax, bool remove) override
    {
        if (filterMin || filterMax)
            if (WM_PAINT < filterMin || WM_PAINT > filterMax) return false;
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        const DWORD self = GetCurrentThreadId();
        for (auto& entry : state().windows) {
            GuiWindow& w = *entry.second;
            if (filter && filter != w.hwnd) continue;
            if (w.update.isEmpty() || w.paintOffered || !w.redraw) continue;
            if (GetWindowThreadProcessId(w.hwnd) != self || !isVisibleLocked(w.hwnd)) continue;
            if (remove) w.paintOffered = true;
            if (out) *out = MSG{w.hwnd, WM_PAINT, 0, 0, GetTickCount()};
            return true;
        }
        return false;
    }

    bool beforeCreate(HWND hwnd, CREATESTRUCT& cs) override;
    void afterCreate(HWND hwnd) override;
    void beforeDestroy(HWND hwnd) override;
    void destroyed(HWND hwnd) override;
    LRESULT defWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::atomic<QObject*> _dispatcher{nullptr};
    std::atomic<bool> _wakePending{false};
    std::mutex _m;
    std::condition_variable _cv;
    bool _woken = false;
};

GuiLayer& layer()
{
    static GuiLayer* l = [] {
        auto* created = new GuiLayer;
        win::detail::setGuiHooks(created);
        win::setKeyboardInputSink(syntheticKey);
        registerControlClasses();
        registerCommonControlClasses();
        return created;
    }();
    return *l;
}

// Installed when the library loads.
const bool g_installed = (layer(), true);

bool Dispatcher::event(QEvent* e)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(e);  // the poster's release (wake)
#endif
    if (e->type() != GuiLayer::kWake) return QObject::event(e);
    layer().woken();
    if (win::detail::guiWaitDepth() == 0) win::pumpMessages();
    return true;
}

CreateHook& createHookSlot()
{
    static CreateHook hook = nullptr;
    return hook;
}

bool GuiLayer::beforeCreate(HWND hwnd, CREATESTRUCT& cs)
{
    ensureDispatcher();
    const bool child = (cs.style & WS_CHILD) != 0;
    if (child && !cs.hwndParent) {
        SetLastError(1406);  // ERROR_TLW_WITH_WSCHILD
        return false;
    }
    if (!child && !(cs.style & WS_POPUP)) {
        // Overlapped windows always have a caption.
        cs.style |= WS_CAPTION | WS_CLIPSIBLINGS;
        SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(cs.style));
    }
    if (cs.x == CW_USEDEFAULT) cs.x = cs.y = 0;
    if (cs.cx == CW_USEDEFAULT) {
        cs.cx = child ? 0 : 640;
        cs.cy = child ? 0 : 480;
    }
    WNDCLASSEX cls;
    GetClassInfoEx(reinterpret_cast<HINSTANCE>(GetWindowLongPtr(hwnd, GWLP_HINSTANCE)),
                   cs.lpszClass, &cls);
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        auto w = std::make_unique<GuiWindow>();
        w->hwnd = hwnd;
        w->parent = cs.hwndParent;
        w->child = child;
        w->rect = QRect(cs.x, cs.y, std::max(cs.cx, 0), std::max(cs.cy, 0));
        w->client = QRect(QPoint(0, 0), w->rect.size());
        w->text = cs.lpszName ? cs.lpszName : "";
        w->className = cs.lpszClass ? cs.lpszClass : "";
        w->classStyle = cls.style;
        w->classBrush = cls.hbrBackground;
        w->classCursor = cls.hCursor;
        for (auto& bar : w->bars) {
            bar.info.nMin = 0;
            bar.info.nMax = 100;
        }
        w->bars[SB_CTL].info.nMax = 0;
        state().windows.emplace(hwnd, std::move(w));
        if (child)
            if (GuiWindow* parent = guiWindow(cs.hwndParent)) parent->children.push_back(hwnd);
    }
    if (!child) attachClassMenu(hwnd, cls.lpszMenuName);
    if (CreateHook hook = createHookSlot()) hook(hwnd);
    if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) return false;
    RECT r = toRect(QRect(cs.x, cs.y, std::max(cs.cx, 0), std::max(cs.cy, 0)));
    SendMessage(hwnd, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
    std::lock_guard<std::recursive_mutex> lock(guiMutex());
    GuiWindow* w = guiWindow(hwnd);
    if (!w) return false;
    w->client = toQRect(r).translated(-w->rect.topLeft()).intersected(QRect(QPoint(0, 0), w->rect.size()));
    QWidget* parentWidget = nullptr;
    if (child)
        if (GuiWindow* parent = guiWindow(cs.hwndParent))
            if (parent->widget) parentWidget = parent->widget->clientArea();
    w->widget = std::make_unique<WindowWidget>(hwnd, parentWidget, !child);
    placeWidget(*w);
    w->surface = QImage(w->rect.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    w->surface.fill(Qt::white);
    invalidateAll(*w, true);
    if (!child) {
        // The caption text is the window system's title too (a window
        // manager's lists name the window by it); a top-most window stays
        // above the others.
        w->widget->setWindowTitle(fromAnsi(w->text.c_str(), static_cast<int>(w->text.size())));
        if (cs.dwExStyle & WS_EX_TOPMOST) w->widget->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    if (child) {
        w->widget->lower();
        // Hidden until shown (WS_VISIBLE, ShowWindow): Qt would otherwise
        // show it with its parent when that one is shown later.
        w->widget->hide();
    }
    return true;
}

void GuiLayer::afterCreate(HWND hwnd)
{
    sendSizeAndMove(hwnd);
    const DWORD style = guiStyleOf(hwnd);
    HWND parent = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        const GuiWindow* w = guiWindow(hwnd);
        if (w && w->child) parent = w->parent;
    }
    if (parent && !(exStyleOf(hwnd) & WS_EX_NOPARENTNOTIFY))
        SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(GetDlgCtrlID(hwnd))),
                    reinterpret_cast<LPARAM>(hwnd));
    if (style & WS_VISIBLE) {
        win::detail::setStyleBits(hwnd, WS_VISIBLE, 0);
        ShowWindow(hwnd, SW_SHOW);
    }
}

void GuiLayer::beforeDestroy(HWND hwnd)
{
    std::vector<HWND> children;
    bool lostCapture = false;
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        GuiWindow* w = guiWindow(hwnd);
        if (!w) return;
        children = w->children;
        if (w->widget) w->widget->hide();
        GuiState& s = state();
        if (s.focus && isDescendant(hwnd, s.focus)) s.focus = nullptr;
        if (s.active == hwnd) s.active = nullptr;
        if (s.capture && isDescendant(hwnd, s.capture)) {
            lostCapture = s.capture == hwnd;
            s.capture = nullptr;
        }
    }
    if (lostCapture) SendMessage(hwnd, WM_CAPTURECHANGED, 0, 0);
    for (HWND c : children) DestroyWindow(c);
}

void GuiLayer::destroyed(HWND hwnd)
{
    destroyWindowMenu(hwnd);
    std::unique_ptr<GuiWindow> gone;
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        auto& windows = state().windows;
        const auto it = windows.find(hwnd);
        if (it == windows.end()) return;
        gone = std::move(it->second);
        windows.erase(it);
        if (gone->child)
            if (GuiWindow* parent = guiWindow(gone->parent)) {
                auto& c = parent->children;
                c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
            }
    }
    if (gone->widget) {
        WindowWidget* widget = gone->widget.release();
        if (widget->inEvent > 0) {
            widget->deleteLater();
        } else {
            delete widget;
        }
    }
}

// Clicks in the window's own scroll bars scroll by line or page.
void scrollBarClick(HWND hwnd, LRESULT hit, POINT screen)
{
    const bool vertical = hit == HTVSCROLL;
    int code;
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        const GuiWindow* w = guiWindow(hwnd);
        if (!w) return;
        const NonClient nc = nonClientOf(*w, guiStyleOf(hwnd), exStyleOf(hwnd));
        const QRect bar = vertical ? nc.vbar : nc.hbar;
        const QPoint pt = QPoint(screen.x, screen.y) - screenOrigin(*w);
        code = scrollBarHit(bar, vertical, w->bars[vertical ? SB_VERT : SB_HORZ].info, pt);
        if (code < 0) return;
    }
    const UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
    SendMessage(hwnd, message, MAKEWPARAM(static_cast<WORD>(code), 0), 0);
    SendMessage(hwnd, message, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
}

// Handlers of the default window procedure, one a message (or a group that
// shares its work).
namespace defproc {

using GuiLock = std::lock_guard<std::recursive_mutex>;

LRESULT onNcCalcSize(HWND hwnd, LPARAM lParam)
{
    auto* r = reinterpret_cast<RECT*>(lParam);
    if (r) defaultCalcSize(hwnd, r);
    return 0;
}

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
        GuiLock lock(guiMutex());
        const GuiWindow* w = guiWindow(hwnd);
        brush = w ? w->classBrush : nullptr;
    }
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
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    return 0;
}

LRESULT onSetText(HWND hwnd, LPARAM lParam)
{
    {
        GuiLock lock(guiMutex());
        GuiWindow* w = guiWindow(hwnd);
        if (!w) return 0;
        w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        w->ncDirty = true;
        if (!w->child && w->widget && QThread::currentThread() == w->widget->thread())
            w->widget->setWindowTitle(fromAnsi(w->text.c_str(), static_cast<int>(w->text.size())));
    }
    if (hasCaption(guiStyleOf(hwnd)) && IsWindowVisible(hwnd)) paintNonClient(hwnd);
    return 1;
}

LRESULT onGetText(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    GuiLock lock(guiMutex());
    const GuiWindow* w = guiWindow(hwnd);
    auto* buffer = reinterpret_cast<char*>(lParam);
    if (!w || !buffer || wParam == 0) return 0;
    const std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
    std::copy(w->text.begin(), w->text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    buffer[n] = '\0';
    return static_cast<LRESULT>(n);
}

LRESULT onGetTextLength(HWND hwnd)
{
    GuiLock lock(guiMutex());
    const GuiWindow* w = guiWindow(hwnd);
    return w ? static_cast<LRESULT>(w->text.size()) : 0;
}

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
    if (LOWORD(wParam) != WA_INACTIVE) {
        HWND focus = GetFocus();
        bool inside;
        {
            GuiLock lock(guiMutex());
            inside = focus && isDescendant(hwnd, focus);
        }
        if (!inside) SetFocus(hwnd);
    }
    return 0;
}

// WM_SETICON keeps the icon (the big one is the top-level widget's icon);
// WM_GETICON answers it.
LRESULT onIcon(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int which = wParam == 1 ? 1 : 0;
    QWidget* widget = nullptr;
    HICON previous;
    {
        GuiLock lock(guiMutex());
        GuiWindow* w = guiWindow(hwnd);
        if (!w) return 0;
        previous = w->icons[which];
        if (message == WM_GETICON) return reinterpret_cast<LRESULT>(previous);
        w->icons[which] = reinterpret_cast<HICON>(lParam);
        if (which == 1 && !w->child) widget = w->widget.get();
    }
    if (widget) widget->setWindowIcon(qtIcon(reinterpret_cast<HICON>(lParam)));
    return reinterpret_cast<LRESULT>(previous);
}

// WM_MOUSEWHEEL and WM_CONTEXTMENU: a child hands them to its parent.
LRESULT toParent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND parent = nullptr;
    {
        GuiLock lock(guiMutex());
        const GuiWindow* w = guiWindow(hwnd);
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
        state().closePressed = wParam == static_cast<WPARAM>(HTCLOSE) ? hwnd : nullptr;
    }
    if (wParam == static_cast<WPARAM>(HTVSCROLL) || wParam == static_cast<WPARAM>(HTHSCROLL))
        scrollBarClick(hwnd, static_cast<LRESULT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    const auto hit = static_cast<LRESULT>(wParam);
    if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT && (guiStyleOf(hwnd) & WS_THICKFRAME)) {
        RECT r;
        GetWindowRect(hwnd, &r);
        const HWND parent = GetParent(hwnd);
        if (parent && (guiStyleOf(hwnd) & WS_CHILD)) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        MINMAXINFO info{};
        info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        info.ptMaxTrackSize = POINT{1 << 15, 1 << 15};
        SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        GuiLock lock(guiMutex());
        state().moving = hwnd;
        state().moveStart = QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        state().moveOrigin = QPoint(r.left, r.top);
        state().sizeEdge = hit;
        state().sizeOrigin = r;
        state().minTrack = info.ptMinTrackSize;
        state().maxTrack = info.ptMaxTrackSize;
        return 0;
    }
    if (wParam == static_cast<WPARAM>(HTCAPTION)) {
        RECT r;
        GetWindowRect(hwnd, &r);
        const HWND parent = GetParent(hwnd);
        if (parent && (guiStyleOf(hwnd) & WS_CHILD)) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        GuiLock lock(guiMutex());
        state().moving = hwnd;
        state().moveStart = QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        state().moveOrigin = QPoint(r.left, r.top);
        state().sizeEdge = 0;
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
        close = wParam == static_cast<WPARAM>(HTCLOSE) && state().closePressed == hwnd;
        state().closePressed = nullptr;
    }
    if (close) SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
    return 0;
}

// One step of a drag on a sizing border: the dragged edges follow the
// cursor, the tracking sizes hold (the opposite edges stay), then
// WM_SIZING may change the rectangle before the window takes it.
void sizeStep(HWND hwnd, LRESULT edge, RECT r, POINT minTrack, POINT maxTrack, QPoint delta)
{
    const bool left = edge == HTLEFT || edge == HTTOPLEFT || edge == HTBOTTOMLEFT;
    const bool right = edge == HTRIGHT || edge == HTTOPRIGHT || edge == HTBOTTOMRIGHT;
    const bool top = edge == HTTOP || edge == HTTOPLEFT || edge == HTTOPRIGHT;
    const bool bottom = edge == HTBOTTOM || edge == HTBOTTOMLEFT || edge == HTBOTTOMRIGHT;
    const auto within = [](LONG v, LONG lo, LONG hi) { return std::max<LONG>(lo, std::min<LONG>(v, hi)); };
    if (left) r.left = within(r.left + delta.x(), r.right - maxTrack.x, r.right - minTrack.x);
    if (right) r.right = within(r.right + delta.x(), r.left + minTrack.x, r.left + maxTrack.x);
    if (top) r.top = within(r.top + delta.y(), r.bottom - maxTrack.y, r.bottom - minTrack.y);
    if (bottom) r.bottom = within(r.bottom + delta.y(), r.top + minTrack.y, r.top + maxTrack.y);
    // HTLEFT (10) .. HTBOTTOMRIGHT (17) are WMSZ_LEFT (1) .. WMSZ_BOTTOMRIGHT (8).
    SendMessage(hwnd, WM_SIZING, static_cast<WPARAM>(edge - HTLEFT + WMSZ_LEFT), reinterpret_cast<LPARAM>(&r));
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The colours of a control's parent: window colours for edits and lists,
// button-face colours for the others.
LRESULT controlColors(WPARAM wParam, int background)
{
    SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(background));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(background));
}

}  // namespace defproc

LRESULT GuiLayer::defWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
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
            if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4: the top-level window is asked to close.
            if (wParam == static_cast<WPARAM>(VK_F1 + 3))
                SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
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

// ---- Qt input as window messages ----

int virtualKeyOf(const QKeyEvent* e)
{
    const int key = e->key();
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) return VK_NUMPAD0 + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Backspace: return VK_BACK;
        case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
        case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Shift: return VK_SHIFT;
        case Qt::Key_Control: return VK_CONTROL;
        case Qt::Key_Alt: return VK_MENU;
        case Qt::Key_Pause: return VK_PAUSE;
        case Qt::Key_CapsLock: return VK_CAPITAL;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_End: return VK_END;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_Delete: return VK_DELETE;
        case Qt::Key_Plus: return keypad ? VK_ADD : 0xBB;
        case Qt::Key_Minus: return keypad ? VK_SUBTRACT : 0xBD;
        case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : '8';
        case Qt::Key_Slash: return keypad ? VK_DIVIDE : 0xBF;
        case Qt::Key_Period: return keypad ? VK_DECIMAL : 0xBE;
        case Qt::Key_Comma: return 0xBC;
        case Qt::Key_NumLock: return VK_NUMLOCK;
        case Qt::Key_ScrollLock: return VK_SCROLL;
        default: return 0;
    }
}

void setKey(int vk, bool down)
{
    GuiState& s = state();
    if (vk <= 0 || vk > 255) return;
    if (down && !s.keys[vk]) s.toggled[vk] = !s.toggled[vk];
    s.keys[vk] = down;
}

// The key table from an event's modifiers and buttons (lock held).
void noteModifiers(Qt::KeyboardModifiers mods)
{
    setKey(VK_SHIFT, mods & Qt::ShiftModifier);
    setKey(VK_CONTROL, mods & Qt::ControlModifier);
    setKey(VK_MENU, mods & Qt::AltModifier);
}

void noteButtons(Qt::MouseButtons buttons)
{
    setKey(VK_LBUTTON, buttons & Qt::LeftButton);
    setKey(VK_RBUTTON, buttons & Qt::RightButton);
    setKey(VK_MBUTTON, buttons & Qt::MiddleButton);
}

WPARAM mouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    WPARAM flags = 0;
    if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (mods & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

void mouseInput(HWND under, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                Qt::KeyboardModifiers mods, QPoint global)
{
    HWND target;
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        noteModifiers(mods);
        noteButtons(buttons);
        state().cursorPos = global;
        target = state().capture ? state().capture : under;
    }
    HWND moving;
    QPoint moveTo, delta;
    LRESULT sizeEdge;
    RECT sizeOrigin;
    POINT minTrack, maxTrack;
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        moving = state().moving;
        delta = global - state().moveStart;
        moveTo = state().moveOrigin + delta;
        sizeEdge = state().sizeEdge;
        sizeOrigin = state().sizeOrigin;
        minTrack = state().minTrack;
        maxTrack = state().maxTrack;
    }
    if (moving) {
        // A caption or border drag takes the mouse until the left button is up.
        if (type == QEvent::MouseMove && (buttons & Qt::LeftButton) && IsWindow(moving)) {
            if (sizeEdge)
                defproc::sizeStep(moving, sizeEdge, sizeOrigin, minTrack, maxTrack, delta);
            else
                SetWindowPos(moving, nullptr, moveTo.x(), moveTo.y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (!(buttons & Qt::LeftButton) || !IsWindow(moving)) {
            std::lock_guard<std::recursive_mutex> lock(guiMutex());
            state().moving = nullptr;
        }
        return;
    }
    // A disabled child passes the mouse on to its nearest enabled ancestor,
    // as Win32 does; a disabled top-level window takes none.
    while (IsWindow(target) && !IsWindowEnabled(target) && (guiStyleOf(target) & WS_CHILD) && GetCapture() != target)
        target = GetParent(target);
    if (!IsWindow(target) || !IsWindowEnabled(target)) return;
    const bool captured = GetCapture() == target;
    const LPARAM screen = MAKELPARAM(global.x(), global.y());
    LRESULT hit = HTCLIENT;
    if (!captured) hit = SendMessage(target, WM_NCHITTEST, 0, screen);
    if (hit == HTNOWHERE || hit == HTTRANSPARENT || hit == HTERROR) return;
    const bool client = hit == HTCLIENT;
    UINT base;  // the button-down message of the button
    switch (button) {
        case Qt::RightButton: base = client ? WM_RBUTTONDOWN : WM_NCRBUTTONDOWN; break;
        case Qt::MiddleButton: base = WM_MBUTTONDOWN; break;
        default: base = client ? WM_LBUTTONDOWN : WM_NCLBUTTONDOWN; break;
    }
    UINT message;
    if (type == QEvent::MouseMove) {
        message = client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
    } else if (type == QEvent::MouseButtonRelease) {
        message = base + 1;
    } else if (type == QEvent::MouseButtonDblClick) {
        WNDCLASSEX cls;
        UINT classStyle = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(guiMutex());
            if (const GuiWindow* w = guiWindow(target)) classStyle = w->classStyle;
        }
        (void)cls;
        message = (classStyle & CS_DBLCLKS) ? base + 2 : base;
    } else {
        message = base;
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        HWND root;
        {
            std::lock_guard<std::recursive_mutex> lock(guiMutex());
            root = rootOf(target);
        }
        if (GetActiveWindow() != root && !(exStyleOf(root) & WS_EX_NOACTIVATE)) activateWindow(root, WA_CLICKACTIVE);
    }
    if (client) {
        POINT pt{global.x(), global.y()};
        ScreenToClient(target, &pt);
        const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
        if (down && (guiStyleOf(target) & WS_CHILD) && !(exStyleOf(target) & WS_EX_NOPARENTNOTIFY)) {
            // A button pressed on a child tells its parent, at the point in
            // the parent's client coordinates.
            if (HWND parent = GetParent(target)) {
                POINT inParent{global.x(), global.y()};
                ScreenToClient(parent, &inParent);
                SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(static_cast<WORD>(message), 0),
                            MAKELPARAM(inParent.x, inParent.y));
            }
        }
        PostMessage(target, message, mouseFlags(buttons, mods), MAKELPARAM(pt.x, pt.y));
    } else {
        PostMessage(target, message, static_cast<WPARAM>(hit), screen);
    }
}

void keyInput(const QKeyEvent* e, bool press)
{
    const int vk = virtualKeyOf(e);
    HWND target;
    bool wasDown = false;
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        GuiState& s = state();
        if (vk > 0 && vk < 256) wasDown = s.keys[vk];
        noteModifiers(e->modifiers());
        setKey(vk, press);
        if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) setKey(vk, press);
        target = s.focus ? s.focus : s.active;
    }
    if (!target || vk == 0) return;
    const bool alt = e->modifiers() & Qt::AltModifier;
    const unsigned scan = static_cast<unsigned>(e->nativeScanCode() & 0xFF);
    LPARAM lp = 1 | (static_cast<LPARAM>(scan) << 16);
    if (wasDown) lp |= LPARAM(1) << 30;
    if (!press) lp |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    if (alt) lp |= LPARAM(1) << 29;
    if (press) {
        PostMessage(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(vk), lp);
        const std::string chars = toAnsi(e->text());
        for (const char c : chars)
            PostMessage(target, alt ? WM_SYSCHAR : WM_CHAR, static_cast<unsigned char>(c), lp);
    } else {
        PostMessage(target, alt ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(vk), lp);
    }
}

// Synthesised input (keybd_event): the key messages go to the window with the
// keyboard focus, else the active one, as typed keys do. Any thread.
void syntheticKey(BYTE vk, BYTE scan, DWORD flags)
{
    const bool press = !(flags & win::KEYEVENTF_KEYUP);
    HWND target;
    bool wasDown;
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        GuiState& s = state();
        wasDown = s.keys[vk];
        setKey(vk, press);
        target = s.focus ? s.focus : s.active;
    }
    if (!target) return;
    LPARAM lp = 1 | (static_cast<LPARAM>(scan) << 16);
    if (wasDown) lp |= LPARAM(1) << 30;
    if (!press) lp |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    PostMessage(target, press ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(vk), lp);
}

}  // namespace

void scheduleTopLevelSync(HWND hwnd, bool raise, bool activate)
{
    std::lock_guard<std::recursive_mutex> lock(guiMutex());
    GuiWindow* w = guiWindow(hwnd);
    if (!w || w->child || !w->widget) return;
    w->raiseWanted = w->raiseWanted || raise || activate;
    w->activateWanted = w->activateWanted || activate;
    if (w->syncPosted) return;
    w->syncPosted = true;
    // Dropped with the widget when the window goes first.
    QMetaObject::invokeMethod(
        w->widget.get(),
        [hwnd] {
            QPointer<QWidget> widget;
            bool shown, raise, activate;
            {
                std::lock_guard<std::recursive_mutex> lock(guiMutex());
                GuiWindow* w = guiWindow(hwnd);
                if (!w || !w->widget) return;
                w->syncPosted = false;
                shown = (guiStyleOf(hwnd) & WS_VISIBLE) != 0;
                raise = w->raiseWanted && shown;
                activate = w->activateWanted && shown;
                w->raiseWanted = w->activateWanted = false;
                widget = w->widget.get();
            }
            if (widget && widget->isVisible() != shown) widget->setVisible(shown);
            // The offscreen platform has no stack to raise a window in.
            if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
            if (widget && raise) widget->raise();
            if (widget && activate) widget->activateWindow();
        },
        Qt::QueuedConnection);
}

bool activeOnScreen(HWND hwnd)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return true;
    QWidget* widget = widgetOf(hwnd);
    if (!widget || QThread::currentThread() != widget->thread()) return true;
    return widget->isActiveWindow();
}

void activateWindow(HWND hwnd, WORD how)
{
    HWND old;
    if (hwnd && how == WA_ACTIVE) scheduleTopLevelSync(hwnd, true, true);
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        old = state().active;
        if (old == hwnd) return;
        state().active = hwnd;
    }
    if (old && IsWindow(old)) {
        SendMessage(old, WM_NCACTIVATE, 0, 0);
        SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
    }
    if (hwnd) {
        SendMessage(hwnd, WM_NCACTIVATE, 1, 0);
        SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(how, 0), reinterpret_cast<LPARAM>(old));
    }
}

void keepAboveOwner(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> lock(guiMutex());
    GuiWindow* w = guiWindow(hwnd);
    if (!w || w->child || !w->widget || QThread::currentThread() != w->widget->thread()) return;
    QWidget* widget = w->widget.get();
    QWindow* ownerWindow = nullptr;
    if (w->parent) {
        const HWND root = rootOf(w->parent);
        GuiWindow* owner = guiWindow(root);
        // An owner that never showed has nothing on screen to stay above.
        if (owner && owner->widget && root != hwnd && isVisibleLocked(root)) {
            owner->widget->winId();
            ownerWindow = owner->widget->windowHandle();
        }
    }
    // The window system keeps a dialog above the window it is for (a
    // window of another kind only names it).
    const Qt::WindowType kind = widget->windowType();
    if (kind == Qt::Window || kind == Qt::Dialog) {
        const Qt::WindowType wanted = ownerWindow ? Qt::Dialog : Qt::Window;
        if (kind != wanted) widget->setWindowFlags((widget->windowFlags() & ~Qt::WindowType_Mask) | wanted);
    }
    widget->winId();
    if (QWindow* own = widget->windowHandle())
        if (own->transientParent() != ownerWindow) own->setTransientParent(ownerWindow);
}

void wakePaint()
{
    layer().wake();
}

void setCreateHook(CreateHook hook)
{
    createHookSlot() = hook;
}

// The local files of dropped or pasted URLs (empty when any is not one).
std::vector<std::string> localFilesOf(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
        paths.push_back(url.toLocalFile().toStdString());
    }
    return paths;
}

bool WindowWidget::event(QEvent* e)
{
    ++inEvent;
    struct Leave {
        WindowWidget* w;
        ~Leave() { --w->inEvent; }
    } leave{this};
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            mouseInput(_hwnd, e->type(), m->button(), m->buttons(), m->modifiers(),
                       m->globalPosition().toPoint());
            return true;
        }
        case QEvent::Wheel: {
            auto* m = static_cast<QWheelEvent*>(e);
            const QPoint global = m->globalPosition().toPoint();
            HWND target;
            {
                std::lock_guard<std::recursive_mutex> lock(guiMutex());
                noteModifiers(m->modifiers());
                noteButtons(m->buttons());
                target = state().focus ? state().focus : _hwnd;
            }
            const int delta = m->angleDelta().y();
            PostMessage(target, WM_MOUSEWHEEL,
                        MAKEWPARAM(static_cast<WORD>(mouseFlags(m->buttons(), m->modifiers())),
                                   static_cast<WORD>(static_cast<short>(delta))),
                        MAKELPARAM(global.x(), global.y()));
            return true;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            keyInput(static_cast<QKeyEvent*>(e), e->type() == QEvent::KeyPress);
            return true;
        case QEvent::Move:
            // Moved by the window system (a window manager): the window's
            // rectangle follows, so that clicks land where it is.
            if (e->spontaneous() && isWindow()) windowSystemMoved(_hwnd, geometry().topLeft());
            return QWidget::event(e);
        case QEvent::Close:
            static_cast<QCloseEvent*>(e)->ignore();
            PostMessage(_hwnd, WM_CLOSE, 0, 0);
            return true;
        case QEvent::ShortcutOverride:
            e->accept();
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            const std::vector<std::string> paths = localFilesOf(d->mimeData());
            HWND target = _hwnd;
            while (target && !(GetWindowLongPtr(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) target = GetParent(target);
            if (paths.empty() || !target) {
                d->ignore();
                return true;
            }
            d->acceptProposedAction();
            if (e->type() == QEvent::Drop) {
                const QPoint global = mapToGlobal(d->position().toPoint());
                POINT pt{global.x(), global.y()};
                ScreenToClient(_hwnd, &pt);
                mfc::dropFiles(_hwnd, paths, pt);
            }
            return true;
        }
        default:
            return QWidget::event(e);
    }
}

bool ClientArea::event(QEvent* e)
{
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            // The window's widget reads the global position only.
            return static_cast<WindowWidget*>(parentWidget())->event(e);
        default:
            return QWidget::event(e);
    }
}

}  // namespace detail

bool startGui()
{
    if (QCoreApplication::instance()) return qobject_cast<QApplication*>(QCoreApplication::instance());
    // Without a display the windows live offscreen.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "tracker";
    static char* argv[] = {name, nullptr};
    // Lives for the rest of the process, as the application object of a program.
    new QApplication(argc, argv);
    followPrimaryScreen();
    return QCoreApplication::instance() != nullptr;
}

void followPrimaryScreen()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // Read on the GUI thread, kept for callers of any thread.
    struct Metrics {
        std::mutex mutex;
        win::DesktopMetrics value;
    };
    static auto* metrics = new Metrics;
    const auto read = [screen] {
        const QRect all = screen->geometry(), work = screen->availableGeometry();
        std::lock_guard<std::mutex> lock(metrics->mutex);
        metrics->value.screenWidth = all.width();
        metrics->value.screenHeight = all.height();
        metrics->value.workArea = win::DesktopRect{work.left(), work.top(), work.right() + 1, work.bottom() + 1};
    };
    read();
    QObject::connect(screen, &QScreen::availableGeometryChanged, read);
    QObject::connect(screen, &QScreen::geometryChanged, read);
    win::setDesktopMetricsProvider([] {
        std::lock_guard<std::mutex> lock(metrics->mutex);
        return metrics->value;
    });
}

bool isGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

int processGuiEvents()
{
    detail::layer();
    int total = 0;
    for (int round = 0; round < 1000; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const int n = win::pumpMessages();
        total += n;
        if (n == 0) break;
    }
    return total;
}

bool setExternalFrame(win::HWND hwnd, const unsigned char* rgba, int width, int height,
                      int bytesPerLine)
{
    using namespace win;
    if (!rgba || width <= 0 || height <= 0 || bytesPerLine < width * 4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(detail::guiMutex());
        detail::GuiWindow* w = detail::guiWindow(hwnd);
        if (!w || w->surface.isNull()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        const QImage frame(rgba, width, height, bytesPerLine, QImage::Format_RGBX8888);
        QPainter p(&w->surface);
        p.setClipRect(w->client);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(w->client.topLeft(), frame);
    }
    detail::surfaceChanged(hwnd);
    return true;
}

void setClientSizeHook(ClientSizeHook hook)
{
    detail::clientSizeHook() = hook;
}

bool clientSize(win::HWND hwnd, int* width, int* height)
{
    win::RECT r;
    if (!win::GetClientRect(hwnd, &r)) return false;
    if (width) *width = r.right;
    if (height) *height = r.bottom;
    return true;
}

}  // namespace mfc
