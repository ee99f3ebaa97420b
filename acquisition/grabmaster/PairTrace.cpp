#include "acquisition/grabmaster/PairTrace.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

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

const int g_fd = openTrace();

// One write per line: lines of several threads do not interleave.
void write(const char* line, int n)
{
    if (n > 0) (void)!::write(g_fd, line, static_cast<std::size_t>(n));
}

}  // namespace

const bool g_on = g_fd >= 0;

std::int64_t now()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void pair(std::int64_t arrival)
{
    char line[64];
    write(line, std::snprintf(line, sizeof line, "pair %lld %lld\n",
                              static_cast<long long>(arrival), static_cast<long long>(now())));
}

void point(const double* p, const double* d)
{
    char line[192];
    write(line, std::snprintf(line, sizeof line, "point %lld %.6f %.6f %.6f %.7f %.7f %.7f\n",
                              static_cast<long long>(now()), p[0], p[1], p[2], d[0], d[1], d[2]));
}

}  // namespace pairtrace
