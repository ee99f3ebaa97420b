// Windows of the GUI layer: the hooks on the message core, the windows'
// state, creation and destruction, focus, capture and activation (the frame
// is NonClient.cpp's, the default procedure DefWindowProc.cpp's, Qt input
// QtInput.cpp's).
#include "platform/mfc/Gui.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <array>
#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <mutex>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

#include "platform/mfc/detail/GuiParts.h"
#include "platform/mfc/detail/MfcQt.h"
#include "platform/mfc/detail/OperatorHook.h"
#include "platform/win/Desktop.h"
#include "platform/win/GuiHooks.h"
#include "platform/win/KeyboardInput.h"

namespace mfc {
namespace detail {

namespace {

// The shared state of the layer: the input fields inherited from InputState, which input() hands
// out, and the table of windows. It is guarded by guiMutex.
struct GuiState : InputState {
    std::map<HWND, std::unique_ptr<GuiWindow>> windows;  // in creation order (handle values grow)
};

GuiState& state()
{
    // Not freed at exit, so code that still runs while static objects are being destroyed can use
    // it.
    static GuiState* s = new GuiState;
    return *s;
}

}  // namespace

DWORD guiStyleOf(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
}

DWORD exStyleOf(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_EXSTYLE));
}

// Screen position of a window's top-left corner (lock held).
QPoint screenOrigin(const GuiWindow& w)
{
    // A child's position is relative to its parent's client area, so the offsets add up along the
    // chain. With a parent at (100,100), its client area at (4,24) and the child at (10,10), the
    // result is (114,134).
    if (!w.child) return w.rect.topLeft();
    const GuiWindow* parent = guiWindow(w.parent);
    if (!parent) return w.rect.topLeft();
    return screenOrigin(*parent) + parent->client.topLeft() + w.rect.topLeft();
}

InputState& input()
{
    return state();
}

// A snapshot of the handles, for loops whose steps may create or destroy windows. A handle in it
// can be dead by the time it is reached, and the function takes no lock itself.
std::vector<HWND> allWindows()
{
    std::vector<HWND> all;
    for (const auto& w : state().windows) all.push_back(w.first);
    return all;
}

// Recursive, so that a function holding the lock may call another that takes it again. Code here
// releases it before SendMessage, since a window procedure can run anything.
std::recursive_mutex& guiMutex()
{
    static std::recursive_mutex* m = new std::recursive_mutex;
    return *m;
}

// Null for an unknown handle. The pointer is good while guiMutex is held: destroyed() removes the
// entry under that lock.
GuiWindow* guiWindow(HWND hwnd)
{
    auto& windows = state().windows;
    const auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second.get();
}

