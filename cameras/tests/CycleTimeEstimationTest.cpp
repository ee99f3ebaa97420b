#include "cameras/CycleTimeEstimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "cameras/CamfeedError.h"
#include "testing/TestSupport.h"

using testsupport::raises;

namespace {

constexpr double kWrap = 3145728000.0;

// A burst read alternately from a master clock and a slave clock `offset`
// ticks behind it: read k happens at start + k * spacing (+ delay[k]), master
// reads at even k, 2n + 1 reads in all.
struct Burst {
    std::vector<double> master, slave;
};

Burst burst(double start, double spacing, double offset, unsigned int n,
            const std::vector<double>& delay = {})
{
    Burst b;
    for (unsigned int k = 0; k <= 2 * n; ++k) {
        const double t = start + k * spacing + (k < delay.size() ? delay[k] : 0.0);
        if (k % 2 == 0)
            b.master.push_back(std::fmod(t, kWrap));
        else
            b.slave.push_back(std::fmod(t - offset + kWrap, kWrap));
    }
    return b;
}

// Master minus slave of an estimated pair, in (-wrap/2, wrap/2].
double pairOffset(double master, double slave)
{
    double d = master - slave;
    while (d > kWrap / 2) d -= kWrap;
    while (d <= -kWrap / 2) d += kWrap;
    return d;
}

}  // namespace

TEST(CycleTimeEstimation, RegisterFormAndOffsets)
{
    const std::pair<unsigned long, unsigned long> forms[] = {
        {0, 0x0},
        {3071, 0xBFF},
        {3072, 0x1000},
        {24576000, 0x2000000},
        {3145727999ul, 127ul << 25 | 7999ul << 12 | 3071ul}};
    for (const auto& f : forms) {
        EXPECT_EQ(ticksToCycleTimeReg(f.first), f.second) << f.first;
        EXPECT_EQ(cycleTimeRegToTicks(f.second), f.first) << f.first;
    }
    EXPECT_EQ(computeOffset(5, 5), 0u);
    EXPECT_EQ(computeOffset(0, 1), 3145727999ul);
    EXPECT_EQ(computeOffset(3145727999ul, 0), 3145727999ul);
    EXPECT_TRUE(raises<CamfeedError>([] { computeOffset(3145728000ul, 0); },
                                     "master is greater than nb_ticks_in_2_minutes"));
    EXPECT_TRUE(raises<CamfeedError>([] { computeOffset(0, 3145728000ul); },
                                     "slave is greater than nb_ticks_in_2_minutes"));
}

