#pragma once

#include <vector>

#include "library/processing/math/Estimator.h"
#include "library/processing/math/Vector.h"

// Robust driver of an Estimator (not owned): runs it on random minimal
// samples of its data, flags outliers (filterData of the derived driver) and
// estimates again on the inliers; the estimator's own collection stays the
// full data. Results are readable only after a successful robustEstimation;
// every setter clears that state. The estimator's collection must stay
// unchanged between robustEstimation and the readers, which index it.
class RobustCtrl {
public:
    RobustCtrl();
    virtual ~RobustCtrl();

    void setEstimator(Estimator* estimator);
    // Expected fraction of outliers, in ]0, 1].
    virtual void setOutliersRatio(double ratio);
    double getOutliersRatio() const { return _dOutliersRatio; }
    // Wanted probability of at least one outlier-free sample, in [0, 1 - 2^-52].
    void setSuccessRatio(double ratio);
    double getSuccessRatio() const { return _dSuccessRatio; }

    bool robustEstimation();

    const Vector& getEstimParams() const;
    // sqrt(sum of the inliers' squared residuals / number of inliers).
    double getInlierRms() const;
    unsigned int getNbOutliers() const;
    bool isOutlier(unsigned int i) const;
    // The data not flagged as outliers, in collection order.
    void getInlierColl(std::vector<Vector>& out) const;

protected:
    // Sets _outlierFlags (true = outlier); false when the filtering failed.
    virtual bool filterData() = 0;

    // Samples needed for the success ratio at this outlier ratio:
    // trunc(ln(1 - p) / ln(1 - (1 - e)^s)), s the minimal sample size.
    unsigned int computeNbSamples(double outliersRatio) const;
    // Estimates one random minimal sample and, on success, the residuals of
    // all data against it (residuals holds one value per datum); zeros and
    // false when the sample's estimation fails.
    bool randSampleEstim(Vector& residuals);
    void computeInlierRms();
    void checkDone() const;

    Estimator* _pEstimator = nullptr;
    bool _bDone = false;
    double _dOutliersRatio = 0.4;
    std::vector<bool> _outlierFlags;
    Vector _vEstimParams;
    double _dSuccessRatio = 0.99;
    double _dInlierRms = 0.0;
};