// A window's widget shows its pixels.
void WindowWidget::paintEvent(QPaintEvent*)
{
    // Copies the finished surface to the screen; no window message is sent from here.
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

// Null for a null widget and for one that is not itself a WindowWidget.
HWND hwndOfWidget(const QWidget* widget)
{
    const auto* w = dynamic_cast<const WindowWidget*>(widget);
    return w ? w->hwnd() : nullptr;
}

// Brings the Qt widget in line with the window's rect and client rectangles, which are the
// authority. Does nothing until beforeCreate has made the widget.
void placeWidget(GuiWindow& w)
{
    if (!w.widget) return;
    // Only a move of a shown window to a new place goes to the window
    // system, and only such a move is reported back.
    if (!w.child && w.widget->isVisible() && w.widget->geometry().topLeft() != w.rect.topLeft() &&
        (w.placedAt.empty() || w.placedAt.back() != w.rect.topLeft())) {
        w.placedAt.push_back(w.rect.topLeft());
        // The 16 newest places are kept, so requests that are never reported back cannot grow the
        // list without end.
        if (w.placedAt.size() > 16) w.placedAt.pop_front();
    }
    if (!w.child && w.widget->isVisible() && w.widget->size() != w.rect.size() &&
        (w.sizedAt.empty() || w.sizedAt.back() != w.rect.size())) {
        w.sizedAt.push_back(w.rect.size());
        if (w.sizedAt.size() > 16) w.sizedAt.pop_front();
    }
    // A top-level window without a sizing border keeps its size: the
    // window system is told that it cannot be resized.
    const bool fixed = !w.child && !(guiStyleOf(w.hwnd) & WS_THICKFRAME);
    if (!w.child && (w.widget->minimumSize() != (fixed ? w.rect.size() : QSize(0, 0)) ||
                     w.widget->maximumSize() != (fixed ? w.rect.size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)))) {
        // The old limits must go first, because setGeometry is held within them: a widget fixed at
        // 300x200 would not take 400x300. setFixedSize below sets the new limit.
        w.widget->setMinimumSize(0, 0);
        w.widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    w.widget->setGeometry(w.rect);
    if (fixed) w.widget->setFixedSize(w.rect.size());
    w.widget->clientArea()->setGeometry(w.client);
}

// May be called from any thread. Widgets can be updated in their own thread alone, so a call from
// elsewhere is queued to it.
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

namespace {

std::atomic<mfc::ClientSizeHook>& clientSizeHook()
{
    static std::atomic<mfc::ClientSizeHook> hook{nullptr};
    return hook;
}

}  // namespace

// The size and origin messages a change of the client area calls for.
void sendSizeAndMove(HWND hwnd)
{
    QSize size;
    QPoint pos;
    bool sizeChanged, moved;
    {
        // The values are recorded as sent before anything is sent, so a nested call from a WM_SIZE
        // handler does not repeat them. The lock covers just this block and is free while the
        // messages run.
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        GuiWindow* w = guiWindow(hwnd);
        if (!w) return;
        size = w->client.size();
        // The client area's corner: in screen coordinates for a top-level window, in the parent's
        // client coordinates for a child.
        pos = w->rect.topLeft() + w->client.topLeft();
        sizeChanged = size != w->sentSize;
        moved = pos != w->sentPos;
        w->sentSize = size;
        w->sentPos = pos;
    }
    if (sizeChanged) {
        // The hook runs before WM_SIZE, so it has seen the new size by the time the window
        // procedure reacts.
        if (mfc::ClientSizeHook hook = clientSizeHook()) hook(hwnd);
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(size.width(), size.height()));
    }
    if (moved) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(pos.x(), pos.y()));
}

namespace {

// A child is visible when it and each parent up to its top-level window have WS_VISIBLE. The walk
// stops there, so the owner of a popup does not count.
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
    // An erase asked for earlier is kept even if this call does not ask for one.
    w.erase = w.erase || erase;
    // Lets paintMessage offer WM_PAINT for this window again.
    w.paintOffered = false;
    w.ncDirty = true;
}

}  // namespace

// The root (top-level) window of a window (lock held).
HWND rootOf(HWND hwnd)
{
    // Climbs while the window is a child. An unknown handle is returned as it came.
    for (;;) {
        const GuiWindow* w = guiWindow(hwnd);
        if (!w || !w->child) return hwnd;
        hwnd = w->parent;
    }
}

// A window counts as its own descendant. The climb ends at a top-level window, so an owned popup
// is no descendant of its owner.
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

namespace {

class GuiLayer;
GuiLayer& layer();

// Receives the wake events in the thread of the application and pumps the window messages from
// there.
class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override;
};

constexpr QEvent::Type kWake = static_cast<QEvent::Type>(QEvent::User + 0x59);

// The wake's event. The wakes coalesce, so that few are alive at once (the
// one being delivered, the one posted meanwhile, a nested loop's): they take
// slots kept for them, and a wake in the steady state allocates nothing.
class WakeEvent : public QEvent {
public:
    WakeEvent() : QEvent(kWake) {}

    static void* operator new(std::size_t size)
    {
        // A larger derived class would not fit a slot. The acquire pairs with the release in
        // operator delete, so a reused slot is seen as its last user left it.
        if (size == sizeof(WakeEvent))
            for (Slot& slot : wakeSlots())
                if (!slot.taken.exchange(true, std::memory_order_acquire)) return &slot.storage;
        // With all four slots taken the event comes from the heap.
        return ::operator new(size);
    }
    // Qt deletes a delivered event through its virtual destructor, which ends here. The address
    // tells whether it came from a slot or from the heap.
    static void operator delete(void* p) noexcept
    {
        for (Slot& slot : wakeSlots())
            if (p == &slot.storage) {
                slot.taken.store(false, std::memory_order_release);
                return;
            }
        ::operator delete(p);
    }

private:
    struct Slot {
        std::atomic<bool> taken{false};
        alignas(QEvent) unsigned char storage[sizeof(QEvent)];
    };
    static std::array<Slot, 4>& wakeSlots()
    {
        static std::array<Slot, 4> kept;
        return kept;
    }
};
static_assert(sizeof(WakeEvent) == sizeof(QEvent), "a wake event fits its slot");

