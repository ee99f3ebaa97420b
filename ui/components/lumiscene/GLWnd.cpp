/*
 * Runs an OpenGL child window: it creates the window, device context and rendering context, turns
 * window messages into virtual handler calls and draws the scene on paint. The window's user data
 * points to the object, and that link decides ownership: while it is set, the end of the window
 * deletes the object; once it is cleared, messages bypass the object. Call init after
 * construction, since it runs the virtual setup, sets the projection and shows the window. The
 * contexts share their lists through one group, and releasing the last one makes the entities
 * forget theirs.
 */
#include "ui/components/lumiscene/GLWnd.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/mfc/Windows.h"
#include "platform/win/LastError.h"
#include "platform/win/Module.h"
#include "ui/components/lumiscene/LumisceneError.h"

namespace {

constexpr const char* kGlWndClass = "GLWndClass";

win::HINSTANCE lumisceneModule()
{
    static win::HINSTANCE module = win::GetModuleHandle("Lumiscene.dll");
    return module;
}

// The live views' contexts, all in one share group, so display lists and
// textures are one set with unique names whichever view is current.
std::vector<win::HGLRC>& sharedContexts()
{
    static std::vector<win::HGLRC> contexts;
    return contexts;
}

// A zero vector is left as it is, which avoids dividing by zero; (0, 3, 4) becomes (0, 0.6, 0.8).
void normalise3(double v[3])
{
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (n > 0) {
        v[0] /= n;
        v[1] /= n;
        v[2] /= n;
    }
}

void cross3(const double a[3], const double b[3], double out[3])
{
    // The result is built in a local array first, so out may be the same array as a or b.
    const double r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                         a[0] * b[1] - a[1] * b[0]};
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

}  // namespace

// Stores all three vectors in one step and keeps up exactly as given. Calling setPos and then
// setTarget instead would adjust up twice, the first time against a view direction that is only
// half updated.
void GLCamera::setParams(double px, double py, double pz, double tx, double ty, double tz,
                         double ux, double uy, double uz)
{
    _pos[0] = px, _pos[1] = py, _pos[2] = pz;
    _target[0] = tx, _target[1] = ty, _target[2] = tz;
    _up[0] = ux, _up[1] = uy, _up[2] = uz;
}

void GLCamera::setPos(double x, double y, double z)
{
    _pos[0] = x, _pos[1] = y, _pos[2] = z;
    orthogonaliseUp();
}

void GLCamera::setTarget(double x, double y, double z)
{
    _target[0] = x, _target[1] = y, _target[2] = z;
    orthogonaliseUp();
}

void GLCamera::setUp(double x, double y, double z)
{
    _up[0] = x, _up[1] = y, _up[2] = z;
    orthogonaliseUp();
}

void GLCamera::getPos(double& x, double& y, double& z) const
{
    x = _pos[0], y = _pos[1], z = _pos[2];
}

void GLCamera::getTarget(double& x, double& y, double& z) const
{
    x = _target[0], y = _target[1], z = _target[2];
}

void GLCamera::getUp(double& x, double& y, double& z) const
{
    x = _up[0], y = _up[1], z = _up[2];
}

// Removes from up its part along the view direction by two cross products, then normalises it.
// Looking along (0, 0, 1) with up (0, 1, 1), side points along x and up becomes (0, 1, 0).
void GLCamera::orthogonaliseUp()
{
    double d[3] = {_target[0] - _pos[0], _target[1] - _pos[1], _target[2] - _pos[2]};
    double u[3] = {_up[0], _up[1], _up[2]};
    normalise3(d);
    normalise3(u);
    double side[3], up[3];
    cross3(u, d, side);
    cross3(d, side, up);
    // Degenerate vectors (zero length, up along the view) stay as given.
    const double n = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
    // Written as a negated comparison so that a NaN length also leaves up unchanged.
    if (!(n > 1e-12)) return;
    _up[0] = up[0] / n, _up[1] = up[1] / n, _up[2] = up[2] / n;
}

