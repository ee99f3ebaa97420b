/*
 * Opens the process-wide EGL display on Mesa's surfaceless platform, creates desktop OpenGL
 * contexts on it, and saves and restores a thread's current binding. The handle from display()
 * goes into createContext(), where EGL_NO_DISPLAY comes out as EGL_NO_CONTEXT, so a caller can
 * test just the final result. An atomic switch makes display() report no display while the opened
 * one stays as it is.
 */
#include <log4cplus/loggingmacros.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/gl/Faults.h"
#include "platform/gl/GlPrivate.h"
#include "platform/gl/WinGlLog.h"

namespace wingl {

namespace {

std::atomic<bool> g_displayMissing{false};

bool hasExtension(const char* list, const char* name)
{
    if (!list) return false;
    const std::size_t n = std::strlen(name);
    // A hit counts only when spaces or the string's ends enclose it, so a longer name does not
    // match. Looking for EGL_KHR_image in "EGL_KHR_image_base EGL_KHR_image", the hit at 0 is
    // followed by an underscore; the search resumes at 13 and accepts the hit at 19.
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[n] == '\0' || p[n] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

// Initialised once; never terminated, so contexts living until exit stay
// valid.
EGLDisplay openDisplay()
{
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(client, "EGL_MESA_platform_surfaceless")) {
        LOG4CPLUS_WARN(g_winGlLogger, "EGL has no surfaceless platform: no OpenGL");
        return EGL_NO_DISPLAY;
    }
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return EGL_NO_DISPLAY;
    EGLDisplay dpy =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor)) {
        LOG4CPLUS_WARN(g_winGlLogger,
                       "EGL surfaceless display not usable: error 0x" << std::hex << eglGetError());
        return EGL_NO_DISPLAY;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        LOG4CPLUS_WARN(g_winGlLogger, "EGL display has no desktop OpenGL");
        return EGL_NO_DISPLAY;
    }
    LOG4CPLUS_DEBUG(g_winGlLogger, "EGL " << major << "." << minor << " surfaceless display");
    return dpy;
}

EGLConfig anyConfig(EGLDisplay dpy)
{
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig may succeed with no match, so the count is tested too.
    if (!eglChooseConfig(dpy, attributes, &config, 1, &count) || count < 1) return nullptr;
    return config;
}

}  // namespace

void simulateMissingDisplay(bool missing)
{
    g_displayMissing = missing;
}

namespace detail {

EGLDisplay display()
{
    // The first caller opens the display, even with the switch set, while other threads wait. A
    // failed opening is kept as well and not retried.
    static const EGLDisplay dpy = openDisplay();
    if (g_displayMissing) return EGL_NO_DISPLAY;
    return dpy;
}

EGLContext createContext(EGLDisplay dpy, EGLContext share)
{
    if (dpy == EGL_NO_DISPLAY) return EGL_NO_CONTEXT;
    // Every thread that creates a context binds the desktop API for itself.
    if (!eglBindAPI(EGL_OPENGL_API)) return EGL_NO_CONTEXT;
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    // With this extension a context needs no config; otherwise one that can render desktop OpenGL
    // is looked up.
    const bool configless =
        hasExtension(eglQueryString(dpy, EGL_EXTENSIONS), "EGL_KHR_no_config_context");
    EGLConfig config = configless ? EGL_NO_CONFIG_KHR : anyConfig(dpy);
    EGLContext context = eglCreateContext(dpy, config, share, attributes);
    if (context == EGL_NO_CONTEXT)
        LOG4CPLUS_WARN(g_winGlLogger,
                       "eglCreateContext failed: error 0x" << std::hex << eglGetError());
    return context;
}

EglBinding EglBinding::current()
{
    EglBinding b;
    b.dpy = eglGetCurrentDisplay();
    b.context = eglGetCurrentContext();
    b.draw = eglGetCurrentSurface(EGL_DRAW);
    b.read = eglGetCurrentSurface(EGL_READ);
    return b;
}

void EglBinding::restore() const
{
    if (context != EGL_NO_CONTEXT) {
        eglMakeCurrent(dpy, draw, read, context);
    } else {
        // Nothing was current at the time of the snapshot, so whatever context is current now is
        // released through its own display, which need not be the saved one.
        EGLDisplay now = eglGetCurrentDisplay();
        if (now != EGL_NO_DISPLAY)
            eglMakeCurrent(now, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
}

}  // namespace detail

}  // namespace wingl
