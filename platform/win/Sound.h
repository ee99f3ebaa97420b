#pragma once

#include <vector>

#include "platform/win/WinTypes.h"

namespace win {

// The computer's speaker: Beep logs the tone in a process-wide tone log and
// returns when it has sounded (its duration on the process clock).
BOOL Beep(DWORD frequency, DWORD durationMs);

struct Tone {
    DWORD frequency = 0;
    DWORD durationMs = 0;
    bool operator==(const Tone& o) const { return frequency == o.frequency && durationMs == o.durationMs; }
};
// The tones played since the last clear, in order.
std::vector<Tone> toneLog();
void clearToneLog();

}  // namespace win
