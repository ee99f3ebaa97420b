#pragma once

#include "ui/components/spaceview/Vec3D.h"

struct D3DXMATRIX;

namespace v3ddx {

// A 4x4 rigid transform, column-vector convention: p maps to m * p; columns
// 0 to 2 are the axes, column 3 the origin.
class Pose {
public:
    Pose() { identity(); }
    // lookAt (eye, target, up).
    Pose(const Vec3D& eye, const Vec3D& target, const Vec3D& up);
    virtual ~Pose() = default;
    Pose(const Pose&) = default;
    Pose& operator=(const Pose&) = default;

    void identity();
    double operator()(unsigned int row, unsigned int column) const { return _m[row][column]; }
    double& operator()(unsigned int row, unsigned int column) { return _m[row][column]; }

    Vec3D org() const { return column(3); }
    Vec3D xAxis() const { return column(0); }
    Vec3D yAxis() const { return column(1); }
    Vec3D zAxis() const { return column(2); }

    // Axes x and y (y made orthogonal to x), z = x cross y.
    void fromOxy(const Vec3D& origin, const Vec3D& x, const Vec3D& y);
    // Rz(e[0]) Ry(e[1]) Rx(e[2]), radians; origin untouched.
    void fromEuler(const Vec3D& angles);
    Vec3D toEuler() const;
    // Camera frame looking along +z from eye, +y up.
    void lookAt(const Vec3D& eye, const Vec3D& target, const Vec3D& up);

    // Rigid inverse, in place.
    void invert();
    Pose inverse() const;

    Vec3D multDir(const Vec3D& v) const;
    Vec3D multPoint(const Vec3D& p) const;
    Pose operator*(const Pose& b) const;

    // The transposed matrix as floats: Direct3D's row-vector form.
    void toDx(D3DXMATRIX& out) const;

private:
    Vec3D column(int c) const { return {_m[0][c], _m[1][c], _m[2][c]}; }

    double _m[4][4];
};

}  // namespace v3ddx
