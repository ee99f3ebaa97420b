/*
 * Shows an 8-bit image either fitted to the client area (zoom 0) or magnified by a whole factor
 * around a centre point. Keys and wheel change the zoom through setGros, while dragging and scroll
 * bars move the view through defineFromPos, which keeps centre and origin consistent. adaptWinZoom
 * fits the window to the image and sets the bars, and Draw paints the part that starts at the
 * origin. While m_adapting is above zero the window may be resizing itself, and Draw does nothing.
 */
#include "ui/components/tools/ImageZoom.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/win/Window.h"

const CRuntimeClass classImageZoom{"ImageZoom", &classCWnd, &ImageZoom::CreateObject};
const char* ImageZoom::imageZoomClassName = "ImageZoomClass";
HICON ImageZoom::hIcon = LoadIcon(nullptr, IDI_APPLICATION);

ImageZoom::ImageZoom()
{
    WNDCLASSEX wc;
    // The redraw styles repaint the whole client on any size change, which the fitted view needs
    // because its scale changes with the client.
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = ::win::DefWindowProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hIcon = hIcon;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // With a null brush the system erases nothing, so Draw covers the whole client itself.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    wc.lpszClassName = imageZoomClassName;
    RegisterClassEx(&wc);  // once: later ones find it registered
}

ImageZoom::~ImageZoom() = default;

void ImageZoom::setImage(int width, int height, const BYTE* bits)
{
    if (!bits) return;
    // The caller's pointer is kept, not the pixels. The size must be stored before checkWidth,
    // which reads both and may replace the pointer with a padded copy.
    m_image = bits;
    m_imageSize = CSize(width, height);
    checkWidth();
    Set_BitmapInfo(width, height, 1);
}

// Bitmap rows have to start on 4-byte boundaries. A width of 5 gives a stride of 5 / 4 * 4 + 4 =
// 8, so each row ends in three zero bytes. Widths already divisible by 4 go on using the caller's
// memory.
void ImageZoom::checkWidth()
{
    const int w = m_imageSize.cx, h = m_imageSize.cy;
    if (w <= 0 || h <= 0 || w % 4 == 0) return;
    const std::size_t stride = static_cast<std::size_t>(w / 4 * 4 + 4);
    std::unique_ptr<BYTE[]> copy(new BYTE[stride * static_cast<std::size_t>(h)]());
    for (int y = 0; y < h; ++y)
        std::memcpy(copy.get() + stride * static_cast<std::size_t>(y), m_image + static_cast<std::size_t>(w) * y,
                    static_cast<std::size_t>(w));
    // The old buffer is released only now, after the copy, so the source may itself lie in that
    // buffer.
    m_padded = std::move(copy);
    m_image = m_padded.get();
}

// Maps an image coordinate to a client coordinate. When magnified, the result is the middle of the
// enlarged pixel: zoom 4, origin 10 and x 12 give 2 * 4 + 2 = 10. The fitted view scales by client
// over image, with 0 for an empty image.
double ImageZoom::zoomX(double x) const
{
    if (m_zoom < 1) return m_imageSize.cx ? m_client.cx * x / m_imageSize.cx : 0;
    return (x - m_origin.x) * m_zoom + m_zoom / 2;
}

double ImageZoom::zoomY(double y) const
{
    if (m_zoom < 1) return m_imageSize.cy ? m_client.cy * y / m_imageSize.cy : 0;
    return (y - m_origin.y) * m_zoom + m_zoom / 2;
}

// Reverses zoomX: with zoom 4 and origin 10, client x 10 gives (10 - 2) / 4 + 10 = 12. The result
// may have a fraction.
double ImageZoom::zoomXInv(double x) const
{
    if (m_zoom == 0) return m_client.cx ? m_imageSize.cx * x / m_client.cx : 0;
    return (x - m_zoom / 2) / m_zoom + m_origin.x;
}

double ImageZoom::zoomYInv(double y) const
{
    if (m_zoom == 0) return m_client.cy ? m_imageSize.cy * y / m_client.cy : 0;
    return (y - m_zoom / 2) / m_zoom + m_origin.y;
}

