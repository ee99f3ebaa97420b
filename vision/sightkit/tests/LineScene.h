#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "library/processing/math/LineUtils.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "vision/sightkit/Line2DData.h"
#include "vision/sightkit/tests/TestHelpers.h"

namespace vistest {

// A 3D line seen by up to six cameras around it, about 2 m away.
struct LineScene {
    Vector point = vec({0.1, -0.05, 0.2});
    Vector dir = vec({0.6, 0.3, 0.74}) / vec({0.6, 0.3, 0.74}).length();
    Vector camera = pinholeCamera();

    // Pose (roll, pitch, yaw, x, y, z) of camera i: absolute to camera frame.
    static Vector pose(int i)
    {
        const double a = 0.35 * (i - 2.5);
        return vec({0.1 * i - 0.2, a, -0.5 * a, 0.3 * std::sin(1.7 * i), 0.2 * std::cos(2.3 * i),
                    2.0 + 0.1 * i});
    }

    // Pixel image of the absolute point x in camera i.
    std::vector<double> project(int i, const Vector& x) const
    {
        const Vector p = pose(i);
        const MatrixTH t(p[0], p[1], p[2], p[3], p[4], p[5]);
        const Vector c = static_cast<const Matrix&>(t) * vec({x[0], x[1], x[2], 1.0});
        return {camera[0] * c[0] / c[2] + camera[2], camera[1] * c[1] / c[2] + camera[3]};
    }

    // Observation in camera i: the images of two points of the line, both
    // moved by shift pixels along the image line's normal.
    vis::Line2DData observe(int i, double shift = 0.0) const { return observe(i, shift, shift); }

    // The same with a shift of its own for each support point.
    vis::Line2DData observe(int i, double shift0, double shift1) const
    {
        const std::vector<double> a = project(i, point - 0.3 * dir);
        const std::vector<double> b = project(i, point + 0.4 * dir);
        const double len = std::hypot(b[0] - a[0], b[1] - a[1]);
        const double nx = -(b[1] - a[1]) / len, ny = (b[0] - a[0]) / len;
        vis::Line2DData d;
        d.init("edge", "cam" + std::to_string(i), "pose" + std::to_string(i), a[0] + shift0 * nx,
               a[1] + shift0 * ny, b[0] + shift1 * nx, b[1] + shift1 * ny, camera, pose(i));
        return d;
    }

    // Two-plane form of the true line.
    Vector cartesian() const
    {
        Vector l(8);
        line3DFromPointAndDir(point, dir, l);
        return l;
    }

    // Largest distance of points of the true line (over 1 m) to the line l.
    double distanceTo(const Vector& l) const
    {
        double worst = 0.0;
        for (double s = -0.5; s <= 0.5; s += 0.25)
            worst = std::max(worst, pointToLine3DDist(point + s * dir, l));
        return worst;
    }
};

}  // namespace vistest
