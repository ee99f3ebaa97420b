/*
 * Draws the dialog's button pictures and the program icon in code, then registers them as bitmap
 * and icon resources of the running module. A picture starts as a plain face-coloured surface,
 * gets its content through dot, which shifts, clips and greys it, and, for buttons, receives its
 * frame last. The registrations are held in function statics, so they last beyond the call that
 * makes them.
 */
#include "tools/stylusprefs/StylusPictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "platform/mfc/WinGdi.h"
#include "platform/win/Module.h"

namespace stylusprefs {

namespace {

constexpr std::uint32_t kFace = 0xF0F0F0, kHighlight = 0xFFFFFF, kShade = 0x808080,
                        kEdge = 0x404040;
constexpr std::uint32_t kLinkRed = 0xC81E1E, kLinkGreen = 0x1E9E3C, kBody = 0x2A4A8A,
                        kPlug = 0xB0B4BC;
constexpr std::uint32_t kHandle = 0x383C44, kBall = 0xD8A820, kDisabled = 0xB4B4B4;

// Pixels are stored row by row from the top, width * height of them: with width 10, the point (3,
// 2) is at index 23. blank fills the members by position, so their order matters.
struct Picture {
    int width, height;
    int shift;  // the content one pixel lower right when pressed
    bool grey;
    std::vector<std::uint32_t> pixels;

    // The shift comes before the bounds test, so shifted content is clipped and never written
    // outside the array. Shapes may therefore overlap the border freely. In a grey picture the
    // colour passed in is ignored.
    void dot(int x, int y, std::uint32_t colour)
    {
        x += shift;
        y += shift;
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)] = grey ? kDisabled : colour;
    }
    // Right and bottom are exclusive, so boxes sharing an edge value touch without overlapping,
    // and a box with right <= left draws nothing.
    void box(int left, int top, int right, int bottom, std::uint32_t colour)
    {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) dot(x, y, colour);
    }
    void ball(int cx, int cy, int r, std::uint32_t colour)
    {
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) dot(x, y, colour);
    }
    // Radio waves: quarter rings opening to the right of (cx, cy).
    void waves(int cx, int cy, int reach, std::uint32_t colour)
    {
        for (int ring = 1; ring <= 3; ++ring) {
            // A reach of 15 gives rings of radius 5, 10 and 15.
            const double r = reach * ring / 3.0;
            for (int y = cy - reach; y <= cy + reach; ++y)
                for (int x = cx; x <= cx + reach; ++x) {
                    const double d = std::hypot(x - cx, y - cy);
                    // The first test makes a ring a little over two pixels thick. The second keeps
                    // points whose height offset is below 1.2 times their distance to the right,
                    // about 50 degrees up and down, and leaves out the column x == cx.
                    if (std::fabs(d - r) < 1.2 && std::abs(y - cy) * 10 < (x - cx) * 12)
                        dot(x, y, colour);
                }
        }
    }
    // The raised frame of a button, sunken when pressed; never greyed.
    void frame(bool pressed)
    {
        const std::uint32_t lit = pressed ? kEdge : kHighlight, dark = pressed ? kHighlight : kEdge;
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<std::size_t>(x)] = lit;
            pixels[static_cast<std::size_t>(height - 1) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)] = dark;
        }
        // Runs after the rows and so decides the corners: the top right one is dark, the bottom
        // left one lit.
        for (int y = 0; y < height; ++y) {
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)] = lit;
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(width - 1)] = dark;
        }
        if (!pressed)
            for (int y = 1; y < height - 1; ++y)
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(width - 2)] = kShade;
    }
};

// The hand-held probe lying to the right of `left`, its ball at the right end.
void probe(Picture& p, int left, int right, int mid, std::uint32_t handle)
{
    const int length = right - left;
    const int half = std::max(2, p.height / 7);
    p.box(left, mid - half, left + length * 3 / 5, mid + half, handle);
    p.box(left + length / 8, mid - half - 2, left + length / 8 + std::max(3, length / 10),
          mid - half, handle);
    p.box(left + length * 3 / 5, mid - 1, right - half, mid + 1, kPlug);
    p.ball(right - half, mid, std::max(2, half * 2 / 3), kBall);
}

// The dongle at the left: its plug and body, an antenna on top.
void dongle(Picture& p, int mid)
{
    const int w = p.width, h = p.height;
    // Plug and body share the edge w / 6, so no gap opens between them at any width.
    p.box(w / 14, mid - h / 10, w / 6, mid + h / 10, kPlug);
    p.box(w / 6, mid - h / 5, w * 2 / 5, mid + h / 5, kBody);
    p.box(w * 2 / 5 - 4, mid - h * 2 / 5, w * 2 / 5 - 2, mid - h / 5, kEdge);
}

Picture blank(int width, int height, bool pressed, bool grey)
{
    Picture p{width, height, pressed ? 1 : 0, grey,
              std::vector<std::uint32_t>(
                  static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kFace)};
    return p;
}

}  // namespace

