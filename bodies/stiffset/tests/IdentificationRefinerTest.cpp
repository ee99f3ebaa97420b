/*
 * Checks how the refiner picks one of the proposed target-to-point maps for each rigid body, or
 * refuses them. A Scene supplies a body with seen points and lines of sight that agree with it; a
 * test spoils or shares part of these, calls refine() and reads the chosen maps and the evaluation
 * records. The setters depend on each other: estimated targets go in before lines and solutions,
 * which are checked against them, and the record vector must already hold one entry per body.
 * Points are passed as raw pointers, so the scene has to outlive the call.
 */
#include "bodies/stiffset/IdentificationRefiner.h"

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <array>
#include <cmath>
#include <limits>
#include <random>

#include "bodies/stiffset/Stiffset.h"
#include "bodies/stiffset/StiffsetError.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

namespace {

using Rb::IdentificationRefiner;
using Rb::RBEval;
using Rb::Stiffset;
using testsupport::raises;
using testsupport::vec;
using Bodies = std::vector<boost::shared_ptr<Stiffset>>;
using Couples = std::map<int, int>;
using Lines = std::map<int, std::vector<Vector>>;
using Point = std::array<double, 3>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Seven targets (ids 1..7) facing +z, target 7 without normal; seen turned
// half a radian about z and moved, as points 0..6 with a line of sight from
// a camera above each.
struct Scene {
    boost::shared_ptr<Stiffset> body{new Stiffset("R")};
    std::vector<Point> points;
    Lines lines;

