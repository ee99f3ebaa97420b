#pragma once

#include <memory>

#include "targets/detection/SubPixelDetector.h"

class ICBlurImg;

namespace tgt {

class SPTanhDistCtrl;

// Fit of the tanh-of-distance elliptical model (CFTanhEllispeModel) on the Gaussian-smoothed image (ICBlurImg, sigma = the blurring factor, 0.01 by default; blur margin trunc(3 sigma + 1)). Parameters (background, amplitude, sharpness, centre x, centre y, angle, a, b).
class TanhDistSPD : public SubPixelDetector {
public:
    TanhDistSPD();
    ~TanhDistSPD() override;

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
    const int _extraBorder = 0;
    SPTanhDistCtrl* _tanhCtrl;  // owned by the base
};

}  // namespace tgt
