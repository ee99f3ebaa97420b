#pragma once

#include "platform/mfc/Afx.h"

// An owner-drawn push button (BS_OWNERDRAW) with its own text, face and
// disabled colours and a three-dimensional frame.
class CClrButton : public CButton {
public:
    CClrButton();
    // The disabled face colour becomes COLOR_BTNFACE.
    void SetColor(COLORREF text, COLORREF face);
    void SetColor(COLORREF text, COLORREF face, COLORREF disabledFace);
    void SetColour(COLORREF text, COLORREF face) { SetColor(text, face); }
    void SetColour(COLORREF text, COLORREF face, COLORREF disabledFace) { SetColor(text, face, disabledFace); }
    void ResetColour();
    void DrawItem(DRAWITEMSTRUCT* item) override;

protected:
    void DrawFilledRect(CDC* dc, CRect r, COLORREF colour);
    void DrawLine(CDC* dc, long sx, long sy, long ex, long ey, COLORREF colour);
    void DrawButtonText(CDC* dc, CRect r, const char* text, COLORREF colour);
    // Style bits: 4 black outline, 2 raised, 1 sunken.
    void DrawFrame(CDC* dc, CRect r, int style);

    COLORREF m_text;
    COLORREF m_face;
    COLORREF m_disabledFace;
    COLORREF m_light;
    COLORREF m_highlight;
    COLORREF m_shadow;
    COLORREF m_darkShadow;

private:
    void redraw();
};
