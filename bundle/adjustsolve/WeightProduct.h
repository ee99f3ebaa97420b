#pragma once

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

namespace opt {

// v <- W v and J <- W J in place, W square of the order of v and of J's rows;
// element sums run in increasing index like Matrix products, so the numbers
// are those of W * v and W * J.
void weightVector(const Matrix& w, Vector& v);
void weightMatrix(const Matrix& w, Matrix& j);
// out <- W J for J given as the values of out's shape (row-major); j must not
// be out's own buffer.
void weightMatrix(const Matrix& w, const double* j, Matrix& out);

}  // namespace opt
