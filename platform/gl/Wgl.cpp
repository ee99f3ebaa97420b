/*
 * Implements window pixel formats and OpenGL contexts on top of EGL, drawing off screen into one
 * framebuffer object per context and window. A window gets its format first, then a context is
 * created for it and made current, and SwapBuffers copies the result into the window's stored
 * frame. Contexts and windows live in one shared state behind a mutex, while the current context
 * and device context are kept per thread. A context's thread field is a claim, taken under the
 * mutex before EGL binds the context, so that a second thread gets ERROR_BUSY. Rendering and
 * copying run outside the lock.
 */
#include "platform/gl/Wgl.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/gl/GlPrivate.h"
#include "platform/gl/WinGlLog.h"
#include "platform/gl/WindowHost.h"
#include "platform/win/LastError.h"
#include "platform/win/Window.h"

namespace win {

namespace {

using wingl::detail::Framebuffer;

// Must not be 0, which stands for "no format set" in WindowGl.
constexpr int kPixelFormat = 1;

struct Context {
    EGLDisplay dpy = EGL_NO_DISPLAY;
    EGLContext egl = EGL_NO_CONTEXT;
    int pixelFormat = 0;
    std::thread::id thread;  // where it is current; none when default
    // Set once wglMakeCurrent has fully succeeded; borrowing the context in SwapBuffers does not
    // set it. It decides whether the viewport is initialised and whether wglShareLists may still
    // replace the EGL context.
    bool everCurrent = false;
    // Touched only by the thread the context is current on.
    std::map<HWND, Framebuffer> framebuffers;
};

struct WindowGl {
    int pixelFormat = 0;
    // Kept as a handle value and not as a pointer, so once the context is deleted the lookup in
    // SwapBuffers simply finds nothing.
    std::uintptr_t lastContext = 0;  // the context that last drew on the window
};

struct WglState {
    std::mutex m;
    // Shared pointers let a call copy its context under the lock and go on using it after
    // unlocking, even if the entry is erased meanwhile.
    std::map<std::uintptr_t, std::shared_ptr<Context>> contexts;
    std::uintptr_t lastHandle = 0;
    std::map<HWND, WindowGl> windows;
};

WglState& wglState()
{
    // Never deleted, so calls made during static destruction still find the mutex and the maps.
    static WglState* state = new WglState;  // used until exit
    return *state;
}

// The calling thread's side of Context::thread. The two handles are set and cleared together, and
// the getters can answer from them without the lock.
thread_local HGLRC t_context = nullptr;
thread_local HDC t_dc = nullptr;

std::uintptr_t handleValue(HGLRC context)
{
    return reinterpret_cast<std::uintptr_t>(context);
}

// The shifts describe a pixel as 0xAARRGGBB, so full red is 0x00FF0000. Fields not assigned here,
// such as the accumulation bits, stay zero through the struct's initialisers.
PIXELFORMATDESCRIPTOR theFormat()
{
    PIXELFORMATDESCRIPTOR pfd;
    pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cRedBits = 8;
    pfd.cRedShift = 16;
    pfd.cGreenBits = 8;
    pfd.cGreenShift = 8;
    pfd.cBlueBits = 8;
    pfd.cBlueShift = 0;
    pfd.cAlphaBits = 8;
    pfd.cAlphaShift = 24;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

// The live window of a device context, or null with ERROR_INVALID_HANDLE.
HWND windowOf(HDC dc)
{
    // Without an installed host the result is the same as for an unknown device context. The
    // window is checked again with IsWindow even when the host names one.
    wingl::WindowHost* host = wingl::windowHost();
    HWND hwnd = host && dc ? host->windowFromDC(dc) : nullptr;
    if (!hwnd || !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return hwnd;
}

bool clientSize(HWND hwnd, int& width, int& height)
{
    wingl::WindowHost* host = wingl::windowHost();
    // Cleared first because framebufferFor passes the size on without looking at the result.
    width = height = 0;
    return host && host->clientSize(hwnd, width, height);
}

// Asked when formats are handled and contexts created, but not by wglMakeCurrent or SwapBuffers,
// so contexts that already exist keep working after the display becomes unavailable.
bool displayUsable()
{
    if (wingl::detail::display() != EGL_NO_DISPLAY) return true;
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
}

// The caller must hold the state's mutex. A null handle is never found, because the first handle
// given out is 4.
std::shared_ptr<Context> findContext(WglState& s, HGLRC context)
{
    auto it = s.contexts.find(handleValue(context));
    return it == s.contexts.end() ? nullptr : it->second;
}

// The caller must hold the state's mutex. Keeps the map from collecting entries of destroyed
// windows; erase returns the next iterator, so the loop goes on from a valid position.
void dropDeadWindows(WglState& s)
{
    for (auto it = s.windows.begin(); it != s.windows.end();)
        it = IsWindow(it->first) ? std::next(it) : s.windows.erase(it);
}

// On the thread the context is current on: the window's framebuffer, made or
// resized to the client area.
Framebuffer* framebufferFor(Context& c, HWND hwnd)
{
    // Framebuffers of destroyed windows are deleted here because GL can only free them while their
    // context is current, which this function requires anyway.
    for (auto it = c.framebuffers.begin(); it != c.framebuffers.end();) {
        if (it->first != hwnd && !IsWindow(it->first)) {
            wingl::detail::deleteFramebuffer(it->second);
            it = c.framebuffers.erase(it);
        } else {
            ++it;
        }
    }
    int width = 0, height = 0;
    clientSize(hwnd, width, height);
    auto it = c.framebuffers.find(hwnd);
    if (it == c.framebuffers.end()) {
        Framebuffer fb;
        if (!wingl::detail::createFramebuffer(fb, width, height, true)) return nullptr;
        it = c.framebuffers.emplace(hwnd, fb).first;
    } else {
        wingl::detail::resizeFramebuffer(it->second, width, height);
    }
    // The pointer stays valid while other windows are added or removed, since std::map does not
    // move its elements.
    return &it->second;
}

// Releases the calling thread's context, if any.
void releaseCurrent(WglState& s)
{
    // Makes a release on a thread without a context a harmless no-op, as wglMakeCurrent with a
    // null context may ask for one.
    if (!t_context) return;
    std::shared_ptr<Context> c;
    {
        std::lock_guard<std::mutex> lock(s.m);
        c = findContext(s, t_context);
        if (c) c->thread = std::thread::id();
    }
    if (c) eglMakeCurrent(c->dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    t_context = nullptr;
    t_dc = nullptr;
}

}  // namespace

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request)
{
    if (!windowOf(dc) || !displayUsable()) return 0;
    if (!request) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The "don't care" flag cancels the stereo flag: with both set this is false and the request
    // still gets format 1.
    const bool stereo =
        (request->dwFlags & PFD_STEREO) && !(request->dwFlags & PFD_STEREO_DONTCARE);
    if (request->iPixelType != PFD_TYPE_RGBA || stereo ||
        (request->dwFlags & (PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI))) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return 0;
    }
    return kPixelFormat;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*)
{
    HWND hwnd = windowOf(dc);
    if (!hwnd || !displayUsable()) return 0;
    if (format != kPixelFormat) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return 0;
    }
    WglState& s = wglState();
    std::lock_guard<std::mutex> lock(s.m);
    dropDeadWindows(s);
    // A window seen for the first time gets an entry with format 0, which the check below takes as
    // not yet set.
    WindowGl& w = s.windows[hwnd];
    if (w.pixelFormat != 0 && w.pixelFormat != format) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return 0;
    }
    w.pixelFormat = format;
    return 1;
}

int DescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* descriptor)
{
    if (!windowOf(dc) || !displayUsable()) return 0;
    // The format number is checked only when there is a descriptor to fill; a caller that wants
    // just the count may pass any number.
    if (descriptor) {
        if (format != kPixelFormat) {
            SetLastError(ERROR_INVALID_PIXEL_FORMAT);
            return 0;
        }
        const PIXELFORMATDESCRIPTOR pfd = theFormat();
        // Copies the smaller of the two sizes, so a short buffer is not overrun and a large
        // `bytes` stops at the 40 bytes of the struct.
        std::memcpy(descriptor, &pfd, std::min<std::size_t>(bytes, sizeof pfd));
    }
    return 1;
}

HGLRC wglCreateContext(HDC dc)
{
    HWND hwnd = windowOf(dc);
    if (!hwnd || !displayUsable()) return nullptr;
    WglState& s = wglState();
    int format = 0;
    {
        // The lock covers just the lookup, so that creating the EGL context below does not hold up
        // other threads.
        std::lock_guard<std::mutex> lock(s.m);
        auto it = s.windows.find(hwnd);
        if (it != s.windows.end()) format = it->second.pixelFormat;
    }
    if (format == 0) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return nullptr;
    }
    auto c = std::make_shared<Context>();
    c->dpy = wingl::detail::display();
    c->egl = wingl::detail::createContext(c->dpy);
    if (c->egl == EGL_NO_CONTEXT) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    c->pixelFormat = format;
    std::lock_guard<std::mutex> lock(s.m);
    // Handles run 4, 8, 12 and so on. They are map keys, not addresses, and must not be
    // dereferenced; starting above 0 keeps them apart from a null handle and from an unset
    // lastContext.
    s.lastHandle += 4;
    s.contexts.emplace(s.lastHandle, std::move(c));
    return reinterpret_cast<HGLRC>(s.lastHandle);
}

