#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "library/processing/math/MathError.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

namespace geomtest {

using testsupport::kPi;

// Passes when f raises a MathError whose message is exactly msg.
inline ::testing::AssertionResult raisesMathError(const std::function<void()>& f,
                                                  const std::string& msg)
{
    return testsupport::raises<MathError>(f, msg);
}

using testsupport::mat;
using testsupport::maxAbsDiff;
using testsupport::vec;

// Elementary rotations about x, y and z.
inline Matrix rotX(double a)
{
    return mat(3, 3, {1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a)});
}
inline Matrix rotY(double a)
{
    return mat(3, 3, {std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a)});
}
inline Matrix rotZ(double a)
{
    return mat(3, 3, {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1});
}

// Small deterministic generator for test inputs (uniform in [lo, hi)).
class Draw {
public:
    explicit Draw(unsigned int seed) : _state(seed) {}
    double operator()(double lo, double hi)
    {
        _state = _state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double u = static_cast<double>(_state >> 11) / 9007199254740992.0;
        return lo + (hi - lo) * u;
    }

private:
    unsigned long long _state;
};

}  // namespace geomtest
