#pragma once

#include <set>
#include <utility>
#include <vector>

#include "library/processing/math/Vector.h"

namespace sbc {

// Finds the sets of collinear points of a 2D cloud. Every pair of distinct
// points seeds a line (theta, rho): the points with
// -x sin(theta) + y cos(theta) = rho, theta in (-pi/2, pi/2]; every other
// point closer than the threshold joins it, without refitting. A line with
// enough points whose set is not held by an earlier line is kept, its points
// ordered along the direction (cos theta, sin theta); earlier lines whose sets
// it holds stay in the collection.
class Find2DLines {
public:
    // Line parameters and point indices into the scanned cloud.
    using Line = std::pair<Vector, std::vector<unsigned int>>;
    using LineColl = std::vector<Line>;

    Find2DLines() = default;

    // n >= 2.
    void setNbMinPts(unsigned int n);
    // d >= 0, in the unit of the points.
    void setDistThreshold(double d);
    unsigned int getNbMinPts() const { return _nbMinPts; }
    double getDistThreshold() const { return _distThreshold; }

    void scanPtsCloud(const std::vector<Vector>& points);
    // Valid from a scan until the next scan or setter.
    const LineColl& getLineColl() const;

protected:
    // Parameters of the line through the two points of a line of exactly two
    // indices.
    bool computeLine(const std::vector<Vector>& points, Line& line) const;

private:
    unsigned int _nbMinPts = 3;
    double _distThreshold = 0.1;
    LineColl _lineColl;
    bool _scanned = false;
};

}  // namespace sbc
