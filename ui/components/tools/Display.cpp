/*
 * Draws on a caller's device context through GDI and does nothing when that context is null. The
 * constructor prepares two bitmap headers and a set of pens. Both image calls describe the pixels
 * with the 8-bit header alone, so its size must match the buffer before Affiche runs. Each shape
 * comes in three forms: the plain one uses the pen already selected, the one with a pen wraps it
 * in withPen, and the one with an index looks the pen up first.
 */
#include "ui/components/tools/Display.h"

#include <cstdlib>

#include "platform/mfc/AfxExt.h"

namespace {

struct PenSpec {
    int width;
    int r, g, b;
};
constexpr PenSpec kPens[14] = {
    {1, 255, 128, 0}, {1, 192, 192, 192}, {1, 0, 255, 0},    {1, 0, 0, 255},    {1, 255, 0, 0},
    {1, 0, 0, 0},     {2, 255, 0, 255},   {2, 0, 0, 255},    {4, 192, 192, 192}, {1, 255, 255, 0},
    {1, 120, 48, 216}, {1, 184, 224, 64}, {1, 20, 117, 146}, {1, 188, 152, 90},
};

// Runs `draw` with `pen` selected, the previous pen selected back.
template <class F>
void withPen(CDC* dc, CPen* pen, F draw)
{
    if (!dc) return;
    // A null pen is allowed: `draw` then runs with whatever pen the context already holds, and
    // nothing is put back.
    CPen* old = pen ? dc->SelectObject(pen) : nullptr;
    draw();
    if (old) dc->SelectObject(old);
}

}  // namespace

CDisplay::CDisplay()
{
    Init_BitmapInfo(100, 100);
}

CDisplay::~CDisplay()
{
    delete m_bitmapInfo;
    for (CPen& pen : m_pens) pen.DeleteObject();
}

void CDisplay::Init_BitmapInfo(int width, int height)
{
    // Deleting first lets this run again for a new size; on the call from the constructor the
    // pointer is still null, which delete accepts.
    delete m_bitmapInfo;
    m_bitmapInfo = new BITMAPINFO;
    BITMAPINFOHEADER& h = m_bitmapInfo->bmiHeader;
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biCompression = 0;
    h.biSizeImage = 0;
    h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
    // Zero colours used means the full table for the bit depth, here 256 entries, so the loop
    // fills them all: pixel value 100 shows as grey (100, 100, 100).
    h.biClrUsed = h.biClrImportant = 0;
    for (int i = 0; i < 256; ++i) {
        RGBQUAD& q = m_bitmapInfo->bmiColors[i];
        q.rgbRed = q.rgbGreen = q.rgbBlue = static_cast<BYTE>(i);
        q.rgbReserved = 0;
    }
    m_bitmapInfo24 = BITMAPINFOHEADER{};
    m_bitmapInfo24.biSize = 40;
    m_bitmapInfo24.biWidth = width;
    m_bitmapInfo24.biHeight = height;
    m_bitmapInfo24.biPlanes = 1;
    m_bitmapInfo24.biBitCount = 24;
    for (int i = 0; i < 14; ++i) {
        // The old pen is released first because a CPen must be empty before CreatePen attaches a
        // new handle.
        m_pens[i].DeleteObject();
        m_pens[i].CreatePen(PS_SOLID, kPens[i].width, PALETTERGB(kPens[i].r, kPens[i].g, kPens[i].b));
    }
}

void CDisplay::Set_BitmapInfo(int width, int height, int mode)
{
    // Only the size changes, so the grey palette and the pens stay as Init_BitmapInfo left them.
    BITMAPINFOHEADER* h = mode == 1 ? &m_bitmapInfo->bmiHeader : mode == 3 ? &m_bitmapInfo24 : nullptr;
    if (!h) return;
    h->biWidth = width;
    h->biHeight = height;
    h->biSizeImage = 0;
}

CPen* CDisplay::pinceau(int index)
{
    return index >= 0 && index < 15 ? &m_pens[index] : nullptr;
}

