#pragma once

#include "targets/detection/SubPixelCtrl.h"

namespace tgt {

class CFTanhEllispeModel;

// Controller of the tanh-distance model (8 parameters, centre at 3 and 4).
class SPTanhDistCtrl : public SubPixelCtrl {
public:
    SPTanhDistCtrl();
    ~SPTanhDistCtrl() override;

    // The base initCtrl, then the cost function reads the blurred region.
    void initCtrl(IOpImg* blur) override;
    // Residuals from [x0, x1) x [y0, y1) of the blurred region only; the
    // solver gets the cost function.
    void setAnalysisWindows(int x0, int y0, int x1, int y1);

protected:
    void translateParameters(Vector& params, double dx, double dy) override;

private:
    CFTanhEllispeModel* _model;  // owned by the base
    int _wx0 = -1, _wy0 = -1, _wx1 = -1, _wy1 = -1;
};

}  // namespace tgt
