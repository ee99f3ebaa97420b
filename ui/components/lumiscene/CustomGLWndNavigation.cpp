/*
 * Moves the scene camera and keeps the axis triad in its corner of the view. Mouse, wheel and Home
 * input, plane views and direct settings end in changes to `_camera`; the triad is then placed
 * anew, because its position is relative to the eye, and the window repainted. Dragging and the
 * wheel take their directions from cameraAxes, which works on the OpenGL matrix stack and so needs
 * a current context. Animated changes run through smoothTransition, which turns the start and end
 * poses into quaternions and blends them, redrawing synchronously until the end pose is reached.
 */
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "library/processing/math/Euler.h"
#include "library/processing/math/MatrixR.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Quatern.h"
#include "platform/mfc/Windows.h"
#include "platform/timekeep/WinChrono.h"
#include "ui/components/lumiscene/CustomGLWnd.h"
#include "ui/components/lumiscene/GL3DFont.h"
#include "ui/components/lumiscene/GLArrow.h"
#include "ui/components/lumiscene/GLString.h"

// Indexed by world axis, X first, and shared by all windows. The triad's names run the other way,
// so the axis named n reads entry 2 - n.
std::string CustomGLWnd::_vLabels[3] = {"X", "Y", "Z"};

namespace {

Vector vec3(double x, double y, double z)
{
    const double v[3] = {x, y, z};
    return Vector(v, 3);
}

// Unit vector, or the vector as given when it has no length.
Vector unit(const Vector& v)
{
    const double n = v.length();
    return n > 0 ? v / n : v;
}

Vector mul3(const Matrix& m, const Vector& v)
{
    return vec3(m.getRowVector(0).dot(v), m.getRowVector(1).dot(v), m.getRowVector(2).dot(v));
}

// One axis of the triad: entity name, world direction and colour. The direction must have unit
// length, since the label offset is multiplied by it.
struct AxisEntry {
    int name;
    double dir[3];
    unsigned char rgb[3];
};

// Arrows 0..2 and their labels 3..5 (label name = arrow name + 3).
constexpr AxisEntry kAxes[3] = {
    {0, {0, 0, 1}, {0, 255, 0}},
    {1, {0, 1, 0}, {0, 0, 255}},
    {2, {1, 0, 0}, {255, 0, 0}},
};
// Measured from the triad's origin. An arrow is 13 + 4.5 = 17.5 long, so its label sits 5 units
// beyond the tip.
constexpr double kLabelOffset = 22.5;

}  // namespace

void CustomGLWnd::setLabels(const std::string& x, const std::string& y, const std::string& z)
{
    _vLabels[0] = x;
    _vLabels[1] = y;
    _vLabels[2] = z;
}

void CustomGLWnd::updateReferenceFrameIfShown()
{
    if (_bShowReferenceFrame) updateReferenceFrame();
}

// Lets gluLookAt build the view matrix on a pushed level of the modelview stack and reads the axes
// from it, so the caller's matrix survives; the matrix mode is left at GL_MODELVIEW.
void CustomGLWnd::cameraAxes(double r[3], double u[3], double b[3])
{
    GLdouble m[16];
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(_camera._pos[0], _camera._pos[1], _camera._pos[2], _camera._target[0],
              _camera._target[1], _camera._target[2], _camera._up[0], _camera._up[1], _camera._up[2]);
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    glPopMatrix();
    // OpenGL stores matrices by column, so element 4 * i + k is row k of column i. Rows 0, 1 and 2
    // of a view rotation are the camera's right, up and backward axes.
    for (int i = 0; i < 3; ++i) {
        r[i] = m[4 * i];
        u[i] = m[4 * i + 1];
        b[i] = m[4 * i + 2];
    }
}

