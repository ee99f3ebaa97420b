#pragma once

#include <string>

#include "platform/win/WinTypes.h"

namespace win {
struct LOGFONT;
}

// A text label with its own text, frame and background colours, font and
// alignment. Create it with new: its window owns it and deletes it on
// WM_DESTROY. A double click is passed on to the parent.
class ColorStatic {
public:
    enum Alignment { left = 0, centre = 1, right = 2 };

    static win::DWORD _defaultTextColor;
    static win::DWORD _defaultFrameColor;
    static win::DWORD _defaultBkgndColor;
    // Defaults of the labels created afterwards; each answers the value set.
    static int setDefaultTxtColor(win::DWORD color);
    static int setDefaultFrameColor(win::DWORD color);
    static int setDefaultBkgrndColor(win::DWORD color);

    ColorStatic(win::HWND parent, int x, int y, int width, int height);
    // Takes over the source's text and font name.
    ColorStatic(ColorStatic& other);
    virtual ~ColorStatic();
    ColorStatic& operator=(const ColorStatic&) = delete;

    // Sizes the label to the text; without adapt it never shrinks.
    void SetText(std::string text, bool adapt);
    void SetTextColor(win::DWORD color);
    void EnableFrame(bool frame);
    void SetFrameColor(win::DWORD color) { m_frameColor = color; }
    void SetFontHeight(int points) { m_fontHeight = points; }
    void SetFontBold(bool bold) { m_bold = bold; }
    void SetFontName(std::string name) { m_fontName = std::move(name); }
    void SetAlignment(Alignment alignment) { m_alignment = alignment; }
    // Switches the background on; shows at the next paint.
    void SetBkgndColor(win::DWORD color);
    void Show(bool show);
    void Redraw();
    void DefaultFont(win::LOGFONT& font) const;

    win::HWND GetHandle() const { return m_hWnd; }
    const std::string& GetText() const { return m_text; }
    win::RECT GetRect() const { return m_rect; }

    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

private:
    void paint();

    win::DWORD m_textColor;
    double m_fontHeight = 20.0;
    std::string m_text;
    std::string m_fontName = "Verdana";
    bool m_frame = false;
    win::DWORD m_frameColor;
    bool m_background = false;
    win::DWORD m_bkgndColor;
    bool m_bold = false;
    Alignment m_alignment = centre;
    win::RECT m_rect;
    win::HWND m_hWnd = nullptr;
};
