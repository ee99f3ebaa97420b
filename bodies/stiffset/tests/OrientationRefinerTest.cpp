/*
 * Exercises a refiner that withdraws identified targets seen too obliquely: a checked target is
 * kept while its lines of sight stay within half an angle, in degrees, of its reversed normal.
 * Withdrawals then decide whether the body's pose is valid. makeBody and oneBody build a Frame,
 * and run passes it to the refiner and calls refine. The tests compare three results: the solution
 * maps written out, the status and validity left in the RBEval records, and the angles the refiner
 * keeps.
 */
#include "bodies/stiffset/OrientationRefiner.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bodies/stiffset/Stiffset.h"
#include "bodies/stiffset/StiffsetError.h"
#include "library/processing/math/Vector.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

namespace {

using Rb::OrientationRefiner;
using Rb::RBEval;
using Rb::Stiffset;
using testsupport::raises;
using testsupport::vec;
using Bodies = std::vector<boost::shared_ptr<Stiffset>>;
using Couples = std::map<int, int>;
using Lines = std::map<int, std::vector<Vector>>;

constexpr double kDeg = M_PI / 180.0;

// Unit line of sight making `degrees` with (0, 0, -1), the reversed normal of
// a target facing +z, tilted towards +x.
Vector lineAt(double degrees)
{
    return vec({std::sin(degrees * kDeg), 0, -std::cos(degrees * kDeg)});
}

// Targets 1..4 facing +z with the given angle; target 5 without normal,
// target 6 with a normal but no angle.
boost::shared_ptr<Stiffset> makeBody(const std::string& id, double angle, unsigned nbMin = 3,
                                     const std::list<int>& toDetect = {})
{
    boost::shared_ptr<Stiffset> body(new Stiffset(id));
    for (int t = 1; t <= 4; ++t) body->insertTarget(t, 10.0 * t, t * t, 0, 0, 0, 1, angle);
    body->insertTarget(5, 0, 50, 0);
    body->insertTarget(6, 0, 60, 0, 0, 0, 1);
    // nbMin is the number of targets that must stay identified for the pose to be valid; toDetect
    // names those that must be among them whatever the count.
    body->setNbMinTargets(nbMin);
    body->setListTargetsToDetect(toDetect);
    return body;
}

// One refiner input. bodies, solutions and evals are parallel, one entry per body; a solution maps
// a target id to a point index, with -1 for an unidentified target, and lines maps a point index
// to one line per camera.
struct Frame {
    Bodies bodies;
    std::vector<Couples> solutions;
    std::vector<RBEval> evals;
    Lines lines;
};

// Body 0 with targets 1..6 seen as points 0..5, every line straight on but
// those given.
Frame oneBody(double angle, unsigned nbMin = 3, const std::list<int>& toDetect = {})
{
    Frame f;
    f.bodies = {makeBody("R", angle, nbMin, toDetect)};
    f.solutions = {{{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}}};
    f.evals.resize(1);
    for (int e = 0; e < 6; ++e) f.lines[e] = {lineAt(0), lineAt(0)};
    return f;
}

// Bodies go in first because addSolution compares its count with theirs. f is not const: refine
// writes statuses and pose validity into f.evals, and it returns false as soon as one body is
// invalid.
bool run(OrientationRefiner& refiner, Frame& f, std::vector<Couples>& out)
{
    refiner.setRbs(f.bodies);
    refiner.addSolution(f.solutions);
    refiner.setRetroProjLines(f.lines);
    return refiner.refine(out, f.evals);
}

TEST(OrientationRefiner, AcceptsLinesWithinHalfTheAngles)
{
    struct Case {
        unsigned short maxCut;  // 0: the default 180
        double targetAngle, lineAngle;
        bool accepted;
    };
    // The limit is half the smaller of the target's angle and the cut angle: 120 gives 60, so
    // 59.99 passes and 60.01 does not; 170 cut to 100 gives 50. The limit itself is included, as
    // an angle of 0 seen at 0 degrees shows.
    const Case cases[] = {
        {0, 120, 59.99, true},  {0, 120, 60.01, false},  {0, 120, 60.5, false}, {0, 120, -59, true},
        {100, 170, 49.5, true}, {100, 170, 50.5, false}, {0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.targetAngle) + " " + std::to_string(c.lineAngle));
        Frame f = oneBody(c.targetAngle);
        f.lines[1][1] = lineAt(c.lineAngle);  // target 2, camera 1
        OrientationRefiner refiner;
        if (c.maxCut) refiner.setMaxCutAngle(c.maxCut);
        std::vector<Couples> out;
        EXPECT_TRUE(run(refiner, f, out));
        EXPECT_EQ(out[0].at(2), c.accepted ? 1 : -1);
        EXPECT_EQ(f.evals[0].getTgtStatus(2),
                  c.accepted ? RBEval::TgtStatusNone : RBEval::TgtStatusBadOrientation);
        EXPECT_NEAR(refiner.getAngleNormalAxe(0, 2, 1), std::fabs(c.lineAngle), 1e-9);
        // The looser tolerance suits an arc cosine near 1: a cosine short by 1.1e-16 already comes
        // out as about 8.5e-7 degrees.
        EXPECT_NEAR(refiner.getAngleNormalAxe(0, 2, 0), 0.0, 1e-6);
        EXPECT_TRUE(f.evals[0].isPoseValid());
    }
}

