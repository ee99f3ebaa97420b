// Levenberg-Marquardt (LMMinPack) per solve: a 2000-residual, 10-parameter
// fit with an analytic Jacobian, and Rosenbrock from (-1.2, 1); and the
// 7-parameter fit of a Gaussian spot over a 21 x 21 window (the size of the
// target localizer's fits) by LMMinPack beside LMSmall, the same steps on
// the normal equations. Each iteration is one full solve from the same start;
// counters give the solver's iterations per solve.
#include <benchmark/benchmark.h>
#include <log4cplus/logger.h>

#include <cmath>
#include <vector>

#include "library/processing/math/CostFun.h"
#include "library/processing/math/LMMinPack.h"
#include "library/processing/math/LMSmall.h"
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
        // Seeding before the first draw gives every run the same noise, and so the same fit.
        initRandGene(7);
        for (int i = 0; i < m; ++i) {
            // Spreads the samples evenly from -4 to 6, both ends included. m must be at least 2,
            // or the division is 0 / 0.
            _t[i] = -4.0 + 10.0 * i / (m - 1);
            _y[i] = model(truth, _t[i]) + vaGauss(0.01);
        }
        // The sizes must agree with what the overrides write: m residuals and m rows of 10
        // derivatives.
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
            // One row of 10 per residual, in parameter order. The measured value is a constant, so
            // the derivatives are those of the model alone.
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

// Rosenbrock's function as a sum of two squares, zero at (1, 1). At the start (-1.2, 1) the
// residuals are -4.4 and 2.2, which gives 19.36 + 4.84 = 24.2.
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
        // Row by row: the first two entries belong to the first residual, the last two to the
        // second.
        double* j = _mJacValue.data();
        j[0] = -20.0 * x[0];
        j[1] = 10.0;
        j[2] = -1.0;
        j[3] = 0.0;
    }
};

// b + a exp(-Q / (2 (1 - rho^2))), Q = dx^2 - 2 rho dx dy + dy^2,
// dx = (x - cx) / sx, dy = (y - cy) / sy, over a w x w window of a noisy spot.
class SpotCost : public CostFun {
public:
    explicit SpotCost(int w) : _w(w), _image(static_cast<size_t>(w * w))
    {
        const double truth[7] = {20.0, 180.0, 10.3, 9.8, 1.7, 2.1, 0.15};
        initRandGene(11);
        // Pixel i lies in column i % w and row i / w: with w = 21, pixel 50 is at x = 8, y = 2.
        // The residuals and the Jacobian use the same order.
        for (int i = 0; i < w * w; ++i) _image[i] = value(truth, i % w, i / w) + vaGauss(2.0);
        initCostFun(static_cast<unsigned>(w * w), 7);
    }

protected:
    static double value(const double* p, int x, int y)
    {
        const double dx = (x - p[2]) / p[4], dy = (y - p[3]) / p[5];
        const double q = dx * dx - 2 * p[6] * dx * dy + dy * dy;
        return p[0] + p[1] * std::exp(-q / (2 * (1 - p[6] * p[6])));
    }
    void computeFunValue(const Vector& v) override
    {
        const double* p = v.data();
        double* f = _vFunValue.data();
        for (int i = 0; i < _w * _w; ++i) f[i] = value(p, i % _w, i / _w) - _image[i];
    }
    void computeAnaJacValue(const Vector& v) override
    {
        const double* p = v.data();
        // The factor of q in the exponent. The correlation p[6] must stay strictly between -1 and
        // 1, and the widths p[4] and p[5] must not be zero.
        const double k = -1.0 / (2 * (1 - p[6] * p[6]));
        double* j = _mJacValue.data();
        for (int i = 0; i < _w * _w; ++i, j += 7) {
            const double dx = (i % _w - p[2]) / p[4], dy = (i / _w - p[3]) / p[5];
            const double q = dx * dx - 2 * p[6] * dx * dy + dy * dy;
            // g collects what the derivatives by centre, width and correlation share: the
            // amplitude, the exponential and twice the exponent's factor.
            const double e = std::exp(k * q), g = 2 * k * p[1] * e;
            j[0] = 1.0;
            j[1] = e;
            j[2] = g * (p[6] * dy - dx) / p[4];
            j[3] = g * (p[6] * dx - dy) / p[5];
            // A change of width moves dx by -dx / sx where a change of centre moves it by -1 / sx,
            // so the centre's derivative times dx is enough.
            j[4] = j[2] * dx;
            j[5] = j[3] * dy;
            // The correlation acts twice, through k and through the mixed term of q. At zero
            // correlation g is -a e and this reduces to a e dx dy.
            j[6] = g * (-2 * k * p[6] * q - dx * dy);
        }
    }

private:
    int _w;
    std::vector<double> _image;
};

void quietSolverLog()
{
    // Messages below warning level are dropped, so that writing them does not add to the solve
    // times.
    g_MathLogger.setLogLevel(log4cplus::WARN_LOG_LEVEL);
}

template <class Solver = LMMinPack>
void solveRepeatedly(benchmark::State& state, CostFun& f, const Vector& start)
{
    quietSolverLog();
    Solver solver;
    solver.setCostFun(&f);
    double iterations = 0;
    int endFlag = 0;
    for (auto _ : state) {
        // Needed in every pass; without it a later solve could begin at the solution already found
        // and finish early.
        solver.setInitVecSol(start);
        solver.solve();
        iterations += solver.getNbIter();
        endFlag = solver.getEndFlag();
        benchmark::DoNotOptimize(solver.getVecSol());
    }
    // The iteration count is a mean over all solves, while endFlag comes from the last one only.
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

// Both solvers get the same problem: each SpotCost seeds the generator anew, so the noisy image is
// identical, and the start values are shared.
void spotFit(benchmark::State& state, bool small)
{
    SpotCost f(21);
    const double start[7] = {15.0, 160.0, 10.0, 10.0, 1.25, 1.25, 0.0};
    if (small)
        solveRepeatedly<LMSmall>(state, f, Vector(start, 7));
    else
        solveRepeatedly<LMMinPack>(state, f, Vector(start, 7));
}

void BM_LMMinPack_Spot441x7(benchmark::State& state)
{
    spotFit(state, false);
}
BENCHMARK(BM_LMMinPack_Spot441x7)->Unit(benchmark::kMicrosecond);

void BM_LMSmall_Spot441x7(benchmark::State& state)
{
    spotFit(state, true);
}
BENCHMARK(BM_LMSmall_Spot441x7)->Unit(benchmark::kMicrosecond);
