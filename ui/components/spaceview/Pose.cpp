/*
 * Builds, inverts and applies rigid transforms in double precision. lookAt derives camera axes and
 * passes them to fromOxy, which makes them orthonormal and writes the whole matrix. Inversion
 * relies on that orthonormal rotation part, and toDx converts the result to Direct3D's layout at
 * the end.
 */
#include "ui/components/spaceview/Pose.h"

#include <cmath>

#include "platform/d3d/D3dx9.h"

namespace v3ddx {

Pose::Pose(const Vec3D& eye, const Vec3D& target, const Vec3D& up)
{
    identity();
    lookAt(eye, target, up);
}

void Pose::identity()
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) _m[r][c] = r == c ? 1.0 : 0.0;
}

void Pose::fromOxy(const Vec3D& origin, const Vec3D& x, const Vec3D& y)
{
    Vec3D X = x;
    X.normalize();
    // Removes the part of y along X: x = (2,0,0) and y = (1,1,0) give Y = (0,1,0). x must not be
    // zero nor y parallel to it, or no direction is left for Y.
    Vec3D Y = y - X.dot(y) * X;
    Y.normalize();
    const Vec3D Z = X.cross(Y);
    identity();
    for (unsigned int r = 0; r < 3; ++r) {
        _m[r][0] = X[r];
        _m[r][1] = Y[r];
        _m[r][2] = Z[r];
        _m[r][3] = origin[r];
    }
}

void Pose::fromEuler(const Vec3D& e)
{
    const double ca = std::cos(e.x), sa = std::sin(e.x);
    const double cb = std::cos(e.y), sb = std::sin(e.y);
    const double cg = std::cos(e.z), sg = std::sin(e.z);
    _m[0][0] = cb * ca;
    _m[0][1] = sg * sb * ca - cg * sa;
    _m[0][2] = cg * sb * ca + sg * sa;
    _m[1][0] = cb * sa;
    _m[1][1] = sg * sb * sa + cg * ca;
    _m[1][2] = cg * sb * sa - sg * ca;
    _m[2][0] = -sb;
    _m[2][1] = sg * cb;
    _m[2][2] = cg * cb;
}

Vec3D Pose::toEuler() const
{
    Vec3D e;
    // With e.y at plus or minus 90 degrees the other two turns share an axis, so e.x is set to 0
    // and e.z carries the whole turn.
    if (_m[0][0] == 0 && _m[1][0] == 0) {
        e.y = std::atan2(-_m[2][0], _m[0][0]);
        e.z = e.y > 0 ? std::atan2(_m[0][1], _m[1][1]) : std::atan2(-_m[0][1], _m[1][1]);
        e.x = 0;
    } else {
        e.x = std::atan2(_m[1][0], _m[0][0]);
        const double c = std::cos(e.x), s = std::sin(e.x);
        // Undoing the z turn leaves cos(e.y) as the second argument, which is not negative here,
        // so e.y stays within 90 degrees of zero.
        e.y = std::atan2(-_m[2][0], s * _m[1][0] + c * _m[0][0]);
        e.z = std::atan2(s * _m[0][2] - c * _m[1][2], c * _m[1][1] - s * _m[0][1]);
    }
    return e;
}

void Pose::lookAt(const Vec3D& eye, const Vec3D& target, const Vec3D& up)
{
    // The eye must differ from the target, and up must not be parallel to the view. Eye (0,0,-5),
    // target at the origin and up (0,1,0) give x = (1,0,0).
    Vec3D z = target - eye;
    z.normalize();
    Vec3D x = up.cross(z);
    x.normalize();
    const Vec3D y = z.cross(x);
    fromOxy(eye, x, y);
}

void Pose::invert()
{
    // The transpose is the inverse only for a pure rotation. It is held apart because the new
    // origin, -r * origin, still needs the old column 3.
    double r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = _m[j][i];
    double t[3];
    for (int i = 0; i < 3; ++i) t[i] = -(r[i][0] * _m[0][3] + r[i][1] * _m[1][3] + r[i][2] * _m[2][3]);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) _m[i][j] = r[i][j];
        _m[i][3] = t[i];
    }
}

Pose Pose::inverse() const
{
    Pose p = *this;
    p.invert();
    return p;
}

Vec3D Pose::multDir(const Vec3D& v) const
{
    return {_m[0][0] * v.x + _m[0][1] * v.y + _m[0][2] * v.z,
            _m[1][0] * v.x + _m[1][1] * v.y + _m[1][2] * v.z,
            _m[2][0] * v.x + _m[2][1] * v.y + _m[2][2] * v.z};
}

Vec3D Pose::multPoint(const Vec3D& p) const { return multDir(p) + org(); }

Pose Pose::operator*(const Pose& b) const
{
    Pose p;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double s = 0;
            // The product applies b first, then this pose.
            for (int k = 0; k < 4; ++k) s += _m[r][k] * b._m[k][c];
            p._m[r][c] = s;
        }
    return p;
}

void Pose::toDx(D3DXMATRIX& out) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.m[c][r] = static_cast<float>(_m[r][c]);
}

}  // namespace v3ddx
