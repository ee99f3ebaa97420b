#include "platform/camsim/CycleTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/camsim/Registers.h"
#include "testing/CamSimTestSupport.h"

using namespace camsim;

// The register form against the closed forms of the cycle-time arithmetic:
// seconds, cycles and ticks fields, the one-step form
// t + 1024 * (t / 3072 + 768 * (t / 24576000)), and the way back.
TEST(CycleTimeTest, RegisterFormMatchesTheClosedForms)
{
    struct Case {
        std::uint32_t ticks, reg;
    };
    const Case cases[] = {{0, 0x0},
                          {3071, 0xBFF},
                          {3072, 0x1000},
                          {24576000, 0x2000000},
                          {3145727999u, (127u << 25) | (7999u << 12) | 3071u}};
    for (const Case& c : cases) {
        EXPECT_EQ(cycleTimeFromTicks(c.ticks), c.reg) << c.ticks;
        EXPECT_EQ(ticksFromCycleTime(c.reg), c.ticks) << c.ticks;
    }
    for (std::uint64_t t = 7; t < kCycleTimeWrap; t += 48271ull * 977) {
        const std::uint32_t ticks = static_cast<std::uint32_t>(t);
        EXPECT_EQ(cycleTimeFromTicks(ticks),
                  ticks + 1024u * (ticks / 3072u + 768u * (ticks / 24576000u)));
        EXPECT_EQ(ticksFromCycleTime(cycleTimeFromTicks(ticks)), ticks);
    }
}

// A bus clock counts (offset + t * 24576 * (1 + drift)) mod 3145728000 ticks,
// t in ms; the node's CYCLE_TIME register shows it at the clock's time.
TEST(CycleTimeTest, CycleTimeRegisterFollowsTheBusClock)
{
    testsupport::SimulatedCameras sim;
    BusClock clock;
    clock.offsetTicks = 40.0 * kTicksPerSecond;  // 40 s ahead
    clock.drift = 30e-6;
    sim.bus().setClock(1, clock);
    auto camera = sim.add(11, 1);
    auto other = sim.add(12, 0);
    const double times[] = {0.0, 0.125, 1000.0, 87999.5, 88000.0, 127999.0, 250000.0, 3.6e6};
    double now = 0.0;
    for (double t : times) {
        sim.advance(t - now);
        now = t;
        const long double exact = 40.0L * kTicksPerSecond + t * 24576.0L * (1.0L + 30e-6L);
        const auto expected = static_cast<std::uint32_t>(
            std::floor(exact - kCycleTimeWrap * std::floor(exact / kCycleTimeWrap)));
        std::uint32_t reg = 0;
        ASSERT_EQ(camera->readRegister(reg::kCycleTime, reg), Status::Ok);
        EXPECT_EQ(reg >> 25, expected / kTicksPerSecond) << t;
        EXPECT_EQ((reg >> 12) & 0x1FFF, expected % kTicksPerSecond / kTicksPerCycle) << t;
        EXPECT_EQ(reg & 0xFFF, expected % kTicksPerCycle) << t;
        // The other bus keeps its own clock: offset 0, no drift.
        ASSERT_EQ(other->readRegister(reg::kCycleTime, reg), Status::Ok);
        EXPECT_EQ(ticksFromCycleTime(reg),
                  static_cast<std::uint32_t>(std::fmod(std::floor(t * 24576.0), kCycleTimeWrap)));
    }
}

// The synchronisation block programmed as the clock synchronisation does it
// (offset master - slave at the slave's whole second, in cycle-time form;
// drift of master against slave in ticks per second, 24-bit two's complement,
// and that second) turns slave dates into master dates over seconds around it,
// also across the wrap.
TEST(CycleTimeTest, SyncBlockMapsSlaveDatesOntoTheMaster)
{
    const double K = 24576.0;  // ticks per ms
    struct Case {
        double master0, slave0, epsilon;  // slave runs 1 + epsilon as fast
        std::uint32_t second;
    };
    const Case cases[] = {
        {1.0e9, 2.5e8, 30e-6, 12}, {3.1e9, 2.0e8, -45e-6, 9}, {5.0e6, 3.1e9, 12e-6, 127}};
    for (const Case& c : cases) {
        auto master = [&](double ms) {
            return std::fmod(c.master0 + K * ms, double(kCycleTimeWrap));
        };
        auto slaveUnwrapped = [&](double ms) { return c.slave0 + K * (1.0 + c.epsilon) * ms; };
        // The time at which the slave passes its whole second `second` (after t = 0).
        double target = c.second * double(kTicksPerSecond);
        while (target < c.slave0) target += kCycleTimeWrap;
        const double tRef = (target - c.slave0) / (K * (1.0 + c.epsilon));
        double offset = master(tRef) - std::fmod(target, double(kCycleTimeWrap));
        if (offset < 0) offset += kCycleTimeWrap;
        const long drift = std::lround(-c.epsilon / (1.0 + c.epsilon) * kTicksPerSecond);
        const std::uint32_t sync0 =
            cycleTimeFromTicks(static_cast<std::uint32_t>(std::lround(offset)));
        const std::uint32_t sync1 = (static_cast<std::uint32_t>(drift) & 0xFFFFFF) << 8 | c.second;
        for (double dt = -5000.0; dt <= 5000.0; dt += 1250.0) {
            const double t = tRef + dt;
            const auto slave =
                static_cast<std::uint32_t>(std::fmod(slaveUnwrapped(t), kCycleTimeWrap));
            const double corrected = applySync(slave, sync0, sync1);
            double diff = corrected - master(t);
            if (diff > kCycleTimeWrap / 2.0) diff -= kCycleTimeWrap;
            if (diff < -(kCycleTimeWrap / 2.0)) diff += kCycleTimeWrap;
            EXPECT_LE(std::fabs(diff), 4.0) << c.second << " at " << dt;
        }
    }
    EXPECT_EQ(applySync(123456u, 0, 0), 123456u);
}
