// CBitmapButton: an owner-drawn button showing one of its bitmaps.
#include "platform/mfc/AfxExt.h"

namespace afx {

// Loads up to four bitmaps by name, sizes the button to the first of them, and copies one to the
// screen for each draw. LoadBitmaps has to come first: SizeToContent and DrawItem do nothing while
// the up bitmap has no handle.
BOOL CBitmapButton::LoadBitmaps(const char* up, const char* down, const char* focused, const char* disabled)
{
    for (CBitmap* b : {&m_bitmap, &m_bitmapSel, &m_bitmapFocus, &m_bitmapDisabled}) b->DeleteObject();
    if (!m_bitmap.LoadBitmap(up)) return FALSE;
    BOOL all = TRUE;
    if (down && !m_bitmapSel.LoadBitmap(down)) all = FALSE;
    if (focused && !m_bitmapFocus.LoadBitmap(focused)) all = FALSE;
    if (disabled && !m_bitmapDisabled.LoadBitmap(disabled)) all = FALSE;
    return all;
}

void CBitmapButton::SizeToContent()
{
    BITMAP info;
    if (!m_bitmap.m_hObject || !m_bitmap.GetBitmap(&info)) return;
    SetWindowPos(nullptr, -1, -1, info.bmWidth, info.bmHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CBitmapButton::DrawItem(DRAWITEMSTRUCT* item)
{
    if (!item || !m_bitmap.m_hObject) return;
    CBitmap* bitmap = &m_bitmap;
    const UINT state = item->itemState;
    // Selected wins over focused, and focused over disabled. A pressed button that also has the
    // focus shows m_bitmapSel, or m_bitmapFocus when no selected bitmap was loaded.
    if ((state & ODS_SELECTED) && m_bitmapSel.m_hObject) bitmap = &m_bitmapSel;
    else if ((state & ODS_FOCUS) && m_bitmapFocus.m_hObject) bitmap = &m_bitmapFocus;
    else if ((state & ODS_DISABLED) && m_bitmapDisabled.m_hObject) bitmap = &m_bitmapDisabled;
    CDC* dc = CDC::FromHandle(item->hDC);
    CDC memory;
    if (!memory.CreateCompatibleDC(dc)) return;
    CBitmap* old = memory.SelectObject(bitmap);
    const CRect r(item->rcItem);
    dc->BitBlt(r.left, r.top, r.Width(), r.Height(), &memory, 0, 0, SRCCOPY);
    // The bitmap must leave the memory DC, or it could not be deleted later.
    memory.SelectObject(old);
}

}  // namespace afx
