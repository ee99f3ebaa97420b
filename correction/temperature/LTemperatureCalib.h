#pragma once

#include <vector>

#include "library/processing/math/Buckets.h"
#include "library/processing/math/Estimator.h"
#include "library/processing/math/SVDSolver.h"

namespace ttool {

// Linear fit of the image-position drift law of one camera to drift samples
// (dT, u, v, dU, dV) (degrees, pixels):
//   dU = dT (P0 + P1 dT + P2 u + P3 v),  dV = dT (P4 + P5 dT + P6 u + P7 v).
// U and V are solved separately by SVD; both must have rank 4. Random
// samples of 4 are drawn from different cells of a 5-dimensional grid.
class LTemperatureCalib : public Estimator {
public:
    LTemperatureCalib();
    ~LTemperatureCalib() override;

    // Every sample holds 5 values, else "Invalid temperature data vector size".
    void setDataColl(const std::vector<Vector>& data) override;

    // rU (rV) of every stored sample; residuals already sized to the samples.
    void getResidualsU(const Vector& params, Vector& residuals) const;
    void getResidualsV(const Vector& params, Vector& residuals) const;

protected:
    bool computeEstimation(const std::vector<Vector>& data) override;
    void computeDataRandomSample(std::vector<Vector>& sample) const override;
    // sqrt(rU^2 + rV^2) of every stored sample.
    void computeResiduals(const Vector& params, Vector& residuals) const override;
    void computeResiduals(const Vector& params, Vector& residuals, bool forU) const;

private:
    void checkResidualArgs(const Vector& params, const Vector& residuals) const;

    SVDSolver _solverU;
    SVDSolver _solverV;
    Buckets _buckets;
};

}  // namespace ttool
