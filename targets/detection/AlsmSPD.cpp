/*
 * Refines a rough target position by fitting a pattern to the image around it. detect() takes a
 * window from the rough centre and size, derives start values from its grey range, hands the
 * solver a region scaled from the pattern and accepts a result only if it is well determined and
 * centred inside that region. A pattern and an image must be set first. The getters check
 * _estimated before they read the fit.
 */
#include "targets/detection/AlsmSPD.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <vector>

#include "library/processing/math/LMSolver.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"
#include "platform/pixops/IDBlurImg.h"
#include "platform/pixops/IKernel.h"
#include "targets/detection/CFAlsm.h"
#include "targets/detection/DetectionSequence.h"
#include "targets/detection/SPAlsmCtrl.h"
#include "targets/detection/SpotKitError.h"

namespace tgt {

AlsmSPD::AlsmSPD() : _blur(std::make_unique<IDBlurImg>()), _alsmCtrl(new SPAlsmCtrl)
{
    // The base owns the controller through _ctrl; _alsmCtrl is the same object under its own type
    // and must not be deleted here.
    _ctrl.reset(_alsmCtrl);
    setBlurringFactor(3.0);
    _ctrl->getSolver()->setNbMaxIter(30);
    *_initParams = Vector(8);
    *_estimParams = Vector(8);
}

AlsmSPD::~AlsmSPD() = default;

void AlsmSPD::setPattern(IKernel* pattern, double radius, double background, double target)
{
    _alsmCtrl->setPattern(pattern);
    _pattern = pattern;
    _radius = radius;
    _background = background;
    _target = target;
    std::vector<bool> flags(8, true);
    // Turning a round target changes nothing, so with both cross terms free one direction of the
    // fit would be undetermined. Parameter 2 therefore keeps its start value of 0.
    flags[2] = false;
    static_cast<CFAlsm*>(_ctrl->getCostFun())->setEstimFlags(flags);
    _estimated = false;
}

void AlsmSPD::setBlurringFactor(double factor)
{
    checkBlurringFactor(factor, __FILE__);
    SubPixelDetector::setBlurringFactor(factor);
    _blur->setAlpha(static_cast<float>(factor));
}

void AlsmSPD::computeBlurMargin()
{
    _blurMargin = static_cast<int>(6.714 / _blurringFactor);
}

void AlsmSPD::computeInitialParams()
{
    // 8-bit grey levels of the source image over the window.
    double minimum = 255.0, maximum = 0.0;
    for (int y = _y0; y < _y1; ++y)
        for (int x = _x0; x < _x1; ++x) {
            const double g = _image->getPixel(x, y);
            if (g > maximum) maximum = g;
            if (g < minimum) minimum = g;
        }
    _uniformWindow = !(maximum > minimum);
    Vector& p = *_initParams;
    double gain, offset;
    if (_color == WHITE) {
        // The brightest pixel maps to the target level, the darkest to the background. With target
        // 200, background 50 and a window from 20 to 120, gain = 150 / 100 = 1.5 and offset = 200
        // - 180 = 20.
        gain = (_target - _background) / (maximum - minimum);
        offset = _target - maximum * gain;
    } else {
        // Here the darkest pixel is the target: the same numbers give gain -1.5 and offset 200 +
        // 30 = 230.
        gain = (_target - _background) / (minimum - maximum);
        offset = _target - minimum * gain;
    }
    p[0] = _cx;
    p[1] = _sx / (2.0 * _radius);
    p[2] = 0.0;
    p[3] = _cy;
    p[4] = 0.0;
    p[5] = _sy / (2.0 * _radius);
    p[6] = offset;
    p[7] = gain;
}

bool AlsmSPD::detect()
{
    if (_pattern == nullptr) SPOTKIT_THROW("Pattern must be set");
    if (_image == nullptr) SPOTKIT_THROW("Image must be set");
    int x0, y0, x1, y1;
    _image->resetCheck();
    if (!detail::truncToInt(_cx - _sx * 0.5, x0) || !detail::truncToInt(_cy - _sy * 0.5, y0) ||
        !detail::truncToInt(_cx + _sx * 0.5, x1) || !detail::truncToInt(_cy + _sy * 0.5, y1) ||
        static_cast<long long>(x0) < 0 || y0 < 0 || static_cast<long long>(x1) + 2 > _image->getWidth() ||
        static_cast<long long>(y1) + 2 > _image->getHeight()) {
        LOG4CPLUS_TRACE(g_spotKitLogger, "Window out of image bound");
        _estimated = false;
        return false;
    }
    _x0 = x0;
    _y0 = y0;
    // The ends are exclusive: centre 50 and size 10 give x1 = 55 and _x1 = 57, so columns 45 to 56
    // are read.
    _x1 = x1 + 2;
    _y1 = y1 + 2;
    computeInitialParams();
    // A window of one grey level gives no gain to start from.
    if (_uniformWindow || !std::isfinite((*_initParams)[7]) || !std::isfinite((*_initParams)[1]) ||
        !std::isfinite((*_initParams)[5])) {
        _estimated = false;
        return false;
    }

    const Vector& p = *_initParams;
    // The region reaches a whole scaled pattern width to each side, which leaves the fit room to
    // move and grow. Width 11 at scale 1.2 gives 13.2 pixels, while the pattern's own elements
    // reach 5 * 1.2 = 6.
    const int kw = _pattern->getWidth(), kh = _pattern->getHeight();
    int X0, Y0, X1, Y1;
    if (!detail::truncToInt(p[0] - kw * p[1], X0) || !detail::truncToInt(p[3] - kh * p[5], Y0) ||
        !detail::truncToInt(p[0] + kw * p[1], X1) || !detail::truncToInt(p[3] + kh * p[5], Y1))
        return false;
    if (X0 >= X1 || Y0 >= Y1 || X0 < 0 || Y0 < 0 || X1 > _image->getWidth() ||
        Y1 > _image->getHeight())
        return false;

    _alsmCtrl->setROI(X0, Y0, X1, Y1);
    _alsmCtrl->initCtrl(_blur.get());
    _alsmCtrl->setInitialParams(*_initParams);
    _estimated = _alsmCtrl->estim();
    if (_estimated) {
        LMSolver* solver = _ctrl->getSolver();
        if (solver->getJacRank() != solver->getNbVariables()) {
            LOG4CPLUS_TRACE(g_spotKitLogger, "Not a full rank system");
            _estimated = false;
            return false;
        }
        const Vector& result = _alsmCtrl->getParams();
        // A fit that drifted out of its region is refused, and so is a NaN centre, since its
        // comparisons are false.
        _estimated = X0 < result[0] && result[0] < X1 && Y0 < result[3] && result[3] < Y1;
        if (_estimated) _estimParams->initVector(result);
    }
    return _estimated;
}

void AlsmSPD::getSubPixelPos(double& x, double& y)
{
    checkEstimated(__FILE__);
    x = (*_estimParams)[0];
    y = (*_estimParams)[3];
}

double AlsmSPD::getGreyLevelRMS()
{
    checkEstimated(__FILE__);
    return _ctrl->getSolver()->getRMSAfter();
}

const Matrix& AlsmSPD::getCenterCov()
{
    checkEstimated(__FILE__);
    const Matrix n = _ctrl->getNormalizedCov();
    Matrix& c = *_centerCov;
    // Indices 0 and 3 are the centre's x and y in the full parameter numbering, which also counts
    // the held parameter 2.
    c[0][0] = n[0][0];
    c[0][1] = n[0][3];
    c[1][0] = n[3][0];
    c[1][1] = n[3][3];
    return c;
}

}  // namespace tgt
