/*
 * Refines a pose from points seen by two cameras, by least squares over the four pixel differences
 * of each point. collinear_resection checks the input, wraps it in a CollinearCostFun, lets
 * LMMinPack start from the incoming pose and replaces that pose after a normal end. The cost
 * function supplies residuals and analytic derivatives, which have to agree on row order, sign and
 * parameter order. Its two projection matrices are cached per thread and rebuilt when the
 * calibration values they depend on change.
 */
#include "vision/sightkit/Resection.h"

#include <log4cplus/logger.h>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <stdexcept>

#include "library/processing/math/Euler.h"
#include "library/processing/math/LMMinPack.h"
#include "library/processing/math/MatrixR.h"
#include "library/processing/math/MatrixTH.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

namespace detail {

namespace {

// K = [[fu, 0, uc], [0, fv, vc], [0, 0, 1]] without the shear term.
Matrix intrinsics(const Vector& cam)
{
    const double k[9] = {cam[0], 0.0, cam[2], 0.0, cam[1], cam[3], 0.0, 0.0, 1.0};
    return Matrix(k, 3, 3);
}

// Camera-0 coordinates of point X under the pose x (Euler angles, position).
void moved(const Matrix& rot, const Vector& x, const Vector& p, double* h)
{
    for (int i = 0; i < 3; ++i)
        h[i] = rot[i][0] * p[0] + rot[i][1] * p[1] + rot[i][2] * p[2] + x[3 + i];
}

// Leaves q homogeneous: the pixel is (q[0] / q[2], q[1] / q[2]). The callers divide, because the
// Jacobian needs the undivided values as well.
void project(const Matrix& proj, const double* h, double* q)
{
    for (int i = 0; i < 3; ++i)
        q[i] = proj[i][0] * h[0] + proj[i][1] * h[1] + proj[i][2] * h[2] + proj[i][3];
}

}  // namespace

// The three lists must outlive this object and hold at least nbPoints entries; collinear_resection
// compares their lengths before building it.
CollinearCostFun::CollinearCostFun(unsigned int nbPoints, const std::vector<Vector>& obs0,
                                   const std::vector<Vector>& obs1,
                                   const std::vector<Vector>& points3D, const Vector& camParams0,
                                   const Vector& camParams1, const Vector& rigidTx)
    : _nbPoints(nbPoints), _obs0(obs0), _obs1(obs1), _points3D(points3D)
{
    // The projections change with the head's calibration only: the last
    // ones are kept per thread with the values they come from.
    struct Projections {
        double from[14];
        Matrix p0, p1;
        bool known = false;
    };
    // One cache per thread, so no lock is needed.
    thread_local Projections last;
    // Four values per camera (scales and principal point) and six of the transform decide the
    // matrices. A change in shear or distortion alone therefore keeps the cached ones.
    double from[14];
    for (int k = 0; k < 4; ++k) {
        from[k] = camParams0[k];
        from[4 + k] = camParams1[k];
    }
    for (int k = 0; k < 6; ++k) from[8 + k] = rigidTx[k];
    if (!last.known || std::memcmp(last.from, from, sizeof from) != 0) {
        // Cleared during the rebuild: if a step throws, a half-replaced pair of matrices is not
        // taken for valid by the next call.
        last.known = false;
        Matrix i34(3, 4, Matrix::IDENTITY);
        last.p0 = intrinsics(camParams0) * i34;
        const MatrixTH tx(rigidTx[0], rigidTx[1], rigidTx[2], rigidTx[3], rigidTx[4], rigidTx[5]);
        // The block holds the first three rows of the 4 x 4 transform, which brings camera-0
        // coordinates into camera 1 before its intrinsics apply.
        last.p1 = intrinsics(camParams1) * tx(0, 0, 3, 4);
        std::memcpy(last.from, from, sizeof from);
        last.known = true;
    }
    _mP0 = last.p0;
    _mP1 = last.p1;
    // Ten points give 40 residuals and a 40 x 6 Jacobian.
    initCostFun(4 * nbPoints, 6);
}

CollinearCostFun::~CollinearCostFun() = default;

// The rotation is built once per evaluation. Each point is moved into camera-0 coordinates once
// and serves both cameras, since _mP1 already contains the transform between them.
void CollinearCostFun::computeFunValue(const Vector& x)
{
    const MatrixR rot(Euler(x[0], x[1], x[2]));
    double h[3], q0[3], q1[3];
    for (unsigned int i = 0; i < _nbPoints; ++i) {
        moved(rot, x, _points3D[i], h);
        project(_mP0, h, q0);
        project(_mP1, h, q1);
        const int r = static_cast<int>(4 * i);
        // Point i owns rows 4i to 4i + 3: u and v in camera 0, then u and v in camera 1. The
        // Jacobian and the per-point errors of collinear_resection rely on this layout.
        _vFunValue[r] = _obs0[i][0] - q0[0] / q0[2];
        _vFunValue[r + 1] = _obs0[i][1] - q0[1] / q0[2];
        _vFunValue[r + 2] = _obs1[i][0] - q1[0] / q1[2];
        _vFunValue[r + 3] = _obs1[i][1] - q1[1] / q1[2];
    }
}

// Applies the chain rule: from the pose parameters to the moved point (G), from there to the
// homogeneous projection (B), then through the division to the pixel.
void CollinearCostFun::computeAnaJacValue(const Vector& x)
{
    const MatrixR rot(Euler(x[0], x[1], x[2]));
    const Matrix* projs[2] = {&_mP0, &_mP1};
    // G = [D | I3]: derivative of the moved point; its right half stays.
    double g[3][6] = {{0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}};
    double d[9], h[3], q[3], b[3][6];
    for (unsigned int i = 0; i < _nbPoints; ++i) {
        const Vector& p = _points3D[i];
        dRotdEuler(x.data(), p.data(), d);
        // The derivative by the angles depends on the point, so the left half of G is refilled for
        // each one.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) g[r][c] = d[3 * r + c];
        moved(rot, x, p, h);
        for (int cam = 0; cam < 2; ++cam) {
            const Matrix& proj = *projs[cam];
            project(proj, h, q);
            // B = proj's left 3 x 3 block times G, summed as the matrix product does.
            for (int r = 0; r < 3; ++r) {
                // The fourth column of proj is a constant offset and drops out of the derivative.
                const double* pr = proj[r];
                for (int c = 0; c < 6; ++c) {
                    double s = 0.0;
                    for (int k = 0; k < 3; ++k) s += pr[k] * g[k][c];
                    b[r][c] = s;
                }
            }
            const double iz = 1.0 / q[2];
            for (int k = 0; k < 2; ++k) {
                // Same rows as the residuals: point 2, camera 1, v gives 8 + 2 + 1 = 11.
                double* out = _mJacValue[static_cast<int>(4 * i) + 2 * cam + k];
                // Quotient rule for q[k] / q[2], with the sign turned because the residual is
                // observed minus projected. For q[k] = 200, q[2] = 2, b[k][c] = 4 and b[2][c] = 1
                // the entry is -2 + 50 = 48.
                for (int c = 0; c < 6; ++c) out[c] = -iz * b[k][c] + q[k] * iz * iz * b[2][c];
            }
        }
    }
}

}  // namespace detail

