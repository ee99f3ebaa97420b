#pragma once

#include <vector>

#include "library/processing/math/Vector.h"

// Solvers of n non-linear equations in n unknowns, f(x) = 0, by Powell's
// hybrid method (MINPACK). The system is a plain function in MINPACK's
// calling convention; a user function may set *iflag negative to stop the
// solver, which then reports that value as info. Around the MINPACK run the
// solver calls the function itself with iflag 0, and it must then compute
// f(x) as for iflag 1. getRmsBefore and getRmsAfter hold the Euclidean norm of
// f at the start and at the solution.
class Powell {
public:
    Powell();
    explicit Powell(int n);
    Powell(const Powell& other);
    Powell& operator=(const Powell& other);
    virtual ~Powell();

    // n unknowns, parameters n zeros, tolerance back to its default.
    virtual void initPowell(int n);
    virtual void compute() = 0;

    // Starting point of n values (shared copy-on-write; never written).
    void setParams(const Vector& params);
    // MINPACK's tol; a negative value makes the run report improper input.
    void setMaxNormValue(double tolerance) { _dTolerance = tolerance; }

    const Vector& getParams() const { return _vParams; }
    // MINPACK's status: < 0 stopped by the user function, 0 improper input,
    // 1 converged, 2 evaluation limit, 3 tolerance too small, 4 no progress.
    int getInfo() const { return _nInfo; }
    double getRmsBefore() const { return _dRmsBefore; }
    double getRmsAfter() const { return _dRmsAfter; }
    // Function evaluations of the last NumPowell run; 0 for AnalyticPowell.
    int getIterationNb() const { return _nIterationNb; }

protected:
    // Allocates the work and function-value arrays for _n unknowns.
    void allocate();
    // Without unknowns there is nothing to evaluate: MINPACK's improper input,
    // without calling the user function on empty arrays.
    void reportImproperSize();

    static constexpr double kDefaultTolerance = 1.4901161193847656e-08;  // sqrt(2^-52)

    int _n = 0;
    Vector _vParams;
    double _dTolerance = kDefaultTolerance;
    int _nIterationNb = 0;
    double _dRmsBefore = 0.0;
    double _dRmsAfter = 0.0;
    std::vector<double> _work;
    std::vector<double> _fvec;
    int _lwa = 0;  // n (3n + 13) / 2 + 1
    int _nInfo = 0;
    int _iflag = 0;
};

// Powell's method over hybrd1: Jacobian by forward differences.
class NumPowell : public Powell {
public:
    using Function = void (*)(int* n, double* x, double* fvec, int* iflag);

    NumPowell();
    explicit NumPowell(int n);
    NumPowell(int n, Function function);
    NumPowell(const NumPowell& other);
    NumPowell& operator=(const NumPowell& other);
    ~NumPowell() override;

    void setFunction(Function function) { _function = function; }
    void compute() override;

private:
    static int adaptor(void* self, int n, const double* x, double* fvec, int iflag);

    Function _function = nullptr;
};

// Powell's method over hybrj1: Jacobian from the user function (iflag 2,
// column-major with leading dimension ldfjac).
class AnalyticPowell : public Powell {
public:
    using Function = void (*)(int* n, double* x, double* fvec, double* fjac, int* ldfjac,
                              int* iflag);

    AnalyticPowell();
    explicit AnalyticPowell(int n);
    AnalyticPowell(int n, Function function);
    AnalyticPowell(const AnalyticPowell& other);
    AnalyticPowell& operator=(const AnalyticPowell& other);
    ~AnalyticPowell() override;

    void initPowell(int n) override;
    void setFunction(Function function) { _function = function; }
    void compute() override;

private:
    static int adaptor(void* self, int n, const double* x, double* fvec, double* fjac, int ldfjac,
                       int iflag);

    Function _function = nullptr;
    std::vector<double> _fjac;  // n x n
};
