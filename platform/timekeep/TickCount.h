#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start of the machine's monotonic clock; a
// difference of two readings is an elapsed time.
std::uint64_t getTickCount();
