#pragma once

#include "platform/win/WinTypes.h"

// The WGL subset: pixel formats of windows and OpenGL rendering contexts that
// draw on them. Components include <GL/gl.h> and <GL/glu.h> themselves for
// the OpenGL calls.
//
// A context is a desktop OpenGL compatibility context (fixed function,
// display lists, GLU) with no display behind it: each window it is made
// current with gets a framebuffer object of its own, of the window's client
// size, with 8-bit red, green, blue and alpha and a 24-bit depth and 8-bit
// stencil buffer. The framebuffer stays bound while the context is current;
// `glDrawBuffer`/`glReadBuffer` of GL_BACK or GL_FRONT do not apply to it
// (OpenGL refuses them with GL_INVALID_OPERATION, and drawing goes on into the
// framebuffer). SwapBuffers copies it into the window's frame
// (platform/gl/WindowFrame.h).
//
// Device contexts and client sizes come from the window layer
// (platform/gl/WindowHost.h). Without a usable display (or with the fault
// switch of platform/gl/Faults.h) the pixel-format and context calls fail with
// ERROR_NOT_SUPPORTED.
namespace win {

struct HGLRC__;
using HGLRC = HGLRC__*;

struct PIXELFORMATDESCRIPTOR {
    WORD nSize = 0;
    WORD nVersion = 0;
    DWORD dwFlags = 0;
    BYTE iPixelType = 0;
    BYTE cColorBits = 0;  // without the alpha bits
    BYTE cRedBits = 0;
    BYTE cRedShift = 0;
    BYTE cGreenBits = 0;
    BYTE cGreenShift = 0;
    BYTE cBlueBits = 0;
    BYTE cBlueShift = 0;
    BYTE cAlphaBits = 0;
    BYTE cAlphaShift = 0;
    BYTE cAccumBits = 0;
    BYTE cAccumRedBits = 0;
    BYTE cAccumGreenBits = 0;
    BYTE cAccumBlueBits = 0;
    BYTE cAccumAlphaBits = 0;
    BYTE cDepthBits = 0;
    BYTE cStencilBits = 0;
    BYTE cAuxBuffers = 0;
    BYTE iLayerType = 0;
    BYTE bReserved = 0;
    DWORD dwLayerMask = 0;
    DWORD dwVisibleMask = 0;
    DWORD dwDamageMask = 0;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the system's layout");

// dwFlags.
constexpr DWORD PFD_DOUBLEBUFFER = 0x00000001;
constexpr DWORD PFD_STEREO = 0x00000002;
constexpr DWORD PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr DWORD PFD_DRAW_TO_BITMAP = 0x00000008;
constexpr DWORD PFD_SUPPORT_GDI = 0x00000010;
constexpr DWORD PFD_SUPPORT_OPENGL = 0x00000020;
constexpr DWORD PFD_GENERIC_FORMAT = 0x00000040;
constexpr DWORD PFD_DEPTH_DONTCARE = 0x20000000;
constexpr DWORD PFD_DOUBLEBUFFER_DONTCARE = 0x40000000;
constexpr DWORD PFD_STEREO_DONTCARE = 0x80000000;
// iPixelType and iLayerType.
constexpr BYTE PFD_TYPE_RGBA = 0;
constexpr BYTE PFD_TYPE_COLORINDEX = 1;
constexpr BYTE PFD_MAIN_PLANE = 0;

// There is one pixel format, number 1: the double-buffered RGBA format above,
// drawn to windows with OpenGL.
//
// ChoosePixelFormat answers 1 for any RGBA request that asks neither stereo,
// bitmaps nor GDI drawing (depth and colour sizes are matched as closely as
// the one format can); 0 with ERROR_INVALID_PIXEL_FORMAT otherwise,
// ERROR_INVALID_PARAMETER for a null descriptor. Every call taking a device
// context fails with ERROR_INVALID_HANDLE for one the window layer does not
// know.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request);
// A window's pixel format is set once: setting it again to the same format
// succeeds, to another fails with ERROR_INVALID_PIXEL_FORMAT (as does an
// unknown format number). The descriptor is not read.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor);
// Answers the number of pixel formats (1) and, when `descriptor` is given,
// copies at most `bytes` of the descriptor of `format` into it; 0 with
// ERROR_INVALID_PIXEL_FORMAT for an unknown format.
int DescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* descriptor);

// A context for windows of the device context's pixel format; null with
// ERROR_INVALID_PIXEL_FORMAT while the window has none.
HGLRC wglCreateContext(HDC dc);
// Makes the context current on the calling thread, drawing on the device
// context's window, after releasing the thread's previous one; a null context
// releases the current one. The first time a context is made current, its
// viewport and scissor box become the window's client area. Fails with
// ERROR_INVALID_HANDLE for a context that does not exist, ERROR_BUSY for one
// current on another thread, ERROR_INVALID_PIXEL_FORMAT for a window of
// another pixel format.
BOOL wglMakeCurrent(HDC dc, HGLRC context);
// Releases the context first when it is the calling thread's current one;
// ERROR_BUSY while it is current on another thread.
BOOL wglDeleteContext(HGLRC context);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
// Puts `second` into the share group of `first`: display lists, textures
// and the other shareable objects of one are the other's, and new names are
// unique across the group. As in WGL, `second` must hold no objects yet: it
// must never have been made current. Fails with ERROR_INVALID_HANDLE for an
// unknown context, ERROR_INVALID_PARAMETER for a context with itself,
// ERROR_INVALID_PIXEL_FORMAT for contexts of different
// pixel formats, ERROR_BUSY for a `second` that has been current, and
// ERROR_NOT_SUPPORTED when the display refuses; `second` is then unchanged.
BOOL wglShareLists(HGLRC first, HGLRC second);

// Copies the window's framebuffer (that of the context that last drew on the
// window) into the window's frame and tells the window layer. Succeeds
// without a frame while no context has drawn on the window; fails with
// ERROR_INVALID_PIXEL_FORMAT for a window without pixel format and ERROR_BUSY
// while that context is current on another thread. Pixel-store state of the
// context is left as it was.
BOOL SwapBuffers(HDC dc);

// Outline text: display lists of `count` glyphs from `first` of the font
// selected into the DC (substituted as GDI text is), one list per glyph from
// `listBase`, in em units (the em square 1.0). WGL_FONT_POLYGONS fills the
// outline at z = 0 (normal +Z) and z = -extrusion (normal -Z) with side
// quads between; WGL_FONT_LINES draws the contours at z = 0. Each list ends
// with a translation by the glyph's advance. `metrics`, when given, gets
// `count` entries. Deviation is not used (curves are flattened finely). Fails
// with ERROR_INVALID_HANDLE for an unknown DC, ERROR_INVALID_PARAMETER for
// another format or no current context.
constexpr int WGL_FONT_LINES = 0;
constexpr int WGL_FONT_POLYGONS = 1;
struct POINTFLOAT {
    float x = 0;
    float y = 0;
};
struct GLYPHMETRICSFLOAT {
    float gmfBlackBoxX = 0;
    float gmfBlackBoxY = 0;
    POINTFLOAT gmfptGlyphOrigin;  // upper left corner of the black box
    float gmfCellIncX = 0;
    float gmfCellIncY = 0;
};
using LPGLYPHMETRICSFLOAT = GLYPHMETRICSFLOAT*;
BOOL wglUseFontOutlines(HDC dc, DWORD first, DWORD count, DWORD listBase, float deviation,
                        float extrusion, int format, LPGLYPHMETRICSFLOAT metrics);

}  // namespace win
