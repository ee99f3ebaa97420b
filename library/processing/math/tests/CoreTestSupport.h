#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "library/processing/math/MathError.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

namespace coretest {

// Passes when f raises a MathError whose message is exactly msg.
inline ::testing::AssertionResult raises(const std::function<void()>& f, const std::string& msg)
{
    try {
        f();
    } catch (const MathError& e) {
        const std::string text = e.what();
        const std::string tail = ": error : \"" + msg + "\"\n";
        if (text.size() >= tail.size() &&
            text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "raised " << text;
    } catch (...) {
        return ::testing::AssertionFailure() << "raised something else than MathError";
    }
    return ::testing::AssertionFailure() << "raised nothing";
}

inline Vector vec(std::initializer_list<double> values)
{
    std::vector<double> v(values);
    return Vector(v.data(), static_cast<int>(v.size()));
}

// Row-major rows x cols matrix from its values.
inline Matrix mat(int rows, int cols, std::initializer_list<double> values)
{
    std::vector<double> v(values);
    EXPECT_EQ(static_cast<std::size_t>(rows) * cols, v.size());
    return Matrix(v.data(), rows, cols);
}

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

// True when a and b hold the same storage (a copy not yet unshared).
inline bool shares(const TVector<double>& a, const TVector<double>& b)
{
    return a.data() == b.data();
}

}  // namespace coretest
