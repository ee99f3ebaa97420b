/*
 * Drives a real zoom window through its methods and window messages, then reads back its size,
 * zoom, centre, origin and pixels. The fixture fills an image with a known pattern, hands it to
 * the window object and creates the window afterwards. Positions are in image pixels, sizes in
 * window pixels, so at zoom 2 a distance in the window counts half in the image.
 */
#include <gtest/gtest.h>

#include <vector>

#include "testing/GuiTestSupport.h"
#include "ui/components/tools/ImageZoom.h"

namespace {

// A zoom window of the given client size (a popup without frame, so window
// and client agree while the bars are off).
struct ImageZoomFixture {
    ImageZoom zoom;
    // The zoom window can show this memory without copying it, as the even-width case below
    // proves, so it must not be resized after setImage.
    std::vector<BYTE> image;
    ImageZoomFixture(int iw, int ih, int cw, int ch, int z = 0)
    {
        image.resize(static_cast<std::size_t>(iw) * ih);
        // Neighbouring pixels differ by 1 along a row and by 7 down a column (modulo 256), so a
        // shift or a wrong row length shows up.
        for (int y = 0; y < ih; ++y)
            for (int x = 0; x < iw; ++x) image[static_cast<std::size_t>(y) * iw + x] = static_cast<BYTE>((x + 7 * y) & 0xFF);
        zoom.setImage(iw, ih, image.data());
        zoom.setGros(z);  // before the window: the client starts at cw x ch
        zoom.CreateEx(0, ImageZoom::imageZoomClassName, "zoom", WS_POPUP | WS_VISIBLE, 0, 0, cw, ch, nullptr,
                      nullptr);
        zoom.adaptWinZoom();
    }
    // Scroll bars reduce the client area; adding them back gives a size that compares with
    // clientSize() whether they are on or off.
    CSize client()
    {
        CRect r;
        zoom.GetClientRect(&r);
        return CSize(r.Width() + (zoom.verticalBar() ? GetSystemMetrics(SM_CXVSCROLL) : 0),
                     r.Height() + (zoom.horizontalBar() ? GetSystemMetrics(SM_CYHSCROLL) : 0));
    }
};

TEST(ImageZoom, WindowSizeFollowsTheImageAndTheZoom)
{
    struct Case {
        int iw, ih, cw, ch, z, ew, eh;
    };
    // At zoom 0 the window takes the image's proportions: 2000 x 1000 in 1000 x 1000 gives 1000 x
    // 500, and a smaller image is not enlarged. At zoom 3, 301 x 299 becomes 300 x 300, divisible
    // by 3. At zoom 2, a 100 x 100 image needs no more than 200 x 200.
    const Case cases[] = {
        {2000, 1000, 1000, 1000, 0, 1000, 500}, {640, 480, 800, 700, 0, 640, 480},
        {640, 480, 320, 240, 0, 320, 240},      {1000, 1000, 301, 299, 3, 300, 300},
        {100, 100, 400, 400, 2, 200, 200},
    };
    for (const Case& c : cases) {
        ImageZoomFixture f(c.iw, c.ih, c.cw, c.ch, c.z);
        EXPECT_EQ(f.zoom.clientSize(), CSize(c.ew, c.eh)) << c.iw << "x" << c.ih << " z" << c.z;
        EXPECT_EQ(f.client(), CSize(c.ew, c.eh)) << c.iw << "x" << c.ih << " z" << c.z;
    }
    // The whole zoomed image fits, so neither bar is needed.
    ImageZoomFixture clamped(100, 100, 400, 400, 2);
    EXPECT_FALSE(clamped.zoom.horizontalBar());
    EXPECT_FALSE(clamped.zoom.verticalBar());
}

TEST(ImageZoom, OddWidthsAreShownFromPaddedRowsAndNullIsIgnored)
{
    ImageZoomFixture f(641, 10, 200, 200);
    ASSERT_NE(f.zoom.shownImage(), f.image.data());
    const BYTE* shown = f.zoom.shownImage();
    // Rows of 641 bytes are padded to 644, the next multiple of 4. Byte 640 is the last pixel of a
    // row and byte 641 the first of the padding, which is 0.
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(shown[y * 644 + 640], f.image[static_cast<std::size_t>(y) * 641 + 640]) << y;
        EXPECT_EQ(shown[y * 644 + 641], 0) << y;
    }
    ImageZoomFixture even(640, 10, 200, 200);
    EXPECT_EQ(even.zoom.shownImage(), even.image.data());
    // A null image leaves the earlier one shown, although another size comes with it.
    even.zoom.setImage(10, 10, nullptr);
    EXPECT_EQ(even.zoom.shownImage(), even.image.data());
}

