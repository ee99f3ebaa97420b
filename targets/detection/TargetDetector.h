#pragma once

#include <vector>

#include "targets/detection/Target.h"

class IImage;

namespace tgt {

// Interface of every detector: an image (borrowed; the caller keeps it alive),
// optionally a region x0 <= x < x1, y0 <= y < y1 of it, and scans. A detector
// is used by one thread at a time.
class AbstractTargetDetector {
public:
    AbstractTargetDetector();
    AbstractTargetDetector(const AbstractTargetDetector& other);
    AbstractTargetDetector& operator=(const AbstractTargetDetector& other);
    virtual ~AbstractTargetDetector();

    virtual void setImage(IImage* image) = 0;
    virtual void scan() = 0;
    virtual void setROI(int x0, int y0, int x1, int y1) = 0;
    virtual void resetROI() = 0;
};

// A detector that keeps the targets of its last scan.
class TargetDetector : public AbstractTargetDetector {
public:
    TargetDetector();
    TargetDetector(const TargetDetector& other);
    TargetDetector& operator=(const TargetDetector& other);
    ~TargetDetector() override;

    // Appends copies of the targets, in order, to out (not cleared).
    virtual void getTargets(std::vector<Target>& out);
    virtual std::vector<Target>& getTargets();

protected:
    std::vector<Target> _targets;
};

// A detector that keeps the composite targets of its last scan.
class FeaturesTargetDetector : public AbstractTargetDetector {
public:
    FeaturesTargetDetector();
    FeaturesTargetDetector(const FeaturesTargetDetector& other);
    FeaturesTargetDetector& operator=(const FeaturesTargetDetector& other);
    ~FeaturesTargetDetector() override;

    virtual std::vector<FeaturesTarget>& getFeaturesTargets();

protected:
    std::vector<FeaturesTarget> _featuresTargets;
};

}  // namespace tgt
