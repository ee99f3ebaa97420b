/*
 * Appends timing records as text lines to the file named by an environment variable, and stays off
 * when there is none or it cannot be opened. The descriptor is opened during static initialization
 * and decides whether tracing is on. Pair and point records combine clock readings with heap
 * counters and a running total of worker CPU time that threads add to.
 */
#include "acquisition/grabmaster/PairTrace.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace pairtrace {

namespace {

int openTrace()
{
    const char* path = std::getenv("TRACKER_PAIR_TRACE");
    if (!path || !*path) return -1;
    return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

// Must stay above the counters and g_on: initializers in one source run in order of definition,
// and those read this descriptor.
const int g_fd = openTrace();
std::atomic<std::int64_t> g_workerCpu{0};

using Counter = unsigned long (*)();
// Looked up by name at run time, so the program links without the counter; when no loaded module
// exports it, the pointer is null and the count reads 0.
const Counter g_allocations =
    g_fd >= 0 ? reinterpret_cast<Counter>(::dlsym(RTLD_DEFAULT, "tracker_heap_allocations"))
              : nullptr;

const Counter g_threadAllocations =
    g_fd >= 0
        ? reinterpret_cast<Counter>(::dlsym(RTLD_DEFAULT, "tracker_thread_heap_allocations"))
        : nullptr;

long long allocations()
{
    return g_allocations ? static_cast<long long>(g_allocations()) : 0;
}

long long threadAllocations()
{
    return g_threadAllocations ? static_cast<long long>(g_threadAllocations()) : 0;
}

std::int64_t clockNs(clockid_t id)
{
    timespec t{};
    ::clock_gettime(id, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// One write per line: lines of several threads do not interleave.
void write(const char* line, int n)
{
    // The result is dropped on purpose: a failed write loses its line and does not disturb the
    // traced code.
    if (n > 0) (void)!::write(g_fd, line, static_cast<std::size_t>(n));
}

}  // namespace

const bool g_on = g_fd >= 0;

std::int64_t now()
{
    return clockNs(CLOCK_MONOTONIC);
}

std::int64_t threadCpu()
{
    return clockNs(CLOCK_THREAD_CPUTIME_ID);
}

void pair(std::int64_t arrival)
{
    char line[192];
    // CPU times are of the whole process and of the calling thread; the workers' figure covers
    // only what was reported through addWorkerCpu.
    const long long at = now(), process = clockNs(CLOCK_PROCESS_CPUTIME_ID), thread = threadCpu(),
                    workers = g_workerCpu.load(), heap = allocations(),
                    threadHeap = threadAllocations();
    write(line, std::snprintf(line, sizeof line, "pair %lld %lld %lld %lld %lld %lld %lld\n",
                              static_cast<long long>(arrival), at, process, thread, workers, heap,
                              threadHeap));
}

void point(const double* p, const double* d)
{
    char line[256];
    const long long at = now(), thread = threadCpu(), workers = g_workerCpu.load(),
                    heap = allocations();
    write(line, std::snprintf(line, sizeof line,
                              "point %lld %.6f %.6f %.6f %.7f %.7f %.7f %lld %lld %lld\n", at, p[0],
                              p[1], p[2], d[0], d[1], d[2], thread, workers, heap));
}

void addWorkerCpu(std::int64_t ns)
{
    // Relaxed order is enough for a plain sum that publishes no other data.
    g_workerCpu.fetch_add(ns, std::memory_order_relaxed);
}

}  // namespace pairtrace