TEST(CycleTimeEstimation, BurstsGiveTheOffset)
{
    struct Case {
        double start, offset;
    };
    // Offsets either way, and bursts that cross the wrap of either clock.
    const Case cases[] = {{1.0e9, 983040000.0},
                          {2.0e9, -123456789.5},
                          {kWrap - 20 * 4000.0, 1000.0},
                          {500.0, 40000.0},
                          {kWrap - 7 * 4000.0, -983040000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const Burst b = burst(c.start, 4000.0, c.offset, 20);
        double m = -1.0, s = -1.0;
        computeMasterAndSlaveDates(b.master, b.slave, 16, m, s);
        EXPECT_GE(m, 0.0);
        EXPECT_LT(m, kWrap);
        EXPECT_GE(s, 0.0);
        EXPECT_LT(s, kWrap);
        EXPECT_NEAR(pairOffset(m, s), c.offset, 1.0);
    }
    // A few reads answered late: the rejected extremes keep the estimate.
    std::mt19937 random(20261217);
    for (int run = 0; run < 20; ++run) {
        std::vector<double> delay(41, 0.0);
        for (int late = 0; late < 3; ++late)
            delay[std::uniform_int_distribution<int>(1, 39)(random)] =
                std::uniform_real_distribution<double>(500.0, 3000.0)(random);
        const Burst b = burst(1.5e9, 4000.0, 2.0e8, 20, delay);
        double m = 0.0, s = 0.0;
        computeMasterAndSlaveDates(b.master, b.slave, 16, m, s);
        EXPECT_NEAR(pairOffset(m, s), 2.0e8, 5.0) << run;
    }
    const Burst b = burst(0.0, 4000.0, 0.0, 3);
    double m = 0.0, s = 0.0;
    EXPECT_TRUE(raises<CamfeedError>(
        [&] { computeMasterAndSlaveDates(b.master, b.master, 0, m, s); },
        "invalid samples sizes (should be: masterSamples.size() == slaveSamples().size()+1"));
    EXPECT_TRUE(
        raises<CamfeedError>([&] { computeMasterAndSlaveDates(b.master, b.slave, 5, m, s); },
                             "too few samples for the estimates rejected"));
    computeMasterAndSlaveDates(b.master, b.slave, 4, m, s);
}

TEST(CycleTimeEstimation, HistoryStaysContinuous)
{
    OffsetsByMasterDate coll;
    pushOffsetInOffsetsByMasterDateColl(3.0e9, 100, coll, 10);
    // The master clock wrapped: the date goes on past the wrap.
    pushOffsetInOffsetsByMasterDateColl(1.0e8, 200, coll, 10);
    EXPECT_DOUBLE_EQ(coll.back().first, 1.0e8 + kWrap);
    // An offset that falls through zero is continued upward...
    pushOffsetInOffsetsByMasterDateColl(2.0e8, 3145727900ul, coll, 10);
    ASSERT_EQ(coll.size(), 3u);
    EXPECT_EQ(coll.front().second, 100ul + 3145728000ul);
    EXPECT_EQ(coll.back().second, 3145727900ul);
    // ...and one that climbs through the wrap stays above it.
    pushOffsetInOffsetsByMasterDateColl(3.0e8, 50, coll, 10);
    EXPECT_EQ(coll.back().second, 50ul + 3145728000ul);
    // Dropping the oldest: dates are brought back below the wrap once the
    // oldest is past it, offsets once every one is.
    OffsetsByMasterDate small = coll;
    pushOffsetInOffsetsByMasterDateColl(4.0e8, 60, small, 2);
    ASSERT_EQ(small.size(), 2u);
    EXPECT_DOUBLE_EQ(small.front().first, 3.0e8);
    EXPECT_EQ(small.front().second, 50u);
    EXPECT_EQ(small.back().second, 60u);

    OffsetsByMasterDate hundred;
    for (int i = 0; i <= 100; ++i) pushOffsetInOffsetsByMasterDateColl(i * 1.0e6, i, hundred, 100);
    EXPECT_EQ(hundred.size(), 100u);
    EXPECT_EQ(hundred.front().second, 1u);
}

TEST(CycleTimeEstimation, DriftAndOffsetOfTheLine)
{
    for (double drift : {3.0, -3.0, 0.0, 737.0}) {
        OffsetsByMasterDate coll;
        for (int i = 0; i < 50; ++i) {
            const double date = 1.0e9 + i * 24576000.0;
            const double offset = 5.0e8 + drift * i;
            pushOffsetInOffsetsByMasterDateColl(date, static_cast<unsigned long>(offset), coll,
                                                100);
        }
        const double inSecond = 12288000.0;
        const auto r = computeDriftAndOffset(coll, inSecond);
        const long expected = static_cast<long>(drift);
        EXPECT_EQ(r.first,
                  static_cast<unsigned long>(expected >= 0 ? expected : expected + 0x1000000L))
            << drift;
        EXPECT_NEAR(static_cast<double>(r.second), 5.0e8 + drift * (49 - 0.5), 1.0) << drift;
    }
    OffsetsByMasterDate coll;
    pushOffsetInOffsetsByMasterDateColl(1.0e9, 5, coll, 10);
    EXPECT_TRUE(
        raises<CamfeedError>([&] { computeDriftAndOffset(coll, 0.0); },
                             "collection offsetsByMasterDate contains less than 2 elements"));
    // The same point twice gives no line; one date with two offsets a
    // vertical one: neither gives a drift.
    pushOffsetInOffsetsByMasterDateColl(1.0e9, 5, coll, 10);
    EXPECT_TRUE(raises<CamfeedError>([&] { computeDriftAndOffset(coll, 0.0); },
                                     "no line fits the offsets by master date"));
    coll.back().second = 900;
    EXPECT_TRUE(raises<CamfeedError>([&] { computeDriftAndOffset(coll, 0.0); },
                                     "the offsets by master date lie on a vertical line"));
}