TEST(OrientationRefiner, NormalsTurnWithThePose)
{
    // A quarter turn about x (lacet) turns the normal +z to -y; the
    // translation plays no part.
    Frame f = oneBody(20);
    f.evals[0].setPose(0, 0, 90 * kDeg, 1, 2, 3);
    // The reversed normal becomes +y. Camera 0 looks exactly along it and camera 1 is off by 0.1
    // radian, about 5.73 degrees, under the limit of 20 / 2 = 10. With the normal left at +z both
    // lines would be 90 degrees off or more.
    for (auto& entry : f.lines)
        entry.second = {vec({0, 1, 0}), vec({0, std::cos(0.1), std::sin(0.1)})};
    OrientationRefiner refiner;
    std::vector<Couples> out;
    EXPECT_TRUE(run(refiner, f, out));
    EXPECT_NEAR(refiner.getAngleNormalAxe(0, 1, 0), 0.0, 1e-6);
    EXPECT_NEAR(refiner.getAngleNormalAxe(0, 1, 1), 0.1 / kDeg, 1e-9);
    double p[6];
    f.evals[0].getPose(p[0], p[1], p[2], p[3], p[4], p[5]);
    EXPECT_EQ(p[2], 90 * kDeg);  // the record keeps its pose
}

TEST(OrientationRefiner, WithdrawalsCanInvalidateABody)
{
    // Minimum 4: four targets with angles, one withdrawn, so 3 remain
    // (targets 5 and 6 are never checked but count as identified).
    Frame f = oneBody(40, 6);
    // The minimum passed above is 6. Target 4, point 3, is seen by camera 0 at 25 degrees, over
    // the limit of 40 / 2 = 20, which leaves five identified, 5 and 6 included.
    f.lines[3][0] = lineAt(25);
    f.bodies.push_back(makeBody("S", 40));
    f.solutions.push_back({{1, 6}, {2, -1}, {3, 7}, {4, 8}, {5, -1}, {6, -1}});
    f.evals.resize(2);
    f.lines[6] = f.lines[7] = f.lines[8] = {lineAt(5)};
    OrientationRefiner refiner;
    std::vector<Couples> out;
    EXPECT_FALSE(run(refiner, f, out));
    // An invalid body loses its whole solution, not just the withdrawn target, but its statuses
    // and measured angles remain readable.
    EXPECT_EQ(out[0], (Couples{{1, -1}, {2, -1}, {3, -1}, {4, -1}, {5, -1}, {6, -1}}));
    EXPECT_FALSE(f.evals[0].isPoseValid());
    EXPECT_EQ(f.evals[0].getTgtStatus(4), RBEval::TgtStatusBadOrientation);
    EXPECT_NEAR(refiner.getAngleNormalAxe(0, 4, 0), 25, 1e-9);
    // The second body is refined all the same.
    EXPECT_EQ(out[1], f.solutions[1]);
    EXPECT_TRUE(f.evals[1].isPoseValid());

    // A withdrawn target to detect invalidates even when the count is reached.
    Frame g = oneBody(40, 3, {4});
    // 21 degrees against 20 withdraws target 4. Five others remain, above the minimum of 3, so it
    // is the list of targets to detect that fails the body.
    g.lines[3][1] = lineAt(21);
    OrientationRefiner second;
    EXPECT_FALSE(run(second, g, out));
    EXPECT_FALSE(g.evals[0].isPoseValid());
    // A target to detect missing from the map counts as unidentified.
    Frame h = oneBody(40, 3, {4});
    h.solutions[0].erase(4);
    OrientationRefiner third;
    EXPECT_FALSE(run(third, h, out));
}

