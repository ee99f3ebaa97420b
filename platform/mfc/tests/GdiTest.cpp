#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>

#include <cstring>
#include <vector>

#include "platform/mfc/tests/GuiWindowFixture.h"

namespace {

// A memory DC with a white 40 x 30 bitmap.
struct MemoryCanvas {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 40, 30);
    MemoryCanvas()
    {
        SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, 40, 30, WHITENESS);
    }
    ~MemoryCanvas()
    {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // The pixels that are not white.
    std::vector<POINT> marked() const
    {
        std::vector<POINT> pts;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if (GetPixel(dc, x, y) != RGB(255, 255, 255)) pts.push_back(POINT{x, y});
        return pts;
    }
};

QImage canvasImage(const MemoryCanvas& c, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF p = GetPixel(c.dc, x, y);
            img.setPixel(x, y, qRgb(GetRValue(p), GetGValue(p), GetBValue(p)));
        }
    return img;
}

}  // namespace

// A wide pen widens each pixel of the line across its main direction,
// centred, with flat ends and without the end pixel.
TEST(Gdi, WidePenLinesAreFlatEnded)
{
    struct Case {
        int width;
        POINT from, to;
        RECT covered;  // right and bottom excluded
    };
    const Case cases[] = {
        {3, {10, 5}, {10, 11}, {9, 5, 12, 11}},
        {3, {4, 20}, {30, 20}, {4, 19, 30, 22}},
        {4, {4, 10}, {8, 10}, {4, 9, 8, 13}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.width * 1000 + k.from.x);
        MemoryCanvas c;
        HPEN pen = CreatePen(PS_SOLID, k.width, RGB(0, 255, 0));
        HGDIOBJ old = SelectObject(c.dc, pen);
        MoveToEx(c.dc, k.from.x, k.from.y, nullptr);
        LineTo(c.dc, k.to.x, k.to.y);
        SelectObject(c.dc, old);
        DeleteObject(pen);
        const std::vector<POINT> pts = c.marked();
        EXPECT_EQ(pts.size(), static_cast<std::size_t>((k.covered.right - k.covered.left) *
                                                       (k.covered.bottom - k.covered.top)));
        for (const POINT& pt : pts) {
            EXPECT_GE(pt.x, k.covered.left);
            EXPECT_LT(pt.x, k.covered.right);
            EXPECT_GE(pt.y, k.covered.top);
            EXPECT_LT(pt.y, k.covered.bottom);
            EXPECT_EQ(GetPixel(c.dc, pt.x, pt.y), RGB(0, 255, 0));
        }
    }
}

// Rectangles exclude their right and bottom edges; a line excludes its end
// pixel; PatBlt and BitBlt hit exactly the pixels of the rectangle.
TEST(Gdi, ShapesHitTheWin32Pixels)
{
    MemoryCanvas c;
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT r{2, 3, 6, 5};
    FillRect(c.dc, &r, red);
    std::vector<POINT> pts = c.marked();
    ASSERT_EQ(pts.size(), 8u);
    EXPECT_EQ(pts.front().x, 2);
    EXPECT_EQ(pts.front().y, 3);
    EXPECT_EQ(pts.back().x, 5);
    EXPECT_EQ(pts.back().y, 4);

    PatBlt(c.dc, 0, 0, 40, 30, WHITENESS);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    SelectObject(c.dc, pen);
    SelectObject(c.dc, red);
    Rectangle(c.dc, 10, 10, 15, 14);
    EXPECT_EQ(GetPixel(c.dc, 10, 10), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(c.dc, 14, 13), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(c.dc, 15, 13), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(c.dc, 14, 14), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(c.dc, 11, 11), RGB(255, 0, 0));
    EXPECT_EQ(c.marked().size(), 20u);

    PatBlt(c.dc, 0, 0, 40, 30, WHITENESS);
    MoveToEx(c.dc, 1, 1, nullptr);
    LineTo(c.dc, 6, 1);
    LineTo(c.dc, 6, 4);
    pts = c.marked();
    ASSERT_EQ(pts.size(), 8u);  // (1..5, 1) and (6, 1..3): neither end pixel
    EXPECT_EQ(GetPixel(c.dc, 6, 4), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(c.dc, 6, 1), RGB(0, 0, 255));

    // PatBlt with the selected brush, then a blit into a second canvas.
    PatBlt(c.dc, 0, 0, 40, 30, WHITENESS);
    PatBlt(c.dc, 20, 20, 3, 2, PATCOPY);
    MemoryCanvas d;
    BitBlt(d.dc, 5, 6, 10, 10, c.dc, 18, 18, SRCCOPY);
    pts = d.marked();
    ASSERT_EQ(pts.size(), 6u);
    EXPECT_EQ(pts.front().x, 7);
    EXPECT_EQ(pts.front().y, 8);
    EXPECT_EQ(GetPixel(d.dc, 9, 9), RGB(255, 0, 0));

    // A viewport origin moves everything; clipping cuts it.
    PatBlt(d.dc, 0, 0, 40, 30, WHITENESS);
    SetViewportOrgEx(d.dc, 10, 10, nullptr);
    IntersectClipRect(d.dc, 0, 0, 2, 2);
    RECT big{-5, -5, 20, 20};
    FillRect(d.dc, &big, red);
    SetViewportOrgEx(d.dc, 0, 0, nullptr);
    RECT clip;
    EXPECT_EQ(GetClipBox(d.dc, &clip), SIMPLEREGION);
    EXPECT_EQ(clip.left, 10);
    EXPECT_EQ(clip.right, 12);
    EXPECT_EQ(GetPixel(d.dc, 13, 13), CLR_INVALID);  // outside the clip
    SelectClipRgn(d.dc, nullptr);
    EXPECT_EQ(d.marked().size(), 4u);
    EXPECT_EQ(GetPixel(d.dc, 10, 10), RGB(255, 0, 0));

    DeleteObject(pen);
    DeleteObject(red);
}

