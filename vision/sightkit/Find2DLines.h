#pragma once

#include <utility>
#include <vector>

#include "library/processing/math/Vector.h"

namespace vis {

// Finds the straight lines formed by points of a 2D cloud. Every pair of
// distinct points seeds a candidate line that takes every other point closer
// to it than the threshold (refitting after each); a candidate with enough
// points is kept, its points sorted along the line. A point may belong to
// several lines. Lines are (theta, rho): -sin(theta) x + cos(theta) y = rho.
class Find2DLines {
public:
    // A line and the points that form it.
    using LineRecord = std::pair<Vector, std::vector<Vector>>;

    Find2DLines();
    ~Find2DLines();

    // At least 2.
    void setNbMinPts(unsigned int nbMinPts);
    // At least 0, in the units of the points.
    void setDistThreshold(double threshold);

    void scanPtsCloud(const std::vector<Vector>& cloud);
    const std::vector<LineRecord>& getLineColl() const;
    // The first line found that holds both points; false when none does.
    bool getLine(const Vector& p1, const Vector& p2, LineRecord& line) const;

protected:
    // Orthogonal regression of the record's points into its line; false when
    // the fit fails (the line is then left as it was).
    bool computeLine(LineRecord& line) const;

private:
    void checkScanned() const;
    const LineRecord* findLine(const Vector& p1, const Vector& p2) const;

    unsigned int _nbMinPts = 3;
    double _dDistThreshold = 0.1;
    std::vector<LineRecord> _lineColl;
    bool _bScanned = false;
};

}  // namespace vis
