#pragma once

#include "bundle/adjuststore/VariableSet.h"
#include "library/processing/math/MatrixTH.h"

namespace bdl {

class ObsPoint3D;

// First three values of frame * point for a point of four (homogeneous)
// values, summed as the matrix product sums them; any other size raises the
// product's error.
void framePoint(const MatrixTH& frame, const Vector& point, double* pc);

// Rigid transformation of six values Chi, Beta, Alpha (radians), Tx, Ty, Tz,
// kept in step with its matrix [R T; 0 0 0 1], R = Rz(Chi) Ry(Beta) Rx(Alpha),
// mapping P to R P + T.
class Transformation : public VariableSet {
public:
    Transformation();
    ~Transformation() override;

    // Values first, then the matrix of the first six.
    void setParams(const Vector& params) override;
    // The matrix becomes m exactly; its angles and translation replace values
    // 0 to 5, the others stay.
    void setMatrixTH(const MatrixTH& m);
    const MatrixTH& getMatrixTH() const { return _matrix; }

protected:
    // Residual derivative of an image observation for a column whose
    // camera-frame point derivative is d: (Au (Z dX - X dZ), Av (Z dY - Y dZ)) / Z^2.
    struct ProjectionJac {
        double au, av, x, y, z;
        void column(Matrix& jac, unsigned int col, double dx, double dy, double dz) const
        {
            const double z2 = z * z;
            double* p = jac.data();
            p[col] = au * (z * dx - x * dz) / z2;
            p[jac.getNbCol() + col] = av * (z * dy - y * dz) / z2;
        }
    };
    // Checks the camera, 3D object and (unless frame is given) frame links of
    // obs, and sets up the projection at the frame's matrix (the observation's
    // frame when frame is null).
    static ProjectionJac projectionAt(const ObsPoint3D* obs, const MatrixTH* frame);

private:
    MatrixTH _matrix;
};

}  // namespace bdl
