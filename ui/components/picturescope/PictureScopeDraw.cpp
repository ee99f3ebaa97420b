/*
 * Paints the window. paint() sends the image, cross, ellipse and entities to an off-screen bitmap
 * and copies it over in one step, so intermediate stages do not flicker; the parameter text is
 * added to the window afterwards. drawImg stretches only the part of the image that the window
 * shows, which keeps the blit small at high zoom. Its edges come from the same conversions that
 * place the overlays, so these stay on their pixels.
 */
#include <cmath>
#include <iomanip>
#include <sstream>

#include "ui/components/picturescope/PictureScope.h"
#include "ui/components/picturescope/PictureScopeLogger.h"

namespace imgv {

void PictureScope::paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(_hwnd, &ps);
    const int W = clientWidth(), H = clientHeight();
    RECT client{0, 0, W, H};
    if (!_imgData) {
        HBRUSH blue = CreateSolidBrush(0xC00000);
        FillRect(dc, &client, blue);
        DeleteObject(blue);
        EndPaint(_hwnd, &ps);
        return;
    }
    if (!_backDC) {
        _backDC = CreateCompatibleDC(dc);
        // Shrinking with this mode drops surplus rows and columns; the default mode would combine
        // them with a bitwise AND and distort the grey levels.
        SetStretchBltMode(_backDC, COLORONCOLOR);
        SetMapMode(dc, MM_TEXT);
    }
    if (W != _backW || H != _backH || !_backBitmap) {
        if (_backBitmap) {
            SelectObject(_backDC, _backDCOldBitmap);
            DeleteObject(_backBitmap);
        }
        // Made from the window's DC: a new memory DC holds a monochrome bitmap, and one compatible
        // with that would be monochrome too.
        _backBitmap = CreateCompatibleBitmap(dc, W, H);
        _backDCOldBitmap = SelectObject(_backDC, _backBitmap);
        _backW = W;
        _backH = H;
    }
    drawImg(_backDC);
    drawEntities(_backDC);
    BitBlt(dc, 0, 0, W, H, _backDC, 0, 0, SRCCOPY);
    if (_displayParams) displayPaletteParams(dc);
    EndPaint(_hwnd, &ps);
}

