/*
 * Turns a trial set of 10 stereo parameters into weighted residuals for a minimiser and,
 * separately, estimates a length scale. computeFunValue runs the epipolar pass, then the metric
 * pass; each first copies the trial optical centres into the stored camera vectors, then has the
 * observations recompute themselves. init must come first, since it sets the observation map and
 * the residual count. LScaleDist is independent: setDistColl checks the pairs, and the estimation
 * relies on those checks.
 */
#include "scalebar/CFRodGauge.h"

#include "library/processing/math/Matrix.h"
#include "library/processing/math/MatrixTH.h"
#include "scalebar/RodGaugeError.h"
#include "vision/sightkit/EpipolarGeometry.h"

namespace sbc {

namespace {

// Stands in for a residual that could not be computed. Pushing a huge value instead of skipping
// keeps the residual count equal to the one fixed in init.
const double kFailedResidual = 1e6;

unsigned int countInliers(const ScaleBarObsColl& obs)
{
    return countNbObsByStatus(obs, ScaleBarObs::Inlier);
}

}  // namespace

CFRodGauge::CFRodGauge()
{
    setBoolAnaDer(false);
}

CFRodGauge::~CFRodGauge() = default;

void CFRodGauge::init(const Vector& cam0, const Vector& cam1, ScaleBarObsColl* obs)
{
    if (cam0.size() != 10 || cam1.size() != 10)
        RODGAUGE_THROW("Invalid camera parameter vector size");
    if (!obs) RODGAUGE_THROW("Call init before use");
    _cam0 = cam0;  // copy on write: the caller's vectors are never changed
    _cam1 = cam1;
    _obs = obs;
    // Five residuals per inlier, four epipolar and one metric, so 3 inliers give 15. The count is
    // taken now: if the number of inliers changes later, computeFunValue throws until init runs
    // again.
    initCostFun(5 * countInliers(*obs), 10);
}

// The negated tests also reject NaN, which a plain <= 0 test would let through.
void CFRodGauge::setWeights(double epipolarWeight, double metricWeight)
{
    // The weights divide the residuals.
    if (!(epipolarWeight > 0.0) || !(metricWeight > 0.0))
        RODGAUGE_THROW("Invalid weights, should be >=0");
    _epipolarWeight = epipolarWeight;
    _metricWeight = metricWeight;
}

void CFRodGauge::setBoolEstimOpticalCenters(bool estimate)
{
    std::vector<bool> flags(10, true);
    for (int i = 6; i < 10; ++i) flags[i] = estimate;
    setEstimFlags(flags);
    // Six variables means the centres are held. They are passed in the order of p[6] to p[9] and
    // read from the camera vectors, so init must have run.
    if (getNbVariables() == 6) {
        Vector fixed(4);
        fixed[0] = _cam0[2];
        fixed[1] = _cam0[3];
        fixed[2] = _cam1[2];
        fixed[3] = _cam1[3];
        setFixedParams(fixed);
    }
}

void CFRodGauge::checkObs() const
{
    if (!_obs) RODGAUGE_THROW("Call init before use");
}

unsigned int CFRodGauge::getNbEpipolarEquation() const
{
    checkObs();
    return 4 * countInliers(*_obs);
}

unsigned int CFRodGauge::getNbMetricEquation() const
{
    checkObs();
    return countInliers(*_obs);
}

// p is the full vector of 10 even when the centres are held. The write outlasts the call, so
// undistortion and the fundamental matrix use the same centres.
void CFRodGauge::setOpticalCenters(const Vector& p)
{
    // Before init there are no variables yet.
    if (!_obs || p.size() != getNbTotVariables()) RODGAUGE_THROW("Invalid vector size");
    _cam0[2] = p[6];
    _cam0[3] = p[7];
    _cam1[2] = p[8];
    _cam1[3] = p[9];
}

void CFRodGauge::getEpipolarResiduals(const Vector& p, Vector& out)
{
    setOpticalCenters(p);
    const MatrixTH tx(p[0], p[1], p[2], p[3], p[4], p[5]);
    Matrix fund(3, 3);
    vis::rigidTxToMatFund(_cam0, _cam1, tx, fund);
    const Matrix fundT = fund.transpose();
    std::vector<double> values;
    values.reserve(getNbEpipolarEquation());
    for (const auto& entry : *_obs) computeEpipolarResiduals(fund, fundT, entry.second, values);
    out = values.empty() ? Vector() : toVector(values);
}

void CFRodGauge::getMetricResiduals(const Vector& p, Vector& out)
{
    setOpticalCenters(p);
    const Vector rigidTx = p(0u, 6u);
    std::vector<double> values;
    values.reserve(getNbMetricEquation());
    for (const auto& entry : *_obs) computeMetricResiduals(rigidTx, entry.second, values);
    out = values.empty() ? Vector() : toVector(values);
}

void CFRodGauge::computeEpipolarResiduals(const Matrix& fund, const Matrix& fundT,
                                          const ScaleBarObsVect& obs, std::vector<double>& out)
{
    checkObs();
    for (const auto& o : obs) {
        // Undistortion depends on the centres just written, so it is redone before the residuals.
        // Outliers are recomputed too, but add nothing to out.
        o->computeUnDistPts(_cam0, _cam1);
        o->computeEpipolarResiduals(fund, fundT);
        if (o->getObsStatus() != ScaleBarObs::Inlier) continue;
        if (o->getEpipolarStatus() == ScaleBarObs::Failed) {
            out.insert(out.end(), 4, kFailedResidual);
            continue;
        }
        out.push_back(o->getEpipolarResidualsPt0Img0ToImg1());
        out.push_back(o->getEpipolarResidualsPt0Img1ToImg0());
        out.push_back(o->getEpipolarResidualsPt1Img0ToImg1());
        out.push_back(o->getEpipolarResidualsPt1Img1ToImg0());
    }
}

void CFRodGauge::computeMetricResiduals(const Vector& rigidTx, const ScaleBarObsVect& obs,
                                        std::vector<double>& out)
{
    checkObs();
    for (const auto& o : obs) {
        o->computeUnDistPts(_cam0, _cam1);
        o->computeMetricResiduals(_cam0, _cam1, rigidTx);
        if (o->getObsStatus() != ScaleBarObs::Inlier) continue;
        out.push_back(o->getEpipolarStatus() == ScaleBarObs::Failed ? kFailedResidual
                                                                    : o->getMetricResiduals());
    }
}

void CFRodGauge::computeFunValue(const Vector& params)
{
    checkObs();
    Vector e, m;
    getEpipolarResiduals(params, e);
    getMetricResiduals(params, m);
    // With 2 inliers, e has 8 values and m has 2, filling slots 0 to 7 and 8 to 9. A raw epipolar
    // residual of 0.05 with weight 0.025 becomes 2.
    if (e.size() + m.size() != _vFunValue.size()) RODGAUGE_THROW("Invalid vector size");
    for (unsigned int i = 0; i < e.size(); ++i) _vFunValue[i] = e[i] / _epipolarWeight;
    for (unsigned int i = 0; i < m.size(); ++i) _vFunValue[e.size() + i] = m[i] / _metricWeight;
}

LScaleDist::LScaleDist()
{
    init(1, 1);
}

LScaleDist::~LScaleDist() = default;

void LScaleDist::setDistColl(const std::vector<double>& measured, const std::vector<double>& real)
{
    if (measured.size() != real.size()) RODGAUGE_THROW("Uncompatible data colls, sizes differ");
    std::vector<Vector> data;
    data.reserve(measured.size());
    for (size_t i = 0; i < measured.size(); ++i) {
        if (measured[i] < 0.0 || real[i] < 0.0) RODGAUGE_THROW("Invalid distance, should be >= 0");
        // A zero is accepted only when both lengths are zero, so a non-zero real length is never
        // divided by zero in computeEstimation.
        if ((measured[i] == 0.0) != (real[i] == 0.0))
            RODGAUGE_THROW("Invalid distance, non null distance compared with null one");
        Vector d(2);
        d[0] = measured[i];
        d[1] = real[i];
        data.push_back(d);
    }
    setDataColl(data);
}

double LScaleDist::getScale() const
{
    return getEstimParams()[0];
}

bool LScaleDist::computeEstimation(const std::vector<Vector>& data)
{
    if (data.empty()) RODGAUGE_THROW("Empty dataColl, can't proceed estimation");
    double sum = 0.0;
    // Mean of the ratios, not a least squares fit: pairs (2, 4) and (4, 10) give (2 + 2.5) / 2 =
    // 2.25. A pair of zeros counts as ratio 1, which avoids 0 / 0.
    for (const Vector& d : data) sum += d[0] == 0.0 ? 1.0 : d[1] / d[0];
    _vEstimParams[0] = sum / static_cast<double>(data.size());
    return true;
}

// Fills residuals in place, so it needs one slot per datum beforehand. For the pair (4, 10) and s
// = 2.25 the residual is 10 - 9 = 1, in real length units.
void LScaleDist::computeResiduals(const Vector& params, Vector& residuals) const
{
    const double s = params[0];
    if (s < 0.0) RODGAUGE_THROW("Invalid scale, should be >= 0");
    const std::vector<Vector>& data = getDataColl();
    for (size_t i = 0; i < data.size(); ++i)
        residuals[static_cast<unsigned int>(i)] = data[i][1] - s * data[i][0];
}

}  // namespace sbc
