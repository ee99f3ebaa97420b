#pragma once

#include "platform/timekeep/Clock.h"

namespace timekeep {

// Blocks the calling thread until the process clock has passed now + d: real
// time on the real clock, an advance past the deadline on a manual one (a
// wait that Clock::awaitWait sees).
void sleepFor(Duration d);
inline void sleepMs(double ms) { sleepFor(fromMs(ms)); }

}  // namespace timekeep