GLWnd::GLWnd(win::HWND parent, unsigned int style, const win::RECT& rect)
{
    const win::HINSTANCE module = lumisceneModule();
    win::WNDCLASSEX cls;
    if (!win::GetClassInfoEx(module, kGlWndClass, &cls)) {
        cls = win::WNDCLASSEX();
        // CS_OWNDC gives each window a private device context that keeps its pixel format for the
        // window's whole life.
        cls.style = win::CS_VREDRAW | win::CS_HREDRAW | win::CS_DBLCLKS | win::CS_OWNDC;
        cls.lpfnWndProc = &GLWnd::WindowProc;
        cls.hInstance = module;
        cls.hIcon = win::LoadIcon(nullptr, IDI_APPLICATION);
        cls.hCursor = win::LoadCursor(nullptr, IDC_ARROW);
        cls.hbrBackground = static_cast<win::HBRUSH>(win::GetStockObject(win::NULL_BRUSH));
        cls.lpszClassName = kGlWndClass;
        if (!win::RegisterClassEx(&cls))
            throw LumisceneError(157, "GLWnd", win::FormatMessage(win::GetLastError()).substr(0, 260));
    }
    _hWnd = win::CreateWindowEx(0, kGlWndClass, "", style | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN,
                                rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                parent, nullptr, module, nullptr);
    if (!_hWnd) failConstruction(186, "Can't Create The GL Window");
    // Messages sent during CreateWindowEx arrive before this link exists, so WindowProc handles
    // them without an object.
    win::SetWindowLongPtr(_hWnd, win::GWL_USERDATA, reinterpret_cast<win::LONG_PTR>(this));

    win::PIXELFORMATDESCRIPTOR pfd;
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = win::PFD_DRAW_TO_WINDOW | win::PFD_SUPPORT_OPENGL | win::PFD_DOUBLEBUFFER;
    pfd.iPixelType = win::PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 32;
    pfd.iLayerType = win::PFD_MAIN_PLANE;

    _hDC = win::GetDC(_hWnd);
    if (!_hDC) failConstruction(196, "Can't Create A GL Device Context");
    const int format = win::ChoosePixelFormat(_hDC, &pfd);
    if (format == 0) failConstruction(202, "Can't Find A Suitable PixelFormat");
    // The format must be set before wglCreateContext. If the chosen one is refused, format 1 is
    // tried before giving up.
    if (!win::SetPixelFormat(_hDC, format, &pfd) && !win::SetPixelFormat(_hDC, 1, &pfd))
        failConstruction(211, "Can't Set The PixelFormat");
    _hRC = win::wglCreateContext(_hDC);
    if (!_hRC) failConstruction(218, "Can't Create A GL Rendering Context");
    std::vector<win::HGLRC>& group = sharedContexts();
    // Sharing is set up while the new context is still empty, because wglShareLists needs a
    // context without lists of its own. The first view has nothing to share with and skips this.
    if (!group.empty() && !win::wglShareLists(group.front(), _hRC))
        failConstruction(218, "Can't Create A GL Rendering Context");
    // Joins the group before activation, so that a failure there lets killGLWindow take the
    // context out again.
    group.push_back(_hRC);
    if (!win::wglMakeCurrent(_hDC, _hRC)) failConstruction(224, "Can't Activate The GL Rendering Context");
    win::SetFocus(_hWnd);
}

// A constructor that throws gets no destructor call, so everything acquired so far is released
// here. An error during that release is only logged, and the caller receives the original failure.
void GLWnd::failConstruction(int line, const char* message)
{
    // The window must not delete the object being built.
    detachFromWindow();
    try {
        killGLWindow();
    } catch (const LumisceneError& e) {
        LOG4CPLUS_ERROR(g_lumisceneLogger, "While releasing a failed view: " << e.what());
    }
    throw LumisceneError(line, "GLWnd", message);
}

GLWnd::~GLWnd()
{
    // When WM_NCDESTROY deletes the object, the window and device handles are already null, so
    // only the context and the class registration remain to be dealt with.
    detachFromWindow();
    try {
        killGLWindow();
    } catch (const LumisceneError& e) {
        LOG4CPLUS_ERROR(g_lumisceneLogger, e.what());
    }
}

void GLWnd::detachFromWindow()
{
    if (_hWnd && win::IsWindow(_hWnd)) win::SetWindowLongPtr(_hWnd, win::GWL_USERDATA, 0);
}

bool GLWnd::makeCurrent() const
{
    if (!_hRC || !_hDC) return false;
    if (win::wglGetCurrentContext() == _hRC && win::wglGetCurrentDC() == _hDC) return true;
    return win::wglMakeCurrent(_hDC, _hRC) != 0;
}

