#pragma once

#include <memory>

#include "targets/detection/SubPixelDetector.h"

class IDBlurImg;
class IKernel;

namespace tgt {

class SPAlsmCtrl;

// Least-squares matching of a pattern (the ideal target, an odd Float kernel)
// onto the smoothed image (IDBlurImg, alpha = the blurring factor, 3.0 by
// default) with an affine geometric and a linear radiometric transformation.
// Parameters (a0 = centre x, a1, a2 (held at 0), b0 = centre y, b1, b2,
// grey offset, grey gain): x = a0 + a1 u + a2 v, y = b0 + b1 u + b2 v for the
// pattern offsets (u, v) from its centre.
class AlsmSPD : public SubPixelDetector {
public:
    AlsmSPD();
    ~AlsmSPD() override;

    // The pattern (borrowed), its target radius in pattern pixels and its
    // background and target grey levels. A refused pattern changes nothing.
    void setPattern(IKernel* pattern, double radius, double background, double target);

    void setBlurringFactor(double factor) override;
    bool detect() override;
    void getSubPixelPos(double& x, double& y) override;
    double getGreyLevelRMS() override;
    const Matrix& getCenterCov() override;

protected:
    void computeBlurMargin() override;
    void computeInitialParams() override;

private:
    std::unique_ptr<IDBlurImg> _blur;
    IKernel* _pattern = nullptr;
    double _radius = 0.0;
    double _background = 0.0;
    double _target = 0.0;
    SPAlsmCtrl* _alsmCtrl;  // owned by the base
    bool _uniformWindow = false;
};

}  // namespace tgt
