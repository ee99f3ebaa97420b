/*
 * Converts points between measured and undistorted positions. Two local helpers hold the
 * distortion polynomial and its derivatives in unit coordinates; the pixel functions convert to
 * those coordinates, evaluate, and scale back by the focal lengths. The way back is either a
 * single Newton step or a rational model with five fitted values, which computeInvCamParams()
 * obtains from random points. The scalar versions work in place, and the Vector versions check
 * sizes and delegate to them.
 */
#include "vision/sightkit/Distortions.h"

#include "library/processing/math/LMMinPack.h"
#include "vision/sightkit/CFInvDist.h"
#include "vision/sightkit/PixelAndUnit.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

namespace {

// Correction at the unit position (x, y); camParams already checked.
inline void correction(const double* c, double x, double y, double& dx, double& dy)
{
    // b enters dx alone. With k1 = -0.2, the other coefficients 0 and the point (0.5, 0), r2 is
    // 0.25, radial is -0.05 and dx is -0.025.
    const double b = c[4], k1 = c[5], k2 = c[6], k3 = c[7], p1 = c[8], p2 = c[9];
    const double r2 = x * x + y * y;
    const double r4 = r2 * r2;
    const double r6 = r4 * r2;
    const double radial = k1 * r2 + k2 * r4 + k3 * r6;
    dx = p1 * (2.0 * x * x + r2) + 2.0 * p2 * x * y + radial * x + b * y;
    dy = p2 * (2.0 * y * y + r2) + 2.0 * p1 * x * y + radial * y;
}

// Jacobian of the correction, row-major j[4].
inline void correctionJac(const double* c, double x, double y, double* j)
{
    const double b = c[4], k1 = c[5], k2 = c[6], k3 = c[7], p1 = c[8], p2 = c[9];
    const double r2 = x * x + y * y;
    const double r4 = r2 * r2;
    const double radial = k1 * r2 + k2 * r4 + k3 * r4 * r2;
    const double dRadial = k1 + 2.0 * k2 * r2 + 3.0 * k3 * r4;  // d radial / d r2
    // The last two terms are the product rule on radial * x. In the example above they give -0.05
    // - 0.1 = -0.15, which equals 3 * k1 * x^2.
    j[0] = 6.0 * p1 * x + 2.0 * p2 * y + radial + 2.0 * x * x * dRadial;
    j[1] = 2.0 * p1 * y + 2.0 * p2 * x + 2.0 * x * y * dRadial + b;
    j[2] = 2.0 * p2 * x + 2.0 * p1 * y + 2.0 * x * y * dRadial;
    j[3] = 6.0 * p2 * y + 2.0 * p1 * x + radial + 2.0 * y * y * dRadial;
}

void checkInvParams(const Vector& invCamParams)
{
    if (invCamParams.getSize() != 5) SIGHTKIT_THROW("Invalid vector size");
}

}  // namespace

void computeDistorsions(const Vector& camParams, double& x, double& y)
{
    detail::checkCamParams(camParams);
    double dx, dy;
    correction(camParams.data(), x, y, dx, dy);
    // From here x and y hold an offset, no longer a position.
    x = dx;
    y = dy;
}

void computeDistorsions(const double* camParams, double& x, double& y)
{
    double dx, dy;
    correction(camParams, x, y, dx, dy);
    x = dx;
    y = dy;
}

void computeDistorsions(const Vector& pt, const Vector& camParams, Vector& out)
{
    detail::checkPoint2D(pt, out);
    double x = pt[0];
    double y = pt[1];
    computeDistorsions(camParams, x, y);
    // Both coordinates were read before this write, so out may be the same vector as pt.
    out[0] = x;
    out[1] = y;
}

void computeDistorsionsJac(const Vector& pt, const Vector& camParams, Matrix& jac)
{
    if (pt.getSize() != 2) SIGHTKIT_THROW("Invalid vector size");
    detail::checkCamParams(camParams);
    if (jac.getRow() != 2 || jac.getCol() != 2) SIGHTKIT_THROW("Invalid matrix size");
    double j[4];
    correctionJac(camParams.data(), pt[0], pt[1], j);
    double* out = jac.data();
    for (int k = 0; k < 4; ++k) out[k] = j[k];
}

void unDisto(const Vector& camParams, double& u, double& v)
{
    double x = u;
    double y = v;
    pixelToUnit(camParams, x, y);
    double dx, dy;
    correction(camParams.data(), x, y, dx, dy);
    // The offset is in unit coordinates: dx = -0.025 with fu = 800 moves u by -20 pixels.
    u += camParams[0] * dx;
    v += camParams[1] * dy;
}

void unDisto(const Vector& pt, const Vector& camParams, Vector& out)
{
    detail::checkPoint2D(pt, out);
    double u = pt[0];
    double v = pt[1];
    unDisto(camParams, u, v);
    out[0] = u;
    out[1] = v;
}

