#pragma once

#include <cstdint>

// Latency trace for the end-to-end benchmark: when the environment names a
// file in TRACKER_PAIR_TRACE (read once, at the library's load), one line per
// stereo pair taken in and per measured point handed to the coder is
// appended to it, on CLOCK_MONOTONIC in ns:
//   pair <later image's event> <pairing> <process CPU> <thread CPU>
//        <workers' CPU> <heap allocations> <thread's heap allocations>
//   point <sent> <x> <y> <z> <dx> <dy> <dz> <thread CPU> <workers' CPU>
//        <heap allocations>
// CPU times in ns: the process's, the writing thread's, and the sum that the
// 2D workers reported with addWorkerCpu. Heap allocations: the counts of the
// process's allocation counter when one is loaded (the benchmark preloads
// one that exports tracker_heap_allocations and, for the calling thread,
// tracker_thread_heap_allocations), else 0.
// Off, each site costs one test of a flag.
namespace pairtrace {

extern const bool g_on;

inline bool enabled()
{
    return g_on;
}

// CLOCK_MONOTONIC, ns.
std::int64_t now();
// CLOCK_THREAD_CPUTIME_ID of the calling thread, ns.
std::int64_t threadCpu();

void pair(std::int64_t arrival);
void point(const double* p, const double* d);
// CPU (ns) that a worker spent on a pair's work.
void addWorkerCpu(std::int64_t ns);

}  // namespace pairtrace
