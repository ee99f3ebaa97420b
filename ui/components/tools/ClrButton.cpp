#include "ui/components/tools/ClrButton.h"

#include <string>

CClrButton::CClrButton()
{
    ResetColour();
}

void CClrButton::redraw()
{
    if (m_hWnd) Invalidate(FALSE);
}

void CClrButton::SetColor(COLORREF text, COLORREF face)
{
    SetColor(text, face, GetSysColor(COLOR_BTNFACE));
}

void CClrButton::SetColor(COLORREF text, COLORREF face, COLORREF disabledFace)
{
    m_text = text;
    m_face = face;
    m_disabledFace = disabledFace;
    redraw();
}

void CClrButton::ResetColour()
{
    m_text = GetSysColor(COLOR_BTNTEXT);
    m_face = GetSysColor(COLOR_BTNFACE);
    m_disabledFace = GetSysColor(COLOR_BTNFACE);
    m_light = GetSysColor(COLOR_3DLIGHT);
    m_highlight = GetSysColor(COLOR_3DHILIGHT);
    m_shadow = GetSysColor(COLOR_3DSHADOW);
    m_darkShadow = GetSysColor(COLOR_3DDKSHADOW);
    redraw();
}

void CClrButton::DrawItem(DRAWITEMSTRUCT* item)
{
    if (!item) return;
    CDC* dc = CDC::FromHandle(item->hDC);
    const UINT state = item->itemState;
    CRect button(item->rcItem);
    CRect focus(button);
    focus.DeflateRect(4, 4);
    CRect text(button);
    text.OffsetRect(-1, -1);
    CRect pressed(button);
    CString full;
    GetWindowText(full);
    const std::string caption = std::string(static_cast<const char*>(full)).substr(0, 512);

    DrawFilledRect(dc, button, (state & ODS_DISABLED) ? m_disabledFace : m_face);
    if (state & ODS_SELECTED)
        DrawFrame(dc, button, 1);
    else if (state & (ODS_FOCUS | ODS_DEFAULT))
        DrawFrame(dc, button, 6);
    else
        DrawFrame(dc, button, 2);

    if (state & ODS_DISABLED) {
        DrawButtonText(dc, pressed, caption.c_str(), RGB(255, 255, 255));
        DrawButtonText(dc, text, caption.c_str(), RGB(128, 128, 128));
    } else {
        DrawButtonText(dc, (state & ODS_SELECTED) ? pressed : text, caption.c_str(), m_text);
    }
    if (state & ODS_FOCUS) dc->DrawFocusRect(&focus);
}

void CClrButton::DrawFilledRect(CDC* dc, CRect r, COLORREF colour)
{
    CBrush brush(colour);
    dc->FillRect(&r, &brush);
}

void CClrButton::DrawLine(CDC* dc, long sx, long sy, long ex, long ey, COLORREF colour)
{
    CPen pen(PS_SOLID, 1, colour);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(static_cast<int>(sx), static_cast<int>(sy));
    dc->LineTo(static_cast<int>(ex), static_cast<int>(ey));
    if (old) dc->SelectObject(old);
}

void CClrButton::DrawButtonText(CDC* dc, CRect r, const char* text, COLORREF colour)
{
    const COLORREF previous = dc->SetTextColor(colour);
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SetTextColor(previous);
}

void CClrButton::DrawFrame(CDC* dc, CRect r, int style)
{
    auto sides = [&](COLORREF topLeft, COLORREF bottomRight) {
        DrawLine(dc, r.left, r.top, r.right, r.top, topLeft);
        DrawLine(dc, r.left, r.top, r.left, r.bottom, topLeft);
        DrawLine(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, bottomRight);
        DrawLine(dc, r.right - 1, r.top, r.right - 1, r.bottom, bottomRight);
    };
    if (style & 4) {
        sides(RGB(0, 0, 0), RGB(0, 0, 0));
        r.DeflateRect(1, 1);
    }
    if (style & 2) {
        sides(m_highlight, m_darkShadow);
        r.DeflateRect(1, 1);
        sides(m_light, m_shadow);
    }
    if (style & 1) {
        sides(m_darkShadow, m_darkShadow);
        r.DeflateRect(1, 1);
        sides(m_shadow, m_shadow);
    }
}