void ImageZoom::checkImCentre()
{
    if (m_zoom == 0) {
        m_centre = CPoint(m_imageSize.cx / 2, m_imageSize.cy / 2);
        m_origin = CPoint(0, 0);
        return;
    }
    auto axis = [this](LONG& origin, LONG& centre, LONG client, LONG image) {
        // The far edge is limited before the near one, so an image smaller than the view ends at
        // origin 0. With client 400, zoom 4 and image 150 the view holds 100 pixels; origin 80
        // becomes 50 and the centre 50 + 400 / 8 = 100.
        if (origin > 0 && origin + client / m_zoom > image) origin = image - client / m_zoom;
        if (origin <= 0) origin = 0;
        centre = origin + client / (2 * m_zoom);
    };
    axis(m_origin.x, m_centre.x, m_client.cx, m_imageSize.cx);
    axis(m_origin.y, m_centre.y, m_client.cy, m_imageSize.cy);
}

// Makes x, y the wanted centre and derives the origin from it. checkImCentre then limits the
// origin and recomputes the centre, so near an edge the stored centre differs from the one asked
// for.
void ImageZoom::defineFromPos(int x, int y, bool updateBars)
{
    m_centre = CPoint(x, y);
    if (m_zoom == 0)
        m_origin = CPoint(0, 0);
    else
        m_origin = CPoint(x - m_client.cx / (2 * m_zoom), y - m_client.cy / (2 * m_zoom));
    checkImCentre();
    if (updateBars && m_zoom != 0 && m_hWnd) {
        SetScrollPos(SB_VERT, m_origin.y, TRUE);
        SetScrollPos(SB_HORZ, m_origin.x, TRUE);
    }
}

void ImageZoom::measure(CSize& client, CSize& nonClient) const
{
    CRect c, w;
    GetClientRect(&c);
    GetWindowRect(&w);
    client = CSize(c.Width(), c.Height());
    nonClient = CSize(w.Width() - client.cx, w.Height() - client.cy);
    // A bar's thickness only changes sides, so client plus non-client still equals the window
    // size: a client width of 383 beside a 17 pixel bar counts as 400. Fitting therefore doesn't
    // depend on which bars are shown at the moment.
    if (m_zoom > 0 && m_hBar) {
        const int bar = GetSystemMetrics(SM_CYHSCROLL);
        nonClient.cy -= bar;
        client.cy += bar;
    }
    if (m_zoom > 0 && m_vBar) {
        const int bar = GetSystemMetrics(SM_CXVSCROLL);
        nonClient.cx -= bar;
        client.cx += bar;
    }
}

void ImageZoom::fitClient(int& w, int& h) const
{
    const int z = m_zoom, iw = m_imageSize.cx, ih = m_imageSize.cy;
    if (w <= 0 || h <= 0) return;
    if (z > 0) {
        // Only sizes that are already multiples of the zoom are limited to the enlarged image;
        // others are just rounded. With zoom 4 and an image 100 wide, 403 becomes 404, and a
        // second call brings it to 400.
        if (w % z == 0 && h % z == 0) {
            if (iw > 0 && ih > 0 && (iw * z < w || ih * z < h)) {
                w = std::min(w, iw * z);
                h = std::min(h, ih * z);
            }
        } else {
            auto nearest = [z](int v) {
                const int r = v % z;
                // A tie rounds down: at zoom 4, 402 becomes 400 and 403 becomes 404.
                return r * 2 > z ? v - r + z : v - r;
            };
            w = nearest(w);
            h = nearest(h);
        }
        return;
    }
    if (iw <= 0 || ih <= 0) return;
    const double rx = static_cast<double>(iw) / w, ry = static_cast<double>(ih) / h;
    // The fitted view isn't enlarged beyond the image's own size; a larger client shrinks to the
    // image.
    if (rx < 1 && ry < 1) {
        w = iw;
        h = ih;
    } else if (static_cast<int>(iw / ry) == w || static_cast<int>(ih / rx) == h) {
        return;
    } else {
        // The larger ratio decides, so that both sides fit: an 800 x 600 image in 400 x 400 has
        // ratios 2 and 1.5, giving 400 x 300. Passed in again, that size meets the test above and
        // is left alone, which ends the resizing.
        const double s = 1 / std::max(rx, ry);
        w = static_cast<int>(iw * s);
        h = static_cast<int>(ih * s);
    }
}

