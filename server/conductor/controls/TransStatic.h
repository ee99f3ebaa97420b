#pragma once

#include <memory>
#include <string>

#include "platform/mfc/WinUser.h"

enum TSTextAlignment : int { TSAlignLeft = 0, TSAlignRight = 1, TSAlignCenter = 2 };

// A one-line label drawn on its parent's surface in a transparent background
// mode, centred vertically in its rectangle. The window is created hidden and
// of zero size; the owner places, shows and draws it. Copying hands the text
// and the font name over to the copy: the source keeps its window, font
// height, alignment and colour, and must not be drawn again.
class TransStatic {
public:
    explicit TransStatic(win::HWND parent);
    TransStatic(TransStatic& other);
    TransStatic& operator=(TransStatic& other);
    ~TransStatic();

    void setPos(unsigned int x, unsigned int y);
    void setSize(unsigned int width, unsigned int height);
    void show(bool visible);
    bool isVisible() const;

    void setText(const std::string& text);
    void getText(std::string& text);
    // Points.
    void setFontHeight(int height);
    int getFontHeight() const;
    void setTextColor(win::COLORREF color);
    void getTextColor(win::COLORREF& color);
    void setTextAlignment(TSTextAlignment alignment);
    TSTextAlignment getTextAlignment() const;

    void draw(win::HDC dc);
    // On a DC of the parent window.
    void draw();

    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);

private:
    win::HWND _hWnd = nullptr;
    std::unique_ptr<std::string> _pText;
    std::unique_ptr<std::string> _pFontName;
    int _nFontHeight = 20;
    TSTextAlignment _eAlignment = TSAlignLeft;
    win::COLORREF _textColor = 0;
};
