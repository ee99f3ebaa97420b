#pragma once

#include <array>

class MatrixTH;

// The host's geometry library: its one entry that drivers call at load.
void InitGeomDLL();
// How often InitGeomDLL ran in this process (for tests).
int geomInitCountForTesting();

namespace geom {

// A rigid motion of space, p -> R p + t, kept as the homogeneous 4 x 4
// matrix of MatrixTH (row order). Default: the identity.
class ERPmIsometrie3D {
public:
    ERPmIsometrie3D();
    explicit ERPmIsometrie3D(const MatrixTH& m);
    // The motion taking the origin to `origin` and the unit axes x, y, z to
    // `axisX`, `axisY`, `axisZ` (the matrix's columns).
    static ERPmIsometrie3D FromAxes(const double origin[3], const double axisX[3], const double axisY[3],
                                    const double axisZ[3]);

    MatrixTH Matrix() const;
    // R p + t.
    std::array<double, 3> ApplyToPoint(double x, double y, double z) const;
    // R v (directions).
    std::array<double, 3> ApplyToVector(double i, double j, double k) const;
    // The motion back (R^T, -R^T t).
    ERPmIsometrie3D Inverse() const;
    // This motion after `first`.
    ERPmIsometrie3D operator*(const ERPmIsometrie3D& first) const;
    // Element (row, column) of the matrix.
    double operator()(int row, int column) const { return _m[static_cast<std::size_t>(row * 4 + column)]; }

private:
    std::array<double, 16> _m;
};

}  // namespace geom
