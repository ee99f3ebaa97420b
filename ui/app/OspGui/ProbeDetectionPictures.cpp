/*
 * Paints the pictures in memory and registers them as bitmaps of the program, so that a window
 * needs only an id. stylusPicture and referencePicture turn a state into an id, and drawPicture
 * turns the id back into an object, a sign and an optional arrow; both directions read the tables
 * of the header, so a new id has to be known to both. Each shape is blended over the pixels
 * already on the Canvas, so the order of the drawing calls decides what lies on top, and opacity
 * and grey affect only shapes drawn after they are set.
 */
#include "ui/app/OspGui/ProbeDetectionPictures.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/mfc/WinGdi.h"
#include "ui/app/KorvoGlobals.h"

namespace korvo {

namespace {

// Channels run from 0 to 255 and stay fractional while shapes are blended, so rounding happens
// only once, in channel().
struct Colour {
    double r, g, b;
};

constexpr Colour kBackground{221, 227, 228};
constexpr Colour kStylusBody{112, 118, 124};
constexpr Colour kStylusCollar{150, 155, 160};
constexpr Colour kStylusShaft{176, 180, 184};
constexpr Colour kBall{212, 34, 30};
constexpr Colour kBallLight{244, 150, 140};
constexpr Colour kGrey{168, 170, 172};
constexpr Colour kGreyDark{140, 142, 144};
constexpr Colour kBlue{36, 86, 200};
constexpr Colour kRed{218, 30, 28};
constexpr Colour kPaleOrange{246, 186, 112};
constexpr Colour kYellow{255, 214, 0};

constexpr double kPi = 3.14159265358979323846;

// A picture being drawn: shapes by their signed distance (negative inside),
// smoothed over one pixel; polygons by 4 x 4 samples a pixel.
class Canvas {
public:
    Canvas() : _px(static_cast<std::size_t>(kPictureWidth * kPictureHeight), kBackground) {}

    // Faded: every shape at `opacity`; grey: every shape in greys.
    double opacity = 1.0;
    bool grey = false;

    void disc(double cx, double cy, double r, Colour c)
    {
        area(cx - r, cy - r, cx + r, cy + r, c, [=](double x, double y) { return std::hypot(x - cx, y - cy) - r; });
    }
    void segment(double x0, double y0, double x1, double y1, double half, Colour c)
    {
        area(std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half, std::max(y0, y1) + half, c,
             [=](double x, double y) { return toSegment(x, y, x0, y0, x1, y1) - half; });
    }
    void ring(double cx, double cy, double r, double half, Colour c)
    {
        const double out = r + half;
        area(cx - out, cy - out, cx + out, cy + out, c,
             [=](double x, double y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - half; });
    }
    // An arc with round ends from angle `from` counter-clockwise to `to`
    // (degrees, 0 to the right, 90 up).
    void arc(double cx, double cy, double r, double half, double from, double to, Colour c)
    {
        const double a0 = from * kPi / 180, a1 = to * kPi / 180;
        const double ex0 = cx + r * std::cos(a0), ey0 = cy - r * std::sin(a0);
        const double ex1 = cx + r * std::cos(a1), ey1 = cy - r * std::sin(a1);
        const double out = r + half;
        area(cx - out, cy - out, cx + out, cy + out, c, [=](double x, double y) {
            // The angle is counted from the start and brought into one turn, so an arc may cross 0
            // degrees. From -60 to 165 the span is 225: a point at -30 gives 30 and is on the arc,
            // one at 180 gives 240 and is measured to the nearer round end.
            double a = std::atan2(cy - y, x - cx) - a0;
            const double span = a1 - a0;
            while (a < 0) a += 2 * kPi;
            while (a >= 2 * kPi) a -= 2 * kPi;
            if (a <= span) return std::fabs(std::hypot(x - cx, y - cy) - r) - half;
            return std::min(std::hypot(x - ex0, y - ey0), std::hypot(x - ex1, y - ey1)) - half;
        });
    }
    void polygon(const std::vector<std::pair<double, double>>& points, Colour c)
    {
        double l = 1e9, t = 1e9, r = -1e9, b = -1e9;
        for (const auto& p : points) l = std::min(l, p.first), r = std::max(r, p.first), t = std::min(t, p.second), b = std::max(b, p.second);
        for (int y = std::max(0, int(t) - 1); y <= std::min(kPictureHeight - 1, int(b) + 1); ++y)
            for (int x = std::max(0, int(l) - 1); x <= std::min(kPictureWidth - 1, int(r) + 1); ++x) {
                // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel each way; 8 of the 16 inside
                // give a cover of 0.5.
                int inside = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        inside += contains(points, x + (sx + 0.5) / 4, y + (sy + 0.5) / 4) ? 1 : 0;
                if (inside) blend(x, y, c, inside / 16.0);
            }
    }
    // An arrow head: a triangle with its tip at (x, y) pointing along (dx, dy).
    void head(double x, double y, double dx, double dy, double length, double half, Colour c)
    {
        // (dx, dy) may have any length but zero, as it is divided by that length.
        const double n = std::hypot(dx, dy);
        dx /= n, dy /= n;
        // Example: tip (222, 132), direction (1, 0), length 22 and half 11 put the base at x = 200
        // with corners at y = 143 and 121.
        const double bx = x - dx * length, by = y - dy * length;
        polygon({{x, y}, {bx - dy * half, by + dx * half}, {bx + dy * half, by - dx * half}}, c);
    }

