/*
 * Fits the eight matching parameters while keeping the fixed ones away from the solver.
 * preProcessing splits the start values by the cost function's flags, the solver works on the
 * estimated part, and postProcessing merges both parts back into _params. setPattern supplies the
 * solver's cost function, and initCtrl the image it reads.
 */
#include "targets/detection/SPAlsmCtrl.h"

#include <cmath>

#include "library/processing/math/LMMinPack.h"
#include "targets/detection/CFAlsm.h"
#include "targets/detection/SpotKitError.h"

namespace tgt {

SPAlsmCtrl::SPAlsmCtrl() : _model(new CFAlsm)
{
    _costFun.reset(_model);
}

SPAlsmCtrl::~SPAlsmCtrl() = default;

void SPAlsmCtrl::setPattern(IKernel* pattern)
{
    checkAlsmPattern(pattern, __FILE__);
    _pattern = pattern;
    _model->setPattern(pattern);
    _solver->setCostFun(_model);
    _state = 0;
}

void SPAlsmCtrl::initCtrl(IOpImg* blur)
{
    SubPixelCtrl::initCtrl(blur);
    _model->setImage(getBlurringImg());
}

void SPAlsmCtrl::translateParameters(Vector& params, double dx, double dy)
{
    if (params.size() != 8) SPOTKIT_THROW("Wrong number of parameters");
    params[0] -= dx;
    params[3] -= dy;
}

bool SPAlsmCtrl::preProcessing(const Vector& initial)
{
    const unsigned int n = _model->getNbVariables();
    Vector estimated(n), fixed(8 - n);
    unsigned int e = 0, f = 0;
    // With parameters 1 and 2 fixed, n is 6: estimated takes 0 and 3 to 7, fixed takes 1 and 2.
    for (unsigned int i = 0; i < 8; ++i) {
        if (_model->getEstimFlag(i))
            estimated[e++] = initial[i];
        else
            fixed[f++] = initial[i];
    }
    _solver->setInitVecSol(estimated);
    _model->setFixedParams(fixed);
    return true;
}

bool SPAlsmCtrl::postProcessing()
{
    const Vector& solution = _solver->getVecSol();
    const Vector& fixed = _model->getFixedParams();
    Vector all(8);
    // Walks the flags in the order of preProcessing, so they must not change between the two
    // calls.
    unsigned int e = 0, f = 0;
    for (unsigned int i = 0; i < 8; ++i) all[i] = _model->getEstimFlag(i) ? solution[e++] : fixed[f++];
    // Returning false here or below leaves _params unchanged.
    for (unsigned int i = 0; i < 8; ++i)
        if (!std::isfinite(all[i])) return false;
    if (!std::isfinite(_solver->getRMSAfter())) return false;
    _params->initVector(all);
    return true;
}

Matrix SPAlsmCtrl::getNormalizedCov() const
{
    checkEstimated();
    Matrix all(8, 8);
    _model->getAllParamsCov(_solver->getCov(), all);
    // Covariances scale with the square: 0.5 multiplies the matrix by 0.25.
    const double s = _solver->getSEUWAfter();
    all *= s * s;
    return all;
}

double SPAlsmCtrl::getNormalizedCov(unsigned int i, unsigned int j) const
{
    // Builds the whole matrix for one entry; fetch it once to read several.
    return getNormalizedCov().at(static_cast<int>(i), static_cast<int>(j));
}

}  // namespace tgt
