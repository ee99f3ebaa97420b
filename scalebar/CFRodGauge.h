#pragma once

#include <vector>

#include "library/processing/math/Estimator.h"
#include "library/processing/math/WeightedCostFun.h"
#include "scalebar/RodGaugeUtils.h"

class Matrix;

namespace sbc {

// Cost of the final stereo minimisation over 10 parameters: Euler angles and
// translation from camera 0 to camera 1, then the optical centres of camera 0
// and camera 1. Residuals: 4 epipolar distances per inlier divided by the
// epipolar weight, then one length error per inlier divided by the metric
// weight. The observations are the caller's; they are recomputed at every
// evaluation.
class CFRodGauge : public WeightedCostFun {
public:
    CFRodGauge();
    ~CFRodGauge() override;

    // Both vectors of 10 values; the map must outlive the cost function.
    void init(const Vector& cam0, const Vector& cam1, ScaleBarObsColl* obs);
    // Both > 0.
    void setWeights(double epipolarWeight, double metricWeight);
    double getEpipolarWeight() const { return _epipolarWeight; }
    double getMetricWeight() const { return _metricWeight; }
    // After init: with false, the optical centres stay those given to init.
    void setBoolEstimOpticalCenters(bool estimate);

    // Raw residuals at the 10 parameters p.
    void getEpipolarResiduals(const Vector& p, Vector& out);
    void getMetricResiduals(const Vector& p, Vector& out);
    unsigned int getNbEpipolarEquation() const;
    unsigned int getNbMetricEquation() const;

    void computeFunValue(const Vector& params) override;

protected:
    void computeEpipolarResiduals(const Matrix& fund, const Matrix& fundT,
                                  const ScaleBarObsVect& obs, std::vector<double>& out);
    void computeMetricResiduals(const Vector& rigidTx, const ScaleBarObsVect& obs,
                                std::vector<double>& out);

private:
    void checkObs() const;
    void setOpticalCenters(const Vector& p);

    Vector _cam0;
    Vector _cam1;
    ScaleBarObsColl* _obs = nullptr;
    double _epipolarWeight = 0.025;
    double _metricWeight = 0.1;
};

// The scale s that turns measured lengths into real ones (real = s *
// measured), for a robust driver: one datum (measured, real) per pair.
class LScaleDist : public Estimator {
public:
    LScaleDist();
    ~LScaleDist() override;

    void setDistColl(const std::vector<double>& measured, const std::vector<double>& real);
    double getScale() const;

protected:
    bool computeEstimation(const std::vector<Vector>& data) override;
    void computeResiduals(const Vector& params, Vector& residuals) const override;
};

}  // namespace sbc
