/*
 * Works out three correction vectors for a circular target seen by a camera. The functions are
 * independent and share no state. Each normalises N before it writes out, so a null normal throws
 * with out unchanged.
 */
#include "targets/detection/TargetBiaisCorrection.h"

#include <cmath>

#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "targets/detection/SpotKitError.h"

namespace tgt {

namespace {

constexpr double kEps = 2.220446049250313e-16;

Vector unitNormal(const Vector& N)
{
    const double l = N.length();
    if (l == 0.0) SPOTKIT_THROW_BASE("Normal must not be null");
    return N / l;
}

Vector zero3()
{
    return Vector(3);
}

Vector vec3(double x, double y, double z)
{
    Vector v(3);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

}  // namespace

void computeTargetEccentricity(const Vector& P, const Vector& N, double D, Vector& out)
{
    const Vector n = unitNormal(N);
    const double d = P.dot(n);
    if (std::abs(d) <= kEps) {
        out = zero3();
        return;
    }
    // Reversing N flips the signs of both n[2] and d, so e keeps its value. With P = (0, 0, 10), n
    // = (0.6, 0, -0.8) and D = 2, d is -8 and e is -(0.6 * 0.1 * 4) = -0.24.
    const double e = -(std::sqrt(n[1] * n[1] + n[0] * n[0]) * (n[2] / d) * D * D);
    const Vector u = vec3(0.0, 0.0, 1.0).cross(n);
    // The length of u is the sine of the angle between n and the optical axis; a target square to
    // the axis gives no direction.
    if (u.length() < kEps) {
        out = zero3();
        return;
    }
    const Vector v = n.cross(u);
    MatrixTH frame;
    frame.init(zero3(), u, v);
    // R (0, e, 0): e times the frame's y axis.
    const Matrix& m = frame;
    out = vec3(m[0][1] * e, m[1][1] * e, m[2][1] * e);
}

void computeTargetMaskThicknessBiais(const Vector& P, const Vector& N, double D, double T,
                                     Vector& out)
{
    const Vector n = unitNormal(N);
    const double d = P.dot(n);
    Vector w = P - d * n;
    const double lw = w.length();
    if (lw < kEps) {
        out = zero3();
        return;
    }
    w /= lw;
    const Vector A = (-0.5 * D) * w;
    const Vector B = T * n;
    const Vector Q = (P + A) + B;
    // Scales Q along its line of sight onto the target's plane. For T = 1, d = -100 gives 100/99,
    // while d = 100 gives 100/101 and so the zero vector.
    const double k = P.dot(n) / Q.dot(n);
    if (k < 1.0) {
        out = zero3();
        return;
    }
    const Vector S = k * Q;
    const Vector E = S - P;
    if (0.5 * D < E.length()) {
        out = zero3();
        return;
    }
    out = 0.5 * (E - A);
}

void computeViewAngleRetroTargetBiais(const Vector& P, const Vector& N, Vector& out)
{
    const Vector n = unitNormal(N);
    const double lp = P.length();
    // No direction from a target at the camera centre.
    if (lp == 0.0) {
        out = zero3();
        return;
    }
    double c = -P.dot(n) / lp;
    // Rounding can take the cosine just past 1, where acos returns NaN.
    if (std::abs(c) > 1.0) c = c > 0.0 ? 1.0 : -1.0;
    const double a = std::acos(c) * 57.29577951308232;
    out = (a * 0.0008) * n;
}

}  // namespace tgt
