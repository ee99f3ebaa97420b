#include "targets/detection/SPTanhDistCtrl.h"

#include "library/processing/math/LMMinPack.h"
#include "targets/detection/CFTanhEllispeModel.h"
#include "targets/detection/SpotKitError.h"

namespace tgt {

SPTanhDistCtrl::SPTanhDistCtrl() : _model(new CFTanhEllispeModel)
{
    _costFun.reset(_model);
}

SPTanhDistCtrl::~SPTanhDistCtrl() = default;

void SPTanhDistCtrl::initCtrl(IOpImg* blur)
{
    SubPixelCtrl::initCtrl(blur);
    _model->setImage(getBlurringImg());
}

void SPTanhDistCtrl::setAnalysisWindows(int x0, int y0, int x1, int y1)
{
    checkAnalysisWindows(x0, y0, x1, y1, __FILE__);
    _wx0 = x0;
    _wy0 = y0;
    _wx1 = x1;
    _wy1 = y1;
    _model->setAnalysisWindows(x0, y0, x1, y1);
    _solver->setCostFun(_model);
}

void SPTanhDistCtrl::translateParameters(Vector& params, double dx, double dy)
{
    if (params.size() != 8) SPOTKIT_THROW("Wrong number of parameters");
    params[3] -= dx;
    params[4] -= dy;
}

}  // namespace tgt
