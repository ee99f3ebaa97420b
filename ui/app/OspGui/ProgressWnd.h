#pragma once

#include <string>

#include "platform/win/WinTypes.h"

class ColorStatic;
class ProgressBar;

// A small top-most window centred on the work area: a message above a
// progress bar, while the server runs a long step for the operator. Its
// owner holds it and moves the bar; the window goes with the object. A
// close request of the system destroys the window only.
class ProgressWnd {
public:
    // Width or height 0: the window sizes itself to the text. Throws
    // OmbrelServerPanelError when the window class cannot be looked up or
    // registered.
    ProgressWnd(const std::string& text, int width, int height, int low, int high);
    ~ProgressWnd();
    ProgressWnd(const ProgressWnd&) = delete;
    ProgressWnd& operator=(const ProgressWnd&) = delete;

    void setPos(int position);

    win::HWND hwnd() const { return _hWnd; }
    // The controls, none once the window is gone.
    ColorStatic* message() const { return _pMessage; }
    ProgressBar* bar() const { return _pBar; }

    static constexpr const char* kClassName = "ProgressWndClass";
    // The client area's colour (a COLORREF) around the white inset rectangle.
    static constexpr win::DWORD kBackground = 0xE4E3DD;

private:
    static win::LRESULT windowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

    void destroyWindow();

    // Each control's window deletes its object when it is destroyed.
    ColorStatic* _pMessage = nullptr;
    ProgressBar* _pBar = nullptr;
    win::HWND _hWnd = nullptr;
};
