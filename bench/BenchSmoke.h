#pragma once

// The smoke run of the benchmarks (TRACKER_BENCH_SMOKE=1, CI): every program
// runs once with tiny counts and durations, seconds in all, so that a
// benchmark that no longer builds or runs is seen. Its figures mean nothing.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace benchsmoke {

inline bool on()
{
    const char* v = std::getenv("TRACKER_BENCH_SMOKE");
    return v && *v && std::strcmp(v, "0") != 0;
}

// `measuring` in a measuring run, `smoke` in a smoke run.
template <class T>
T pick(T measuring, T smoke)
{
    return on() ? smoke : measuring;
}

// benchmark::Initialize; in a smoke run each benchmark measures for 1 ms
// unless it fixes its own time or iterations. Leaves the arguments that
// Google Benchmark did not take in argv, as benchmark::Initialize does.
inline void initialize(int* argc, char** argv)
{
    static char smokeTime[] = "--benchmark_min_time=0.001";
    std::vector<char*> args(argv, argv + *argc);
    if (on()) args.insert(args.begin() + (args.empty() ? 0 : 1), smokeTime);
    int n = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    for (int i = 0; i < n; ++i) argv[i] = args[i];
    if (n < *argc) argv[n] = nullptr;
    *argc = n;
}

}  // namespace benchsmoke