namespace {

void writeVector(std::ostream& out, const Vector& v)
{
    // setw holds for one output only, so it is repeated for each value.
    for (int i = 0; i < v.getSize(); ++i) out << std::setw(11) << v[i];
}

}  // namespace

Vector collinear_resection(const std::vector<Vector>& obs0, const std::vector<Vector>& obs1,
                           const Vector& camParams0, const Vector& camParams1,
                           const Vector& rigidTx, const std::vector<Vector>& points3D,
                           MatrixTH& pose)
{
    // Entry i of the three lists must belong to the same point, as the cost function reads them
    // with one index.
    if (obs0.size() != points3D.size() || obs1.size() != points3D.size())
        throw std::invalid_argument(
            "Number of 2D points are not compatible w/ number of 3D points");
    if (camParams0.getSize() != 10 || camParams1.getSize() != 10 || rigidTx.getSize() != 6)
        throw std::invalid_argument("Invalid camera vector");
    const unsigned int n = static_cast<unsigned int>(points3D.size());

    detail::CollinearCostFun costFun(n, obs0, obs1, points3D, camParams0, camParams1, rigidTx);
    // Angles at 0 to 2 and position at 3 to 5, the order in which the cost function reads its
    // parameters.
    Vector start(6);
    start(0, pose.getEuler());
    start(3, pose.getVectorPos());

    LMMinPack solver;
    solver.setCostFun(&costFun);
    solver.setInitVecSol(start);
    // Square root of the double machine epsilon, about 1.5e-8.
    solver.setTolerance(std::sqrt(2.220446049250313e-16));
    solver.solve();
    if (solver.getEndFlag() != LMSolver::EndNormal)
        throw std::runtime_error("NonLinear collinear solver failed");

    const Vector solution = solver.getVecSol();
    pose = MatrixTH(solution[0], solution[1], solution[2], solution[3], solution[4], solution[5]);

    if (g_sightKitLogger.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) {
        const double seuw = solver.getSEUWAfter();
        // Scaled by the squared unit-weight deviation, these are variances, not standard
        // deviations.
        const Vector diagCov = solver.getCov().getDiagVector() * (seuw * seuw);
        std::ostringstream text;
        text << std::fixed << std::setprecision(5);
        text << "Collinear estimation: ";
        text << "\n Model Before     = ";
        writeVector(text, start);
        text << "\n Model After      = ";
        writeVector(text, solution);
        text << "\n Model diag(cov)  = ";
        writeVector(text, diagCov);
        // Back to general notation: a tiny RMS such as 0.0000012 prints as 1.2e-06 instead of
        // 0.00000.
        text.unsetf(std::ios::floatfield);
        text << std::setprecision(6);
        text << "\n Rank             = " << solver.getJacRank()
             << "\n Iter#            = " << solver.getNbIter() << "\n Detections#      = " << n
             << "\n UV RMS Before    = " << solver.getRMSBefore()
             << "\n UV RMS After     = " << solver.getRMSAfter() << "\n Unit. Weight. Std= " << seuw
             << "\n Opt. Stop        = " << solver.getEndReason();
        g_sightKitLogger.forcedLog(log4cplus::INFO_LOG_LEVEL, text.str(), __FILE__, __LINE__);
    }

    // Asked for at the solution itself, because the solver's last evaluation may have been at
    // another trial point.
    const Vector& res = costFun.getFunValue(solution);
    Vector errors(static_cast<int>(n));
    for (unsigned int i = 0; i < n; ++i) {
        const int r = static_cast<int>(4 * i);
        // The factor 0.5 is 1 / sqrt(4), so the error is the RMS of the four residuals: (1, 1, 1,
        // 1) gives 1, and so does (2, 0, 0, 0).
        errors[static_cast<int>(i)] =
            0.5 * std::sqrt(res[r] * res[r] + res[r + 1] * res[r + 1] + res[r + 2] * res[r + 2] +
                            res[r + 3] * res[r + 3]);
    }
    return errors;
}

}  // namespace vis
