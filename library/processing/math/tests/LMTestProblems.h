#pragma once

// Least-squares problems shared by the solver tests.

#include <stdexcept>

#include "library/processing/math/CostFun.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

namespace lmtest {

// r0 = 10 (x1 - x0^2), r1 = 1 - x0; minimum 0 at (1, 1).
class Rosenbrock : public CostFun {
public:
    Rosenbrock() { initCostFun(2, 2); }

protected:
    void computeFunValue(const Vector& x) override
    {
        _vFunValue[0] = 10.0 * (x[1] - x[0] * x[0]);
        _vFunValue[1] = 1.0 - x[0];
    }
    void computeAnaJacValue(const Vector& x) override
    {
        _mJacValue.at(0, 0) = -20.0 * x[0];
        _mJacValue.at(0, 1) = 10.0;
        _mJacValue.at(1, 0) = -1.0;
    }
};

// r = A x - b over the columns of A; a column of zeros is a parameter the
// residuals do not depend on.
class Affine : public CostFun {
public:
    Affine(const Matrix& A, const Vector& b) : _A(A), _b(b)
    {
        initCostFun(A.getNbRow(), A.getNbCol());
    }
    int evaluations = 0;
    bool throwAtNextEvaluation = false;

protected:
    void computeFunValue(const Vector& x) override
    {
        ++evaluations;
        if (throwAtNextEvaluation) throw std::runtime_error("model failure");
        _vFunValue = _A * x - _b;
    }
    void computeAnaJacValue(const Vector&) override { _mJacValue.initMatrix(_A); }

private:
    Matrix _A;
    Vector _b;
};

}  // namespace lmtest
