#include "targets/detection/GaussSPD.h"

#include <cmath>

#include "library/processing/math/LMSolver.h"
#include "platform/pixops/IDBlurImg.h"
#include "targets/detection/DetectionSequence.h"
#include "targets/detection/SPGaussCtrl.h"

namespace tgt {


GaussSPD::GaussSPD() : _blur(std::make_unique<IDBlurImg>()), _gaussCtrl(new SPGaussCtrl)
{
    _ctrl.reset(_gaussCtrl);
    setBlurringFactor(1.2);
    _ctrl->getSolver()->setNbMaxIter(30);
    *_initParams = Vector(7);
    *_estimParams = Vector(7);
}

GaussSPD::~GaussSPD() = default;

void GaussSPD::setBlurringFactor(double factor)
{
    checkBlurringFactor(factor, __FILE__);
    SubPixelDetector::setBlurringFactor(factor);
    _blur->setAlpha(static_cast<float>(factor));
}

SubPixelDetector::Sequence GaussSPD::sequence() const
{
    return Sequence{2, _extraBorder, 2, 3, __FILE__};
}

void GaussSPD::computeBlurMargin()
{
    _blurMargin = static_cast<int>(6.714 / _blurringFactor);
}

void GaussSPD::computeInitialParams()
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

// A Gaussian fitted to a flat disc leaves residuals out to the disc's edge
// and past it; a window closer than half the radius to the edge biases the
// centre with the phase of the cut.
int GaussSPD::windowBorder(int extraBorder) const
{
    return extraBorder + static_cast<int>(std::ceil((std::fabs(_sx) + std::fabs(_sy)) / 8.0));
}

bool GaussSPD::detect()
{
    if (_image == nullptr) SPOTKIT_THROW("Image must be set");
    return runDetection(*_gaussCtrl, *_blur, _blurred, sequence());
}

void GaussSPD::getSubPixelPos(double& x, double& y)
{
    estimatedCentre(sequence(), x, y);
}

double GaussSPD::getGreyLevelRMS()
{
    return estimatedRMS(sequence());
}

const Matrix& GaussSPD::getCenterCov()
{
    return estimatedCentreCov(sequence());
}

}  // namespace tgt
