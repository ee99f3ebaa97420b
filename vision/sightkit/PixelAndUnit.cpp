#include "vision/sightkit/PixelAndUnit.h"

#include "vision/sightkit/SightKitError.h"

namespace vis {

namespace detail {

void checkCamParams(const Vector& camParams)
{
    if (camParams.getSize() != 10) SIGHTKIT_THROW("Invalid camera vector size");
}

void checkPoint2D(const Vector& pt, const Vector& out)
{
    if (pt.getSize() != 2 || out.getSize() != 2) SIGHTKIT_THROW("Invalid vector size");
}

}  // namespace detail

void pixelToUnit(const Vector& camParams, double& u, double& v)
{
    detail::checkCamParams(camParams);
    const double fu = camParams[0];
    const double fv = camParams[1];
    if (fu == 0.0 || fv == 0.0) SIGHTKIT_THROW("Invalid camera params");
    u = (u - camParams[2]) / fu;
    v = (v - camParams[3]) / fv;
}

void pixelToUnit(const Vector& pt, const Vector& camParams, Vector& out)
{
    detail::checkPoint2D(pt, out);
    double u = pt[0];
    double v = pt[1];
    pixelToUnit(camParams, u, v);
    out[0] = u;
    out[1] = v;
}

void unitToPixel(const Vector& camParams, double& x, double& y)
{
    detail::checkCamParams(camParams);
    x = camParams[0] * x + camParams[2];
    y = camParams[1] * y + camParams[3];
}

void unitToPixel(const Vector& pt, const Vector& camParams, Vector& out)
{
    detail::checkPoint2D(pt, out);
    double x = pt[0];
    double y = pt[1];
    unitToPixel(camParams, x, y);
    out[0] = x;
    out[1] = y;
}

}  // namespace vis
