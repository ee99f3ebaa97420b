/*
 * Draws a framed rectangle with one text from stored values. Each setter stores its value and asks
 * for a repaint, and OnPaint alone draws, reading the fields as they are then.
 */
#include "ui/app/StaticWnd.h"

#include <cstring>

bool StaticWnd::setText(const std::string& text)
{
    // An equal text causes no redraw, so callers may set it repeatedly at no cost.
    if (text == _sText) return false;
    _sText = text;
    repaint();
    return true;
}

void StaticWnd::setTextColor(const COLORREF& color)
{
    _textColor = color;
    repaint();
}

void StaticWnd::setBackColor(const COLORREF& color)
{
    _backColor = color;
    repaint();
}

void StaticWnd::setFrameColor(const COLORREF& color)
{
    _frameColor = color;
    repaint();
}

void StaticWnd::setFontSize(double points)
{
    _dFontSize = points;
    repaint();
}

void StaticWnd::repaint()
{
    if (m_hWnd && ::win::IsWindow(m_hWnd)) Invalidate(TRUE);
}

// The paint covers the whole area.
BOOL StaticWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void StaticWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);

    CPen pen;
    pen.CreatePen(PS_SOLID, 3, _frameColor);
    CBrush brush;
    brush.CreateSolidBrush(_backColor);
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    dc.Rectangle(&client);
    // The old pen and brush go back first, because a GDI object must not be deleted while
    // selected.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    pen.DeleteObject();
    brush.DeleteObject();

    LOGFONT description;
    // A negative height asks for character height: at 96 dots per inch, 10 points give 96 * 10 /
    // 72 = 13.33, cut to -13.
    description.lfHeight = -static_cast<LONG>(dc.GetDeviceCaps(LOGPIXELSY) * _dFontSize / 72.0);
    std::strncpy(description.lfFaceName, "Verdana", LF_FACESIZE - 1);
    description.lfWeight = 400;
    description.lfCharSet = DEFAULT_CHARSET;
    CFont font;
    font.CreateFontIndirect(&description);
    CFont* oldFont = dc.SelectObject(&font);

    CRect measured = client;
    dc.DrawText(_sText.c_str(), static_cast<int>(_sText.size()), &measured, DT_CENTER | DT_CALCRECT);
    const int textHeight = measured.bottom - measured.top;
    CRect text = client;
    // For a client height of 100 and a measured 16, the text runs from 50 - 8 = 42 to 58.
    text.top = (client.bottom - client.top) / 2 - textHeight / 2;
    text.bottom = text.top + textHeight;

    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(_textColor);
    dc.DrawText(_sText.c_str(), static_cast<int>(_sText.size()), &text, DT_CENTER);
    dc.SelectObject(oldFont);
    font.DeleteObject();
}