// Ellipse and DrawText equal QPainter drawing the same shape with the
// substituted font; text extents equal QFontMetrics.
TEST(Gdi, EllipseAndTextEqualQPainter)
{
    MemoryCanvas c;
    HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
    SelectObject(c.dc, green);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    Ellipse(c.dc, 3, 4, 30, 22);
    QImage oracle(40, 30, QImage::Format_RGB32);
    oracle.fill(Qt::white);
    {
        QPainter p(&oracle);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(0, 160, 0));
        p.drawEllipse(QRect(3, 4, 26, 17));
    }
    EXPECT_EQ(canvasImage(c, 40, 30), oracle);

    LOGFONT lf;
    lf.lfHeight = -13;
    lf.lfWeight = FW_BOLD;
    std::strcpy(lf.lfFaceName, "Verdana");
    HFONT font = CreateFontIndirect(&lf);
    SelectObject(c.dc, font);
    QFont dejavu("DejaVu Sans");
    dejavu.setPixelSize(13);
    dejavu.setWeight(QFont::Bold);
    dejavu.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics fm(dejavu);
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32(c.dc, "Hello", 5, &size));
    EXPECT_EQ(size.cx, fm.horizontalAdvance("Hello"));
    EXPECT_EQ(size.cy, fm.height());
    ASSERT_TRUE(GetTextExtentPoint32(c.dc, "", 0, &size));
    EXPECT_EQ(size.cx, 0);

    PatBlt(c.dc, 0, 0, 40, 30, WHITENESS);
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, RGB(0, 0, 0));
    RECT box{0, 0, 40, 30};
    const int h = DrawText(c.dc, "Ab", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EXPECT_GT(h, 0);
    oracle.fill(Qt::white);
    {
        QPainter p(&oracle);
        p.setFont(dejavu);
        p.setPen(Qt::black);
        const int w = fm.horizontalAdvance("Ab");
        p.drawText(QPoint((40 - w) / 2, (30 - fm.height()) / 2 + fm.ascent()), "Ab");
    }
    EXPECT_EQ(canvasImage(c, 40, 30), oracle);
    RECT calc{0, 0, 0, 0};
    DrawText(c.dc, "Ab", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc.right, fm.horizontalAdvance("Ab"));
    EXPECT_EQ(calc.bottom, fm.height());
    DeleteObject(font);
    DeleteObject(green);
}

