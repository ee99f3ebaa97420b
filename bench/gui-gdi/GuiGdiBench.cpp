// Time of showing a camera-sized 8-bit grey image in a window through GDI
// (StretchDIBits into a back buffer, then a full-window BitBlt), against its
// reference: QPainter drawing the same indexed image, scaled to the same
// rectangle with fast transformation.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <vector>

#include "platform/mfc/Gui.h"
#include "platform/mfc/Windows.h"

namespace {

using namespace win;

// Both sides are exactly twice the window's (1280 / 640 = 1024 / 512 = 2), so the aspect ratio
// holds. A width divisible by 4 also lets the packed rows meet the DIB rule of 4-byte row
// alignment without padding.
constexpr int kImageWidth = 1280;
constexpr int kImageHeight = 1024;
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 512;

std::vector<unsigned char> greyPixels()
{
    std::vector<unsigned char> bits(static_cast<std::size_t>(kImageWidth) * kImageHeight);
    // The cast keeps the sum modulo 256: x = 1279, y = 1023 gives 1792 + 255 = 2047, stored as
    // 255.
    for (int y = 0; y < kImageHeight; ++y)
        for (int x = 0; x < kImageWidth; ++x)
            bits[static_cast<std::size_t>(y) * kImageWidth + x] = static_cast<unsigned char>((x ^ y) + y / 4);
    return bits;
}

// A grey ramp with a false-colour top, as a camera view shows saturation.
QRgb paletteEntry(int i)
{
    // Index 249 is still grey (249, 249, 249); 250 to 255 are all pure red.
    return i >= 250 ? qRgb(255, 0, 0) : qRgb(i, i, i);
}

void BM_StretchDIBitsThenBitBlt(benchmark::State& state)
{
    WNDCLASSEX cls;
    cls.lpfnWndProc = &DefWindowProc;
    cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    cls.lpszClassName = "GuiGdiBench";
    RegisterClassEx(&cls);
    const HWND hwnd = CreateWindowEx(0, "GuiGdiBench", "Bench", WS_POPUP | WS_VISIBLE, 0, 0, kWindowWidth,
                                     kWindowHeight, nullptr, nullptr, nullptr, nullptr);
    const std::vector<unsigned char> bits = greyPixels();
    BITMAPINFO info;
    info.bmiHeader.biWidth = kImageWidth;
    info.bmiHeader.biHeight = -kImageHeight;  // top-down
    info.bmiHeader.biBitCount = 8;
    info.bmiHeader.biClrUsed = 256;
    // Filled from the same function as the reference's colour table, so both sides look up equal
    // colours.
    for (int i = 0; i < 256; ++i) {
        const QRgb c = paletteEntry(i);
        info.bmiColors[i].rgbRed = static_cast<BYTE>(qRed(c));
        info.bmiColors[i].rgbGreen = static_cast<BYTE>(qGreen(c));
        info.bmiColors[i].rgbBlue = static_cast<BYTE>(qBlue(c));
    }
    HDC window = GetDC(hwnd);
    HDC back = CreateCompatibleDC(window);
    // Made from the window's DC, because a new memory DC holds a 1 x 1 monochrome bitmap and a
    // bitmap compatible with that would be monochrome too.
    HBITMAP bitmap = CreateCompatibleBitmap(window, kWindowWidth, kWindowHeight);
    HGDIOBJ old = SelectObject(back, bitmap);
    // Drops the surplus rows and columns instead of blending them, the counterpart of the
    // reference's smooth transform being off.
    SetStretchBltMode(back, COLORONCOLOR);
    for (auto _ : state) {
        StretchDIBits(back, 0, 0, kWindowWidth, kWindowHeight, 0, 0, kImageWidth, kImageHeight, bits.data(), &info,
                      DIB_RGB_COLORS, SRCCOPY, bits.size());
        BitBlt(window, 0, 0, kWindowWidth, kWindowHeight, back, 0, 0, SRCCOPY);
        benchmark::ClobberMemory();
    }
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    SelectObject(back, old);
    DeleteObject(bitmap);
    DeleteDC(back);
    ReleaseDC(hwnd, window);
    DestroyWindow(hwnd);
    mfc::processGuiEvents();
}

void BM_ReferenceQPainterIndexed8(benchmark::State& state)
{
    std::vector<unsigned char> bits = greyPixels();
    // Wraps the vector's memory without copying, so bits must outlive it.
    const QImage image(bits.data(), kImageWidth, kImageHeight, kImageWidth, QImage::Format_Indexed8);
    QImage indexed = image;
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i) table[i] = paletteEntry(i);
    // Detaches from the shared image, so the pixel copy happens here, outside the timed loop.
    indexed.setColorTable(table);
    QImage target(kWindowWidth, kWindowHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        // Built anew for each frame, so the painter's begin and end count in the time.
        QPainter p(&target);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRect(0, 0, kWindowWidth, kWindowHeight), indexed);
        p.end();
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_StretchDIBitsThenBitBlt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceQPainterIndexed8)->Unit(benchmark::kMillisecond);
