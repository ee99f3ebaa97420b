/*
 * Owns an OpenGL context without a surface and the one framebuffer it draws into, for callers that
 * have no window of their own to render to. create() builds both and leaves the thread's earlier
 * binding in place; later drawing, resizing and storing happen inside a Scope, which switches
 * contexts and switches back. Hold keeps the context current over several Scopes to save those
 * switches. Without alpha, the channel is filled with 1 and its writes stay masked.
 */
#include "platform/gl/OffscreenGl.h"

#include <mutex>
#include <thread>

#include "platform/gl/GlPrivate.h"

namespace wingl {

namespace {

// The colour's alpha channel set to 1 (new storage is undefined), the
// context's state put back.
void fillAlpha()
{
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    // A scissor box would confine the clear to part of the storage.
    glDisable(GL_SCISSOR_TEST);
    // Only alpha is writable here, so the clear leaves the colours alone.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
}

}  // namespace

struct OffscreenGl::Impl {
    EGLDisplay dpy = EGL_NO_DISPLAY;
    EGLContext egl = EGL_NO_CONTEXT;
    detail::Framebuffer fb;
};

struct OffscreenGl::Scope::Saved {
    detail::EglBinding previous;
};

std::unique_ptr<OffscreenGl> OffscreenGl::create(int width, int height, bool alpha)
{
    auto impl = std::make_unique<Impl>();
    impl->dpy = detail::display();
    impl->egl = detail::createContext(impl->dpy);
    if (impl->egl == EGL_NO_CONTEXT) return nullptr;
    const detail::EglBinding previous = detail::EglBinding::current();
    // Both flags must be set before createFramebuffer(), which picks the storage format by
    // heldAlpha.
    impl->fb.topDown = true;
    impl->fb.heldAlpha = !alpha;
    bool ok = eglMakeCurrent(impl->dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, impl->egl) &&
              detail::createFramebuffer(impl->fb, width, height, alpha);
    if (ok) {
        // The binding is part of the context's state, so a Scope has only to make the context
        // current to draw here.
        glBindFramebuffer(GL_FRAMEBUFFER, impl->fb.fbo);
        glViewport(0, 0, impl->fb.width, impl->fb.height);
        if (!alpha) {
            // Masked before fillAlpha(), which saves and restores the mask, so that alpha writes
            // are still off afterwards.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
            fillAlpha();
        }
    }
    previous.restore();
    if (!ok) {
        eglDestroyContext(impl->dpy, impl->egl);
        return nullptr;
    }
    return std::unique_ptr<OffscreenGl>(new OffscreenGl(std::move(impl)));
}

OffscreenGl::OffscreenGl(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}

OffscreenGl::~OffscreenGl()
{
    // The framebuffer goes with the context; a context still current on this
    // thread is released by EGL when the last binding ends.
    if (eglGetCurrentContext() == _impl->egl)
        eglMakeCurrent(_impl->dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(_impl->dpy, _impl->egl);
}

int OffscreenGl::width() const
{
    return _impl->fb.width;
}

int OffscreenGl::height() const
{
    return _impl->fb.height;
}

OffscreenGl::Scope::Scope(OffscreenGl& gl)
{
    // A nested Scope, or one inside a Hold, saves nothing, and its end therefore leaves the
    // context current.
    if (eglGetCurrentContext() == gl._impl->egl) {
        _ok = true;
        return;
    }
    const detail::EglBinding previous = detail::EglBinding::current();
    _ok = eglMakeCurrent(gl._impl->dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, gl._impl->egl);
    // Saved only after a successful switch; a failed one leaves the earlier binding in force, with
    // nothing to restore.
    if (_ok) _saved = std::make_unique<Saved>(Saved{previous});
}

OffscreenGl::Scope::~Scope()
{
    if (_saved) _saved->previous.restore();
}

OffscreenGl::Hold::Hold(OffscreenGl& gl) : _gl(gl)
{
    if (eglGetCurrentContext() != EGL_NO_CONTEXT) return;
    _held = eglMakeCurrent(gl._impl->dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, gl._impl->egl);
}

OffscreenGl::Hold::~Hold()
{
    // Another context may have been made current since; that one is left alone.
    if (_held && eglGetCurrentContext() == _gl._impl->egl)
        eglMakeCurrent(_gl._impl->dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool OffscreenGl::hasAlpha() const
{
    return _impl->fb.alpha;
}

bool OffscreenGl::resize(int width, int height)
{
    // Kept to tell new storage from a resize to the same size, where the alpha is still valid.
    const int oldWidth = _impl->fb.width, oldHeight = _impl->fb.height;
    const bool ok = detail::resizeFramebuffer(_impl->fb, width, height);
    // New storage (the old size's again when refused) is undefined.
    if (!_impl->fb.alpha && (!ok || _impl->fb.width != oldWidth || _impl->fb.height != oldHeight))
        fillAlpha();
    if (!ok) return false;
    // The stored size is used because requests below 1 were raised to 1.
    glViewport(0, 0, _impl->fb.width, _impl->fb.height);
    return true;
}

void OffscreenGl::storeFrame(win::HWND hwnd)
{
    detail::storeFramebuffer(_impl->fb, hwnd);
}

}  // namespace wingl
