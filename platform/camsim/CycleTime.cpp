/*
 * Packs tick counts into the cycle-time register form and back, and computes bus clock times and
 * corrected camera dates. Both computations end in wrapTicks, which keeps results below the 128 s
 * wrap.
 */
#include "platform/camsim/CycleTime.h"

#include <cmath>

namespace camsim {

std::uint32_t cycleTimeFromTicks(std::uint32_t ticks)
{
    const std::uint32_t seconds = ticks / kTicksPerSecond;
    const std::uint32_t cycles = (ticks % kTicksPerSecond) / kTicksPerCycle;
    return (seconds << 25) | (cycles << 12) | (ticks % kTicksPerCycle);
}

std::uint32_t ticksFromCycleTime(std::uint32_t cycleTime)
{
    return (cycleTime >> 25) * kTicksPerSecond + ((cycleTime >> 12) & 0x1FFF) * kTicksPerCycle +
           (cycleTime & 0xFFF);
}

namespace {

// x brought into [0, wrap) and rounded down to a whole tick.
std::uint32_t wrapTicks(long double x)
{
    const long double wrap = kCycleTimeWrap;
    // floor, unlike truncation, also brings negative values into range: -1 becomes 3145727999.
    long double r = x - wrap * std::floor(x / wrap);
    r = std::floor(r);
    // Rounding in the division can leave r just outside the range.
    if (r >= wrap || r < 0) r = 0;
    return static_cast<std::uint32_t>(r);
}

}  // namespace

std::uint32_t BusClock::ticksAt(timekeep::Duration t) const
{
    const long double ms = static_cast<long double>(t.count()) * 1e-6L;
    return wrapTicks(static_cast<long double>(offsetTicks) +
                     ms * 24576.0L * (1.0L + static_cast<long double>(drift)));
}

std::uint32_t applySync(std::uint32_t ticks, std::uint32_t sync0, std::uint32_t sync1)
{
    if (sync0 == 0 && sync1 == 0) return ticks;
    const std::int64_t offset = ticksFromCycleTime(sync0);
    std::int64_t drift = sync1 >> 8;
    // Extends the 24-bit sign: 0xFFFFFF becomes -1.
    if (drift & 0x800000) drift -= 0x1000000;
    const std::int64_t reference = static_cast<std::int64_t>(sync1 & 0x7F) * kTicksPerSecond;
    std::int64_t span = static_cast<std::int64_t>(ticks) - reference;
    const std::int64_t wrap = kCycleTimeWrap;
    // Takes the shorter way round the wrap: from reference second 127 to second 1 is +2 s, not
    // -126 s.
    if (span >= wrap / 2) span -= wrap;
    if (span < -wrap / 2) span += wrap;
    // Adding 0.5 makes the later rounding down round to the nearest tick.
    const long double corrected = static_cast<long double>(ticks) + offset +
                                  static_cast<long double>(drift) * span / kTicksPerSecond + 0.5L;
    return wrapTicks(corrected);
}

}  // namespace camsim
