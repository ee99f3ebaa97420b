#pragma once

#include <vector>

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

namespace opt {

// Pseudo-inverse of the symmetric s (both triangles set) as svdInverse of
// the numeric library gives it: the singular values of s are its absolute
// eigenvalues, cut by the ratio form (count 0; ratio -1 for DBL_EPSILON) or,
// with a count above 0 or a ratio of 0, by the count form (the count
// smallest dropped); rank = the number kept. The eigen-decomposition does a
// third of the SVD's work. inv must be m x m. False when the decomposition
// fails; "Invalid nbThresholdedValues, value greater than vector s size"
// for a count above the order.
bool symmetricPseudoInverse(const Matrix& s, Matrix& inv, unsigned int& rank, double ratio,
                            unsigned int count);

// x = s^-1 b through the Cholesky factor of the symmetric s (both triangles
// set), when s is positive definite and the estimate of its reciprocal
// condition number (1-norm) that LAPACK's dpocon makes is at least minRcond
// (the same estimate, its triangular solves without overflow guards). With minRcond far above
// DBL_EPSILON no singular value of s is cut by the ratio form, so x is s^+ b
// up to rounding. False, with x untouched, otherwise (NaN included).
class CholeskySolver {
public:
    bool solve(const Matrix& s, const Vector& b, Vector& x, double minRcond);
    // The same x with the factor made in s's own storage (no copy): when
    // true, s holds it and is no longer s; when false, s is as it was.
    bool solveInPlace(Matrix& s, const Vector& b, Vector& x, double minRcond);
    // inv = s^-1 (m x m already) under the same condition; false, with inv
    // untouched, otherwise.
    bool invert(const Matrix& s, Matrix& inv, double minRcond);

private:
    // The factor of s in _factor when the condition holds.
    bool factor(const Matrix& s, double minRcond);
    // The factor of the n x n values at a in place, norm their 1-norm.
    bool factorValues(double* a, int n, double norm, double minRcond);

    // The 1-norm of the symmetric n x n values at ps (not finite when a value
    // is not).
    double oneNorm(const double* ps, int n);

    std::vector<double> _factor, _work, _diagonal, _sums;
    std::vector<int> _iwork;
};

// The factor CholeskySolver takes of a column-major n x n a, in place: the
// blocked kernel of large systems or LAPACK's dpotrf, for tests that compare
// the two; false when a is not positive definite.
bool choleskyFactorForTest(double* a, int n, bool blocked);
// The reciprocal condition estimate CholeskySolver takes of the factor
// (column-major lower triangle) of a matrix of 1-norm norm, or with lapack
// dpocon's own; for tests that compare the two.
double choleskyRcondForTest(const double* factor, int n, double norm, bool lapack);

}  // namespace opt
