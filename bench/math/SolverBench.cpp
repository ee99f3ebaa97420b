// Levenberg-Marquardt (LMMinPack) per solve: a 2000-residual, 10-parameter
// fit with an analytic Jacobian, and Rosenbrock from (-1.2, 1). Each
// iteration is one full solve from the same start; counters give the
// solver's iterations per solve.
#include <benchmark/benchmark.h>
#include <log4cplus/logger.h>

#include <cmath>
#include <vector>

#include "library/processing/math/CostFun.h"
#include "library/processing/math/LMMinPack.h"
#include "library/processing/math/MathError.h"
#include "library/processing/math/Random.h"
#include "library/processing/math/Vector.h"

namespace {

// Three Gaussian peaks on an offset: p = (a_k, c_k, w_k for k = 0..2, offset),
// y(t) = sum a_k exp(-(t - c_k)^2 / (2 w_k^2)) + offset.
class PeaksCost : public CostFun {
public:
    explicit PeaksCost(int m) : _t(m), _y(m)
    {
        const double truth[10] = {3.0, -2.0, 0.8, 1.5, 1.0, 0.5, 2.0, 3.5, 0.6, 0.2};
        initRandGene(7);
        for (int i = 0; i < m; ++i) {
            _t[i] = -4.0 + 10.0 * i / (m - 1);
            _y[i] = model(truth, _t[i]) + vaGauss(0.01);
        }
        initCostFun(static_cast<unsigned>(m), 10);
    }

protected:
    static double model(const double* p, double t)
    {
        double y = p[9];
        for (int k = 0; k < 3; ++k) {
            const double d = t - p[3 * k + 1];
            y += p[3 * k] * std::exp(-d * d / (2 * p[3 * k + 2] * p[3 * k + 2]));
        }
        return y;
    }
    void computeFunValue(const Vector& x) override
    {
        const double* p = x.data();
        double* f = _vFunValue.data();
        for (size_t i = 0; i < _t.size(); ++i) f[i] = model(p, _t[i]) - _y[i];
    }
    void computeAnaJacValue(const Vector& x) override
    {
        const double* p = x.data();
        double* jac = _mJacValue.data();
        for (size_t i = 0; i < _t.size(); ++i) {
            double* row = jac + 10 * i;
            for (int k = 0; k < 3; ++k) {
                const double a = p[3 * k], c = p[3 * k + 1], w = p[3 * k + 2];
                const double d = _t[i] - c;
                const double e = std::exp(-d * d / (2 * w * w));
                row[3 * k] = e;
                row[3 * k + 1] = a * e * d / (w * w);
                row[3 * k + 2] = a * e * d * d / (w * w * w);
            }
            row[9] = 1.0;
        }
    }

private:
    std::vector<double> _t;
    std::vector<double> _y;
};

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
        double* j = _mJacValue.data();
        j[0] = -20.0 * x[0];
        j[1] = 10.0;
        j[2] = -1.0;
        j[3] = 0.0;
    }
};

void quietSolverLog()
{
    g_MathLogger.setLogLevel(log4cplus::WARN_LOG_LEVEL);
}

void solveRepeatedly(benchmark::State& state, CostFun& f, const Vector& start)
{
    quietSolverLog();
    LMMinPack solver;
    solver.setCostFun(&f);
    double iterations = 0;
    int endFlag = 0;
    for (auto _ : state) {
        solver.setInitVecSol(start);
        solver.solve();
        iterations += solver.getNbIter();
        endFlag = solver.getEndFlag();
        benchmark::DoNotOptimize(solver.getVecSol());
    }
    state.counters["lmIterations"] = iterations / static_cast<double>(state.iterations());
    state.counters["endFlag"] = endFlag;
}

void BM_LMMinPack_Peaks2000x10(benchmark::State& state)
{
    PeaksCost f(2000);
    const double start[10] = {2.5, -1.7, 1.0, 1.2, 1.2, 0.7, 1.7, 3.2, 0.8, 0.0};
    solveRepeatedly(state, f, Vector(start, 10));
}
BENCHMARK(BM_LMMinPack_Peaks2000x10)->Unit(benchmark::kMillisecond);

void BM_LMMinPack_Rosenbrock(benchmark::State& state)
{
    Rosenbrock f;
    const double start[2] = {-1.2, 1.0};
    solveRepeatedly(state, f, Vector(start, 2));
}
BENCHMARK(BM_LMMinPack_Rosenbrock)->Unit(benchmark::kMicrosecond);

}  // namespace
