#pragma once

#include <memory>
#include <string>

namespace opt {

class DataFilter;
class SparseCFBundle;
class SparseJacobian;
class SparseResiduals;

// Outer loop of the sparse bundle adjustment: settings, end conditions,
// statistics and summary. One iteration, the preparation for a cost function
// and the covariances belong to the derived solver.
class BaseBundleSolver {
public:
    enum OptimFlag { NOT_SOLVED = 0, SOLVING = 1, SOLVED = 2 };
    enum EndFlag { NORMAL_END = 0, WARNING_END = 1, ERROR_END = 2, USER_END = 3 };
    enum RankDeficiencyPolicy {
        AUTO_RANK = 0,
        FULL_RANK = 1,
        RANK_DEFECT_6 = 2,
        RANK_DEFECT_7 = 3
    };
    // Returns true to go on, false to stop the run.
    using CallBackFcn = bool (*)(const BaseBundleSolver&);

    BaseBundleSolver();
    BaseBundleSolver(const BaseBundleSolver&) = delete;
    BaseBundleSolver& operator=(const BaseBundleSolver&) = delete;
    virtual ~BaseBundleSolver();

    // Not owned; it must be initialised.
    void setCostFun(SparseCFBundle* costFun);
    const SparseCFBundle* getCostFun() const { return _pCostFun; }
    DataFilter& getDataFilter() const { return *_pDataFilter; }

    void setNbMaxIter(const unsigned int& nbMaxIter);
    const unsigned int& getNbMaxIter() const;
    void setTolerance(double tolerance);
    double getTolerance() const { return _dTolerance; }
    void setCallBackFcn(CallBackFcn callBack);
    void setCallBackArg(void* arg);
    void* getCallBackArg() const;
    void setRankDeficiencyPolicy(RankDeficiencyPolicy policy);
    RankDeficiencyPolicy getRankDeficiencyPolicy() const { return _rankPolicy; }

    unsigned int getNbVariables() const;
    unsigned int getNbEquations() const;
    unsigned int getNbIter() const;
    unsigned int getJacRank() const;
    double getRMSBefore() const;
    double getSEUWBefore() const;
    double getRMSAfter() const;
    double getSEUWAfter() const;
    EndFlag getEndFlag() const;
    const std::string& getEndReason() const;

    // An error leaving the run puts the solver back to NOT_SOLVED before it
    // reaches the caller.
    void solve();

protected:
    OptimFlag getOptimFlag() const { return _optimFlag; }
    // SEUW at the end of the current run, for updateCov.
    double getRunSEUWAfter() const { return _dSEUWAfter; }
    void solveSystem();
    void logInfo() const;

    virtual bool checkEndConditions(double oldNorm, double newNorm, double paramNorm,
                                    double stepNorm, double gradNorm);
    virtual void initSolverData() = 0;
    // Before every run over one set of equations: the first of a solve and
    // each one after the filter used withdrawn observations again.
    virtual void startRun() {}
    virtual bool computeIteration(const SparseResiduals& residuals, const SparseJacobian& jacobian,
                                  double& stepNorm, double& gradNorm) = 0;
    virtual unsigned int updateCov(const SparseJacobian& jacobian) = 0;
    // After computeIteration: a derived solver that already holds the
    // residuals at the parameters it left puts them into residuals and
    // answers true, which spares their computation.
    virtual bool takeIterationResiduals(SparseResiduals& residuals);

    SparseCFBundle* _pCostFun = nullptr;

private:
    void checkSolved() const;
    void checkCostFun() const;

    std::string _sEndReason;
    EndFlag _endFlag = ERROR_END;
    std::unique_ptr<SparseResiduals> _pResiduals;
    std::unique_ptr<SparseJacobian> _pJacobian;
    std::unique_ptr<DataFilter> _pDataFilter;
    unsigned int _nbIter = 0;
    unsigned int _nJacRank = 0;
    CallBackFcn _callBack = nullptr;
    void* _pCallBackArg = nullptr;
    double _dRMSBefore = 0.0;
    double _dSEUWBefore = 0.0;
    double _dRMSAfter = 0.0;
    double _dSEUWAfter = 0.0;
    unsigned int _nbMaxIter = 0;
    bool _bMaxIterSet = false;
    double _dTolerance = 1.4901161193847656e-08;  // 2^-26
    RankDeficiencyPolicy _rankPolicy = AUTO_RANK;
    OptimFlag _optimFlag = NOT_SOLVED;
};

}  // namespace opt
