#pragma once

// Where a scene view of platform/gl shows a world point: its camera (eye,
// target, up) and perspective (vertical field, aspect), as an operator sees
// it. Tests that include this link Lumiscene.

#include <cmath>

#include "platform/mfc/Windows.h"
#include "ui/components/lumiscene/GLWnd.h"

namespace testsupport {

// The pixel of `at` (world coordinates) in the view's client area, y down.
inline win::POINT pixelInView(const GLWnd& view, const double at[3])
{
    double eye[3], target[3], up[3];
    view.getCameraPos(eye[0], eye[1], eye[2]);
    view.getCameraTarget(target[0], target[1], target[2]);
    view.getCameraUp(up[0], up[1], up[2]);
    const auto unit = [](double v[3]) {
        const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int k = 0; k < 3; ++k) v[k] /= n;
    };
    const auto dot = [](const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    double f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    unit(f);
    // side = f x up, u = side x f
    double side[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
    unit(side);
    const double u[3] = {side[1] * f[2] - side[2] * f[1], side[2] * f[0] - side[0] * f[2],
                         side[0] * f[1] - side[1] * f[0]};
    const double q[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
    float fovy = 0, aspect = 0;
    view.getPerspectiveRatios(fovy, aspect);
    const double t = std::tan(fovy * M_PI / 360.0);
    win::RECT client{};
    win::GetClientRect(view.getHWnd(), &client);
    const double x = dot(q, side) / (dot(q, f) * t * aspect), y = dot(q, u) / (dot(q, f) * t);
    return win::POINT{static_cast<win::LONG>(std::lround((x + 1) / 2 * client.right)),
                      static_cast<win::LONG>(std::lround((1 - y) / 2 * client.bottom))};
}

}  // namespace testsupport
