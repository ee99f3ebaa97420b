/*
 * Implements indexing, length, cross product and normalisation of vectors, with kVecEpsilon as the
 * common limit below which a vector counts as null and is not divided by its length.
 */
#include "ui/components/spaceview/Vec3D.h"

#include <cmath>
#include <stdexcept>

namespace v3ddx {

double Vec3D::operator[](unsigned int i) const
{
    switch (i) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    default: throw std::out_of_range("Vec3D::operator[]: invalide index");
    }
}

double& Vec3D::operator[](unsigned int i)
{
    switch (i) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    default: throw std::out_of_range("Vec3D::operator[]: invalide index");
    }
}

double Vec3D::length() const { return std::sqrt(x * x + y * y + z * z); }

Vec3D Vec3D::cross(const Vec3D& b) const
{
    return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
}

bool Vec3D::isNull() const { return length() < kVecEpsilon; }

void Vec3D::normalize()
{
    const double l = length();
    if (l >= kVecEpsilon) {
        x /= l;
        y /= l;
        z /= l;
    }
}

Vec3D Vec3D::computeOneNormal() const
{
    Vec3D u = *this;
    u.normalize();
    // The cross product needs an axis that is not parallel to u, so y is taken when x is strictly
    // the largest component and x otherwise. For (0, 0, 1) the axis is (1, 0, 0) and the result
    // (0, 1, 0); a zero vector gives zero.
    const bool xLargest = !(std::fabs(x) <= std::fabs(y) || std::fabs(x) <= std::fabs(z));
    const Vec3D a = xLargest ? Vec3D(0, 1, 0) : Vec3D(1, 0, 0);
    Vec3D n = u.cross(a);
    n.normalize();
    return n;
}

Vec3D operator*(double s, const Vec3D& v) { return {s * v.x, s * v.y, s * v.z}; }

}  // namespace v3ddx