class GuiLayer : public win::detail::GuiHooks {
public:

    // A plain QCoreApplication does not count: windows need a QApplication.
    bool guiThread() override
    {
        QCoreApplication* app = QCoreApplication::instance();
        return app && qobject_cast<QApplication*>(app) && QThread::currentThread() == app->thread();
    }

    // Callable from any thread. It reaches both kinds of waiter: the condition variable ends the
    // sleep in waitForEvents, the posted event gets through to a running Qt loop.
    void wake() override
    {
        {
            std::lock_guard<std::mutex> lock(_m);
            // Set under the mutex, so a waiter cannot check the flag, miss the change and then
            // sleep through the notification.
            _woken = true;
        }
        _cv.notify_all();
        // One posted event is enough until it is delivered; further wakes stop here.
        if (_wakePending.exchange(true)) return;
        QObject* target = _dispatcher.load();
        if (target) {
            auto* event = new WakeEvent;
            // Qt's event queue hands the event over through locks that
            // ThreadSanitizer cannot see (Qt is not instrumented).
#if defined(__SANITIZE_THREAD__)
            __tsan_release(event);
#endif
            QCoreApplication::postEvent(target, event);
        } else {
            // Nothing was posted, so the flag is taken back. Left set, it would make each later
            // wake return early, even once a dispatcher exists.
            _wakePending = false;
        }
    }

    void woken() { _wakePending = false; }

    // Called from beforeCreate, so the dispatcher appears with the first window. As a child of the
    // application it is destroyed with it, and the destroyed signal clears the pointer so that
    // wake() stops posting to it.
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
        // Without a deadline Qt does the waiting; the event posted by wake() ends it.
        if (realDeadline == std::chrono::steady_clock::time_point::max()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::unique_lock<std::mutex> lock(_m);
        // A wake that came before the wait has left _woken set, so the wait returns at once. The
        // flag is then cleared to arm the next one.
        _cv.wait_until(lock, realDeadline, [this] { return _woken; });
        _woken = false;
    }

    void serveEvents() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }

    // Makes up a WM_PAINT on demand instead of keeping one in a queue. It gives one window per
    // call, the oldest that qualifies.
    bool paintMessage(MSG* out, HWND filter, UINT filterMin, UINT filterMax, bool remove) override
    {
        // Two zero limits mean no filter; otherwise WM_PAINT must lie within the range.
        if (filterMin || filterMax)
            if (WM_PAINT < filterMin || WM_PAINT > filterMax) return false;
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        const DWORD self = GetCurrentThreadId();
        for (auto& entry : state().windows) {
            GuiWindow& w = *entry.second;
            if (filter && filter != w.hwnd) continue;
            if (w.update.isEmpty() || w.paintOffered || !w.redraw) continue;
            // A thread is offered the paints of its own windows alone, and hidden windows wait
            // until they are shown.
            if (GetWindowThreadProcessId(w.hwnd) != self || !isVisibleLocked(w.hwnd)) continue;
            // Once taken, the message is not offered again until the window is invalidated anew. A
            // mere peek leaves it available.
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
    // Built once, on first use. Setting the hooks here connects the message core to this layer,
    // and the control classes are registered with it so that they exist before a window can ask
    // for them.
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
    if (e->type() != kWake) return QObject::event(e);
    // Cleared before pumping, so a wake raised by one of the pumped messages posts a new event and
    // is not lost.
    layer().woken();
    // While guiWaitDepth is not 0 the event just wakes the loop, and the messages are left to the
    // code that is waiting.
    if (win::detail::guiWaitDepth() == 0) win::pumpMessages();
    return true;
}

CreateHook& createHookSlot()
{
    static CreateHook hook = nullptr;
    return hook;
}

// Runs in a fixed order: defaults for style and size, the table entry, WM_NCCREATE, WM_NCCALCSIZE,
// then the widget and surface. False stops the creation. The lock is dropped around the messages,
// as their handlers may call back into this layer.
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
        // Written back to the window because later code, placeWidget for one, reads the stored
        // style and not cs.
        SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(cs.style));
    }
    // A default x makes y default too, whatever it held; the width decides for the height in the
    // same way.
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
        // Until WM_NCCALCSIZE answers, the whole window counts as client area.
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
        // The entry must exist before WM_NCCREATE, so that the window procedure can already use
        // the window's functions.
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
    // Looked up again, since a handler may have destroyed the window in the meantime.
    GuiWindow* w = guiWindow(hwnd);
    if (!w) return false;
    // The answer is in the coordinates of rect and is made relative to the window. For a window at
    // (100,50) of 300x200, an answer of (104,74) to (396,246) gives a client area at (4,24) of
    // 292x172. The intersection keeps it inside the window.
    w->client = toQRect(r).translated(-w->rect.topLeft()).intersected(QRect(QPoint(0, 0), w->rect.size()));
    QWidget* parentWidget = nullptr;
    if (child)
        if (GuiWindow* parent = guiWindow(cs.hwndParent))
            if (parent->widget) parentWidget = parent->widget->clientArea();
    // The Qt parent is the client area of the parent's widget, so the child's coordinates can be
    // used unchanged.
    w->widget = std::make_unique<WindowWidget>(hwnd, parentWidget, !child);
    placeWidget(*w);
    // At least one pixel each way: an image of size zero is null and cannot be painted on.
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
        // A new child goes below the siblings already there.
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
        // The bit is taken off first, so that ShowWindow meets a window that is still hidden and
        // does the showing itself.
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
        // A copy, because each DestroyWindow below takes the child out of the parent's list
        // through destroyed().
        children = w->children;
        if (w->widget) w->widget->hide();
        GuiState& s = state();
        // Focus, activation and capture must not keep a handle that is about to die. Focus and
        // capture may also sit in a descendant, hence the wider test.
        if (s.focus && isDescendant(hwnd, s.focus)) s.focus = nullptr;
        if (s.active == hwnd) s.active = nullptr;
        if (s.capture && isDescendant(hwnd, s.capture)) {
            // WM_CAPTURECHANGED goes out if this very window held the capture, and is sent once
            // the lock is released.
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
    // Declared outside the block, so the window's data is freed after the lock is released.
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
        // One of the widget's event handlers is still on the stack and would return into a deleted
        // object, so Qt deletes the widget later from its event loop.
        if (widget->inEvent > 0) {
            widget->deleteLater();
        } else {
            delete widget;
        }
    }
}

