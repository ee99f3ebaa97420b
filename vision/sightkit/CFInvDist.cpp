/*
 * Fits the inverse distortion parameters by comparing distorted points with undistorted ones sent
 * back through the inverse model. The camera values come first, because both the generated data
 * and the residuals need them; init() then stores the point pairs and sizes the problem before a
 * solver runs.
 */
#include "vision/sightkit/CFInvDist.h"

#include "library/processing/math/Random.h"
#include "vision/sightkit/Distortions.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

namespace {

void checkPointSets(const Vector& a, const Vector& b)
{
    if (a.getSize() != b.getSize() || a.getSize() % 2 != 0) SIGHTKIT_THROW("Invalid vector size");
}

}  // namespace

CFInvDist::CFInvDist()
{
    // No analytic Jacobian is overridden here, so the derivatives have to be numeric.
    setBoolAnaDer(false);
}

CFInvDist::~CFInvDist() = default;

void CFInvDist::setCamParams(const Vector& camParams)
{
    if (camParams.getSize() != 10) SIGHTKIT_THROW("Invalid camera parameters size");
    _vCamParams.initVector(camParams);
}

void CFInvDist::init(const Vector& distorted, const Vector& undistorted)
{
    checkPointSets(distorted, undistorted);
    initCostFun(static_cast<unsigned int>(distorted.getSize()), 5);
    _vDistorted.initVector(distorted);
    _vUndistorted.initVector(undistorted);
}

void CFInvDist::genRandData(Vector& distorted, Vector& undistorted) const
{
    if (_vCamParams.getSize() == 0) SIGHTKIT_THROW("Set camera parameters before use");
    checkPointSets(distorted, undistorted);
    // Takes the principal point as the image centre: uc = 320 gives a width of 640.
    const double width = 2.0 * _vCamParams[2];
    const double height = 2.0 * _vCamParams[3];
    double* d = distorted.data();
    double* w = undistorted.data();
    for (int i = 0; i < distorted.getSize(); i += 2) {
        double u = randGene() * width;
        double v = randGene() * height;
        // The measured position is stored first, because unDisto overwrites u and v.
        d[i] = u;
        d[i + 1] = v;
        unDisto(_vCamParams, u, v);
        w[i] = u;
        w[i + 1] = v;
    }
}

void CFInvDist::computeFunValue(const Vector& x)
{
    if (_vCamParams.getSize() == 0) SIGHTKIT_THROW("Set camera parameters before use");
    const double* d = _vDistorted.data();
    const double* w = _vUndistorted.data();
    for (int i = 0; i < _vDistorted.getSize(); i += 2) {
        // Works on copies, since invDisto changes its arguments and the stored points serve every
        // evaluation.
        double u = w[i], v = w[i + 1];
        invDisto(_vCamParams, x, u, v);
        _vFunValue[i] = d[i] - u;
        _vFunValue[i + 1] = d[i + 1] - v;
    }
}

}  // namespace vis