void CustomGLWnd::onMouseMove(unsigned int wParam, int lParam)
{
    _bDragged = true;
    if (!_hWnd || !win::IsWindow(_hWnd) || _nLastX == 0 || _nLastY == 0 || !(wParam & win::MK_LBUTTON))
        return;
    const int x = win::GET_X_LPARAM(lParam);
    const int y = win::GET_Y_LPARAM(lParam);
    double r[3], u[3], b[3];
    cameraAxes(r, u, b);
    win::RECT client;
    win::GetClientRect(_hWnd, &client);
    // At least 1, so an empty client area cannot cause a division by zero.
    const double w = std::max(1L, static_cast<long>(client.right - client.left));
    const double h = std::max(1L, static_cast<long>(client.bottom - client.top));
    // Movement as a fraction of the client size: 80 pixels in a window 800 wide give 0.1. Window y
    // grows downwards, hence the minus sign for dy.
    const double dx = (x - _nLastX) / w;
    const double dy = -(y - _nLastY) / h;
    const bool ctrl = (wParam & win::MK_CONTROL) != 0;
    const bool shift = (wParam & win::MK_SHIFT) != 0;
    double* pos = _camera._pos;
    double* target = _camera._target;
    if (ctrl && shift) {
        // no camera change
    } else if (ctrl) {
        // Eye and target shift together against the mouse, so the scene follows it: dx = 0.1 moves
        // the camera 150 units to its left.
        for (int i = 0; i < 3; ++i) {
            const double d = 1500 * dx * r[i] + 1500 * dy * u[i];
            pos[i] -= d;
            target[i] -= d;
        }
    } else if (shift) {
        // b points backwards, so dragging up (dy > 0) moves eye and target forwards, 200 units for
        // a tenth of the height.
        for (int i = 0; i < 3; ++i) {
            pos[i] -= 2000 * dy * b[i];
            target[i] -= 2000 * dy * b[i];
        }
    } else {
        // The orbit centre is the point L ahead of the eye, not the old target; it becomes the new
        // target, so the view distance is L after a drag. With L = 1000, dx = 0.1 turns the view
        // by atan2(300, 1000), about 16.7 degrees.
        const double L = _fOrbitDistance;
        const double pitch = std::atan2(3000 * dy, L);
        const double yaw = -std::atan2(3000 * dx, L);
        const Vector p = vec3(pos[0], pos[1], pos[2]);
        Vector v = L * unit(vec3(target[0] - pos[0], target[1] - pos[1], target[2] - pos[2]));
        const Vector t = p + v;
        // The columns are the camera axes, so Q * E * Q^T applies a rotation given in camera axes
        // to world vectors.
        const double q[9] = {r[0], u[0], b[0], r[1], u[1], b[1], r[2], u[2], b[2]};
        const Matrix Q(q, 3, 3);
        const Matrix E = MatrixR(Euler(0.0, yaw, pitch));
        const Matrix Ep = Q * E * Q.transpose();  // Q is orthonormal
        v = mul3(Ep, v);
        const Vector up = mul3(Ep, vec3(_camera._up[0], _camera._up[1], _camera._up[2]));
        // The centre t stays fixed while the eye swings round it. The up vector gets the same
        // rotation, which keeps its angle to the view direction.
        for (int i = 0; i < 3; ++i) {
            target[i] = t[i];
            pos[i] = t[i] - v[i];
            _camera._up[i] = up[i];
        }
    }
    updateReferenceFrameIfShown();
    invalidate();
    // The next move is measured from here, so each message adds only its own step.
    _nLastX = x;
    _nLastY = y;
}

void CustomGLWnd::onMouseWheel(unsigned int wParam, int)
{
    const double delta = win::GET_WHEEL_DELTA_WPARAM(wParam);
    double r[3], u[3], b[3];
    cameraAxes(r, u, b);
    // The wheel delta is used directly as a distance: one standard notch of 120 moves eye and
    // target 120 units forwards, leaving the distance between them unchanged.
    for (int i = 0; i < 3; ++i) {
        _camera._pos[i] -= delta * b[i];
        _camera._target[i] -= delta * b[i];
    }
    updateReferenceFrameIfShown();
    invalidate();
}

void CustomGLWnd::onKeyDown(unsigned int key, int)
{
    if (key == static_cast<unsigned int>(win::VK_HOME)) setCamParams(_defaultCamera, _bSmoothTransition);
}

