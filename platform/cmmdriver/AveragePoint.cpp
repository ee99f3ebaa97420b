/*
 * Keeps a short history of path points and turns it into a direction. AddPoint thins and bounds
 * the history; GetVector only reads it, averaging afresh on each call.
 */
#include "platform/cmmdriver/AveragePoint.h"

#include <cmath>

namespace CMMDriverLib {

CAveragePoint::CAveragePoint(double distance, std::size_t count, double tolerance)
    : _distance(distance), _count(count), _tolerance(tolerance)
{
}

void CAveragePoint::AddPoint(double x, double y, double z)
{
    if (_count == 0) return;
    if (!_points.empty()) {
        const auto& last = _points.back();
        // The distance is measured from the last kept point, so small steps add up: with distance
        // 1, points at 0, 0.6 and 1.2 keep 0 and 1.2.
        if (std::hypot(x - last[0], y - last[1], z - last[2]) < _distance) return;
    }
    _points.push_back({x, y, z});
    while (_points.size() > _count) _points.pop_front();
}

bool CAveragePoint::GetVector(double x, double y, double z, double* i, double* j, double* k) const
{
    if (_points.empty() || !i || !j || !k) return false;
    std::array<double, 3> mean{};
    for (const auto& p : _points)
        for (std::size_t c = 0; c < 3; ++c) mean[c] += p[c];
    for (double& m : mean) m /= static_cast<double>(_points.size());
    const double dx = x - mean[0], dy = y - mean[1], dz = z - mean[2];
    const double length = std::hypot(dx, dy, dz);
    // The negated comparison also turns away a NaN length, and with tolerance 0 it prevents a
    // division by zero.
    if (!(length > _tolerance)) return false;
    *i = dx / length;
    *j = dy / length;
    *k = dz / length;
    return true;
}

}  // namespace CMMDriverLib
