/*
 * Evaluates how far a candidate measured pixel lands from a target once its distortion is removed,
 * for a least-squares solver to drive to zero. The target and the camera values must both be set
 * before the first evaluation.
 */
#include "vision/sightkit/CFAddDist.h"

#include "library/processing/math/Matrix.h"
#include "vision/sightkit/Distortions.h"
#include "vision/sightkit/PixelAndUnit.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

CFAddDist::CFAddDist()
{
    initCostFun(2, 2);
}

CFAddDist::~CFAddDist() = default;

void CFAddDist::setPointParams(const Vector& point)
{
    if (point.getSize() != 2) SIGHTKIT_THROW("Invalid non distorted point coordinates size");
    _vPoint.initVector(point);
}

void CFAddDist::setCamParams(const Vector& camParams)
{
    if (camParams.getSize() != 10) SIGHTKIT_THROW("Invalid camera parameters size");
    _vCamParams.initVector(camParams);
}

void CFAddDist::checkSet() const
{
    // An empty vector stands for "not set", since the setters store nothing but vectors of the
    // right size.
    if (_vPoint.getSize() == 0)
        SIGHTKIT_THROW("Set non distorted image point coordinates before use");
    if (_vCamParams.getSize() == 0) SIGHTKIT_THROW("Set camera parameters before use");
}

void CFAddDist::computeFunValue(const Vector& x)
{
    checkSet();
    double u = x[0], v = x[1];
    unDisto(_vCamParams, u, v);
    _vFunValue[0] = u - _vPoint[0];
    _vFunValue[1] = v - _vPoint[1];
}

void CFAddDist::computeAnaJacValue(const Vector& x)
{
    checkSet();
    Vector unit(2);
    pixelToUnit(x, _vCamParams, unit);
    Matrix jac(2, 2);
    computeDistorsionsJac(unit, _vCamParams, jac);
    const double fu = _vCamParams[0], fv = _vCamParams[1];
    // Chain rule through the unit coordinates: the focal lengths cancel on the diagonal and leave
    // a ratio elsewhere. With fu = 800 and fv = 400 the factors are 2 and 0.5.
    _mJacValue[0][0] = 1.0 + jac[0][0];
    _mJacValue[0][1] = jac[0][1] * fu / fv;
    _mJacValue[1][0] = jac[1][0] * fv / fu;
    _mJacValue[1][1] = 1.0 + jac[1][1];
}

}  // namespace vis
