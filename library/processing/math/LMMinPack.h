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
    // End reason and flag of lmder's info; info 4 is a normal end when the
    // last residuals are all zero.
    void interpretOutputFlag(int info, bool nullResiduals);

    // Sizes and clears the work arrays of a solve of m residuals in n
    // parameters.
    virtual void prepare(int m, int n);
    // One minimisation over the current set of equations from _vX (m
    // residuals, n parameters, at most maxfev residual evaluations), leaving
    // the end point in _vX, the number of evaluations in nfev and the factor
    // of the last Jacobian for storeCovariance; returns lmder's info (-1 once
    // a Jacobian evaluation asked to stop).
    virtual int minimise(int m, int n, int maxfev, int& nfev);
    // (J^T J)^-1 of the last factorised Jacobian into _mCovariance.
    virtual void storeCovariance(int m, int n);
    // True when every residual of the last accepted point is zero.
    virtual bool nullResiduals() const;
    // What follows every Jacobian evaluation at the accepted point x (n
    // values): counts the iteration, publishes x and its RMS, runs the
    // callback (which may clear _bContinue: the run then ends before its next
    // evaluation, with this Jacobian factorised); false when the equations
    // changed and a new run must start from x. `f`, when given, holds the
    // m residuals at x, from which the RMS is taken when the cost function
    // allows it; `squares`, when not negative, is their sum of squares in
    // index order, already summed by the caller.
    bool afterJacobian(const double* x, int n, const double* f = nullptr, int m = 0,
                       double squares = -1.0);
    // Residual evaluations of the current solve over all runs (the owner of
    // the loop counts them).
    int _nbFunEvals = 0;
    double _dFactor = 100.0;
    Vector _vX;  // the iterate; copied to the solution at each accepted point

    // lmder's user function: iflag 1 residuals into fvec, iflag 2 the
    // Jacobian into fjac (column-major, leading dimension ldfjac). Returns -1
    // to stop lmder once the callback asked for it or an evaluation threw.
    static int anaCostFun(void* solver, int m, int n, const double* x, double* fvec, double* fjac,
                          int ldfjac, int iflag);

private:
    Vector _vWork;       // m + (m + 5) n
    Vector _vResiduals;  // m
    Matrix _mJacobian;   // n x m: the m x n Jacobian column-major, leading dimension m
    TVector<int> _ipvt;  // n pivots, 1-based
    Vector _vRevised;  // the end point handed to reviseEquations
    std::exception_ptr _pendingError;
    int _nbMaxFunEvals = 0;  // the limit of _nbFunEvals
    bool _bRestart = false;  // the run stopped because the equations changed
};