void CustomGLWnd::setCamParams(const Vector& pos, const Vector& target, const Vector& up, bool smooth)
{
    // The animation sets the final pose and repaints by itself, so nothing remains to be done
    // after it returns.
    if (smooth) {
        smoothTransition(pos, target, up);
        return;
    }
    _camera.setParams(pos[0], pos[1], pos[2], target[0], target[1], target[2], up[0], up[1], up[2]);
    updateReferenceFrameIfShown();
    invalidate();
}

void CustomGLWnd::setCamParams(const GLCamera& camera, bool smooth)
{
    setCamParams(vec3(camera._pos[0], camera._pos[1], camera._pos[2]),
                 vec3(camera._target[0], camera._target[1], camera._target[2]),
                 vec3(camera._up[0], camera._up[1], camera._up[2]), smooth);
}

void CustomGLWnd::getCamParams(Vector& pos, Vector& target, Vector& up) const
{
    pos = vec3(_camera._pos[0], _camera._pos[1], _camera._pos[2]);
    target = vec3(_camera._target[0], _camera._target[1], _camera._target[2]);
    up = vec3(_camera._up[0], _camera._up[1], _camera._up[2]);
}

void CustomGLWnd::setProjectionPlane(ProjPlane plane)
{
    // Sign of the eye's side on Z, then the up vector. Rows are picked by the ProjPlane value, so
    // their order must match the enumeration.
    static const double kPlanes[8][4] = {
        {+1, 0, 1, 0}, {-1, 0, 1, 0}, {-1, 0, -1, 0}, {+1, 0, -1, 0},
        {-1, 1, 0, 0}, {+1, 1, 0, 0}, {+1, -1, 0, 0}, {-1, -1, 0, 0},
    };
    const int i = static_cast<int>(plane);
    if (i < 0 || i > 7) return;
    const GLCamera& c = _defaultCamera;
    const Vector T = vec3(c._target[0], c._target[1], c._target[2]);
    // The default camera's view distance is kept. With its eye 500 from a target at the origin,
    // EYE_NEG_Z_UP_POS_Y puts the eye at (0, 0, -500) with up (0, 1, 0).
    const double d = (vec3(c._pos[0], c._pos[1], c._pos[2]) - T).length();
    const Vector eye = T + vec3(0, 0, kPlanes[i][0] * d);
    const Vector up = vec3(kPlanes[i][1], kPlanes[i][2], kPlanes[i][3]);
    setCamParams(eye, T, up, _bSmoothTransition);
    _defaultCamera.setParams(eye[0], eye[1], eye[2], T[0], T[1], T[2], up[0], up[1], up[2]);
}

// Builds a rotation whose rows are the camera's left, corrected up and view direction;
// smoothTransition reads rows 1 and 2 back as up and view direction, so this order must stay.
// Looking along -Z with up +Y gives the rows (-1, 0, 0), (0, 1, 0) and (0, 0, -1). The up vector
// must not be parallel to the view direction, or the cross products vanish.
void CustomGLWnd::getMatrixFromCamera(const Vector& target, const Vector& position, Vector up,
                                      MatrixTH& result)
{
    const Vector d = unit(target - position);
    const Vector u = unit(up);
    const Vector x = u.cross(d);
    const Vector y = d.cross(x);
    const double m[16] = {x[0], x[1], x[2], 0, y[0], y[1], y[2], 0,
                          d[0], d[1], d[2], 0, 0,    0,    0,    1};
    result = MatrixTH(m);
}

