#pragma once

#include <memory>
#include <vector>

#include "library/processing/math/Estimator.h"

class SVDSolver;

// Point that stays fixed under a set of rigid transformations. Datum: six
// values, three Euler angles (R) then the translation t, mapping a point x of
// the absolute frame to R x + t in the object frame. Parameters: a (0..2), the
// point in the absolute frame, and b (3..5), the same point in the object
// frame, R_i a + t_i = b. Covariance: the 6 x 6 one of the SVD solve.
// Minimal sample: 3 transformations.
class InvariantPointEstimator : public Estimator {
public:
    InvariantPointEstimator();
    ~InvariantPointEstimator() override;
    InvariantPointEstimator(const InvariantPointEstimator&) = delete;
    InvariantPointEstimator& operator=(const InvariantPointEstimator&) = delete;

    // Every datum must hold 6 values.
    void setDataColl(const std::vector<Vector>& data) override;

protected:
    // False (parameters kept) when the system is not of rank 6.
    bool computeEstimation(const std::vector<Vector>& data) override;
    // r_i = |R_i a + t_i - b|; r is resized to the number of data.
    void computeResiduals(const Vector& params, Vector& residuals) const override;

private:
    std::unique_ptr<SVDSolver> _pSolver;
};
