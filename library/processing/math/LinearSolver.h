#pragma once

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

// Least-squares solver of A x = b and of A x = 0 (unit x) for m >= n, keeping
// the solution, the residuals and their statistics after each solve. The
// getters raise "Call solve before use" until a solve has completed.
class LinearSolver {
public:
    LinearSolver();
    virtual ~LinearSolver();

    void solve(const Matrix& A, const Vector& b);
    void solve(const Matrix& A);

    const Vector& getVecSol() const;
    const Matrix& getCov() const;
    const Vector& getResiduals() const;
    double getMatCond() const;
    unsigned int getMatRank() const;
    double getRMS() const;
    // Standard error of unit weight; -1 without redundancy (m == n).
    double getSEUW() const;
    unsigned int getNbEquations() const;
    unsigned int getNbVariables() const;

protected:
    // Write _vSolution; may set _dCondition, _nRank and _mCovariance.
    virtual void solveSystem(const Matrix& A) = 0;
    virtual void solveSystem(const Matrix& A, const Vector& b) = 0;

    bool getBoolSolveDone() const { return _bSolveDone; }

    Vector _vSolution;
    Matrix _mCovariance;
    double _dCondition = -1.0;
    unsigned int _nRank = ~0u;

private:
    void init(const Matrix& A);
    void computeStats(const Matrix& A);
    void checkSolved() const;

    bool _bSolveDone = false;
    Vector _vResiduals;
    double _dRMS = 0.0;
    double _dSEUW = -1.0;
};
