#pragma once

#include "library/processing/math/Matrix.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "vision/drawing/Mapping2D.h"

namespace drw {

// Homography between a plan (its z = 0 plane) and the image of a calibrated
// camera: toRef maps plan coordinates to undistorted pixel positions, fromRef
// back. Usable only after init ("Call init before use").
class PlanToImageMapping : public AbstractMapping2D {
public:
    PlanToImageMapping();
    ~PlanToImageMapping() override;

    // absToPlan maps absolute coordinates into plan coordinates, absToCam (the
    // camera pose) absolute coordinates into camera coordinates; camParams is
    // the 10-value camera vector.
    void init(const MatrixTH& absToPlan, const MatrixTH& absToCam, const Vector& camParams);
    // The plan through point with that normal (both absolute, 3 values); its
    // x axis is the absolute x axis projected onto the plane (the y axis when
    // x is along the normal), its y axis normal x (x axis).
    void init(const Vector& point, const Vector& normal, const MatrixTH& absToCam,
              const Vector& camParams);

    using AbstractMapping2D::fromRef;
    using AbstractMapping2D::toRef;
    Rectangle fromRef(const Rectangle& r) const override;
    void fromRef(double u, double v, double& x, double& y) const override;
    Rectangle toRef(const Rectangle& r) const override;
    void toRef(double x, double y, double& u, double& v) const override;

protected:
    void checkInit() const;
    const Vector& getCamParams() const { return _camParams; }

private:
    Matrix _H;  // plan -> undistorted pixels
    Matrix _G;  // its inverse
    Vector _camParams;
};

// The plan-to-image homography followed by the camera's lens distortion:
// toRef gives measured (distorted) pixel positions and fromRef takes them.
class PlanToImageDistoMapping : public PlanToImageMapping {
public:
    PlanToImageDistoMapping();
    ~PlanToImageDistoMapping() override;

    using PlanToImageMapping::fromRef;
    using PlanToImageMapping::toRef;
    void fromRef(double u, double v, double& x, double& y) const override;
    // The distorted position is found by least squares (it solves
    // unDisto(z) = homography image), started at the undistorted position.
    void toRef(double x, double y, double& u, double& v) const override;
};

}  // namespace drw
