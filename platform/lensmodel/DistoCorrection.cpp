/*
 * Corrects a pixel in place by scaling its normalised offset from the principal point with a
 * factor that depends on depth and squared radius. Parameters must be set first; of the ten
 * values, only the first four enter the formula.
 */
#include "platform/lensmodel/DistoCorrection.h"

#include <cmath>
#include <stdexcept>

namespace smd {

namespace {

void checkCamera(int camera)
{
    if (camera != 0 && camera != 1) throw std::invalid_argument("Invalid camera index");
}

}  // namespace

DistoCorrection::DistoCorrection() = default;
DistoCorrection::~DistoCorrection() = default;
DistoCorrection::DistoCorrection(const DistoCorrection&) = default;
DistoCorrection& DistoCorrection::operator=(const DistoCorrection&) = default;

void DistoCorrection::setParams(const Vector& cam0, const Vector& cam1)
{
    // Both sizes are checked before either vector is stored, so a rejected call leaves the earlier
    // parameters whole.
    if (cam0.getSize() != 10 || cam1.getSize() != 10)
        throw std::invalid_argument("Invalid camera vector size");
    _cam[0] = cam0;
    _cam[1] = cam1;
    _defined = true;
}

void DistoCorrection::setDepthTerms(int camera, double a, double b)
{
    checkCamera(camera);
    _depthA[camera] = a;
    _depthB[camera] = b;
}

void DistoCorrection::setCuAndCv(double cu, double cv, int camera) const
{
    checkCamera(camera);
    if (!_defined) throw std::logic_error("Camera parameters not defined");
    _cam[camera][2] = cu;
    _cam[camera][3] = cv;
}

bool DistoCorrection::correct(double& u, double& v, double depth, int camera) const
{
    if (!_defined || (camera != 0 && camera != 1)) return false;
    // Written as a negated comparison so that NaN is rejected too.
    if (!(depth > 0.0) || !std::isfinite(depth)) return false;
    const Vector& c = _cam[camera];
    if (c[0] == 0.0 || c[1] == 0.0) return false;
    const double x = (u - c[2]) / c[0];
    const double y = (v - c[3]) / c[1];
    // With a = 0, b = 100, depth 1000, x = 1 and y = 0, k is 0.1 and u moves by 0.1 * c[0].
    const double k = (_depthA[camera] + _depthB[camera] / depth) * (x * x + y * y);
    u += c[0] * k * x;
    v += c[1] * k * y;
    return true;
}

}  // namespace smd
