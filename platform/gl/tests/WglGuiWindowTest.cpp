// WGL on real windows of the GUI layer: the frame SwapBuffers stores is what
// the widget shows, GDI drawn after it lands on top, and the framebuffer
// follows the client size before WM_SIZE arrives.

#include <GL/gl.h>

#include "platform/gl/WindowFrame.h"
#include "platform/gl/WindowHost.h"
#include "platform/gl/Wgl.h"
#include "platform/mfc/Windows.h"
#include "testing/GuiTestSupport.h"

namespace {

constexpr int kGuiW = 160;
constexpr int kGuiH = 120;

// A window with its own context, made current on a DC of the window.
class WglGuiWindowTest : public ::testing::Test {
protected:
    WglGuiWindowTest() : window(kGuiW, kGuiH)
    {
        testsupport::settleGui();  // the first paint is behind us
        dc = win::GetDC(window.hwnd());
        win::PIXELFORMATDESCRIPTOR pfd;
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = win::PFD_DRAW_TO_WINDOW | win::PFD_SUPPORT_OPENGL | win::PFD_DOUBLEBUFFER;
        pfd.cColorBits = 24;
        pfd.cDepthBits = 32;
        EXPECT_TRUE(win::SetPixelFormat(dc, win::ChoosePixelFormat(dc, &pfd), &pfd));
        rc = win::wglCreateContext(dc);
        EXPECT_NE(rc, nullptr) << win::GetLastError();
        EXPECT_TRUE(win::wglMakeCurrent(dc, rc));
    }
    ~WglGuiWindowTest() override
    {
        win::wglMakeCurrent(nullptr, nullptr);
        if (rc) win::wglDeleteContext(rc);
        win::ReleaseDC(window.hwnd(), dc);
    }
    // A red triangle (apex up) on blue, over the whole viewport.
    static void drawTriangle(int width, int height)
    {
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(GL_TRIANGLES);
        glColor3f(1, 0, 0);
        glVertex2f(-0.8f, -0.8f);
        glVertex2f(0.8f, -0.8f);
        glVertex2f(0.0f, 0.8f);
        glEnd();
    }

    testsupport::HandlerWindow window;
    win::HDC dc = nullptr;
    win::HGLRC rc = nullptr;
};

TEST_F(WglGuiWindowTest, TheWidgetShowsTheSwappedFrameWithGdiOnTop)
{
    ASSERT_EQ(wingl::windowHost(), wingl::guiWindowHost());
    ASSERT_TRUE(rc);
    drawTriangle(kGuiW, kGuiH);
    ASSERT_TRUE(win::SwapBuffers(dc));

    QImage shot = testsupport::grabWindow(window.hwnd());
    testsupport::saveScreenshot(shot, "triangle");
    ASSERT_EQ(shot.size(), QSize(kGuiW, kGuiH));
    const win::COLORREF red = win::RGB(255, 0, 0), blue = win::RGB(0, 0, 255);
    struct Probe {
        int x, y;
        win::COLORREF colour;
    } const probes[] = {{80, 60, red}, {80, 20, red}, {30, 100, red},  // apex at the top
                        {2, 2, blue}, {80, 110, blue}, {150, 20, blue}};
    for (const Probe& p : probes)
        EXPECT_EQ(testsupport::pixelAt(shot, p.x, p.y), p.colour) << p.x << "," << p.y;

    // GDI after the frame: a green line across it, the frame around it kept.
    HDC gdi = win::GetDC(window.hwnd());
    HPEN pen = win::CreatePen(win::PS_SOLID, 1, win::RGB(0, 255, 0));
    HGDIOBJ old = win::SelectObject(gdi, pen);
    win::MoveToEx(gdi, 0, 60, nullptr);
    win::LineTo(gdi, kGuiW, 60);
    win::SelectObject(gdi, old);
    win::DeleteObject(pen);
    win::ReleaseDC(window.hwnd(), gdi);
    shot = testsupport::grabWindow(window.hwnd());
    testsupport::saveScreenshot(shot, "gdi-on-top");
    EXPECT_EQ(testsupport::pixelAt(shot, 10, 60), win::RGB(0, 255, 0));
    EXPECT_EQ(testsupport::pixelAt(shot, 80, 60), win::RGB(0, 255, 0));
    EXPECT_EQ(testsupport::pixelAt(shot, 80, 61), red);
    EXPECT_EQ(testsupport::pixelAt(shot, 10, 59), blue);
}

TEST_F(WglGuiWindowTest, PaintDcAndResizeGiveFramesOfTheClientSize)
{
    ASSERT_TRUE(rc);
    // Frames made in WM_SIZE (already at the new size) and WM_PAINT (on
    // BeginPaint's device context).
    int sizedW = 0, sizedH = 0, paints = 0;
    bool yellow = true;  // the paint's frame: yellow, or the triangle at the client size
    window.setHandler([&](win::HWND hwnd, win::UINT message, win::WPARAM, win::LPARAM lParam) {
        if (message == win::WM_SIZE) {
            drawTriangle(win::LOWORD(static_cast<std::uintptr_t>(lParam)),
                         win::HIWORD(static_cast<std::uintptr_t>(lParam)));
            win::SwapBuffers(dc);
            if (auto frame = wingl::windowFrame(hwnd)) {
                sizedW = frame->width;
                sizedH = frame->height;
            }
            return true;
        }
        if (message == win::WM_PAINT) {
            win::PAINTSTRUCT ps;
            win::BeginPaint(hwnd, &ps);
            EXPECT_EQ(win::WindowFromDC(ps.hdc), hwnd);
            EXPECT_TRUE(win::wglMakeCurrent(ps.hdc, rc));
            if (yellow) {
                glClearColor(1, 1, 0, 1);
                glClear(GL_COLOR_BUFFER_BIT);
            } else {
                win::RECT client;
                win::GetClientRect(hwnd, &client);
                drawTriangle(client.right, client.bottom);
            }
            EXPECT_TRUE(win::SwapBuffers(ps.hdc));
            win::EndPaint(hwnd, &ps);
            ++paints;
            return true;
        }
        return false;
    });
    win::InvalidateRect(window.hwnd(), nullptr, 0);
    QImage shot = testsupport::grabWindow(window.hwnd());
    EXPECT_GE(paints, 1);
    EXPECT_EQ(testsupport::pixelAt(shot, 80, 60), win::RGB(255, 255, 0));

    ASSERT_TRUE(win::wglMakeCurrent(dc, rc));
    paints = 0;
    yellow = false;
    win::MoveWindow(window.hwnd(), 0, 0, 220, 170, 0);  // the grown part is painted
    EXPECT_EQ(sizedW, 220);
    EXPECT_EQ(sizedH, 170);
    shot = testsupport::grabWindow(window.hwnd());
    testsupport::saveScreenshot(shot, "resized");
    ASSERT_EQ(shot.size(), QSize(220, 170));
    auto frame = wingl::windowFrame(window.hwnd());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 220);
    EXPECT_EQ(frame->height, 170);
    EXPECT_GE(paints, 1);
    EXPECT_EQ(testsupport::pixelAt(shot, 110, 85), win::RGB(255, 0, 0));
    EXPECT_EQ(testsupport::pixelAt(shot, 215, 165), win::RGB(0, 0, 255));
}

}  // namespace
