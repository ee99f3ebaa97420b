#pragma once

#include "library/processing/math/Vector.h"

namespace smd {

// Depth-dependent distortion correction of the two cameras of the stereo
// head. Each camera has a parameter vector of 10 values (Au, Av, Cu, Cv, Af,
// K1, K2, K3, P1, P2; pixels) and two depth terms (a, b). For a pixel (u, v)
// of camera c seen at depth z (the point's z in that camera's frame, > 0):
//   x = (u - Cu) / Au, y = (v - Cv) / Av, r2 = x^2 + y^2,
//   k = (a + b / z) * r2,
//   u += Au * k * x, v += Av * k * y.
// With both depth terms 0 the correction is the identity.
//
// Threads: correct only reads; setCuAndCv writes the principal point of one
// camera and must not run while another thread corrects.
class DistoCorrection {
public:
    DistoCorrection();
    ~DistoCorrection();
    DistoCorrection(const DistoCorrection&);
    DistoCorrection& operator=(const DistoCorrection&);

    // Both vectors must hold 10 values (std::invalid_argument otherwise); the
    // parameters are then defined.
    void setParams(const Vector& cam0, const Vector& cam1);
    bool isParamDefined() const { return _defined; }
    // The depth terms of camera 0 or 1 (std::invalid_argument for another
    // index); zero until set.
    void setDepthTerms(int camera, double a, double b);

    // The parameter vectors (empty until setParams).
    const Vector& getCam0Params() const { return _cam[0]; }
    const Vector& getCam1Params() const { return _cam[1]; }

    // Values 2 and 3 of that camera's vector become (cu, cv). Callers hold
    // the object by const pointer; the principal points are the one part of
    // it they update. std::invalid_argument for a camera other than 0 or 1,
    // std::logic_error before setParams.
    void setCuAndCv(double cu, double cv, int camera) const;

    // Corrects (u, v) in place as above. False, leaving (u, v), when the
    // parameters are not defined, the camera is not 0 or 1, a focal scale is
    // 0 or the depth is not a positive finite number.
    bool correct(double& u, double& v, double depth, int camera) const;

private:
    mutable Vector _cam[2];
    double _depthA[2] = {0.0, 0.0};
    double _depthB[2] = {0.0, 0.0};
    bool _defined = false;
};

}  // namespace smd
