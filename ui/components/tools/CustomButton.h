#pragma once

#include <string>

#include "platform/win/WinTypes.h"

namespace win {
struct LOGFONT;
}

namespace uitools {
template <class Button>
struct TextButtonCore;
}

// The size of a text of several lines (cut at line feeds; an empty line
// counts as a blank) in a font on the window's device context.
void computeTextSize(win::HWND hWnd, const std::string& text, const win::LOGFONT* pLogFont, int& nWidth,
                     int& nHeight);

// A flat text button: the caption stands 3 pixels up and left of its shadow
// and drops onto it while pressed; a click notifies the parent with
// WM_COMMAND (code 0). Its creator owns and deletes it.
class CustomButton {
public:
    enum State { normal = 0, focused = 1, pressed = 2, disabled = 3 };
    enum Alignment { left = 0, centre = 1, right = 2 };

    // Read at every paint.
    static win::DWORD _shadowColor;
    static win::DWORD _disabledColor;
    static win::DWORD _focusedColor;
    static win::DWORD _enabledColor;
    static void SetShadowColor(win::DWORD color) { _shadowColor = color; }
    static void SetDisabledColor(win::DWORD color) { _disabledColor = color; }
    static void SetFocusedColor(win::DWORD color) { _focusedColor = color; }
    static void SetEnabledColor(win::DWORD color) { _enabledColor = color; }

    CustomButton(win::HWND parent, int x, int y, int width, int height, win::UINT id, std::string caption);
    // Sized to the caption and centred on (centreX, centreY).
    CustomButton(win::HWND parent, int centreX, int centreY, win::UINT id, std::string caption);
    virtual ~CustomButton();
    CustomButton(const CustomButton&) = delete;
    CustomButton& operator=(const CustomButton&) = delete;

    void SetText(std::string caption);
    void Enable(bool enable);
    bool IsEnabled() const { return m_state != disabled; }
    bool IsVisible() const;
    void Show(bool show);
    void SetFocus();
    win::UINT GetId() const { return m_id; }
    void SetFontHeight(int points) { m_fontHeight = points; }
    void SetAlignment(Alignment alignment) { m_alignment = alignment; }
    void Redraw();
    void FillFont(win::LOGFONT& font, State state) const;
    // Resizes the window to the caption at (0, 0) of the parent.
    void AutoAdapt();

    win::HWND GetHandle() const { return m_hWnd; }
    State GetState() const { return m_state; }
    const std::string& GetText() const { return m_caption; }

    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

protected:
    void BuidClass(const char* className);

private:
    template <class Button>
    friend struct uitools::TextButtonCore;

    void create(win::HWND parent, int x, int y, int width, int height);
    void paint();

    std::string m_caption;
    win::UINT m_id;
    State m_state = normal;
    double m_fontHeight = 14.0;
    Alignment m_alignment = centre;
    win::HWND m_hWnd = nullptr;
};

// A custom button that also tells a long press: held 500 ms it notifies
// code 2, and its release afterwards code 3 instead of the click's 0.
class CustomPushButton {
public:
    enum State { normal = 0, focused = 1, pressed = 2, disabled = 3 };
    enum Alignment { left = 0, centre = 1, right = 2 };

    // Read at every paint.
    static win::DWORD _shadowColor;
    static win::DWORD _disabledColor;
    static win::DWORD _focusedColor;
    static win::DWORD _enabledColor;
    static void SetShadowColor(win::DWORD color) { _shadowColor = color; }
    static void SetDisabledColor(win::DWORD color) { _disabledColor = color; }
    static void SetFocusedColor(win::DWORD color) { _focusedColor = color; }
    static void SetEnabledColor(win::DWORD color) { _enabledColor = color; }

    CustomPushButton(win::HWND parent, int x, int y, int width, int height, win::UINT id, std::string caption);
    // Sized to the caption and centred on (centreX, centreY).
    CustomPushButton(win::HWND parent, int centreX, int centreY, win::UINT id, std::string caption);
    virtual ~CustomPushButton();
    CustomPushButton(const CustomPushButton&) = delete;
    CustomPushButton& operator=(const CustomPushButton&) = delete;

    void SetText(std::string caption);
    void Enable(bool enable);
    bool IsEnabled() const { return m_state != disabled; }
    bool IsVisible() const;
    void Show(bool show);
    void SetFocus();
    win::UINT GetId() const { return m_id; }
    void SetFontHeight(int points) { m_fontHeight = points; }
    void SetAlignment(Alignment alignment) { m_alignment = alignment; }
    void Redraw();
    void FillFont(win::LOGFONT& font, State state) const;

    win::HWND GetHandle() const { return m_hWnd; }
    State GetState() const { return m_state; }
    const std::string& GetText() const { return m_caption; }

    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

protected:
    void BuidClass(const char* className);

private:
    template <class Button>
    friend struct uitools::TextButtonCore;

    void create(win::HWND parent, int x, int y, int width, int height);
    void paint();

    std::string m_caption;
    win::UINT m_id;
    State m_state = normal;
    double m_fontHeight = 14.0;
    Alignment m_alignment = centre;
    bool m_armed = false;
    win::HWND m_hWnd = nullptr;
};
