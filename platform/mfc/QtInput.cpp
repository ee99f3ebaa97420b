// Qt input as window messages: mouse, wheel, keys (typed and synthesised),
// window-system moves and closes, and dropped files.
#include <QCloseEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>

#include <mutex>

#include "platform/mfc/Gui.h"
#include "platform/mfc/detail/GuiParts.h"
#include "platform/win/KeyboardInput.h"

namespace mfc {
namespace detail {

namespace {

// Maps a Qt key to a Win32 virtual key code, 0 when there is none. The ranges work because both
// sides number letters, digits and function keys consecutively: Key_F5 becomes VK_F1 + 4, which is
// VK_F5.
int virtualKeyOf(const QKeyEvent* e)
{
    const int key = e->key();
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    // Has to come before the plain digit test, which would match the same Qt keys and turn keypad
    // 7 into '7'.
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

// Updates one entry of the shared key table; the callers hold the lock. The toggle state flips
// only on a change from up to down, so auto-repeat leaves it alone: starting from off, down, down,
// up, down gives on, on, on, off. Codes outside 1 to 255 are ignored.
void setKey(int vk, bool down)
{
    InputState& s = input();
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

// Sets the button entries from the full mask of the event, not from the one button that changed,
// so a press or release that was missed is made up for by the next event.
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

// Takes one Qt mouse event through the Win32 steps: key table and cursor, capture, a running drag,
// disabled windows, hit test, activation, posted message. The lock is taken in short pieces and
// released before calls that can run a window procedure, such as SendMessage.
void mouseInput(HWND under, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                Qt::KeyboardModifiers mods, QPoint global)
{
    HWND target;
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        noteModifiers(mods);
        noteButtons(buttons);
        input().cursorPos = global;
        target = input().capture ? input().capture : under;
    }
    HWND moving;
    QPoint moveTo, delta;
    LRESULT sizeEdge;
    RECT sizeOrigin;
    POINT minTrack, maxTrack;
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        moving = input().moving;
        // The new position comes from the start of the drag and not from the last event, so no
        // error builds up. Start (100, 100), window at (40, 30) and mouse now at (130, 90) give a
        // delta of (30, -10) and move the window to (70, 20).
        delta = global - input().moveStart;
        moveTo = input().moveOrigin + delta;
        sizeEdge = input().sizeEdge;
        sizeOrigin = input().sizeOrigin;
        minTrack = input().minTrack;
        maxTrack = input().maxTrack;
    }
    if (moving) {
        // A caption or border drag takes the mouse until the left button is up.
        if (type == QEvent::MouseMove && (buttons & Qt::LeftButton) && IsWindow(moving)) {
            if (sizeEdge)
                sizeStep(moving, sizeEdge, sizeOrigin, minTrack, maxTrack, delta);
            else
                SetWindowPos(moving, nullptr, moveTo.x(), moveTo.y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (!(buttons & Qt::LeftButton) || !IsWindow(moving)) {
            // The first mouse event without the left button ends the drag, whatever its type, and
            // so does the loss of the window; a missed release is thus caught by the next event.
            std::lock_guard<std::recursive_mutex> lock(guiMutex());
            input().moving = nullptr;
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
    // The window procedure answers the hit test and may give a result of its own. With the capture
    // held the test is skipped and the event counts as client input, even outside the window.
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
        // Win32 numbers the down, up and double-click messages of a button in a row:
        // WM_LBUTTONDOWN is 0x201, WM_LBUTTONUP 0x202 and WM_LBUTTONDBLCLK 0x203.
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
        // Activation concerns the top-level window and comes before the click is posted, so it is
        // dealt with ahead of the click's own handler.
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
        // Posted, not sent, so the handler runs from the message queue. Client messages carry
        // client coordinates; the non-client ones below carry the hit code and screen coordinates.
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
        InputState& s = input();
        // Must be read before the table is updated, as bit 30 of lParam reports the state before
        // the event; on auto-repeat it is set.
        if (vk > 0 && vk < 256) wasDown = s.keys[vk];
        noteModifiers(e->modifiers());
        // Comes after noteModifiers so that for Shift, Control and Alt the key's own press or
        // release wins over the event's modifier flags.
        setKey(vk, press);
        if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) setKey(vk, press);
        target = s.focus ? s.focus : s.active;
    }
    if (!target || vk == 0) return;
    const bool alt = e->modifiers() & Qt::AltModifier;
    const unsigned scan = static_cast<unsigned>(e->nativeScanCode() & 0xFF);
    // The lParam layout of Win32 key messages: repeat count in the low word, scan code in bits 16
    // to 23, Alt in bit 29, previous state in bit 30, release in bit 31. Releasing a key with scan
    // code 0x1E gives 0xC01E0001.
    LPARAM lp = 1 | (static_cast<LPARAM>(scan) << 16);
    if (wasDown) lp |= LPARAM(1) << 30;
    if (!press) lp |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    if (alt) lp |= LPARAM(1) << 29;
    if (press) {
        PostMessage(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(vk), lp);
        // The text becomes character messages right behind the key-down, one for each byte, so a
        // character of two bytes makes two messages.
        const std::string chars = toAnsi(e->text());
        for (const char c : chars)
            PostMessage(target, alt ? WM_SYSCHAR : WM_CHAR, static_cast<unsigned char>(c), lp);
    } else {
        PostMessage(target, alt ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(vk), lp);
    }
}

}  // namespace

// Synthesised input (keybd_event): the key messages go to the window with the
// keyboard focus, else the active one, as typed keys do. Any thread.
void syntheticKey(BYTE vk, BYTE scan, DWORD flags)
{
    const bool press = !(flags & win::KEYEVENTF_KEYUP);
    HWND target;
    bool wasDown;
    {
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        InputState& s = input();
        // Read before setKey overwrites it, for the previous-state bit of lParam.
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
    // A count and not a flag, since event can be entered again while a handler runs. The
    // destructor of Leave takes it back on every way out of the switch.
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
                // The wheel goes to the window with the focus, wherever the cursor is, and to this
                // one only when no window has it.
                target = input().focus ? input().focus : _hwnd;
            }
            // Qt's angleDelta counts 120 for a notch, as WHEEL_DELTA does, so the value passes
            // unscaled. A notch towards the user is -120 and travels as 0xFF88 in the high word.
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
        case QEvent::Resize:
            // Only resizes made by the window system are passed on; one made by the program itself
            // is not spontaneous and would otherwise be reported back to it.
            if (e->spontaneous() && isWindow()) windowSystemResized(_hwnd, size());
            return QWidget::event(e);
        case QEvent::Close:
            // Ignoring the event keeps Qt from hiding the widget; what happens is up to the
            // window's handling of WM_CLOSE.
            static_cast<QCloseEvent*>(e)->ignore();
            PostMessage(_hwnd, WM_CLOSE, 0, 0);
            return true;
        case QEvent::ShortcutOverride:
            // Accepting this makes Qt deliver the key as an ordinary KeyPress and not use it for a
            // shortcut, so keyInput gets to see it.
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
            // Enter and move events only signal that a drop would be taken; the files are handed
            // over on the drop itself.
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

// Passes mouse, wheel and drag events to the window's widget, so that one place turns them into
// messages. The cast is unchecked: the parent of a ClientArea must be a WindowWidget.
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
}  // namespace mfc
