#pragma once

#include "platform/win/WinTypes.h"

// A plain progress bar: the position in [minimum, maximum] as a bar filling
// from the left in the front colour over the background, in a black frame.
// Create it with new: its window owns it and deletes it on WM_DESTROY.
class ProgressBar {
public:
    ProgressBar(win::HWND parent, int x, int y, int width, int height, int minimum, int maximum);
    virtual ~ProgressBar();
    ProgressBar(const ProgressBar&) = default;
    ProgressBar& operator=(const ProgressBar&) = default;

    // Clamps to the range and repaints before returning.
    void SetPos(int position);
    int GetPos() const { return m_pos; }
    void Show(bool show);
    void doUpdateWindow();
    // Used from the next paint on.
    void SetFrontColor(win::DWORD color) { m_frontColor = color; }
    void SetBackColor(win::DWORD color) { m_backColor = color; }

    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

    win::HWND m_hWnd = nullptr;
    int m_min;
    int m_max;
    int m_pos;
    win::DWORD m_backColor;
    win::DWORD m_frontColor;
};
