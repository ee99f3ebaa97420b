/*
 * Maps between a plane in space and its image in a camera. init builds the plan-to-pixel
 * homography and its inverse from the two poses and the first four camera values; the point and
 * rectangle calls then apply one of them after checkInit. The distorting subclass corrects pixel
 * positions before the inverse homography, and solves for them after the forward one.
 */
#include "vision/drawing/PlanToImageMapping.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>

#include "library/processing/math/LMMinPack.h"
#include "vision/drawing/DrawingError.h"
#include "vision/sightkit/CFAddDist.h"
#include "vision/sightkit/Distortions.h"

namespace drw {

namespace {

void trace(const char* title, const Matrix& m)
{
    LOG4CPLUS_DEBUG(g_drawingLogger, title << "\n" << m);
}

// (H00 x + H01 y + H02, H10 x + H11 y + H12) / (H20 x + H21 y + H22).
void applyHomography(const Matrix& h, double x, double y, double& u, double& v)
{
    const double w = h[2][0] * x + h[2][1] * y + h[2][2];
    const double nu = (h[0][0] * x + h[0][1] * y + h[0][2]) / w;
    const double nv = (h[1][0] * x + h[1][1] * y + h[1][2]) / w;
    u = nu;
    v = nv;
}

}  // namespace

PlanToImageMapping::PlanToImageMapping() = default;

PlanToImageMapping::~PlanToImageMapping() = default;

void PlanToImageMapping::init(const MatrixTH& absToPlan, const MatrixTH& absToCam,
                              const Vector& camParams)
{
    if (camParams.getSize() != 10) DRAWING_THROW("Wrong number of camera parameters");

    const Matrix planToAbs = absToPlan.inverse();
    trace("Transformation matrix Plan to Absolute coordinate", planToAbs);
    // Plan x axis, y axis and origin: the plane z = 0 of the plan.
    Matrix b(4, 3, Matrix::ZERO);
    // The z column is left out because z is 0 on the plan, so b takes (x, y, 1) to homogeneous
    // absolute coordinates.
    for (int r = 0; r < 4; ++r) {
        b[r][0] = planToAbs[r][0];
        b[r][1] = planToAbs[r][1];
        b[r][2] = planToAbs[r][3];
    }
    trace("Transformation matrix Plan to Absolute coordinate", b);
    trace("Transformation matrix Absolute to Camera coordinate", absToCam);
    Matrix k(3, 4, Matrix::ZERO);
    // The first four values are the two scales and the image offset; the other six do not enter
    // the homography.
    k[0][0] = camParams[0];
    k[1][1] = camParams[1];
    k[0][2] = camParams[2];
    k[1][2] = camParams[3];
    k[2][2] = 1.0;
    trace("Transformation matrix Camera to Image coordinate", k);

    const Matrix h = k * static_cast<const Matrix&>(absToCam) * b;
    // inverse throws for a plane seen edge-on. The members are assigned after it, so a failed init
    // leaves the earlier mapping usable.
    const Matrix g = h.inverse();
    trace("Homography : Plan to Image coordinate", h);
    trace("Homography : Image to Plan coordinate", g);

    _H = h;
    _G = g;
    _camParams = camParams;
}

void PlanToImageMapping::init(const Vector& point, const Vector& normal, const MatrixTH& absToCam,
                              const Vector& camParams)
{
    if (normal.getSize() != 3 || point.getSize() != 3) DRAWING_THROW("Wrong vector size");
    const double len = normal.length();
    // Written as a negation so that a NaN length is refused too.
    if (!(len > 0.0) || !std::isfinite(len)) DRAWING_THROW("Invalid plane normal");

    const double eps = 1.4901161193847656e-8;  // 2^-26
    const Vector n = normal / len;
    Vector ex(3, Vector::ZERO), ey(3, Vector::ZERO);
    ex[0] = 1.0;
    ey[1] = 1.0;
    Vector f;
    // The x axis is used as it is when it lies in the plane, and replaced by y when it is along
    // the normal, where its projection would vanish. Otherwise its normal part is removed: the
    // normal (1, 1, 0) gives f = (0.5, -0.5, 0).
    if (std::fabs(ex.dot(n)) < eps)
        f = ex;
    else if (ex.cross(n).length() < eps)
        f = ey;
    else
        f = ex - ex.dot(n) * n;
    const Vector g = n.cross(f);

    MatrixTH planToAbs;
    planToAbs.init(point, point + f, point + g);
    // Inverted because the other init expects absolute to plan.
    planToAbs.invert();
    init(planToAbs, absToCam, camParams);
}

void PlanToImageMapping::checkInit() const
{
    // _H gets its three rows at the end of a successful init.
    if (_H.getRow() != 3) DRAWING_THROW("Call init before use");
}

Rectangle PlanToImageMapping::fromRef(const Rectangle& r) const
{
    checkInit();
    return mapCornersFromRef(r);
}

void PlanToImageMapping::fromRef(double u, double v, double& x, double& y) const
{
    checkInit();
    applyHomography(_G, u, v, x, y);
}

Rectangle PlanToImageMapping::toRef(const Rectangle& r) const
{
    checkInit();
    return mapCornersToRef(r);
}

void PlanToImageMapping::toRef(double x, double y, double& u, double& v) const
{
    checkInit();
    applyHomography(_H, x, y, u, v);
}

PlanToImageDistoMapping::PlanToImageDistoMapping() = default;

PlanToImageDistoMapping::~PlanToImageDistoMapping() = default;

void PlanToImageDistoMapping::fromRef(double u, double v, double& x, double& y) const
{
    checkInit();
    double uu = u, vv = v;
    vis::unDisto(getCamParams(), uu, vv);
    PlanToImageMapping::fromRef(uu, vv, x, y);
}

void PlanToImageDistoMapping::toRef(double x, double y, double& u, double& v) const
{
    double target[2];
    PlanToImageMapping::toRef(x, y, target[0], target[1]);
    // The undistorted position is both the value to reach and the first guess.
    const Vector start(target, 2);

    vis::CFAddDist cost;
    cost.setPointParams(start);
    cost.setCamParams(getCamParams());
    LMMinPack solver;
    solver.setCostFun(&cost);
    solver.setInitVecSol(start);
    solver.solve();
    const Vector& z = solver.getVecSol();
    u = z[0];
    v = z[1];
}

}  // namespace drw
