/*
 * Fits one 3D line to 2D segments seen by several projection matrices, first linearly and then as
 * a non-linear cost. The linear estimator turns each segment into a plane through the camera
 * centre and takes the two dominant directions of the stacked planes. The cost function works on
 * four spherical parameters and returns signed pixel distances, with outliers zeroed. It keeps one
 * inlier set through a minimisation and lets reviseEquations() replace it at an end point. Sensors
 * must be set before the data, and init() must precede any evaluation of the cost.
 */
#include "vision/sightkit/LineIntersector.h"

#include <algorithm>
#include <cmath>

#include "library/processing/math/LineUtils.h"
#include "library/processing/math/LinearAlgebra.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

namespace {
constexpr double kEps = 2.220446049250313e-16;  // 2^-52
}  // namespace

LineIntersector::LineIntersector()
{
    // Eight parameters for the two planes, and at least two data; setSensors() reads the second
    // number back through getNbMinData().
    init(8, 2);
}

LineIntersector::~LineIntersector() = default;

void LineIntersector::setSensors(const std::vector<Matrix>& sensors)
{
    // Clearing first means a rejected call leaves no sensors, so setDataColl() throws until a
    // valid set is given.
    _sensors.clear();
    _lineProjs.clear();
    if (sensors.size() < getNbMinData())
        SIGHTKIT_THROW("To few sensors data to process estimation");
    std::vector<Matrix> lineProjs;
    for (const Matrix& p : sensors) {
        if (p.getRow() != 3 || p.getCol() != 4) SIGHTKIT_THROW("Invalid projection matrix size");
        Matrix m(3, 6);
        pluckerLine3DMatProj(p, m);
        lineProjs.push_back(m);
    }
    _sensors = sensors;
    _lineProjs.swap(lineProjs);
}

void LineIntersector::setDataColl(const std::vector<Vector>& data)
{
    if (_sensors.empty()) SIGHTKIT_THROW("Call setSensors before use");
    if (data.size() != _sensors.size())
        SIGHTKIT_THROW("Invalid 2D data coll size, mismatch with sensors coll");
    for (const Vector& d : data) {
        if (d.getSize() != 4) SIGHTKIT_THROW("Invalid pt2D cupple vector size");
        // computeEstimation() divides by this length, so coincident support points cannot define
        // an image line.
        if (std::hypot(d[2] - d[0], d[3] - d[1]) <= kEps)
            SIGHTKIT_THROW("Invalid cupple of points, points should differ");
    }
    Estimator::setDataColl(data);
}

// The data may be a subset of the collection and carry no sensor index. Each datum is therefore
// matched by value against the whole collection to recover its sensor, and two equal data would
// make that match ambiguous, hence the throw.
bool LineIntersector::computeEstimation(const std::vector<Vector>& data)
{
    const std::vector<Vector>& all = getDataColl();
    const int m = static_cast<int>(data.size());
    Matrix a(m, 4, Matrix::ZERO);
    for (int i = 0; i < m; ++i) {
        const Vector& d = data[static_cast<size_t>(i)];
        size_t k = all.size();
        for (size_t j = 0; j < all.size(); ++j) {
            if (!(all[j] == d)) continue;
            if (k != all.size())
                SIGHTKIT_THROW("Multiple candidates for sample 2D data among all data coll");
            k = j;
        }
        if (k == all.size())
            SIGHTKIT_THROW("Can't find current sample 2D data among all data coll");

        // Image line through the support points, unit normal.
        const double len = std::hypot(d[2] - d[0], d[3] - d[1]);
        const double ex = (d[2] - d[0]) / len, ey = (d[3] - d[1]) / len;
        const double nx = -ey, ny = ex;
        Vector l(3);
        l[0] = nx;
        l[1] = ny;
        // For points (1, 2) and (4, 6) the length is 5, the normal is (-0.8, 0.6) and the offset
        // is -0.4; the second point then gives -3.2 + 3.6 - 0.4 = 0.
        l[2] = -(nx * d[0] + ny * d[1]);
        // Each row is a plane: a homogeneous 3D point lies on it when its product with the row is
        // zero.
        a.setRowVector(i, _sensors[k].transpose() * l);
    }

    const int r = std::min(m, 4);
    Matrix u(m, r), v(4, r);
    Vector s(r);
    if (!svd(a, u, s, v)) return false;
    unsigned int rank = 0;
    double cond = 0.0;
    singularValuesThreshold(s, rank, cond, kEps);
    // Planes that all coincide give rank 1 and leave the line undetermined.
    if (rank < 2) return false;
    Vector params(8);
    params(0, v.getColVector(0));
    params(4, v.getColVector(1));
    _vEstimParams = params;
    return true;
}

void LineIntersector::computeResiduals(const Vector& params, Vector& residuals) const
{
    Vector plucker(6);
    cartToPluckerLine3D(params, plucker);
    const std::vector<Vector>& all = getDataColl();
    for (size_t k = 0; k < all.size(); ++k) {
        const Vector& d = all[k];
        Vector l = _lineProjs[k] * plucker;
        // With a unit normal, the products below are signed distances in pixels.
        l /= std::hypot(l[0], l[1]);
        const double d0 = l[0] * d[0] + l[1] * d[1] + l[2];
        const double d1 = l[0] * d[2] + l[1] * d[3] + l[2];
        residuals[static_cast<unsigned int>(k)] = std::sqrt((d0 * d0 + d1 * d1) / 2);
    }
}

