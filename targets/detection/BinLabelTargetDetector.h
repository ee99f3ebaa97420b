#pragma once

#include <vector>

#include "targets/detection/TargetDetector.h"

class ISeqLabelImg;

namespace tgt {

// Rough detector of bright targets: binarises the region with the intensity
// threshold, labels the 8-connected blobs and makes one target per blob (its
// grey-weighted centre of gravity, its bounding box's width and height, its
// label as identity). Blobs outside the area, fill-ratio or aspect-ratio
// limits become invalid targets. The label operator belongs to one detector:
// a copy takes it over, and a detector left without one raises
// "Detector operators were moved to a copy" when used.
class BinLabelTargetDetector : public TargetDetector {
public:
    BinLabelTargetDetector();
    // Moves the label operator from other; the rest is copied.
    BinLabelTargetDetector(BinLabelTargetDetector& other);
    BinLabelTargetDetector& operator=(BinLabelTargetDetector& other);
    ~BinLabelTargetDetector() override;

    // Becomes the label operator's input (not checked, not owned).
    void setImage(IImage* image) override;
    void scan() override;
    // Width and height at least 1, else "Invalid ROI"; not checked against
    // the image.
    void setROI(int x0, int y0, int x1, int y1) override;
    void resetROI() override;

    // Areas in pixels, both bounds inclusive; no check that min <= max.
    void setAreaThreshold(unsigned int minArea, unsigned int maxArea);
    unsigned int getMinArea() const { return _minArea; }
    unsigned int getMaxArea() const { return _maxArea; }
    // Smallest accepted area / bounding-box area.
    void setBlackWhiteRatio(double ratio) { _blackWhiteRatio = ratio; }
    double getBlackWhiteRatio() const { return _blackWhiteRatio; }
    // Smallest accepted shorter / longer bounding-box side.
    void setAspectRatio(double ratio) { _aspectRatio = ratio; }
    double getAspectRatio() const { return _aspectRatio; }
    // Binarisation threshold (grey level); the next scan labels again.
    void setIntensityThreshold(double threshold);

    ISeqLabelImg* getBinLabelOp() const;
    std::vector<Target>& getInvalidTargets() { return _invalidTargets; }

private:
    ISeqLabelImg& op() const;

    ISeqLabelImg* _labelOp;
    unsigned int _minArea = 3;
    unsigned int _maxArea = 300;
    double _blackWhiteRatio = 0.4;
    double _aspectRatio = 0.4;
    std::vector<Target> _invalidTargets;
};

}  // namespace tgt