BOOL wglMakeCurrent(HDC dc, HGLRC context)
{
    WglState& s = wglState();
    // Handled before the device context is looked at, so a release works with a null one.
    if (!context) {
        releaseCurrent(s);
        return 1;
    }
    HWND hwnd = windowOf(dc);
    if (!hwnd) return 0;
    std::shared_ptr<Context> c;
    {
        std::lock_guard<std::mutex> lock(s.m);
        c = findContext(s, context);
        if (!c) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        const auto w = s.windows.find(hwnd);
        if (w == s.windows.end() || w->second.pixelFormat != c->pixelFormat) {
            SetLastError(ERROR_INVALID_PIXEL_FORMAT);
            return 0;
        }
        // Everything that can be refused up front is checked before the previous context is
        // released, so these failures leave the thread's current context in place.
        if (c->thread != std::thread::id() && c->thread != std::this_thread::get_id()) {
            SetLastError(ERROR_BUSY);
            return 0;
        }
    }
    if (t_context != context) releaseCurrent(s);
    {
        std::lock_guard<std::mutex> lock(s.m);
        // Checked again because the lock was dropped in between and another thread may have
        // claimed the context meanwhile.
        if (c->thread != std::thread::id() && c->thread != std::this_thread::get_id()) {
            SetLastError(ERROR_BUSY);
            return 0;
        }
        c->thread = std::this_thread::get_id();
    }
    // No EGL surface is involved; drawing goes to the framebuffer object bound further down.
    if (!eglMakeCurrent(c->dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, c->egl)) {
        LOG4CPLUS_WARN(wingl::g_winGlLogger,
                       "eglMakeCurrent failed: error 0x" << std::hex << eglGetError());
        std::lock_guard<std::mutex> lock(s.m);
        // Gives the claim back, otherwise other threads would get ERROR_BUSY for a context that is
        // current nowhere.
        c->thread = std::thread::id();
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    // Recorded before the framebuffer is made, because releaseCurrent works from t_context when
    // that step fails.
    t_context = context;
    t_dc = dc;
    Framebuffer* fb = framebufferFor(*c, hwnd);
    if (!fb) {
        releaseCurrent(s);
        // Set after the release, so that nothing done there can replace the error the caller sees.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fb->fbo);
    // Without a surface EGL has no size to start the viewport and scissor box from. Later calls
    // skip this and keep whatever the program has set, even when the window differs.
    if (!c->everCurrent) {
        glViewport(0, 0, fb->width, fb->height);
        glScissor(0, 0, fb->width, fb->height);
        c->everCurrent = true;
    }
    std::lock_guard<std::mutex> lock(s.m);
    // This is how SwapBuffers finds the context for the window. Being made current counts as
    // drawing, whether or not a GL call follows.
    s.windows[hwnd].lastContext = handleValue(context);
    return 1;
}

BOOL wglDeleteContext(HGLRC context)
{
    WglState& s = wglState();
    // Clears the claim of the calling thread, so a claim still found below belongs to another
    // thread or to a swap in progress there.
    if (context && context == t_context) releaseCurrent(s);
    std::shared_ptr<Context> c;
    {
        std::lock_guard<std::mutex> lock(s.m);
        c = findContext(s, context);
        if (!c) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        if (c->thread != std::thread::id()) {
            SetLastError(ERROR_BUSY);
            return 0;
        }
        s.contexts.erase(handleValue(context));
    }
    // The context's framebuffers go with it.
    eglDestroyContext(c->dpy, c->egl);
    return 1;
}

BOOL wglShareLists(HGLRC first, HGLRC second)
{
    WglState& s = wglState();
    std::shared_ptr<Context> a, b;
    {
        std::lock_guard<std::mutex> lock(s.m);
        a = findContext(s, first);
        b = findContext(s, second);
        if (!a || !b || a == b) {
            // Both handles known means they are the same context, hence a bad parameter. Two null
            // handles are equal too, but are reported as invalid handles.
            SetLastError(a && b ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
            return 0;
        }
        if (a->pixelFormat != b->pixelFormat) {
            SetLastError(ERROR_INVALID_PIXEL_FORMAT);
            return 0;
        }
        // A context that was current may hold objects of its own.
        if (b->everCurrent || b->thread != std::thread::id()) {
            SetLastError(ERROR_BUSY);
            return 0;
        }
    }
    // EGL fixes the share group at creation: `second` gets a new EGL context
    // in the group of `first`, under the same handle.
    const EGLContext shared = wingl::detail::createContext(b->dpy, a->egl);
    if (shared == EGL_NO_CONTEXT) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    EGLContext old = EGL_NO_CONTEXT;
    {
        std::lock_guard<std::mutex> lock(s.m);
        // The lock was free while the new EGL context was made, so `second` may have become
        // current since. In that case the new one is destroyed and `second` keeps its old one.
        if (b->everCurrent || b->thread != std::thread::id()) {
            eglDestroyContext(b->dpy, shared);
            SetLastError(ERROR_BUSY);
            return 0;
        }
        old = b->egl;
        b->egl = shared;
    }
    eglDestroyContext(b->dpy, old);
    return 1;
}

HGLRC wglGetCurrentContext()
{
    return t_context;
}

HDC wglGetCurrentDC()
{
    return t_dc;
}

BOOL SwapBuffers(HDC dc)
{
    HWND hwnd = windowOf(dc);
    if (!hwnd) return 0;
    WglState& s = wglState();
    std::shared_ptr<Context> c;
    bool borrowed = false;
    {
        std::lock_guard<std::mutex> lock(s.m);
        const auto w = s.windows.find(hwnd);
        if (w == s.windows.end() || w->second.pixelFormat == 0) {
            SetLastError(ERROR_INVALID_PIXEL_FORMAT);
            return 0;
        }
        auto it = s.contexts.find(w->second.lastContext);
        // Also reached when the context that last drew has been deleted.
        if (it == s.contexts.end()) return 1;  // nothing drawn yet
        c = it->second;
        // Nobody has the context current, so this thread claims it for the length of the copy;
        // others get ERROR_BUSY until it is given back.
        if (c->thread == std::thread::id()) {
            c->thread = std::this_thread::get_id();
            borrowed = true;
        } else if (c->thread != std::this_thread::get_id()) {
            SetLastError(ERROR_BUSY);
            return 0;
        }
    }
    wingl::detail::EglBinding previous;
    bool ok = true;
    if (borrowed) {
        // Remembers what the calling thread has bound, so that swapping one window does not
        // disturb a context current for another. t_context is left alone, as the loan is not
        // visible to the caller.
        previous = wingl::detail::EglBinding::current();
        ok = eglMakeCurrent(c->dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, c->egl);
    }
    if (ok) {
        auto fb = c->framebuffers.find(hwnd);
        if (fb != c->framebuffers.end()) {
            // Copied before the resize below, so the frame has the size it was drawn at.
            wingl::detail::storeFramebuffer(fb->second, hwnd);
            // A size change the window layer did not announce applies from
            // the next frame on.
            int width = 0, height = 0;
            if (clientSize(hwnd, width, height))
                wingl::detail::resizeFramebuffer(fb->second, width, height);
        }
    }
    if (borrowed) {
        // Unbound before the claim is cleared: in the other order a second thread could claim the
        // context while EGL still has it current here, and its eglMakeCurrent would fail.
        previous.restore();
        std::lock_guard<std::mutex> lock(s.m);
        c->thread = std::thread::id();
    }
    if (!ok) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    return 1;
}

}  // namespace win

namespace wingl {

void clientSizeChanged(win::HWND hwnd)
{
    // Only the calling thread's own context is touched, since a context's framebuffers belong to
    // the thread it is current on.
    if (!win::t_context) return;
    win::WglState& s = win::wglState();
    std::shared_ptr<win::Context> c;
    {
        std::lock_guard<std::mutex> lock(s.m);
        c = win::findContext(s, win::t_context);
    }
    if (!c) return;
    auto fb = c->framebuffers.find(hwnd);
    int width = 0, height = 0;
    if (fb != c->framebuffers.end() && win::clientSize(hwnd, width, height))
        detail::resizeFramebuffer(fb->second, width, height);
}

}  // namespace wingl
