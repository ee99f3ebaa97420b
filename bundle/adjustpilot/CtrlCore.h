#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace bctrl {

// What the dense and the sparse base controllers do alike over their solver
// and bundle cost function: the states, the timed run of the solver between
// the two log tables, and the statistics of the last run. Instantiated for
// those two only (CtrlCore.cpp).
template <class Solver, class CostFun>
class CtrlCore {
public:
    enum CtrlState : uint32_t { Uninitialised = 0, Initialised = 1, Solved = 2 };

    CtrlCore(const CtrlCore&) = delete;
    CtrlCore& operator=(const CtrlCore&) = delete;
    virtual ~CtrlCore();

    unsigned int getNbVariables() const;
    unsigned int getNbEquations() const;
    unsigned int getNbIter() const;
    double getRms() const;
    double getSeuw() const;
    // Duration of the last solver run (chronometer units, milliseconds).
    double getSolverTime() const;
    unsigned int getNbOutliers() const;
    double getObsPoint3DRmsU() const;
    double getObsPoint3DRmsV() const;

protected:
    // Creates the cost function; the solver is the controller's. file: the
    // source unit that errors name.
    explicit CtrlCore(const char* file);

    CtrlState getCtrlState() const { return _ctrlState; }
    virtual void logInfoBefore() const;
    virtual void logInfoAfter() const;

    void checkInitialised() const;
    void checkSolved() const;
    // Needs Initialised; the log table before the run.
    void beginSolve();
    // Runs the solver and keeps its duration.
    void runSolver();
    // Solved, then the log table after the run.
    void endSolve();

    std::string bundleType;
    std::unique_ptr<Solver> _pSolver;
    std::unique_ptr<CostFun> _pCostFun;
    CtrlState _ctrlState = Uninitialised;

private:
    [[noreturn]] void fail(const char* message, int line) const;

    const char* _file;
    double _dSolverTime = 0.0;
};

}  // namespace bctrl
