/*
 * Reads probe trajectories from text, counts measures through their targets and compares
 * orientations by how far they move given points. Text goes through the stream operator into a
 * collection, which uses one line per target; fromString is also tested alone, since it returns
 * false for comments and blank lines while malformed fields make the whole reading throw. The
 * collection carries its own progress counters, advanced by addMeasure. The orientation tests
 * derive the expected distance from geometry and then probe the tolerance on both sides of it.
 */
#include "server/conductor/modules/ProbeOrientationTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "library/processing/math/MatrixR.h"
#include "testing/TestSupport.h"

namespace trajectorytest {

ProbeOrientationTargetsColl readTrajectory(const std::string& text)
{
    std::istringstream in(text);
    ProbeOrientationTargetsColl coll;
    in >> coll;
    return coll;
}

// Exact comparison is right here: the same digits are parsed on both sides, so no rounding
// difference can arise.
void expectSameTarget(const ProbeOrientationTarget& a, const ProbeOrientationTarget& b)
{
    EXPECT_EQ(a.nbMeasures, b.nbMeasures);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a.orientation[k], b.orientation[k]);
        EXPECT_EQ(a.point1[k], b.point1[k]);
        EXPECT_EQ(a.point2[k], b.point2[k]);
    }
    EXPECT_EQ(a.tolerance, b.tolerance);
}

// Eleven fields: the count 5, the orientation 0.1, -0.2, 0.15, the first point 10, 0, 0, the
// second point 0, 20, 0 and the tolerance 2.5.
const char* const kTargetLine = "5;0.1;-0.2;1.5e-1;10;0;0;0;20;0;2.5";