// Fits the window to the image at the current zoom, then sets up the bars. Returns true only if it
// moved the window.
bool ImageZoom::adaptWinZoom()
{
    if (!m_hWnd) return false;
    // A counter rather than a flag, because MoveWindow can bring OnSize and this method in again
    // before the outer call ends.
    ++m_adapting;
    CSize client, nonClient;
    measure(client, nonClient);
    bool moved = false;
    if (client.cx > 0 && client.cy > 0) {
        m_client = client;
        int w = client.cx, h = client.cy;
        fitClient(w, h);
        if (w != client.cx || h != client.cy) {
            CRect r;
            GetWindowRect(&r);
            if (CWnd* parent = GetParent()) parent->ScreenToClient(&r);
            MoveWindow(r.left, r.top, w + nonClient.cx, h + nonClient.cy, TRUE);
            m_client = CSize(w, h);
            moved = true;
        } else if (m_zoom > 0) {
            // The size stays, but the client may have changed since the origin was computed, so it
            // is derived anew around the same centre.
            defineFromPos(m_centre.x, m_centre.y, true);
        } else {
            checkImCentre();
        }
        if (m_zoom < 1) {
            ShowScrollBar(SB_BOTH, FALSE);
            m_hBar = m_vBar = false;
        } else {
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_RANGE | SIF_PAGE;
            si.nMin = 0;
            si.nMax = m_imageSize.cx - 1;
            // Range and page are in image pixels. With client 400, zoom 4 and image 150 the page
            // is 100 and the range 0 to 149, so the thumb stops at 50, the same limit
            // checkImCentre sets for the origin.
            si.nPage = static_cast<UINT>(m_client.cx / m_zoom);
            SetScrollInfo(SB_HORZ, &si, TRUE);
            si.nMax = m_imageSize.cy - 1;
            si.nPage = static_cast<UINT>(m_client.cy / m_zoom);
            SetScrollInfo(SB_VERT, &si, TRUE);
            m_hBar = m_client.cx < m_imageSize.cx * m_zoom;
            m_vBar = m_client.cy < m_imageSize.cy * m_zoom;
            // Only the bars needed: a shown bar takes client space.
            ShowScrollBar(SB_HORZ, m_hBar);
            ShowScrollBar(SB_VERT, m_vBar);
        }
    }
    --m_adapting;
    return moved;
}

// Works out a proposed client size without touching the window. w and h become the fitted client,
// windowW and windowH the same plus the bars it will need; the result tells whether fitting
// changed anything.
bool ImageZoom::calcWinSize(int& w, int& h, int& windowW, int& windowH)
{
    if (w <= 0 || h <= 0) return false;
    const int w0 = w, h0 = h;
    fitClient(w, h);
    windowW = w;
    windowH = h;
    if (m_zoom >= 1) {
        // A width that doesn't fit needs the horizontal bar, which takes height, and the other way
        // round.
        if (w < m_imageSize.cx * m_zoom) windowH += GetSystemMetrics(SM_CYHSCROLL);
        if (h < m_imageSize.cy * m_zoom) windowW += GetSystemMetrics(SM_CXVSCROLL);
    }
    return w != w0 || h != h0;
}

void ImageZoom::setGros(int zoom)
{
    if (zoom < 0 || zoom == m_zoom) return;
    // The zoom must be set first, since the title, the fitting and the bars read it. The final
    // defineFromPos recomputes the origin with the client size that adaptWinZoom has settled.
    m_zoom = zoom;
    changeWindowText();
    adaptWinZoom();
    defineFromPos(m_centre.x, m_centre.y, true);
}

void ImageZoom::changeWindowText()
{
    if (!m_hWnd) return;
    char text[600];
    if (m_zoom < 1)
        std::snprintf(text, sizeof text, "%s ", m_title.c_str());
    else
        std::snprintf(text, sizeof text, "%s ( X %d )", m_title.c_str(), m_zoom);
    SetWindowText(text);
}

void ImageZoom::setText(const std::string& title)
{
    m_title = title;
    changeWindowText();
}

