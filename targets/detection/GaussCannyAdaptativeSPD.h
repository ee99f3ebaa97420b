#pragma once

#include "targets/detection/ModelSPD.h"

class ICBlurImg;

namespace tgt {

class SPGaussCtrl;

// Gaussian spot fit on the Gaussian-smoothed image (ICBlurImg, sigma = the
// blurring factor in pixels, 1.0 by default; blur margin trunc(3 sigma + 1)).
// While the adaptive flag is set (the default), every detect first sets sigma
// to (size x + size y) / (2 size ratio), kept within the sigma limits.
class GaussCannyAdaptativeSPD : public ModelSPD<SPGaussCtrl, ICBlurImg> {
public:
    GaussCannyAdaptativeSPD();
    ~GaussCannyAdaptativeSPD() override;

    // A negative factor is refused, also when on; off sets the factor.
    void useAdaptativeSigma(bool on, double blurringFactor);
    bool isAdaptativeSigmaOn() const { return _adaptive; }
    // Limits >= 0 with down <= up, and a ratio other than 0.
    void setSigmaLimits(double dDownLimit, double dUpLimit, unsigned int sizeRatio);
    void getSigmaLimits(double& dDownLimit, double& dUpLimit, unsigned int& sizeRatio) const;

protected:
    void computeInitialParams() override;
    bool adaptToWindow() override;
    int windowBorder(int extraBorder) const override;

private:
    bool _adaptive = true;
    double _downLimit = 0.8;
    double _upLimit = 6.0;
    unsigned int _sizeRatio = 5;
};

}  // namespace tgt
