#include "targets/detection/SPGaussCtrl.h"

#include "library/processing/math/LMMinPack.h"
#include "targets/detection/CFGaussModel.h"
#include "targets/detection/SpotKitError.h"

namespace tgt {

SPGaussCtrl::SPGaussCtrl() : _model(new CFGaussModel)
{
    _costFun.reset(_model);
}

SPGaussCtrl::~SPGaussCtrl() = default;

void SPGaussCtrl::initCtrl(IOpImg* blur)
{
    SubPixelCtrl::initCtrl(blur);
    _model->setImage(getBlurringImg());
}

void SPGaussCtrl::setAnalysisWindows(int x0, int y0, int x1, int y1)
{
    checkAnalysisWindows(x0, y0, x1, y1, __FILE__);
    _wx0 = x0;
    _wy0 = y0;
    _wx1 = x1;
    _wy1 = y1;
    _model->setAnalysisWindows(x0, y0, x1, y1);
    _solver->setCostFun(_model);
}

void SPGaussCtrl::translateParameters(Vector& params, double dx, double dy)
{
    if (params.size() != 7) SPOTKIT_THROW("Wrong number of parameters");
    params[2] -= dx;
    params[3] -= dy;
}

}  // namespace tgt