void ImageZoom::Draw(bool draw, CDC* dc)
{
    // During an adaptation the client size and origin may not match yet.
    if (!draw || m_adapting > 0 || !m_hWnd) return;
    CClientDC* own = nullptr;
    // own stays null when the caller supplied a context, so the delete at the end frees only one
    // created here.
    if (!dc) dc = own = new CClientDC(this);
    CRect clip;
    if (dc->GetClipBox(&clip) != NULLREGION && !IsRectEmpty(&clip)) {
        const int saved = dc->SaveDC();
        dc->IntersectClipRect(&clip);
        // The view's size in image pixels: the whole image when fitted, otherwise as many whole
        // pixels as the client holds.
        const int vw = m_zoom < 1 ? m_imageSize.cx : m_client.cx / m_zoom;
        const int vh = m_zoom < 1 ? m_imageSize.cy : m_client.cy / m_zoom;
        if (m_image)
            Affiche(dc, m_image, m_origin.x, m_origin.y + vh, vw, -vh, 0, 0, m_client.cx, m_client.cy);
        else
            dc->PatBlt(0, 0, m_client.cx, m_client.cy, WHITENESS);
        dc->RestoreDC(saved);
    }
    delete own;
}

LRESULT ImageZoom::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // OnSizing is no override, so it is called from here. It edits the rectangle behind lParam in
    // place, and the system takes the dragged window's size from it.
    if (message == WM_SIZING) {
        OnSizing(static_cast<UINT>(wParam), reinterpret_cast<RECT*>(lParam));
        return Default();
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

int ImageZoom::OnCreate(CREATESTRUCT* cs)
{
    if (CWnd::OnCreate(cs) == -1) return -1;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMax = m_imageSize.cx - 1;
    // A page covering the whole range leaves nothing to scroll, so the bars start hidden. The
    // lower limit of 0 matters because nPage is unsigned.
    si.nPage = static_cast<UINT>(std::max<LONG>(0, m_imageSize.cx));
    SetScrollInfo(SB_HORZ, &si, TRUE);
    si.nMax = m_imageSize.cy - 1;
    si.nPage = static_cast<UINT>(std::max<LONG>(0, m_imageSize.cy));
    SetScrollInfo(SB_VERT, &si, TRUE);
    m_hBar = m_vBar = false;
    return 0;
}

void ImageZoom::OnPaint()
{
    CPaintDC dc(this);
    Draw(true, &dc);
}

void ImageZoom::OnSize(UINT type, int cx, int cy)
{
    const bool outer = m_adapting == 0;
    ++m_adapting;
    const bool resized = adaptWinZoom();
    --m_adapting;
    // The base class sees only an outermost size message that needed no correction; those raised
    // by our own MoveWindow stop here.
    if (!resized && outer) CWnd::OnSize(type, cx, cy);
}

void ImageZoom::OnSizing(UINT side, RECT* rect)
{
    if (!rect) return;
    CSize client, nonClient;
    measure(client, nonClient);
    int w = (rect->right - rect->left) - nonClient.cx, h = (rect->bottom - rect->top) - nonClient.cy;
    int ww = w, wh = h;
    if (w <= 0 || h <= 0) return;
    calcWinSize(w, h, ww, wh);
    if (m_zoom > 0) {
        // The centre moves by half the growth, so the image stays put at the edge that isn't
        // dragged. Pulling the right edge out by 80 at zoom 4 adds 20 pixels to the view and moves
        // the centre by 10; away from the image's limits, the origin is back at its old value once
        // the new client size is used.
        const int dw = w - m_client.cx, dh = h - m_client.cy;
        int x = m_centre.x, y = m_centre.y;
        if (side == WMSZ_LEFT || side == WMSZ_TOPLEFT || side == WMSZ_BOTTOMLEFT) x -= dw / (2 * m_zoom);
        if (side == WMSZ_RIGHT || side == WMSZ_TOPRIGHT || side == WMSZ_BOTTOMRIGHT) x += dw / (2 * m_zoom);
        if (side == WMSZ_TOP || side == WMSZ_TOPLEFT || side == WMSZ_TOPRIGHT) y -= dh / (2 * m_zoom);
        if (side == WMSZ_BOTTOM || side == WMSZ_BOTTOMLEFT || side == WMSZ_BOTTOMRIGHT) y += dh / (2 * m_zoom);
        defineFromPos(x, y, false);
    }
    const int fullW = ww + nonClient.cx;
    const int fullH = wh + nonClient.cy;
    // The corrected size is applied to the dragged side and the opposite edge stays fixed. A pure
    // top or bottom drag adjusts the right edge.
    if (side == WMSZ_LEFT || side == WMSZ_TOPLEFT || side == WMSZ_BOTTOMLEFT)
        rect->left = rect->right - fullW;
    else
        rect->right = rect->left + fullW;
    if (side == WMSZ_TOP || side == WMSZ_TOPLEFT || side == WMSZ_TOPRIGHT)
        rect->top = rect->bottom - fullH;
    else
        rect->bottom = rect->top + fullH;
}

void ImageZoom::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    if (key >= '0' && key <= '9')
        setGros(static_cast<int>(key - '0'));
    else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        setGros(static_cast<int>(key - VK_NUMPAD0));
    else if (key == VK_ADD)
        setGros(m_zoom + 1);
    else if (key == VK_SUBTRACT)
        setGros(m_zoom - 1);
    CWnd::OnKeyUp(key, repeat, flags);
}

