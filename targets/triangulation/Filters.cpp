/*
 * Decides whether image positions and triangulated points are acceptable, and gives a cause when
 * they are not. The ellipse and box filters prepare their geometry once in the constructor, as
 * conic coefficients and an inverse transform, so that each test is only a few products and
 * comparisons; the depth filter just compares z. The ellipse and the box exclude their border,
 * while the depth limits are themselves accepted. On success the box leaves the cause untouched
 * and the other two clear it.
 */
#include "targets/triangulation/Filters.h"

#include <cmath>

#include "library/processing/math/Conic.h"
#include "targets/triangulation/DepthSpotLog.h"
#include "targets/triangulation/Target3D.h"

namespace ocip {

Filter2DPos::~Filter2DPos() = default;
Filter3DPos::~Filter3DPos() = default;
FilterRbPose::~FilterRbPose() = default;
PoseComputer::~PoseComputer() = default;

Filter2DEllipse::Filter2DEllipse(double cX, double cY, double theta, double a, double b)
{
    DEPTHSPOT_TRACE("Filter2DEllipse::Filter2DEllipse(cX=" << cX << ", cY=" << cY
                                                           << ", theta=" << theta << ", a=" << a
                                                           << ", b=" << b << ")");
    Vector cart(5);
    cart[0] = cX;
    cart[1] = cY;
    cart[2] = theta;
    cart[3] = a;
    cart[4] = b;
    ellipticCartToQuadParams(cart, _vQuadParams);
}

Filter2DEllipse::~Filter2DEllipse()
{
    DEPTHSPOT_TRACE("Filter2DEllipse::~Filter2DEllipse()");
}

bool Filter2DEllipse::valid(Ipp::Point<double>& p, std::string& sCause) const
{
    DEPTHSPOT_TRACE("Filter2DEllipse::valid(p=(" << p.x << ", " << p.y << "), ...)");
    const Vector& q = _vQuadParams;
    // The conic is scaled so that the x squared term has factor 1, which makes the inside
    // negative. For a unit circle at the origin, (0.5, 0) gives 0.25 - 1 = -0.75 and passes, while
    // (1, 0) gives 0 and is refused.
    const double f =
        p.x * p.x + q[1] * p.x * p.y + q[0] * p.y * p.y + q[2] * p.x + q[3] * p.y + q[4];
    if (f < 0) {
        sCause.clear();
        return true;
    }
    sCause = "Out Of Ellipse";
    return false;
}

Box3DFilter::Box3DFilter(double* const vPos, double* const vSize, double* const vOrientation)
{
    DEPTHSPOT_TRACE("Box3DFilter::Box3DFilter(vPos=("
                    << vPos[0] << ", " << vPos[1] << ", " << vPos[2] << "), vSize=(" << vSize[0]
                    << ", " << vSize[1] << ", " << vSize[2] << "), vOrientation=("
                    << vOrientation[0] << ", " << vOrientation[1] << ", " << vOrientation[2]
                    << "))");
    MatrixTH sensorFromBox(vOrientation[0], vOrientation[1], vOrientation[2], vPos[0], vPos[1],
                           vPos[2]);
    // The pose places the box in the sensor frame, but points arrive in that frame, so the inverse
    // is needed to bring them onto the box's own axes.
    _boxFromSensor = sensorFromBox.inverse();
    // In its own frame the box is centred on the origin, so half sizes are enough: a size of 200
    // accepts values strictly between -100 and 100.
    _fHalfX = vSize[0] * 0.5;
    _fHalfY = vSize[1] * 0.5;
    _fHalfZ = vSize[2] * 0.5;
}

Box3DFilter::~Box3DFilter()
{
    DEPTHSPOT_TRACE("Box3DFilter::~Box3DFilter()");
}

bool Box3DFilter::valid(Dot3D const& p, std::string& sCause) const
{
    DEPTHSPOT_TRACE("Box3DFilter::valid(p=(" << p.x() << ", " << p.y() << ", " << p.z()
                                             << "), ...)");
    const double* m = _boxFromSensor.data();
    double l[3];
    // The matrix is stored row by row, four values to a row. For i = 1, m[4] to m[6] rotate and
    // m[7] translates.
    for (int i = 0; i < 3; ++i)
        l[i] = m[4 * i] * p.x() + m[4 * i + 1] * p.y() + m[4 * i + 2] * p.z() + m[4 * i + 3];
    // Comparisons with NaN are false: outside.
    if (std::abs(l[0]) < _fHalfX && std::abs(l[1]) < _fHalfY && std::abs(l[2]) < _fHalfZ)
        return true;
    sCause = "Out of Calibration volume";
    return false;
}

Ombrel3DFilter::Ombrel3DFilter(double zMin, double zMax)
{
    DEPTHSPOT_TRACE("Ombrel3DFilter::Ombrel3DFilter(zMin=" << zMin << ", zMax=" << zMax << ")");
    // Goes through setLimits so that construction and later changes share one check.
    setLimits(zMin, zMax);
}

Ombrel3DFilter::~Ombrel3DFilter()
{
    DEPTHSPOT_TRACE("Ombrel3DFilter::~Ombrel3DFilter()");
}

void Ombrel3DFilter::setLimits(double zMin, double zMax)
{
    DEPTHSPOT_TRACE("Ombrel3DFilter::setLimits(zMin=" << zMin << ", zMax=" << zMax << ")");
    // Written negated so that a NaN limit is refused too; equal limits are allowed. A refused call
    // keeps the old limits.
    if (!(zMin <= zMax))
        DEPTHSPOT_THROW("Bas Ombrel3DFilter params min " << zMin << " max " << zMax);
    _fZMin = zMin;
    _fZMax = zMax;
}

bool Ombrel3DFilter::valid(Dot3D const& p, std::string& sCause) const
{
    DEPTHSPOT_TRACE("Ombrel3DFilter::valid(p=(" << p.x() << ", " << p.y() << ", " << p.z()
                                                << "), ...)");
    // With limits 500 and 900, both 500 and 900 pass and 499.9 is too near.
    if (p.z() < _fZMin) {
        sCause = "Too near from sensor";
        return false;
    }
    if (p.z() > _fZMax) {
        sCause = "Too far from sensor";
        return false;
    }
    sCause.clear();
    return true;
}

}  // namespace ocip
