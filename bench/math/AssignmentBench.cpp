// Time per Munkres::solve on square problems of uniformly drawn costs.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "library/processing/math/Munkres.h"

namespace {

void BM_MunkresSolve(benchmark::State& state)
{
    const unsigned n = static_cast<unsigned>(state.range(0));
    std::mt19937 engine(20240611u);
    std::uniform_real_distribution<double> draw(0.0, 1000.0);
    std::vector<double> costs(std::size_t(n) * n);
    for (double& c : costs) {
        c = draw(engine);
    }
    for (auto _ : state) {
        Munkres munkres;  // one object per assignment, as the callers do
        benchmark::DoNotOptimize(munkres.solve(n, n, costs.data()));
    }
}

}  // namespace

BENCHMARK(BM_MunkresSolve)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
