#pragma once

#include "library/processing/math/RobustCtrl.h"

// RANSAC: a datum is an inlier of a sample's estimate when the absolute value
// of its residual is below the outliers threshold; the sample with the most
// inliers wins, and the search stops once the inliers reach the support
// threshold (0: all data). With the outlier ratio at 1 (the default) the
// number of samples is not bounded in advance: the first sample with inliers
// sets it from its own outlier fraction, and until then at most
// kMaxUnboundedSamples samples are drawn. That configuration needs a positive
// outliers threshold.
class Ransac : public RobustCtrl {
public:
    static constexpr unsigned int kMaxUnboundedSamples = 10000;

    Ransac();
    ~Ransac() override;

    // t >= 0.
    void setOutliersThreshold(double threshold);
    void setSupportThreshold(unsigned int support);
    unsigned int getSupportThreshold() const { return _nSupportThreshold; }

protected:
    bool filterData() override;

private:
    double _dOutliersThreshold = 0.0;
    unsigned int _nSupportThreshold = 0;
};
