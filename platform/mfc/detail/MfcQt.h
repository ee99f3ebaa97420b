#pragma once

// Internal to platform/mfc (and its tests and test helpers): the state of the
// GUI layer behind the handles, with its Qt types.

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QMimeData;

#include "platform/mfc/WinGdi.h"

class QPainter;

namespace afx {
class CWnd;
}

namespace mfc {
namespace detail {

using namespace win;

// The client area of a window's widget: holds the widgets of its child
// windows and hands input on its empty parts to the window's widget.
class ClientArea : public QWidget {
public:
    explicit ClientArea(QWidget* window) : QWidget(window)
    {
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
        setAcceptDrops(true);
    }

protected:
    bool event(QEvent* e) override;
};

// The widget of one window: shows its surface and turns Qt input into messages (Gui.cpp, QtInput.cpp).
class WindowWidget : public QWidget {
public:
    WindowWidget(HWND hwnd, QWidget* parent, bool topLevel)
        : QWidget(parent, topLevel ? Qt::Window | Qt::FramelessWindowHint : Qt::Widget), _hwnd(hwnd)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        // Dropped file URLs become WM_DROPFILES of a window that accepts files.
        setAcceptDrops(true);
        // Child windows live in the client area, which clips them as Win32
        // does; input on its empty parts goes on to this widget.
        _client = new ClientArea(this);
    }
    HWND hwnd() const { return _hwnd; }
    // The container of the child windows' widgets, at the client rectangle.
    QWidget* clientArea() const { return _client; }
    int inEvent = 0;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    friend class ClientArea;
    HWND _hwnd;
    QWidget* _client = nullptr;
};

struct ScrollBarState {
    SCROLLINFO info;
    UINT disabledArrows = 0;  // ESB_* of EnableScrollBar
};

// One window of the GUI layer. Rectangles are QRects (left, top, width,
// height): `rect` in the parent's client coordinates (a top-level window's in
// screen coordinates), `client` within the window.
struct GuiWindow {
    HWND hwnd = nullptr;
    HWND parent = nullptr;  // the parent of a child, the owner of a top-level window
    bool child = false;
    std::vector<HWND> children;  // top of the z-order first
    QRect rect;
    QRect client;
    QSize sentSize{-1, -1};  // client size of the last WM_SIZE
    QPoint sentPos{-100000, -100000};
    std::string text;
    std::string className;
    HICON icons[2] = {nullptr, nullptr};  // WM_SETICON: small, big
    UINT classStyle = 0;
    HBRUSH classBrush = nullptr;
    HCURSOR classCursor = nullptr;
    QImage surface;  // the window's pixels, non-client area included
    QRegion update;  // client coordinates
    bool erase = false;
    bool ncDirty = true;
    bool paintOffered = false;
    bool redraw = true;
    ScrollBarState bars[3];  // SB_HORZ, SB_VERT, SB_CTL
    // A top-level window's positions asked of the window system whose
    // report has not come back yet, oldest first: a report of one of them is
    // our own move, any other one the window system's (a window manager's).
    std::deque<QPoint> placedAt;
    std::deque<QSize> sizedAt;  // the same for its sizes
    // A top-level window's widget follows WS_VISIBLE at the next turn of the
    // event loop (syncTopLevel): the state the window then has, once.
    bool syncPosted = false;
    bool raiseWanted = false;     // brought to the front of the window system's stack
    bool activateWanted = false;  // and made its active window
    std::unique_ptr<WindowWidget> widget;
};

// Focus, capture, activation, cursor, caret and the key table (lock held).
struct InputState {
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND active = nullptr;
    HCURSOR cursor = nullptr;
    QPoint cursorPos;
    POINT caret;
    HWND caretOwner = nullptr;
    bool keys[256] = {};
    bool toggled[256] = {};
    // The window that a left drag on its caption moves, the cursor where the
    // drag started and the window's position then (in its parent's client
    // coordinates).
    HWND moving = nullptr;
    QPoint moveStart;
    QPoint moveOrigin;
    // A left drag on a sizing border (HTLEFT .. HTBOTTOMRIGHT): the edge, the
    // window rectangle when it started (parent coordinates) and the
    // tracking sizes WM_GETMINMAXINFO gave.
    LRESULT sizeEdge = 0;
    RECT sizeOrigin{};
    POINT minTrack{}, maxTrack{};
    // The window whose close box the left button went down on: released
    // there, the window is asked to close.
    HWND closePressed = nullptr;
};
InputState& input();
// Every GUI window, in creation order (lock held).
std::vector<HWND> allWindows();
// Lets a Qt event loop of the GUI thread pump its paint messages.
void wakePaint();

// Win32 rectangles (right and bottom excluded) and QRects.
inline QRect toQRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}
inline RECT toRect(const QRect& r)
{
    RECT out;
    out.left = r.left();
    out.top = r.top();
    out.right = r.left() + r.width();
    out.bottom = r.top() + r.height();
    return out;
}

// The lock of the GUI layer's state; never held while a window procedure runs.
std::recursive_mutex& guiMutex();