    // The scale applies to nominal and seen positions alike, so the body still fits its points
    // rigidly; shift moves only the seen points, along x.
    explicit Scene(const std::string& id = "R", double shift = 0, double scale = 1)
    {
        body->setId(id);
        const Point nominal[7] = {{0, 0, 0},    {40, 3, 1},   {12, 35, -2}, {-20, 18, 4},
                                  {25, -30, 0}, {-8, -22, 3}, {30, 30, 2}};
        const double c = std::cos(0.5), s = std::sin(0.5);
        for (int k = 0; k < 7; ++k) {
            const Point p = {nominal[k][0] * scale, nominal[k][1] * scale, nominal[k][2] * scale};
            if (k < 6)
                body->insertTarget(k + 1, p[0], p[1], p[2], 0, 0, 1);
            else
                body->insertTarget(k + 1, p[0], p[1], p[2]);
            // A turn about z leaves the +z normals unchanged, so whether a target faces a camera
            // depends on the lines alone.
            points.push_back(
                {c * p[0] - s * p[1] + 100 + shift, s * p[0] + c * p[1] - 50, p[2] + 20});
            const Point& q = points.back();
            // The line is point minus camera, (-30, 40, -900) before normalising, so it runs down
            // towards the target. Its product with the +z normal is about -0.998: a negative
            // product means facing.
            const Point camera = {q[0] + 30, q[1] - 40, q[2] + 900};
            Vector line(3);
            for (int i = 0; i < 3; ++i) line[i] = q[i] - camera[i];
            line /= line.length();
            lines[k] = {line, line};
        }
    }
    // These point into points itself: adding a point afterwards may move the storage and leave
    // them dangling.
    std::vector<double*> pointers()
    {
        std::vector<double*> p;
        for (auto& point : points) p.push_back(point.data());
        return p;
    }
};

// Maps of the targets given (others at -1).
Couples identified(const std::vector<int>& ids, int offset = 0)
{
    // All seven ids are present even when unassigned. The offset serves a scene whose points were
    // appended to another's: id 4 with offset 7 gives point 10.
    Couples couples;
    for (int id = 1; id <= 7; ++id) couples[id] = -1;
    for (int id : ids) couples[id] = id - 1 + offset;
    return couples;
}

struct Result {
    bool ok;
    std::vector<Couples> solutions;
    std::vector<RBEval> evals;
};

// A new refiner for each call, so no state carries over. evals gets its entry first because refine
// refuses a record count that differs from the body count.
Result refineOne(Scene& scene, const std::vector<Couples>& solutions)
{
    IdentificationRefiner refiner;
    refiner.setEstmTargets(scene.pointers());
    refiner.setRbs({scene.body});
    refiner.setRetroProjLines(scene.lines);
    refiner.setSolution({solutions});
    Result r;
    r.evals.resize(1);
    r.ok = refiner.refine(r.solutions, r.evals);
    return r;
}

TEST(IdentificationRefiner, LongestValidSolutionWins)
{
    const std::vector<int> five = {1, 2, 3, 4, 5}, fiveOther = {2, 3, 4, 5, 6},
                           six = {1, 2, 3, 4, 5, 6};
    struct Case {
        std::vector<std::vector<int>> solutions;
        // Index of the solution expected to win, or -1 when none may be chosen.
        int chosen;
    };
    // The longest solution must be the only one of its length: two sixes rule each other out,
    // while two fives beside one six do no harm. Fewer than three targets are not enough, even for
    // a solution that stands alone.
    const Case cases[] = {
        {{five, fiveOther, six}, 2},
        {{six, five, fiveOther}, 0},
        {{five, six, six}, -1},
        {{five, six, five}, 1},
        {{{1, 2, 3}}, 0},
        {{{1, 2}}, -1},
        {{{1, 2}, {4, 5, 6}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("chosen " + std::to_string(c.chosen));
        Scene scene;
        std::vector<Couples> maps;
        for (const auto& ids : c.solutions) maps.push_back(identified(ids));
        const Result r = refineOne(scene, maps);
        EXPECT_EQ(r.ok, c.chosen >= 0);
        EXPECT_EQ(r.evals[0].isSolValid(), c.chosen >= 0);
        if (c.chosen >= 0) {
            EXPECT_EQ(r.solutions[0], maps[c.chosen]);
        } else {
            EXPECT_EQ(r.solutions[0], identified({}));  // the ids of the first solution, at -1
            EXPECT_FALSE(r.evals[0].isPoseValid());
        }
    }
}

TEST(IdentificationRefiner, NormalsMustFaceEveryLine)
{
    struct Case {
        const char* what;
        Vector line;  // replaces camera 1's line of target 2 (point 1)
        bool valid;
    };
    Scene probe;
    // The zero vector gives a product of exactly 0, which is still valid, so the limit is
    // inclusive. NaN compares false with any number, so a check that only refused products above
    // zero would let it through.
    const Case cases[] = {
        {"facing", probe.lines[1][0], true},
        {"at right angle", vec({0, 0, 0}), true},
        {"facing away", -1.0 * probe.lines[1][0], false},
        {"not a number", vec({kNaN, 0, 0}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        // Camera 0 keeps its good line, so the refused cases show that one bad line is enough to
        // spoil the solution.
        scene.lines[1][1] = c.line;
        const Result r = refineOne(scene, {identified({1, 2, 3, 4})});
        EXPECT_EQ(r.ok, c.valid);
        EXPECT_EQ(r.evals[0].isSolValid(), c.valid);
        if (c.valid) {
            EXPECT_EQ(r.evals[0].getTgtStatus(2), RBEval::TgtStatusIdentified);
            EXPECT_EQ(r.evals[0].getTgtStatus(7), RBEval::TgtStatusNone);
            // The count covers the ids of the map, including those at -1, and not just the four
            // identified targets.
            EXPECT_EQ(r.evals[0].getTgtCount(), 7u);
        }
    }
    // Once a target faces away, the other targets and lines are still examined.
    Scene scene;
    scene.lines[0][0] = -1.0 * scene.lines[0][0];
    testsupport::LogCapture log("Stiffset.IdentificationRefiner");
    EXPECT_FALSE(refineOne(scene, {identified({1, 2, 3, 4})}).ok);
    const auto records = log.messages(log4cplus::DEBUG_LOG_LEVEL);
    ASSERT_EQ(records.size(), 1u);
    std::size_t products = 0;
    // The increment steps past the match just found; without it find would return the same
    // position forever.
    for (std::size_t at = 0;
         (at = records[0].find("Scalar product between target", at)) != std::string::npos; ++at)
        ++products;
    EXPECT_EQ(products, 8u);  // four targets, two lines each
}

TEST(IdentificationRefiner, StatusesOfTheChosenSolution)
{
    Scene scene;
    scene.lines[3][0] = -1.0 * scene.lines[3][0];  // target 4 faces away from camera 0
    scene.lines.erase(4);                          // target 5 without lines
    IdentificationRefiner refiner;
    refiner.setEstmTargets(scene.pointers());
    refiner.setRbs({scene.body});
    refiner.setRetroProjLines(scene.lines);
    // The first solution is spoilt by target 4; the second, without it, is
    // chosen; target 7 has no normal and target 5 no lines: neither spoils it.
    refiner.setSolution({{identified({1, 2, 3, 4, 5}), identified({1, 2, 5, 7})}});
    std::vector<Couples> out;
    std::vector<RBEval> evals(1);
    // Leftovers of an earlier use, which refine must not carry over into its answer.
    evals[0].setRms(0.5);
    evals[0].setPoseValid(true);
    evals[0].hasOccultation(true);
    ASSERT_TRUE(refiner.refine(out, evals));
    EXPECT_EQ(out[0], identified({1, 2, 5, 7}));
    const RBEval& e = evals[0];
    EXPECT_TRUE(e.isSolValid());
    // A new record otherwise.
    EXPECT_EQ(e.getRms(), 0.0);
    // refine writes a pose, which the next test reads, but leaves the pose flag false even for a
    // valid solution.
    EXPECT_FALSE(e.isPoseValid());
    EXPECT_TRUE(e.hasNoOccultation());
    for (int id : {1, 2, 5, 7}) EXPECT_EQ(e.getTgtStatus(id), RBEval::TgtStatusIdentified) << id;
    for (int id : {3, 4, 6}) EXPECT_EQ(e.getTgtStatus(id), RBEval::TgtStatusNone) << id;

    // Called again with a solution lacking targets 6 and 7: no status of the
    // first call survives.
    Couples shorter = identified({1, 2, 5});
    shorter.erase(6);
    shorter.erase(7);
    refiner.setSolution({{shorter}});
    ASSERT_TRUE(refiner.refine(out, evals));
    // The record follows the ids of the solution given, five here, and not the seven targets of
    // the body. Asking for an id it lacks yields the None status.
    EXPECT_EQ(evals[0].getTgtCount(), 5u);
    EXPECT_EQ(evals[0].getTgtStatus(7), RBEval::TgtStatusNone);
}

TEST(IdentificationRefiner, PoseIsTheLeastSquaresRigidFit)
{
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 0.05);
    Scene scene;
    // With exact points, a fit over only some of the pairs would give the same pose; the noise
    // makes it differ from the least-squares fit over all seven.
    for (auto& p : scene.points)
        for (double& v : p) v += noise(random);
    const Result r = refineOne(scene, {identified({1, 2, 3, 4, 5, 6, 7})});
    ASSERT_TRUE(r.ok);

    Eigen::Matrix<double, 3, 7> from, to;
    for (int k = 0; k < 7; ++k) {
        double x, y, z;
        scene.body->getTargetPosition(k + 1, x, y, z);
        from.col(k) << x, y, z;
        to.col(k) << scene.points[k][0], scene.points[k][1], scene.points[k][2];
    }
    // The last argument turns scaling off, which leaves the rotation and translation of a rigid
    // fit.
    const Eigen::Matrix4d umeyama = Eigen::umeyama(from, to, false);
    double p[6];
    r.evals[0].getPose(p[0], p[1], p[2], p[3], p[4], p[5]);
    // Comparing matrices instead of the six values keeps the test independent of which equivalent
    // set of angles is returned.
    const MatrixTH pose(p[0], p[1], p[2], p[3], p[4], p[5]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(pose[i][j], umeyama(i, j), 1e-9) << i << j;
}

TEST(IdentificationRefiner, BodiesSharingAPointAreBothRejected)
{
    // c of another size: a body shaped like a would be as well placed on
    // a's points as on its own.
    Scene a("A"), b("B", 200), c("C", 400, 1.5);
    // The two clouds are joined before any address is taken. Points of a keep 0..6 and those of c
    // start at 7, so the lines of c are rekeyed by 7 too. The points of b are left out: its body
    // has the shape of a and fits there.
    std::vector<Point> points = a.points;
    points.insert(points.end(), c.points.begin(), c.points.end());  // c at 7..13
    std::vector<double*> pointers;
    for (auto& p : points) pointers.push_back(p.data());
    Lines lines = a.lines;
    for (const auto& entry : c.lines) lines[entry.first + 7] = entry.second;

    IdentificationRefiner refiner;
    refiner.setEstmTargets(pointers);
    refiner.setRbs({a.body, b.body, c.body});
    refiner.setRetroProjLines(lines);
    // b claims points 0..5 of a; c is alone on its points.
    refiner.setSolution({{identified({1, 2, 3, 4})},
                         {identified({1, 2, 3, 4, 5, 6})},
                         {identified({1, 2, 3, 4, 5}, 7)}});
    std::vector<Couples> out;
    std::vector<RBEval> evals(3);
    // One unsolved body makes the return value false although c is valid; the records tell the
    // bodies apart.
    EXPECT_FALSE(refiner.refine(out, evals));
    // Having more targets does not save b: points 0..3 are claimed twice, so both bodies lose.
    // Their ids stay in the maps, at -1.
    for (int r : {0, 1}) {
        for (const auto& couple : out[r]) EXPECT_EQ(couple.second, -1);
        EXPECT_EQ(out[r].size(), 7u);
        EXPECT_FALSE(evals[r].isSolValid());
        EXPECT_FALSE(evals[r].isPoseValid());
        double p[6];
        evals[r].getPose(p[0], p[1], p[2], p[3], p[4], p[5]);
        // The fourth pose value is the x translation. It is near 100 for b as well, not the 300 of
        // its own scene, because b was fitted to the points of a.
        EXPECT_NEAR(p[3], 100, 1.0);  // the pose stays written
    }
    EXPECT_EQ(out[2], identified({1, 2, 3, 4, 5}, 7));
    EXPECT_TRUE(evals[2].isSolValid());

    // Fewer solution lists than bodies: the last ones get none.
    refiner.setSolution({{identified({1, 2, 3})}});
    // Body a is accepted now that no other claims its points. Body b had no list to take ids from,
    // so its map is empty, unlike the -1 entries of a rejected body.
    EXPECT_FALSE(refiner.refine(out, evals));
    EXPECT_TRUE(evals[0].isSolValid());
    EXPECT_TRUE(out[1].empty());
    EXPECT_FALSE(evals[1].isSolValid());
}

TEST(IdentificationRefiner, DebugRecordsGrowWithEverySolution)
{
    Scene scene;
    testsupport::LogCapture log("Stiffset.IdentificationRefiner");
    // The result is ignored and only the log matters, so the capture has to be in place before
    // this call.
    refineOne(scene, {identified({1, 2, 3}), identified({2, 3, 4}), identified({4, 5, 6})});
    std::vector<std::string> records;
    for (const auto& m : log.messages(log4cplus::DEBUG_LOG_LEVEL))
        if (m.find("Scalar product") != std::string::npos) records.push_back(m);
    ASSERT_EQ(records.size(), 3u);
    // A prefix check: each record repeats the whole text of the one before it, so the text is
    // gathered across solutions and not cleared between them.
    EXPECT_EQ(records[1].compare(0, records[0].size(), records[0]), 0);
    EXPECT_EQ(records[2].compare(0, records[1].size(), records[1]), 0);
    EXPECT_GT(records[2].size(), records[1].size());
    EXPECT_TRUE(log.has(log4cplus::TRACE_LOG_LEVEL,
                        "After identification refiner the solution 2 is valid\n"));
}

TEST(IdentificationRefiner, CopiesOwnTheirContainers)
{
    Scene scene;
    IdentificationRefiner original;
    original.setEstmTargets(scene.pointers());
    original.setRbs({scene.body});
    original.setRetroProjLines(scene.lines);
    original.setSolution({{identified({1, 2, 3, 4})}});

    IdentificationRefiner assigned;
    // The assignment has to come first: the copy constructor below takes the contents of original,
    // which leaves nothing to assign from.
    assigned = original;
    IdentificationRefiner taken(original);  // original may now only be destroyed
    std::vector<Couples> out;
    std::vector<RBEval> evals(1);
    EXPECT_TRUE(taken.refine(out, evals));
    EXPECT_EQ(out[0], identified({1, 2, 3, 4}));
    // The assigned copy answers alike, and is untouched by the other's changes.
    taken.setSolution({{identified({1, 2})}});
    EXPECT_TRUE(assigned.refine(out, evals));
    EXPECT_EQ(out[0], identified({1, 2, 3, 4}));
    // Two targets are below the minimum of three, so taken fails while assigned still succeeds.
    EXPECT_FALSE(taken.refine(out, evals));
}

// One refiner goes through all the steps, so their order matters: a step relies on what earlier
// calls set or refused. refine reports the first thing lacking, in the order bodies, estimated
// targets, solutions, lines, record count.
TEST(IdentificationRefiner, Refusals)
{
    Scene scene;
    IdentificationRefiner refiner;
    std::vector<Couples> out;
    std::vector<RBEval> evals(1);
    const auto refuses = [](const std::function<void()>& call, const std::string& message) {
        return raises<IdentificationRefinerError>(call, message);
    };
    EXPECT_TRUE(refuses([&] { refiner.refine(out, evals); }, "There is no rigid bodies!"));
    EXPECT_TRUE(refuses([&] { refiner.setRbs({}); }, "Vector of rigid bodies empty!"));
    EXPECT_TRUE(refuses(
        [&] {
            refiner.setRbs({scene.body, scene.body});
        },
        "Id Rigid Body is not unique!"));
    // No targets are set yet, so the seven lines are already too many.
    EXPECT_TRUE(refuses([&] { refiner.setRetroProjLines(scene.lines); },
                        "There is more retro proj. lines than estm. targets!"));
    EXPECT_TRUE(
        refuses([&] { refiner.setRetroProjLines({}); }, "The vector of solutions is empty!"));
    EXPECT_TRUE(refuses([&] { refiner.addRb(nullptr); }, " Rigid Body empty!"));
    EXPECT_TRUE(refuses([&] { refiner.addRb(boost::shared_ptr<Stiffset>(new Stiffset("E"))); },
                        " Rigid Body empty!"));
    for (const char* id : {"A", "B", "C"}) {
        Scene other(id);
        // addRb returns the index of the new body. That A gets 0 shows the refused setRbs and
        // addRb calls left no body behind.
        EXPECT_EQ(refiner.addRb(other.body), std::string(id)[0] - 'A');
    }
    // A separate object with an id already taken: uniqueness goes by id, and the 2 in the message
    // is the index of the body holding it.
    Scene again("C");
    EXPECT_TRUE(refuses([&] { refiner.addRb(again.body); }, "2 rb exists!"));
    EXPECT_TRUE(refuses([&] { refiner.refine(out, evals); }, "There is no estim. targets!"));
    EXPECT_TRUE(refuses([&] { refiner.setSolution({{}}); }, "There is no estim. targets!"));
    std::vector<Point> two(2);
    std::vector<double*> twoPointers = {two[0].data(), two[1].data()};
    EXPECT_TRUE(
        refuses([&] { refiner.setEstmTargets(twoPointers); }, "Non enough etim. targets < 3!"));
    refiner.setEstmTargets(scene.pointers());
    EXPECT_TRUE(refuses([&] { refiner.refine(out, evals); }, "There is no solutions!"));
    EXPECT_TRUE(refuses([&] { refiner.setSolution({}); }, "The vector of solutions is empty!"));
    EXPECT_TRUE(refuses(
        [&] {
            refiner.setSolution({{}, {}, {}, {}});
        },
        "There is more solutions than rigid bodies!"));
    EXPECT_TRUE(refuses(
        [&] {
            // Offset 5 maps ids 1, 2 and 3 to points 5, 6 and 7; the scene has points 0..6, so 7
            // is the first index out of range.
            refiner.setSolution({{identified({1, 2, 3}, 5)}});
        },
        "7 invalid estm. target index!"));
    refiner.setSolution({{identified({1, 2, 3})}});
    EXPECT_TRUE(refuses([&] { refiner.refine(out, evals); },
                        "There is no transformation between cameras!"));
    refiner.setRetroProjLines(scene.lines);
    // Three bodies have been added while evals still has one entry.
    EXPECT_TRUE(refuses([&] { refiner.refine(out, evals); },
                        "Rigid bodies count different than RBEval count!"));
    // A line of the wrong size: the numeric library's error, the records kept.
    scene.lines[0][0] = vec({1, 0});
    // The setter accepts the two-component line; the wrong size only shows when refine uses it.
    refiner.setRetroProjLines(scene.lines);
    std::vector<RBEval> three(3);
    three[0].setRms(0.25);
    EXPECT_THROW(refiner.refine(out, three), MathError);
    // A call that completes resets the RMS to 0, so the surviving 0.25 shows that this record was
    // not replaced before the throw.
    EXPECT_EQ(three[0].getRms(), 0.25);
}

}  // namespace
