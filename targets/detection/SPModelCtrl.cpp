/*
 * Connects a grey-level model to the solver through the blurred region. initCtrl gives the model
 * its image, setAnalysisWindows then restricts it to a window and passes it to the solver, and
 * translateParameters moves the centre in a parameter vector to another origin.
 */
#include "targets/detection/SPModelCtrl.h"

#include "library/processing/math/LMMinPack.h"
#include "library/processing/math/Vector.h"
#include "targets/detection/CFGaussModel.h"
#include "targets/detection/CFTanhEllispeModel.h"
#include "targets/detection/CFTanhModel.h"
#include "targets/detection/SpotKitError.h"

namespace tgt {

template <class Model>
SPModelCtrl<Model>::SPModelCtrl(unsigned int nbParams, unsigned int centreX, const char* file)
    : _model(new Model), _nbParams(nbParams), _centreX(centreX), _file(file)
{
    _costFun.reset(_model);
}

template <class Model>
void SPModelCtrl<Model>::initCtrl(IOpImg* blur)
{
    SubPixelCtrl::initCtrl(blur);
    _model->setImage(getBlurringImg());
}

template <class Model>
void SPModelCtrl<Model>::setAnalysisWindows(int x0, int y0, int x1, int y1)
{
    checkAnalysisWindows(x0, y0, x1, y1, _file);
    _model->setAnalysisWindows(x0, y0, x1, y1);
    _solver->setCostFun(_model);
}

template <class Model>
void SPModelCtrl<Model>::translateParameters(Vector& params, double dx, double dy)
{
    if (params.size() != _nbParams)
        throw SpotKitError(__LINE__, _file, "Wrong number of parameters", &g_spotKitLogger, 40000);
    // With dx 10 and dy 5, a centre at (12, 9) becomes (2, 4).
    params[_centreX] -= dx;
    params[_centreX + 1] -= dy;
}

template class SPModelCtrl<CFGaussModel>;
template class SPModelCtrl<CFTanhModel>;
template class SPModelCtrl<CFTanhEllispeModel>;

}  // namespace tgt
