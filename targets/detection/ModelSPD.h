#pragma once

#include <initializer_list>
#include <memory>

#include "targets/detection/SubPixelDetector.h"

namespace tgt {

// What the Gauss, Gauss-Canny, tanh and tanh-distance detectors do alike:
// they own a blur operator and a model controller, run the detection
// sequence and read its accessors. The blur operator sets the blurring
// factor's meaning and the blur margin: ICBlurImg takes it as sigma with a
// margin trunc(3 sigma + 1), IDBlurImg as alpha with trunc(6.714 / alpha).
// Instantiated for those four detectors only (ModelSPD.cpp).
template <class Ctrl, class Blur>
class ModelSPD : public SubPixelDetector {
public:
    ~ModelSPD() override;

    void setBlurringFactor(double factor) override;
    bool detect() override;
    void getSubPixelPos(double& x, double& y) override;
    double getGreyLevelRMS() override;
    const Matrix& getCenterCov() override;

protected:
    // Creates the blur operator and the controller (solver limited to 30
    // iterations) and parameter vectors of nbParams values, then sets the
    // blurring factor; sequence.file names the detector's unit in errors.
    ModelSPD(const Sequence& sequence, unsigned int nbParams, double blurringFactor);

    void computeBlurMargin() override;
    // The initial parameters: background and amplitude (0 and 1) from the
    // extreme levels of the blurred region by the target colour, then the
    // model's own values from 2 on.
    void setInitialParams(std::initializer_list<double> modelValues);

    std::unique_ptr<Blur> _blur;
    IImage* _blurred = nullptr;
    Ctrl* _modelCtrl;  // owned by the base
    const Sequence _sequence;
};

}  // namespace tgt
