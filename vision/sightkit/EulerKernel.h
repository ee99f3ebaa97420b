#pragma once

#include <cmath>

namespace vis {
namespace detail {

// Row-major rotation R = Rz(e0) * Ry(e1) * Rx(e2) of the numeric library's
// Euler angles, on the stack, for loops that must not allocate.
inline void eulerRotation(double e0, double e1, double e2, double* r)
{
    const double c0 = std::cos(e0), s0 = std::sin(e0);
    const double c1 = std::cos(e1), s1 = std::sin(e1);
    const double c2 = std::cos(e2), s2 = std::sin(e2);
    r[0] = c1 * c0;
    r[1] = s2 * s1 * c0 - c2 * s0;
    r[2] = c2 * s1 * c0 + s2 * s0;
    r[3] = c1 * s0;
    r[4] = s2 * s1 * s0 + c2 * c0;
    r[5] = c2 * s1 * s0 - s2 * c0;
    r[6] = -s1;
    r[7] = s2 * c1;
    r[8] = c2 * c1;
}

}  // namespace detail
}  // namespace vis
