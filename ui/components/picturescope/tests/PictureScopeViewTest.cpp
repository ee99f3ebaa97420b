/*
 * Tests the viewer as a window: its title, zoom limits, image formats, closing and resizing. The
 * popup sits at (0, 0) without a frame, so screen and client coordinates agree and the tests can
 * place the real cursor directly on a window pixel. That cursor is shared state: the title and
 * zoom() depend on it, so tests move it into or out of the window before relying on either. Image
 * buffers are read back with rows padded to a multiple of four bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/pixops/IImage.h"
#include "ui/components/picturescope/tests/PictureScopeFixture.h"

namespace {

std::string windowText(HWND hwnd)
{
    // Zero-filled, so a window without text gives an empty string; longer titles are cut to fit
    // the buffer.
    char text[256] = {};
    GetWindowText(hwnd, text, sizeof text);
    return text;
}

}  // namespace

TEST(PictureScopeView, TitleReadsThePaddedCopy)
{
    ViewerFixture f(10, 5);
    std::vector<unsigned char> px(50);
    // Each pixel has its own value: (9, 4) is number 4 * 10 + 9 = 49 and holds 149.
    for (int i = 0; i < 50; ++i) px[i] = static_cast<unsigned char>(100 + i);
    f.viewer->setTitle("Camera 0");
    ViewerFixture::cursorAt(200, 200);
    f.viewer->setImg(px.data(), 10, 5);
    EXPECT_EQ(windowText(f.hwnd()), "Camera 0");  // cursor out of the window
    f.viewer->fitImgToWnd(true);
    f.viewer->centerImgOnPoint(5.5, 3);  // window pixel (9, 4) at image (9, 4)
    ViewerFixture::cursorAt(9, 4);
    f.viewer->updateTitle();
    // Byte 4 * 12 + 9 of the copy, pixel (9, 4) of the image.
    EXPECT_EQ(f.viewer->getImgBuffer()[4 * 12 + 9], 149);
    EXPECT_EQ(windowText(f.hwnd()), "Camera 0 - x = 9.00; y = 4.00; gl = 149");
    // The offset changes the displayed position, 9 + 100 and 4 - 4, but not the pixel that is
    // read. With an empty title the " - " separator goes too.
    f.viewer->displayCoordinatesWithOffset(100, -4);
    f.viewer->setTitle("");
    f.viewer->updateTitle();
    EXPECT_EQ(windowText(f.hwnd()), "x = 109.00; y = 0.00; gl = 149");
    f.viewer->displayCoordinatesWithOffset(0, 0);
    // A cursor at exactly w - 0.5 and h - 0.5 reads the last column and row.
    f.viewer->setZoomFactor(2);
    // Column 5 is the middle of the window, so it shows 10 - 0.5 = 9.5. Rounding that up would
    // give column 10, outside the image, yet the title must still read 149.
    f.viewer->centerImgOnPoint(10, 5.25);
    ViewerFixture::cursorAt(5, 2);
    ASSERT_DOUBLE_EQ(f.viewer->fromWndToImg_X(5), 9.5);
    ASSERT_DOUBLE_EQ(f.viewer->fromWndToImg_Y(2), 4.5);
    f.viewer->updateTitle();
    EXPECT_EQ(windowText(f.hwnd()), "x = 9.50; y = 4.50; gl = 149");
    f.viewer->clearScreen();
    EXPECT_EQ(windowText(f.hwnd()), "no image");
}

TEST(PictureScopeView, ZoomKeepsItsLimitsAndTheCursorPoint)
{
    ViewerFixture f(40, 30);
    const auto px = rampImage(40, 30);
    f.viewer->setImg(px.data(), 40, 30);
    f.viewer->fitImgToWnd(true);
    ASSERT_DOUBLE_EQ(f.viewer->getZoomFactor(), 1.0);
    // With the cursor outside the window, zooming keeps the camera where it is.
    ViewerFixture::cursorAt(100, 100);
    f.viewer->zoom(false);
    EXPECT_DOUBLE_EQ(f.viewer->getZoomFactor(), 0.5);
    double cx, cy;
    f.viewer->getCamPos(cx, cy);
    EXPECT_EQ(cx, 20);
    EXPECT_EQ(cy, 15);
    // 1000 is the largest zoom and is itself allowed. Doubling it is refused, as are 0 and 1000.5
    // below.
    f.viewer->setZoomFactor(1000);
    f.viewer->zoom(true);
    EXPECT_DOUBLE_EQ(f.viewer->getZoomFactor(), 1000);
    f.viewer->setZoomFactor(0);
    f.viewer->setZoomFactor(1000.5);
    EXPECT_DOUBLE_EQ(f.viewer->getZoomFactor(), 1000);
    // The image point under the cursor stays under it.
    f.viewer->setZoomFactor(2);
    f.viewer->centerImgOnPoint(20, 15);
    // The cursor is over image point (22.5, 16.5). To keep it there at zoom 4 the camera has to
    // move from (20, 15) to (21.5, 16).
    ViewerFixture::cursorAt(26, 19);
    double bx, by, ax, ay;
    ASSERT_TRUE(f.viewer->getMouseCursorPosInImg(bx, by));
    f.viewer->zoom(true);
    ASSERT_TRUE(f.viewer->getMouseCursorPosInImg(ax, ay));
    EXPECT_DOUBLE_EQ(f.viewer->getZoomFactor(), 4);
    EXPECT_NEAR(ax, bx, 1e-9);
    EXPECT_NEAR(ay, by, 1e-9);
}

TEST(PictureScopeView, ZeroWidthViewerKeepsItsZoom)
{
    ViewerFixture f(0, 30);
    ASSERT_EQ(f.viewer->getWidth(), 0);
    const auto px = rampImage(8, 6);
    f.viewer->setImg(px.data(), 8, 6);
    f.viewer->setZoomFactor(3);
    f.viewer->centerImgOnPoint(0, 0);
    // A width of 0 would give a zoom of 0, which is not valid, so 3 stays. The camera still moves
    // to the middle of the 8 x 6 image.
    f.viewer->fitImgToWnd(true);
    EXPECT_DOUBLE_EQ(f.viewer->getZoomFactor(), 3);
    double cx, cy;
    f.viewer->getCamPos(cx, cy);
    EXPECT_EQ(cx, 4);
    EXPECT_EQ(cy, 3);
}

// setImg copies exactly width x height bytes; empty images show no image;
// Pixops images of 8 bits and float show, others are ignored.
TEST(PictureScopeView, ImagesInAndOut)
{
    ViewerFixture f(20, 20);
    // Allocated to the exact size, so reading padded rows from the source would run past its end.
    std::unique_ptr<unsigned char[]> exact(new unsigned char[5 * 3]);
    for (int i = 0; i < 15; ++i) exact[i] = static_cast<unsigned char>(i);
    f.viewer->setImg(exact.get(), 5, 3);
    ASSERT_NE(f.viewer->getImgBuffer(), nullptr);
    // Rows of 5 are padded to 8 in the copy: row 2, column 4 is byte 20 there but element 14 in
    // the source.
    EXPECT_EQ(f.viewer->getImgBuffer()[2 * 8 + 4], 14);
    f.viewer->setImg(exact.get(), 0, 3);
    EXPECT_EQ(f.viewer->getImgBuffer(), nullptr);

    IImage floats(ISize(3, 2), IDataType::Float);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) floats.row<float>(y)[x] = 10.6f * (x + 1) + y;
    f.viewer->setImg(&floats);
    ASSERT_EQ(f.viewer->getImgWidth(), 3);
    EXPECT_EQ(f.viewer->getImgBuffer()[0], 11);
    EXPECT_EQ(f.viewer->getImgBuffer()[4 + 2], 33);  // 32.8 + 0.5, truncated
    IImage bytes(ISize(2, 2), IDataType::UChar);
    bytes.row<unsigned char>(1)[1] = 77;
    f.viewer->setImg(&bytes);
    EXPECT_EQ(f.viewer->getImgBuffer()[4 + 1], 77);
    // An unsupported type leaves the previous image in place, so the width stays 2 and does not
    // become 6.
    IImage shorts(ISize(6, 6), IDataType::UShort);
    f.viewer->setImg(&shorts);
    EXPECT_EQ(f.viewer->getImgWidth(), 2);
}

TEST(PictureScopeView, CloseHidesAndNotifies)
{
    std::vector<LPARAM> closed;
    testsupport::HandlerWindow owner(10, 10, [&](HWND, UINT m, WPARAM, LPARAM l) {
        if (m == imgv::PictureScope::WM_VIEWER_CLOSED) closed.push_back(l);
        return false;
    });
    imgv::PictureScope v;
    v.create(owner.hwnd(), 0, 0, 50, 40, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    testsupport::settleGui();
    ASSERT_TRUE(v.isVisible());
    SendMessage(v.getHwnd(), WM_CLOSE, 0, 0);
    testsupport::settleGui();
    EXPECT_FALSE(v.isVisible());
    // Closing hides the window without destroying it, which is why show(true) can bring it back.
    EXPECT_TRUE(IsWindow(v.getHwnd()));
    ASSERT_EQ(closed.size(), 1u);
    // The message carries the viewer's address, so an owner can tell which viewer was closed.
    EXPECT_EQ(closed[0], reinterpret_cast<LPARAM>(&v));
    EXPECT_EQ(imgv::PictureScope::WM_VIEWER_CLOSED, 0x8001u);
    v.show(true);
    EXPECT_TRUE(v.isVisible());
    int x, y, w, h;
    EXPECT_FALSE(v.getPosition(x, y, w, h));
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 40);
}

TEST(PictureScopeView, SizingKeepsTheImageAspect)
{
    ViewerFixture f(40, 30);
    const auto px = rampImage(40, 20);  // B = 2
    f.viewer->setImg(px.data(), 40, 20);
    // Frame and caption sizes depend on the system's settings, so the expected edges are built
    // from them.
    const int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
    const int hc = GetSystemMetrics(SM_CYCAPTION);
    // Without the two frames the width is 200, so at B = 2 the inner height must become 100. The
    // handler writes the answer back into the rectangle.
    RECT r{0, 0, 2 * fx + 200, 300};
    SendMessage(f.hwnd(), WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.bottom, hc + fy + 100);
    // Dragging the bottom edge makes the height lead: 50 gives a width of 100, measured from a
    // left edge that stays at 10.
    RECT b{10, 0, 500, hc + fy + 50};
    SendMessage(f.hwnd(), WM_SIZING, WMSZ_BOTTOM, reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(b.right, 10 + 2 * fx + 100);
    // Dragging the top left corner keeps the right edge at 400 and moves the left one instead.
    RECT l{0, 0, 400, hc + fy + 50};
    SendMessage(f.hwnd(), WM_SIZING, WMSZ_TOPLEFT, reinterpret_cast<LPARAM>(&l));
    EXPECT_EQ(l.left, 400 - 2 * fx - 100);
}