// The state a control keeps per window: made at WM_NCCREATE and dropped at
// WM_NCDESTROY (true: the message goes on to the default procedure), after
// `drop` let go of what it holds (lock held); for other messages `found` is
// the window's, null when it has none.
template <class State>
bool controlStateFor(std::map<HWND, State>& states, HWND hwnd, UINT message, State** found,
                     void (*drop)(State&) = nullptr)
{
    std::lock_guard<std::recursive_mutex> lock(guiMutex());
    if (message == WM_NCCREATE) {
        states[hwnd] = State{};
        return true;
    }
    if (message == WM_NCDESTROY) {
        const auto it = states.find(hwnd);
        if (it == states.end()) return true;
        if (drop) drop(it->second);
        states.erase(it);
        return true;
    }
    const auto it = states.find(hwnd);
    *found = it == states.end() ? nullptr : &it->second;
    return false;
}
// Lock held.
GuiWindow* guiWindow(HWND hwnd);
// The window's widget (GUI thread).
QWidget* widgetOf(HWND hwnd);
// The window whose widget this is, or null.
HWND hwndOfWidget(const QWidget* widget);
// Places the window's widget at its rectangle, in its parent's client area,
// and its client area container at its client rectangle (lock held).
void placeWidget(GuiWindow& w);
// A top-level window's widget reported at `position` by the window system
// (a window manager moved it, or our own move came back): the window's
// rectangle follows a move that is not our own, with the messages of
// SetWindowPos (GUI thread, lock not held).
void windowSystemMoved(HWND hwnd, QPoint position);
// The same for a size: a window with a sizing border takes it (clamped by
// WM_GETMINMAXINFO, adjusted by WM_SIZING as a drag on its bottom-right
// corner), lays out and paints at it; a window without one goes back to
// its own size.
void windowSystemResized(HWND hwnd, QSize size);

// The font behind a handle, substituted; the default GUI font for null.
QFont qtFont(HFONT font);
bool isMarlett(HFONT font);
QColor qtColor(COLORREF color);
QString fromAnsi(const char* text, int length);
std::string toAnsi(const QString& text);

// Marks the window's pixels changed (GUI thread: schedules a Qt repaint).
void surfaceChanged(HWND hwnd);

// Frame painting of the default procedure.
void paintNonClient(HWND hwnd);
// A scroll bar (arrows, track, thumb) in `bar`: the window's bars and the
// SCROLLBAR control.
void paintBar(QPainter& p, const QRect& bar, bool vertical, const SCROLLINFO& si);
// The SB_* code of a click at `pt` in a bar (line at the arrows, page beside
// the thumb), or -1 (on the thumb, or nothing to scroll).
int scrollBarHit(const QRect& bar, bool vertical, const SCROLLINFO& si, QPoint pt);
LRESULT defaultHitTest(HWND hwnd, POINT screen);
// The local files of dropped or pasted URLs (empty when any is not one).
std::vector<std::string> localFilesOf(const QMimeData* data);
// The icon registered under the module and id (IconResourceRegistration), or null.
HICON registeredIcon(HINSTANCE module, UINT id);
// The QIcon of a registered icon; a null icon for any other handle.
QIcon qtIcon(HICON icon);
void defaultCalcSize(HWND hwnd, RECT* windowRect);

// The standard control classes.
void registerControlClasses();
// The common controls (CommonControls.cpp).
void registerCommonControlClasses();
// The tree (TreeView.cpp).
void registerTreeViewClass();
// The list view (ListView.cpp).
void registerListViewClass();
// The tool tips (ToolTips.cpp): the class, and the relay of a message of a
// window with tool tips enabled (mouse moves show, other input hides).
void registerToolTipClass();
void registerTrackbarAndUpDownClasses();
// The tab control (TabControl.cpp).
void registerTabControlClass();
void relayToolTip(afx::CWnd* wnd, UINT message, LPARAM lParam);

// A top-level window's class menu (a resource id), loaded at its creation;
// the window's menu destroyed with it (Menus.cpp).
void attachClassMenu(HWND hwnd, const char* menuName);
void destroyWindowMenu(HWND hwnd);

// Called for every GUI window before its WM_NCCREATE (the MFC wrapper that
// creates it attaches itself there).
using CreateHook = void (*)(HWND);
void setCreateHook(CreateHook hook);
// Makes a top-level window the active one (WM_NCACTIVATE, WM_ACTIVATE). The
// program's activations (WA_ACTIVE) also bring the window to the front on
// the screen and make it the window system's active one, when it was the
// active window already too (another program's window may cover it).
void activateWindow(HWND hwnd, WORD how);
// Whether the window system has the top-level window as its active one
// (always on the offscreen platform, which has no other; GUI thread).
bool activeOnScreen(HWND hwnd);
// The window system's side of a top-level window, at the next turn of the
// event loop (any thread; lock not held): its widget shown or hidden as
// WS_VISIBLE then says, and raised (and activated) when asked. A window
// shown, hidden and shown again in one turn is mapped once: a window manager
// that sees a window unmapped before it managed it may leave it withdrawn.
void scheduleTopLevelSync(HWND hwnd, bool raise = false, bool activate = false);
// The window system's side of every top-level window with a sync still to
// come, now (GUI thread): before a popup opens over them.
void syncTopLevelsNow();
// A top-level window with an owner on screen is kept above it by the window
// system, as an owned window is (GUI thread, before it shows).
void keepAboveOwner(HWND hwnd);
// The GDI side of a window: its paint DC state is kept in Gdi.cpp.
HDC paintDc(HWND hwnd, const QRegion& clipInClient);
// A missing brush or one that paints nothing (NULL_BRUSH, BS_NULL).
bool isHollowBrush(HBRUSH brush);

}  // namespace detail
}  // namespace mfc

namespace win {
// Whether EndDialog ended the dialog, with its result; resetDialogEnd starts a
// new modal run.
bool dialogEnded(HWND dialog, INT_PTR* result);
void resetDialogEnd(HWND dialog);
// Makes `font` the dialog's (WM_GETFONT); the dialog deletes it when destroyed.
void adoptDialogFont(HWND dialog, HFONT font);
}  // namespace win
