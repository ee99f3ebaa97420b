#pragma once

#include <vector>

#include "library/processing/math/CostFun.h"
#include "library/processing/math/Estimator.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/NLEstimator.h"
#include "library/processing/math/Vector.h"

namespace vis {

// Hand-eye calibration: the fixed transform X with A_k X = X B_k for pairs of
// simultaneous relative motions (A_k, B_k) of two rigidly joined frames.
// Datum (12 values): rotation vector of A_k, translation of A_k, rotation
// vector of B_k, translation of B_k. Parameters (6): rotation vector of X,
// translation of X. Residual of a datum: |a - R_X b|, a and b the rotation
// vectors (the rotation part of the equation only).

// Linear estimate: the rotation from the Cayley form of a = R_X b, the
// translation from (R_A - I) t_X = R_X t_B - t_A, both in least squares.
// Rank-deficient systems (fewer than two distinct rotation axes) fail the
// estimation. At least 2 data.
class LHandEyeCali : public Estimator {
public:
    LHandEyeCali();
    ~LHandEyeCali() override;

    // Datum k from motionsA[k] and motionsB[k]; both of the same length.
    void setMatrixTHColls(const std::vector<MatrixTH>& motionsA,
                          const std::vector<MatrixTH>& motionsB);
    const MatrixTH& getEstimMatrixTH() const;

protected:
    bool computeEstimation(const std::vector<Vector>& data) override;
    void computeResiduals(const Vector& params, Vector& residuals) const override;

    // x = tan(theta / 2) axis of R_X solves (a + b) x x = b - a for every
    // datum (all three rows of the cross-product matrix); rotVec receives
    // theta axis. False when the system has rank below 3.
    bool computeVecR(const std::vector<Vector>& data, Vector& rotVec) const;
    // Translation of X for the rotation rotVec; false on rank below 3.
    bool computeVecPos(const std::vector<Vector>& data, const Vector& rotVec, Vector& pos) const;

private:
    MatrixTH _mX;
};

// Least-squares cost of the hand-eye equation over the 6 parameters: per
// datum a - R_X b (3 values) and (R_A - I) t_X - R_X t_B + t_A (3 values).
// Numeric Jacobian.
class CFHandEyeCali : public CostFun {
public:
    CFHandEyeCali();
    ~CFHandEyeCali() override;

    // Copies the data; 6 equations per datum, 6 variables.
    void setDataColl(const std::vector<Vector>& data);

protected:
    void computeFunValue(const Vector& x) override;

private:
    std::vector<Vector> _dataColl;
};

// Non-linear refinement of X by Levenberg-Marquardt on CFHandEyeCali, from
// setInitParams (same layout as the linear estimate's parameters).
class NLHandEyeCali : public NLEstimator {
public:
    NLHandEyeCali();
    ~NLHandEyeCali() override;

    void setMatrixTHColls(const std::vector<MatrixTH>& motionsA,
                          const std::vector<MatrixTH>& motionsB);
    const MatrixTH& getEstimMatrixTH() const;

protected:
    void computeResiduals(const Vector& params, Vector& residuals) const override;
    bool postProcessing(const std::vector<Vector>& data) override;
    void initCostFun(const std::vector<Vector>& data) override;

private:
    CFHandEyeCali* _pCostFun;  // owned by the base
    MatrixTH _mX;
};

}  // namespace vis
