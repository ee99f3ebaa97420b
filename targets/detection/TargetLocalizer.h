#pragma once

#include "targets/detection/TargetDetector.h"

class ISeqLabelImg;

namespace tgt {

class SubPixelDetector;

// Sub-pixel model of the target localizer.
enum SubPixelMode {
    NoSubPixel = 0,          // the blob's centre of gravity
    GaussSubPixel = 1,       // GaussSPD
    AlsmSubPixel = 2,        // AlsmSPD (its pattern set through getSubPixelDetector)
    GaussCannySubPixel = 3,  // GaussCannyAdaptativeSPD
    TanhDistSubPixel = 4,    // TanhDistSPD
};

// Binary labelling of the region with the binary-label detector's limits,
// then, in a sub-pixel mode, refinement of every accepted blob; blobs that
// fail a limit, the refinement, the RMS threshold or the std threshold are
// dropped. The label operator and the sub-pixel detector belong to one
// localizer: a copy takes them over, and a localizer left without them raises
// "Detector operators were moved to a copy" when used.
class TargetLocalizer : public TargetDetector {
public:
    TargetLocalizer();
    TargetLocalizer(TargetLocalizer& other);
    TargetLocalizer& operator=(TargetLocalizer& other);
    ~TargetLocalizer() override;

    // Null: "Bad Pointer".
    void setImage(IImage* image) override;
    void scan() override;
    // After setImage; non-empty and inside the image, else "Invalid ROI".
    void setROI(int x0, int y0, int x1, int y1) override;
    void resetROI() override;

    // A mode outside 0 to 4 is refused ("Invalid sub-pixel mode").
    void setSubPixelMode(SubPixelMode mode);
    SubPixelMode getSubPixelMode() const { return _mode; }
    // Still owned by the localizer; null before the first sub-pixel mode.
    SubPixelDetector* getSubPixelDetector() { return _subPixel; }

    void setIntensityThreshold(double threshold);
    double getIntensityThreshold() const;
    void setAreaThreshold(unsigned int minArea, unsigned int maxArea);
    unsigned int getMinArea() const { return _minArea; }
    unsigned int getMaxArea() const { return _maxArea; }
    void setBlackWhiteRatio(double ratio) { _blackWhiteRatio = ratio; }
    double getBlackWhiteRatio() const { return _blackWhiteRatio; }
    void setAspectRatio(double ratio) { _aspectRatio = ratio; }
    double getAspectRatio() const { return _aspectRatio; }
    // Largest accepted grey-level RMS of a refinement.
    void setRMSThreshold(double threshold) { _rmsThreshold = threshold; }
    double getRMSThreshold() const { return _rmsThreshold; }
    // Largest accepted standard deviation of each centre coordinate, pixels.
    void setStdThreshold(double threshold) { _stdThreshold = threshold; }
    double getStdThreshold() const { return _stdThreshold; }
    // Handed to the sub-pixel detector at each scan; refused like the
    // detectors' own factor.
    void setBlurringFactor(double factor);
    double getBlurringFactor() const { return _blurringFactor; }
    ISeqLabelImg* getBinLabelOp() const;

protected:
    void switchSubPixelMode();

private:
    ISeqLabelImg& op() const;

    ISeqLabelImg* _labelOp;
    SubPixelDetector* _subPixel = nullptr;
    IImage* _image = nullptr;
    unsigned int _minArea = 4;
    unsigned int _maxArea = 300;
    double _blackWhiteRatio = 0.4;
    double _aspectRatio = 0.4;
    SubPixelMode _mode = NoSubPixel;
    SubPixelMode _currentModel = NoSubPixel;
    double _blurringFactor = 3.0;
    double _rmsThreshold = 30.0;
    double _stdThreshold = 0.1;
};

}  // namespace tgt
