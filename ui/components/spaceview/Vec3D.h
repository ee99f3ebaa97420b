#pragma once

namespace v3ddx {

// A 3-vector of doubles.
class Vec3D {
public:
    Vec3D() = default;
    Vec3D(double x, double y, double z) : x(x), y(y), z(z) {}

    // 0, 1, 2: x, y, z; other indices throw std::out_of_range.
    double operator[](unsigned int i) const;
    double& operator[](unsigned int i);

    double length() const;
    double dot(const Vec3D& b) const { return x * b.x + y * b.y + z * b.z; }
    Vec3D cross(const Vec3D& b) const;
    Vec3D operator+(const Vec3D& b) const { return {x + b.x, y + b.y, z + b.z}; }
    Vec3D operator-(const Vec3D& b) const { return {x - b.x, y - b.y, z - b.z}; }
    Vec3D operator-() const { return {-x, -y, -z}; }
    void assign(double d) { x = y = z = d; }
    // Shorter than the double epsilon.
    bool isNull() const;
    // Vectors shorter than the epsilon stay unchanged.
    void normalize();
    // A unit vector perpendicular to this one.
    Vec3D computeOneNormal() const;

    double x = 0, y = 0, z = 0;
};

Vec3D operator*(double s, const Vec3D& v);

// The smallest length treated as non-zero.
constexpr double kVecEpsilon = 2.220446049250313e-16;

}  // namespace v3ddx
