/*
 * Tests the seeded generator and the integer, uniform and Gaussian draws built on it. The approach
 * is to record the raw draws of a seed, reseed, and check that a derived function returns what
 * those raw draws imply. The generator state is shared by the whole process, so a test seeds it
 * before relying on a sequence. Reseeding does not drop the deviate cached by vaGauss(), which is
 * why the Gaussian tests first call clearGaussCache().
 */
#include "library/processing/math/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

std::vector<int> referenceDraws(unsigned seed, size_t count)
{
    initRandGene(seed);
    std::vector<int> draws(count);
    for (auto& d : draws) d = randDraw();
    return draws;
}

// Positions the generator so that the next draw is draws[index] of seed.
void seekDraw(unsigned seed, size_t index)
{
    initRandGene(seed);
    for (size_t i = 0; i < index; ++i) randDraw();
}

// Returns draws.size() when the value is absent, which callers must check before seeking.
size_t firstIndexOf(const std::vector<int>& draws, int value)
{
    for (size_t i = 0; i < draws.size(); ++i)
        if (draws[i] == value) return i;
    return draws.size();
}

// vaGauss keeps a process-wide cached deviate: leave none waiting.
void clearGaussCache()
{
    initRandGene(5);
    const int next = randDraw();
    initRandGene(5);
    vaGauss(1.0);
    // If a deviate was waiting, vaGauss() drew nothing and this draw equals next, so the cache is
    // already empty. The generator is left at an arbitrary position, and callers must seed again.
    if (randDraw() != next) vaGauss(1.0);  // the first call drew and cached: consume the cache
}

constexpr unsigned kSeed = 2;
// An extreme value is expected about once in 32768 draws, so this length should hold around twelve
// of them.
constexpr size_t kHorizon = 400000;

}  // namespace

TEST(RandomTest, SeededSequenceRepeatsAndStaysInFifteenBits)
{
    const auto a = referenceDraws(kSeed, 5000);
    const auto b = referenceDraws(kSeed, 5000);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, referenceDraws(3, 5000));
    int lo = kRandMax, hi = 0;
    for (int d : a) {
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    EXPECT_GE(lo, 0);
    EXPECT_LE(hi, kRandMax);
    EXPECT_GT(hi, 32000);  // the whole range is used
    EXPECT_LT(lo, 700);
}

TEST(RandomTest, ExtremeDrawsMapToRangeEnds)
{
    const auto draws = referenceDraws(kSeed, kHorizon);
    const size_t top = firstIndexOf(draws, kRandMax);
    const size_t bottom = firstIndexOf(draws, 0);
    ASSERT_LT(top, draws.size());
    ASSERT_LT(bottom, draws.size());

    struct Case {
        size_t index;
        double gene;
        int rand0to10;
        int rand5to5;
        unsigned randU3to7;
    };
    // The top draw gives the upper bound minus one, so rand(0, 10) yields 9. With equal bounds 5
    // and 5 that same rule gives 4, while the bottom draw gives 5.
    const Case cases[] = {{top, 1.0, 9, 4, 6u}, {bottom, 0.0, 0, 5, 3u}};
    for (const auto& c : cases) {
        // The seek is repeated because the call under test consumes a draw.
        seekDraw(kSeed, c.index);
        EXPECT_EQ(c.gene, randGene());
        seekDraw(kSeed, c.index);
        EXPECT_EQ(c.rand0to10, rand(0, 10));
        seekDraw(kSeed, c.index);
        EXPECT_EQ(c.rand5to5, rand(5, 5));
        seekDraw(kSeed, c.index);
        EXPECT_EQ(c.randU3to7, rand(3u, 7u));
    }
}

TEST(RandomTest, IntegerDrawsFollowTheLinearMapping)
{
    const auto draws = referenceDraws(kSeed, 2000);
    initRandGene(kSeed);
    for (size_t i = 0; i < draws.size(); ++i) {
        const int c = draws[i];
        // Integer division truncates: a draw of 16384 gives 120 * 16384 / 32767 = 60, hence 40.
        // The top draw would reach 100 and is brought back to 99.
        const int expected = c == kRandMax ? 99 : -20 + 120 * c / kRandMax;
        ASSERT_EQ(expected, rand(-20, 100)) << "draw " << i;
    }
    // A range wider than 2^32 / 32767 keeps the mapping (no wrap-around).
    initRandGene(kSeed);
    for (size_t i = 0; i < draws.size(); ++i) {
        // Held in 64 bits because 4000000000 * 32767 is about 1.3e14.
        const unsigned long long c = draws[i];
        const unsigned expected =
            c == kRandMax ? 3999999999u : static_cast<unsigned>(4000000000ull * c / kRandMax);
        ASSERT_EQ(expected, rand(0u, 4000000000u)) << "draw " << i;
    }
}

TEST(RandomTest, UniformDrawsStayInRange)
{
    initRandGene(kSeed);
    for (int i = 0; i < 10000; ++i) {
        const double u = vaUnif(2.5);
        ASSERT_GE(u, -2.5);
        ASSERT_LE(u, 2.5);
    }
}

TEST(RandomTest, GaussDrawsTwoOrMoreThenUsesTheCache)
{
    clearGaussCache();
    const auto draws = referenceDraws(kSeed, 1000);
    // Oracle: the first pair of draws inside the unit disc.
    size_t k = 0;
    double u1 = 0.0, u2 = 0.0, q = 1.0;
    for (; k + 1 < draws.size(); k += 2) {
        // Maps a draw to [-1, 1]. kRandMax is odd, so no draw lands on exactly 0 and log(q) below
        // stays finite.
        u1 = (draws[k] / double(kRandMax) - 0.5) * 2.0;
        u2 = (draws[k + 1] / double(kRandMax) - 0.5) * 2.0;
        q = u1 * u1 + u2 * u2;
        if (q < 1.0) break;
    }
    const double f = std::sqrt(-2.0 * std::log(q) / q);

    initRandGene(kSeed);
    // The first call returns the deviate made from u2 and caches the one made from u1.
    EXPECT_DOUBLE_EQ(3.0 * u2 * f, vaGauss(3.0));
    EXPECT_DOUBLE_EQ(-0.5 * u1 * f, vaGauss(-0.5));  // the cache is unscaled
    EXPECT_EQ(draws[k + 2], randDraw());             // the second call drew nothing
}

TEST(RandomTest, GaussMomentsMatchSigma)
{
    clearGaussCache();
    initRandGene(7);
    const int n = 40000;
    double sum = 0.0, sum2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const double g = vaGauss(2.0);
        sum += g;
        sum2 += g * g;
    }
    const double mean = sum / n;
    // The mean of 40000 values with sigma 2 has a standard error of 0.01, so the tolerance is five
    // times that.
    EXPECT_NEAR(0.0, mean, 0.05);
    EXPECT_NEAR(2.0, std::sqrt(sum2 / n - mean * mean), 0.05);
}
