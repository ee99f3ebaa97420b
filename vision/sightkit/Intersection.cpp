/*
 * Moves camera 1's centre and viewing ray into the camera-0 frame, finds the closest point on each
 * ray, and returns their midpoint. The solution is closed-form and keeps no state. Outputs are
 * written only after the last check has passed.
 */
#include "vision/sightkit/Intersection.h"

#include <cmath>

#include "vision/sightkit/EulerKernel.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

namespace {

void write3(Vector& out, double x, double y, double z)
{
    if (out.getSize() != 3) out.initVector(nullptr, 3);
    double* p = out.data();
    p[0] = x;
    p[1] = y;
    p[2] = z;
}

}  // namespace

bool intersect(Vector& result, const Vector& pt0, const Vector& pt1, const Vector& rigidTx,
               Vector* gap)
{
    if (pt0.getSize() != 2 || pt1.getSize() != 2 || rigidTx.getSize() != 6)
        SIGHTKIT_THROW("bad parameter size");

    // Inverse of (R, t): R' = R^T turns camera-1 directions into camera 0,
    // c = -R^T t is the centre of camera 1 in camera-0 coordinates.
    const double* tx = rigidTx.data();
    double r[9];
    detail::eulerRotation(tx[0], tx[1], tx[2], r);
    const double c[3] = {-(r[0] * tx[3] + r[3] * tx[4] + r[6] * tx[5]),
                         -(r[1] * tx[3] + r[4] * tx[4] + r[7] * tx[5]),
                         -(r[2] * tx[3] + r[5] * tx[4] + r[8] * tx[5])};

    double d0[3] = {pt0[0], pt0[1], 1.0};
    const double x1 = pt1[0], y1 = pt1[1];
    double d1[3] = {r[0] * x1 + r[3] * y1 + r[6], r[1] * x1 + r[4] * y1 + r[7],
                    r[2] * x1 + r[5] * y1 + r[8]};
    const double n0 = std::sqrt(d0[0] * d0[0] + d0[1] * d0[1] + d0[2] * d0[2]);
    const double n1 = std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
    // Unit length makes k the cosine between the rays, which the formulas for s, l0 and l1 rely
    // on.
    for (int i = 0; i < 3; ++i) {
        d0[i] /= n0;
        d1[i] /= n1;
    }

    const double k = d0[0] * d1[0] + d0[1] * d1[1] + d0[2] * d1[2];
    const double a = d0[0] * c[0] + d0[1] * c[1] + d0[2] * c[2];
    const double b = d1[0] * c[0] + d1[1] * c[1] + d1[2] * c[2];
    const double s = 1.0 - k * k;
    // The negated test also returns false when s is NaN.
    if (!(s > 1e-12)) return false;

    // Both lengths follow from requiring the joining segment to be perpendicular to d0 and d1.
    // With c = (1, 0, 0), d0 = (0, 0, 1) and d1 = (-1, 0, 1)/sqrt(2), k = 0.7071, a = 0, b =
    // -0.7071 and s = 0.5 give l0 = 1 and l1 = 1.414, so both points are (0, 0, 1).
    const double l0 = (a - k * b) / s;
    const double l1 = (k * a - b) / s;
    double p0[3], p1[3];
    for (int i = 0; i < 3; ++i) {
        p0[i] = l0 * d0[i];
        p1[i] = c[i] + l1 * d1[i];
    }
    write3(result, 0.5 * (p0[0] + p1[0]), 0.5 * (p0[1] + p1[1]), 0.5 * (p0[2] + p1[2]));
    if (gap) write3(*gap, p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]);
    return true;
}

}  // namespace vis
