/*
 * Gives each test window a window class of its own and sends every message through one static
 * procedure. That procedure finds the object in the window's user data. While CreateWindowEx runs,
 * s_creating stands in until the first message stores the pointer there. The pointer is raw, so
 * the object must stay at its address while the window lives.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/Windows.h"
#include "testing/GuiTestSupport.h"

// A window of a class of its own that records its messages and answers
// through an optional handler, else the default procedure.
class GuiTestWindow {
public:
    using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;

    GuiTestWindow(DWORD style, int x, int y, int cx, int cy, UINT classStyle = CS_HREDRAW | CS_VREDRAW,
                  HBRUSH brush = colorBrush(COLOR_WINDOW), DWORD exStyle = 0, HWND parent = nullptr,
                  Handler handler = {})
        : _handler(std::move(handler))
    {
        // The counter is shared by all constructors, so no two objects register the same class
        // name. It also numbers children, from 101 on.
        static int count = 0;
        _class = "GuiTestWindow" + std::to_string(++count);
        WNDCLASSEX cls;
        cls.style = classStyle;
        cls.lpfnWndProc = &GuiTestWindow::proc;
        cls.hbrBackground = brush;
        cls.lpszClassName = _class.c_str();
        RegisterClassEx(&cls);
        s_creating = this;
        _hwnd = CreateWindowEx(exStyle, _class.c_str(), "Test", style, x, y, cx, cy, parent,
                               idToMenu(parent ? 100 + count : 0), nullptr, this);
        s_creating = nullptr;
    }
    ~GuiTestWindow()
    {
        // The window may already be gone, for example with its parent. It has to go before its
        // class, which can't be unregistered while in use.
        if (IsWindow(_hwnd)) DestroyWindow(_hwnd);
        UnregisterClass(_class.c_str(), nullptr);
    }
    HWND hwnd() const { return _hwnd; }
    void setHandler(Handler h) { _handler = std::move(h); }
    std::vector<UINT> received;
    std::vector<MSG> messages;
    std::size_t count(UINT m) const
    {
        std::size_t n = 0;
        for (UINT r : received) n += r == m;
        return n;
    }
    void clear()
    {
        // Clearing keeps the vectors' capacity, so space reserved by a test stays reserved.
        received.clear();
        messages.clear();
    }

private:
    static LRESULT proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<GuiTestWindow*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
        if (!self && s_creating) {
            self = s_creating;
            SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        if (self) {
            // Recorded before the handler runs, so messages the handler answers are counted too.
            self->received.push_back(message);
            self->messages.push_back(MSG{hwnd, message, wParam, lParam, 0});
            LRESULT result = 0;
            if (self->_handler && self->_handler(hwnd, message, wParam, lParam, &result)) return result;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    }

    static inline GuiTestWindow* s_creating = nullptr;
    Handler _handler;
    std::string _class;
    HWND _hwnd = nullptr;
};
