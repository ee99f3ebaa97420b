/*
 * Wraps a vector that grows at its end, so points keep the order in which they were added; callers
 * read them but cannot alter them in place.
 */
#pragma once

#include <cstddef>
#include <vector>

#include "platform/pixops/Point.h"

namespace Ipp {

// An ordered list of points (a polyline, a contour, curve samples).
template <typename T>
class ListPoint {
public:
    using const_iterator = typename std::vector<Point<T>>::const_iterator;

    void clear() { _points.clear(); }
    void push_back(const Point<T>& p) { _points.push_back(p); }

    std::size_t size() const { return _points.size(); }
    bool empty() const { return _points.empty(); }
    // The index is not checked: i must be below size().
    const Point<T>& operator[](std::size_t i) const { return _points[i]; }
    const_iterator begin() const { return _points.begin(); }
    const_iterator end() const { return _points.end(); }

private:
    std::vector<Point<T>> _points;
};

}  // namespace Ipp
