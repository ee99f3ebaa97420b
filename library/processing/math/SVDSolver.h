#pragma once

#include "library/processing/math/LinearSolver.h"

// LinearSolver by singular value decomposition. Singular values at or below
// 2^-52 * S[0] are cut: the solution is the minimum-norm least-squares one and
// the covariance is SEUW^2 * (A^T A)^+.
class SVDSolver : public LinearSolver {
public:
    SVDSolver();
    ~SVDSolver() override;

protected:
    // U m x n, V n x n and the cut S of A; raises "SVD decomposition failed".
    void svdDecomp(const Matrix& A);
    void solveSystem(const Matrix& A) override;
    void solveSystem(const Matrix& A, const Vector& b) override;

    Matrix _mU;
    Matrix _mV;
    Vector _vS;
};
