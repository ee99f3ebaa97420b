/*
 * Takes targets from labelled blobs to unit coordinates, with a step kept in each target that
 * enforces the order of the stages. doRoughDetection creates the targets and
 * doSubPixelLocalization may replace their centres. Then doTemperatureCompensation, doWarpMesh,
 * undisto and toUnit each read the position stored by the stage before and store their own. A
 * sub-pixel mode must be set before refinement, and camera parameters before the last two stages.
 * A stage called out of turn throws instead of working on a stale position.
 */
#include "scalebar/Tgt2DLocalizer.h"

#include <cmath>

#include "correction/residual_mesh/ResidualCorrection.h"
#include "correction/temperature/CorrectTemperatureUV.h"
#include "library/processing/math/Matrix.h"
#include "scalebar/RodGaugeError.h"
#include "targets/detection/AlsmSPD.h"
#include "targets/detection/GaussCannyAdaptativeSPD.h"
#include "targets/detection/GaussSPD.h"
#include "targets/detection/TanhDistSPD.h"
#include "vision/sightkit/Distortions.h"
#include "vision/sightkit/PixelAndUnit.h"

namespace sbc {

Vector Pt2D::toVector() const
{
    const double values[2] = {u, v};
    return Vector(values, 2);
}

// The text of the failed condition becomes the error message, so rewording a condition changes
// what callers see.
#define TGT2D_CHECK(cond) \
    if (!(cond)) RODGAUGE_THROW_ERROR(#cond)

// Has no step check, so a target can be localised again at any time. Positions of later stages
// stay stored but become unreachable, because their getters compare against the lowered step.
void Tgt2D::setImgPos(const Pt2D& pos, const Pt2D& size, LocalizationMode mode)
{
    _imgPos = pos;
    _tgtSz = size;
    _locMode = mode;
    _step = ImgLocalized;
}

// Steps compare as numbers: a Normalized target (5) still gives its image position (1), while a
// default-built one (0) throws.
const Pt2D& Tgt2D::getImgPos() const
{
    TGT2D_CHECK(static_cast<unsigned int>(_step) >= static_cast<unsigned int>(ImgLocalized));
    return _imgPos;
}

const Pt2D& Tgt2D::getTgtSz() const
{
    TGT2D_CHECK(static_cast<unsigned int>(_step) >= static_cast<unsigned int>(ImgLocalized));
    return _tgtSz;
}

const Tgt2D::LocalizationMode& Tgt2D::getLocalizationMode() const
{
    TGT2D_CHECK(static_cast<unsigned int>(_step) >= static_cast<unsigned int>(ImgLocalized));
    return _locMode;
}

// The test is for equality, so a second call throws as well: the first has already moved the step
// on. To redo a stage, start again from setImgPos.
void Tgt2D::setTempCompPos(const Pt2D& pos)
{
    TGT2D_CHECK(_step == ImgLocalized);
    _tempCompPos = pos;
    _step = TemperatureCompensated;
}

const Pt2D& Tgt2D::getTempCompPos() const
{
    TGT2D_CHECK(static_cast<unsigned int>(_step) >=
                static_cast<unsigned int>(TemperatureCompensated));
    return _tempCompPos;
}

void Tgt2D::setResCorPos(const Pt2D& pos)
{
    TGT2D_CHECK(_step == TemperatureCompensated);
    _resCorPos = pos;
    _step = ResCorrected;
}

const Pt2D& Tgt2D::getResCorPos() const
{
    TGT2D_CHECK(static_cast<unsigned int>(_step) >= static_cast<unsigned int>(ResCorrected));
    return _resCorPos;
}

void Tgt2D::setUndistoPos(const Pt2D& pos)
{
    TGT2D_CHECK(_step == ResCorrected);
    _undistoPos = pos;
    _step = Undistorted;
}

const Pt2D& Tgt2D::getUndistoPos() const
{
    TGT2D_CHECK(static_cast<unsigned int>(_step) >= static_cast<unsigned int>(Undistorted));
    return _undistoPos;
}

void Tgt2D::setUnitPos(const Pt2D& pos)
{
    TGT2D_CHECK(_step == Undistorted);
    _unitPos = pos;
    _step = Normalized;
}

const Pt2D& Tgt2D::getUnitPos() const
{
    TGT2D_CHECK(static_cast<unsigned int>(_step) >= static_cast<unsigned int>(Normalized));
    return _unitPos;
}

Tgt2DLocalizer::Tgt2DLocalizer()
{
    intensityThreshold = 30.0;
    setAltered(kParamAltered);
    setDataType(IDataType::UShort);
}

Tgt2DLocalizer::~Tgt2DLocalizer() = default;

void Tgt2DLocalizer::setIntensityThreshold(double threshold)
{
    intensityThreshold = threshold;
    setAltered(kParamAltered);
}

// Does not call setAltered, unlike the intensity threshold: areas are compared in
// doRoughDetection, after the labelling.
void Tgt2DLocalizer::setAreaThreshold(unsigned int minArea, unsigned int maxArea)
{
    _minArea = minArea;
    _maxArea = maxArea;
}

void Tgt2DLocalizer::setBlurringFactor(double factor)
{
    // The negated comparison also refuses NaN, for which every comparison is false; isfinite then
    // stops infinity.
    if (!(factor > 0.0) || !std::isfinite(factor))
        RODGAUGE_THROW_ERROR("blurringFactor must be positive and finite");
    // The detector gets the factor before it is recorded, so if it throws, the recorded value
    // stays as it was.
    if (_spd) _spd->setBlurringFactor(factor);
    _blurringFactor = factor;
}

void Tgt2DLocalizer::setImage(IImage* image)
{
    if (_spd && image) _spd->setImage(image);
    _image = image;
    // Input 0 is the one that resetROI reads back to restore the full size.
    setParent(image, 0);
}

void Tgt2DLocalizer::setROI(int x0, int y0, int x1, int y1)
{
    if (!_image) RODGAUGE_THROW_ERROR("Set Image before use");
    // The upper bounds are exclusive, so x1 may equal the image width, and an empty region is
    // refused. For example, (10, 20, 110, 70) gives offset (10, 20) and size 100 x 50.
    if (!(x0 < x1 && y0 < y1) || x0 < 0 || y0 < 0 || x1 > _image->getWidth() ||
        y1 > _image->getHeight())
        RODGAUGE_THROW_ERROR("Invalid ROI");
    setOffset(x0, y0);
    setSize(x1 - x0, y1 - y0);
}

void Tgt2DLocalizer::resetROI()
{
    setOffset(0, 0);
    if (const auto* input = dynamic_cast<const IImage*>(getInput(0)))
        setSize(input->getWidth(), input->getHeight());
}

void Tgt2DLocalizer::setSubPixelMode(tgt::SubPixelMode mode)
{
    // Asking for the current mode again keeps the existing detector with whatever was set on it.
    if (mode == _spMode) return;
    _spMode = mode;
    std::unique_ptr<tgt::SubPixelDetector> detector;
    switch (mode) {
        case tgt::GaussSubPixel:
            detector.reset(new tgt::GaussSPD);
            break;
        case tgt::AlsmSubPixel:
            detector.reset(new tgt::AlsmSPD);
            break;
        case tgt::GaussCannySubPixel:
            detector.reset(new tgt::GaussCannyAdaptativeSPD);
            break;
        case tgt::TanhDistSubPixel:
            detector.reset(new tgt::TanhDistSPD);
            break;
        default:
            return;
    }
    // The fitted factor is the one recorded and reported.
    detector->setBlurringFactor(_blurringFactor);
    // The new detector gets its image here because setImage reaches just the detector present at
    // the time. The mode and the image can therefore be set in either order.
    if (_image) detector->setImage(_image);
    _spd = std::move(detector);
}

void Tgt2DLocalizer::setTemperatureCorrector(
    boost::shared_ptr<ttool::CorrectTemperatureUV> corrector)
{
    _tempCorrector = std::move(corrector);
}

void Tgt2DLocalizer::setResidualCorrector(boost::shared_ptr<rc::ResidualCorrection> corrector)
{
    _resCorrector = std::move(corrector);
}

void Tgt2DLocalizer::setCamParams(const Vector& camParams)
{
    if (!(camParams.size() == vis::CamSize))
        RODGAUGE_THROW_ERROR("camParams.size() == vis::CamSize");
    _vCamParams = camParams;
}

void Tgt2DLocalizer::doRoughDetection(std::vector<Tgt2D>& targets)
{
    _dazzled = false;
    targets.clear();
    const int nbObjects = getNumberOfObjects();
    targets.reserve(static_cast<std::size_t>(nbObjects));
    int offsetX = 0, offsetY = 0;
    getOffset(offsetX, offsetY);
    // Labels run from 1 to nbObjects inclusive.
    for (int label = 1; label <= nbObjects; ++label) {
        const IBlob& blob = getBlob(label);
        if (blob.area < _minArea || blob.area > _maxArea) continue;
        // The box limits are inclusive, hence the + 1: xmin 10 and xmax 13 make a width of 4.
        const double w = blob.xmax - blob.xmin + 1;
        const double h = blob.ymax - blob.ymin + 1;
        // With the default ratio of 0.4, a 4 x 2 box needs at least 4 blob pixels: 3 / 8 = 0.375
        // is rejected and 4 / 8 = 0.5 passes.
        if (blob.area / (w * h) < _bwRatio) continue;
        double r = w / h;
        // Inverting ratios above 1 treats wide and tall blobs alike: 4 x 2 and 2 x 4 both give
        // 0.5.
        if (r > 1.0) r = 1.0 / r;
        if (r < _aspectRatio) continue;
        Tgt2D target;
        // Blob coordinates are relative to the labelled region, so the offset is added to get
        // full-image pixels.
        target.setImgPos(Pt2D(blob.sumX / blob.sum + offsetX, blob.sumY / blob.sum + offsetY),
                         Pt2D(w, h), Tgt2D::Rough);
        targets.push_back(target);
    }
    // Sets just the flag and keeps the whole list, leaving the decision to the caller. With the
    // default limit, 50 targets do not raise it and 51 do.
    if (targets.size() > _nbMaxBlobs) _dazzled = true;
}

bool Tgt2DLocalizer::doSubPixelLocalization(Tgt2D& target)
{
    if (!_spd) RODGAUGE_THROW_ERROR("Set sub-pixel mode before use");
    const Pt2D pos = target.getImgPos();
    const Pt2D size = target.getTgtSz();
    _spd->initCenter(pos.u, pos.v);
    _spd->initSize(size.u, size.v);
    if (!_spd->detect()) return false;
    // Written as a negated <= so that a NaN is refused; a plain > would let it through. The same
    // holds for the two sigmas below, where a negative variance gives a NaN root.
    if (!(_spd->getGreyLevelRMS() <= _rmsThreshold)) return false;
    const Matrix& cov = _spd->getCenterCov();
    if (!(std::sqrt(cov.at(0, 0)) <= _stdThreshold)) return false;
    if (!(std::sqrt(cov.at(1, 1)) <= _stdThreshold)) return false;
    double u = 0.0, v = 0.0;
    _spd->getSubPixelPos(u, v);
    // Reached after every test has passed, so a refused fit leaves the target untouched. The
    // blob's size is kept, and the step returns to ImgLocalized, so the correction chain must be
    // run again from its start.
    target.setImgPos(Pt2D(u, v), size, Tgt2D::SubPixel);
    return true;
}

void Tgt2DLocalizer::doTemperatureCompensation(Tgt2D& target)
{
    Pt2D pos = target.getImgPos();
    // Without an enabled corrector that has its parameters, the position passes through unchanged.
    // The step still advances, otherwise doWarpMesh would throw.
    if (_tempCorrector && _tempCorrector->isEnabled() && _tempCorrector->areParamsDefined())
        _tempCorrector->correct(pos.u, pos.v);
    target.setTempCompPos(pos);
}

void Tgt2DLocalizer::doWarpMesh(Tgt2D& target)
{
    Pt2D pos = target.getTempCompPos();
    // Optional like the temperature stage: the position is copied on when no correction applies.
    if (_resCorrector && _resCorrector->isEnabled() && _resCorrector->areParamsDefined())
        _resCorrector->correct(pos.u, pos.v, 1.8);
    target.setResCorPos(pos);
}

void Tgt2DLocalizer::undisto(Tgt2D& target)
{
    // The parameters start out empty, so this catches a missing setCamParams call before they are
    // used.
    if (!(_vCamParams.size() == vis::CamSize))
        RODGAUGE_THROW_ERROR("_vCamParams.size() == vis::CamSize");
    Pt2D pos = target.getResCorPos();
    vis::unDisto(_vCamParams, pos.u, pos.v);
    target.setUndistoPos(pos);
}

void Tgt2DLocalizer::toUnit(Tgt2D& target)
{
    if (!(_vCamParams.size() == vis::CamSize))
        RODGAUGE_THROW_ERROR("_vCamParams.size() == vis::CamSize");
    Vector unit(2);
    // Starts from the undistorted position, so undisto must have run on this target; otherwise
    // getUndistoPos throws.
    vis::pixelToUnit(target.getUndistoPos().toVector(), _vCamParams, unit);
    target.setUnitPos(Pt2D(unit[0], unit[1]));
}

}  // namespace sbc
