#pragma once

#include <boost/shared_ptr.hpp>
#include <memory>
#include <vector>

#include "library/processing/math/Vector.h"
#include "platform/pixops/ISeqLabelImg.h"
#include "targets/detection/TargetLocalizer.h"

namespace ttool {
class CorrectTemperatureUV;
}
namespace rc {
class ResidualCorrection;
}

namespace sbc {

// A 2D point (u, v): image column and row in pixels, or a width and a height.
struct Pt2D {
    Pt2D() = default;
    Pt2D(double u_, double v_) : u(u_), v(v_) {}
    Vector toVector() const;

    double u = 0.0;
    double v = 0.0;
};

// One detected target with its position after each stage of the correction
// chain. Stages advance one at a time; setImgPos is the only way back.
class Tgt2D {
public:
    enum Step {
        NotLocalized = 0,
        ImgLocalized = 1,
        TemperatureCompensated = 2,
        ResCorrected = 3,
        Undistorted = 4,
        Normalized = 5,
    };
    enum LocalizationMode {
        Rough = 0,     // centroid of a labelled blob
        SubPixel = 1,  // centre fitted by the sub-pixel detector
    };

    Tgt2D() = default;

    // From any step; the step becomes ImgLocalized.
    void setImgPos(const Pt2D& pos, const Pt2D& size, LocalizationMode mode);
    const Pt2D& getImgPos() const;
    const Pt2D& getTgtSz() const;
    const LocalizationMode& getLocalizationMode() const;
    // Each setter needs the step just before its own; each getter its own
    // step or a later one (plain Error otherwise).
    void setTempCompPos(const Pt2D& pos);
    const Pt2D& getTempCompPos() const;
    void setResCorPos(const Pt2D& pos);
    const Pt2D& getResCorPos() const;
    void setUndistoPos(const Pt2D& pos);
    const Pt2D& getUndistoPos() const;
    void setUnitPos(const Pt2D& pos);
    const Pt2D& getUnitPos() const;
    const Step& getStep() const { return _step; }

private:
    Pt2D _imgPos;
    Pt2D _tgtSz;
    Pt2D _tempCompPos;
    Pt2D _resCorPos;
    Pt2D _undistoPos;
    Pt2D _unitPos;
    Step _step = NotLocalized;
    LocalizationMode _locMode = Rough;
};

// Finds the targets of one camera image by binary labelling, refines chosen
// ones with a sub-pixel detector and carries each through temperature
// compensation, residual correction, undistortion and unit coordinates.
// Positions are full-image pixels. One thread uses a localizer at a time.
class Tgt2DLocalizer : public ISeqLabelImg {
public:
    Tgt2DLocalizer();
    ~Tgt2DLocalizer() override;
    Tgt2DLocalizer(const Tgt2DLocalizer&) = delete;
    Tgt2DLocalizer& operator=(const Tgt2DLocalizer&) = delete;

    void setIntensityThreshold(double threshold);
    double getIntensityThreshold() const { return intensityThreshold; }
    // Accepted blob areas, pixels, inclusive.
    void setAreaThreshold(unsigned int minArea, unsigned int maxArea);
    unsigned int getMinArea() const { return _minArea; }
    unsigned int getMaxArea() const { return _maxArea; }
    // Smallest fill ratio (blob pixels over bounding-box area).
    void setBlackWhiteRatio(double ratio) { _bwRatio = ratio; }
    double getBlackWhiteRatio() const { return _bwRatio; }
    // Smallest short-over-long side ratio of the bounding box.
    void setAspectRatio(double ratio) { _aspectRatio = ratio; }
    double getAspectRatio() const { return _aspectRatio; }
    // More accepted blobs than this marks the image dazzled.
    void setNbMaxBlobs(unsigned int nb) { _nbMaxBlobs = nb; }
    unsigned int getNbMaxBlobs() const { return _nbMaxBlobs; }
    // Largest grey-level RMS of an accepted fit.
    void setRMSThreshold(double threshold) { _rmsThreshold = threshold; }
    double getRMSThreshold() const { return _rmsThreshold; }
    // Largest standard deviation of a fitted centre, pixels, in u and in v.
    void setStdThreshold(double threshold) { _stdThreshold = threshold; }
    double getStdThreshold() const { return _stdThreshold; }
    // Handed to the current detector and to every new one; a factor that is
    // not positive and finite is refused.
    void setBlurringFactor(double factor);
    double getBlurringFactor() const { return _blurringFactor; }

    // The image (borrowed until the next setImage) becomes the labeller's
    // input and the detector's image.
    void setImage(IImage* image);
    // Region [x0, x1) x [y0, y1) of the labelling, inside the image.
    void setROI(int x0, int y0, int x1, int y1);
    void resetROI();

    // 1 Gauss, 2 ALSM, 3 Gauss-Canny, 4 tanh distance; another value is
    // stored and keeps the current detector.
    void setSubPixelMode(tgt::SubPixelMode mode);
    tgt::SubPixelMode getSubPixelMode() const { return _spMode; }
    // Owned by the localizer; null before the first detector.
    tgt::SubPixelDetector* getSubPixelDetector() const { return _spd.get(); }

    void setTemperatureCorrector(boost::shared_ptr<ttool::CorrectTemperatureUV> corrector);
    void setResidualCorrector(boost::shared_ptr<rc::ResidualCorrection> corrector);
    // vis::CamSize values.
    void setCamParams(const Vector& camParams);

    // The accepted blobs of the labelled region, in label order.
    void doRoughDetection(std::vector<Tgt2D>& targets);
    bool isDazzled() const { return _dazzled; }
    // Refines the target's centre; false, leaving the target, when the fit is
    // refused (failed, RMS or sigma above its threshold, or not a number).
    bool doSubPixelLocalization(Tgt2D& target);

    // The correction chain, in this order.
    void doTemperatureCompensation(Tgt2D& target);
    void doWarpMesh(Tgt2D& target);
    void undisto(Tgt2D& target);
    void toUnit(Tgt2D& target);

private:
    std::unique_ptr<tgt::SubPixelDetector> _spd;
    tgt::SubPixelMode _spMode = tgt::NoSubPixel;
    IImage* _image = nullptr;
    unsigned int _minArea = 4;
    unsigned int _maxArea = 300;
    double _bwRatio = 0.4;
    double _aspectRatio = 0.4;
    unsigned int _nbMaxBlobs = 50;
    bool _dazzled = false;
    double _blurringFactor = 3.0;
    double _rmsThreshold = 30.0;
    double _stdThreshold = 0.1;
    boost::shared_ptr<ttool::CorrectTemperatureUV> _tempCorrector;
    boost::shared_ptr<rc::ResidualCorrection> _resCorrector;
    Vector _vCamParams;
};

}  // namespace sbc
