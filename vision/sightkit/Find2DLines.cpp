/*
 * Finds lines in a 2D point cloud by growing a candidate from each pair of points not yet joined
 * by a found line. scanPtsCloud fills the line collection that getLineColl and getLine then read,
 * with computeLine refitting a candidate as it grows. The readers throw until a scan has been run,
 * and changing either setting requires a new one.
 */
#include "vision/sightkit/Find2DLines.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "library/processing/math/Geometry.h"
#include "library/processing/math/LineEstimator.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

namespace {

bool holds(const std::vector<Vector>& points, const Vector& p)
{
    return std::any_of(points.begin(), points.end(), [&](const Vector& q) { return q == p; });
}

}  // namespace

Find2DLines::Find2DLines() = default;

Find2DLines::~Find2DLines() = default;

void Find2DLines::setNbMinPts(unsigned int nbMinPts)
{
    if (nbMinPts < 2) SIGHTKIT_THROW("Invalid nb min points, should be >= 2");
    _nbMinPts = nbMinPts;
    // Stored lines were found with the old setting, so the readers refuse them until the next
    // scan.
    _bScanned = false;
}

void Find2DLines::setDistThreshold(double threshold)
{
    if (threshold < 0.0) SIGHTKIT_THROW("Invalid dist threshold, should be >=0");
    _dDistThreshold = threshold;
    _bScanned = false;
}

void Find2DLines::checkScanned() const
{
    if (!_bScanned) SIGHTKIT_THROW("Call scanPtsCloud before use");
}

const std::vector<Find2DLines::LineRecord>& Find2DLines::getLineColl() const
{
    checkScanned();
    return _lineColl;
}

// The returned pointer refers into _lineColl and is valid only until that vector changes.
const Find2DLines::LineRecord* Find2DLines::findLine(const Vector& p1, const Vector& p2) const
{
    for (const LineRecord& line : _lineColl)
        if (holds(line.second, p1) && holds(line.second, p2)) return &line;
    return nullptr;
}

bool Find2DLines::getLine(const Vector& p1, const Vector& p2, LineRecord& line) const
{
    checkScanned();
    if (p1.getSize() != 2 || p2.getSize() != 2) SIGHTKIT_THROW("Invalid 2D point vector size");
    if (p1 == p2) SIGHTKIT_THROW("Invalid cupple of points, points must differ");
    const LineRecord* found = findLine(p1, p2);
    if (found == nullptr) return false;
    line = *found;
    return true;
}

bool Find2DLines::computeLine(LineRecord& line) const
{
    LineEstimator estimator;
    estimator.setDataColl(line.second);
    if (!estimator.estim()) return false;
    line.first = estimator.getEstimParams();
    return true;
}

void Find2DLines::scanPtsCloud(const std::vector<Vector>& cloud)
{
    _bScanned = true;
    _lineColl.clear();
    for (const Vector& p : cloud)
        if (p.getSize() != 2) SIGHTKIT_THROW("Invalid 2D point vector size");

    const size_t n = cloud.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            if (cloud[i] == cloud[j]) continue;
            // Avoids finding a line again from its other pairs: once points 0, 1 and 2 share a
            // line found from (0, 1), the pairs (0, 2) and (1, 2) are skipped.
            if (findLine(cloud[i], cloud[j]) != nullptr) continue;
            LineRecord candidate(Vector(2), {cloud[i], cloud[j]});
            if (!computeLine(candidate)) continue;

            bool failed = false;
            for (size_t k = 0; k < n; ++k) {
                if (k == i || k == j) continue;
                // The distance is taken to the line as refitted so far, so the order of the cloud
                // can affect which points join. A distance equal to the threshold does not count.
                if (pointToPolarLineDist(candidate.first[0], candidate.first[1], cloud[k]) <
                    _dDistThreshold)
                    candidate.second.push_back(cloud[k]);
                if (!computeLine(candidate)) failed = true;
            }
            if (failed || candidate.second.size() < _nbMinPts) continue;

            // Abscissa along the line from the foot of the perpendicular from
            // the origin; points of equal abscissa are dropped.
            const double c = std::cos(candidate.first[0]), s = std::sin(candidate.first[0]);
            const double rho = candidate.first[1];
            std::map<double, Vector> sorted;
            for (const Vector& p : candidate.second) {
                // The foot is (-rho s, rho c) and the direction (c, s). For theta = 0 and rho = 2,
                // the point (5, 2) has abscissa 5.
                const double abscissa = (p[0] + rho * s) * c + (p[1] - rho * c) * s;
                // The map sorts by abscissa, and emplace keeps the point that came first on a tie.
                sorted.emplace(abscissa, p);
            }
            candidate.second.clear();
            for (const auto& entry : sorted) candidate.second.push_back(entry.second);
            _lineColl.push_back(candidate);
        }
}

}  // namespace vis