    std::vector<std::uint32_t> pixels() const
    {
        std::vector<std::uint32_t> out;
        out.reserve(_px.size());
        for (const Colour& c : _px)
            out.push_back((channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b));
        return out;
    }

private:
    template <class Distance>
    void area(double l, double t, double r, double b, Colour c, Distance distance)
    {
        // The box is one pixel wider than the shape to catch the smoothed edge, and is cut to the
        // picture so that blend never indexes outside _px.
        for (int y = std::max(0, int(t) - 1); y <= std::min(kPictureHeight - 1, int(b) + 1); ++y)
            for (int x = std::max(0, int(l) - 1); x <= std::min(kPictureWidth - 1, int(r) + 1); ++x) {
                // Taken at the pixel's centre: a distance of -0.5 or less covers it fully, 0.5 or
                // more not at all, and 0.2 gives 0.3.
                const double cover = std::clamp(0.5 - distance(x + 0.5, y + 0.5), 0.0, 1.0);
                if (cover > 0) blend(x, y, c, cover);
            }
    }
    void blend(int x, int y, Colour c, double cover)
    {
        if (grey) {
            // The brightness is squeezed into 120 to about 209, so dark colours turn pale too:
            // kBall has v = 86.96 and becomes about 150.
            const double v = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
            const double g = 120 + v * 0.35;
            c = Colour{g, g, g};
        }
        const double a = cover * opacity;
        Colour& p = _px[static_cast<std::size_t>(y * kPictureWidth + x)];
        p = Colour{p.r + (c.r - p.r) * a, p.g + (c.g - p.g) * a, p.b + (c.b - p.b) * a};
    }
    static double toSegment(double x, double y, double x0, double y0, double x1, double y1)
    {
        const double dx = x1 - x0, dy = y1 - y0;
        const double len = dx * dx + dy * dy;
        // Clamping t keeps the nearest point between the ends; a segment of length zero counts as
        // a single point instead of dividing by zero.
        const double t = len > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / len, 0.0, 1.0) : 0.0;
        return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
    }
    static bool contains(const std::vector<std::pair<double, double>>& points, double x, double y)
    {
        bool in = false;
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const auto& a = points[i];
            const auto& b = points[j];
            // Even-odd rule: each edge crossed to the right of the point flips the answer. The
            // first test also drops horizontal edges, which would make the divisor zero.
            if ((a.second > y) != (b.second > y) &&
                x < (b.first - a.first) * (y - a.second) / (b.second - a.second) + a.first)
                in = !in;
        }
        return in;
    }
    static std::uint32_t channel(double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

    std::vector<Colour> _px;
};

// The object of every picture stands around (150, 105), inside the area
// that reacts to a double click.
constexpr double kCentreX = 150, kCentreY = 105;

void stylus(Canvas& c)
{
    c.segment(206, 26, 170, 86, 17, kStylusBody);
    c.segment(172, 83, 160, 103, 12, kStylusCollar);
    c.segment(162, 100, 122, 158, 5, kStylusShaft);
    c.disc(116, 166, 14, kBall);
    c.disc(111, 161, 4, kBallLight);
}

void triad(Canvas& c)
{
    constexpr double ox = 118, oy = 132;
    c.segment(ox, oy, 206, oy, 5, kBlue);
    c.head(222, oy, 1, 0, 22, 11, kBlue);
    c.segment(ox, oy, ox, 44, 5, kBlue);
    c.head(ox, 28, 0, -1, 22, 11, kBlue);
    c.segment(ox, oy, 78, 172, 5, kBlue);
    c.head(67, 183, -1, 1, 22, 11, kBlue);
    c.disc(ox, oy, 9, kBlue);
}

void questionMark(Canvas& c)
{
    // The arc ends at -60 degrees, which is about (168, 109) on a radius of 36, just where the
    // slanted stroke starts.
    c.arc(kCentreX, 78, 36, 10, -60, 165, kBlue);
    c.segment(kCentreX + 18, 109, kCentreX, 124, 10, kBlue);
    c.segment(kCentreX, 124, kCentreX, 140, 10, kBlue);
    c.disc(kCentreX, 170, 12, kBlue);
}

void warning(Canvas& c, Colour colour)
{
    c.ring(kCentreX, kCentreY, 86, 7, colour);
    c.segment(266, 34, 266, 98, 8, colour);
    c.disc(266, 124, 9, colour);
}

void prohibition(Canvas& c)
{
    c.ring(kCentreX, kCentreY, 84, 10, kRed);
    // The bar crosses the ring at 45 degrees: d is about 59.4, so its ends lie on the middle line
    // of the ring's stroke.
    const double d = 84 / std::sqrt(2.0);
    c.segment(kCentreX - d, kCentreY - d, kCentreX + d, kCentreY + d, 10, kRed);
}

void flash(Canvas& c)
{
    const std::vector<std::pair<double, double>> bolt = {{266, 4},  {248, 32}, {259, 32}, {244, 62},
                                                         {276, 24}, {264, 24}, {280, 4}};
    c.polygon(bolt, kRed);
    std::vector<std::pair<double, double>> inner;
    // Each corner moves 30 percent towards (264, 30), so (266, 4) becomes (265.4, 11.8): a smaller
    // yellow bolt on top of the red one.
    for (const auto& p : bolt) inner.emplace_back(p.first + (264 - p.first) * 0.3, p.second + (30 - p.second) * 0.3);
    c.polygon(inner, kYellow);
}

void crossedOut(Canvas& c)
{
    c.segment(78, 33, 222, 177, 9, kRed);
    c.segment(222, 33, 78, 177, 9, kRed);
}

void circularArrow(Canvas& c)
{
    constexpr double cx = 258, cy = 166, r = 17;
    c.arc(cx, cy, r, 3.5, 90, 350, kBlue);
    // The end at 90 degrees (top) turns counter-clockwise: its head points left.
    c.head(cx - 8, cy - r, -1, 0, 12, 8, kBlue);
}

enum class Sign { none, pale, red, prohibited, failed, off };

std::vector<std::uint32_t> picture(bool reference, bool dynamic, Sign sign)
{
    Canvas c;
    // Only the object turns grey for a failed state; the signs drawn after the reset below keep
    // their colours.
    c.grey = sign == Sign::failed;
    if (reference)
        triad(c);
    else
        stylus(c);
    c.grey = false;
    switch (sign) {
    case Sign::pale: warning(c, kPaleOrange); break;
    case Sign::red: warning(c, kRed); break;
    case Sign::prohibited: prohibition(c); break;
    case Sign::failed:
        prohibition(c);
        flash(c);
        break;
    case Sign::off: crossedOut(c); break;
    case Sign::none: break;
    }
    if (dynamic) circularArrow(c);
    return c.pixels();
}

std::vector<std::uint32_t> unknownProbe()
{
    Canvas c;
    c.opacity = 0.3;
    stylus(c);
    c.opacity = 1.0;
    questionMark(c);
    return c.pixels();
}

}  // namespace

