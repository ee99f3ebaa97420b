/*
 * Estimates a 3D point from its pixel positions by stacking two linear equations per observation
 * and solving the homogeneous system by singular value decomposition. setCaptors builds the
 * projection rows, and setDataColl then checks that there is one observation per camera. An
 * observation's place in that collection decides which projection rows it uses, both in the
 * estimation and in the residuals.
 */
#include "vision/sightkit/Intersector.h"

#include <log4cplus/logger.h>

#include <cmath>
#include <sstream>

#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/SVDSolver.h"
#include "vision/sightkit/EpipolarGeometry.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

namespace {

void logError(const std::string& text)
{
    if (g_sightKitLogger.isEnabledFor(log4cplus::ERROR_LOG_LEVEL))
        g_sightKitLogger.forcedLog(log4cplus::ERROR_LOG_LEVEL, text, __FILE__, __LINE__);
}

}  // namespace

Intersector::Intersector()
{
    init(3, 2);
}

Intersector::~Intersector() = default;

void Intersector::setCaptors(const std::vector<Vector>& camParams,
                             const std::vector<Vector>& rigidTxs)
{
    // All sizes are checked before anything is built, so a refused call leaves the earlier
    // projections in place.
    if (camParams.size() != rigidTxs.size() || camParams.size() < 2)
        SIGHTKIT_THROW("bad parameter size");
    for (std::size_t i = 0; i < camParams.size(); ++i)
        if (camParams[i].getSize() != 10 || rigidTxs[i].getSize() != 6)
            SIGHTKIT_THROW("bad parameter size");

    const int n = static_cast<int>(camParams.size());
    Matrix proj(3 * n, 4);
    Matrix k(3, 3);
    for (int i = 0; i < n; ++i) {
        getMatK(camParams[i], k);
        const Vector& t = rigidTxs[i];
        const MatrixTH tx(t[0], t[1], t[2], t[3], t[4], t[5]);
        proj(3 * i, 0, k * tx(0, 0, 3, 4));
    }
    _mProj = proj;
}

void Intersector::setDataColl(const std::vector<Vector>& data)
{
    // Each camera owns three rows of _mProj, so 9 rows accept exactly 3 observations.
    if (data.size() * 3 != static_cast<std::size_t>(_mProj.getRow()))
        SIGHTKIT_THROW("bad parameter size");
    for (const Vector& obs : data)
        if (obs.getSize() != 2) SIGHTKIT_THROW("bad parameter size");
    Estimator::setDataColl(data);
}

bool Intersector::computeEstimation(const std::vector<Vector>& data)
{
    const std::vector<Vector>& all = getDataColl();
    const int m = static_cast<int>(data.size());
    std::vector<int> cameras(data.size());
    for (int j = 0; j < m; ++j) {
        // Matching goes by value, so two equal observations in one call would both resolve to the
        // same camera; they are refused with an exception.
        for (int later = j + 1; later < m; ++later)
            if (data[j] == data[later]) SIGHTKIT_THROW("bad parameter value");
        int camera = -1;
        for (std::size_t c = 0; c < all.size() && camera < 0; ++c)
            if (data[j] == all[c]) camera = static_cast<int>(c);
        if (camera < 0) SIGHTKIT_THROW("bad parameter value");
        cameras[j] = camera;
    }

    Matrix system(2 * m, _mProj.getCol());
    for (int j = 0; j < m; ++j) {
        const double u = data[j][0], v = data[j][1];
        const double* p1 = _mProj[3 * cameras[j]];
        const double* p2 = _mProj[3 * cameras[j] + 1];
        const double* p3 = _mProj[3 * cameras[j] + 2];
        double* r0 = system[2 * j];
        double* r1 = system[2 * j + 1];
        for (int c = 0; c < 4; ++c) {
            // Multiplying u = p1.X / p3.X and v = p2.X / p3.X by p3.X gives two equations linear
            // in X. With u = 100, p1 = (500, 0, 320, 0) and p3 = (0, 0, 1, 0), r1 becomes (500, 0,
            // 220, 0).
            r0[c] = v * p3[c] - p2[c];
            r1[c] = p1[c] - u * p3[c];
        }
    }
    _mSystem = system;

    SVDSolver solver;
    solver.solve(_mSystem);
    // Four homogeneous unknowns need rank 3 to leave a single direction as the solution. A lower
    // rank, as when the viewing rays coincide, leaves a family of points, and the call reports
    // failure by its return value instead of throwing.
    if (solver.getMatRank() < 3) {
        std::ostringstream text;
        text << "Intersector::computeEstimation() : system matrix rank is " << solver.getMatRank()
             << ", >= 3 recquired";
        logError(text.str());
        return false;
    }
    const Vector& h = solver.getVecSol();
    const double w = h[3];
    // A zero w means a point at infinity, and the divisions below need w to be nonzero.
    if (w == 0.0) {
        logError("Intersector::computeEstimation() : null solution w coordinate");
        return false;
    }
    Vector point(3);
    for (int i = 0; i < 3; ++i) point[i] = h[i] / w;

    // Covariance through the Jacobian of the dehomogenisation.
    Matrix jac(3, 4);
    // Row i holds the derivatives of h[i] / w. For h = (2, 4, 6, 2) the point is (1, 2, 3) and row
    // 0 has 0.5 in column 0 and -0.5 in column 3.
    for (int i = 0; i < 3; ++i) {
        jac[i][i] = 1.0 / w;
        jac[i][3] = -h[i] / (w * w);
    }
    _mEstimCov = jac * solver.getCov() * jac.transpose();
    _vEstimParams = point;
    return true;
}

// Covers the whole collection, not just the data used for the estimate, and entry i belongs to
// camera i. A projection p = (640, 480, 2) falls on pixel (320, 240); an observation at (317, 236)
// then has residual 5.
void Intersector::computeResiduals(const Vector& params, Vector& residuals) const
{
    const std::vector<Vector>& all = getDataColl();
    const double x[4] = {params[0], params[1], params[2], 1.0};
    for (std::size_t i = 0; i < all.size(); ++i) {
        double p[3];
        for (int r = 0; r < 3; ++r) {
            const double* row = _mProj[static_cast<int>(3 * i) + r];
            p[r] = row[0] * x[0] + row[1] * x[1] + row[2] * x[2] + row[3] * x[3];
        }
        residuals[static_cast<int>(i)] =
            std::hypot(p[0] / p[2] - all[i][0], p[1] / p[2] - all[i][1]);
    }
}

}  // namespace vis
