/*
 * Runs one model fit on a region of an image, guarded by a small state machine. Setting the image
 * or region returns to state 0, initCtrl binds the blur operator to the region and moves to 1, and
 * estim needs 1 and leaves 2. The fit works in region coordinates, so estim shifts the initial
 * vector in and the result back out, while callers see source-image coordinates only. The result
 * getters check both the state and the success flag before they read the parameters or the solver.
 */
#include "targets/detection/SubPixelCtrl.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>

#include "library/processing/math/CostFun.h"
#include "library/processing/math/LMSmall.h"
#include "platform/pixops/IOpImg.h"
#include "targets/detection/SpotKitError.h"

namespace tgt {

SubPixelCtrl::SubPixelCtrl()
    : _solver(std::make_unique<LMSmall>()),
      _initParams(std::make_unique<Vector>()),
      _start(std::make_unique<Vector>()),
      _params(std::make_unique<Vector>())
{
}

SubPixelCtrl::~SubPixelCtrl() = default;

void SubPixelCtrl::setImage(IImage* image)
{
    if (image == nullptr) SPOTKIT_THROW("Bad pointer");
    _image = image;
    image->resetCheck();
    _x0 = 0;
    _y0 = 0;
    _x1 = image->getWidth();
    _y1 = image->getHeight();
    // Back to 0, because a blur operator bound earlier still describes the previous image and
    // region; estim throws until initCtrl runs again.
    _state = 0;
}

void SubPixelCtrl::setROI(int x0, int y0, int x1, int y1)
{
    if (_image == nullptr) SPOTKIT_THROW("Wrong initialization : image must be set");
    _image->resetCheck();
    // The far corner is exclusive: on an image 640 wide, x1 = 640 is accepted and 641 refused. All
    // checks come before the assignments, so a refused region leaves the old one in force.
    if (!(x0 < x1 && y0 < y1) || x0 < 0 || y0 < 0 || x1 > _image->getWidth() ||
        y1 > _image->getHeight())
        SPOTKIT_THROW("Invalid ROI");
    _x0 = x0;
    _y0 = y0;
    _x1 = x1;
    _y1 = y1;
    _state = 0;
}

void SubPixelCtrl::getROI(int& x0, int& y0, int& x1, int& y1) const
{
    x0 = _x0;
    y0 = _y0;
    x1 = _x1;
    y1 = _y1;
}

void SubPixelCtrl::initCtrl(IOpImg* blur)
{
    if (_image == nullptr) SPOTKIT_THROW("Wrong initialization : image must be set");
    if (!_costFun) SPOTKIT_THROW("Wrong initialization : cost fun");
    if (blur == nullptr) SPOTKIT_THROW("Bad pointer");
    blur->setDataType(IDataType::Float);
    blur->setParent(_image, 0);
    blur->setOffset(_x0, _y0);
    blur->setSize(_x1 - _x0, _y1 - _y0);
    blur->resetCheck();
    _blurImg = blur;
    _state = 1;
}

void SubPixelCtrl::setInitialParams(const Vector& params)
{
    // Kept untranslated, so the same vector still holds after the region moves; estim shifts a
    // copy.
    _initParams->initVector(params);
    _initSet = true;
}

bool SubPixelCtrl::estim()
{
    if (_state != 1) SPOTKIT_THROW("Call initCtrl() before use");
    if (!_initSet) SPOTKIT_THROW("Set initial solution before use");
    // Set before any step that can fail: each run, failed or not, uses up the initCtrl call, and
    // the getters keep refusing until _success is set at the end.
    _state = 2;
    _success = false;
    LOG4CPLUS_INFO(g_spotKitLogger, "Process model estimation ........................");

    Vector& initial = *_start;
    initial.initVector(*_initParams);
    // With the region starting at x0 = 100, an initial centre x of 112.5 becomes 12.5 for the
    // solver.
    translateParameters(initial, _x0, _y0);
    if (!preProcessing(initial)) {
        LOG4CPLUS_INFO(g_spotKitLogger, "!! Pre-processing failure");
        return false;
    }
    _solver->solve();
    const LMSolver::EndFlag flag = _solver->getEndFlag();
    if (!(flag == LMSolver::EndNormal || (flag == LMSolver::EndWarning && _warnEnd))) {
        LOG4CPLUS_INFO(g_spotKitLogger, "!! Estimation failure : " << _solver->getEndReason());
        return false;
    }
    if (!postProcessing()) {
        LOG4CPLUS_INFO(g_spotKitLogger, "!! Post-processing failure");
        return false;
    }
    // Negated offsets undo the earlier shift: a fitted 12.7 with x0 = 100 becomes 112.7.
    translateParameters(*_params, -_x0, -_y0);
    _success = true;
    LOG4CPLUS_INFO(g_spotKitLogger, "Estimation ends successfully");
    return true;
}

bool SubPixelCtrl::preProcessing(const Vector& initial)
{
    _solver->setInitVecSol(initial);
    return true;
}

bool SubPixelCtrl::postProcessing()
{
    const Vector& solution = _solver->getVecSol();
    for (unsigned int i = 0; i < solution.size(); ++i)
        if (!std::isfinite(solution[i])) return false;
    // Both finiteness tests precede the copy, so a rejected solution never reaches _params.
    if (!std::isfinite(_solver->getRMSAfter())) return false;
    _params->initVector(solution);
    return true;
}

void SubPixelCtrl::checkEstimated() const
{
    if (_state != 2 || !_success) SPOTKIT_THROW("Not yet estimated or estimation has failed");
}

void SubPixelCtrl::checkAnalysisWindows(int x0, int y0, int x1, int y1, const char* file) const
{
    if (!(x0 < x1 && y0 < y1))
        throw SpotKitError(__LINE__, file, "Invalid windows", &g_spotKitLogger, 40000);
    // The window is relative to the region, not the image: for a region from 100 to 140, x1 may be
    // at most 40.
    if (x0 < 0 || y0 < 0 || x1 > _x1 - _x0 || y1 > _y1 - _y0)
        throw SpotKitError(__LINE__, file, "windows out of bound", &g_spotKitLogger, 40000);
}

const Vector& SubPixelCtrl::getParams() const
{
    checkEstimated();
    return *_params;
}

Matrix SubPixelCtrl::getNormalizedCov() const
{
    checkEstimated();
    Matrix cov(_solver->getCov());
    const double s = _solver->getSEUWAfter();
    // Scales by the variance, the square of the standard error: s = 0.5 turns an element of 0.04
    // into 0.01. The shift back to image coordinates adds constants and so leaves the covariance
    // unchanged.
    cov *= s * s;
    return cov;
}

double SubPixelCtrl::getNormalizedCov(unsigned int i, unsigned int j) const
{
    checkEstimated();
    const double s = _solver->getSEUWAfter();
    return _solver->getCov().at(static_cast<int>(i), static_cast<int>(j)) * (s * s);
}

IImage* SubPixelCtrl::getBlurringImg()
{
    return _blurImg;
}

CostFun* SubPixelCtrl::getCostFun()
{
    return _costFun.get();
}

LMSolver* SubPixelCtrl::getSolver()
{
    return _solver.get();
}

}  // namespace tgt
