#pragma once

#include <string>

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

class CostFun;

// Levenberg-Marquardt front end over a CostFun (not owned). States:
// OptimNotReady (construction, setCostFun) -> OptimReady (setInitVecSol) ->
// OptimRunning (inside solve) -> OptimDone (results readable). Changing a
// setting after a run goes back to OptimReady and keeps the solution, so a
// second solve continues where the first ended. Numerical trouble ends the run
// with an end flag and reason, never with an error; errors of the cost
// function propagate out of solve.
class LMSolver {
public:
    enum EndFlag { EndNormal = 0, EndWarning = 1, EndError = 2, EndUser = 3 };
    enum OptimFlag { OptimNotReady = 0, OptimReady = 1, OptimRunning = 2, OptimDone = 3 };
    // Called after each Jacobian evaluation; returning false stops the run.
    using CallBackFcn = bool (*)(const LMSolver&);

    LMSolver();
    virtual ~LMSolver();

    // Without a limit set by setNbMaxIter, the evaluation limit becomes
    // 100 * (n + 1).
    void setCostFun(CostFun* costFun);
    const CostFun* getCostFun() const { return _pCostFun; }
    // Starting point (copied; the caller's vector is never changed);
    // covariance back to identity.
    void setInitVecSol(const Vector& x);
    // Maximum number of residual evaluations.
    void setNbMaxIter(const unsigned int& nbMaxIter);
    const unsigned int& getNbMaxIter() const;
    void setTolerance(double tolerance);
    double getTolerance() const { return _dTolerance; }
    void setCallBackFcn(CallBackFcn callBack) { _callBack = callBack; }
    void setCallBackArg(void* arg) { _pCallBackArg = arg; }

    void solve();

    // Results of the last run.
    const Vector& getVecSol() const;
    // (J^T J)^-1 of the last Jacobian, not scaled by the residual variance.
    const Matrix& getCov() const;
    double getRMSBefore() const;
    double getSEUWBefore() const;
    double getRMSAfter() const;
    double getSEUWAfter() const;
    double getJacCond() const;
    unsigned int getJacRank() const;
    EndFlag getEndFlag() const;
    std::string getEndReason() const;
    // Number of Jacobian evaluations, during or after a run.
    const unsigned int& getNbIter() const;

    // Only during a run (from the callback).
    const Vector& getCurVec() const;
    double getCurRMS() const;
    void* getCallBackArg() const;

    unsigned int getNbVariables() const;
    unsigned int getNbEquations() const;

protected:
    // Minimises from _vSolution, leaves the solution there, fills the
    // covariance and sets the end flag and reason.
    virtual void solveSystem() = 0;
    // RMS and SEUW of the cost function at _vSolution.
    void rmsAndSeuw(double& rms, double& seuw);

    OptimFlag getOptimFlag() const { return _optimFlag; }
    void resetOptimFlag();
    // Rank from the covariance diagonal; condition -1.
    void jacStats();
    void logInfo() const;

    void checkDone() const;

    CostFun* _pCostFun = nullptr;
    Vector _vSolution;
    Matrix _mCovariance;
    unsigned int _nbIter = 0;
    double _dJacCond = -1.0;
    unsigned int _nJacRank = 0;
    const char* _sEndReason = "Unknown end reason";  // a literal: no allocation a run
    EndFlag _endFlag = EndError;
    double _dCurRMS = -1.0;
    CallBackFcn _callBack = nullptr;
    void* _pCallBackArg = nullptr;
    bool _bContinue = true;
    // The Math logger's INFO level, tested once a solve for its per-iteration lines.
    bool _logInfo = false;
    double _dRMSBefore = 0.0;
    double _dSEUWBefore = 0.0;
    double _dRMSAfter = 0.0;
    double _dSEUWAfter = 0.0;
    unsigned int _nbMaxIter = 0;
    bool _bMaxIterSet = false;
    double _dTolerance = 1.4901161193847656e-08;  // sqrt(2^-52)
    OptimFlag _optimFlag = OptimNotReady;
};
