// Identification of bodies seen in part, among spurious points, on both
// paths (distance identifier with its refiner; tree identifier): 10 000
// seeded frames per body size, hidden targets down to the required count,
// 0 to 10 spurious points, some within 2 mm of a target. Reports the frames
// wrongly identified (goal: none), those whose only wrong couple is a
// spurious point that no check can tell from the hidden target it stands
// in for, and the share of frames refused.
#include <benchmark/benchmark.h>

#include <random>

#include "bench/BenchSmoke.h"
#include "testing/PartialVisibilityScenes.h"

namespace {

const int kFramesPerSize = benchsmoke::pick(10000, 100);
const int kBodiesPerSize = benchsmoke::pick(100, 10);

void BM_PartialVisibility(benchmark::State& state)
{
    const int targets = static_cast<int>(state.range(0));
    std::mt19937 random(5500 + targets);
    testsupport::partial::Tally tally;
    for (auto _ : state)
        tally = testsupport::partial::run(random, targets, kFramesPerSize, kBodiesPerSize);
    state.counters["wrong_distances"] = tally.wrong[0];
    state.counters["wrong_tree"] = tally.wrong[1];
    state.counters["indistinguishable_distances"] = tally.indistinguishable[0];
    state.counters["indistinguishable_tree"] = tally.indistinguishable[1];
    state.counters["refused_distances_pct"] = tally.refusedPercent(0);
    state.counters["refused_tree_pct"] = tally.refusedPercent(1);
}

}  // namespace

BENCHMARK(BM_PartialVisibility)->DenseRange(3, 8)->Iterations(1)->Unit(benchmark::kMillisecond);
