#pragma once

#include "platform/mfc/WinUser.h"

// A horizontal slider drawn on its parent's surface, without a background of
// its own: a green track along the middle row and a short vertical cursor. A
// click or a drag with the left button sets the value from the x position and
// posts _nMsgPosUpdated (wParam the id, lParam the value) to the parent. The
// window is created hidden and of zero size; the owner places, shows and
// draws it (nothing repaints by itself). Copies share the window.
class TransSlider {
public:
    explicit TransSlider(win::HWND parent);
    ~TransSlider();

    void setId(unsigned int id);
    // Position in the parent's client coordinates, size in pixels.
    void setPos(unsigned int x, unsigned int y);
    void setSize(unsigned int width, unsigned int height);
    void show(bool visible);
    bool isVisible() const;

    // min <= max, else "min can't be greater than max"; the value becomes min.
    void setLimits(int min, int max);
    // Within the limits, else "pos is out of limits".
    void setPos(int pos);
    int getPos() const;
    void getLimits(int& min, int& max) const;

    void draw(win::HDC dc);
    // On a DC of the parent window.
    void draw();

    void notifyPosUpdated();
    void onLButtonDown(unsigned int flags, const win::POINT& point);
    void onMouseMove(unsigned int flags, const win::POINT& point);

    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);

    // WM_APP + 1.
    static unsigned int _nMsgPosUpdated;

private:
    void setPosFromPoint(const win::POINT& point);

    win::HWND _hWnd = nullptr;
    int _nMin = 0;
    int _nMax = 100;
    int _nPos = 0;
    unsigned int _nId = 0;
};
