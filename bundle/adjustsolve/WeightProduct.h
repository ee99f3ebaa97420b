#pragma once

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

namespace opt {

// v <- W v and J <- W J in place, W square of the order of v and of J's rows;
// element sums run in increasing index like Matrix products, so the numbers
// are those of W * v and W * J.
void weightVector(const Matrix& w, Vector& v);
// The same for the n values at v.
void weightValues(const Matrix& w, double* v, unsigned int n);
// The same with W given as its n x n values (row-major).
void weightValues(const double* w, double* v, unsigned int n);
void weightMatrix(const Matrix& w, Matrix& j);
// out <- W J for J given as the values of out's shape (row-major); j must not
// be out's own buffer.
void weightMatrix(const Matrix& w, const double* j, Matrix& out);
// The same into the rows x cols values at out.
void weightMatrix(const Matrix& w, const double* j, double* out, unsigned int rows,
                  unsigned int cols);
// The same with W given as its rows x rows values (row-major).
void weightValues(const double* w, const double* j, double* out, unsigned int rows,
                  unsigned int cols);

}  // namespace opt
