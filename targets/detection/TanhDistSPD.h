#pragma once

#include "targets/detection/ModelSPD.h"

class ICBlurImg;

namespace tgt {

class SPTanhDistCtrl;

// Fit of the tanh-of-distance elliptical model (CFTanhEllispeModel) on the Gaussian-smoothed image
// (ICBlurImg, sigma = the blurring factor, 0.01 by default; blur margin trunc(3 sigma + 1)).
// Parameters (background, amplitude, sharpness, centre x, centre y, angle, a, b).
class TanhDistSPD : public ModelSPD<SPTanhDistCtrl, ICBlurImg> {
public:
    TanhDistSPD();
    ~TanhDistSPD() override;

protected:
    void computeInitialParams() override;
};

}  // namespace tgt