TEST(OrientationRefiner, TargetsWithoutNormalOrAngleAreNeverChecked)
{
    Frame f = oneBody(30);
    f.lines[4] = {lineAt(170)};  // target 5, no normal
    f.lines[5] = {lineAt(170)};  // target 6, no angle
    OrientationRefiner refiner;
    std::vector<Couples> out;
    EXPECT_TRUE(run(refiner, f, out));
    EXPECT_EQ(out[0], f.solutions[0]);
    EXPECT_TRUE(raises<OrientationRefinerError>([&] { refiner.getAngleNormalAxe(0, 5, 0); },
                                                "5 target has no normal!"));
    EXPECT_TRUE(raises<OrientationRefinerError>([&] { refiner.getAngleNormalAxe(0, 6, 0); },
                                                "6 target has no angle!"));
}

// Seen straight along its normal, a target's cosine may round past 1; it is
// still at 0 degrees.
TEST(OrientationRefiner, StraightViewIsAcceptedWhateverTheRounding)
{
    // Searches for a normal whose computed cosine really exceeds 1, where std::acos gives NaN;
    // without such a case the test would prove nothing, hence the ASSERT_TRUE after the loop.
    Vector normal, line;
    bool found = false;
    for (int k = 1; k < 2000 && !found; ++k) {
        normal = vec({0.1 * k, 1.0 / k, 0.3});
        line = -1.0 * normal;
        line /= line.length();
        const double cosine =
            line.dot(-1.0 * normal) / std::sqrt(normal.dot(normal) * line.dot(line));
        found = cosine > 1.0;
    }
    ASSERT_TRUE(found);
    boost::shared_ptr<Stiffset> body(new Stiffset("N"));
    body->insertTarget(1, 0, 0, 0, normal[0], normal[1], normal[2], 1.0);
    body->insertTarget(2, 10, 0, 0);
    body->insertTarget(3, 0, 10, 0);
    Frame f;
    f.bodies = {body};
    f.solutions = {{{1, 0}, {2, 1}, {3, 2}}};
    f.evals.resize(1);
    // Only point 0 gets a line: targets 2 and 3 have no normal, so refine does not ask for theirs.
    f.lines[0] = {line};
    OrientationRefiner refiner;
    std::vector<Couples> out;
    EXPECT_TRUE(run(refiner, f, out));
    EXPECT_EQ(out[0].at(1), 0);
    EXPECT_EQ(refiner.getAngleNormalAxe(0, 1, 0), 0.0);
}

