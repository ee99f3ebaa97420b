#pragma once

#include <cstdint>

#include "platform/timekeep/Clock.h"

namespace camsim {

// IEEE-1394 cycle time: a 24.576 MHz tick count; 3072 ticks a cycle, 8000
// cycles a second, wrapping after 128 s.
constexpr std::uint32_t kTicksPerCycle = 3072;
constexpr std::uint32_t kCyclesPerSecond = 8000;
constexpr std::uint32_t kTicksPerSecond = kTicksPerCycle * kCyclesPerSecond;  // 24 576 000
constexpr std::uint32_t kCycleTimeWrap = 128u * kTicksPerSecond;              // 3 145 728 000

// Register form of a tick count below the wrap: seconds in bits 31-25, cycles
// in bits 24-12, ticks of the cycle in bits 11-0; and back.
std::uint32_t cycleTimeFromTicks(std::uint32_t ticks);
std::uint32_t ticksFromCycleTime(std::uint32_t cycleTime);

// The cycle-time clock of one bus, shared by every node on it:
// ticks = (offset + t * 24576 * (1 + drift)) mod 3145728000, t in ms of the
// process clock.
struct BusClock {
    double offsetTicks = 0.0;
    double drift = 0.0;    // relative rate error: 30e-6 runs 30 ppm fast
    double phaseMs = 0.0;  // free-running cameras of the bus expose at phase + k * period

    std::uint32_t ticksAt(timekeep::Duration t) const;
};

// A camera's own date `ticks` corrected by its synchronisation block: quadlet 0
// holds an offset in cycle-time form, quadlet 1 a drift in ticks per second
// (24-bit two's complement, bits 31-8) and in bits 6-0 the seconds field of the
// camera's date at which that offset holds. The drift scales the signed span
// from that second (taken within half a wrap) to `ticks`. Both quadlets 0 leave
// the date as it is.
std::uint32_t applySync(std::uint32_t ticks, std::uint32_t sync0, std::uint32_t sync1);

}  // namespace camsim
