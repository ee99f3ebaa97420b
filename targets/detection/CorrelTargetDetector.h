#pragma once

#include "targets/detection/TargetDetector.h"

class IKernel;
class IMultiResCorrel;

namespace tgt {

// Targets that look like a pattern, found by correlation at two resolutions:
// the reduced image against the reduced pattern for candidates, then the full
// pattern in a 5 x 5 window around each. Targets are the best maxima, in the
// correlation operator's order, without extent or identity. The operator
// belongs to one detector: a copy takes it over, and a detector left without
// one raises "Detector operators were moved to a copy" when used.
class CorrelTargetDetector : public TargetDetector {
public:
    CorrelTargetDetector();
    CorrelTargetDetector(CorrelTargetDetector& other);
    CorrelTargetDetector& operator=(CorrelTargetDetector& other);
    ~CorrelTargetDetector() override;

    void setImage(IImage* image) override;
    void scan() override;
    void setROI(int x0, int y0, int x1, int y1) override;
    void resetROI() override;

    // Prepares both levels for the pattern (kept by the caller).
    void init(int reduction, IKernel* kernel);
    // The number of maxima kept.
    void setNbTargets(int n);
    IMultiResCorrel* getMultiResCorrel();

private:
    IMultiResCorrel& op() const;

    int _reduction = 2;
    IMultiResCorrel* _correl;
};

}  // namespace tgt
