#include "targets/detection/SPTanhCtrl.h"

#include "library/processing/math/LMMinPack.h"
#include "targets/detection/CFTanhModel.h"
#include "targets/detection/SpotKitError.h"

namespace tgt {

SPTanhCtrl::SPTanhCtrl() : _model(new CFTanhModel)
{
    _costFun.reset(_model);
}

SPTanhCtrl::~SPTanhCtrl() = default;

void SPTanhCtrl::initCtrl(IOpImg* blur)
{
    SubPixelCtrl::initCtrl(blur);
    _model->setImage(getBlurringImg());
}

void SPTanhCtrl::setAnalysisWindows(int x0, int y0, int x1, int y1)
{
    checkAnalysisWindows(x0, y0, x1, y1, __FILE__);
    _wx0 = x0;
    _wy0 = y0;
    _wx1 = x1;
    _wy1 = y1;
    _model->setAnalysisWindows(x0, y0, x1, y1);
    _solver->setCostFun(_model);
}

void SPTanhCtrl::translateParameters(Vector& params, double dx, double dy)
{
    if (params.size() != 8) SPOTKIT_THROW("Wrong number of parameters");
    params[2] -= dx;
    params[3] -= dy;
}

}  // namespace tgt