LRESULT GuiLayer::defWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return defaultWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

namespace {

// The window system's side of a top-level window as scheduleTopLevelSync
// asked for it, once (GUI thread, lock not held).
void syncTopLevel(HWND hwnd)
{
    // Showing, raising or activating can run code that destroys the window. The QPointer then
    // turns null, which is why it is tested before each step.
    QPointer<QWidget> widget;
    bool shown, raise, activate;
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        GuiWindow* w = guiWindow(hwnd);
        // When syncTopLevelsNow has already done the work, the queued call finds syncPosted clear
        // and does nothing.
        if (!w || !w->widget || !w->syncPosted) return;
        w->syncPosted = false;
        shown = (guiStyleOf(hwnd) & WS_VISIBLE) != 0;
        raise = w->raiseWanted && shown;
        activate = w->activateWanted && shown;
        // The wishes are used up even if the window is hidden, so a later show does not raise it
        // on an old request.
        w->raiseWanted = w->activateWanted = false;
        widget = w->widget.get();
    }
    if (widget && widget->isVisible() != shown) widget->setVisible(shown);
    // The offscreen platform has no stack to raise a window in.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    if (widget && raise) widget->raise();
    if (widget && activate) widget->activateWindow();
    // An open popup menu stays above the window that came to the front.
    if (widget && raise)
        if (QWidget* popup = QApplication::activePopupWidget())
            if (popup != widget) popup->raise();
}

}  // namespace

void scheduleTopLevelSync(HWND hwnd, bool raise, bool activate)
{
    std::lock_guard<std::recursive_mutex> lock(guiMutex());
    GuiWindow* w = guiWindow(hwnd);
    if (!w || w->child || !w->widget) return;
    // Requests made before the sync runs are merged, and activating includes raising. Visibility
    // is not stored: syncTopLevel reads the style at that moment, so a show followed by a hide
    // leaves nothing to do.
    w->raiseWanted = w->raiseWanted || raise || activate;
    w->activateWanted = w->activateWanted || activate;
    if (w->syncPosted) return;
    w->syncPosted = true;
    // Dropped with the widget when the window goes first.
    QMetaObject::invokeMethod(w->widget.get(), [hwnd] { syncTopLevel(hwnd); }, Qt::QueuedConnection);
}

