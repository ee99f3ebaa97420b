/*
 * Runs a spot detection with a blur operator and a model controller chosen by the template
 * arguments. Overloads picked by the blur's type set its factor and give its margin; detect hands
 * both parts to the base's runDetection, and the accessors read the outcome through the base. A
 * derived detector's computeInitialParams calls setInitialParams, which reads _blurred and so
 * needs the blurred region to exist.
 */
#include "targets/detection/ModelSPD.h"

#include <type_traits>

#include "library/processing/math/LMSolver.h"
#include "platform/pixops/ICBlurImg.h"
#include "platform/pixops/IDBlurImg.h"
#include "targets/detection/DetectionSequence.h"
#include "targets/detection/SPGaussCtrl.h"
#include "targets/detection/SPTanhCtrl.h"
#include "targets/detection/SPTanhDistCtrl.h"

namespace tgt {

namespace {

void setBlurFactor(ICBlurImg& blur, double factor)
{
    blur.setSigma(factor);
}

void setBlurFactor(IDBlurImg& blur, double factor)
{
    blur.setAlpha(static_cast<float>(factor));
}

int blurMargin(const ICBlurImg&, double factor)
{
    // Truncated, not rounded: sigma 1.5 gives 5.5, so 5.
    return static_cast<int>(3.0 * factor + 1.0);
}

int blurMargin(const IDBlurImg&, double factor)
{
    // The margin shrinks as alpha grows: 1.2 gives 5.595, so 5.
    return static_cast<int>(6.714 / factor);
}

}  // namespace

template <class Ctrl, class Blur>
ModelSPD<Ctrl, Blur>::ModelSPD(const Sequence& sequence, unsigned int nbParams,
                               double blurringFactor)
    : _blur(std::make_unique<Blur>()), _modelCtrl(new Ctrl), _sequence(sequence)
{
    // From here the base owns the controller; _modelCtrl keeps its concrete type.
    _ctrl.reset(_modelCtrl);
    // Inside a constructor this virtual call reaches ModelSPD's version, never a further derived
    // one.
    setBlurringFactor(blurringFactor);
    _ctrl->getSolver()->setNbMaxIter(30);
    *_initParams = Vector(nbParams);
    *_estimParams = Vector(nbParams);
}

template <class Ctrl, class Blur>
ModelSPD<Ctrl, Blur>::~ModelSPD() = default;

template <class Ctrl, class Blur>
void ModelSPD<Ctrl, Blur>::setBlurringFactor(double factor)
{
    checkBlurringFactor(factor, _sequence.file);
    SubPixelDetector::setBlurringFactor(factor);
    setBlurFactor(*_blur, factor);
}

template <class Ctrl, class Blur>
void ModelSPD<Ctrl, Blur>::computeBlurMargin()
{
    _blurMargin = blurMargin(*_blur, _blurringFactor);
    // The Gauss fit and its start read the blurred region less the margin
    // only (the analysis window, blurredRange): the rest is not made.
    if constexpr (std::is_same_v<Ctrl, SPGaussCtrl> && std::is_same_v<Blur, ICBlurImg>)
        _blur->setUnreadBorder(_blurMargin);
}

template <class Ctrl, class Blur>
void ModelSPD<Ctrl, Blur>::setInitialParams(std::initializer_list<double> modelValues)
{
    double minimum, maximum;
    blurredRange(*_blurred, minimum, maximum);
    Vector& p = *_initParams;
    // Levels 20 to 200 give background 20 and amplitude 180 for a white target, 200 and -180
    // otherwise.
    if (_color == WHITE) {
        p[0] = minimum;
        p[1] = maximum - minimum;
    } else {
        p[0] = maximum;
        p[1] = minimum - maximum;
    }
    // The list must not run past the vector: with 7 parameters it holds at most 5 values.
    unsigned int i = 2;
    for (double v : modelValues) p[i++] = v;
}

template <class Ctrl, class Blur>
bool ModelSPD<Ctrl, Blur>::detect()
{
    if (_image == nullptr)
        throw SpotKitError(__LINE__, _sequence.file, "Image must be set", &g_spotKitLogger, 40000);
    return runDetection(*_modelCtrl, *_blur, _blurred, _sequence);
}

template <class Ctrl, class Blur>
void ModelSPD<Ctrl, Blur>::getSubPixelPos(double& x, double& y)
{
    estimatedCentre(_sequence, x, y);
}

template <class Ctrl, class Blur>
double ModelSPD<Ctrl, Blur>::getGreyLevelRMS()
{
    return estimatedRMS(_sequence);
}

template <class Ctrl, class Blur>
const Matrix& ModelSPD<Ctrl, Blur>::getCenterCov()
{
    return estimatedCentreCov(_sequence);
}

// The template bodies are in this unit, so a new pairing needs its own line here.
template class ModelSPD<SPGaussCtrl, IDBlurImg>;
template class ModelSPD<SPGaussCtrl, ICBlurImg>;
template class ModelSPD<SPTanhCtrl, ICBlurImg>;
template class ModelSPD<SPTanhDistCtrl, ICBlurImg>;

}  // namespace tgt
