#include "tools/wanddialog/WandPictures.h"

#include <algorithm>
#include <cmath>

namespace wanddialog {

namespace {

constexpr std::uint32_t kFace = 0xF0F0F0, kLight = 0xFFFFFF, kShadow = 0xA0A0A0, kDark = 0x696969;
constexpr std::uint32_t kRed = 0xD01010, kGreen = 0x10A030, kDongle = 0x203C78, kMetal = 0xB8BCC4;
constexpr std::uint32_t kProbe = 0x30343C, kTip = 0xE0B020, kGreyInk = 0xA8A8A8;

class Canvas {
public:
    Canvas(int width, int height, int dx, int dy, bool grey)
        : w(width), h(height), _dx(dx), _dy(dy), _grey(grey), pixels(static_cast<std::size_t>(width) * height, kFace)
    {
    }
    void put(int x, int y, std::uint32_t c)
    {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        pixels[static_cast<std::size_t>(y) * w + x] = c;
    }
    // Drawing of the content: moved when pressed, greyed when disabled.
    void ink(int x, int y, std::uint32_t c) { put(x + _dx, y + _dy, _grey ? kGreyInk : c); }
    void rect(int x0, int y0, int x1, int y1, std::uint32_t c)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) ink(x, y, c);
    }
    void disk(double cx, double cy, double r, std::uint32_t c)
    {
        for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r) + 1; ++y)
            for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r) + 1; ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r) ink(x, y, c);
    }
    // A ring between radii r0 and r1 opening to the right over +-`half` radians.
    void arc(double cx, double cy, double r0, double r1, double half, std::uint32_t c)
    {
        for (int y = static_cast<int>(cy - r1); y <= static_cast<int>(cy + r1) + 1; ++y)
            for (int x = static_cast<int>(cx); x <= static_cast<int>(cx + r1) + 1; ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::hypot(dx, dy);
                if (d >= r0 && d <= r1 && std::fabs(std::atan2(dy, dx)) <= half) ink(x, y, c);
            }
    }

    int w, h;

private:
    int _dx, _dy;
    bool _grey;

public:
    std::vector<std::uint32_t> pixels;
};

// The probe at the right: a handle, a stylus and its ball.
void drawProbe(Canvas& c, int x, int y)
{
    c.rect(x, y - 9, x + 34, y + 9, kProbe);
    c.rect(x + 6, y - 12, x + 12, y - 9, kProbe);  // a button
    c.rect(x + 34, y - 2, x + 50, y + 2, kMetal);
    c.disk(x + 52.5, y + 0.5, 4.5, kTip);
}

void drawBorder(Canvas& c, bool down)
{
    const std::uint32_t topLeft = down ? kDark : kLight, bottomRight = down ? kLight : kDark;
    for (int x = 0; x < c.w; ++x) c.put(x, 0, topLeft), c.put(x, c.h - 1, bottomRight);
    for (int y = 0; y < c.h; ++y) c.put(0, y, topLeft), c.put(c.w - 1, y, bottomRight);
    for (int x = 1; x < c.w - 1; ++x) c.put(x, c.h - 2, down ? kFace : kShadow);
    for (int y = 1; y < c.h - 1; ++y) c.put(c.w - 2, y, down ? kFace : kShadow);
}

}  // namespace

std::vector<std::uint32_t> wandPicture(PictureLink link, char state, int width, int height)
{
    const bool down = state == 'D';
    Canvas c(width, height, down ? 1 : 0, down ? 1 : 0, state == 'X');
    const std::uint32_t linkColour = down ? kGreen : kRed;
    const int mid = height / 2;
    if (link == PictureLink::Radio) {
        // The dongle: a body, its plug and its antenna.
        c.rect(14, mid - 10, 48, mid + 10, kDongle);
        c.rect(6, mid - 5, 14, mid + 5, kMetal);
        c.rect(42, mid - 24, 45, mid - 10, kDark);
        c.disk(43.5, mid - 25.5, 3.0, kDark);
        // The waves from the antenna towards the probe.
        for (int i = 0; i < 3; ++i) c.arc(50.0, mid - 6.0, 12.0 + 10 * i, 16.0 + 10 * i, 0.75, linkColour);
    } else {
        // The plug and the cable to the probe.
        c.rect(10, mid - 9, 30, mid + 9, kDark);
        c.rect(4, mid - 5, 10, mid + 5, kMetal);
        c.rect(30, mid - 3, 104, mid + 3, linkColour);
    }
    drawProbe(c, 104, mid);
    drawBorder(c, down);
    if (state == 'F')
        for (int x = 4; x < width - 4; ++x)
            for (int y : {4, height - 5})
                if ((x + y) % 2 == 0) c.put(x, y, 0x000000);
    if (state == 'F')
        for (int y = 4; y < height - 4; ++y)
            for (int x : {4, width - 5})
                if ((x + y) % 2 == 0) c.put(x, y, 0x000000);
    return c.pixels;
}

}  // namespace wanddialog
