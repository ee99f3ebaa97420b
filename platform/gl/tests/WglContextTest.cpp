/*
 * Exercises pixel formats, context lifetime, sharing and thread ownership through the public
 * calls, with windows supplied by the fixture's host. Failures are checked by return value and
 * last error, and in most tests the error is reset first so that a stale value cannot pass.
 * Drawing is verified end to end: clear, swap, then read a pixel of the stored frame. The tests
 * rely on a window opened by the fixture having its context current on the test's thread.
 */
#include <thread>

#include "platform/gl/tests/WglFixture.h"

using namespace wgltest;

namespace {

using ContextTest = WglTest;

TEST_F(ContextTest, OneDoubleBufferedRgbaFormatDescribedAsRequested)
{
    const win::HWND hwnd = host.addWindow(16, 16);
    const win::HDC dc = host.dc(hwnd);
    const win::PIXELFORMATDESCRIPTOR request = sceneRequest();
    ASSERT_EQ(win::ChoosePixelFormat(dc, &request), 1);

    win::PIXELFORMATDESCRIPTOR pfd;
    ASSERT_EQ(win::DescribePixelFormat(dc, 1, sizeof pfd, &pfd), 1);
    EXPECT_EQ(pfd.nSize, 40);
    EXPECT_EQ(pfd.nVersion, 1);
    // 0x25 is 0x20 + 0x04 + 0x01: OpenGL support, drawing to a window and double buffering.
    EXPECT_EQ(pfd.dwFlags & 0x25u, 0x25u);
    EXPECT_EQ(pfd.dwFlags & win::PFD_GENERIC_FORMAT, 0u);
    EXPECT_EQ(pfd.iPixelType, win::PFD_TYPE_RGBA);
    EXPECT_EQ(pfd.cColorBits, 24);
    EXPECT_EQ(pfd.cAlphaBits, 8);
    EXPECT_EQ(pfd.cRedBits + pfd.cGreenBits + pfd.cBlueBits, 24);
    EXPECT_EQ(pfd.cDepthBits, 24);
    EXPECT_EQ(pfd.cStencilBits, 8);
    EXPECT_EQ(pfd.iLayerType, win::PFD_MAIN_PLANE);

    // Without a descriptor only the count; with a short one only its bytes.
    EXPECT_EQ(win::DescribePixelFormat(dc, 0, 0, nullptr), 1);
    win::PIXELFORMATDESCRIPTOR shortCopy;
    // A marker value behind the part that is copied: 8 bytes cover nSize, nVersion and dwFlags (2
    // + 2 + 4), so the 99 must survive.
    shortCopy.cDepthBits = 99;
    EXPECT_EQ(win::DescribePixelFormat(dc, 1, 8, &shortCopy), 1);
    EXPECT_EQ(shortCopy.nSize, 40);
    EXPECT_EQ(shortCopy.cDepthBits, 99);

    // Set once; the same format again is accepted, another is not.
    EXPECT_TRUE(win::SetPixelFormat(dc, 1, &request));
    EXPECT_TRUE(win::SetPixelFormat(dc, 1, &request));
    win::SetLastError(0);
    EXPECT_FALSE(win::SetPixelFormat(dc, 2, &request));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PIXEL_FORMAT);
}

TEST_F(ContextTest, RequestsWithoutAFormatAreRefused)
{
    const win::HDC dc = host.dc(host.addWindow(16, 16));
    struct Case {
        const char* what;
        win::DWORD flags;
        win::BYTE type;
    };
    // Each row breaks one rule of ChoosePixelFormat, so a failure names the rule that no longer
    // holds. The rest of the descriptor comes from the fixture's normal request.
    const Case cases[] = {
        {"colour index", 0x25, win::PFD_TYPE_COLORINDEX},
        {"stereo", 0x25 | win::PFD_STEREO, win::PFD_TYPE_RGBA},
        {"bitmap", win::PFD_DRAW_TO_BITMAP | win::PFD_SUPPORT_OPENGL, win::PFD_TYPE_RGBA},
        {"GDI", 0x25 | win::PFD_SUPPORT_GDI, win::PFD_TYPE_RGBA},
    };
    for (const Case& c : cases) {
        win::PIXELFORMATDESCRIPTOR pfd = sceneRequest();
        pfd.dwFlags = c.flags;
        pfd.iPixelType = c.type;
        win::SetLastError(0);
        EXPECT_EQ(win::ChoosePixelFormat(dc, &pfd), 0) << c.what;
        EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PIXEL_FORMAT) << c.what;
    }
    // Stereo that does not matter, and a single-buffered request, get the one format.
    win::PIXELFORMATDESCRIPTOR pfd = sceneRequest();
    pfd.dwFlags |= win::PFD_STEREO | win::PFD_STEREO_DONTCARE;
    EXPECT_EQ(win::ChoosePixelFormat(dc, &pfd), 1);
    // The double-buffer flag is not among the things a request is refused for.
    pfd.dwFlags = win::PFD_DRAW_TO_WINDOW | win::PFD_SUPPORT_OPENGL;
    EXPECT_EQ(win::ChoosePixelFormat(dc, &pfd), 1);

    win::SetLastError(0);
    EXPECT_EQ(win::ChoosePixelFormat(dc, nullptr), 0);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
    win::PIXELFORMATDESCRIPTOR out;
    // Format 2 is an error here because a descriptor is given; with a null one the number would
    // not be looked at.
    EXPECT_EQ(win::DescribePixelFormat(dc, 2, sizeof out, &out), 0);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PIXEL_FORMAT);
}