// Kept apart from the constructor because initGL and onProjectionMode are virtual, and a call
// during construction would not reach a derived class. When initGL returns 0, the window is
// detached first, so destroying it does not delete the object while this method is still running.
void GLWnd::init()
{
    makeCurrent();
    if (initGL() == 0) {
        detachFromWindow();
        killGLWindow();
        throw LumisceneError(242, "GLWnd", "Initialization Failed");
    }
    win::RECT client;
    win::GetClientRect(_hWnd, &client);
    resizeGLScene(client.right - client.left, client.bottom - client.top);
    win::ShowWindow(_hWnd, win::SW_SHOW);
    invalidate();
}

// Releases context, device context and window in that order, skipping null handles, so it can
// follow a construction that stopped halfway.
void GLWnd::killGLWindow()
{
    if (_hRC) {
        if (win::wglGetCurrentContext() == _hRC) win::wglMakeCurrent(nullptr, nullptr);
        if (!win::wglDeleteContext(_hRC)) throw LumisceneError(254, "GLWnd", "Release Rendering Context Failed");
        std::vector<win::HGLRC>& group = sharedContexts();
        group.erase(std::remove(group.begin(), group.end(), _hRC), group.end());
        _hRC = nullptr;
        // The share group went with its last context, and its lists with it.
        if (group.empty()) GLEntity::forgetDisplayLists();
    }
    if (_hDC) {
        const win::HDC dc = _hDC;
        // Cleared before the release, so a later call does not release the same handle twice; the
        // window handle below follows the same rule.
        _hDC = nullptr;
        if (!win::ReleaseDC(_hWnd, dc)) throw LumisceneError(260, "GLWnd", "Release Device Context Failed");
    }
    if (_hWnd) {
        const win::HWND hwnd = _hWnd;
        _hWnd = nullptr;
        if (!win::DestroyWindow(hwnd)) throw LumisceneError(264, "GLWnd", "Could Not Release hWnd");
    }
    // Fails harmlessly while another window of the class exists, so the class stays registered for
    // the remaining views.
    win::UnregisterClass(kGlWndClass, lumisceneModule());
}

void GLWnd::getPerspectiveRatios(float& fovy, float& aspect) const
{
    fovy = _fFovy;
    aspect = _fAspect;
}

void GLWnd::invalidate()
{
    if (_hWnd) win::InvalidateRect(_hWnd, nullptr, 0);
}

int GLWnd::initGL()
{
    return 1;
}

// Needs the modelview matrix mode that resizeGLScene leaves set. What onDrawInCamRef draws comes
// before gluLookAt and so stays fixed to the viewer; onDrawInWorldRef draws in world coordinates
// seen through the camera.
int GLWnd::drawGLScene()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    onDrawInCamRef();
    gluLookAt(_camera._pos[0], _camera._pos[1], _camera._pos[2], _camera._target[0],
              _camera._target[1], _camera._target[2], _camera._up[0], _camera._up[1], _camera._up[2]);
    onDrawInWorldRef();
    return 1;
}

