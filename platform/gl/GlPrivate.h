#pragma once

// Inside the WGL stand-in only: EGL and OpenGL headers.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>

#include "platform/gl/WindowFrame.h"

namespace wingl::detail {

// The process's display on Mesa's surfaceless platform, initialised at the
// first call; EGL_NO_DISPLAY when there is none or the fault switch is set.
EGLDisplay display();
// A desktop OpenGL compatibility context on the display, in the share group
// of `share` when one is given; EGL_NO_CONTEXT on failure.
EGLContext createContext(EGLDisplay dpy, EGLContext share = EGL_NO_CONTEXT);

// A framebuffer object with its colour and depth-stencil renderbuffers, made
// in the context current at the time and used only there.
struct Framebuffer {
    GLuint fbo = 0;
    GLuint color = 0;
    GLuint depthStencil = 0;
    int width = 0;
    int height = 0;
    bool alpha = true;
    // Row 0 is the frame's top row (the drawing is upside down in OpenGL's
    // terms) instead of its bottom row.
    bool topDown = false;
    // Without `alpha`: the colour stored with an alpha channel that the
    // drawing keeps at 1 (its writes masked), so that a frame is read out
    // without converting its pixels.
    bool heldAlpha = false;
    // Whether the context reads rows out from the top (-1: not asked yet).
    int inverts = -1;
};
// On the current context; sizes below 1 count as 1. False when OpenGL
// refuses the framebuffer (nothing is left behind).
bool createFramebuffer(Framebuffer& fb, int width, int height, bool alpha);
bool resizeFramebuffer(Framebuffer& fb, int width, int height);
void deleteFramebuffer(Framebuffer& fb);
// Reads the framebuffer (current context) into a new frame of the window,
// pixel-store and pixel-transfer state reset for the read and put back
// after; then tells the window host.
void storeFramebuffer(Framebuffer& fb, win::HWND hwnd);

// The thread's current EGL context and surfaces, put back by restore().
struct EglBinding {
    EGLDisplay dpy = EGL_NO_DISPLAY;
    EGLSurface draw = EGL_NO_SURFACE;
    EGLSurface read = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;

    static EglBinding current();
    void restore() const;
};

// The frame store: a frame for the window that no reader holds (recycled
// when possible), and storing it as the window's newest.
std::shared_ptr<Frame> spareFrame(win::HWND hwnd);
void storeFrame(win::HWND hwnd, std::shared_ptr<Frame> frame);

}  // namespace wingl::detail
