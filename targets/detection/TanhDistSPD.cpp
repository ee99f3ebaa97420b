#include "targets/detection/TanhDistSPD.h"

#include "library/processing/math/LMSolver.h"
#include "platform/pixops/ICBlurImg.h"
#include "targets/detection/DetectionSequence.h"
#include "targets/detection/SPTanhDistCtrl.h"

namespace tgt {

TanhDistSPD::TanhDistSPD() : _blur(std::make_unique<ICBlurImg>()), _tanhCtrl(new SPTanhDistCtrl)
{
    _ctrl.reset(_tanhCtrl);
    setBlurringFactor(0.01);
    _ctrl->getSolver()->setNbMaxIter(30);
    *_initParams = Vector(8);
    *_estimParams = Vector(8);
}

TanhDistSPD::~TanhDistSPD() = default;

SubPixelDetector::Sequence TanhDistSPD::sequence() const
{
    return Sequence{2, _extraBorder, 3, 4, __FILE__};
}

void TanhDistSPD::setBlurringFactor(double factor)
{
    checkBlurringFactor(factor, __FILE__);
    SubPixelDetector::setBlurringFactor(factor);
    _blur->setSigma(factor);
}

void TanhDistSPD::computeBlurMargin()
{
    _blurMargin = static_cast<int>(3.0 * _blurringFactor + 1.0);
}

void TanhDistSPD::computeInitialParams()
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
    p[2] = 1.7;
    p[3] = _cx;
    p[4] = _cy;
    p[5] = 0.0;
    p[6] = _sx / 2.0;
    p[7] = _sy / 2.0;
}

bool TanhDistSPD::detect()
{
    if (_image == nullptr) SPOTKIT_THROW("Image must be set");
    return runDetection(*_tanhCtrl, *_blur, _blurred, sequence());
}

void TanhDistSPD::getSubPixelPos(double& x, double& y)
{
    estimatedCentre(sequence(), x, y);
}

double TanhDistSPD::getGreyLevelRMS()
{
    return estimatedRMS(sequence());
}

const Matrix& TanhDistSPD::getCenterCov()
{
    return estimatedCentreCov(sequence());
}

}  // namespace tgt
