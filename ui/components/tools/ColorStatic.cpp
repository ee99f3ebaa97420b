#include "ui/components/tools/ColorStatic.h"

#include <algorithm>
#include <cstring>

#include "platform/mfc/Windows.h"
#include "ui/components/tools/CustomButton.h"
#include "ui/components/tools/ToolsLibrary.h"

namespace {
constexpr const char* kColorStaticClass = "ColorStaticClass";

ColorStatic* colorStaticOf(HWND hwnd)
{
    return reinterpret_cast<ColorStatic*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
}
}  // namespace

COLORREF ColorStatic::_defaultTextColor = RGB(0, 0, 0);
COLORREF ColorStatic::_defaultFrameColor = RGB(0, 0, 0);
COLORREF ColorStatic::_defaultBkgndColor = RGB(255, 255, 255);

int ColorStatic::setDefaultTxtColor(COLORREF color)
{
    return static_cast<int>(_defaultTextColor = color);
}

int ColorStatic::setDefaultFrameColor(COLORREF color)
{
    return static_cast<int>(_defaultFrameColor = color);
}

int ColorStatic::setDefaultBkgrndColor(COLORREF color)
{
    return static_cast<int>(_defaultBkgndColor = color);
}

ColorStatic::ColorStatic(HWND parent, int x, int y, int width, int height)
    : m_textColor(_defaultTextColor), m_frameColor(_defaultFrameColor), m_bkgndColor(_defaultBkgndColor),
      m_rect{x, y, x + width, y + height}
{
    if (!uitools::registerWindowClass(kColorStaticClass, &ColorStatic::WindowProc, CS_DBLCLKS,
                                      static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))))
        return;
    m_hWnd = uitools::createChildWindow(kColorStaticClass, "", parent, x, y, width, height, this);
}

ColorStatic::ColorStatic(ColorStatic& other)
    : m_textColor(other.m_textColor), m_fontHeight(other.m_fontHeight), m_text(std::move(other.m_text)),
      m_fontName(std::move(other.m_fontName)), m_frame(other.m_frame), m_frameColor(other.m_frameColor),
      m_background(other.m_background), m_bkgndColor(other.m_bkgndColor), m_bold(other.m_bold),
      m_alignment(other.m_alignment), m_rect(other.m_rect), m_hWnd(other.m_hWnd)
{
    other.m_text.clear();
    other.m_fontName.clear();
}

ColorStatic::~ColorStatic()
{
    // A window that outlives its object no longer reaches it.
    if (m_hWnd && IsWindow(m_hWnd) && colorStaticOf(m_hWnd) == this) SetWindowLongPtr(m_hWnd, GWLP_USERDATA, 0);
    UnregisterClass(kColorStaticClass, uitools::moduleInstance());
}

void ColorStatic::DefaultFont(LOGFONT& font) const
{
    font = LOGFONT{};
    HDC dc = GetDC(m_hWnd);
    font.lfHeight = static_cast<LONG>(GetDeviceCaps(dc, LOGPIXELSY) * m_fontHeight * (-1.0 / 72.0));
    ReleaseDC(m_hWnd, dc);
    std::strncpy(font.lfFaceName, m_fontName.c_str(), sizeof font.lfFaceName - 1);
    font.lfItalic = 0;
    font.lfUnderline = 0;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfPitchAndFamily = FIXED_PITCH;
    font.lfWeight = m_bold ? 700 : 400;
}

void ColorStatic::SetText(std::string text, bool adapt)
{
    m_text = std::move(text);
    LOGFONT font;
    DefaultFont(font);
    int width = 0, height = 0;
    computeTextSize(m_hWnd, m_text, &font, width, height);
    if (!adapt) {
        width = std::max<int>(width, m_rect.right - m_rect.left);
        height = std::max<int>(height, m_rect.bottom - m_rect.top);
    }
    m_rect.right = m_rect.left + width;
    m_rect.bottom = m_rect.top + height;
    if (m_hWnd) SetWindowPos(m_hWnd, nullptr, m_rect.left, m_rect.top, width, height, SWP_NOZORDER);
    Redraw();
}

void ColorStatic::SetTextColor(COLORREF color)
{
    m_textColor = color;
    Redraw();
}

void ColorStatic::EnableFrame(bool frame)
{
    m_frame = frame;
    Redraw();
}

void ColorStatic::SetBkgndColor(COLORREF color)
{
    m_bkgndColor = color;
    m_background = true;
}

void ColorStatic::Show(bool show)
{
    if (m_hWnd) ShowWindow(m_hWnd, show ? SW_SHOW : SW_HIDE);
}

void ColorStatic::Redraw()
{
    if (!m_hWnd || !IsWindow(m_hWnd)) return;
    HWND parent = GetParent(m_hWnd);
    RECT r;
    GetClientRect(m_hWnd, &r);
    MapWindowPoints(m_hWnd, parent, reinterpret_cast<POINT*>(&r), 2);
    InvalidateRect(parent, &r, TRUE);
    // The parent's repaint does not reach the control itself.
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void ColorStatic::paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, m_textColor);
    RECT client;
    GetClientRect(m_hWnd, &client);
    if (m_frame || m_background) {
        HBRUSH brush = nullptr;
        HGDIOBJ oldBrush = nullptr;
        if (m_background) {
            brush = CreateSolidBrush(m_bkgndColor);
            oldBrush = SelectObject(dc, brush);
        }
        HPEN pen = CreatePen(PS_SOLID, 1, m_frame ? m_frameColor : m_bkgndColor);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        Rectangle(dc, client.left, client.top, client.right, client.bottom);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        if (brush) {
            SelectObject(dc, oldBrush);
            DeleteObject(brush);
        }
    }
    LOGFONT lf;
    DefaultFont(lf);
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ oldFont = SelectObject(dc, font);
    const UINT format = m_alignment == left ? DT_LEFT : m_alignment == right ? DT_RIGHT : DT_CENTER;
    RECT measured = client;
    DrawText(dc, m_text.c_str(), -1, &measured, format | DT_CALCRECT);
    const int h = measured.bottom - measured.top;
    RECT r = client;
    r.top = (client.bottom - client.top) / 2 - h / 2;
    r.bottom = r.top + h;
    DrawText(dc, m_text.c_str(), -1, &r, format);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    EndPaint(m_hWnd, &ps);
}

LRESULT ColorStatic::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ColorStatic* self = colorStaticOf(hwnd);
    switch (message) {
        case WM_DESTROY:
            if (self) {
                SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
                delete self;
            }
            return 0;
        case WM_PAINT:
            if (self) {
                self->paint();
            } else {
                PAINTSTRUCT ps;
                BeginPaint(hwnd, &ps);
                EndPaint(hwnd, &ps);
            }
            return 0;
        case WM_LBUTTONDBLCLK:
            SendMessage(GetParent(hwnd), message, wParam, lParam);
            return DefWindowProc(hwnd, message, wParam, lParam);
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}
