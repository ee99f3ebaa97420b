/*
 * Solves x1^T F x0 = 0 for the nine entries of F on normalised points, then carries F back to
 * pixel space. setObsColl keeps the matches in two forms with the same order: the normalised ones
 * feed the estimator and the buckets, the pixel ones serve the residuals and getRigidTx.
 * computeEstimation leaves F in normalised space, and postProcessing converts it using the stored
 * centre and scale.
 */
#include "vision/sightkit/LMFundamental.h"

#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/SVDSolver.h"
#include "vision/sightkit/EpipolarGeometry.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

namespace detail {

void buildStereoData(const std::vector<Vector>& points0, const std::vector<Vector>& points1,
                     std::vector<Vector>& pixels, std::vector<Vector>& normalised, Vector& center,
                     Vector& scale)
{
    if (points0.size() != points1.size()) SIGHTKIT_THROW("Uncompatible data colls, sizes differ");
    pixels.clear();
    for (std::size_t i = 0; i < points0.size(); ++i) {
        if (points0[i].getSize() != 2 || points1[i].getSize() != 2)
            SIGHTKIT_THROW("Invalid observation params size");
        const double d[4] = {points0[i][0], points0[i][1], points1[i][0], points1[i][1]};
        pixels.emplace_back(d, 4);
    }
    normalised.clear();
    // The normalisation below rewrites these vectors, while pixels must keep the raw values.
    for (const Vector& p : pixels) normalised.push_back(Vector().initVector(p));
    center = Vector(4);
    scale = Vector(2);
    normalizeStereoData(normalised, center, scale);
}

void epipolarResiduals(const std::vector<Vector>& pixels, const Vector& params, Vector& residuals)
{
    const Matrix f(params.data(), 3, 3);
    Vector p0(2), p1(2);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        p0[0] = pixels[i][0];
        p0[1] = pixels[i][1];
        p1[0] = pixels[i][2];
        p1[1] = pixels[i][3];
        double d = 0.0;
        // The exception ends the whole pass; entries of residuals before i have already been
        // overwritten by then.
        if (!pointToLineEpipolarDist(f, p0, p1, d))
            SIGHTKIT_THROW("Invalid fundamental matrix, can't compute distance to epipolar line");
        residuals[static_cast<int>(i)] = d;
    }
}

}  // namespace detail

LMFundamental::LMFundamental() : _mMatFund(3, 3), _vCenter(4), _vScale(2)
{
    // F is defined only up to scale, so eight independent equations would fix it; nine data make
    // the system at least square.
    init(9, 9);
}

LMFundamental::~LMFundamental() = default;

void LMFundamental::setObsColl(const std::vector<Vector>& points0,
                               const std::vector<Vector>& points1)
{
    // The results are built in locals first, so when buildStereoData refuses the points, the
    // previous observations stay in use.
    std::vector<Vector> pixels, normalised;
    Vector center, scale;
    detail::buildStereoData(points0, points1, pixels, normalised, center, scale);
    Buckets buckets;
    buckets.init(4);
    buckets.setDataColl(normalised);
    setDataColl(normalised);
    _buckets = buckets;
    _pixelData.swap(pixels);
    _vCenter = center;
    _vScale = scale;
}

const Matrix& LMFundamental::getMatFund() const
{
    if (!_bEstimated) SIGHTKIT_THROW("Call estim before use");
    return _mMatFund;
}

bool LMFundamental::getRigidTx(const Vector& camParams0, const Vector& camParams1,
                               MatrixTH& rigidTx) const
{
    // Going through getMatFund makes this call throw as well when there is no estimate.
    return matFundToRigidTx(camParams0, camParams1, _pixelData, getMatFund(), rigidTx);
}

bool LMFundamental::computeEstimation(const std::vector<Vector>& data)
{
    Matrix a(static_cast<int>(data.size()), 9);
    for (std::size_t i = 0; i < data.size(); ++i) {
        const double x0 = data[i][0], y0 = data[i][1], x1 = data[i][2], y1 = data[i][3];
        // The order of the products matches F stored row by row. The match (2, 3) and (4, 5) gives
        // (8, 12, 4, 10, 15, 5, 2, 3, 1).
        const double row[9] = {x1 * x0, x1 * y0, x1, y1 * x0, y1 * y0, y1, x0, y0, 1.0};
        double* r = a[static_cast<int>(i)];
        for (int k = 0; k < 9; ++k) r[k] = row[k];
    }
    SVDSolver solver;
    solver.solve(a);
    // Rank 8 leaves one solution up to scale. Fewer independent equations, as from points that all
    // lie on one plane, leave several.
    if (solver.getMatRank() < 8) return false;
    Matrix f(solver.getVecSol().data(), 3, 3);
    // With noisy points the solved matrix generally has rank 3, and its epipolar lines would not
    // meet in one epipole.
    forceRank2Matrix(f);
    _mMatFund = f;
    _vEstimParams = Vector(f.data(), 9);
    return true;
}

bool LMFundamental::postProcessing(const std::vector<Vector>&)
{
    Matrix f;
    f.initMatrix(_mMatFund);
    // This must run once per estimation, because a second pass would apply the centre and scale
    // again. The matrix and the parameter vector are both replaced so that they keep describing
    // the same F.
    unNormalizeStereoMatrix(_vCenter, _vScale, f);
    _mMatFund = f;
    _vEstimParams = Vector(f.data(), 9);
    return true;
}

void LMFundamental::computeDataRandomSample(std::vector<Vector>& sample) const
{
    _buckets.getDataRandomSample(sample, getNbMinData());
}

void LMFundamental::computeResiduals(const Vector& params, Vector& residuals) const
{
    // The distances are taken on pixel points, so params has to hold an F in pixel coordinates.
    detail::epipolarResiduals(_pixelData, params, residuals);
}

}  // namespace vis
