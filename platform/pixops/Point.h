#pragma once

namespace Ipp {

// A point of the image plane (x to the right, y down, in pixels or any unit
// the caller uses).
template <typename T>
struct Point {
    T x{};
    T y{};

    Point() = default;
    Point(T px, T py) : x(px), y(py) {}
};

}  // namespace Ipp