TEST_F(ContextTest, UnknownDeviceContextsAndContextsFailWithTheirErrors)
{
    // An arbitrary value that the host must not know as a device context. It is only looked up,
    // never dereferenced.
    const win::HDC unknown = reinterpret_cast<win::HDC>(0x77);
    const win::PIXELFORMATDESCRIPTOR pfd = sceneRequest();
    win::PIXELFORMATDESCRIPTOR out;
    // Wrapped in lambdas so that each call runs inside the loop, after the last error has been
    // cleared for it.
    const std::pair<const char*, std::function<bool()>> calls[] = {
        {"ChoosePixelFormat", [&] { return win::ChoosePixelFormat(unknown, &pfd) != 0; }},
        {"SetPixelFormat", [&] { return win::SetPixelFormat(unknown, 1, &pfd) != 0; }},
        {"DescribePixelFormat",
         [&] { return win::DescribePixelFormat(unknown, 1, sizeof out, &out) != 0; }},
        {"wglCreateContext", [&] { return win::wglCreateContext(unknown) != nullptr; }},
        {"SwapBuffers", [&] { return win::SwapBuffers(unknown) != 0; }},
    };
    for (const auto& [name, call] : calls) {
        win::SetLastError(0);
        EXPECT_FALSE(call()) << name;
        EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE) << name;
    }

    // A window without pixel format has no context and nothing to swap.
    const win::HWND bare = host.addWindow(8, 8);
    EXPECT_EQ(win::wglCreateContext(host.dc(bare)), nullptr);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PIXEL_FORMAT);
    EXPECT_FALSE(win::SwapBuffers(host.dc(bare)));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PIXEL_FORMAT);

    // A context made on one window cannot draw on a window of no format.
    GlWindow w = open(8, 8);
    EXPECT_FALSE(win::wglMakeCurrent(host.dc(bare), w.rc));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PIXEL_FORMAT);
    // The window is refused before the previous context is released, so the thread still has the
    // one it had.
    EXPECT_EQ(win::wglGetCurrentContext(), w.rc);

    // A deleted context is released first and then unknown.
    const win::HGLRC rc = win::wglCreateContext(w.dc);
    ASSERT_NE(rc, nullptr);
    ASSERT_TRUE(win::wglMakeCurrent(w.dc, rc));
    EXPECT_TRUE(win::wglDeleteContext(rc));
    // Deleting the current context must also clear the thread's handles, otherwise the getters
    // would return a handle that no longer exists.
    EXPECT_EQ(win::wglGetCurrentContext(), nullptr);
    EXPECT_EQ(win::wglGetCurrentDC(), nullptr);
    // Handle values are not given out twice, so the old one stays unknown and cannot reach a later
    // context.
    EXPECT_FALSE(win::wglMakeCurrent(w.dc, rc));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
    EXPECT_FALSE(win::wglDeleteContext(rc));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
}

TEST_F(ContextTest, FaultSwitchFailsFormatsAndContextsButNotExistingOnes)
{
    GlWindow before = open(8, 8);
    const win::HDC dc = host.dc(host.addWindow(8, 8));
    const win::PIXELFORMATDESCRIPTOR pfd = sceneRequest();
    // Set while the display is still available, because wglCreateContext at the end of the test
    // needs a window with a format.
    ASSERT_TRUE(win::SetPixelFormat(dc, 1, &pfd));

    wingl::simulateMissingDisplay(true);
    // Reset before each call: they all fail with the same error, so an earlier one could hide a
    // call that sets none.
    win::SetLastError(0);
    EXPECT_EQ(win::ChoosePixelFormat(dc, &pfd), 0);
    EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_SUPPORTED);
    win::PIXELFORMATDESCRIPTOR out;
    win::SetLastError(0);
    EXPECT_EQ(win::DescribePixelFormat(dc, 1, sizeof out, &out), 0);
    EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_SUPPORTED);
    win::SetLastError(0);
    EXPECT_FALSE(win::SetPixelFormat(dc, 1, &pfd));
    EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_SUPPORTED);
    win::SetLastError(0);
    EXPECT_EQ(win::wglCreateContext(dc), nullptr);
    EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_SUPPORTED);
    EXPECT_EQ(win::FormatMessage(win::GetLastError()), "The request is not supported.");

    // Making an existing context current and swapping do not ask for the display, so drawing must
    // still reach the stored frame.
    ASSERT_TRUE(win::wglMakeCurrent(before.dc, before.rc));
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(win::SwapBuffers(before.dc));
    EXPECT_EQ(wingl::windowFrame(before.hwnd)->pixel(3, 3), testsupport::rgba(0, 255, 0));

    wingl::simulateMissingDisplay(false);
    // Shows that the failure was not remembered: the same device context gets its context once the
    // switch is off.
    const win::HGLRC after = win::wglCreateContext(dc);
    EXPECT_NE(after, nullptr);
    win::wglDeleteContext(after);
}

