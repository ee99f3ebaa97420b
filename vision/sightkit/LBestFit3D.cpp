/*
 * Fits a rotation, a translation and, if enabled, a scale between two matched sets of 3D points.
 * setPoints3DColl packs each pair into one datum and hands the same data to the estimator and to
 * the bucket grid. computeEstimation unpacks the data it is given, lets MatrixTH solve the fit,
 * and records the parameters and the RMS.
 */
#include "vision/sightkit/LBestFit3D.h"

#include <cmath>

#include "library/processing/math/Euler.h"
#include "library/processing/math/MatrixR.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

namespace {

// |b - (s R a + t)|^2 for datum (a, b).
double squaredGap(const Matrix& rot, const Vector& t, double s, const Vector& datum)
{
    // The square is returned so that the RMS can sum it directly. With R the identity, s = 2 and t
    // = (1, 0, 0), datum (1, 1, 1, 3, 2, 4) maps to (3, 2, 2) and gives 4.
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double mapped =
            s * (rot[i][0] * datum[0] + rot[i][1] * datum[1] + rot[i][2] * datum[2]) + t[i];
        const double d = datum[3 + i] - mapped;
        sum += d * d;
    }
    return sum;
}

}  // namespace

LBestFit3D::LBestFit3D()
{
    // Three pairs of non-collinear points are the fewest that fix a rotation in space.
    init(7, 3);
}

LBestFit3D::~LBestFit3D() = default;

void LBestFit3D::setBoolEstimScale(bool estimScale)
{
    _bEstimScale = estimScale;
    // A result found under the other scale setting is no longer offered: the getters throw until
    // the next estimation.
    _bEstimated = false;
}

bool LBestFit3D::getBoolEstimScale() const
{
    return _bEstimScale;
}

void LBestFit3D::setPoints3DColl(const std::vector<Vector>& points1,
                                 const std::vector<Vector>& points2)
{
    if (points1.size() != points2.size()) SIGHTKIT_THROW("Uncompatible data colls, sizes differ");
    std::vector<Vector> data;
    data.reserve(points1.size());
    for (std::size_t i = 0; i < points1.size(); ++i) {
        // The buckets and the collection are set only after every pair has passed, so a throw here
        // leaves both unchanged.
        if (points1[i].getSize() != 3 || points2[i].getSize() != 3)
            SIGHTKIT_THROW("Invalid point 3D params size");
        Vector datum(6);
        datum(0, points1[i]);
        datum(3, points2[i]);
        data.push_back(datum);
    }
    _buckets.init(6);
    _buckets.setDataColl(data);
    setDataColl(data);
}

void LBestFit3D::checkEstimated() const
{
    if (!_bEstimated) SIGHTKIT_THROW("Call estim before use");
}

const MatrixTH& LBestFit3D::getEstimMatrixTH() const
{
    checkEstimated();
    return _mTH;
}

double LBestFit3D::getEstimScale() const
{
    checkEstimated();
    return _dScale;
}

double LBestFit3D::getRms3D() const
{
    checkEstimated();
    return _dRms3D;
}

bool LBestFit3D::computeEstimation(const std::vector<Vector>& data)
{
    // The two point sets, in buffers kept between estimations.
    while (_points1.size() < data.size()) {
        // The buffers grow but do not shrink here, so after a larger run they hold stale points
        // past data.size(). The count passed to _mTH.init keeps those out of the fit.
        _points1.emplace_back(3);
        _points2.emplace_back(3);
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        const double* d = data[i].data();
        double* a = _points1[i].data();
        double* b = _points2[i].data();
        for (int k = 0; k < 3; ++k) {
            a[k] = d[k];
            b[k] = d[3 + k];
        }
    }
    _dScale = _mTH.init(_points1.data(), _points2.data(), static_cast<int>(data.size()), nullptr,
                        !_bEstimScale);

    Vector params(7);
    // computeResiduals reads this same layout: angles at 0 to 2, translation at 3 to 5, scale at
    // 6.
    params(0, _mTH.getEuler());
    params(3, _mTH.getVectorPos());
    params[6] = _dScale;
    _vEstimParams = params;
    computeRMS3D(data);
    return true;
}

double LBestFit3D::computeRMS3D(const std::vector<Vector>& data)
{
    const MatrixR rot = _mTH.getMatrixRot();
    const Vector t = _mTH.getVectorPos();
    double sum = 0.0;
    for (const Vector& d : data) sum += squaredGap(rot, t, _dScale, d);
    // The divisor is the number of points, so data must not be empty. Distances of 3 and 4 give
    // sqrt(25 / 2) = 3.54.
    _dRms3D = std::sqrt(sum / static_cast<double>(data.size()));
    return _dRms3D;
}

void LBestFit3D::computeDataRandomSample(std::vector<Vector>& sample) const
{
    // With fewer valid buckets than points to draw, for example 2 for a sample of 3, the draw is
    // left to the base class.
    if (_buckets.getNbValidBuckets() < getNbMinData()) {
        Estimator::computeDataRandomSample(sample);
        return;
    }
    _buckets.getDataRandomSample(sample, getNbMinData());
}

void LBestFit3D::computeResiduals(const Vector& params, Vector& residuals) const
{
    // The transform is rebuilt from params, not read from _mTH and _dScale, so the residuals
    // belong to the parameters passed in.
    const MatrixR rot(Euler(params[0], params[1], params[2]));
    const Vector t = params(3, 3);
    const double s = params[6];
    const std::vector<Vector>& data = getDataColl();
    for (std::size_t i = 0; i < data.size(); ++i)
        residuals[static_cast<int>(i)] = std::sqrt(squaredGap(rot, t, s, data[i]));
}

}  // namespace vis
