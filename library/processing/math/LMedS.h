#pragma once

#include "library/processing/math/RobustCtrl.h"

// Least median of squares: keeps the sample whose squared residuals over all
// data have the smallest median, and flags as outliers the data whose squared
// residual reaches (2.5 sigma)^2, sigma = 1.4826 (1 + 5 / (n - s)) sqrt(median).
// Outlier ratio 0.4 by default, below 0.5.
class LMedS : public RobustCtrl {
public:
    LMedS();
    ~LMedS() override;

    // In ]0, 0.5[.
    void setOutliersRatio(double ratio) override;
    // Squared-residual threshold of the last run.
    double getOutliersThreshold() const;

protected:
    bool filterData() override;
    // Flag k = not (squaredResiduals[k] < threshold).
    void setOutlierFlags(const Vector& squaredResiduals);

private:
    double _dOutliersThreshold = 0.0;
};