// Spherical interpolation from q0 at s = 0 towards q1 at s = 1; both are expected to have unit
// length. The local r is filled first, so `result` may be the same object as an input.
void CustomGLWnd::transitionQuaternion(const Quaternion& q0, const Quaternion& q1, double s,
                                       Quaternion& result)
{
    const double eps = 2.220446049250313e-16;
    const double c = q0.dot(q1);
    Quaternion r;
    if (1 + c > eps) {
        // Nearly equal quaternions keep these linear weights, because sin(theta) would be close to
        // 0 in the division below. At 90 degrees and s = 0.5 both weights are sin 45 / sin 90,
        // about 0.707.
        double k0 = 1 - s, k1 = s;
        if (1 - c > eps) {
            const double theta = std::acos(c);
            k0 = std::sin((1 - s) * theta) / std::sin(theta);
            k1 = std::sin(s * theta) / std::sin(theta);
        }
        for (int i = 0; i < 4; ++i) r[i] = k0 * q0[i] + k1 * q1[i];
    } else {
        // Opposite quaternions define no single arc; this one is perpendicular to q0 because the
        // products cancel in pairs. smoothTransition avoids the case by making the dot product
        // non-negative.
        r = Quaternion(-q0[1], q0[0], -q0[3], q0[2]);
        const double k0 = std::sin((1 - s) * M_PI / 2), k1 = std::sin(s * M_PI / 2);
        for (int i = 0; i < 3; ++i) r[i] = k0 * q0[i] + k1 * r[i];
        r[3] = q0[2];
    }
    result = r;
}

void CustomGLWnd::smoothTransition(Vector p1, Vector t1, Vector u1)
{
    const Vector p0 = vec3(_camera._pos[0], _camera._pos[1], _camera._pos[2]);
    const Vector t0 = vec3(_camera._target[0], _camera._target[1], _camera._target[2]);
    const Vector u0 = unit(vec3(_camera._up[0], _camera._up[1], _camera._up[2]));
    u1 = unit(u1);
    Vector w0 = t0 - p0, w1 = t1 - p1;
    const double d0 = w0.length();
    const double dd = w1.length() - d0;
    w0 = unit(w0);
    w1 = unit(w1);
    // With view direction and up both unchanged, moving the eye in a straight line is enough and
    // the quaternions are skipped.
    const bool rotating = !((w0 - w1).length() < 0.0001 && (u0 - u1).length() < 0.0001);
    Quaternion q0, q1;
    Vector dp;
    if (rotating) {
        MatrixTH m0, m1;
        getMatrixFromCamera(t0, p0, u0, m0);
        getMatrixFromCamera(t1, p1, u1, m1);
        q0 = m0.getQuaternion();
        q1 = m1.getQuaternion();
        // q and -q are the same rotation. Flipping q1 when its dot product with q0 is negative
        // makes the camera turn the short way round.
        if ((q0 + q1).dot(q0 + q1) < (q0 - q1).dot(q0 - q1)) q1 = Quaternion(-q1);
    } else {
        dp = p1 - p0;
    }
    const Vector dt = t1 - t0;
    WinChrono chrono;
    chrono.start();
    double s = 0;
    do {
        // Progress follows elapsed time, not a frame count: 250 ms give 0.5. Slow drawing
        // therefore means fewer frames, not a longer animation.
        s = chrono.elapsed() * 0.002;
        if (s >= 1) {
            // The last step takes the end values themselves, so no interpolation error remains in
            // the camera.
            _camera.setTarget(t1[0], t1[1], t1[2]);
            _camera.setPos(p1[0], p1[1], p1[2]);
            _camera.setUp(u1[0], u1[1], u1[2]);
            s = 1;
        } else {
            // The eye follows the moving target at a distance running from the
            // start's view distance to the end's.
            const Vector t = t0 + s * dt;
            if (rotating) {
                Quaternion q;
                transitionQuaternion(q0, q1, s, q);
                const MatrixTH m(q, Vector(3));
                // Row 2 is the view direction, so the eye lies behind the target. Going from
                // distance 1000 to 500, it is 750 away at s = 0.5.
                const Vector eye = t - (d0 + s * dd) * m.getRowVector(2)(0, 3);
                const Vector up = m.getRowVector(1)(0, 3);
                _camera.setPos(eye[0], eye[1], eye[2]);
                _camera.setUp(up[0], up[1], up[2]);
            } else {
                const Vector eye = p0 + s * dp;
                _camera.setPos(eye[0], eye[1], eye[2]);
            }
            _camera.setTarget(t[0], t[1], t[2]);
        }
        updateReferenceFrameIfShown();
        // RDW_UPDATENOW paints before the call returns; this loop handles no messages, so a mere
        // invalidation would not show the steps in between.
        if (_hWnd)
            win::RedrawWindow(_hWnd, nullptr, nullptr,
                              win::RDW_INVALIDATE | win::RDW_UPDATENOW | win::RDW_ERASENOW);
    } while (s < 1);
}

