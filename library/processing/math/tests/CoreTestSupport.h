#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "library/processing/math/MathError.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

namespace coretest {

// Passes when f raises a MathError whose message is exactly msg.
inline ::testing::AssertionResult raises(const std::function<void()>& f, const std::string& msg)
{
    return testsupport::raises<MathError>(f, msg);
}

using testsupport::mat;
using testsupport::vec;

inline std::vector<double> values(const TVector<double>& v)
{
    const double* p = v.data();
    return std::vector<double>(p, p + v.size());
}

inline std::vector<double> values(const TArray<double>& a)
{
    const double* p = a.data();
    return std::vector<double>(p, p + a.size());
}

// Deterministic full-rank values in general position.
inline Matrix sample(int rows, int cols, double seed)
{
    Matrix m(rows, cols, Matrix::NO_INIT);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            m.at(i, j) = std::sin(seed + 0.9 * i * j + 0.3 * j * j + 1.1 * i) * (1 + i % 3);
    return m;
}

// Largest absolute element of a - b.
inline double maxDiff(const Matrix& a, const Matrix& b) { return testsupport::maxAbsDiff(a, b); }
inline double maxDiff(const Vector& a, const Vector& b) { return testsupport::maxAbsDiff(a, b); }

inline Matrix diag(const Vector& v)
{
    Matrix m(v.getSize(), v.getSize(), Matrix::ZERO);
    m.setDiagVector(v);
    return m;
}

// True when a and b hold the same storage (a copy not yet unshared).
inline bool shares(const TVector<double>& a, const TVector<double>& b)
{
    return a.data() == b.data();
}

}  // namespace coretest
