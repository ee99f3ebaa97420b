#include "targets/detection/GaussCannyAdaptativeSPD.h"

#include <algorithm>
#include <cmath>

#include "library/processing/math/LMSolver.h"
#include "platform/pixops/ICBlurImg.h"
#include "targets/detection/DetectionSequence.h"
#include "targets/detection/SPGaussCtrl.h"

namespace tgt {


GaussCannyAdaptativeSPD::GaussCannyAdaptativeSPD()
    : _blur(std::make_unique<ICBlurImg>()), _gaussCtrl(new SPGaussCtrl)
{
    _ctrl.reset(_gaussCtrl);
    setBlurringFactor(1.0);
    _ctrl->getSolver()->setNbMaxIter(30);
    *_initParams = Vector(7);
    *_estimParams = Vector(7);
}

GaussCannyAdaptativeSPD::~GaussCannyAdaptativeSPD() = default;

void GaussCannyAdaptativeSPD::setBlurringFactor(double factor)
{
    checkBlurringFactor(factor, __FILE__);
    SubPixelDetector::setBlurringFactor(factor);
    _blur->setSigma(factor);
}

SubPixelDetector::Sequence GaussCannyAdaptativeSPD::sequence() const
{
    return Sequence{1, _extraBorder, 2, 3, __FILE__};
}

void GaussCannyAdaptativeSPD::computeBlurMargin()
{
    _blurMargin = static_cast<int>(3.0 * _blurringFactor + 1.0);
}

void GaussCannyAdaptativeSPD::computeInitialParams()
{
    double minimum, maximum;
    blurredRange(*_blurred, minimum, maximum);
    Vector& p = *_initParams;
    if (_color == WHITE) {
        p[0] = minimum;
        p[1] = maximum - minimum;
    } else {
        p[0] = maximum;
        p[1] = minimum - maximum;
    }
    p[2] = _cx;
    p[3] = _cy;
    p[4] = 0.25 * _sx;
    p[5] = 0.25 * _sy;
    p[6] = 0.0;
}

bool GaussCannyAdaptativeSPD::adaptToWindow()
{
    if (!_adaptive) return true;
    double sigma = (_sx + _sy) / (2.0 * _sizeRatio);
    if (sigma < _downLimit) sigma = _downLimit;
    if (sigma > _upLimit) sigma = _upLimit;
    // Zero limits with a zero size leave no blur to run.
    if (!(sigma > 0.0) || std::isinf(sigma)) {
        LOG4CPLUS_TRACE(g_spotKitLogger, "Adaptive sigma is not positive");
        return false;
    }
    setBlurringFactor(sigma);
    return true;
}

// The smoothed target spreads past its box by the smoothing; a window cut
// within 2 sigma of the box biases the centre with the phase of the cut
// (3 sigma gains a few ten-thousandths of a pixel more, at twice the pixels).
int GaussCannyAdaptativeSPD::windowBorder(int extraBorder) const
{
    return extraBorder + static_cast<int>(std::ceil(std::min(2.0 * _blurringFactor, 1e6)));
}

bool GaussCannyAdaptativeSPD::detect()
{
    if (_image == nullptr) SPOTKIT_THROW("Image must be set");
    return runDetection(*_gaussCtrl, *_blur, _blurred, sequence());
}

void GaussCannyAdaptativeSPD::getSubPixelPos(double& x, double& y)
{
    estimatedCentre(sequence(), x, y);
}

double GaussCannyAdaptativeSPD::getGreyLevelRMS()
{
    return estimatedRMS(sequence());
}

const Matrix& GaussCannyAdaptativeSPD::getCenterCov()
{
    return estimatedCentreCov(sequence());
}

void GaussCannyAdaptativeSPD::useAdaptativeSigma(bool on, double blurringFactor)
{
    if (blurringFactor < 0.0) SPOTKIT_THROW("blurringFactor must be positive");
    if (!on) setBlurringFactor(blurringFactor);
    _adaptive = on;
}

void GaussCannyAdaptativeSPD::setSigmaLimits(double dDownLimit, double dUpLimit,
                                             unsigned int sizeRatio)
{
    if (!(dDownLimit >= 0.0)) SPOTKIT_THROW("dDownLimit must be positive");
    if (!(dUpLimit >= 0.0)) SPOTKIT_THROW("dUpLimit must be positive");
    if (dDownLimit > dUpLimit) SPOTKIT_THROW("dDownLimit must be smaller than dUpLimit");
    if (sizeRatio == 0) SPOTKIT_THROW("sizeRatio must not be 0");
    _downLimit = dDownLimit;
    _upLimit = dUpLimit;
    _sizeRatio = sizeRatio;
}

void GaussCannyAdaptativeSPD::getSigmaLimits(double& dDownLimit, double& dUpLimit,
                                             unsigned int& sizeRatio) const
{
    dDownLimit = _downLimit;
    dUpLimit = _upLimit;
    sizeRatio = _sizeRatio;
}

}  // namespace tgt
