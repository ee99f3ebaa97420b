/*
 * Finds targets from image gradients: a Sobel operator yields x and y gradients, a spoke operator
 * works on them and on the Sobel output, and an extractor and a grouping step turn its result into
 * points. The constructor links the operators, setMaskImg reroutes the spoke operator's inputs,
 * and scan refreshes the gradient images and collects the targets. The detector owns its operators
 * and gradient images, and copying moves them to the copy. The emptied source keeps a null _sobel,
 * which checkOperators turns into an error.
 */
#include "targets/detection/SpokeTargetDetector.h"

#include "platform/pixops/IGroupPointsNeighborhoodMethod.h"
#include "platform/pixops/IMultiplyImg.h"
#include "platform/pixops/ISobelXYImg.h"
#include "platform/pixops/ISpokeDirectionImg.h"
#include "platform/pixops/ISpokeResultsExtractor.h"
#include "targets/detection/SpotKitError.h"

namespace tgt {

SpokeTargetDetector::SpokeTargetDetector()
    : _sobel(new ISobelXYImg),
      _gradX(new IImage(nullptr, ISize(), IDataType::Short)),
      _gradY(new IImage(nullptr, ISize(), IDataType::Short)),
      _productX(new IMultiplyImg),
      _productY(new IMultiplyImg),
      _productGrad(new IMultiplyImg),
      _spoke(new ISpokeDirectionImg),
      _extractor(new ISpokeResultsExtractor(_spoke)),
      _group(new IGroupPointsNeighborhoodMethod)
{
    // Input 0 is the x gradient, 1 the y gradient, 2 the Sobel output; setMaskImg keeps this
    // order.
    _spoke->setParent(_gradX, 0);
    _spoke->setParent(_gradY, 1);
    _spoke->setParent(_sobel, 2);
    _spoke->radius = 10;
    _spoke->setAltered(1);
    _spoke->innerRadius = 2;
    _spoke->setAltered(1);
    _spoke->minGradient = 30;
    _spoke->setAltered(1);
    // Only input 0 is set here; input 1, the mask, comes with setMaskImg.
    _productX->setParent(_gradX, 0);
    _productY->setParent(_gradY, 0);
    _productGrad->setParent(_sobel, 0);
    for (IMultiplyImg* p : {_productX, _productY, _productGrad}) p->setDataType(IDataType::Short);
    _extractor->setFormSearched(1);
    _group->setParent(_spoke, 0);
    _group->minScore = 80;
    _group->setAltered(1);
    _group->distance = 10;
    _group->setAltered(1);
}

void SpokeTargetDetector::take(SpokeTargetDetector& other)
{
    _sobel = other._sobel;
    _gradX = other._gradX;
    _gradY = other._gradY;
    _productX = other._productX;
    _productY = other._productY;
    _productGrad = other._productGrad;
    _spoke = other._spoke;
    _extractor = other._extractor;
    _group = other._group;
    other._sobel = nullptr;
    other._gradX = other._gradY = nullptr;
    other._productX = other._productY = other._productGrad = nullptr;
    other._spoke = nullptr;
    other._extractor = nullptr;
    other._group = nullptr;
}

// The source is not const because it gives up its operators.
SpokeTargetDetector::SpokeTargetDetector(SpokeTargetDetector& other) : TargetDetector(other)
{
    take(other);
}

SpokeTargetDetector& SpokeTargetDetector::operator=(SpokeTargetDetector& other)
{
    if (this == &other) return *this;
    TargetDetector::operator=(other);
    // Self-assignment has returned already, so equal pointers mean that both are null.
    if (_sobel != other._sobel) release();
    take(other);
    return *this;
}

// Deletes the users of an operator before the operator itself. Only _sobel is reset; the other
// pointers stay stale until take overwrites them, so nothing may use them in between.
void SpokeTargetDetector::release()
{
    delete _group;
    delete _extractor;
    delete _spoke;
    delete _productGrad;
    delete _productY;
    delete _productX;
    delete _gradY;
    delete _gradX;
    delete _sobel;
    _sobel = nullptr;
}

SpokeTargetDetector::~SpokeTargetDetector()
{
    release();
}

void SpokeTargetDetector::checkOperators() const
{
    if (_sobel == nullptr) SPOTKIT_THROW("Detector operators were moved to a copy");
}

void SpokeTargetDetector::setImage(IImage* image)
{
    checkOperators();
    _sobel->setParent(image, 0);
}

void SpokeTargetDetector::setROI(int x0, int y0, int x1, int y1)
{
    checkOperators();
    // The upper bounds are exclusive: x from 10 to 30 gives width 20, and equal bounds are
    // refused.
    const long long w = static_cast<long long>(x1) - x0, h = static_cast<long long>(y1) - y0;
    if (w < 1 || h < 1) SPOTKIT_THROW("Invalid ROI");
    _sobel->setSize(static_cast<int>(w), static_cast<int>(h));
    _sobel->setOffset(x0, y0);
}

void SpokeTargetDetector::resetROI()
{
    checkOperators();
    _sobel->setOffset(0, 0);
    // The cast gives null without an image at input 0, and the size then stays.
    if (const auto* image = dynamic_cast<const IImage*>(_sobel->getInput(0)))
        _sobel->setSize(image->getWidth(), image->getHeight());
}

void SpokeTargetDetector::setMaskImg(IImage* mask)
{
    checkOperators();
    if (mask != nullptr) {
        for (IMultiplyImg* p : {_productX, _productY, _productGrad}) p->setParent(mask, 1);
        _spoke->setParent(_productX, 0);
        _spoke->setParent(_productY, 1);
        _spoke->setParent(_productGrad, 2);
    } else {
        // The multiply operators keep an earlier mask as input 1, but the spoke operator no longer
        // reads them.
        _spoke->setParent(_gradX, 0);
        _spoke->setParent(_gradY, 1);
        _spoke->setParent(_sobel, 2);
    }
}

ISobelXYImg* SpokeTargetDetector::getSobelOp()
{
    checkOperators();
    return _sobel;
}

ISpokeDirectionImg* SpokeTargetDetector::getSpokeOp()
{
    checkOperators();
    return _spoke;
}

ISpokeResultsExtractor* SpokeTargetDetector::getExtractorOp()
{
    checkOperators();
    return _extractor;
}

IGroupPointsNeighborhoodMethod* SpokeTargetDetector::getGroupOp()
{
    checkOperators();
    return _group;
}

void SpokeTargetDetector::scan()
{
    checkOperators();
    IDataType type;
    // Pointer, type and size are passed on at every scan, as a new image or region may have
    // changed them.
    void* gx = _sobel->getSobelXBuffer(type);
    _gradX->setDataType(type);
    _gradX->setSize(_sobel->getSize());
    _gradX->getBuffer().setDataPtr(gx);
    _gradX->setAltered(IObject::kDataPtrAltered);
    void* gy = _sobel->getSobelYBuffer(type);
    _gradY->setDataType(type);
    _gradY->setSize(_sobel->getSize());
    _gradY->getBuffer().setDataPtr(gy);
    _gradY->setAltered(IObject::kDataPtrAltered);

    _group->setInputListPoints(_extractor->getListPtResult());
    const Ipp::ListPoint<double>& points = _group->getResultListPoints();
    int ox = 0, oy = 0;
    _sobel->getOffset(ox, oy);
    // Cleared after the points are read, so an exception raised above leaves the earlier targets.
    _targets.clear();
    _targets.reserve(points.size());
    for (const Ipp::Point<double>& p : points) {
        Target t;
        // Points are relative to the region: with offset (100, 50), (12.5, 8) becomes (112.5, 58).
        t.setMainFeature(Ipp::Point<double>(p.x + ox, p.y + oy));
        _targets.push_back(t);
    }
}

}  // namespace tgt
