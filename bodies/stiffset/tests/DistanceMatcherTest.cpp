/*
 * Checks the matcher that pairs seen points with nominal ones by their mutual distances. A test
 * builds a matcher from a nominal cloud, usually derives the seen cloud with turned(), and passes
 * it through run(), whose result should give each point its nominal index or -1. A refused call
 * shows as a result filled with -1 and a return code of 1. Two tests also read the internal votes
 * through the probe after a call.
 */
#include "bodies/stiffset/DistanceMatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include "bodies/stiffset/DistanceMatcherImpl.h"

// The reference returned is to the object held by the matcher, so it is good only while the
// matcher lives.
struct DistanceMatcherProbe {
    static const DistanceMatcherImpl& impl(const DistanceMatcher& matcher)
    {
        return *matcher._pImpl;
    }
};

namespace {

using Cloud = std::vector<float>;  // x, y, z per point

// Nominal points whose pair distances all differ by several units.
const Cloud kFour = {0, 0, 0, -30, 30, 13, -30, 56, 3, 55, -33, 59};

// Point k of the result is nominal point order[k], rotated about the y axis and shifted by (100,
// -20, 5). Distances survive the move, so order is also the answer expected; an index left out of
// it is a hidden point.
Cloud turned(const Cloud& points, double angle, const std::vector<int>& order)
{
    const double c = std::cos(angle), s = std::sin(angle);
    Cloud out;
    for (int i : order) {
        const double x = points[3 * i], y = points[3 * i + 1], z = points[3 * i + 2];
        out.push_back(static_cast<float>(c * x - s * z + 100));
        out.push_back(static_cast<float>(y - 20));
        out.push_back(static_cast<float>(s * x + c * z + 5));
    }
    return out;
}

// Entries start at 99, which no test expects, so a slot that match leaves unwritten fails the
// comparison.
std::vector<int> run(DistanceMatcher& matcher, const Cloud& points, int* rc = nullptr)
{
    const int count = static_cast<int>(points.size() / 3);
    std::vector<int> result(count, 99);
    const int r = matcher.match(count, points.data(), result.data());
    if (rc) *rc = r;
    return result;
}

// A point lies in three of the four triangles and gets three votes from each, one per corner the
// triangle is read from: 3 x 3 = 9.
TEST(DistanceMatcher, FourExactPointsGiveNineVotesPerTrueCorrespondence)
{
    DistanceMatcher matcher(4, kFour.data(), 4);
    const std::vector<int> order = {2, 0, 3, 1};
    int rc = -1;
    EXPECT_EQ(run(matcher, turned(kFour, 0.0, order), &rc), order);
    EXPECT_EQ(rc, 0);
    const DistanceMatcherImpl& impl = DistanceMatcherProbe::impl(matcher);
    for (int m = 0; m < 4; ++m)
        for (int n = 0; n < 4; ++n) EXPECT_EQ(impl.votes(m, n), n == order[m] ? 9 : 0);
    // Each of the 4 triangles, once from each corner.
    EXPECT_EQ(impl.candidates().size(), 12u);
}

// Three points make a single triangle, hence 3 votes. The third constructor argument has to be 3:
// with 4, three points are refused.
TEST(DistanceMatcher, ATriangleOfThreeGetsThreeVotesPerPoint)
{
    DistanceMatcher matcher(4, kFour.data(), 3);
    const Cloud three = turned(kFour, 0.7, {3, 1, 2});
    int rc = -1;
    EXPECT_EQ(run(matcher, three, &rc), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(DistanceMatcherProbe::impl(matcher).votes(0, 3), 3);
}

TEST(DistanceMatcher, MovedShuffledPartialAndStrayClouds)
{
    // Eight points, pair distances at least 1.48 apart.
    const Cloud eight = {0,  0,   0,   -20, -40, 15, 1,   6,  11, 55, 50, 9,
                         53, -33, -38, -30, -10, 26, -37, -6, 46, 12, 41, -39};
    DistanceMatcher matcher(8, eight.data(), 4);
    matcher.setTolerance(0.2f);
    const std::vector<int> all = {5, 2, 7, 0, 4, 1, 6, 3};
    EXPECT_EQ(run(matcher, turned(eight, 1.1, all)), all);
    // Some hidden: the others still found.
    const std::vector<int> some = {6, 1, 4, 0, 3};
    EXPECT_EQ(run(matcher, turned(eight, -0.4, some)), some);
    // A stray point far from everything gets -1 and disturbs nothing.
    Cloud stray = turned(eight, 0.2, some);
    // Six floats are two points, so the stray becomes point 2 and -1 stands third in the expected
    // answer.
    stray.insert(stray.begin() + 6, {900.f, -700.f, 650.f});
    EXPECT_EQ(run(matcher, stray), (std::vector<int>{6, 1, -1, 4, 0, 3}));
    // A second, smaller call after a larger one answers as a first call would.
    DistanceMatcher fresh(8, eight.data(), 4);
    fresh.setTolerance(0.2f);
    const Cloud small = turned(eight, 2.0, {7, 2, 5, 1});
    // The first matcher has already handled larger clouds; a difference from the new one would
    // reveal state left over from those calls.
    EXPECT_EQ(run(matcher, small), run(fresh, small));
    EXPECT_EQ(run(matcher, small), (std::vector<int>{7, 2, 5, 1}));
}

TEST(DistanceMatcher, TooFewPointsMatchNothingSilently)
{
    DistanceMatcher matcher(4, kFour.data(), 4);
    testing::internal::CaptureStdout();
    int rc = -1;
    EXPECT_EQ(run(matcher, turned(kFour, 0, {0, 1, 2}), &rc), std::vector<int>(3, -1));
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The sides are 30 and twice sqrt(15 * 15 + 40 * 40) = 42.72, so swapping the base corners changes
// no distance. The apex has only one possible role, yet it gets -1 as well.
TEST(DistanceMatcher, APointWithTwoEqualRolesIsAmbiguous)
{
    // Isosceles: the two base corners play each other's part equally well.
    const Cloud isosceles = {0, 0, 0, 30, 0, 0, 15, 40, 0};
    DistanceMatcher matcher(3, isosceles.data(), 3);
    testing::internal::CaptureStdout();
    int rc = -1;
    EXPECT_EQ(run(matcher, isosceles, &rc), std::vector<int>(3, -1));
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Ambiguous.\n");
}

TEST(DistanceMatcher, ToleranceZeroMatchesOnlyEqualFloats)
{
    DistanceMatcher matcher(4, kFour.data(), 4);
    matcher.setTolerance(0.0f);
    // The nominal array is passed as it is: turned() could round the coordinates, and a zero
    // tolerance leaves no room for that.
    EXPECT_EQ(run(matcher, kFour), (std::vector<int>{0, 1, 2, 3}));
    Cloud moved = kFour;
    moved[3] = std::nextafter(40.0f, 50.0f);
    EXPECT_EQ(run(matcher, moved), std::vector<int>(4, -1));
}

// Answers are not made unique: points 2 and 5 coincide and both get target 2.
TEST(DistanceMatcher, TwoPointsOnOneTargetBothTakeIt)
{
    const Cloud five = {0, 0, 0, -33, 56, 59, -31, 26, 59, 9, -12, -18, 45, 6, -38};
    DistanceMatcher matcher(5, five.data(), 4);
    Cloud seen = five;
    seen.insert(seen.end(), {-31, 26, 59});
    EXPECT_EQ(run(matcher, seen), (std::vector<int>{0, 1, 2, 3, 4, 2}));
}

// The limit, the largest signed 16-bit value, holds for seen and nominal points alike. A matcher
// with too many nominal points can still be constructed; it just matches nothing.
TEST(DistanceMatcher, MoreThan32767PointsMatchNothing)
{
    DistanceMatcher matcher(4, kFour.data(), 0);
    Cloud many(3 * 32768, 0.0f);
    std::copy(kFour.begin(), kFour.end(), many.begin());
    int rc = -1;
    const std::vector<int> result = run(matcher, many, &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(std::all_of(result.begin(), result.end(), [](int n) { return n == -1; }));
    DistanceMatcher huge(32768, many.data(), 3);
    EXPECT_EQ(run(huge, kFour), std::vector<int>(4, -1));
}

// Random bodies seen moved, partly hidden and among stray points far away:
// every answer given is right, and every visible point is found.
TEST(DistanceMatcher, NeverAnswersWrongOnRandomBodies)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-150, 150);
    int matchedPoints = 0;
    for (int trial = 0; trial < 150; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const int n = 4 + trial % 7;
        Cloud nominal;
        // Distances at least 0.5 apart.
        for (;;) {
            // Draws bodies until one qualifies. Once sorted, comparing neighbours is enough, and a
            // gap above 0.5 exceeds twice the tolerance of 0.2, so no seen distance can be that
            // close to two nominal ones.
            nominal.clear();
            for (int i = 0; i < 3 * n; ++i) nominal.push_back(coordinate(random));
            std::vector<float> d;
            for (int a = 0; a < n; ++a)
                for (int b = a + 1; b < n; ++b)
                    d.push_back(std::hypot(nominal[3 * a] - nominal[3 * b],
                                           std::hypot(nominal[3 * a + 1] - nominal[3 * b + 1],
                                                      nominal[3 * a + 2] - nominal[3 * b + 2])));
            std::sort(d.begin(), d.end());
            bool apart = true;
            for (std::size_t i = 1; i < d.size(); ++i) apart = apart && d[i] - d[i - 1] > 0.5f;
            if (apart) break;
        }
        DistanceMatcher matcher(n, nominal.data(), 4);
        matcher.setTolerance(0.2f);
        std::vector<int> order(n);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        // Hides up to two points but keeps the four the matcher requires: trial 5 shows 7 of its 9
        // points, trial 7 all 4 of its 4.
        order.resize(std::max(4, n - trial % 3));
        Cloud seen = turned(nominal, 0.1 * trial, order);
        // The -1 entries join order only after turned() has used it as indices. Strays are over
        // 1700 from each other and from the body, whose points are within 520 of one another, so
        // no stray distance fits.
        for (int s = 0; s < trial % 4; ++s) {
            order.push_back(-1);
            seen.insert(seen.end(), {3000.f + 900 * s, -2400.f, 1500.f * s});
        }
        const std::vector<int> result = run(matcher, seen);
        EXPECT_EQ(result, order);
        matchedPoints += static_cast<int>(
            std::count_if(result.begin(), result.end(), [](int r) { return r >= 0; }));
    }
    // 150 trials with at least four visible points each make 600 the floor; the larger bodies lift
    // the sum above it.
    EXPECT_GT(matchedPoints, 600);
}

}  // namespace
