/*
 * Checks how lines are found in a 2D point cloud and which points are credited to them. A finder
 * is given its minimum point count and distance threshold, then scans a cloud, and the results are
 * read as pairs of polar parameters and sorted points. Setting the minimum discards the last scan,
 * so settings come before scanning. Small hand-made clouds pin down order, limits, duplicates and
 * refusals, and a seeded noisy cloud checks the whole search.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "library/processing/math/Random.h"
#include "vision/sightkit/Find2DLines.h"
#include "vision/sightkit/tests/TestHelpers.h"

using vistest::expectError;
using vistest::vec;

namespace {

using testsupport::kPi;

// Distance of p to the polar line (theta, rho).
double dist(const Vector& line, const Vector& p)
{
    // The line runs along (cos, sin) of theta and its normal is (-sin, cos), so this is the
    // point's offset along the normal minus rho. For theta = pi/4 and rho = 0, the point (2, 2)
    // gives 0.
    return std::fabs(std::cos(line[0]) * p[1] - std::sin(line[0]) * p[0] - line[1]);
}

// Order matters as well as content, since points are compared index by index.
void expectPoints(const std::vector<Vector>& actual, const std::vector<Vector>& expected)
{
    // A size mismatch leaves the helper here, before the loop could read past the shorter list.
    // The calling test still goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t k = 0; k < actual.size(); ++k) EXPECT_TRUE(actual[k] == expected[k]) << k;
}

}  // namespace

TEST(Find2DLines, CollinearPointsSortedAlongTheLine)
{
    vis::Find2DLines finder;
    finder.scanPtsCloud({vec({2, 2}), vec({0, 0}), vec({1, 1})});
    const auto& lines = finder.getLineColl();
    ASSERT_EQ(lines.size(), 1u);  // seeds (0, 2) and (1, 2) already on it
    EXPECT_NEAR(lines[0].first[0], kPi / 4, 1e-12);
    EXPECT_NEAR(lines[0].first[1], 0.0, 1e-12);
    expectPoints(lines[0].second, {vec({0, 0}), vec({1, 1}), vec({2, 2})});

    // A downward line: sorted by increasing position along (cos, sin) theta.
    finder.scanPtsCloud({vec({0, 3}), vec({3, 0}), vec({1, 2}), vec({2, 1})});
    // Theta is -pi/4, so positions along (0.707, -0.707) are -2.12 for (0, 3), -0.71 for (1, 2),
    // 0.71 for (2, 1) and 2.12 for (3, 0).
    ASSERT_EQ(finder.getLineColl().size(), 1u);
    const auto& line = finder.getLineColl()[0];
    EXPECT_NEAR(line.first[0], -kPi / 4, 1e-12);
    expectPoints(line.second, {vec({0, 3}), vec({1, 2}), vec({2, 1}), vec({3, 0})});
}

TEST(Find2DLines, MinimumPointsAndThreshold)
{
    vis::Find2DLines finder;
    // Two points make no line under the default minimum, but the same cloud gives one once the
    // minimum is 2.
    finder.scanPtsCloud({vec({0, 0}), vec({1, 2})});
    EXPECT_TRUE(finder.getLineColl().empty());
    finder.setNbMinPts(2);
    // Changing the minimum drops the earlier result, so reading without a new scan is an error
    // rather than a stale answer.
    expectError([&] { finder.getLineColl(); }, "Call scanPtsCloud before use");
    finder.scanPtsCloud({vec({0, 0}), vec({1, 2})});
    EXPECT_EQ(finder.getLineColl().size(), 1u);

    // A point exactly at the threshold is not taken.
    finder.setNbMinPts(3);
    // The line through (0, 0) and (2, 0) is y = 0, so the fourth point lies 0.25 from it. That
    // value is exact in binary, which lets the test hit the limit itself.
    finder.setDistThreshold(0.25);
    const Vector off = vec({3, 0.25});
    finder.scanPtsCloud({vec({0, 0}), vec({1, 0}), vec({2, 0}), off});
    vis::Find2DLines::LineRecord record;
    ASSERT_TRUE(finder.getLine(vec({0, 0}), vec({2, 0}), record));
    expectPoints(record.second, {vec({0, 0}), vec({1, 0}), vec({2, 0})});
    // Of this cloud, just (1, 0) is near the line through (1, 0) and (5, 5); the others are at
    // least 0.78 away. One point is below the minimum of 3, so the call returns false.
    EXPECT_FALSE(finder.getLine(vec({1, 0}), vec({5, 5}), record));
    EXPECT_EQ(record.second.size(), 3u);  // untouched

    // The slightly larger threshold now exceeds 0.25, and the fourth point joins.
    finder.setDistThreshold(0.2500001);
    finder.scanPtsCloud({vec({0, 0}), vec({1, 0}), vec({2, 0}), off});
    ASSERT_TRUE(finder.getLine(vec({0, 0}), vec({2, 0}), record));
    EXPECT_EQ(record.second.size(), 4u);
}

TEST(Find2DLines, DuplicatePointsJoinOnceAndBadInput)
{
    vis::Find2DLines finder;
    // The origin appears twice in the cloud but once in the line, so three points are reported
    // from four.
    finder.scanPtsCloud({vec({0, 0}), vec({1, 1}), vec({0, 0}), vec({2, 2})});
    ASSERT_EQ(finder.getLineColl().size(), 1u);
    expectPoints(finder.getLineColl()[0].second, {vec({0, 0}), vec({1, 1}), vec({2, 2})});

    // Only twins: no seed, no line.
    finder.setNbMinPts(2);
    finder.scanPtsCloud({vec({1, 1}), vec({1, 1})});
    EXPECT_TRUE(finder.getLineColl().empty());

    expectError(
        [&] {
            // One point with three components is enough to refuse the whole cloud, and no lines
            // remain afterwards.
            finder.scanPtsCloud({vec({0, 0}), vec({1, 1, 0}), vec({2, 2})});
        },
        "Invalid 2D point vector size");
    EXPECT_TRUE(finder.getLineColl().empty());

    vis::Find2DLines fresh;
    vis::Find2DLines::LineRecord record;
    expectError(
        [&] {
            fresh.getLine(vec({0, 0}), vec({1, 1}), record);
        },
        "Call scanPtsCloud before use");
    // An empty cloud still counts as scanned, so the next calls get as far as the checks on their
    // arguments.
    fresh.scanPtsCloud({});
    expectError(
        [&] {
            fresh.getLine(vec({0, 0}), vec({1, 1, 1}), record);
        },
        "Invalid 2D point vector size");
    expectError(
        [&] {
            // The points differ by 1e-17, which is treated as equal: too short a distance to give
            // a direction.
            fresh.getLine(vec({0, 0}), vec({0, 1e-17}), record);
        },
        "Invalid cupple of points, points must differ");
    expectError([&] { fresh.setNbMinPts(1); }, "Invalid nb min points, should be >= 2");
    expectError([&] { fresh.setDistThreshold(-1); }, "Invalid dist threshold, should be >=0");
}

TEST(Find2DLines, LinesOfANoisyCloud)
{
    // A fixed seed makes the noise, and so the tight tolerances below, repeatable.
    initRandGene(11);
    // Two crossing lines of 15 points each, 0.01 noise, 6 scattered points.
    const Vector line1 = vec({0.3, 1.0}), line2 = vec({-1.1, -2.0});
    std::vector<Vector> cloud;
    for (const Vector& l : {line1, line2}) {
        const double c = std::cos(l[0]), s = std::sin(l[0]);
        for (int k = 0; k < 15; ++k) {
            // t runs from -5 to 4.8 along the line and e shifts the point along the normal, so its
            // distance to the true line is |e|.
            const double t = -5.0 + 0.7 * k, e = vaUnif(0.01);
            cloud.push_back(vec({t * c - (l[1] + e) * s, t * s + (l[1] + e) * c}));
        }
    }
    for (const Vector& p :
         {vec({4, -3}), vec({-4, 4}), vec({6, 6}), vec({-6, -1}), vec({0, -6}), vec({2, 5})})
        cloud.push_back(p);

    vis::Find2DLines finder;
    finder.setNbMinPts(10);
    finder.setDistThreshold(0.05);
    finder.scanPtsCloud(cloud);
    const auto& lines = finder.getLineColl();
    ASSERT_EQ(lines.size(), 2u);
    // The lines are expected in the order in which their points entered the cloud.
    const Vector expected[2] = {line1, line2};
    for (int l = 0; l < 2; ++l) {
        EXPECT_NEAR(lines[l].first[0], expected[l][0], 0.005) << l;
        EXPECT_NEAR(lines[l].first[1], expected[l][1], 0.01) << l;
        // Its own points, and at most a point of the other line near the crossing.
        EXPECT_LE(lines[l].second.size(), 16u) << l;
        for (int k = 0; k < 15; ++k) {
            // Each line filled 15 consecutive places, so l = 1 and k = 3 picks cloud[18]. The
            // scattered points come after index 29.
            const Vector& own = cloud[static_cast<size_t>(15 * l + k)];
            EXPECT_TRUE(std::any_of(lines[l].second.begin(), lines[l].second.end(),
                                    [&](const Vector& p) { return p == own; }))
                << l << " " << k;
        }
        // Measured against the reported line, not the true one, so the result must agree with its
        // own points.
        for (const Vector& p : lines[l].second) EXPECT_LT(dist(lines[l].first, p), 0.05);
    }
}
