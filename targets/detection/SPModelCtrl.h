#pragma once

#include "targets/detection/SubPixelCtrl.h"

namespace tgt {

// What the controllers of the grey-level models (CFGaussModel, CFTanhModel,
// CFTanhEllispeModel) do alike: the model is the cost function, reads the
// blurred region and fits an analysis window of it. Instantiated for those
// three models only (SPModelCtrl.cpp).
template <class Model>
class SPModelCtrl : public SubPixelCtrl {
public:
    // The base initCtrl, then the cost function reads the blurred region.
    void initCtrl(IOpImg* blur) override;
    // Residuals from [x0, x1) x [y0, y1) of the blurred region only; the
    // solver gets the cost function.
    void setAnalysisWindows(int x0, int y0, int x1, int y1);

protected:
    // The model's number of parameters and the index of its centre x (centre
    // y follows); file: the source unit that errors name.
    SPModelCtrl(unsigned int nbParams, unsigned int centreX, const char* file);

    void translateParameters(Vector& params, double dx, double dy) override;

private:
    Model* _model;  // owned by the base
    const unsigned int _nbParams, _centreX;
    const char* _file;
};

}  // namespace tgt