TEST(OrientationRefiner, Refusals)
{
    OrientationRefiner refiner;
    std::vector<Couples> out;
    std::vector<RBEval> evals(1);
    EXPECT_TRUE(raises<OrientationRefinerError>([&] { refiner.getAngleNormalAxe(0, 1, 0); },
                                                " Refiner is not done!"));
    EXPECT_TRUE(raises<OrientationRefinerError>([&] { refiner.refine(out, evals); },
                                                "There is no rigid bodies!"));
    EXPECT_TRUE(raises<OrientationRefinerError>([&] { refiner.setRbs({}); },
                                                "Vector of rigid bodies empty!"));
    EXPECT_TRUE(raises<OrientationRefinerError>(
        [&] {
            refiner.setRbs({makeBody("A", 10), makeBody("A", 10)});
        },
        "Id Rigid Body is not unique!"));
    EXPECT_TRUE(
        raises<OrientationRefinerError>([&] { refiner.addRb(nullptr); }, " Rigid Body empty!"));
    EXPECT_TRUE(raises<OrientationRefinerError>(
        [&] { refiner.addRb(boost::shared_ptr<Stiffset>(new Stiffset("E"))); },
        " Rigid Body empty!"));
    // Index 0 shows that the refused setRbs and addRb calls left no body behind.
    EXPECT_EQ(refiner.addRb(makeBody("A", 10)), 0);
    EXPECT_EQ(refiner.addRb(makeBody("B", 10)), 1);
    EXPECT_TRUE(
        raises<OrientationRefinerError>([&] { refiner.addRb(makeBody("B", 10)); }, "1 rb exists!"));
    EXPECT_TRUE(raises<OrientationRefinerError>([&] { refiner.setRetroProjLines({}); },
                                                "The vector of solutions is empty!"));
    EXPECT_TRUE(raises<OrientationRefinerError>([&] { refiner.addSolution({}); },
                                                "The vector of solutions is empty!"));
    EXPECT_TRUE(raises<OrientationRefinerError>(
        [&] {
            refiner.addSolution({{}, {}, {}});
        },
        "There is more solutions than rigid bodies!"));
    EXPECT_TRUE(raises<OrientationRefinerError>([&] { refiner.addSolution({{}}); },
                                                "There is less solutions than rigid bodies!"));
    std::vector<RBEval> two(2);
    EXPECT_TRUE(raises<OrientationRefinerError>([&] { refiner.refine(out, two); },
                                                "There is no solutions!"));
    // No solution is stored yet, but one record for two bodies brings the count message, so the
    // counts are compared before solutions are looked for; the first refine call shows that
    // missing bodies come before both.
    EXPECT_TRUE(raises<OrientationRefinerError>([&] { refiner.refine(out, evals); },
                                                "Rigid bodies count different than RBEval count!"));

    // A checked target whose point has no lines.
    refiner.addSolution({{{1, 0}, {2, 1}, {3, 2}}, {{1, 3}, {2, 4}, {3, 5}}});
    // Body A is complete with points 0 to 2, but target 1 of body B uses point 3, which has no
    // entry; the number in the message is the point, not the target.
    refiner.setRetroProjLines({{0, {lineAt(0)}}, {1, {lineAt(0)}}, {2, {lineAt(0)}}});
    two[0].setRms(0.5);
    EXPECT_TRUE(raises<OrientationRefinerError>([&] { refiner.refine(out, two); },
                                                "3 estimated target has no retro proj. lines!"));
    EXPECT_EQ(two[0].getRms(), 0.5);
    EXPECT_TRUE(raises<OrientationRefinerError>([&] { refiner.getAngleNormalAxe(0, 1, 0); },
                                                " Refiner is not done!"));

    refiner.setRetroProjLines({{0, {lineAt(0)}},
                               {1, {lineAt(0)}},
                               {2, {lineAt(0)}},
                               {3, {lineAt(0)}},
                               {4, {lineAt(0)}},
                               {5, {lineAt(0)}}});
    // Giving the lines again is enough: bodies and solutions are kept through the failed call.
    EXPECT_TRUE(refiner.refine(out, two));
    struct Case {
        unsigned r;
        int id;
        unsigned axis;
        const char* message;
    };
    // The bodies have indices 0 and 1, so 2 is refused. Target 4 belongs to body A but not to its
    // solution map, and each point has one line, so axis 1 does not exist.
    const Case cases[] = {
        {2, 1, 0, "2 wrong rigid body id.!"},
        {0, 4, 0, "4 wrong target id.!"},
        {0, 1, 1, "1 wrong axis id. !"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(raises<OrientationRefinerError>(
            [&] { refiner.getAngleNormalAxe(c.r, c.id, c.axis); }, c.message))
            << c.message;
}

}  // namespace
