/*
 * Renders a viewer in a small popup window, grabs the window as an image and compares its pixels
 * with expected colours. Positions are computed with the viewer's own conversions between window
 * and image, so zoom and camera must be set before they are asked for. The fixture's shot()
 * invalidates the window before grabbing, which makes earlier changes visible. The central cross
 * is a class-wide setting, so a test that turns it on would affect later viewers if it were left
 * on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ui/components/picturescope/tests/PictureScopeFixture.h"

namespace {

// A COLORREF keeps blue in its highest colour byte, hence the hexadecimal form, which is also how
// failures print it.
const COLORREF kMarginColour = RGB(0, 0, 128);  // 0x800000
const COLORREF kNoImageColour = RGB(0, 0, 192);  // 0xC00000

// Every window pixel shows the palette colour (here the identity ramp) of
// the image pixel that fromWndToImg names at the pixel's centre, or the
// margin outside the image. A centre on a pixel border may take either side.
void expectImageMapping(imgv::PictureScope& v, const QImage& shot, const std::vector<unsigned char>& px)
{
    const int w = v.getImgWidth(), h = v.getImgHeight();
    int mismatches = 0;
    for (int wy = 0; wy < shot.height(); ++wy) {
        for (int wx = 0; wx < shot.width(); ++wx) {
            // Image coordinates name pixel centres, so column c covers c - 0.5 to c + 0.5. Adding
            // 0.5 moves the borders onto whole numbers: coordinate 8.8 becomes 9.3 and belongs to
            // column 9.
            const double ix = v.fromWndToImg_X(wx + 0.5) + 0.5, iy = v.fromWndToImg_Y(wy + 0.5) + 0.5;
            const COLORREF got = testsupport::pixelAt(shot, wx, wy);
            const bool onBorder = std::abs(ix - std::round(ix)) < 1e-9 || std::abs(iy - std::round(iy)) < 1e-9;
            if (onBorder) continue;
            // floor, not a plain cast: a cast would turn -0.3 into 0 and take a margin pixel for
            // column 0.
            const int c = static_cast<int>(std::floor(ix)), r = static_cast<int>(std::floor(iy));
            COLORREF want = kMarginColour;
            // The source array has no row padding, so its row stride is w. The viewer's own copy
            // is padded and would need another index.
            if (c >= 0 && c < w && r >= 0 && r < h) want = grey(px[static_cast<std::size_t>(r) * w + c]);
            // The counter rises on a mismatch alone, because && stops early. The first four are
            // described and the total is checked after the loops.
            if (got != want && ++mismatches < 5)
                ADD_FAILURE() << "window pixel " << wx << "," << wy << " image " << c << "," << r << " got "
                              << std::hex << got << " want " << want;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace

TEST(PictureScopeDisplay, PixelsFollowTheConversionsAtZooms)
{
    ViewerFixture f(64, 48);
    // Before an image is set the window has its own colour, different from the margin around an
    // image.
    EXPECT_EQ(testsupport::pixelAt(f.shot(), 10, 10), kNoImageColour);
    const auto px = rampImage(40, 30);
    f.viewer->setImg(px.data(), 40, 30);
    struct Case {
        double zoom;
        double camX, camY;
    };
    // At zoom 2 the window shows 32 x 24 image pixels. Centred on x = 5 it reaches past the left
    // edge of the image, and centred on x = 36 past the right edge.
    const Case cases[] = {{1, 20, 15}, {2, 20, 15}, {0.5, 20, 15}, {2, 5, 4}, {2, 36, 27}, {1, 30, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << k.zoom << " cam " << k.camX << "," << k.camY);
        f.viewer->setZoomFactor(k.zoom);
        f.viewer->centerImgOnPoint(k.camX, k.camY);
        const QImage shot = f.shot();
        expectImageMapping(*f.viewer, shot, px);
        // Zoom times ten keeps the fraction in the name: zoom 0.5 at x = 20 gives "zoom5-20", zoom
        // 2 gives "zoom20-20".
        testsupport::saveScreenshot(shot, "zoom" + std::to_string(static_cast<int>(k.zoom * 10)) + "-" +
                                              std::to_string(static_cast<int>(k.camX)));
    }
    // The margins of a centred smaller image are dark blue.
    f.viewer->setZoomFactor(1);
    // 40 x 30 pixels centred in 64 x 48 leave 12 columns on the left and right and 9 rows above
    // and below, so both corners are margin.
    f.viewer->centerImgOnPoint(20, 15);
    const QImage shot = f.shot();
    EXPECT_EQ(testsupport::pixelAt(shot, 0, 0), kMarginColour);
    EXPECT_EQ(testsupport::pixelAt(shot, 63, 47), kMarginColour);
    f.viewer->clearScreen();
    EXPECT_EQ(testsupport::pixelAt(f.shot(), 32, 24), kNoImageColour);
}

TEST(PictureScopeDisplay, PaletteThresholdAndContrast)
{
    // The image is as wide as the palette is long, so window column i shows grey level i and a
    // column can be read as a palette entry.
    ViewerFixture f(256, 4);
    std::vector<unsigned char> px(256 * 4);
    for (int i = 0; i < 256 * 4; ++i) px[i] = static_cast<unsigned char>(i & 0xFF);
    f.viewer->setImg(px.data(), 256, 4);
    f.viewer->centerImgOnPoint(128, 2);
    // The threshold itself counts as saturated: 127 stays grey, 128 is already red.
    f.viewer->setBinarisationThreshold(128);
    QImage shot = f.shot();
    testsupport::saveScreenshot(shot, "threshold128");
    for (int i : {0, 1, 127}) EXPECT_EQ(testsupport::pixelAt(shot, i, 1), grey(i)) << i;
    for (int i : {128, 200, 255}) EXPECT_EQ(testsupport::pixelAt(shot, i, 1), RGB(255, 0, 0)) << i;

    // Zero switches the red marking off; it does not mark all levels, as the grey expected for 255
    // below shows.
    f.viewer->setBinarisationThreshold(0);
    f.viewer->setLuminance(10);
    f.viewer->setContrast(20);
    shot = f.shot();
    // Contrast works in tenths, so 20 doubles the level before luminance 10 is added. Level 122
    // gives 254, while 123 would give 256 and is held at 255.
    for (int i : {0, 3, 100, 122, 123, 255})
        EXPECT_EQ(testsupport::pixelAt(shot, i, 1), grey(std::min(10 + 2 * i, 255))) << i;
    // Out of range: ignored.
    f.viewer->setLuminance(250);
    f.viewer->setContrast(5);
    f.viewer->setContrast(101);
    f.viewer->setLuminance(-101);
    EXPECT_EQ(f.viewer->getLuminance(), 10);
    EXPECT_EQ(f.viewer->getContrast(), 20u);
    // Makes luminance 10 and contrast 20 the values a reset returns to; without this call the
    // reset would not bring back 20.
    f.viewer->setCurrentVisuParamsAsDefault();
    f.viewer->setContrast(30);
    f.viewer->resetVisuParams();
    EXPECT_EQ(f.viewer->getContrast(), 20u);
    PALETTEENTRY e;
    // Entry 5 is 10 + 2 * 5 = 20, so the GDI palette itself carries the adjustment, not just the
    // painted pixels.
    ASSERT_EQ(GetPaletteEntries(f.viewer->getPalette(), 5, 1, &e), 1u);
    EXPECT_EQ(e.peRed, 20);
    EXPECT_EQ(e.peFlags, PC_RESERVED);
}

TEST(PictureScopeDisplay, CentralCrossAtHalfTheImage)
{
    ViewerFixture f(40, 30);
    std::vector<unsigned char> px(40 * 30, 50);
    f.viewer->setImg(px.data(), 40, 30);
    f.viewer->fitImgToWnd(true);
    f.viewer->drawCentralCross(true);
    const QImage shot = f.shot();
    testsupport::saveScreenshot(shot);
    // The cross runs through half the width and half the height of the image, here (20, 15). The
    // samples are taken 3 pixels from the window's edge, away from the crossing, so that each arm
    // is tested alone.
    const int cx = static_cast<int>(f.viewer->fromImgToVP_X(20));
    const int cy = static_cast<int>(f.viewer->fromImgToVP_Y(15));
    EXPECT_EQ(cx, 20);
    EXPECT_EQ(testsupport::pixelAt(shot, cx, 3), RGB(255, 0, 0));
    EXPECT_EQ(testsupport::pixelAt(shot, 3, cy), RGB(255, 0, 0));
    EXPECT_EQ(testsupport::pixelAt(shot, cx + 1, 3), grey(50));
    EXPECT_EQ(testsupport::pixelAt(shot, 3, cy - 1), grey(50));
}

// A larger image leaves no margin on the side where it ends; a smaller one
// is not cut on the side where it begins.
TEST(PictureScopeDisplay, DisplayMaxImageAreaKeepsTheViewFilled)
{
    ViewerFixture f(60, 40);
    struct Case {
        int w, h;
        double zoom, camX, camY;
    };
    // The first four images exceed the 60 x 40 window in both directions at their zoom. The next
    // three are smaller in both, and the last is wider but lower, so the two axes must be treated
    // separately.
    const Case cases[] = {
        {100, 80, 1, 0, 0},     {100, 80, 1, 99, 79}, {100, 80, 2, 50, 40}, {100, 80, 4, 95, 2},
        {30, 20, 1, -10, -10},  {30, 20, 1, 40, 30},  {30, 20, 0.5, 0, 0},  {200, 10, 1, 300, 5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " zoom " << k.zoom << " cam " << k.camX << "," << k.camY);
        std::vector<unsigned char> px(static_cast<std::size_t>(k.w) * k.h, 9);
        f.viewer->setImg(px.data(), k.w, k.h);
        f.viewer->setZoomFactor(k.zoom);
        f.viewer->centerImgOnPoint(k.camX, k.camY);
        f.viewer->displayMaxImageArea();
        const double xL = f.viewer->fromWndToImg_X(0), xR = f.viewer->fromWndToImg_X(59);
        const double yT = f.viewer->fromWndToImg_Y(0), yB = f.viewer->fromWndToImg_Y(39);
        // Larger than the window: neither side may show a margin. Centring 100 columns on x = 0 at
        // zoom 1 would put image coordinate -30.5 at the window's left edge, so the view has to
        // move to -0.5 or beyond.
        if (60 < k.w * k.zoom) {
            EXPECT_GE(xL, -0.5 - 1e-9);
            EXPECT_LE(xR, k.w - 0.5 + 1e-9);
        } else {
            // Smaller than the window: a margin is allowed, but column 0 must be visible. Centring
            // 30 columns on x = 40 would start the view at 9.5 and cut the first columns off.
            EXPECT_LE(xL, -0.5 + 1e-9);
        }
        if (40 < k.h * k.zoom) {
            EXPECT_GE(yT, -0.5 - 1e-9);
            EXPECT_LE(yB, k.h - 0.5 + 1e-9);
        } else {
            EXPECT_LE(yT, -0.5 + 1e-9);
        }
    }
}

TEST(PictureScopeDisplay, EllipseAndOverlayEntitiesAreDrawn)
{
    ViewerFixture f(64, 48);
    std::vector<unsigned char> px(32 * 24, 60);
    f.viewer->setImg(px.data(), 32, 24);
    f.viewer->setZoomFactor(2);
    // At zoom 2 the 32 x 24 image, centred, fills the 64 x 48 window exactly.
    f.viewer->centerImgOnPoint(16, 12);
    auto* c = new imgv::Circle2D(1);
    c->setPos(10, 10);
    c->setRadius(3);
    c->setColor(imgv::Entity2D::GREEN);
    f.viewer->addEntity(TCountedPtr<imgv::Entity2D>(c));
    auto* p = new imgv::Point2D(2);
    p->setPos(24, 6);
    p->setColor(imgv::Entity2D::YELLOW);
    f.viewer->addEntity(TCountedPtr<imgv::Entity2D>(p));
    f.viewer->setEllipse(20, 18, 4, 2);
    const QImage shot = f.shot();
    testsupport::saveScreenshot(shot);
    // The circle spans 2 * z * r = 12 window pixels.
    const int X = static_cast<int>(f.viewer->fromImgToVP_X(10)), Y = static_cast<int>(f.viewer->fromImgToVP_Y(10));
    // Scans the row through the circle's centre for the outermost green pixels.
    int first = -1, last = -1;
    for (int x = 0; x < 64; ++x)
        if (testsupport::pixelAt(shot, x, Y) == RGB(0, 255, 0)) {
            if (first < 0) first = x;
            last = x;
        }
    // Radius 3 at zoom 2 reaches 6 pixels to the left. With a span of 12 the last green column is
    // X + 5, so the right-hand side stops one pixel short of X + 6.
    EXPECT_EQ(first, X - 6);
    EXPECT_EQ(last + 1 - first, 12);
    EXPECT_EQ(testsupport::pixelAt(shot, X, Y), grey(60));  // hollow
    // The point's plus is 7 pixels wide, whatever the zoom.
    for (double zoom : {1.0, 8.0}) {
        f.viewer->setZoomFactor(zoom);
        f.viewer->centerImgOnPoint(24, 6);
        const QImage s = f.shot();
        const int PX = static_cast<int>(f.viewer->fromImgToVP_X(24)), PY = static_cast<int>(f.viewer->fromImgToVP_Y(6));
        int n = 0;
        // Adds one for each yellow pixel in the row through the point, which measures the
        // horizontal bar of the plus.
        for (int x = 0; x < 64; ++x) n += testsupport::pixelAt(s, x, PY) == RGB(255, 255, 0);
        EXPECT_EQ(n, 7) << zoom;
        EXPECT_EQ(testsupport::pixelAt(s, PX - 3, PY), RGB(255, 255, 0));
        EXPECT_EQ(testsupport::pixelAt(s, PX + 3, PY), RGB(255, 255, 0));
    }
    // The orange ellipse of setEllipse.
    f.viewer->setZoomFactor(2);
    f.viewer->centerImgOnPoint(16, 12);
    const QImage s = f.shot();
    const int EX = static_cast<int>(f.viewer->fromImgToVP_X(20)), EY = static_cast<int>(f.viewer->fromImgToVP_Y(18));
    // The half-width of 4 becomes 8 window pixels at zoom 2, so this is the leftmost pixel. Its
    // green is 125, unlike the 128 of Entity2D::ORANGE.
    EXPECT_EQ(testsupport::pixelAt(s, EX - 8, EY), RGB(255, 125, 0));
}

// What the operator sees: a camera-like image with saturated blobs in red,
// detected blobs circled, the central cross and the parameter overlay.
TEST(PictureScopeDisplay, OperatorViewScreenshot)
{
    ViewerFixture f(320, 256);
    std::vector<unsigned char> px(640 * 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 640; ++x) {
            // The background rises from 40 at the left to almost 100 at the right, and five round
            // blobs are added on top of it.
            double v = 40 + 60.0 * x / 640;
            for (int b = 0; b < 5; ++b) {
                const double dx = x - (80 + 120 * b), dy = y - (100 + 70 * b);
                v += 230 * std::exp(-(dx * dx + dy * dy) / 200.0);
            }
            // The limit is needed before the cast: the blob centred at (200, 170) reaches about
            // 58.75 + 230 = 288.75, which does not fit in a byte.
            px[static_cast<std::size_t>(y) * 640 + x] = static_cast<unsigned char>(std::min(v, 255.0));
        }
    f.viewer->setTitle("Camera 0");
    f.viewer->setImg(px.data(), 640, 512);
    f.viewer->fitImgToWnd(true);
    f.viewer->setBinarisationThreshold(250);
    for (unsigned int b = 0; b < 5; ++b) {
        auto* c = new imgv::Circle2D(b);
        c->setPos(80 + 120 * b, 100 + 70 * b);
        c->setRadius(24);
        c->setColor(imgv::Entity2D::GREEN);
        f.viewer->addEntity(TCountedPtr<imgv::Entity2D>(c));
    }
    f.viewer->drawCentralCross(true);
    f.viewer->setAdditionalInfo("5 blobs");
    f.viewer->displayPaletteParams();
    const QImage shot = f.shot();
    testsupport::saveScreenshot(shot);
    // The second blob, b = 1: x = 80 + 120 and y = 100 + 70. Its clipped centre is above the
    // threshold of 250 and so appears red.
    const int X = static_cast<int>(f.viewer->fromImgToVP_X(200)), Y = static_cast<int>(f.viewer->fromImgToVP_Y(170));
    EXPECT_EQ(testsupport::pixelAt(shot, X, Y), RGB(255, 0, 0));  // saturated centre
    EXPECT_EQ(testsupport::pixelAt(shot, X - 12, Y), RGB(0, 255, 0));  // radius 24 at zoom 0.5
    f.viewer->drawCentralCross(false);
}
