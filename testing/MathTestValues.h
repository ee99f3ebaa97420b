#pragma once

// Small vector and matrix builders and comparisons for tests of code that
// computes with the numeric library.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "library/processing/math/CostFun.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"

namespace testsupport {

constexpr double kPi = 3.14159265358979323846;

inline Vector vec(const std::vector<double>& values)
{
    Vector v(static_cast<int>(values.size()), Vector::NO_INIT);
    for (std::size_t i = 0; i < values.size(); ++i) v[static_cast<int>(i)] = values[i];
    return v;
}

inline Vector vec(std::initializer_list<double> values)
{
    return vec(std::vector<double>(values));
}

inline Vector vec(double x, double y, double z) { return vec({x, y, z}); }

// m * p (a point) or its rotation part only (a direction), written out.
inline Vector apply(const MatrixTH& m, const Vector& p, bool point)
{
    Vector out(3);
    for (int r = 0; r < 3; ++r)
        out[r] = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + (point ? m[r][3] : 0.0);
    return out;
}

// What f(in, out) writes into an out of n elements.
inline Vector outputOf(void (*f)(const Vector&, Vector&), const Vector& in, int n)
{
    Vector out(n);
    f(in, out);
    return out;
}

// Row-major, rows x cols values exactly.
inline Matrix mat(int rows, int cols, std::initializer_list<double> values)
{
    const std::size_t n = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    EXPECT_EQ(values.size(), n) << "values of a " << rows << " x " << cols << " matrix";
    Matrix m(rows, cols, Matrix::ZERO);
    double* p = m.data();
    std::size_t i = 0;
    for (double x : values)
        if (i < n) p[i++] = x;
    return m;
}

// The elements of v in order.
inline std::vector<double> values(const Vector& v)
{
    std::vector<double> out;
    for (unsigned int i = 0; i < v.size(); ++i) out.push_back(v[i]);
    return out;
}

// Sum in index order, from 0.0.
inline double sumOf(const std::vector<double>& v)
{
    double s = 0.0;
    for (double x : v) s += x;
    return s;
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

// Element-wise, relative to 1 + |b|.
inline void expectNear(const Matrix& a, const Matrix& b, double tol, const std::string& what)
{
    ASSERT_EQ(a.getRow(), b.getRow()) << what;
    ASSERT_EQ(a.getCol(), b.getCol()) << what;
    for (int i = 0; i < a.getRow(); ++i)
        for (int j = 0; j < a.getCol(); ++j)
            EXPECT_NEAR(a[i][j], b[i][j], tol * (1.0 + std::fabs(b[i][j])))
                << what << " at (" << i << ", " << j << ")";
}

// Jacobian of a cost function's residuals at x by central differences, step h
// (relative to 1 + |x_j|): the oracle for analytic Jacobians.
inline Matrix centralJacobian(CostFun& f, const Vector& x, double h)
{
    const int m = static_cast<int>(f.getNbEquations()), n = static_cast<int>(x.size());
    Matrix jac(m, n);
    for (int j = 0; j < n; ++j) {
        const double step = h * (1.0 + std::fabs(x[j]));
        Vector plus, minus;
        plus.initVector(x);
        minus.initVector(x);
        plus[j] += step;
        minus[j] -= step;
        Vector fp;
        fp.initVector(f.getFunValue(plus));
        const Vector& fm = f.getFunValue(minus);
        for (int i = 0; i < m; ++i) jac[i][j] = (fp[i] - fm[i]) / (2.0 * step);
    }
    return jac;
}

}  // namespace testsupport
