#pragma once

#include <cstdint>

// Latency trace for the end-to-end benchmark: when the environment names a
// file in TRACKER_PAIR_TRACE (read once, at the library's load), one line per
// stereo pair taken in and per measured point handed to the coder is
// appended to it, on CLOCK_MONOTONIC in ns:
//   pair <later image's event> <pairing>
//   point <sent> <x> <y> <z> <dx> <dy> <dz>
// Off, each site costs one test of a flag.
namespace pairtrace {

extern const bool g_on;

inline bool enabled()
{
    return g_on;
}

// CLOCK_MONOTONIC, ns.
std::int64_t now();

void pair(std::int64_t arrival);
void point(const double* p, const double* d);

}  // namespace pairtrace