void GLWnd::resizeGLScene(int width, int height)
{
    // A window of zero height would make the aspect ratio divide by zero.
    if (height == 0) height = 1;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    onProjectionMode(width, height);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Multiplies onto the identity projection loaded by resizeGLScene, so a new field of view shows
// only after the next resize. A 640 by 480 view gives an aspect of about 1.33; geometry nearer
// than 1 unit or beyond 10000 is clipped.
void GLWnd::onProjectionMode(int width, int height)
{
    _fAspect = static_cast<float>(width) / static_cast<float>(height);
    gluPerspective(_fFovy, _fAspect, 1.0, 10000.0);
}

void GLWnd::onSize(unsigned int, int lParam)
{
    // The low word is the width and the high word the height: 0x01E00280 gives 640 by 480.
    const int w = win::LOWORD(static_cast<std::uintptr_t>(lParam));
    const int h = win::HIWORD(static_cast<std::uintptr_t>(lParam));
    win::MoveWindow(_hWnd, 0, 0, w, h, 1);
    if (makeCurrent()) resizeGLScene(w, h);
    invalidate();
}

void GLWnd::onClose()
{
    // Destroying the window sends WM_DESTROY and WM_NCDESTROY before it returns, and the second
    // deletes this object, so no member may be used after this line.
    win::DestroyWindow(_hWnd);
}

long GLWnd::onMessage(unsigned int message, unsigned int wParam, int lParam)
{
    // Pointer arguments (WM_NCCALCSIZE, WM_WINDOWPOSCHANGING...) go on whole.
    if (static_cast<unsigned int>(_msgWParam) == wParam && static_cast<int>(_msgLParam) == lParam)
        return static_cast<long>(win::DefWindowProc(_hWnd, message, _msgWParam, _msgLParam));
    return static_cast<long>(win::DefWindowProc(_hWnd, message, wParam, lParam));
}

win::LRESULT GLWnd::WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    GLWnd* self = reinterpret_cast<GLWnd*>(win::GetWindowLongPtr(hwnd, win::GWL_USERDATA));
    const unsigned int wp = static_cast<unsigned int>(wParam);
    const int lp = static_cast<int>(lParam);
    auto valid = [&] { return self && self->_hWnd && win::IsWindow(self->_hWnd); };
    switch (message) {
    case win::WM_DESTROY:
        if (self) {
            // The private device context ends with its window, so both handles are dropped here
            // and killGLWindow will not release them again. The rendering context stays for the
            // destructor.
            self->_hDC = nullptr;
            self->_hWnd = nullptr;
        }
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    case win::WM_SIZE:
        if (valid()) self->onSize(wp, lp);
        return 0;
    case win::WM_ERASEBKGND:
        // The background is not erased, since painting clears and redraws the whole scene and
        // erasing first would flicker.
        return 0;
    case win::WM_PAINT:
        if (valid()) {
            win::PAINTSTRUCT ps;
            const win::HDC dc = win::BeginPaint(hwnd, &ps);
            // Checked again because BeginPaint can itself send messages to the window.
            if (valid() && win::wglMakeCurrent(dc, self->_hRC)) {
                self->drawGLScene();
                win::SwapBuffers(dc);
            }
            win::EndPaint(hwnd, &ps);
        }
        return 0;
    case win::WM_CLOSE:
        if (self) self->onClose();
        return 0;
    // This is the last message a window gets, so the object can go now. It must have been created
    // with new, and self may not be touched after the delete.
    case win::WM_NCDESTROY: {
        const win::LRESULT result = win::DefWindowProc(hwnd, message, wParam, lParam);
        if (self) {
            win::SetWindowLongPtr(hwnd, win::GWL_USERDATA, 0);
            delete self;
        }
        return result;
    }
    default:
        break;
    }
    // Input handlers may use OpenGL, so this view's context is made current first; another view
    // may have been active.
    if (self && self->_hRC) {
        switch (message) {
        case win::WM_KEYDOWN:
        case win::WM_KEYUP:
        case win::WM_CHAR:
        case win::WM_COMMAND:
        case win::WM_MOUSEMOVE:
        case win::WM_LBUTTONDOWN:
        case win::WM_LBUTTONUP:
        case win::WM_LBUTTONDBLCLK:
        case win::WM_RBUTTONDOWN:
        case win::WM_MOUSEWHEEL:
            self->makeCurrent();
            break;
        default:
            break;
        }
    }
    switch (message) {
    case win::WM_KEYDOWN: if (self) self->onKeyDown(wp, lp); break;
    case win::WM_KEYUP: if (self) self->onKeyUp(wp, lp); break;
    case win::WM_CHAR: if (self) self->onChar(wp, lp); break;
    case win::WM_COMMAND: if (self) self->onCommand(wp, lp); break;
    case win::WM_MOUSEMOVE: if (self) self->onMouseMove(wp, lp); break;
    case win::WM_LBUTTONUP: if (self) self->onLButtonUp(wp, lp); break;
    case win::WM_LBUTTONDBLCLK: if (self) self->onLButtonDblClick(wp, lp); break;
    case win::WM_RBUTTONDOWN: if (self) self->onRButtonDown(wp, lp); break;
    case win::WM_MOUSEWHEEL: if (self) self->onMouseWheel(wp, lp); break;
    case win::WM_LBUTTONDOWN:
        if (self) {
            self->onLButtonDown(wp, lp);
            // Uses the hwnd parameter rather than the object, and gives the clicked view the
            // keyboard input.
            win::SetFocus(hwnd);
        }
        break;
    default:
        if (valid()) {
            // onMessage can cause further messages to this window before it returns. Saving and
            // restoring the pair lets the outer message find its own parameters again.
            const win::WPARAM savedW = self->_msgWParam;
            const win::LPARAM savedL = self->_msgLParam;
            self->_msgWParam = wParam;
            self->_msgLParam = lParam;
            const long result = self->onMessage(message, wp, lp);
            self->_msgWParam = savedW;
            self->_msgLParam = savedL;
            return result;
        }
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
    // Input messages also reach the default procedure after their handler has run.
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}