// An 8-bit DIB with a palette maps every index to its entry, top-down and
// bottom-up; a negative source height flips the picture. Headers that need
// more bytes than given are refused.
TEST(Gdi, StretchDIBitsMapsThePaletteAndOrientation)
{
    BITMAPINFO info;
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 2;  // bottom-up
    info.bmiHeader.biBitCount = 8;
    for (int i = 0; i < 256; ++i) {
        info.bmiColors[i].rgbRed = static_cast<BYTE>(i);
        info.bmiColors[i].rgbGreen = static_cast<BYTE>(255 - i);
        info.bmiColors[i].rgbBlue = static_cast<BYTE>(i / 2);
    }
    // Row 0 in memory is the bottom row of a bottom-up DIB.
    const unsigned char bits[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    auto colour = [&](int index) { return RGB(index, 255 - index, index / 2); };
    struct Case {
        LONG height;
        int srcHeight;
        unsigned char topLeftIndex;
    };
    const Case cases[] = {{2, 2, 50}, {-2, 2, 10}, {2, -2, 10}, {-2, -2, 50}};
    for (const Case& k : cases) {
        MemoryCanvas c;
        info.bmiHeader.biHeight = k.height;
        const int srcY = k.srcHeight < 0 ? 2 : 0;
        EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 8, 4, 0, srcY, 4, k.srcHeight, bits, &info, DIB_RGB_COLORS,
                                SRCCOPY, sizeof bits),
                  2);
        SCOPED_TRACE(k.height * 10 + k.srcHeight);
        EXPECT_EQ(GetPixel(c.dc, 0, 0), colour(k.topLeftIndex));
        EXPECT_EQ(GetPixel(c.dc, 1, 1), colour(k.topLeftIndex));      // scaled by 2
        EXPECT_EQ(GetPixel(c.dc, 7, 3), colour(k.topLeftIndex == 50 ? 40 : 80));
    }
    MemoryCanvas c;
    info.bmiHeader.biHeight = 3;  // needs 12 bytes
    EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 8, 4, 0, 0, 4, 3, bits, &info, DIB_RGB_COLORS, SRCCOPY, sizeof bits), 0);
    info.bmiHeader.biHeight = 0;
    EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 8, 4, 0, 0, 4, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_TRUE(c.marked().empty());
    // 24 bits, top-down, stored blue-green-red.
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = -1;
    const unsigned char bgr[4] = {1, 2, 3, 0};
    EXPECT_EQ(SetDIBitsToDevice(c.dc, 5, 5, 1, 1, 0, 0, 0, 1, bgr, &info, DIB_RGB_COLORS, sizeof bgr), 1);
    EXPECT_EQ(GetPixel(c.dc, 5, 5), RGB(3, 2, 1));
}

// GDI calls on null or released DCs and missing objects fail without drawing.
TEST(Gdi, DeadHandlesDrawNothing)
{
    GuiTestWindow w(WS_POPUP | WS_VISIBLE, 0, 0, 30, 20, 0, GetSysColorBrush(COLOR_WINDOW));
    testsupport::settleGui();
    HDC dc = GetDC(w.hwnd());
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(ReleaseDC(w.hwnd(), dc), 1);
    RECT r{0, 0, 30, 20};
    EXPECT_EQ(FillRect(dc, &r, GetStockObject(BLACK_BRUSH)), 0);
    EXPECT_FALSE(Rectangle(nullptr, 0, 0, 5, 5));
    EXPECT_FALSE(LineTo(dc, 3, 3));
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), nullptr);
    EXPECT_EQ(testsupport::pixelAt(testsupport::grabWindow(w.hwnd()), 5, 5), RGB(255, 255, 255));
    // A window DC draws into the window's pixels at its client origin.
    HDC live = GetDC(w.hwnd());
    RECT cell{3, 4, 5, 6};
    FillRect(live, &cell, GetStockObject(BLACK_BRUSH));
    ReleaseDC(w.hwnd(), live);
    const QImage shot = testsupport::grabWindow(w.hwnd());
    EXPECT_EQ(testsupport::pixelAt(shot, 3, 4), RGB(0, 0, 0));
    EXPECT_EQ(testsupport::pixelAt(shot, 5, 4), RGB(255, 255, 255));
}

// The hook of the renderers: a frame copied into the client area, GDI on top.
TEST(Gdi, ExternalFrameUnderGdiOverlay)
{
    GuiTestWindow w(WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 22, 12, 0, nullptr);
    testsupport::settleGui();
    int cw = 0, ch = 0;
    ASSERT_TRUE(mfc::clientSize(w.hwnd(), &cw, &ch));
    EXPECT_EQ(cw, 20);
    EXPECT_EQ(ch, 10);
    std::vector<unsigned char> rgba(static_cast<std::size_t>(cw * ch * 4));
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 200;
        rgba[i + 1] = 100;
        rgba[i + 2] = 50;
        rgba[i + 3] = 255;
    }
    ASSERT_TRUE(mfc::setExternalFrame(w.hwnd(), rgba.data(), cw, ch, cw * 4));
    HDC dc = GetDC(w.hwnd());
    RECT overlay{0, 0, 2, 2};
    FillRect(dc, &overlay, GetStockObject(BLACK_BRUSH));
    ReleaseDC(w.hwnd(), dc);
    const QImage shot = testsupport::grabWindow(w.hwnd());
    EXPECT_EQ(testsupport::pixelAt(shot, 1, 1), RGB(0, 0, 0));        // overlay
    EXPECT_EQ(testsupport::pixelAt(shot, 5, 5), RGB(200, 100, 50));   // frame
    EXPECT_FALSE(mfc::setExternalFrame(w.hwnd(), nullptr, cw, ch, cw * 4));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// 8-bit bits set with DIB_PAL_COLORS take their colours from the palette
