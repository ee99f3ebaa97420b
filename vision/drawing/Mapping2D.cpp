#include "vision/drawing/Mapping2D.h"

#include "vision/drawing/DrawingError.h"

namespace drw {

AbstractMapping2D::~AbstractMapping2D() = default;

void AbstractMapping2D::fromRef(const Ipp::Point<double>& in, Ipp::Point<double>& out) const
{
    fromRef(in.x, in.y, out.x, out.y);
}

void AbstractMapping2D::toRef(const Ipp::Point<double>& in, Ipp::Point<double>& out) const
{
    toRef(in.x, in.y, out.x, out.y);
}

Rectangle AbstractMapping2D::mapCornersToRef(const Rectangle& r) const
{
    return detail::boundsOfMappedCorners(
        r, [this](double x, double y, double& u, double& v) { toRef(x, y, u, v); });
}

Rectangle AbstractMapping2D::mapCornersFromRef(const Rectangle& r) const
{
    return detail::boundsOfMappedCorners(
        r, [this](double x, double y, double& u, double& v) { fromRef(x, y, u, v); });
}

AffinityMapping::AffinityMapping() = default;

AffinityMapping::~AffinityMapping() = default;

void AffinityMapping::setTranslation(double tx, double ty)
{
    _tx = tx;
    _ty = ty;
}

void AffinityMapping::setAffinity(double a11, double a12, double a21, double a22)
{
    _a11 = a11;
    _a12 = a12;
    _a21 = a21;
    _a22 = a22;
}

void AffinityMapping::init(const Vector& translation, const Matrix& linear)
{
    if (translation.getSize() != 2 || linear.getRow() != 2 || linear.getCol() != 2)
        DRAWING_THROW("Wrong size");
    setTranslation(translation[0], translation[1]);
    setAffinity(linear[0][0], linear[0][1], linear[1][0], linear[1][1]);
}

Rectangle AffinityMapping::fromRef(const Rectangle& r) const
{
    return mapCornersFromRef(r);
}

void AffinityMapping::fromRef(double u, double v, double& x, double& y) const
{
    const double e = 1.0 / (_a11 * _a22 - _a21 * _a12);
    const double du = u - _tx, dv = v - _ty;
    x = e * (_a22 * du - _a12 * dv);
    y = e * (_a11 * dv - _a21 * du);
}

Rectangle AffinityMapping::toRef(const Rectangle& r) const
{
    return mapCornersToRef(r);
}

void AffinityMapping::toRef(double x, double y, double& u, double& v) const
{
    const double nu = _a11 * x + _a12 * y + _tx;
    const double nv = _a21 * x + _a22 * y + _ty;
    u = nu;
    v = nv;
}

}  // namespace drw
