/*
 * Fills a mesh with residuals estimated from scattered observations of the form (u, v, residual).
 * For each node, fillMesh gathers the indices of nearby observations, from cell buckets or from a
 * circle, and gives those observations to a RANSAC fit driven by a ResidualsEstimator. The node
 * receives the fitted value with its inliers, or 0 and NoSignificant when there are too few
 * observations or the fit fails. fillInverseMesh first transforms the stored observations, then
 * follows the same path. The options are read during a fill, so they have to be set before it.
 */
#include "correction/residual_mesh/IDWMeshCreator.h"

#include <algorithm>
#include <cmath>

#include "correction/residual_mesh/RegularMesh.h"
#include "correction/residual_mesh/ResidualsEstimator.h"
#include "correction/residual_mesh/WarpMeshError.h"
#include "library/processing/math/Ransac.h"

namespace rc {

namespace {

constexpr double kRadiusStep = 5.0;  // pixels
constexpr double kOutliersRatio = 0.6;

}  // namespace

IDWMeshCreator::IDWMeshCreator() = default;

IDWMeshCreator::IDWMeshCreator(const IDWMeshCreator& other) = default;

IDWMeshCreator& IDWMeshCreator::operator=(const IDWMeshCreator& other) = default;

IDWMeshCreator::~IDWMeshCreator() = default;

void IDWMeshCreator::setBlurrFactor(double factor)
{
    _dBlurrFactor = factor;
}

void IDWMeshCreator::setRansacRmsThreshold(double threshold)
{
    if (threshold < 0.0) WARPMESH_THROW("Invalid ransac rms threshold, should be >= 0");
    _dRansacRmsThreshold = threshold;
}

void IDWMeshCreator::setMidleProcessingDifferent(bool on)
{
    _bMidleProcessingDifferent = on;
}

// fillInverseMesh does not turn this on itself; a caller who wants the inverse fields written sets
// it beforehand.
void IDWMeshCreator::setInverseParamsAvaible(bool on)
{
    _bInverseParamsAvaible = on;
}

void IDWMeshCreator::useCircNeighborhood(bool on)
{
    _bCircNeighborhoodUse = on;
}

bool IDWMeshCreator::isObservationInCircNeighborhood(double nodeU, double nodeV, double u,
                                                     double v, double radius) const
{
    // Strict, so an observation exactly on the circle is outside, and one with a NaN coordinate is
    // never inside.
    return radius * radius > (v - nodeV) * (v - nodeV) + (u - nodeU) * (u - nodeU);
}

// Cells are numbered row by row with nbCol numbers per row, and the results index _vBucketsObs
// directly. With nbCol = 5 and at least four rows, node (2, 1) draws on cells 5, 6, 10 and 11, or
// on 5 and 10 only when the middle columns are treated apart.
void IDWMeshCreator::computeNodeIndexBuckets(std::uint32_t row, std::uint32_t col,
                                             std::uint32_t nbCol, std::uint32_t nbRow,
                                             std::vector<std::uint32_t>& out) const
{
    const auto k = [nbCol](std::uint32_t i, std::uint32_t j) { return j + i * nbCol; };
    const std::uint32_t half = nbCol / 2;
    const bool middle = _bMidleProcessingDifferent;
    // For nbCol = 10, half is 5: columns 5 and 6 use the cells to their right, columns 3 and 4
    // those to their left. The left test adds to col because half - 2 would wrap around for a
    // small unsigned half.
    const bool rightSide = middle && (col == half || col == half + 1);
    const bool leftSide = middle && (col + 1 == half || col + 2 == half);
    const std::uint32_t last = nbCol - 1;
    out.clear();
    // Rows of cells: the one above the node (when there is one) then the one
    // below (when there is one).
    std::uint32_t cellRows[2];
    int nRows = 0;
    if (row > 0) cellRows[nRows++] = row - 1;
    if (row < nbRow - 1) cellRows[nRows++] = row;
    for (int r = 0; r < nRows; ++r) {
        const std::uint32_t i = cellRows[r];
        // The border columns are tested before the middle ones: with nbCol = 3, column 2 is both
        // last and half + 1, and has no cell to its right.
        if (col == 0) {
            out.push_back(k(i, 0));
        } else if (col == last) {
            out.push_back(k(i, col - 1));
        } else if (rightSide) {
            out.push_back(k(i, col));
        } else if (leftSide) {
            out.push_back(k(i, col - 1));
        } else {
            out.push_back(k(i, col - 1));
            out.push_back(k(i, col));
        }
    }
    // Four cells of an inner node: above-left, above-right, below-left,
    // below-right; the loop gives exactly that order.
}

void IDWMeshCreator::gatherCircle(double nodeU, double nodeV,
                                  std::vector<std::uint32_t>& indices) const
{
    // The radius grows by 5 pixels from 5 until the circle holds at least the
    // threshold's number of observations, or every observation it can hold.
    // The radius that loop ends on is found from the sorted distances.
    const std::size_t n = _vObservations.size();
    // Squared distances avoid a root per observation. NaN is left out because it would break the
    // ordering that nth_element relies on.
    std::vector<double> squared;
    squared.reserve(n);
    for (const Vector& obs : _vObservations) {
        const double d2 = (obs[1] - nodeV) * (obs[1] - nodeV) + (obs[0] - nodeU) * (obs[0] - nodeU);
        if (!std::isnan(d2)) squared.push_back(d2);
    }
    const std::size_t wanted = std::min<std::size_t>(_nNbObsThreshold, squared.size());
    double radius = kRadiusStep;
    if (wanted > 0) {
        // Only the wanted-th smallest distance matters: a circle that encloses it holds at least
        // that many observations.
        std::nth_element(squared.begin(), squared.begin() + (wanted - 1), squared.end());
        const double d2 = squared[wanted - 1];
        // An infinite radius takes in every observation at a finite distance. Those at infinite
        // distance still fail the strict test, so the count stays below the threshold and the node
        // is not fitted.
        if (std::isinf(d2)) {
            radius = HUGE_VAL;
        } else {
            // The square root may be off by a step either way.
            double steps = std::max(1.0, std::floor(std::sqrt(d2) / kRadiusStep) + 1.0);
            const auto encloses = [d2](double s) {
                return (s * kRadiusStep) * (s * kRadiusStep) > d2;
            };
            // The first loop grows the circle until it encloses the distance, the second shrinks
            // it while a smaller one would do. A distance of 10 gives 3 steps and radius 15, since
            // radius 10 would leave it on the edge. The limit of 4 ends the loops even for values
            // so large that adding 1.0 changes nothing.
            for (int k = 0; k < 4 && !encloses(steps); ++k) steps += 1.0;
            for (int k = 0; k < 4 && steps > 1.0 && encloses(steps - 1.0); ++k) steps -= 1.0;
            radius = steps * kRadiusStep;
        }
    }
    indices.clear();
    for (std::size_t k = 0; k < n; ++k) {
        const Vector& obs = _vObservations[k];
        if (isObservationInCircNeighborhood(nodeU, nodeV, obs[0], obs[1], radius))
            indices.push_back(static_cast<std::uint32_t>(k));
    }
}

void IDWMeshCreator::fillMesh(RegularMesh& mesh)
{
    if (_vObservations.empty()) WARPMESH_THROW("Observations not insert!");
    // The buckets hold indices into _vObservations, so they are built from the current coordinates
    // before any node is visited.
    createBucketsObs(mesh);
    const std::uint32_t nbCol = mesh.getNbCol();
    const std::uint32_t nbRow = mesh.getNbRow();
    mesh.setAllObservations(std::vector<Vector>(_vObservations));
    const double stepU = mesh.getStepU();
    const double stepV = mesh.getStepV();

    std::vector<std::uint32_t> cells, indices, kept;
    std::vector<Vector> data;
    for (std::uint32_t row = 0; row < nbRow; ++row) {
        for (std::uint32_t col = 0; col < nbCol; ++col) {
            const double nodeU = stepU * col;
            const double nodeV = stepV * row;
            bool attempt;
            if (_bCircNeighborhoodUse) {
                gatherCircle(nodeU, nodeV, indices);
                // A circle that stopped short of the threshold holds too few.
                attempt = indices.size() >= _nNbObsThreshold;
            } else {
                computeNodeIndexBuckets(row, col, nbCol, nbRow, cells);
                indices.clear();
                for (std::uint32_t cell : cells)
                    indices.insert(indices.end(), _vBucketsObs[cell].begin(),
                                   _vBucketsObs[cell].end());
                attempt = indices.size() >= _nNbObsThreshold;
            }
            // The robust fit needs two observations at least.
            attempt = attempt && indices.size() >= 2;

            float residual = 0.0f;
            ResidualFlag flag = NoSignificant;
            // A node without a successful fit still lists all the observations gathered for it;
            // after a fit, only the inliers.
            const std::vector<std::uint32_t>* written = &indices;
            if (attempt) {
                data.clear();
                for (std::uint32_t index : indices) data.push_back(_vObservations[index]);
                // Estimator and RANSAC are created anew for each node, so no state passes from one
                // node to the next.
                ResidualsEstimator estimator;
                estimator.setCurrentPoint(nodeU, nodeV);
                estimator.setExponent(_dBlurrFactor);
                estimator.setDataColl(data);
                Ransac ransac;
                ransac.setEstimator(&estimator);
                ransac.setOutliersRatio(kOutliersRatio);
                ransac.setOutliersThreshold(_dRansacRmsThreshold);
                if (ransac.robustEstimation()) {
                    residual = static_cast<float>(ransac.getEstimParams()[0]);
                    flag = Significant;
                    kept.clear();
                    // data was filled in the order of indices, so outlier number k refers to
                    // indices[k].
                    for (std::size_t k = 0; k < indices.size(); ++k)
                        if (!ransac.isOutlier(static_cast<unsigned int>(k)))
                            kept.push_back(indices[k]);
                    written = &kept;
                }
            }
            mesh.setNodeResidual(row, col, residual, flag, *written, _bInverseParamsAvaible);
        }
    }
}

void IDWMeshCreator::fillInverseMesh(RegularMesh& mesh)
{
    if (_vObservations.empty()) WARPMESH_THROW("Observations not insert!");
    // This changes the stored observations themselves: (100, 50, 0.5) becomes (100.5, 50.5, -0.5),
    // and a second call would turn it back into (100, 50, 0.5).
    for (Vector& obs : _vObservations) {
        const double r = obs[2];
        obs[0] = obs[0] + r;
        obs[1] = obs[1] + r;
        obs[2] = -r;
    }
    fillMesh(mesh);
}

}  // namespace rc
