#pragma once

#include <array>
#include <cstddef>
#include <deque>

namespace CMMDriverLib {

// The mean of the last points of a path, and the direction from it to a
// point (the approach direction of a probe). A point is kept only when it
// lies at least `distance` from the last one kept (0: every point); at most
// `count` points are kept, the oldest going first.
class CAveragePoint {
public:
    CAveragePoint(double distance, std::size_t count, double tolerance);

    void AddPoint(double x, double y, double z);
    // The unit vector from the mean of the kept points to (x, y, z); false,
    // with the out values untouched, without points or when the two lie
    // within the tolerance of each other.
    bool GetVector(double x, double y, double z, double* i, double* j, double* k) const;
    void Reset() { _points.clear(); }
    std::size_t Count() const { return _points.size(); }

private:
    double _distance;
    std::size_t _count;
    double _tolerance;
    std::deque<std::array<double, 3>> _points;
};

}  // namespace CMMDriverLib
