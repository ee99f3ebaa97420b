/*
 * Colours a panel by its state and keeps its font in proportion to its width, refitting the font
 * on creation, after each setText and on each resize.
 */
#include "ui/app/Panel.h"

namespace {

struct StateColours {
    COLORREF back, text, frame;
};

// Indexed by the state; a new state needs a row here and a wider range check in setState.
constexpr StateColours kStates[4] = {
    {RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0)},
    {RGB(0, 192, 0), RGB(255, 255, 255), RGB(255, 255, 255)},
    {RGB(192, 0, 0), RGB(255, 255, 255), RGB(255, 255, 255)},
    {RGB(255, 150, 0), RGB(255, 255, 255), RGB(255, 255, 255)},
};

}  // namespace

CPanel::CPanel(const RECT* rect, CWnd* parent)
{
    Create(AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, *rect, parent, 0);
    _state = 0;
    setText("Text");
    fitFont();
    Invalidate(TRUE);
}

CPanel::~CPanel()
{
    if (m_hWnd && ::win::IsWindow(m_hWnd)) DestroyWindow();
}

void CPanel::setState(int state)
{
    _state = state;
    if (state < 0 || state > 3) return;
    setBackColor(kStates[state].back);
    setTextColor(kStates[state].text);
    setFrameColor(kStates[state].frame);
}

bool CPanel::setText(const std::string& text)
{
    const bool changed = StaticWnd::setText(text);
    fitFont();
    return changed;
}

void CPanel::fitFont()
{
    if (!m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    CClientDC dc(this);
    // A point is 1/72 inch, so the size in pixels stays 2.9 / 72 of the width at any resolution: a
    // width of 200 at 96 dpi gives 2.9 * 200 / 96, about 6.04 points or 8 pixels.
    const int dpi = dc.GetDeviceCaps(LOGPIXELSY);
    // The setter repaints only when the size is new: the same text twice
    // schedules no repaint.
    const double points = 2.9 * (client.right - client.left) / (dpi > 0 ? dpi : 96);
    if (points != fontSize()) setFontSize(points);
}

void CPanel::OnSize(UINT type, int cx, int cy)
{
    StaticWnd::OnSize(type, cx, cy);
    fitFont();
}