CFLineIntersector::CFLineIntersector()
{
    setBoolAnaDer(false);
}

CFLineIntersector::~CFLineIntersector() = default;

void CFLineIntersector::init(const std::vector<Line2DData>& coll)
{
    for (const Line2DData& d : coll)
        if (!d.isInit()) SIGHTKIT_THROW("Call init on all line2DData before use");
    initCostFun(static_cast<unsigned int>(2 * coll.size()), 4u);
    _line2DDataColl = coll;
    _bInit = true;
    // A single undecided observation discards the statuses of all: the rule then reassigns every
    // one at the first evaluation.
    _bDecided = std::all_of(coll.begin(), coll.end(), [](const Line2DData& d) {
        return d.getStatus() == Line2DData::Inlier || d.getStatus() == Line2DData::Outlier;
    });
    _minimised.clear();
}

const std::vector<Line2DData>& CFLineIntersector::getLine2DDataColl() const
{
    if (!_bInit) SIGHTKIT_THROW("Call init before use");
    return _line2DDataColl;
}

// Stores the distances in the observations themselves, so getLine2DDataColl() reflects whichever
// parameters were evaluated last.
std::vector<double> CFLineIntersector::distances(const Vector& params)
{
    Vector cart(8), plucker(6);
    sphericalToCartLineCoords(params, cart);
    cartToPluckerLine3D(cart, plucker);
    std::vector<double> rms(_line2DDataColl.size());
    for (size_t i = 0; i < rms.size(); ++i) {
        _line2DDataColl[i].computePt2DToProjDists(plucker);
        rms[i] = _line2DDataColl[i].getPt2DProjDistRms();
    }
    return rms;
}

std::vector<bool> CFLineIntersector::decide(const std::vector<double>& rms)
{
    const size_t n = rms.size();
    std::vector<double> sorted(rms);
    // Only the lower half up to index n / 2 needs sorting. For n = 4 the median averages indices 1
    // and 2; for n = 5 both indices are 2.
    std::partial_sort(sorted.begin(), sorted.begin() + static_cast<long>(n / 2 + 1), sorted.end());
    const double median = (sorted[n / 2] + sorted[(n - 1) / 2]) / 2;
    // The floor keeps the threshold positive, so a perfect fit with all RMS values at 0 still
    // yields inliers.
    const double sigma = std::max(1.4826 * median, kEps);
    const double threshold = 2.5 * sigma;
    std::vector<bool> in(n);
    // RMS values 1, 1, 2, 10 have median 1.5, sigma about 2.22 and threshold about 5.56, so only
    // the last is rejected.
    for (size_t i = 0; i < n; ++i) in[i] = rms[i] < threshold;
    return in;
}

std::vector<bool> CFLineIntersector::inliers() const
{
    std::vector<bool> in(_line2DDataColl.size());
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = _line2DDataColl[i].getStatus() == Line2DData::Inlier;
    return in;
}

void CFLineIntersector::setStatuses(const std::vector<bool>& inliers)
{
    for (size_t i = 0; i < inliers.size(); ++i)
        _line2DDataColl[i].setStatus(inliers[i] ? Line2DData::Inlier : Line2DData::Outlier);
    _bDecided = true;
}

void CFLineIntersector::computeFunValue(const Vector& x)
{
    const std::vector<double> rms = distances(x);
    // Deciding once keeps the set fixed while the solver moves; a set changing between evaluations
    // would make the cost and its numeric derivatives jump.
    if (!_bDecided) setStatuses(decide(rms));
    for (size_t i = 0; i < _line2DDataColl.size(); ++i) {
        const Line2DData& d = _line2DDataColl[i];
        const auto row = static_cast<unsigned int>(2 * i);
        const bool inlier = d.getStatus() == Line2DData::Inlier;
        // Zeros, rather than dropped rows, keep the equation count at twice the number of
        // observations.
        _vFunValue[row] = inlier ? d.getPt2D0ProjDist() : 0.0;
        _vFunValue[row + 1] = inlier ? d.getPt2D1ProjDist() : 0.0;
    }
}

bool CFLineIntersector::reviseEquations(Vector& x, bool resumable)
{
    if (!resumable || !_bDecided) return false;
    checkParamSize(x);
    // x holds the free variables only; the distances need all four parameters, including the fixed
    // ones.
    Vector all(getNbTotVariables());
    getAllParams(x, all);
    const std::vector<bool> current = inliers();
    _minimised.push_back(current);
    // This refreshes the stored distances at the end point even when the statuses stay as they
    // are.
    const std::vector<bool> next = decide(distances(all));
    if (next == current) return false;
    // A set already minimised would start a cycle: the last one stays.
    if (std::find(_minimised.begin(), _minimised.end(), next) != _minimised.end()) return false;
    setStatuses(next);
    return true;
}

}  // namespace vis
