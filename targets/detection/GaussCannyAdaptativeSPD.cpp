#include "targets/detection/GaussCannyAdaptativeSPD.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>

#include "targets/detection/SpotKitError.h"

namespace tgt {

GaussCannyAdaptativeSPD::GaussCannyAdaptativeSPD()
    : ModelSPD(Sequence{1, 2, 2, 3, __FILE__}, 7, 1.0)
{
}

GaussCannyAdaptativeSPD::~GaussCannyAdaptativeSPD() = default;

void GaussCannyAdaptativeSPD::computeInitialParams()
{
    // The spot's own spread (a quarter of its size) widened by the blur.
    const double b2 = _blurringFactor * _blurringFactor;
    setInitialParams({_cx, _cy, std::sqrt(0.0625 * _sx * _sx + b2),
                      std::sqrt(0.0625 * _sy * _sy + b2), 0.0});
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
