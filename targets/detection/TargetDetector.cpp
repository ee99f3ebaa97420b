/*
 * Holds the result lists of the detector base classes and hands them out, either as appended
 * copies or as a reference to the stored vector. Filling the lists is left to the derived classes'
 * scan.
 */
#include "targets/detection/TargetDetector.h"

namespace tgt {

AbstractTargetDetector::AbstractTargetDetector() = default;
AbstractTargetDetector::AbstractTargetDetector(const AbstractTargetDetector&) = default;
AbstractTargetDetector& AbstractTargetDetector::operator=(const AbstractTargetDetector&) = default;
AbstractTargetDetector::~AbstractTargetDetector() = default;

TargetDetector::TargetDetector() = default;
TargetDetector::TargetDetector(const TargetDetector& other) = default;
TargetDetector& TargetDetector::operator=(const TargetDetector& other) = default;
TargetDetector::~TargetDetector() = default;

void TargetDetector::getTargets(std::vector<Target>& out)
{
    // Inserting a vector's own range into itself is undefined, since growth can invalidate the
    // iterators. The copy avoids that, and the list simply doubles: {a, b} becomes {a, b, a, b}.
    if (&out == &_targets) {
        const std::vector<Target> copy(_targets);
        out.insert(out.end(), copy.begin(), copy.end());
    } else {
        out.insert(out.end(), _targets.begin(), _targets.end());
    }
}

std::vector<Target>& TargetDetector::getTargets()
{
    // This is the live list: what a caller changes here changes the detector's own results.
    return _targets;
}

FeaturesTargetDetector::FeaturesTargetDetector() = default;
FeaturesTargetDetector::FeaturesTargetDetector(const FeaturesTargetDetector& other) = default;
FeaturesTargetDetector& FeaturesTargetDetector::operator=(const FeaturesTargetDetector& other) =
    default;
FeaturesTargetDetector::~FeaturesTargetDetector() = default;

std::vector<FeaturesTarget>& FeaturesTargetDetector::getFeaturesTargets()
{
    return _featuresTargets;
}

}  // namespace tgt
