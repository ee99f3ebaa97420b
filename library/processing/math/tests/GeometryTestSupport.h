#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "library/processing/math/MathError.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

namespace geomtest {

const double kPi = 3.14159265358979323846;

// Passes when f raises a MathError whose message is exactly msg.
inline ::testing::AssertionResult raisesMathError(const std::function<void()>& f,
                                                  const std::string& msg)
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
    Vector v(static_cast<int>(values.size()), Vector::NO_INIT);
    int i = 0;
    for (double x : values) v[i++] = x;
    return v;
}

inline Matrix mat(int rows, int cols, std::initializer_list<double> values)
{
    Matrix m(rows, cols, Matrix::ZERO);
    int i = 0;
    for (double x : values) m.data()[i++] = x;
    return m;
}

inline double maxAbsDiff(const Vector& a, const Vector& b)
{
    EXPECT_EQ(a.getSize(), b.getSize());
    double d = 0.0;
    for (int i = 0; i < a.getSize() && i < b.getSize(); ++i)
        d = std::fmax(d, std::fabs(a[i] - b[i]));
    return d;
}

inline double maxAbsDiff(const Matrix& a, const Matrix& b)
{
    EXPECT_EQ(a.getRow(), b.getRow());
    EXPECT_EQ(a.getCol(), b.getCol());
    double d = 0.0;
    for (int i = 0; i < a.getRow() && i < b.getRow(); ++i)
        for (int j = 0; j < a.getCol() && j < b.getCol(); ++j)
            d = std::fmax(d, std::fabs(a[i][j] - b[i][j]));
    return d;
}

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
