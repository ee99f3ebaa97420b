#pragma once

#include "library/processing/math/Vector.h"

// One sample of a B-spline curve and the target point paired with it.
class MatchedPointInfo {
public:
    MatchedPointInfo();
    MatchedPointInfo(const MatchedPointInfo& other);
    MatchedPointInfo& operator=(const MatchedPointInfo& other);
    ~MatchedPointInfo();

    double param;         // curve parameter s of the sample
    Vector curvePoint;    // (x(s), y(s))
    Vector normal;        // unit normal: the unit tangent turned by +90 degrees
    bool matched;         // set by the caller when a target was found
    Vector matchedPoint;  // the target (x, y)
};