// The handles are collected first because syncTopLevel runs without the lock and may change the
// table.
void syncTopLevelsNow()
{
    std::vector<HWND> pending;
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        for (const auto& entry : state().windows)
            if (entry.second->syncPosted) pending.push_back(entry.first);
    }
    for (HWND hwnd : pending) syncTopLevel(hwnd);
}

// Answers true wherever the window system cannot be asked: offscreen, without a widget, or from
// another thread.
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
    // Comes before the early return below, so a window that is already active is still brought to
    // the front. Other kinds of activation, such as by a click, leave the stacking alone.
    if (hwnd && how == WA_ACTIVE) scheduleTopLevelSync(hwnd, true, true);
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        old = state().active;
        if (old == hwnd) return;
        // Changed before the messages go out, so the handlers already see the new active window.
        // The old one is told first, if it still exists.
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
        // The given owner may be a child window; what counts on screen is its top-level window.
        const HWND root = rootOf(w->parent);
        GuiWindow* owner = guiWindow(root);
        // An owner that never showed has nothing on screen to stay above.
        if (owner && owner->widget && root != hwnd && isVisibleLocked(root)) {
            // Asking for the id makes Qt create the native window; before that windowHandle() can
            // be null.
            owner->widget->winId();
            ownerWindow = owner->widget->windowHandle();
        }
    }
    // The window system keeps a dialog above the window it is for (a
    // window of another kind only names it).
    const Qt::WindowType kind = widget->windowType();
    if (kind == Qt::Window || kind == Qt::Dialog) {
        const Qt::WindowType wanted = ownerWindow ? Qt::Dialog : Qt::Window;
        // Replaces the type and keeps the other flags. This has to precede the transient parent
        // below, since changing flags can recreate the native window.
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

}  // namespace detail

// True if a QApplication exists afterwards. If the process already has a plain QCoreApplication,
// the result is false and nothing is created.
bool startGui()
{
    if (QCoreApplication::instance()) return qobject_cast<QApplication*>(QCoreApplication::instance());
    // Without a display the windows live offscreen.
    const char* display = std::getenv("DISPLAY");
    // An empty variable counts as unset. The final 0 of setenv keeps a platform the user has
    // already chosen.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication keeps references to argc and argv, so they must live as long as it does.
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
    // Static and not freed, as the provider can be called from any thread until the process ends.
    static auto* metrics = new Metrics;
    const auto read = [screen] {
        const QRect all = screen->geometry(), work = screen->availableGeometry();
        std::lock_guard<std::mutex> lock(metrics->mutex);
        metrics->value.screenWidth = all.width();
        metrics->value.screenHeight = all.height();
        // QRect's right() and bottom() are inclusive: a work area 1920 wide starting at 0 has
        // right() 1919 and is reported as 1920.
        metrics->value.workArea = win::DesktopRect{work.left(), work.top(), work.right() + 1, work.bottom() + 1};
    };
    // Filled before the provider is installed, so no caller gets empty metrics.
    read();
    QObject::connect(screen, &QScreen::availableGeometryChanged, read);
    QObject::connect(screen, &QScreen::geometryChanged, read);
    win::setDesktopMetricsProvider([] {
        std::lock_guard<std::mutex> lock(metrics->mutex);
        return metrics->value;
    });
}

// Accepts any kind of Qt application, unlike GuiLayer::guiThread, which asks for a QApplication.
bool isGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

int processGuiEvents()
{
    detail::layer();
    int total = 0;
    // Qt events can post window messages and the other way round, so the two take turns until a
    // round pumps no message. The limit of 1000 rounds ends the loop even if windows keep posting
    // to themselves.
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
    // Each pixel takes 4 bytes, so a frame 640 wide needs at least 2560 bytes per line; more is
    // allowed as padding.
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
        // Wraps the caller's buffer without copying. The pixels are drawn before the function
        // returns, so the buffer may be reused afterwards.
        const QImage frame(rgba, width, height, bytesPerLine, QImage::Format_RGBX8888);
        QPainter p(&w->surface);
        // The frame is not scaled; the clip keeps a larger one from covering the window's border
        // and caption.
        p.setClipRect(w->client);
        // Replaces the old pixels instead of blending with them.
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

// A client rectangle starts at (0,0), so right and bottom are the size. Either output may be null.
bool clientSize(win::HWND hwnd, int* width, int* height)
{
    win::RECT r;
    if (!win::GetClientRect(hwnd, &r)) return false;
    if (width) *width = r.right;
    if (height) *height = r.bottom;
    return true;
}

}  // namespace mfc