void invDisto(const Vector& camParams, double& u, double& v)
{
    double x = u;
    double y = v;
    pixelToUnit(camParams, x, y);
    const double* c = camParams.data();
    double j[4];
    correctionJac(c, x, y, j);
    // Solves p + d(p) = p0 for the measured position p, starting at p0. The residual there is
    // d(p0) itself, and the identity added here completes the Jacobian of the left side.
    j[0] += 1.0;
    j[3] += 1.0;
    double dx, dy;
    correction(c, x, y, dx, dy);
    const double det = j[0] * j[3] - j[1] * j[2];
    if (det == 0.0) {
        // Singular step: the numeric library reports it as for any inversion.
        Matrix(j, 2, 2).inverse();
    }
    // (x, y) -= J^-1 d with the closed-form 2x2 inverse.
    x -= (j[3] * dx - j[1] * dy) / det;
    // With k1 = -0.2 at (0.5, 0), j[0] is 0.85 and x becomes 0.5 + 0.025 / 0.85 = 0.5294, whose
    // undistorted position is about 0.4997.
    y -= (-j[2] * dx + j[0] * dy) / det;
    unitToPixel(camParams, x, y);
    u = x;
    v = y;
}

void computeInvDisto(const Vector& invCamParams, double& x, double& y)
{
    checkInvParams(invCamParams);
    const double* q = invCamParams.data();
    const double r2 = x * x + y * y;
    const double r4 = r2 * r2;
    const double r6 = r4 * r2;
    const double radial = q[0] * r2 + q[1] * r4 + q[2] * r6;
    // Dividing by g makes up for evaluating the polynomial at the undistorted point. For q0 = -0.2
    // at (0.5, 0), g is 0.8 and ex is -0.025 / 0.8 = -0.03125.
    const double g =
        1.0 + 4.0 * q[0] * r2 + 6.0 * q[1] * r4 + 8.0 * (q[3] * x + q[4] * y + q[2] * r6);
    const double ex = (q[3] * (2.0 * x * x + r2) + radial * x + 2.0 * q[4] * x * y) / g;
    const double ey = (q[4] * (2.0 * y * y + r2) + radial * y + 2.0 * q[3] * x * y) / g;
    // Both results are complete before x is overwritten, because ey still needs the old x.
    x = ex;
    y = ey;
}

void computeInvDisto(const Vector& pt, const Vector& invCamParams, Vector& out)
{
    detail::checkPoint2D(pt, out);
    double x = pt[0];
    double y = pt[1];
    computeInvDisto(invCamParams, x, y);
    out[0] = x;
    out[1] = y;
}

void invDisto(const Vector& camParams, const Vector& invCamParams, double& u, double& v)
{
    checkInvParams(invCamParams);
    double x = u;
    double y = v;
    pixelToUnit(camParams, x, y);
    computeInvDisto(invCamParams, x, y);
    // Subtracted, because the model yields the offset that unDisto adds.
    u -= camParams[0] * x;
    v -= camParams[1] * y;
}

void invDisto(const Vector& pt, const Vector& camParams, const Vector& invCamParams, Vector& out)
{
    detail::checkPoint2D(pt, out);
    double u = pt[0];
    double v = pt[1];
    invDisto(camParams, invCamParams, u, v);
    out[0] = u;
    out[1] = v;
}

bool computeInvCamParams(const Vector& camParams, Vector& invCamParams, unsigned int nbPoints)
{
    if (camParams.getSize() != 10) SIGHTKIT_THROW("Invalid camParams vector size");
    if (invCamParams.getSize() != 5) SIGHTKIT_THROW("Invalid invCamParams vector size");
    // Cleared before the fit, so that an early return leaves zeros.
    invCamParams.zeroed();

    CFInvDist costFun;
    costFun.setCamParams(camParams);
    Vector distorted(static_cast<int>(2 * nbPoints)), undistorted(static_cast<int>(2 * nbPoints));
    // Needs the camera values set above and vectors already sized; their length fixes the number
    // of pairs.
    costFun.genRandData(distorted, undistorted);
    costFun.init(distorted, undistorted);

    LMMinPack solver;
    solver.setCostFun(&costFun);
    // Starts from the camera's own coefficients, which have the same order as the inverse values.
    // b is left out, as the inverse model has no such term.
    solver.setInitVecSol(camParams(5, 5));  // k1, k2, k3, p1, p2
    solver.solve();
    // Any other end flag counts as failure, and the solver's last estimate is dropped.
    if (solver.getEndFlag() != LMSolver::EndNormal) return false;
    invCamParams(0, solver.getVecSol());
    return true;
}

}  // namespace vis
