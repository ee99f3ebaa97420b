#pragma once

#include <map>
#include <string>

#include "targets/detection/TargetDetector.h"

namespace tgt {

// Coded and single targets of an 8-bit image, found by the scan engine. Every
// engine point named "SCAN" + name is a single target; the points of a coded
// target ("CODE" + code, the reference point, and "SCANCODE" + code + "_" +
// feature) are gathered per code into one FeaturesTarget, its features
// ordered by the table of pattern codes. Both results are read through their
// base (getTargets, getFeaturesTargets). Targets have no width or height.
class GSITargetDetector : public FeaturesTargetDetector, public TargetDetector {
public:
    GSITargetDetector();
    GSITargetDetector(const GSITargetDetector& other);
    GSITargetDetector& operator=(const GSITargetDetector& other);
    ~GSITargetDetector() override;

    // UChar images only ("Only UChar data type is supported"); not owned;
    // null leaves the detector without an image.
    void setImage(IImage* image) override;
    void scan() override;
    // Width and height at least 1 ("Invalid ROI"); not checked against the
    // image. Points are kept when strictly inside it.
    void setROI(int x0, int y0, int x1, int y1) override;
    void resetROI() override;

protected:
    bool inROI(double x, double y) const;
    // The pattern-code table: built once, read without inserting (an unknown
    // name has code 0).
    static const std::map<std::string, int>& initMap();
    static int patternCode(const std::string& name);

private:
    IImage* _image = nullptr;
    int _x0 = -1, _y0 = -1, _x1 = -1, _y1 = -1;
    bool _roi = false;
    std::multimap<std::string, Target> _pending;
};

}  // namespace tgt
