// SwapBuffers of an 800 x 600 window framebuffer into the window's frame,
// against the reference: glReadPixels of the same framebuffer alone (RGBA,
// unsigned bytes, into a buffer kept between runs). Goal: at most 1.3 times
// the reference. The framebuffer is cleared once; both copy the same pixels.

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/gl/Wgl.h"
#include "testing/GlTestSupport.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

struct GlWindowSetup {
    testsupport::GlWindowHost host;
    win::HWND hwnd = nullptr;
    win::HDC dc = nullptr;
    win::HGLRC rc = nullptr;

    GlWindowSetup()
    {
        hwnd = host.addWindow(kWidth, kHeight);
        dc = host.dc(hwnd);
        win::PIXELFORMATDESCRIPTOR pfd;
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = win::PFD_DRAW_TO_WINDOW | win::PFD_SUPPORT_OPENGL | win::PFD_DOUBLEBUFFER;
        pfd.cColorBits = 24;
        pfd.cDepthBits = 32;
        win::SetPixelFormat(dc, win::ChoosePixelFormat(dc, &pfd), &pfd);
        rc = win::wglCreateContext(dc);
        win::wglMakeCurrent(dc, rc);
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
    }
    ~GlWindowSetup()
    {
        win::wglMakeCurrent(nullptr, nullptr);
        win::wglDeleteContext(rc);
    }
};

void BM_SwapBuffers(benchmark::State& state)
{
    GlWindowSetup gl;
    if (!gl.rc) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    for (auto _ : state) {
        win::SwapBuffers(gl.dc);
        benchmark::DoNotOptimize(wingl::windowFrame(gl.hwnd));
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}
BENCHMARK(BM_SwapBuffers)->Unit(benchmark::kMicrosecond);

void BM_GlReadPixelsReference(benchmark::State& state)
{
    GlWindowSetup gl;
    if (!gl.rc) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    std::vector<unsigned char> pixels(std::size_t(kWidth) * kHeight * 4);
    for (auto _ : state) {
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}
BENCHMARK(BM_GlReadPixelsReference)->Unit(benchmark::kMicrosecond);

}  // namespace
