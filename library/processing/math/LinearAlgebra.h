#pragma once

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

// Dense linear algebra over LAPACK on row-major matrices. Outputs are given
// with their final shape (checked, not resized); inputs are never changed.
// Misuse raises MathError; a numerical failure returns false with the outputs
// zeroed (svdSolve with B leaves X unchanged). A negative ratio or rcond means
// 2^-52. Singular values decrease, eigenvalues increase; nothing is re-sorted.
// The condition number is S[0] / S[last], or -1 when S[last] is exactly 0.
// With m = rows(A), n = cols(A), k = min(m, n):

// Minimum-norm least-squares solution of A X = B (DGELSS); m >= n.
bool svdSolve(const Matrix& A, const Vector& B, Vector& X, unsigned int& rank, double& cond,
              double rcond);
// Unit X minimising |A X|: the right singular vector of the smallest singular
// value (DGESVD); m >= n.
bool svdSolve(const Matrix& A, Vector& X, unsigned int& rank, double& cond, double rcond);
// A = U diag(S) V^T, economy size: U m x k, S k, V n x k.
bool svd(const Matrix& A, Matrix& U, Vector& S, Matrix& V);
// Full size: U m x m, S k, V n x n.
bool fullSvd(const Matrix& A, Matrix& U, Vector& S, Matrix& V);
// Zeroes the trailing values at or below ratio * S[0]; sets rank and cond.
void singularValuesThreshold(Vector& S, unsigned int& rank, double& cond, double ratio);
// Zeroes the last nbThresholdedValues values; sets rank and cond.
void singularValuesThreshold(Vector& S, unsigned int& rank, double& cond,
                             unsigned int nbThresholdedValues);
// Least squares by QR (DGELS), full rank assumed; m >= n.
void qrSolve(const Matrix& A, const Vector& B, Vector& X);
// A = Q R: Q m x k with orthonormal columns, R k x n upper trapezoidal.
void qr(const Matrix& A, Matrix& Q, Matrix& R);
// A = L Q: L m x k lower trapezoidal, Q k x n with orthonormal rows.
void lq(const Matrix& A, Matrix& L, Matrix& Q);
// X = A^-1 B (DGETRF, DGETRS); false with X = 0 when A is exactly singular.
bool luSolve(const Matrix& A, const Vector& B, Vector& X);
// Symmetric eigen-decomposition (DSYEVR) from the upper triangle of A:
// column j of eigenVectors is the unit eigenvector of eigenValues[j].
bool eigenValuesVectors(const Matrix& A, Vector& eigenValues, Matrix& eigenVectors);
// X = A^-1 B for symmetric positive definite A (upper triangle read).
bool posDefSolve(const Matrix& A, const Vector& B, Vector& X);
// Upper triangular U with A = U^T U (Cholesky); false when not positive definite.
bool posDefDecomp(const Matrix& A, Matrix& U);
// Full symmetric inverse of a symmetric positive definite A.
bool posDefInverse(const Matrix& A, Matrix& invA);
// Pseudo-inverse (invA n x m); singular values cut by ratio.
bool svdInverse(const Matrix& A, Matrix& invA, unsigned int& rank, double& cond, double ratio);
// Pseudo-inverse with the last nbThresholdedValues singular values cut.
bool svdInverse(const Matrix& A, Matrix& invA, unsigned int& rank, double& cond,
                unsigned int nbThresholdedValues);
// invA = V diag(S+) U^T from a given (already cut) decomposition.
void svdInverse(const Matrix& U, const Vector& S, const Matrix& V, Matrix& invA);
// Cov = V diag(1 / S^2) V^T, zero weight for zero values.
void svdCovariance(const Vector& S, const Matrix& V, Matrix& Cov);
