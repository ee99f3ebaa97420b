#pragma once

#include "platform/win/WinTypes.h"

// An indicator lamp: a child window showing a filled disc of its colour
// (0 grey, 1 red, 2 green) on its ground. Its window goes with the parent;
// the object destroys it when it goes first.
class FireWnd {
public:
    FireWnd(win::HWND parent, int left, int top, int width, int height);
    ~FireWnd();
    FireWnd(const FireWnd&) = delete;
    FireWnd& operator=(const FireWnd&) = delete;

    // 0, 1 or 2; another value shows colour 0.
    void SetColor(int color);
    void Show(bool show);
    int GetColor() const { return m_color; }
    win::HWND GetHandle() const { return m_hWnd; }

    // 1: a disc; 0: the whole window in the colour.
    int m_round = 0;

    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

private:
    void paint();

    int m_color = 0;
    win::HWND m_hWnd = nullptr;
};