unsigned stylusPicture(int state, bool measuring)
{
    if (state < 0 || state > 5) return 0;
    // An unknown probe (state 0) keeps its picture even with measuring off; the other states then
    // share one crossed-out picture.
    if (state == 0 || measuring) return kStylusPictures[state];
    return kStylusOffPicture;
}

unsigned referencePicture(int state, bool measuring, bool dynamic)
{
    if (state < 1 || state > 5) return 0;
    if (!measuring) return dynamic ? kDynReferenceOffPicture : kReferenceOffPicture;
    return dynamic ? kDynReferencePictures[state] : kReferencePictures[state];
}

std::vector<std::uint32_t> drawPicture(unsigned id)
{
    static const Sign kSigns[6] = {Sign::none, Sign::none, Sign::pale, Sign::red, Sign::prohibited, Sign::failed};
    if (id == kStylusPictures[0]) return unknownProbe();
    // Starting at 1 keeps the unused 0 entries of the reference tables out of the comparison, so
    // an id of 0 ends in the empty result.
    for (int s = 1; s <= 5; ++s) {
        if (id == kStylusPictures[s]) return picture(false, false, kSigns[s]);
        if (id == kReferencePictures[s]) return picture(true, false, kSigns[s]);
        if (id == kDynReferencePictures[s]) return picture(true, true, kSigns[s]);
    }
    if (id == kStylusOffPicture) return picture(false, false, Sign::off);
    if (id == kReferenceOffPicture) return picture(true, false, Sign::off);
    if (id == kDynReferenceOffPicture) return picture(true, true, Sign::off);
    return {};
}

