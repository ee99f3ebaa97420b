/*
 * Finds targets by handing the work to one multi-resolution correlation operator, which each call
 * configures or reads through op(). init prepares the coarse level from a reduced copy of the
 * pattern and the fine level from the pattern itself, and scan turns the operator's scores into
 * targets. The operator has a single owner, so copying and assigning empty the source. Call init
 * before setROI, because the region's reduced size is computed from the reduction factor in force
 * at that moment.
 */
#include "targets/detection/CorrelTargetDetector.h"

#include <cmath>
#include <vector>

#include "platform/pixops/IKernel.h"
#include "platform/pixops/IMultiResCorrel.h"
#include "targets/detection/SpotKitError.h"

namespace tgt {

CorrelTargetDetector::CorrelTargetDetector() : _correl(new IMultiResCorrel)
{
    _correl->getReduction()->factor = _reduction;
    _correl->getReduction()->setAltered(1);
}

CorrelTargetDetector::CorrelTargetDetector(CorrelTargetDetector& other)
    : TargetDetector(other), _reduction(other._reduction), _correl(other._correl)
{
    other._correl = nullptr;
}

CorrelTargetDetector& CorrelTargetDetector::operator=(CorrelTargetDetector& other)
{
    if (this == &other) return *this;
    TargetDetector::operator=(other);
    // The old operator is freed before the pointer is replaced. Two emptied detectors both hold
    // null and skip this.
    if (_correl != other._correl) delete _correl;
    _correl = other._correl;
    other._correl = nullptr;
    _reduction = other._reduction;
    return *this;
}

CorrelTargetDetector::~CorrelTargetDetector()
{
    delete _correl;
}

IMultiResCorrel& CorrelTargetDetector::op() const
{
    if (_correl == nullptr) SPOTKIT_THROW("Detector operators were moved to a copy");
    return *_correl;
}

void CorrelTargetDetector::setImage(IImage* image)
{
    op().setParent(image, 0);
}

void CorrelTargetDetector::setROI(int x0, int y0, int x1, int y1)
{
    IMultiResCorrel& correl = op();
    // Widened before subtracting, so that extreme corners cannot overflow int.
    const long long w = static_cast<long long>(x1) - x0, h = static_cast<long long>(y1) - y0;
    if (w < 1 || h < 1) SPOTKIT_THROW("Invalid ROI");
    correl.regionFlag = true;
    correl.setAltered(1);
    IReductionImg* reduction = correl.getReduction();
    const double f = reduction->factor;
    // The size is in reduced pixels, rounded toward zero, while the offset below is passed
    // unscaled: a width of 101 at factor 2 gives 50.
    reduction->setSize(static_cast<int>(std::trunc(w * (1.0 / f))),
                       static_cast<int>(std::trunc(h * (1.0 / f))));
    reduction->setOffset(x0, y0);
}

void CorrelTargetDetector::resetROI()
{
    IMultiResCorrel& correl = op();
    correl.regionFlag = false;
    correl.setAltered(1);
    correl.getReduction()->setOffset(0, 0);
}

void CorrelTargetDetector::init(int reduction, IKernel* kernel)
{
    IMultiResCorrel& correl = op();
    // Every check comes before the first change to the operator, so a refused pattern leaves the
    // previous setup in place.
    if (kernel == nullptr) SPOTKIT_THROW("Bad pointer");
    if (reduction < 1) SPOTKIT_THROW("Invalid reduction");
    const int kw = kernel->getWidth(), kh = kernel->getHeight();
    // The pattern as an image, reduced.
    IImage image(const_cast<void*>(kernel->getData()), ISize(kw, kh), kernel->getDataType());
    IReductionImg reduced(&image);
    reduced.factor = reduction;
    reduced.setAltered(1);
    reduced.method = 1;
    reduced.setAltered(1);
    ISize size = ISize(kw, kh) / reduction;
    // Odd sides give the coarse pattern a centre pixel: a side of 32 becomes 31. A side of 0
    // becomes -1, which the next test rejects.
    if (size.width % 2 == 0) --size.width;
    if (size.height % 2 == 0) --size.height;
    if (size.width < 1 || size.height < 1) SPOTKIT_THROW("Kernel too small for the reduction");
    reduced.resetCheck();
    // The reduced pattern less its first row and column, in data type 16.
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(size.width) *
                                     static_cast<std::size_t>(size.height));
    reduced.getSubTile(1, 1, size.width, size.height, buffer.data(), 0, 0, size.width,
                       size.height);
    const IKernel coarse(IDataType::Short, buffer.data(), size.width, size.height);

    IReductionImg* r = correl.getReduction();
    r->factor = reduction;
    r->setAltered(1);
    r->method = 1;
    r->setAltered(1);
    ICorrelationImg* low = correl.getCoarseCorrelation();
    low->setKernel(&coarse);
    low->byteScores = false;
    low->setAltered(1);
    correl.getFineCorrelation()->setKernel(kernel);
    correl.setWindowSize(5, 5);
    _reduction = reduction;
}

void CorrelTargetDetector::setNbTargets(int n)
{
    op().getLocalMaxima()->init(n);
}

IMultiResCorrel* CorrelTargetDetector::getMultiResCorrel()
{
    return &op();
}

void CorrelTargetDetector::scan()
{
    IMultiResCorrel& correl = op();
    // Cleared after op() has succeeded, so a detector without an operator throws with its earlier
    // targets intact.
    _targets.clear();
    for (const IMultiResCorrel::Score& s : correl.getScores()) {
        Target t;
        // Elements 1 and 2 of a score are the x and y of the maximum.
        t.setMainFeature(Ipp::Point<double>(s[1], s[2]));
        _targets.push_back(t);
    }
}

}  // namespace tgt
