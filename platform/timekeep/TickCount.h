#pragma once

#include <cstdint>

// Whole milliseconds on the process clock (timekeep::Clock): a difference of
// two readings is an elapsed time; a manual clock moves it only by advance.
std::uint64_t getTickCount();