void registerProbeDetectionPictures()
{
    // The initialiser runs at the first call only, so g_hInstance must be set by then; the static
    // vector keeps the registration objects until the program ends.
    static const std::vector<std::unique_ptr<win::BitmapResourceRegistration>> registered = [] {
        std::vector<unsigned> ids(std::begin(kStylusPictures), std::end(kStylusPictures));
        ids.push_back(kStylusOffPicture);
        // The + 1 skips the entry for state 0, which is no picture id.
        ids.insert(ids.end(), kReferencePictures + 1, std::end(kReferencePictures));
        ids.insert(ids.end(), kDynReferencePictures + 1, std::end(kDynReferencePictures));
        ids.push_back(kReferenceOffPicture);
        ids.push_back(kDynReferenceOffPicture);
        std::vector<std::unique_ptr<win::BitmapResourceRegistration>> out;
        for (unsigned id : ids) {
            const std::vector<std::uint32_t> px = drawPicture(id);
            static_assert(sizeof(win::DWORD) == sizeof(std::uint32_t), "0x00RRGGBB pixels");
            out.emplace_back(new win::BitmapResourceRegistration(g_hInstance, id, kPictureWidth, kPictureHeight,
                                                                 reinterpret_cast<const win::DWORD*>(px.data())));
        }
        return out;
    }();
    (void)registered;
}

}  // namespace korvo
