#pragma once

#include "targets/detection/ModelSPD.h"

class ICBlurImg;

namespace tgt {

class SPTanhCtrl;

// Fit of the tanh-edged elliptical model (CFTanhModel) on the Gaussian-smoothed image (ICBlurImg,
// sigma = the blurring factor, 2.0 by default; blur margin trunc(3 sigma + 1)). Parameters
// (background, amplitude, centre x, centre y, scale x, scale y, rho, sharpness).
class TanhSPD : public ModelSPD<SPTanhCtrl, ICBlurImg> {
public:
    TanhSPD();
    ~TanhSPD() override;

protected:
    void computeInitialParams() override;
};

}  // namespace tgt