// selected into the DC at that moment; AnimatePalette changes reserved
// entries only and shows at the next transfer.
TEST(Gdi, PaletteIndexBitsResolveThroughSelectedPalette)
{
    LOGPALETTE lp;
    lp.palNumEntries = 256;
    for (int i = 0; i < 256; ++i)
        lp.palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(i), 0, static_cast<BYTE>(255 - i),
                                         static_cast<BYTE>(i == 7 ? 0 : PC_RESERVED)};
    HPALETTE pal = CreatePalette(&lp);
    ASSERT_NE(pal, nullptr);
    LOGPALETTE bad = lp;
    bad.palVersion = 0x200;
    EXPECT_EQ(CreatePalette(&bad), nullptr);

    BITMAPINFO info;
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = -1;
    info.bmiHeader.biBitCount = 8;
    WORD indices[256];
    for (int i = 0; i < 256; ++i) indices[i] = static_cast<WORD>(i);
    std::memcpy(info.bmiColors, indices, sizeof indices);
    const unsigned char bits[4] = {5, 7, 200, 0};

    MemoryCanvas c;
    // Without a selected palette the transfer is refused.
    EXPECT_EQ(SetDIBits(c.dc, c.bitmap, 0, 1, bits, &info, DIB_PAL_COLORS, sizeof bits), 0);
    EXPECT_EQ(SelectPalette(c.dc, pal, FALSE), nullptr);
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PAL), pal);
    EXPECT_EQ(RealizePalette(c.dc), 0u);
    EXPECT_EQ(SetDIBits(c.dc, c.bitmap, 0, 1, bits, &info, DIB_PAL_COLORS, sizeof bits), 1);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(5, 0, 250));
    EXPECT_EQ(GetPixel(c.dc, 2, 0), RGB(200, 0, 55));

    PALETTEENTRY green[256];
    for (auto& e : green) e = PALETTEENTRY{0, 255, 0, PC_RESERVED};
    EXPECT_TRUE(AnimatePalette(pal, 0, 256, green));
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(5, 0, 250));  // the bitmap keeps its colours
    EXPECT_EQ(SetDIBits(c.dc, c.bitmap, 0, 1, bits, &info, DIB_PAL_COLORS, sizeof bits), 1);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(c.dc, 1, 0), RGB(7, 0, 248));  // not reserved: unchanged
    PALETTEENTRY e;
    EXPECT_EQ(GetPaletteEntries(pal, 200, 1, &e), 1u);
    EXPECT_EQ(e.peGreen, 255);

    EXPECT_EQ(SelectPalette(c.dc, nullptr, FALSE), pal);
    EXPECT_TRUE(DeleteObject(pal));
    EXPECT_FALSE(AnimatePalette(pal, 0, 1, green));
    EXPECT_EQ(GetStockObject(HOLLOW_BRUSH), GetStockObject(NULL_BRUSH));
}

// Fixed-pitch faces are measured by summing character advances; the sums must
// equal Qt's shaped widths, for plain and bold faces, odd sizes and the whole
// printable Latin-1 range (and fall back to shaping for anything else).
TEST(Gdi, FixedPitchExtentsEqualShapedWidths)
{
    MemoryCanvas c;
    std::uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16 & 0x7fff; };
    for (int height : {-9, -13, -16, 22, -27}) {
        for (int weight : {FW_NORMAL, FW_BOLD}) {
            LOGFONT lf{};
            lf.lfHeight = height;
            lf.lfWeight = weight;
            lf.lfPitchAndFamily = FIXED_PITCH;
            std::strcpy(lf.lfFaceName, "Lucinda Console");
            HFONT font = CreateFontIndirect(&lf);
            HGDIOBJ old = SelectObject(c.dc, font);
            TEXTMETRIC tm;
            ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
            for (int n = 0; n < 60; ++n) {
                std::string s(static_cast<std::size_t>(next() % 90), ' ');
                for (char& ch : s) {
                    const int r = next() % 200;
                    ch = static_cast<char>(r < 150 ? 0x20 + r % 95 : r < 195 ? 0xa0 + r % 96 : "\t\x85\x80\x99\x01"[r % 5]);
                }
                SIZE size;
                ASSERT_TRUE(GetTextExtentPoint32(c.dc, s.data(), static_cast<int>(s.size()), &size));
                const QFontMetrics fm(mfc::detail::qtFont(font));
                EXPECT_EQ(size.cx, s.empty() ? 0 : fm.horizontalAdvance(mfc::detail::fromAnsi(s.data(), static_cast<int>(s.size()))))
                    << "height " << height << " weight " << weight << " text '" << s << "'";
                EXPECT_EQ(size.cy, tm.tmHeight);
            }
            SelectObject(c.dc, old);
            DeleteObject(font);
        }
    }
}