void PictureScope::drawImg(HDC dc)
{
    if (!_imgData) {
        traceEvent("PictureScope::drawImg -No ImgData end");
        return;
    }
    const int W = clientWidth(), H = clientHeight();
    const int w = _imgWidth, h = _imgHeight;
    RECT client{0, 0, W, H};
    HBRUSH dark = CreateSolidBrush(0x800000);
    // The buffer still holds the previous frame, so margins the image does not cover need
    // repainting.
    FillRect(dc, &client, dark);
    DeleteObject(dark);

    double x0 = -_camX * _zoom + W / 2.0;
    double c0 = 0;
    // The image starts left of the window. If the window edge lies at image x 12.3, c0 =
    // floor(12.8) = 12 and drawing starts at 11.5, the left edge of that column and just outside
    // the window, so the column is shown in part instead of snapping to the border.
    if (x0 < 0) {
        c0 = std::floor(fromWndToImg_X(0) + 0.5);
        x0 = fromImgToVP_X(c0 - 0.5);
    }
    double y0 = -_camY * _zoom + H / 2.0;
    double r0 = 0;
    if (y0 < 0) {
        r0 = std::floor(fromWndToImg_Y(0) + 0.5);
        y0 = fromImgToVP_Y(r0 - 0.5);
    }
    double srcW, dstW, srcH, dstH;
    // The right side is cut the same way. With c0 = 12 and c1 = 40, 29 columns are copied onto the
    // span from 11.5 to 40.5, which is 29 columns wide at the current zoom.
    if (fromImgToVP_X(w - 0.5) > W) {
        const double c1 = std::floor(fromWndToImg_X(W) + 0.5);
        srcW = c1 + 1 - c0;
        // From the left edge of c0 to the right edge of c1: the same scale
        // as the conversions (a pixel more would stretch the columns).
        dstW = fromImgToVP_X(c1 + 0.5) - x0;
    } else {
        srcW = w - c0;
        dstW = fromImgToVP_X(w - 0.5) - x0;
    }
    if (fromImgToVP_Y(h - 0.5) > H) {
        const double r1 = std::floor(fromWndToImg_Y(H) + 0.5);
        srcH = r1 + 1 - r0;
        dstH = fromImgToVP_Y(r1 + 0.5) - y0;
    } else {
        srcH = h - r0;
        dstH = fromImgToVP_Y(h - 0.5) - y0;
    }
    StretchBlt(dc, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(dstW),
               static_cast<int>(dstH), _imgDC, static_cast<int>(c0), static_cast<int>(r0),
               static_cast<int>(srcW), static_cast<int>(srcH), SRCCOPY);

    if (_bDrawCentralCross) {
        const COLORREF red = 0x0000FF;
        drawLine(dc, static_cast<unsigned int>(fromImgToVP_X(w / 2)), static_cast<unsigned int>(fromImgToVP_Y(0)),
                 static_cast<unsigned int>(fromImgToVP_X(w / 2)), static_cast<unsigned int>(fromImgToVP_Y(h)), red,
                 false);
        drawLine(dc, static_cast<unsigned int>(fromImgToVP_X(0)), static_cast<unsigned int>(fromImgToVP_Y(h / 2)),
                 static_cast<unsigned int>(fromImgToVP_X(w)), static_cast<unsigned int>(fromImgToVP_Y(h / 2)), red,
                 false);
    }
    // Zero or negative centre values mean no ellipse, so one centred on column or row 0 is not
    // drawn.
    if (_ellipse[0] > 0 && _ellipse[1] > 0) {
        // Centre and radii in image pixels.
        drawEllipse(dc, static_cast<unsigned int>(fromImgToVP_X(_ellipse[0])),
                    static_cast<unsigned int>(fromImgToVP_Y(_ellipse[1])),
                    static_cast<unsigned int>(_ellipse[2] * _zoom), static_cast<unsigned int>(_ellipse[3] * _zoom),
                    0x007DFF, false);
    }
}

void PictureScope::drawEntities(HDC dc)
{
    // Ascending id order, so where entities overlap the higher id ends up on top.
    for (const auto& entry : _entities) entry.second->draw(*this, dc);
}

void PictureScope::drawLine(HDC dc, unsigned int x0, unsigned int y0, unsigned int x1, unsigned int y1,
                            COLORREF color, bool)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, static_cast<int>(x0), static_cast<int>(y0), nullptr);
    LineTo(dc, static_cast<int>(x1), static_cast<int>(y1));
    SelectObject(dc, old);
    DeleteObject(pen);
}

void PictureScope::drawEllipse(HDC dc, unsigned int x, unsigned int y, unsigned int rx, unsigned int ry,
                               COLORREF color, bool)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    // Ellipse() fills its interior with the selected brush; the hollow one leaves the image
    // visible inside.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    const int cx = static_cast<int>(x), cy = static_cast<int>(y);
    const int a = static_cast<int>(rx), b = static_cast<int>(ry);
    Ellipse(dc, cx - a, cy - b, cx + a, cy + b);
    SelectObject(dc, oldBrush);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void PictureScope::displayPaletteParams(HDC dc)
{
    const int W = clientWidth(), H = clientHeight();
    SetMapMode(dc, MM_TEXT);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetTextColor(dc, 0x00FF00);
    SetBkMode(dc, TRANSPARENT);
    std::ostringstream text;
    text << "luminance: " << _luminance << "\r\n"
         << "contraste: " << _contrast << "\r\n"
         << "zoom factor: x " << std::fixed << std::setprecision(1) << _zoom << "\r\n"
         << _additionalInfo;
    RECT r{5, 5, W, H};
    const std::string s = text.str();
    // The line breaks in the text take effect because DT_SINGLELINE is not set.
    DrawText(dc, s.c_str(), static_cast<int>(s.size()), &r, DT_LEFT | DT_TOP);
}

}  // namespace imgv
