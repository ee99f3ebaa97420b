#pragma once

#include <string>

#include "platform/win/Window.h"

// A numeric edit box; Tab moves the focus to the sibling box with the next
// id (1 -> 2 -> 3 -> 1). Owned by its creator.
class CustomEditBox {
public:
    CustomEditBox(win::HWND parent, int x, int y, int width, int height, int id);
    ~CustomEditBox();
    CustomEditBox(const CustomEditBox&) = delete;
    CustomEditBox& operator=(const CustomEditBox&) = delete;

    // Fixed notation with `decimals` decimals.
    void setValue(double value, int decimals);
    // Digits, '.' and a leading '-' only ("invalid numeric value" otherwise);
    // a second '.' ends the number; a text without a digit is no number.
    double getValue();
    void setText(const std::string& text);
    void getText(std::string& text);
    void show(bool show);
    void enable(bool enable);
    void setFocus();
    void redraw();
    void setFontSize(double points);
    double getFontSize() const { return _fFontSize; }
    win::HWND getHandle() const { return _hWnd; }

private:
    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

    double _fFontSize = 14.0;
    win::HWND _hWnd = nullptr;
    win::WNDPROC _previousProc = nullptr;
    int _nId;
    win::HGDIOBJ _hFont = nullptr;  // the font given to the control
};
