#pragma once

#include <memory>

#include "targets/detection/SubPixelDetector.h"

class IDBlurImg;

namespace tgt {

class SPGaussCtrl;

// Gaussian spot fit on the recursively smoothed image (IDBlurImg, alpha = the
// blurring factor, 1.2 by default; blur margin trunc(6.714 / factor)).
// Parameters (background, amplitude, centre x, centre y, sigma x, sigma y,
// rho), pixels and grey levels.
class GaussSPD : public SubPixelDetector {
public:
    GaussSPD();
    ~GaussSPD() override;

    void setBlurringFactor(double factor) override;
    bool detect() override;
    void getSubPixelPos(double& x, double& y) override;
    double getGreyLevelRMS() override;
    const Matrix& getCenterCov() override;

protected:
    void computeBlurMargin() override;
    void computeInitialParams() override;
    int windowBorder(int extraBorder) const override;

private:
    Sequence sequence() const;

    std::unique_ptr<IDBlurImg> _blur;
    IImage* _blurred = nullptr;
    const int _extraBorder = 2;
    SPGaussCtrl* _gaussCtrl;  // owned by the base
};

}  // namespace tgt
