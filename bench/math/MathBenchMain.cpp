// The main of the numeric library's benchmarks: Google Benchmark's own, with
// the smoke run's switch.
#include <benchmark/benchmark.h>

#include "bench/BenchSmoke.h"

int main(int argc, char** argv)
{
    benchsmoke::initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
