#pragma once

#include <vector>

#include "library/processing/math/Buckets.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/NLEstimator.h"
#include "library/processing/math/Vector.h"

class MatrixTH;

namespace vis {

class CFMFundamental;

// Non-linear refinement of the fundamental matrix: Levenberg-Marquardt on the
// symmetric epipolar distances of the normalised data, over all 9 entries of
// F (no rank constraint while iterating). Start from setInitParams (pixel-
// space F row by row). 9 parameters, at least 8 data; residuals as for
// LMFundamental.
class NLMFundamental : public NLEstimator {
public:
    NLMFundamental();
    ~NLMFundamental() override;

    void setObsColl(const std::vector<Vector>& points0, const std::vector<Vector>& points1);
    // Pixel-space start; each estimation normalises it afresh.
    void setInitParams(const Vector& initParams);
    const Matrix& getMatFund() const;
    bool getRigidTx(const Vector& camParams0, const Vector& camParams1, MatrixTH& rigidTx) const;

protected:
    void computeDataRandomSample(std::vector<Vector>& sample) const override;
    void computeResiduals(const Vector& params, Vector& residuals) const override;
    bool preProcessing(const std::vector<Vector>& data) override;
    bool postProcessing(const std::vector<Vector>& data) override;
    void initCostFun(const std::vector<Vector>& data) override;

private:
    CFMFundamental* _pCostFun;  // owned by the base
    Matrix _mMatFund;
    Buckets _buckets;
    Vector _vCenter;
    Vector _vScale;
    std::vector<Vector> _pixelData;
    Vector _vPixelInitParams;
};

}  // namespace vis
