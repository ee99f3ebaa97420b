/*
 * Turns each labelled blob into a target and sorts it into the accepted or the invalid list. The
 * image, region and grey threshold go straight to the label operator, while the area, fill and
 * aspect limits stay here until scan() applies them. Each scan() empties and refills both lists.
 */
#include "targets/detection/BinLabelTargetDetector.h"

#include <climits>
#include <string>

#include "platform/pixops/ISeqLabelImg.h"
#include "targets/detection/LabelOp.h"
#include "targets/detection/SpotKitError.h"

namespace tgt {

BinLabelTargetDetector::BinLabelTargetDetector() : _labelOp(detail::newLabelOp()) {}

BinLabelTargetDetector::BinLabelTargetDetector(BinLabelTargetDetector& other)
    : TargetDetector(other),
      _labelOp(other._labelOp),
      _minArea(other._minArea),
      _maxArea(other._maxArea),
      _blackWhiteRatio(other._blackWhiteRatio),
      _aspectRatio(other._aspectRatio),
      _invalidTargets(other._invalidTargets)
{
    // Both destructors delete their operator, so the source must let go of it.
    other._labelOp = nullptr;
}

BinLabelTargetDetector& BinLabelTargetDetector::operator=(BinLabelTargetDetector& other)
{
    // Without this return, a self-assignment would end with the detector clearing its own operator
    // below.
    if (this == &other) return *this;
    TargetDetector::operator=(other);
    if (_labelOp != other._labelOp) delete _labelOp;
    _labelOp = other._labelOp;
    other._labelOp = nullptr;
    _minArea = other._minArea;
    _maxArea = other._maxArea;
    _blackWhiteRatio = other._blackWhiteRatio;
    _aspectRatio = other._aspectRatio;
    _invalidTargets = other._invalidTargets;
    return *this;
}

BinLabelTargetDetector::~BinLabelTargetDetector()
{
    delete _labelOp;
}

ISeqLabelImg& BinLabelTargetDetector::op() const
{
    return detail::labelOp(_labelOp, __FILE__);
}

void BinLabelTargetDetector::setImage(IImage* image)
{
    op().setParent(image, 0);
}

void BinLabelTargetDetector::setROI(int x0, int y0, int x1, int y1)
{
    ISeqLabelImg& label = op();
    // Taken in 64 bits because the difference of two ints can overflow: from -2000000000 to
    // 2000000000 the width is 4000000000, which the test then refuses.
    const long long w = static_cast<long long>(x1) - x0, h = static_cast<long long>(y1) - y0;
    if (w < 1 || h < 1 || w > INT_MAX || h > INT_MAX) SPOTKIT_THROW("Invalid ROI");
    label.setSize(static_cast<int>(w), static_cast<int>(h));
    label.setOffset(x0, y0);
}

void BinLabelTargetDetector::resetROI()
{
    detail::resetLabelROI(op());
}

void BinLabelTargetDetector::setAreaThreshold(unsigned int minArea, unsigned int maxArea)
{
    _minArea = minArea;
    _maxArea = maxArea;
}

void BinLabelTargetDetector::setIntensityThreshold(double threshold)
{
    detail::setLabelThreshold(op(), threshold);
}

ISeqLabelImg* BinLabelTargetDetector::getBinLabelOp() const
{
    return &op();
}

void BinLabelTargetDetector::scan()
{
    ISeqLabelImg& label = op();
    _targets.clear();
    _invalidTargets.clear();
    const int n = label.getNumberOfObjects();
    _targets.reserve(static_cast<std::size_t>(n));
    int ox = 0, oy = 0;
    label.getOffset(ox, oy);
    for (int k = 1; k <= n; ++k) {
        const IBlob& blob = label.getBlob(k);
        // The box bounds are inclusive, so a blob in a single column has width 1 and the divisions
        // below never meet a zero side.
        const double w = blob.xmax - blob.xmin + 1;
        const double h = blob.ymax - blob.ymin + 1;
        Target target;
        target.setIdentity(std::to_string(k));
        // The weighted sums count from the region's corner; the offset brings them to image
        // coordinates. sumX 200, sum 40 and offset 100 give x = 5 + 100 = 105.
        target.setMainFeature(Ipp::Point<double>(blob.sumX / blob.sum + ox, blob.sumY / blob.sum + oy));
        target.width = w;
        target.height = h;
        double r = w / h;
        if (r > 1.0) r = h / w;
        // With the default limits a 6 x 4 box holding 12 pixels passes (fill 0.5, aspect 0.67),
        // while a 10 x 2 box fails on its aspect of 0.2.
        const bool valid = _minArea <= blob.area && blob.area <= _maxArea &&
                           blob.area / (w * h) >= _blackWhiteRatio && r >= _aspectRatio;
        (valid ? _targets : _invalidTargets).push_back(target);
    }
}

}  // namespace tgt