// Finds the triad's origin 170 units ahead of the eye, 170 to the left and 170 * a down. Scaling
// the drop by height over width keeps it in the lower left corner when the window's shape changes:
// 800 x 600 gives a = 0.75 and a drop of 127.5. Without a window or width, a is 1.
void CustomGLWnd::referenceAnchor(double p[3]) const
{
    win::RECT client{0, 0, 1, 1};
    if (_hWnd) win::GetClientRect(_hWnd, &client);
    const int w = client.right - client.left;
    const double a = w > 0 ? double(client.bottom - client.top) / w : 1.0;
    const Vector pos = vec3(_camera._pos[0], _camera._pos[1], _camera._pos[2]);
    const Vector d = unit(vec3(_camera._target[0], _camera._target[1], _camera._target[2]) - pos);
    const Vector u = unit(vec3(_camera._up[0], _camera._up[1], _camera._up[2]));
    const Vector s = unit(u.cross(d));
    const Vector P = pos + 170.0 * (d + s) - (170.0 * a) * u;
    for (int i = 0; i < 3; ++i) p[i] = P[i];
}

void CustomGLWnd::createReferenceFrame()
{
    double p[3];
    referenceAnchor(p);
    for (const AxisEntry& axis : kAxes) {
        GLEntityPtr handle(&GLArrow::classGLArrow);
        auto* arrow = static_cast<GLArrow*>(handle.entity());
        arrow->setStickRadius(0.7);
        arrow->setStickHeight(13);
        arrow->setTipHeight(4.5);
        arrow->setTipRadius(2.5);
        arrow->setColor(axis.rgb[0], axis.rgb[1], axis.rgb[2]);
        arrow->setName(axis.name);
        // Heights come first, because setPos and setDir place the tip from the stick's height.
        arrow->setPos(p[0], p[1], p[2]);
        arrow->setDir(axis.dir[0], axis.dir[1], axis.dir[2]);
        _pReservedEntities->insert(handle);
    }
    _referenceFont = std::make_shared<GL3DFont>();
    _referenceFont->setName("Verdana");
    _referenceFont->create();
    for (const AxisEntry& axis : kAxes) {
        GLEntityPtr handle(&GLString::classGLString);
        auto* label = static_cast<GLString*>(handle.entity());
        label->useFont(_referenceFont);
        label->setColor(axis.rgb[0], axis.rgb[1], axis.rgb[2]);
        // Name 0 is the Z axis and takes entry 2, name 2 is the X axis and takes entry 0.
        label->setText(_vLabels[2 - axis.name]);
        label->setPos(p[0] + kLabelOffset * axis.dir[0], p[1] + kLabelOffset * axis.dir[1],
                      p[2] + kLabelOffset * axis.dir[2]);
        label->setName(axis.name + 3);
        label->setSize(10);
        label->setAlignment(GLString::CENTER);
        _pReservedEntities->insert(handle);
    }
}

// Only positions change; the arrows keep their world directions and so show how the camera is
// turned. An entity that is null or of another class fails its cast and is skipped.
void CustomGLWnd::updateReferenceFrame()
{
    double p[3];
    referenceAnchor(p);
    for (const AxisEntry& axis : kAxes) {
        if (auto* arrow = dynamic_cast<GLArrow*>(_pReservedEntities->getEntity(axis.name)))
            arrow->setPos(p[0], p[1], p[2]);
        if (auto* label = dynamic_cast<GLString*>(_pReservedEntities->getEntity(axis.name + 3)))
            label->setPos(p[0] + kLabelOffset * axis.dir[0], p[1] + kLabelOffset * axis.dir[1],
                          p[2] + kLabelOffset * axis.dir[2]);
    }
}
