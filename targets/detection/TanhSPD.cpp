#include "targets/detection/TanhSPD.h"

#include "library/processing/math/LMSolver.h"
#include "platform/pixops/ICBlurImg.h"
#include "targets/detection/DetectionSequence.h"
#include "targets/detection/SPTanhCtrl.h"

namespace tgt {

TanhSPD::TanhSPD() : _blur(std::make_unique<ICBlurImg>()), _tanhCtrl(new SPTanhCtrl)
{
    _ctrl.reset(_tanhCtrl);
    setBlurringFactor(2.0);
    _ctrl->getSolver()->setNbMaxIter(30);
    *_initParams = Vector(8);
    *_estimParams = Vector(8);
}

TanhSPD::~TanhSPD() = default;

SubPixelDetector::Sequence TanhSPD::sequence() const
{
    return Sequence{2, _extraBorder, 2, 3, __FILE__};
}

void TanhSPD::setBlurringFactor(double factor)
{
    checkBlurringFactor(factor, __FILE__);
    SubPixelDetector::setBlurringFactor(factor);
    _blur->setSigma(factor);
}

void TanhSPD::computeBlurMargin()
{
    _blurMargin = static_cast<int>(3.0 * _blurringFactor + 1.0);
}

void TanhSPD::computeInitialParams()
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
    p[4] = _sx / 4.0;
    p[5] = _sy / 4.0;
    p[6] = 0.0;
    p[7] = 1.0;
}

bool TanhSPD::detect()
{
    if (_image == nullptr) SPOTKIT_THROW("Image must be set");
    return runDetection(*_tanhCtrl, *_blur, _blurred, sequence());
}

void TanhSPD::getSubPixelPos(double& x, double& y)
{
    estimatedCentre(sequence(), x, y);
}

double TanhSPD::getGreyLevelRMS()
{
    return estimatedRMS(sequence());
}

const Matrix& TanhSPD::getCenterCov()
{
    return estimatedCentreCov(sequence());
}

}  // namespace tgt
