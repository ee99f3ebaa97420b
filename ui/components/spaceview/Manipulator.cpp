/*
 * Turns mouse drags and wheel steps into camera changes. Each handler takes a copy of the viewer's
 * camera, derives a move from the camera axes and the distance to the target, writes the copy back
 * and invalidates the view. The button press stores the start point, and each handled move
 * replaces it, so a drag is measured step by step.
 */
#include "ui/components/spaceview/Manipulator.h"

#include <cmath>

#include "platform/mfc/Windows.h"
#include "ui/components/spaceview/Viewer.h"

namespace v3ddx {

namespace {

// The camera's right, up and viewing directions: the columns of the view
// matrix's upper 3 x 3 (row-vector form).
void cameraAxes(const Viewer& viewer, Vec3D& right, Vec3D& up, Vec3D& forward)
{
    float m[16];
    viewer.getCamTransfoMatrix(m);
    right = Vec3D(m[0], m[4], m[8]);
    up = Vec3D(m[1], m[5], m[9]);
    forward = Vec3D(m[2], m[6], m[10]);
}

}  // namespace

void SceneManipulator::onLButtonDown(Viewer* viewer, unsigned int, int x, int y)
{
    // Capture keeps the moves and the button release coming when the pointer leaves the window.
    viewer->captureMouse();
    _nLastX = x;
    _nLastY = y;
}

void SceneManipulator::onLButtonUp(Viewer* viewer, unsigned int, int x, int y)
{
    viewer->releaseMouseCapture();
    _nLastX = x;
    _nLastY = y;
}

void SceneManipulator::onMouseMove(Viewer* viewer, unsigned int keys, int x, int y)
{
    if (!viewer->doesWndExist() || !(keys & win::MK_LBUTTON) || _nLastX == 0 || _nLastY == 0) return;
    const win::RECT client = viewer->getClientRect();
    const bool ctrl = keys & win::MK_CONTROL, shift = keys & win::MK_SHIFT;
    // An empty client area has no drag to measure.
    if (client.right > 0 && client.bottom > 0 && !(ctrl && shift)) {
        // Drags are fractions of the client area: 40 pixels in a width of 400 give dx = 0.1.
        const double dx = double(x - _nLastX) / client.right;
        const double dy = -double(y - _nLastY) / client.bottom;  // upward
        Camera camera = viewer->getCamParams();
        Vec3D pos = camera.getPos(), target = camera.getTarget();
        const double L = (target - pos).length();
        Vec3D r, u, f;
        cameraAxes(*viewer, r, u, f);
        if (ctrl) {
            // Eye and target shift together against the drag, so the scene follows the pointer.
            // With L = 100, dx = 0.1 moves both 10 units.
            const Vec3D v = (L * dx) * r + (L * dy) * u;
            camera.setPos(pos - v);
            camera.setTarget(target - v);
        } else if (shift) {
            const Vec3D v = (L * dy) * f;
            camera.setPos(pos + v);
            camera.setTarget(target + v);
        } else {
            // Yaw about the camera's up axis after pitch about its right axis:
            // R' = R E R^-1, with R the camera's rotation (columns r, u, f).
            const double yaw = std::atan2(4 * L * dx, L), pitch = -std::atan2(4 * L * dy, L);
            Pose R;
            for (unsigned int i = 0; i < 3; ++i) {
                R(i, 0) = r[i];
                R(i, 1) = u[i];
                R(i, 2) = f[i];
            }
            Pose E;
            // For a positive L the angles are atan(4 * dx) and -atan(4 * dy), so a quarter of the
            // width turns 45 degrees and no single move reaches 90.
            E.fromEuler(Vec3D(0, yaw, pitch));
            const Pose turn = R * E * R.inverse();
            const Vec3D up = turn.multDir(camera.getUp());
            // Turning the offset about the fixed target keeps the distance L.
            camera.setPos(target - turn.multDir(target - pos));
            camera.setUp(up);
        }
        viewer->setCamParams(camera);
    }
    viewer->invalidate();
    _nLastX = x;
    _nLastY = y;
}

void SceneManipulator::onMouseWheel(Viewer* viewer, unsigned int keys, short delta, int, int)
{
    Camera camera = viewer->getCamParams();
    const Vec3D pos = camera.getPos(), target = camera.getTarget();
    // Only the sign of delta counts. At a distance of 50, a positive delta moves the eye back 5
    // units; with Ctrl the target stays, so the distance becomes 55.
    const double step = delta > 0 ? 0.1 : -0.1;
    Vec3D r, u, f;
    cameraAxes(*viewer, r, u, f);
    const Vec3D v = ((target - pos).length() * step) * f;
    camera.setPos(pos - v);
    if (!(keys & win::MK_CONTROL)) camera.setTarget(target - v);
    viewer->setCamParams(camera);
    viewer->invalidate();
}

}  // namespace v3ddx
