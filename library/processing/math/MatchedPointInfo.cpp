/*
 * Starts a sample as unmatched at parameter 0, with its three vectors built for 2 coordinates;
 * copies are memberwise.
 */
#include "library/processing/math/MatchedPointInfo.h"

MatchedPointInfo::MatchedPointInfo()
    : param(0.0), curvePoint(2), normal(2), matched(false), matchedPoint(2)
{
}

MatchedPointInfo::MatchedPointInfo(const MatchedPointInfo& other) = default;

MatchedPointInfo& MatchedPointInfo::operator=(const MatchedPointInfo& other) = default;

MatchedPointInfo::~MatchedPointInfo() = default;
