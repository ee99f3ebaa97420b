/*
 * Implements rigid motions on a row-order 4 x 4 matrix, with the rotation in the upper left 3 x 3
 * block and the translation at indices 3, 7 and 11. Points go through the vector path and then
 * gain the translation. A separate counter records library initialisations.
 */
#include "platform/cmmdriver/Geom.h"

#include <atomic>

#include "library/processing/math/MatrixTH.h"

namespace {
std::atomic<int> g_inits{0};
}

void InitGeomDLL() { ++g_inits; }

int geomInitCountForTesting() { return g_inits.load(); }

namespace geom {

ERPmIsometrie3D::ERPmIsometrie3D() : _m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

ERPmIsometrie3D::ERPmIsometrie3D(const MatrixTH& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) _m[static_cast<std::size_t>(r * 4 + c)] = m[r][c];
}

ERPmIsometrie3D ERPmIsometrie3D::FromAxes(const double origin[3], const double axisX[3], const double axisY[3],
                                          const double axisZ[3])
{
    // Starting from the identity supplies the bottom row 0 0 0 1, which the loop does not write.
    ERPmIsometrie3D iso;
    const double* axes[3] = {axisX, axisY, axisZ};
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 3; ++c) iso._m[r * 4 + c] = axes[c][r];
        iso._m[r * 4 + 3] = origin[r];
    }
    return iso;
}

MatrixTH ERPmIsometrie3D::Matrix() const { return MatrixTH(_m.data()); }

std::array<double, 3> ERPmIsometrie3D::ApplyToPoint(double x, double y, double z) const
{
    std::array<double, 3> p = ApplyToVector(x, y, z);
    for (std::size_t r = 0; r < 3; ++r) p[r] += _m[r * 4 + 3];
    return p;
}

std::array<double, 3> ERPmIsometrie3D::ApplyToVector(double i, double j, double k) const
{
    std::array<double, 3> v{};
    for (std::size_t r = 0; r < 3; ++r) v[r] = _m[r * 4] * i + _m[r * 4 + 1] * j + _m[r * 4 + 2] * k;
    return v;
}

ERPmIsometrie3D ERPmIsometrie3D::Inverse() const
{
    ERPmIsometrie3D inv;
    // The transpose is the inverse only for a rotation, so the axes must be perpendicular unit
    // vectors.
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c) inv._m[r * 4 + c] = _m[c * 4 + r];
    // From q = R p + t follows p = R^T q - R^T t; without rotation, a translation of (1, 2, 3)
    // becomes (-1, -2, -3).
    const std::array<double, 3> t = inv.ApplyToVector(_m[3], _m[7], _m[11]);
    for (std::size_t r = 0; r < 3; ++r) inv._m[r * 4 + 3] = -t[r];
    return inv;
}

ERPmIsometrie3D ERPmIsometrie3D::operator*(const ERPmIsometrie3D& first) const
{
    // The product goes into a separate matrix, so multiplying a motion by itself still reads
    // unchanged factors.
    ERPmIsometrie3D out;
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c) {
            double s = 0;
            for (std::size_t k = 0; k < 4; ++k) s += _m[r * 4 + k] * first._m[k * 4 + c];
            out._m[r * 4 + c] = s;
        }
    return out;
}

}  // namespace geom
