#pragma once

#include <memory>

#include "targets/detection/SubPixelDetector.h"

class ICBlurImg;

namespace tgt {

class SPTanhCtrl;

// Fit of the tanh-edged elliptical model (CFTanhModel) on the Gaussian-smoothed image (ICBlurImg, sigma = the blurring factor, 2.0 by default; blur margin trunc(3 sigma + 1)). Parameters (background, amplitude, centre x, centre y, scale x, scale y, rho, sharpness).
class TanhSPD : public SubPixelDetector {
public:
    TanhSPD();
    ~TanhSPD() override;

    void setBlurringFactor(double factor) override;
    bool detect() override;
    void getSubPixelPos(double& x, double& y) override;
    double getGreyLevelRMS() override;
    const Matrix& getCenterCov() override;

protected:
    void computeBlurMargin() override;
    void computeInitialParams() override;

private:
    Sequence sequence() const;

    std::unique_ptr<ICBlurImg> _blur;
    IImage* _blurred = nullptr;
    const int _extraBorder = 2;
    SPTanhCtrl* _tanhCtrl;  // owned by the base
};

}  // namespace tgt