void CDisplay::Affiche(CDC* dc, const void* bits, bool stretch)
{
    if (!dc) return;
    const int width = m_bitmapInfo->bmiHeader.biWidth;
    // A negative height marks a top-down bitmap; the drawing calls need the plain number of rows.
    const int height = std::abs(static_cast<int>(m_bitmapInfo->bmiHeader.biHeight));
    // The background is whitened once, before the first image, and not on later calls.
    if (m_clear) {
        dc->PatBlt(0, 0, width, height - 1, WHITENESS);
        m_clear = false;
    }
    // Source and destination sizes are equal, so both branches draw at one to one.
    if (stretch)
        StretchDIBits(dc->m_hDC, 0, 0, width, height, 0, 0, width, height, bits, m_bitmapInfo, DIB_RGB_COLORS,
                      SRCCOPY);
    else
        SetDIBitsToDevice(dc->m_hDC, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                          static_cast<UINT>(height), bits, m_bitmapInfo, DIB_RGB_COLORS);
}

void CDisplay::Affiche(CDC* dc, const void* bits, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh)
{
    if (!dc) return;
    dc->SetStretchBltMode(COLORONCOLOR);
    StretchDIBits(dc->m_hDC, dx, dy, dw, dh, sx, sy, sw, sh, bits, m_bitmapInfo, DIB_RGB_COLORS, SRCCOPY);
}

void CDisplay::SetPoint(CDC* dc, CPoint p, int mode, int s)
{
    if (!dc) return;
    if (mode == 0 || mode == 2) {
        // LineTo leaves out its end point, hence the extra 1: with p.x = 10 and s = 2 the line
        // runs from 8 towards 13 and colours 8 to 12, symmetrical about the point.
        dc->MoveTo(p.x - s, p.y);
        dc->LineTo(p.x + s + 1, p.y);
        dc->MoveTo(p.x, p.y - s);
        dc->LineTo(p.x, p.y + s + 1);
    }
    if (mode == 1 || mode == 2) {
        dc->MoveTo(p.x - s, p.y - s);
        dc->LineTo(p.x + s + 1, p.y + s + 1);
        dc->MoveTo(p.x - s, p.y + s);
        dc->LineTo(p.x + s + 1, p.y - s - 1);
    }
}

void CDisplay::SetPoint(CDC* dc, CPoint p, int mode, int size, int pen)
{
    SetPoint(dc, p, mode, size, pinceau(pen));
}

void CDisplay::SetPoint(CDC* dc, CPoint p, int mode, int size, CPen* pen)
{
    withPen(dc, pen, [&] { SetPoint(dc, p, mode, size); });
}

void CDisplay::ellipse(CDC* dc, CPoint a, CPoint b)
{
    if (!dc) return;
    LOGBRUSH lb;
    // A null brush leaves the inside of the ellipse unpainted, so the image beneath stays visible.
    lb.lbStyle = BS_NULL;
    CBrush hollow;
    hollow.Attach(CreateBrushIndirect(&lb));
    CBrush* old = dc->SelectObject(&hollow);
    dc->Ellipse(a.x, a.y, b.x, b.y);
    // The old brush must be back before `hollow` is destroyed, since GDI does not delete an object
    // that is still selected.
    if (old) dc->SelectObject(old);
}

void CDisplay::ellipse(CDC* dc, CPoint a, CPoint b, int pen)
{
    ellipse(dc, a, b, pinceau(pen));
}

void CDisplay::ellipse(CDC* dc, CPoint a, CPoint b, CPen* pen)
{
    withPen(dc, pen, [&] { ellipse(dc, a, b); });
}

void CDisplay::ligne(CDC* dc, CPoint p, CPoint d)
{
    if (!dc) return;
    dc->MoveTo(p);
    // `d` is an offset and not an end point: p = (10, 20) with d = (5, -3) ends at (15, 17).
    // segment takes two absolute points instead.
    dc->LineTo(p.x + d.x, p.y + d.y);
}

void CDisplay::ligne(CDC* dc, CPoint p, CPoint d, int pen)
{
    ligne(dc, p, d, pinceau(pen));
}

void CDisplay::ligne(CDC* dc, CPoint p, CPoint d, CPen* pen)
{
    withPen(dc, pen, [&] { ligne(dc, p, d); });
}

void CDisplay::segment(CDC* dc, CPoint a, CPoint b)
{
    if (!dc) return;
    dc->MoveTo(a);
    dc->LineTo(b);
}

void CDisplay::segment(CDC* dc, CPoint a, CPoint b, int pen)
{
    segment(dc, a, b, pinceau(pen));
}

void CDisplay::segment(CDC* dc, CPoint a, CPoint b, CPen* pen)
{
    withPen(dc, pen, [&] { segment(dc, a, b); });
}