BOOL ImageZoom::OnMouseWheel(UINT, short delta, CPoint)
{
    // Only the sign of delta counts: one message is one zoom step, whatever its size.
    if (delta > 0)
        setGros(m_zoom + 1);
    else if (m_zoom - 1 >= 0)
        setGros(m_zoom - 1);
    return TRUE;
}

void ImageZoom::OnMouseMove(UINT flags, CPoint point)
{
    // The image follows the mouse, so the centre moves the other way: 8 client pixels to the right
    // at zoom 4 move it 2 image pixels to the left. An x of -1 means no earlier position is known.
    if (m_zoom != 0 && (flags & MK_LBUTTON) && m_lastMouse.x != -1)
        defineFromPos(m_centre.x - (point.x - m_lastMouse.x) / m_zoom, m_centre.y - (point.y - m_lastMouse.y) / m_zoom,
                      true);
    m_lastMouse = point;
}

namespace {

// The centre coordinate a scroll request asks for on one axis: `half` is half
// the view in image pixels, `last` the image's last pixel; false for a
// request that moves nothing. The horizontal and vertical codes share values.
bool scrolledCentre(UINT code, UINT pos, int current, int half, int last, int* to)
{
    switch (code) {
        case SB_LINEUP: *to = current - 1; return true;
        case SB_LINEDOWN: *to = current + 1; return true;
        case SB_PAGEUP: *to = current - half; return true;
        case SB_PAGEDOWN: *to = current + half; return true;
        case SB_THUMBPOSITION:
        // The thumb position is an origin, so half the view is added to get a centre: 50 + 50 =
        // 100.
        case SB_THUMBTRACK: *to = static_cast<int>(pos) + half; return true;
        // Both ends ask for a centre on the image's border; defineFromPos then pulls it back to
        // the nearest possible view.
        case SB_TOP: *to = 0; return true;
        case SB_BOTTOM: *to = last; return true;
        default: return false;
    }
}

}  // namespace

void ImageZoom::OnHScroll(UINT code, UINT pos, CScrollBar* bar)
{
    CWnd::OnHScroll(code, pos, bar);
    // Zoom 0 counts as 1 here to avoid dividing by zero; defineFromPos resets the fitted view to
    // the middle in any case.
    const int z = std::max(m_zoom, 1);
    int x;
    if (!scrolledCentre(code, pos, m_centre.x, m_client.cx / (2 * z), m_imageSize.cx - 1, &x)) return;
    defineFromPos(x, m_centre.y, true);
    Draw(true, nullptr);
}

void ImageZoom::OnVScroll(UINT code, UINT pos, CScrollBar* bar)
{
    CWnd::OnVScroll(code, pos, bar);
    const int z = std::max(m_zoom, 1);
    int y;
    if (!scrolledCentre(code, pos, m_centre.y, m_client.cy / (2 * z), m_imageSize.cy - 1, &y)) return;
    defineFromPos(m_centre.x, y, true);
    Draw(true, nullptr);
}

void ImageZoom::OnClose()
{
    // The window is only hidden, so it keeps its image, zoom and position and can be shown again.
    ShowWindow(SW_HIDE);
}
