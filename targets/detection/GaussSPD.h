#pragma once

#include "targets/detection/ModelSPD.h"

class IDBlurImg;

namespace tgt {

class SPGaussCtrl;

// Gaussian spot fit on the recursively smoothed image (IDBlurImg, alpha = the
// blurring factor, 1.2 by default; blur margin trunc(6.714 / factor)).
// Parameters (background, amplitude, centre x, centre y, sigma x, sigma y,
// rho), pixels and grey levels.
class GaussSPD : public ModelSPD<SPGaussCtrl, IDBlurImg> {
public:
    GaussSPD();
    ~GaussSPD() override;

protected:
    void computeInitialParams() override;
    int windowBorder(int extraBorder) const override;
};

}  // namespace tgt
