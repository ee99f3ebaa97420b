/*
 * Finds near-collinear groups in a 2D cloud by using pairs of points as line seeds and gathering
 * the other points close enough to each line. Groups below the minimum size are discarded, as are
 * those contained in a group already kept. A flag shared by the setters, the scan and the getter
 * ties results to the current settings: changing one calls for a new scan. Run time grows roughly
 * with the cube of the number of points.
 */
#include "scalebar/Find2DLines.h"

#include <algorithm>
#include <cmath>

#include "library/processing/math/Geometry.h"
#include "scalebar/RodGaugeError.h"

namespace sbc {

void Find2DLines::setNbMinPts(unsigned int n)
{
    if (n < 2) RODGAUGE_THROW_ERROR("Invalid nb min points, should be >= 2");
    _nbMinPts = n;
    _scanned = false;
}

void Find2DLines::setDistThreshold(double d)
{
    // The negated test also refuses NaN, which d < 0.0 would let through.
    if (!(d >= 0.0)) RODGAUGE_THROW_ERROR("Invalid dist threshold, should be >=0");
    _distThreshold = d;
    _scanned = false;
}

const Find2DLines::LineColl& Find2DLines::getLineColl() const
{
    if (!_scanned) RODGAUGE_THROW_ERROR("Call scanPtsCloud before use");
    return _lineColl;
}

bool Find2DLines::computeLine(const std::vector<Vector>& points, Line& line) const
{
    // Must run while the line holds just its two seeds, before other points join it.
    if (line.second.size() != 2) RODGAUGE_THROW_ERROR("nb points !=  2 in collection");
    const Vector& p0 = points[line.second[0]];
    const Vector& p1 = points[line.second[1]];
    const double theta = std::atan2(p1[1] - p0[1], p1[0] - p0[0]);
    // Folds the angle so that both orders of a pair give one direction: from (0,0) to (-1,1) theta
    // is 3pi/4 and r becomes -pi/4, while the reverse order gives -pi/4 and keeps it.
    double r = theta - std::floor(theta / M_PI) * M_PI;
    if (r > M_PI / 2) r -= M_PI;
    Vector params(2);
    params[0] = r;
    params[1] = std::cos(r) * p0[1] - std::sin(r) * p0[0];
    line.first = params;
    return true;
}

void Find2DLines::scanPtsCloud(const std::vector<Vector>& points)
{
    _scanned = true;
    _lineColl.clear();
    for (const Vector& p : points)
        if (p.size() != 2) RODGAUGE_THROW_ERROR("Invalid 2D point vector size");
    const unsigned int n = static_cast<unsigned int>(points.size());
    std::vector<std::set<unsigned int>> known;
    for (unsigned int i = 0; i < n; ++i)
        for (unsigned int j = i + 1; j < n; ++j) {
            // Coincident points define no direction, and atan2(0, 0) would pass for a horizontal
            // line.
            if (points[i] == points[j]) continue;
            Line line(Vector(), {i, j});
            computeLine(points, line);
            const double theta = line.first[0], rho = line.first[1];
            std::set<unsigned int> members{i, j};
            for (unsigned int k = 0; k < n; ++k) {
                if (k == i || k == j) continue;
                if (pointToPolarLineDist(theta, rho, points[k]) < _distThreshold) {
                    line.second.push_back(k);
                    members.insert(k);
                }
            }
            if (line.second.size() < _nbMinPts) continue;
            // Position along the direction u, measured from the foot of the
            // normal: t = (p - rho N) . u with N = (-sin, cos).
            const double c = std::cos(theta), s = std::sin(theta);
            auto along = [&](unsigned int k) {
                return (points[k][0] + rho * s) * c + (points[k][1] - rho * c) * s;
            };
            std::stable_sort(line.second.begin(), line.second.end(),
                             [&](unsigned int a, unsigned int b) { return along(a) < along(b); });
            bool dropped = false;
            // Walking backwards keeps the indices still to visit valid after an erase. Erasing
            // touches known but not _lineColl, so positions in the two need not match.
            for (std::size_t w = known.size(); w-- > 0;) {
                if (std::includes(known[w].begin(), known[w].end(), members.begin(),
                                  members.end())) {
                    dropped = true;
                    break;
                }
                if (std::includes(members.begin(), members.end(), known[w].begin(), known[w].end()))
                    known.erase(known.begin() + static_cast<std::ptrdiff_t>(w));
            }
            if (dropped) continue;
            _lineColl.push_back(std::move(line));
            known.push_back(std::move(members));
        }
}

}  // namespace sbc
