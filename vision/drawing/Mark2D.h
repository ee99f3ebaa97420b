#pragma once

#include "platform/pixops/Point.h"
#include "vision/drawing/Shape2D.h"

namespace drw {

// A 2D frame: origin (x0, y0) and angle theta (radians) in absolute
// coordinates. fromAbs turns the offset from the origin by +theta; toAbs is
// its inverse.
class Mark2D {
public:
    // Origin (0, 0), theta 0.
    Mark2D();
    Mark2D(const Ipp::Point<double>& origin, double theta);
    Mark2D(const Mark2D& other) = default;
    Mark2D& operator=(const Mark2D& other) = default;

    void fromAbs(double x, double y, double& u, double& v) const;
    void toAbs(double u, double v, double& x, double& y) const;
    void fromAbs(const Ipp::Point<double>& in, Ipp::Point<double>& out) const;
    void toAbs(const Ipp::Point<double>& in, Ipp::Point<double>& out) const;
    // Bounding rectangles of the mapped corners.
    Rectangle fromAbs(const Rectangle& r) const;
    Rectangle toAbs(const Rectangle& r) const;

private:
    double _x0 = 0.0;
    double _y0 = 0.0;
    double _cos = 1.0;
    double _sin = 0.0;
};

}  // namespace drw
