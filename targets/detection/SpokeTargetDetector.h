#pragma once

#include "targets/detection/TargetDetector.h"

class IGroupPointsNeighborhoodMethod;
class IMultiplyImg;
class ISobelXYImg;
class ISpokeDirectionImg;
class ISpokeResultsExtractor;

namespace tgt {

// Targets made of spokes (lines meeting in a centre), found from the image
// gradients: Sobel gradients, a spoke response, its candidate points and a
// grouping of neighbouring candidates into one point per target. An optional
// mask (in the coordinates of the region) is multiplied into the three inputs
// of the spoke response. The operators belong to one detector: a copy takes
// them over, and a detector left without them raises "Detector operators were
// moved to a copy" when used.
class SpokeTargetDetector : public TargetDetector {
public:
    SpokeTargetDetector();
    SpokeTargetDetector(SpokeTargetDetector& other);
    SpokeTargetDetector& operator=(SpokeTargetDetector& other);
    ~SpokeTargetDetector() override;

    void setImage(IImage* image) override;
    void scan() override;
    void setROI(int x0, int y0, int x1, int y1) override;
    void resetROI() override;

    // Null returns to the unmasked chain; the mask is not owned.
    void setMaskImg(IImage* mask);
    ISobelXYImg* getSobelOp();
    ISpokeDirectionImg* getSpokeOp();
    ISpokeResultsExtractor* getExtractorOp();
    IGroupPointsNeighborhoodMethod* getGroupOp();

private:
    void checkOperators() const;
    void release();
    void take(SpokeTargetDetector& other);

    ISobelXYImg* _sobel;
    IImage* _gradX;
    IImage* _gradY;
    IMultiplyImg* _productX;
    IMultiplyImg* _productY;
    IMultiplyImg* _productGrad;
    ISpokeDirectionImg* _spoke;
    ISpokeResultsExtractor* _extractor;
    IGroupPointsNeighborhoodMethod* _group;
};

}  // namespace tgt
