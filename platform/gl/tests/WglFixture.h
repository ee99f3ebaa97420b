#pragma once

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include "platform/gl/Faults.h"
#include "platform/gl/Wgl.h"
#include "platform/win/LastError.h"
#include "testing/GlTestSupport.h"

namespace wgltest {

// The request a scene window makes: double-buffered RGBA drawn to a window
// with OpenGL, 24 colour bits, 32 depth bits.
inline win::PIXELFORMATDESCRIPTOR sceneRequest()
{
    win::PIXELFORMATDESCRIPTOR pfd;
    pfd.nSize = 40;
    pfd.nVersion = 1;
    pfd.dwFlags = 0x25;
    pfd.iPixelType = win::PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 32;
    return pfd;
}

// A window with its pixel format and a context made current on it.
struct GlWindow {
    win::HWND hwnd = nullptr;
    win::HDC dc = nullptr;
    win::HGLRC rc = nullptr;
};

inline GlWindow openGlWindow(testsupport::GlWindowHost& host, int width, int height)
{
    GlWindow w;
    w.hwnd = host.addWindow(width, height);
    w.dc = host.dc(w.hwnd);
    const win::PIXELFORMATDESCRIPTOR pfd = sceneRequest();
    const int format = win::ChoosePixelFormat(w.dc, &pfd);
    EXPECT_EQ(format, 1);
    EXPECT_TRUE(win::SetPixelFormat(w.dc, format, &pfd));
    w.rc = win::wglCreateContext(w.dc);
    EXPECT_NE(w.rc, nullptr) << win::GetLastError();
    EXPECT_TRUE(win::wglMakeCurrent(w.dc, w.rc));
    return w;
}

// Releases and deletes every context of the test.
class WglTest : public ::testing::Test {
protected:
    ~WglTest() override
    {
        win::wglMakeCurrent(nullptr, nullptr);
        for (win::HGLRC rc : _contexts) win::wglDeleteContext(rc);
        wingl::simulateMissingDisplay(false);
    }
    GlWindow open(int width, int height)
    {
        GlWindow w = openGlWindow(host, width, height);
        if (w.rc) _contexts.push_back(w.rc);
        return w;
    }
    // A context on the window's format, not made current.
    win::HGLRC newContext(win::HDC dc)
    {
        const win::HGLRC rc = win::wglCreateContext(dc);
        EXPECT_NE(rc, nullptr) << win::GetLastError();
        if (rc) _contexts.push_back(rc);
        return rc;
    }
    // glReadPixels of the current framebuffer, rows turned top-down.
    static std::vector<std::uint8_t> readTopDown(int width, int height)
    {
        std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        std::vector<std::uint8_t> topDown(bottomUp.size());
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        for (int y = 0; y < height; ++y)
            std::copy_n(bottomUp.begin() + (height - 1 - y) * row, row, topDown.begin() + y * row);
        return topDown;
    }

    testsupport::GlWindowHost host;

private:
    std::vector<win::HGLRC> _contexts;
};

}  // namespace wgltest
