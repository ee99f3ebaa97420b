/*
 * Tests the search for sets of collinear points: the settings and the state they guard, the line
 * parameters of a pair, and the grouping of a cloud. A line is an angle and a signed offset, kept
 * together with the indices of its points. getLineColl answers after scanPtsCloud, and both
 * setters withdraw the result again, so the tests choose threshold and minimum first and scan
 * last.
 */
#include "scalebar/Find2DLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testing/TestSupport.h"

using testsupport::raises;

namespace {

Vector pt(double x, double y)
{
    Vector v(2);
    v[0] = x;
    v[1] = y;
    return v;
}

// The using-declaration makes computeLine public here, so the computation for a pair can be tested
// without a scan.
struct OpenFind2DLines : sbc::Find2DLines {
    using sbc::Find2DLines::computeLine;
};

TEST(Find2DLines, SettersCheckAndInvalidateTheScan)
{
    sbc::Find2DLines finder;
    EXPECT_EQ(finder.getNbMinPts(), 3u);
    EXPECT_EQ(finder.getDistThreshold(), 0.1);
    EXPECT_TRUE(raises([&] { finder.getLineColl(); }, "Call scanPtsCloud before use"));
    EXPECT_TRUE(raises([&] { finder.setNbMinPts(1); }, "Invalid nb min points, should be >= 2"));
    // NaN compares false with everything, so a plain d < 0 would let it through; it has to be
    // refused like -1e-9.
    for (double d : {-1e-9, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(
            raises([&] { finder.setDistThreshold(d); }, "Invalid dist threshold, should be >=0"));
    // An empty cloud counts as a scan: the getter answers with an empty collection instead of
    // refusing.
    finder.scanPtsCloud({});
    EXPECT_TRUE(finder.getLineColl().empty());
    // Zero is still accepted as a threshold, and setting it drops the scan.
    finder.setDistThreshold(0);
    EXPECT_TRUE(raises([&] { finder.getLineColl(); }, "Call scanPtsCloud before use"));
    finder.scanPtsCloud({});
    finder.setNbMinPts(2);
    EXPECT_TRUE(raises([&] { finder.getLineColl(); }, "Call scanPtsCloud before use"));
    // A bad point leaves the scan done and the collection empty.
    Vector bad(3);
    EXPECT_TRUE(raises(
        [&] {
            finder.scanPtsCloud({pt(0, 0), pt(1, 1), bad});
        },
        "Invalid 2D point vector size"));
    EXPECT_TRUE(finder.getLineColl().empty());
}

TEST(Find2DLines, LineParametersAreReducedToTheHalfTurn)
{
    OpenFind2DLines finder;
    const std::vector<Vector> p = {pt(2, 1), pt(1, 0), pt(2, 5), pt(2, -3), pt(7, 1)};
    struct Case {
        unsigned int i, j;
        double theta;
    } const cases[] = {
        {0, 1, M_PI / 4}, {0, 2, M_PI / 2}, {0, 3, M_PI / 2}, {0, 4, 0.0}, {4, 0, 0.0}};
    // Directions are taken modulo pi. Pair (0, 1) runs from (2, 1) to (1, 0), where atan2 gives -3
    // pi / 4, and pi / 4 is expected. Likewise -pi / 2 becomes pi / 2 for (0, 3), and pi becomes 0
    // for (4, 0).
    for (const auto& c : cases) {
        sbc::Find2DLines::Line line(Vector(), {c.i, c.j});
        EXPECT_TRUE(finder.computeLine(p, line));
        EXPECT_NEAR(line.first[0], c.theta, 1e-15) << c.i << " " << c.j;
        // Points on the line satisfy cos(theta) y - sin(theta) x = rho. For pair (0, 1) that is
        // 0.7071 * 1 - 0.7071 * 2 = -0.7071, and point (1, 0) gives the same.
        const double rho =
            std::cos(line.first[0]) * p[c.i][1] - std::sin(line.first[0]) * p[c.i][0];
        EXPECT_NEAR(line.first[1], rho, 1e-15);
        // Both points lie on it.
        EXPECT_NEAR(std::cos(line.first[0]) * p[c.j][1] - std::sin(line.first[0]) * p[c.j][0], rho,
                    1e-12);
    }
    sbc::Find2DLines::Line three(Vector(), {0, 1, 2});
    EXPECT_TRUE(raises([&] { finder.computeLine(p, three); }, "nb points !=  2 in collection"));
}

TEST(Find2DLines, FindsEachSetOfCollinearPointsOnce)
{
    sbc::Find2DLines finder;
    finder.setNbMinPts(4);
    finder.setDistThreshold(1.0);
    // Six points within the threshold of a line of slope -1/2, given out of
    // order, and one off it.
    const std::vector<Vector> p = {pt(40, -20), pt(0, 0),    pt(100, 30),   pt(20, -10.5),
                                   pt(-40, 20), pt(80, -40), pt(100, -50.6)};
    finder.scanPtsCloud(p);
    const auto& lines = finder.getLineColl();
    ASSERT_EQ(lines.size(), 1u);
    // Indices come sorted along the line, here by x from -40 to 100, and not in input order.
    // Points 3 and 6 are 0.45 and 0.54 off the line, point 2 about 72.
    EXPECT_EQ(lines[0].second, (std::vector<unsigned int>{4, 1, 3, 0, 5, 6}));
    // The angle is that of the exact pair (0, 1); points 3 and 6 join without tilting it.
    EXPECT_NEAR(lines[0].first[0], std::atan2(-20, 40), 1e-12);
    // Three collinear points are no line of four.
    finder.scanPtsCloud({pt(0, 0), pt(1, 1), pt(2, 2), pt(5, 0)});
    EXPECT_TRUE(finder.getLineColl().empty());
}

TEST(Find2DLines, IdenticalPointsJoinButNeverSeed)
{
    sbc::Find2DLines finder;
    finder.setNbMinPts(4);
    finder.setDistThreshold(0.5);
    // Points 1 and 2 coincide, so that pair has no direction to build a line from.
    const std::vector<Vector> p = {pt(0, 0), pt(10, 0), pt(10, 0), pt(30, 0)};
    finder.scanPtsCloud(p);
    const auto& lines = finder.getLineColl();
    ASSERT_EQ(lines.size(), 1u);
    // The seed (0, 1) comes first; its twin 2 follows it at the same position.
    EXPECT_EQ(lines[0].second, (std::vector<unsigned int>{0, 1, 2, 3}));
}

TEST(Find2DLines, ALargerSetReplacesTheKnownSetsItHolds)
{
    // Seeds (0, 1) find {0, 1, 2, 3} with a tight threshold by a slightly
    // bent line; a later seed takes in point 4 as well.
    sbc::Find2DLines finder;
    finder.setNbMinPts(4);
    finder.setDistThreshold(0.3);
    // Seed (0, 1) gives y = 0: points 2 and 3 are 0.2 off and join, point 4 is 0.6 off and does
    // not. Seed (0, 2) has slope 0.01 and passes within 0.2 of all five.
    const std::vector<Vector> p = {pt(0, 0), pt(10, 0), pt(20, 0.2), pt(30, 0.2), pt(40, 0.6)};
    finder.scanPtsCloud(p);
    const auto& lines = finder.getLineColl();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].second, (std::vector<unsigned int>{0, 1, 2, 3}));
    // The five-point set is listed after the four-point one, which stays in the collection.
    EXPECT_EQ(lines[1].second.size(), 5u);
}

}  // namespace
