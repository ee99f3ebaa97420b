/*
 * Implements a text label that paints on its parent's surface. The setters just store values; draw
 * builds the font, measures the text and places it each time, so a change shows at the next draw.
 * The two strings are held by pointers that copying moves away, which is why the methods using
 * them test for null.
 */
#include "server/conductor/controls/TransStatic.h"

#include <cstring>

#include "platform/mfc/Windows.h"
#include "server/conductor/controls/ControlWindow.h"

namespace {

const char* const kStaticClass = "TransStaticClass";

UINT alignmentFlag(TSTextAlignment alignment)
{
    switch (alignment) {
        case TSAlignRight: return DT_RIGHT;
        case TSAlignCenter: return DT_CENTER;
        default: return DT_LEFT;
    }
}

}  // namespace

TransStatic::TransStatic(HWND parent)
    : _pText(std::make_unique<std::string>()), _pFontName(std::make_unique<std::string>("Verdana"))
{
    controls::registerControlClass(kStaticClass, &TransStatic::WindowProc);
    _hWnd = controls::createControlWindow(kStaticClass, parent, this);
}

// The source is a non-const reference because it is changed: its two string pointers are null
// afterwards, while the window handle is held by both objects.
TransStatic::TransStatic(TransStatic& other)
    : _hWnd(other._hWnd),
      _pText(std::move(other._pText)),
      _pFontName(std::move(other._pFontName)),
      _nFontHeight(other._nFontHeight),
      _eAlignment(other._eAlignment),
      _textColor(other._textColor)
{
}

TransStatic& TransStatic::operator=(TransStatic& other)
{
    if (&other == this) return *this;
    _hWnd = other._hWnd;
    _pText = std::move(other._pText);
    _pFontName = std::move(other._pFontName);
    _nFontHeight = other._nFontHeight;
    _eAlignment = other._eAlignment;
    _textColor = other._textColor;
    return *this;
}

TransStatic::~TransStatic()
{
    controls::destroyControlWindow(kStaticClass, _hWnd);
}

void TransStatic::setPos(unsigned int x, unsigned int y)
{
    SetWindowPos(_hWnd, nullptr, static_cast<int>(x), static_cast<int>(y), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
}

void TransStatic::setSize(unsigned int width, unsigned int height)
{
    SetWindowPos(_hWnd, nullptr, 0, 0, static_cast<int>(width), static_cast<int>(height),
                 SWP_NOMOVE | SWP_NOZORDER);
}

void TransStatic::show(bool visible)
{
    ShowWindow(_hWnd, visible ? SW_SHOW : SW_HIDE);
}

bool TransStatic::isVisible() const
{
    return IsWindowVisible(_hWnd) != 0;
}

void TransStatic::setText(const std::string& text)
{
    // A label whose text went to a copy gets a new string here, but its font name stays null and
    // draw still returns early.
    if (_pText)
        *_pText = text;
    else
        _pText = std::make_unique<std::string>(text);
}

void TransStatic::getText(std::string& text)
{
    text = _pText ? *_pText : std::string();
}

void TransStatic::setFontHeight(int height)
{
    _nFontHeight = height;
}

int TransStatic::getFontHeight() const
{
    return _nFontHeight;
}

void TransStatic::setTextColor(COLORREF color)
{
    _textColor = color;
}

void TransStatic::getTextColor(COLORREF& color)
{
    color = _textColor;
}

void TransStatic::setTextAlignment(TSTextAlignment alignment)
{
    _eAlignment = alignment;
}

TSTextAlignment TransStatic::getTextAlignment() const
{
    return _eAlignment;
}

void TransStatic::draw(HDC dc)
{
    // A label whose strings went to a copy has nothing to draw.
    if (!_pText || !_pFontName) return;
    // Leaves the parent's pixels visible between the letters instead of filling the text's
    // background.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, _textColor);
    RECT r;
    GetClientRect(_hWnd, &r);
    MapWindowPoints(_hWnd, GetParent(_hWnd), reinterpret_cast<POINT*>(&r), 2);

    LOGFONT lf{};
    // Converts points to pixels: 20 points at 96 dots per inch give 96 * 20 / 72 = 26, truncated.
    // The minus sign asks GDI for the character height rather than the cell height.
    lf.lfHeight = -(GetDeviceCaps(dc, LOGPIXELSY) * _nFontHeight / 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = FIXED_PITCH;
    // The structure was zeroed and at most LF_FACESIZE - 1 characters are copied, so a long name
    // is cut and still ends in a NUL.
    std::strncpy(lf.lfFaceName, _pFontName->c_str(), LF_FACESIZE - 1);
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ previous = SelectObject(dc, font);

    const UINT flag = alignmentFlag(_eAlignment);
    RECT measured = r;
    // DT_CALCRECT draws nothing and changes the rectangle it is given, hence the copy; just the
    // height is taken from it.
    DrawText(dc, _pText->c_str(), -1, &measured, DT_CALCRECT | flag);
    const int h = measured.bottom - measured.top;
    RECT line = r;
    // For a rectangle from 100 to 140 and a text height of 26, the line runs from 120 - 13 = 107
    // to 133.
    line.top = (r.top + r.bottom) / 2 - h / 2;
    line.bottom = line.top + h;
    DrawText(dc, _pText->c_str(), -1, &line, flag);

    // The font is taken out of the DC before deletion, since a selected font must not be deleted.
    SelectObject(dc, previous);
    DeleteObject(font);
}

void TransStatic::draw()
{
    HWND parent = GetParent(_hWnd);
    HDC dc = GetDC(parent);
    draw(dc);
    ReleaseDC(parent, dc);
}

LRESULT TransStatic::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The label reacts to no message itself, so the pointer stored with its window is not read
    // here.
    return DefWindowProc(hwnd, message, wParam, lParam);
}
