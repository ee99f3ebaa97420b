/*
 * Finds targets by screening labelled blobs on area, fill and aspect ratio, then optionally
 * refining each centre with a sub-pixel detector. The label operator is created with the
 * localizer, the sub-pixel detector when a model is first chosen, and scan passes the current
 * image and blurring factor to the latter. Both operators are owned raw pointers that move from
 * the source on copy, which is why copying takes a non-const reference. The image must be set
 * before a region or a scan.
 */
#include "targets/detection/TargetLocalizer.h"

#include <cmath>

#include "library/processing/math/Matrix.h"
#include "platform/pixops/ISeqLabelImg.h"
#include "targets/detection/AlsmSPD.h"
#include "targets/detection/GaussCannyAdaptativeSPD.h"
#include "targets/detection/GaussSPD.h"
#include "targets/detection/LabelOp.h"
#include "targets/detection/SpotKitError.h"
#include "targets/detection/TanhDistSPD.h"

namespace tgt {

TargetLocalizer::TargetLocalizer() : _labelOp(detail::newLabelOp()) {}

TargetLocalizer::TargetLocalizer(TargetLocalizer& other)
    : TargetDetector(other),
      _labelOp(other._labelOp),
      _subPixel(other._subPixel),
      _image(other._image),
      _minArea(other._minArea),
      _maxArea(other._maxArea),
      _blackWhiteRatio(other._blackWhiteRatio),
      _aspectRatio(other._aspectRatio),
      _mode(other._mode),
      _currentModel(other._currentModel),
      _blurringFactor(other._blurringFactor),
      _rmsThreshold(other._rmsThreshold),
      _stdThreshold(other._stdThreshold)
{
    // The source must let go of both pointers, or the two destructors would delete the same
    // objects.
    other._labelOp = nullptr;
    other._subPixel = nullptr;
}

TargetLocalizer& TargetLocalizer::operator=(TargetLocalizer& other)
{
    if (this == &other) return *this;
    TargetDetector::operator=(other);
    // Frees the operators this localizer held before taking the other's, which would otherwise
    // leak. Pointers obtained earlier from this object's getBinLabelOp or getSubPixelDetector
    // dangle afterwards.
    if (_labelOp != other._labelOp) delete _labelOp;
    if (_subPixel != other._subPixel) delete _subPixel;
    _labelOp = other._labelOp;
    _subPixel = other._subPixel;
    other._labelOp = nullptr;
    other._subPixel = nullptr;
    _image = other._image;
    _minArea = other._minArea;
    _maxArea = other._maxArea;
    _blackWhiteRatio = other._blackWhiteRatio;
    _aspectRatio = other._aspectRatio;
    _mode = other._mode;
    _currentModel = other._currentModel;
    _blurringFactor = other._blurringFactor;
    _rmsThreshold = other._rmsThreshold;
    _stdThreshold = other._stdThreshold;
    return *this;
}

TargetLocalizer::~TargetLocalizer()
{
    delete _subPixel;
    delete _labelOp;
}

ISeqLabelImg& TargetLocalizer::op() const
{
    return detail::labelOp(_labelOp, __FILE__);
}

void TargetLocalizer::setImage(IImage* image)
{
    ISeqLabelImg& label = op();
    // Refused before _image is assigned, so the previous image stays in place.
    if (image == nullptr) SPOTKIT_THROW("Bad Pointer");
    _image = image;
    label.setParent(image, 0);
}

void TargetLocalizer::setROI(int x0, int y0, int x1, int y1)
{
    ISeqLabelImg& label = op();
    if (_image == nullptr) SPOTKIT_THROW("Set Image before use");
    if (!(x0 < x1 && y0 < y1)) SPOTKIT_THROW("Invalid ROI");
    _image->resetCheck();
    // x1 and y1 are exclusive, so they may equal the image size: 0 to 640 is valid on an image 640
    // wide.
    if (x0 < 0 || y0 < 0 || x1 > _image->getWidth() || y1 > _image->getHeight())
        SPOTKIT_THROW("Invalid ROI");
    label.setOffset(x0, y0);
    label.setSize(x1 - x0, y1 - y0);
}

void TargetLocalizer::resetROI()
{
    detail::resetLabelROI(op());
}

void TargetLocalizer::setSubPixelMode(SubPixelMode mode)
{
    if (mode < NoSubPixel || mode > TanhDistSubPixel) SPOTKIT_THROW("Invalid sub-pixel mode");
    _mode = mode;
    // NoSubPixel leaves the detector alive, so going from Gauss to none and back to Gauss reuses
    // the same object with its settings. Changing to another model deletes it, and pointers to it
    // become invalid.
    if (mode != NoSubPixel && mode != _currentModel) {
        _currentModel = mode;
        switchSubPixelMode();
    }
}

void TargetLocalizer::switchSubPixelMode()
{
    SubPixelDetector* created = nullptr;
    switch (_currentModel) {
        case GaussSubPixel:
            created = new GaussSPD;
            break;
        case AlsmSubPixel:
            created = new AlsmSPD;
            break;
        case GaussCannySubPixel:
            created = new GaussCannyAdaptativeSPD;
            break;
        case TanhDistSubPixel:
            created = new TanhDistSPD;
            break;
        default:
            return;
    }
    // Deleted only once the new detector exists, so a constructor that throws leaves _subPixel
    // valid.
    delete _subPixel;
    _subPixel = created;
}

void TargetLocalizer::setIntensityThreshold(double threshold)
{
    detail::setLabelThreshold(op(), threshold);
}

double TargetLocalizer::getIntensityThreshold() const
{
    return op().intensityThreshold;
}

void TargetLocalizer::setAreaThreshold(unsigned int minArea, unsigned int maxArea)
{
    _minArea = minArea;
    _maxArea = maxArea;
}

void TargetLocalizer::setBlurringFactor(double factor)
{
    // The negated test also refuses NaN; infinity passes it and needs its own check.
    if (!(factor > 0.0) || std::isinf(factor))
        SPOTKIT_THROW("blurringFactor must be positive and finite");
    _blurringFactor = factor;
}

ISeqLabelImg* TargetLocalizer::getBinLabelOp() const
{
    return &op();
}

void TargetLocalizer::scan()
{
    ISeqLabelImg& label = op();
    _targets.clear();
    SubPixelDetector* sub = nullptr;
    if (_mode != NoSubPixel) {
        sub = _subPixel;
        if (sub == nullptr) SPOTKIT_THROW("Detector operators were moved to a copy");
        // Passed on at each scan, so a detector created after setImage or setBlurringFactor still
        // receives both values.
        sub->setImage(_image);
        sub->setBlurringFactor(_blurringFactor);
    }
    const int n = label.getNumberOfObjects();
    _targets.reserve(static_cast<std::size_t>(n));
    int ox = 0, oy = 0;
    label.getOffset(ox, oy);
    // Blob labels start at 1.
    for (int k = 1; k <= n; ++k) {
        const IBlob& blob = label.getBlob(k);
        if (blob.area < _minArea || blob.area > _maxArea) continue;
        // The box limits are inclusive: xmin 4 and xmax 6 make a width of 3.
        const double w = blob.xmax - blob.xmin + 1;
        const double h = blob.ymax - blob.ymin + 1;
        // Share of the bounding box that the blob fills; an area of 5 in a 3 x 3 box gives 0.56.
        if (blob.area / (w * h) < _blackWhiteRatio) continue;
        // Shorter side over longer side, so 3 x 1 and 1 x 3 both give 1/3 and fail the default
        // 0.4.
        double r = w / h;
        if (r > 1.0) r = h / w;
        if (r < _aspectRatio) continue;
        const double inv = 1.0 / blob.sum;
        // The sums are relative to the region, so its offset must be added: sumX 1000 over sum 400
        // is 2.5, and an offset of 10 makes it 12.5 in the image.
        const double cx = inv * blob.sumX + ox, cy = inv * blob.sumY + oy;
        Target target;
        target.width = w;
        target.height = h;
        if (sub == nullptr) {
            target.setMainFeature(Ipp::Point<double>(cx, cy));
            _targets.push_back(target);
            continue;
        }
        // The blob's centre and box size are the starting values of the refinement and must be set
        // before detect.
        sub->initCenter(cx, cy);
        sub->initSize(w, h);
        if (!sub->detect()) continue;
        // Written so that a NaN is refused too.
        if (!(sub->getGreyLevelRMS() <= _rmsThreshold)) continue;
        const Matrix& cov = sub->getCenterCov();
        // The diagonal holds variances, the limit is a standard deviation: 0.0144 gives 0.12 pixel
        // and fails the default 0.1. NaN fails as well.
        if (!(std::sqrt(cov[0][0]) <= _stdThreshold && std::sqrt(cov[1][1]) <= _stdThreshold))
            continue;
        double x, y;
        sub->getSubPixelPos(x, y);
        target.setMainFeature(Ipp::Point<double>(x, y));
        _targets.push_back(target);
    }
}

}  // namespace tgt