std::vector<std::uint32_t> buttonPicture(const char* name, int width, int height)
{
    // The null test must precede the std::string, which cannot be built from null. Sizes below 8
    // give an empty result, and the drawing below relies on that minimum, for instance for a wave
    // reach of at least 1.
    if (!name || width < 8 || height < 8) return {};
    const std::string n(name);
    const int mid = height / 2;
    if (n == "IDC_BUTTON_CONNECTU" || n == "IDC_BUTTON_CONNECTD" || n == "IDC_BUTTON_CONNECTX") {
        const bool pressed = n.back() == 'D';
        Picture p = blank(width, height, pressed, false);
        dongle(p, mid);
        // The last letter selects the state: U and D are red and crossed out, D also being
        // pressed, while X is green without a cross.
        const std::uint32_t link = n.back() == 'X' ? kLinkGreen : kLinkRed;
        // The waves start at the right edge of the dongle's body, and the 3 keeps the outer ring
        // off the frame: width 100 and height 40 give a reach of 17.
        p.waves(width * 2 / 5, mid, std::min(width / 2, height / 2) - 3, link);
        if (n.back() != 'X') {
            // The link crossed out: not connected.
            const int c = width * 7 / 10, r = height / 6;
            // Each step draws a 2 by 2 square on both diagonals; neighbouring squares overlap, so
            // the lines have no holes.
            for (int i = -r; i <= r; ++i) {
                p.box(c + i, mid + i, c + i + 2, mid + i + 2, link);
                p.box(c + i, mid - i, c + i + 2, mid - i + 2, link);
            }
        }
        p.frame(pressed);
        return p.pixels;
    }
    if (n == "IDC_FULLCONNECTX") {
        Picture p = blank(width, height, false, false);
        p.box(width / 14, mid - height / 10, width / 6, mid + height / 10, kPlug);
        p.box(width / 6, mid - height / 6, width / 4, mid + height / 6, kEdge);
        // The cable ends at width / 2, exactly where the probe's handle begins.
        p.box(width / 4, mid - 1, width / 2, mid + 2, kLinkGreen);
        probe(p, width / 2, width - 4, mid, kHandle);
        p.frame(false);
        return p.pixels;
    }
    if (n == "PROBESTATU" || n == "PROBESTATD" || n == "PROBESTATX") {
        const bool pressed = n.back() == 'D';
        // Here X means greyed, unlike in the connect pictures. The handle colour passed below then
        // has no effect.
        Picture p = blank(width, height, pressed, n.back() == 'X');
        probe(p, 4, width - 5, mid, pressed ? kLinkRed : kLinkGreen);
        p.frame(pressed);
        return p.pixels;
    }
    return {};
}

void registerButtonPictures(int connectWidth, int connectHeight, int statusWidth, int statusHeight)
{
    static std::vector<std::unique_ptr<::win::BitmapResourceRegistration>> registered;
    // Later calls change nothing, even with other sizes. If no picture could be drawn, the list
    // stays empty and the next call tries again.
    if (!registered.empty()) return;
    const ::win::HINSTANCE program = ::win::GetModuleHandle(nullptr);
    for (const char* name : {"IDC_BUTTON_CONNECTU", "IDC_BUTTON_CONNECTD", "IDC_BUTTON_CONNECTX",
                             "IDC_FULLCONNECTX", "PROBESTATU", "PROBESTATD", "PROBESTATX"}) {
        const bool status = std::strncmp(name, "PROBESTAT", 9) == 0;
        const int w = status ? statusWidth : connectWidth,
                  h = status ? statusHeight : connectHeight;
        const std::vector<std::uint32_t> pixels = buttonPicture(name, w, h);
        // A size too small to draw skips that picture only; the others are still registered.
        if (pixels.empty()) continue;
        const std::vector<::win::DWORD> bits(pixels.begin(), pixels.end());
        registered.emplace_back(
            new ::win::BitmapResourceRegistration(program, name, w, h, bits.data()));
    }
}

std::vector<std::uint32_t> iconPicture()
{
    Picture p = blank(kIconSize, kIconSize, false, false);
    probe(p, 3, kIconSize - 3, kIconSize / 2, kBody);
    return p.pixels;
}

void registerIcon()
{
    static std::vector<::win::DWORD> bits;
    static std::unique_ptr<::win::IconResourceRegistration> registered;
    if (registered) return;
    const std::vector<std::uint32_t> pixels = iconPicture();
    // The static vector is filled before its address is handed over and is not changed afterwards,
    // because later calls return early.
    bits.assign(pixels.begin(), pixels.end());
    registered.reset(new ::win::IconResourceRegistration(::win::GetModuleHandle(nullptr), kIconId, kIconSize,
                                                         kIconSize, bits.data()));
}

}  // namespace stylusprefs
