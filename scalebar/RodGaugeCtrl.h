#pragma once

#include <memory>
#include <string>
#include <vector>

#include "library/processing/math/Matrix.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "scalebar/RodGaugeUtils.h"

class LMMinPack;

namespace vis {
class LMFundamental;
class NLMFundamental;
}  // namespace vis

namespace sbc {

class CFRodGauge;

// Estimates the rigid transform from camera 0 to camera 1 (metric
// translation) and, on request, both optical centres from the scale-bar
// observations of many poses: robust fundamental matrix, its non-linear
// refinement, the scale from the bars' known lengths, and a final
// minimisation. Statuses of the observations change along the way.
class RodGaugeCtrl {
public:
    enum ResultFlag {
        NotEstimated = 0,
        RobustFMFailed = 1,
        NonLinearFMFailed = 2,
        TxNormFailed = 3,
        NonLinearTxFailed = 4,
        EstimSucceeded = 5,
    };

    RodGaugeCtrl();
    // Takes over every owned part of other, which is then only fit to be
    // destroyed.
    RodGaugeCtrl(RodGaugeCtrl&& other) noexcept;
    RodGaugeCtrl(const RodGaugeCtrl&) = delete;
    RodGaugeCtrl& operator=(const RodGaugeCtrl&) = delete;
    RodGaugeCtrl& operator=(RodGaugeCtrl&&) = delete;
    ~RodGaugeCtrl();

    void setCamParams(const Vector& cam0, const Vector& cam1);
    void setBoolEstimOpticalCenters(bool estimate) { _estimOpticalCenters = estimate; }
    bool getBoolEstimOpticalCenters() const { return _estimOpticalCenters; }

    void addScaleBarObs(const boost::shared_ptr<ScaleBarObs>& obs);
    ScaleBarObsColl& getScaleBarObsColl() const { return *_obs; }
    void clearObs(const std::string& scaleBarId);
    void clearAllObs();
    // Also resets the results, estimators, solver and cost function.
    void clearAll();

    bool estimRigidTx();
    ResultFlag getResultFlag() const { return _resultFlag; }

    const MatrixTH& getEstimRigidTx() const;
    const Vector& getEstimCamParams0() const;
    const Vector& getEstimCamParams1() const;
    const Matrix& getCovMatrix() const;
    double getGlobalNonLinearSeuw() const;
    double getEpipolarRMSBefore() const;
    double getEpipolarRMSAfter() const;
    double getMetricRMSBefore() const;
    double getMetricRMSAfter() const;
    const Vector& getEpipolarResidualsAfter() const { return *_epiAfter; }
    const Vector& getMetricResidualsAfter() const { return *_metricAfter; }
    unsigned int getNbMetricEquations() const;
    unsigned int getNbEpipolarEquations() const;

    CFRodGauge& getCostFun() { return *_costFun; }
    const CFRodGauge& getCostFun() const { return *_costFun; }

protected:
    bool computeRobustMFundamental();
    bool computeNonLinearMFundamental();
    bool computeTxNorm();
    bool nonLinearSolve();
    void getEpipolarObsColl(std::vector<Vector>& list0, std::vector<Vector>& list1) const;

private:
    void resetParts();
    void checkEstimated() const;

    std::unique_ptr<Vector> _cam0;
    std::unique_ptr<Vector> _cam1;
    std::unique_ptr<ScaleBarObsColl> _obs;
    bool _estimOpticalCenters = false;
    std::unique_ptr<MatrixTH> _rigidTx;
    std::unique_ptr<Matrix> _cov;
    std::unique_ptr<vis::LMFundamental> _lmFund;
    std::unique_ptr<vis::NLMFundamental> _nlmFund;
    std::unique_ptr<LMMinPack> _solver;
    std::unique_ptr<CFRodGauge> _costFun;
    std::unique_ptr<Vector> _epiBefore;
    std::unique_ptr<Vector> _epiAfter;
    std::unique_ptr<Vector> _metricBefore;
    std::unique_ptr<Vector> _metricAfter;
    double _seuw = 0.0;
    bool _camParamsSet = false;
    ResultFlag _resultFlag = NotEstimated;
};

}  // namespace sbc