TEST_F(ContextTest, SharingIsRefusedForContextsThatMayHoldObjects)
{
    GlWindow a = open(8, 8);
    const win::HGLRC fresh = newContext(a.dc);
    const win::HGLRC used = newContext(a.dc);
    // Made current and then replaced, `used` is current nowhere but has been before. That
    // separates the two reasons for ERROR_BUSY, with a.rc as the one current now.
    ASSERT_TRUE(win::wglMakeCurrent(a.dc, used));
    ASSERT_TRUE(win::wglMakeCurrent(a.dc, a.rc));
    const win::HGLRC unknown = reinterpret_cast<win::HGLRC>(0x99);
    struct Case {
        const char* what;
        win::HGLRC first, second;
        win::DWORD error;
    };
    // The case of a context with itself uses `fresh`, which was never current, so ERROR_BUSY
    // cannot be the cause there. `fresh` must come out of the refusals unchanged, as it is shared
    // successfully below.
    const Case cases[] = {
        {"unknown first", unknown, fresh, win::ERROR_INVALID_HANDLE},
        {"unknown second", a.rc, unknown, win::ERROR_INVALID_HANDLE},
        {"itself", fresh, fresh, win::ERROR_INVALID_PARAMETER},
        {"second current now", fresh, a.rc, win::ERROR_BUSY},
        {"second current before", a.rc, used, win::ERROR_BUSY},
    };
    for (const Case& c : cases) {
        win::SetLastError(0);
        EXPECT_FALSE(win::wglShareLists(c.first, c.second)) << c.what;
        EXPECT_EQ(win::GetLastError(), c.error) << c.what;
    }
    // A context never current joins; once current, it no longer can.
    EXPECT_TRUE(win::wglShareLists(a.rc, fresh));
    EXPECT_TRUE(win::wglMakeCurrent(a.dc, fresh));
    // The same pair that was accepted a moment ago is refused, because making `fresh` current in
    // between may have given it objects.
    EXPECT_FALSE(win::wglShareLists(a.rc, fresh));
}

TEST_F(ContextTest, AContextIsCurrentOnOneThreadAtATime)
{
    GlWindow w = open(12, 10);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    // Start as successes, so the checks for false cannot pass unless the thread really stored its
    // results.
    win::BOOL madeCurrent = 1, deleted = 1, swapped = 1;
    win::DWORD makeError = 0, deleteError = 0, swapError = 0;
    std::thread([&] {
        madeCurrent = win::wglMakeCurrent(w.dc, w.rc);
        // Each error is read directly after its call, on the same thread, before the next call can
        // overwrite it.
        makeError = win::GetLastError();
        deleted = win::wglDeleteContext(w.rc);
        deleteError = win::GetLastError();
        swapped = win::SwapBuffers(w.dc);
        swapError = win::GetLastError();
    }).join();
    // Checked after the join, so the thread has finished writing these variables.
    EXPECT_FALSE(madeCurrent);
    EXPECT_EQ(makeError, win::ERROR_BUSY);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(deleteError, win::ERROR_BUSY);
    EXPECT_FALSE(swapped);
    EXPECT_EQ(swapError, win::ERROR_BUSY);

    // Released here, it draws there; a context current nowhere is still swapped.
    ASSERT_TRUE(win::wglMakeCurrent(nullptr, nullptr));
    // No thread has the context current, so SwapBuffers borrows it for the copy. The red comes
    // from the clear at the top, which is still in the window's framebuffer.
    ASSERT_TRUE(win::SwapBuffers(w.dc));
    EXPECT_EQ(wingl::windowFrame(w.hwnd)->pixel(0, 0), testsupport::rgba(255, 0, 0));
    std::thread([&] {
        madeCurrent = win::wglMakeCurrent(w.dc, w.rc);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        swapped = win::SwapBuffers(w.dc);
        // Releases the context before the thread ends. Otherwise it would stay claimed under the
        // id of a finished thread, and calls from the test's thread would get ERROR_BUSY.
        win::wglMakeCurrent(nullptr, nullptr);
    }).join();
    EXPECT_TRUE(madeCurrent);
    EXPECT_TRUE(swapped);
    // The last pixel of the 12 x 10 window, at column 11 and row 9, so the clear and the copy must
    // have covered the full size.
    EXPECT_EQ(wingl::windowFrame(w.hwnd)->pixel(11, 9), testsupport::rgba(0, 0, 255));
}

}  // namespace