TEST(ProbeTrajectoryTest, ReadsTargetsAndSkipsHeaderCommentsAndBlankLines)
{
    struct Case {
        const char* text;
        unsigned int size;
    };
    // The first line is dropped whatever it holds, so a text of one line gives no target. A line
    // starting with a semicolon is a comment even when a valid target follows it, and a carriage
    // return before the line feed does no harm.
    const Case cases[] = {
        {"", 0},
        {"header only", 0},
        {"header only\n", 0},
        {"header\r\n5;0.1;-0.2;1.5e-1;10;0;0;0;20;0;2.5\r\n", 1},
        {"header\n;5;0.1;-0.2;1.5e-1;10;0;0;0;20;0;2.5\n\n", 0},
        // The last line without line feed counts.
        {"header\n; comment\n5;0.1;-0.2;1.5e-1;10;0;0;0;20;0;2.5\n"
         "5;0.1;-0.2;1.5e-1;10;0;0;0;20;0;2.5",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ProbeOrientationTargetsColl coll = readTrajectory(c.text);
        EXPECT_EQ(coll.size(), c.size);
        EXPECT_EQ(coll.getNbWholeRequestedMeasures(), 5 * c.size);
    }
    ProbeOrientationTarget t;
    ASSERT_TRUE(t.fromString(kTargetLine));
    EXPECT_EQ(t.nbMeasures, 5);
    EXPECT_EQ(t.orientation[0], 0.1);
    EXPECT_EQ(t.orientation[1], -0.2);
    EXPECT_EQ(t.orientation[2], 0.15);
    EXPECT_EQ(t.point1[0], 10.0);
    EXPECT_EQ(t.point2[1], 20.0);
    EXPECT_EQ(t.tolerance, 2.5);
}

TEST(ProbeTrajectoryTest, SeparatorRunsAndTabsGiveTheSameTarget)
{
    ProbeOrientationTarget plain, mixed, padded, longer;
    ASSERT_TRUE(plain.fromString(kTargetLine));
    // A run of semicolons and tabs counts as one separator, so an empty field cannot be expressed:
    // two semicolons do not mean a missing value.
    ASSERT_TRUE(mixed.fromString("5;;0.1\t-0.2;1.5e-1;10;0;0;0;20;0;2.5"));
    ASSERT_TRUE(padded.fromString("\t5;0.1;-0.2;1.5e-1;10;0;0;0;20;0;2.5;;"));
    // Fields after the eleventh are ignored, even one that is not a number.
    ASSERT_TRUE(longer.fromString("5;0.1;-0.2;1.5e-1;10;0;0;0;20;0;2.5;99;x"));
    expectSameTarget(plain, mixed);
    expectSameTarget(plain, padded);
    expectSameTarget(plain, longer);
    ProbeOrientationTarget comment;
    // A leading tab was skipped above, but a leading semicolon marks a comment, so the first
    // character has to be looked at before separators are merged.
    EXPECT_FALSE(comment.fromString(";5;0.1;-0.2;1.5e-1;10;0;0;0;20;0;2.5"));
    EXPECT_FALSE(comment.fromString(""));
}

TEST(ProbeTrajectoryTest, MalformedLinesFailTheWholeReading)
{
    // Blanks are not separators and are not trimmed, so a single one before, inside or after a
    // number spoils the line.
    const char* const lines[] = {
        "5;0.1;-0.2;0.15;10;0;0;0;20;0",        // ten fields
        "5;0.1;-0.2;0.15;10;0;0;0;20;0;2 .5",   // blank inside a field
        "5;0.1;-0.2;0.15;10;0;0;0;20;0; 2.5",   // leading blank
        "5;0.1;-0.2;0.15;10;0;0;0;20;0;2.5 ",   // trailing blank
        "5;0.1;-0.2;0.15;1O;0;0;0;20;0;2.5",    // letter
        "5.5;0.1;-0.2;0.15;10;0;0;0;20;0;2.5",  // count not an integer
        "x;0.1;-0.2;0.15;10;0;0;0;20;0;2.5",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        // The header and a good target come first, so the exception can only be due to the last
        // line, and targets already read do not save the reading.
        EXPECT_THROW(readTrajectory(std::string("header\n") + kTargetLine + "\n" + line + "\n"),
                     Error);
    }
}

TEST(ProbeTrajectoryTest, MeasuresWalkThroughTheTargetsInOrder)
{
    ProbeOrientationTargetsColl coll =
        readTrajectory("h\n2;0;0;0;1;0;0;0;1;0;1\n3;0;0;0;1;0;0;0;1;0;1\n");
    ASSERT_EQ(coll.size(), 2u);
    EXPECT_EQ(coll.getNbWholeRequestedMeasures(), 5u);
    // The first target wants 2 measures. After one, the index is still 0 with 1 measure in the
    // target; the second completes it, so the index moves to 1 and the count in the target
    // restarts at 0 while the total stays at 2.
    coll.addMeasure();
    EXPECT_EQ(coll.getCurTargetIdx(), 0u);
    EXPECT_EQ(coll.getNbMeasuresInCurTarget(), 1u);
    coll.addMeasure();
    EXPECT_EQ(coll.getCurTargetIdx(), 1u);
    EXPECT_EQ(coll.getNbMeasuresInCurTarget(), 0u);
    EXPECT_EQ(coll.getNbMeasures(), 2u);
    // Three more measures complete the second target. The index is then 2, equal to the size, so
    // it marks the end and must not be used to fetch a target.
    for (int i = 0; i < 3; ++i) coll.addMeasure();
    EXPECT_EQ(coll.getCurTargetIdx(), 2u);
    EXPECT_EQ(coll.getNbMeasures(), 5u);
    const std::string message =
        "ProbeOrientationTargetsColl::operator[]: invalid index (greater than collection size";
    EXPECT_TRUE(testsupport::raises([&] { coll[coll.getCurTargetIdx()]; }, message));
    // The const operator has its own check, and an empty collection refuses even index 0.
    const ProbeOrientationTargetsColl& constant = coll;
    EXPECT_TRUE(testsupport::raises([&] { constant[7]; }, message));
    EXPECT_TRUE(testsupport::raises([] { ProbeOrientationTargetsColl()[0]; }, message));

    // A copy keeps its counters; resetting one leaves the other.
    ProbeOrientationTargetsColl copy = coll;
    coll.resetMeasures();
    EXPECT_EQ(coll.getNbMeasures(), 0u);
    EXPECT_EQ(copy.getNbMeasures(), 5u);
}

TEST(ProbeTrajectoryTest, OrientationsMatchWithinTheToleranceOfTurnedPoints)
{
    // About z by 0.1 rad, a point at 100 mm on x moves by 2 * 100 * sin(0.05).
    const double turn = 0.1;
    // This is the chord of the turn, about 9.9958 mm, slightly less than the arc of 10 mm.
    const double moved = 2.0 * 100.0 * std::sin(turn / 2.0);
    const Euler zero(0.0, 0.0, 0.0);
    // Which angle of Euler is about z: the one that leaves the z axis fixed.
    int zAngle = -1;
    for (int k = 0; k < 3; ++k) {
        Euler e(0.0, 0.0, 0.0);
        e[k] = turn;
        const MatrixR r(e);
        // This element is the cosine of the tilt of the z axis. It stays 1 for a turn about z and
        // falls to about 0.995 for 0.1 rad about x or y.
        if (std::fabs(r[2][2] - 1.0) < 1e-15) zAngle = k;
    }
    ASSERT_GE(zAngle, 0);
    Euler turned(0.0, 0.0, 0.0);
    turned[zAngle] = turn;

    ProbeOrientationTester tester;
    tester.add3DPoint(100.0, 0.0, 0.0);
    tester.add3DPoint(0.0, 0.0, 50.0);  // on the axis: never moves
    // The distance the test itself computes, to compare at the boundary.
    const MatrixR r(turned);
    Vector p(3);
    p[0] = 100.0;
    // The sine formula and the matrix product may differ in the last bits, so the exact limit has
    // to be taken from the same arithmetic as the tester.
    const Vector d = r * p - p;
    EXPECT_NEAR(d.length(), moved, 1e-12);

    struct Case {
        double tolerance;
        bool pass;
    };
    // The limit is inclusive: a tolerance equal to the distance passes and the next smaller double
    // fails. The other two rows use the formula, with a margin of 1e-9 to absorb rounding.
    const Case cases[] = {{d.length(), true},
                          {std::nextafter(d.length(), 0.0), false},
                          {moved + 1e-9, true},
                          {moved - 1e-9, false}};
    for (const Case& c : cases) {
        tester.setTolerance(c.tolerance);
        EXPECT_EQ(tester.testOrientation(turned, zero), c.pass) << c.tolerance;
        // Swapping the two orientations must not change the verdict.
        EXPECT_EQ(tester.testOrientation(zero, turned), c.pass) << c.tolerance;
    }
    // Equal up to rounding, and a tester without points.
    tester.setTolerance(1e-9);
    // Angles off by 1e-15 rad move a point at 100 mm by about 1e-13 mm, far below the tolerance of
    // 1e-9.
    Euler almost(0.3, -0.2, 0.1), same(0.3 + 1e-15, -0.2, 0.1 - 1e-15);
    EXPECT_TRUE(tester.testOrientation(almost, same));
    ProbeOrientationTester empty;
    empty.setTolerance(0.0);
    // With no points nothing can move too far, so any two orientations match, even at tolerance 0.
    EXPECT_TRUE(empty.testOrientation(turned, zero));

    // The target uses its two points and tolerance; a is the measure.
    ProbeOrientationTarget target;
    // The line holds orientation zero and the same two points as the tester above, so the same
    // distance decides. Only the tolerance is replaced afterwards.
    ASSERT_TRUE(target.fromString("1;0;0;0;100;0;0;0;0;50;1"));
    target.tolerance = moved + 1e-9;
    EXPECT_TRUE(target.testOrientation(turned));
    target.tolerance = moved - 1e-9;
    EXPECT_FALSE(target.testOrientation(turned));
}

}  // namespace trajectorytest
