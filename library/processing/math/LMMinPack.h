#pragma once

#include <exception>

#include "library/processing/math/LMSolver.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/TVector.h"
#include "library/processing/math/Vector.h"

// Levenberg-Marquardt over MINPACK's lmder (analytic Jacobian from the cost
// function), with the covariance (J^T J)^-1 of the last Jacobian from covar.
// When the cost function's equations change (CostFun::equationsChanged,
// reviseEquations), lmder starts again from the current point, so that every
// step compares residuals of one set of equations and the solve ends at the
// minimum over its final set.
// The work arrays persist between runs and are re-created only when m or n
// changes.
class LMMinPack : public LMSolver {
public:
    LMMinPack();
    ~LMMinPack() override;

    // lmder's initial step bound factor (> 0), 100 by default.
    void setInitialStepBound(double factor);

protected:
    void solveSystem() override;
    void interpretOutputFlag(int info);

    // lmder's user function: iflag 1 residuals into fvec, iflag 2 the
    // Jacobian into fjac (column-major, leading dimension ldfjac). Returns -1
    // to stop lmder once the callback asked for it or an evaluation threw.
    static int anaCostFun(void* solver, int m, int n, const double* x, double* fvec, double* fjac,
                          int ldfjac, int iflag);

private:
    double _dFactor = 100.0;
    Vector _vWork;       // m + (m + 5) n
    Vector _vResiduals;  // m
    Matrix _mJacobian;   // n x m: the m x n Jacobian column-major, leading dimension m
    TVector<int> _ipvt;  // n pivots, 1-based
    Vector _vX;          // lmder's iterate; copied to the solution at each accepted point
    std::exception_ptr _pendingError;
    int _nbFunEvals = 0;     // residual evaluations of the current solve, over all runs
    int _nbMaxFunEvals = 0;  // their limit
    bool _bRestart = false;  // the run stopped because the equations changed
};