TEST(ImageZoom, WheelKeysAndNegativeZooms)
{
    ImageZoomFixture f(400, 400, 200, 200);
    // The wheel distance is the signed high word of wParam, 120 per notch. Turning back at zoom 0
    // changes nothing.
    f.zoom.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(f.zoom.zoom(), 0);
    f.zoom.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(f.zoom.zoom(), 1);
    f.zoom.SendMessage(WM_KEYUP, '4', 0);
    EXPECT_EQ(f.zoom.zoom(), 4);
    f.zoom.SendMessage(WM_KEYUP, VK_SUBTRACT, 0);
    EXPECT_EQ(f.zoom.zoom(), 3);
    f.zoom.SendMessage(WM_KEYUP, VK_NUMPAD0 + 2, 0);
    EXPECT_EQ(f.zoom.zoom(), 2);
    // A negative zoom is ignored, so the 2 set by the key stays.
    f.zoom.setGros(-1);
    EXPECT_EQ(f.zoom.zoom(), 2);
    CString caption;
    f.zoom.GetWindowText(caption);
    EXPECT_STREQ(caption, " ( X 2 )");
}

TEST(ImageZoom, PanningAndScrollCodesMoveTheCentre)
{
    ImageZoomFixture f(400, 400, 200, 200, 2);  // 100 x 100 image pixels visible
    f.zoom.defineFromPos(200, 200, true);
    EXPECT_EQ(f.zoom.centre(), CPoint(200, 200));
    const CSize c = f.zoom.clientSize();
    // At zoom 2 the client shows c.cx / 2 image pixels and half of them lie left of the centre,
    // hence c.cx / 4: a client of 200 gives 200 - 50 = 150.
    EXPECT_EQ(f.zoom.origin(), CPoint(200 - c.cx / 4, 200 - c.cy / 4));

    // The first move gives the drag its starting point. The second is 20 right and 10 up of it,
    // which at zoom 2 moves the centre from (200, 200) to (190, 205).
    f.zoom.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 50));
    f.zoom.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(70, 40));  // 20 right, 10 up → 10 left, 5 down
    EXPECT_EQ(f.zoom.centre(), CPoint(190, 205));

    struct Case {
        UINT message, code;
        int pos;
        CPoint centre;
    };
    const int hx = c.cx / 4, hy = c.cy / 4;
    // The cases build on each other, so their order matters: each starts at the centre the one
    // before left. With a client of 200 x 200, hx and hy are 50, and x goes 190, 191, 141, 50. The
    // thumb position 100 is the top visible row, so the centre is at 150. The far end is 400 - 100
    // + 50 = 350.
    const Case cases[] = {
        {WM_HSCROLL, SB_LINERIGHT, 0, {191, 205}},       {WM_HSCROLL, SB_PAGELEFT, 0, {191 - hx, 205}},
        {WM_HSCROLL, SB_LEFT, 0, {hx, 205}},             {WM_VSCROLL, SB_LINEUP, 0, {hx, 204}},
        {WM_VSCROLL, SB_THUMBTRACK, 100, {hx, 100 + hy}}, {WM_VSCROLL, SB_BOTTOM, 0, {hx, 400 - c.cy / 2 + hy}},
        {WM_HSCROLL, SB_RIGHT, 0, {400 - c.cx / 2 + hx, 400 - c.cy / 2 + hy}},
    };
    for (const Case& k : cases) {
        f.zoom.SendMessage(k.message, MAKEWPARAM(k.code, k.pos), 0);
        EXPECT_EQ(f.zoom.centre(), k.centre) << k.message << " " << k.code;
    }
}

TEST(ImageZoom, WindowPixelsShowTheImageFromTheOrigin)
{
    ImageZoomFixture f(64, 64, 40, 40, 2);
    f.zoom.defineFromPos(30, 30, true);
    f.zoom.Invalidate();
    const QImage shot = testsupport::grabWindow(f.zoom.m_hWnd);
    testsupport::saveScreenshot(shot);
    const CPoint o = f.zoom.origin();
    // The probes stay in the upper left part of the 40 x 40 client, away from the edges where
    // scroll bars stand. Rows 0 and 1 fall on the same image row, which checks that pixels are
    // doubled.
    for (int y : {0, 1, 7, 19})
        for (int x : {0, 3, 18}) {
            // The fixture's pattern at the image pixel under (x, y): halving undoes zoom 2, so x =
            // 18 shows column o.x + 9.
            const int grey = (o.x + x / 2 + 7 * (o.y + y / 2)) & 0xFF;
            EXPECT_EQ(testsupport::pixelAt(shot, x, y), RGB(grey, grey, grey)) << x << "," << y;
        }
}

}  // namespace
