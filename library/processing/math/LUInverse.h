#pragma once

#include "library/processing/math/Matrix.h"

// In-place inverse through the LU factorisation (DGETRF, DGETRI). False for an
// exactly singular matrix, which is then left with every element 0.0.
// Raises "Invalid matrix size, need square matrix".
bool luInverse(Matrix& A);
// invA = A^-1 (invA must be rows(A) x rows(A): "Invalid invA matrix size");
// A is never changed. False for a singular A, with invA all zeros.
bool luInverse(const Matrix& A, Matrix& invA);
