#pragma once

// Sends Qt input (mouse, wheel, keys, with modifiers) to the widgets of the
// GUI layer as the window system would, so that tests exercise the
// translation into window messages. Points are in the target window's client
// coordinates; the events go to the deepest widget under the point (keys to
// the widget of the focused window). Messages are dispatched afterwards
// (settleGui, or the driver's `settle`).

#include <functional>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "testing/GuiTestSupport.h"

namespace testsupport {

class InputDriver {
public:
    // Handles the messages of each input; a test of a program's own message
    // loop (PreTranslateMessage first) puts its loop here.
    std::function<int()> settle = settleGui;

    void press(win::HWND hwnd, win::POINT pt, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        _buttons |= button;
        mouse(hwnd, pt, QEvent::MouseButtonPress, button, mods);
    }
    void release(win::HWND hwnd, win::POINT pt, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        _buttons &= ~Qt::MouseButtons(button);
        mouse(hwnd, pt, QEvent::MouseButtonRelease, button, mods);
    }
    void move(win::HWND hwnd, win::POINT pt, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(hwnd, pt, QEvent::MouseMove, Qt::NoButton, mods);
    }
    void click(win::HWND hwnd, win::POINT pt, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        press(hwnd, pt, button, mods);
        release(hwnd, pt, button, mods);
    }
    // Press, release, double click, release: what the window system sends.
    void doubleClick(win::HWND hwnd, win::POINT pt, Qt::MouseButton button = Qt::LeftButton,
                     Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        click(hwnd, pt, button, mods);
        _buttons |= button;
        mouse(hwnd, pt, QEvent::MouseButtonDblClick, button, mods);
        release(hwnd, pt, button, mods);
    }
    void drag(win::HWND hwnd, win::POINT from, win::POINT to, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        press(hwnd, from, button, mods);
        move(hwnd, win::POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}, mods);
        move(hwnd, to, mods);
        release(hwnd, to, button, mods);
    }
    // A drag between two screen points, for a window that moves or changes
    // size under the mouse: each point is taken into the window's client
    // coordinates just before its event.
    void dragOnScreen(win::HWND hwnd, win::POINT from, win::POINT to, Qt::MouseButton button = Qt::LeftButton)
    {
        const auto local = [hwnd](win::POINT p) {
            win::ScreenToClient(hwnd, &p);
            return p;
        };
        press(hwnd, local(from), button);
        move(hwnd, local(win::POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}));
        move(hwnd, local(to));
        release(hwnd, local(to), button);
    }
    // `notches` of 120 each; positive away from the user.
    void wheel(win::HWND hwnd, win::POINT pt, int notches, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* target = nullptr;
        QPoint local, global;
        if (!locate(hwnd, pt, &target, &local, &global)) return;
        QWheelEvent e(QPointF(local), QPointF(global), QPoint(), QPoint(0, 120 * notches), _buttons, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
        settle();
    }
    void key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
    {
        keyEvent(QEvent::KeyPress, qtKey, mods, text);
        keyEvent(QEvent::KeyRelease, qtKey, mods, text);
        settle();
    }
    void keyDown(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
    {
        keyEvent(QEvent::KeyPress, qtKey, mods, text);
        settle();
    }
    void keyUp(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        keyEvent(QEvent::KeyRelease, qtKey, mods, QString());
        settle();
    }
    void type(const QString& text)
    {
        for (const QChar c : text) {
            const int k = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode();
            key(k, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
        }
    }

private:
    static bool locate(win::HWND hwnd, win::POINT pt, QWidget** target, QPoint* local, QPoint* global)
    {
        win::POINT screen = pt;
        if (!win::ClientToScreen(hwnd, &screen)) return false;
        QWidget* widget = mfc::detail::widgetOf(hwnd);
        if (!widget) return false;
        QWidget* top = widget->window();
        *global = QPoint(screen.x, screen.y);
        // Our top-level widgets stand at their window rectangles.
        win::RECT wr;
        win::GetWindowRect(win::GetAncestor(hwnd, win::GA_ROOT), &wr);
        const QPoint inTop = *global - QPoint(wr.left, wr.top);
        QWidget* child = top->childAt(inTop);
        *target = child ? child : top;
        *local = (*target)->mapFrom(top, inTop);
        return true;
    }
    void mouse(win::HWND hwnd, win::POINT pt, QEvent::Type type, Qt::MouseButton button,
               Qt::KeyboardModifiers mods)
    {
        QWidget* target = nullptr;
        QPoint local, global;
        if (!locate(hwnd, pt, &target, &local, &global)) return;
        QMouseEvent e(type, QPointF(local), QPointF(global), button, _buttons, mods);
        QApplication::sendEvent(target, &e);
        settle();
    }
    static void keyEvent(QEvent::Type type, int qtKey, Qt::KeyboardModifiers mods, const QString& text)
    {
        win::HWND focus = win::GetFocus();
        if (!focus) focus = win::GetActiveWindow();
        QWidget* target = focus ? mfc::detail::widgetOf(focus) : nullptr;
        if (!target) return;
        QKeyEvent e(type, qtKey, mods, text);
        QApplication::sendEvent(target, &e);
    }

    Qt::MouseButtons _buttons;
};

}  // namespace testsupport
