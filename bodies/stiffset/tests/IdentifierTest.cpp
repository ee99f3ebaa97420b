/*
 * Checks Identifier, which finds the assignments of seen points to a body's targets whose pairwise
 * distances agree within a threshold. Small hand-made bodies pin down the order of solutions, the
 * tolerance bounds and the refusals, while bruteForce gives a second answer to compare with on
 * random bodies. Bodies and points may be loaded in either order; then doIt computes and the
 * getters read the results. The last tests keep one Identifier across loads and watch a body's
 * change stamp, so that nothing derived from an earlier state of a body is used after a change.
 */
#include "bodies/stiffset/Identifier.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>

#include "bodies/stiffset/Stiffset.h"
#include "bodies/stiffset/StiffsetError.h"
#include "testing/TestSupport.h"

namespace {

using Rb::Identifier;
using Rb::Stiffset;
using testsupport::raises;
using testsupport::TempDir;
using Point = std::array<double, 3>;
using Bodies = std::vector<boost::shared_ptr<Stiffset>>;
using Solutions = std::vector<std::vector<int>>;

// Targets get the ids 10, 20, 30, ... in the order of the points.
boost::shared_ptr<Stiffset> identifierTestMakeBody(const std::string& id,
                                                   const std::vector<Point>& points,
                                                   unsigned nbMin = 3,
                                                   const std::list<int>& toDetect = {})
{
    boost::shared_ptr<Stiffset> body(new Stiffset(id));
    for (std::size_t k = 0; k < points.size(); ++k)
        body->insertTarget(10 * static_cast<int>(k + 1), points[k][0], points[k][1], points[k][2]);
    body->setNbMinTargets(nbMin);
    body->setListTargetsToDetect(toDetect);
    return body;
}

std::vector<double*> identifierTestPointers(std::vector<Point>& points)
{
    std::vector<double*> p;
    for (auto& point : points) p.push_back(point.data());
    return p;
}

// Runs one identification with a new Identifier and returns the solutions of one body, each a list
// with the point index per target, -1 for a hidden one. Bodies and points come by value, so the
// pointers handed over lead into copies that live until the call ends. The count from
// getNbSolutions is compared with the list on the way.
Solutions identify(Bodies bodies, std::vector<Point> points, double threshold = 1.0,
                   unsigned body = 0)
{
    Identifier identifier;
    identifier.setDistThreshold(threshold);
    identifier.initFromNominalTargets(&bodies);
    identifier.initFromEstmTargets(identifierTestPointers(points));
    identifier.doIt();
    Solutions solutions;
    identifier.getIdentifiedTargets(body, solutions);
    EXPECT_EQ(identifier.getNbSolutions(body), solutions.size());
    return solutions;
}

double distance(const Point& a, const Point& b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// Every injective assignment, in lexicographic order with -1 after every
// index, whose identified targets agree pairwise in distance; only those
// identifying the most targets, at least nbMin, every target to detect among
// them.
Solutions bruteForce(const std::vector<Point>& nominal, const std::vector<Point>& estimated,
                     double threshold, unsigned nbMin, const std::vector<bool>& mustDetect)
{
    // walk(k) settles target k after targets 0 to k - 1, so a full assignment is reached at k ==
    // n. The cost grows at worst as (m + 1) to the power n; with at most 5 targets and 8 points,
    // as in the random test, that is 9 to the 5th, or 59049 assignments.
    const int n = static_cast<int>(nominal.size());
    const int m = static_cast<int>(estimated.size());
    Solutions found;
    // Starting at nbMin keeps smaller assignments out. One with more targets empties the list and
    // raises the bar, one with as many joins it: with nbMin 3, the first find of 4 targets drops
    // the earlier ones of 3.
    unsigned best = nbMin;
    std::vector<int> current(n);
    std::function<void(int)> walk = [&](int k) {
        if (k == n) {
            unsigned count = 0;
            for (int e : current) count += e != -1;
            if (count < best) return;
            if (count > best) {
                found.clear();
                best = count;
            }
            found.push_back(current);
            return;
        }
        // The loop takes one step more than there are points: with m = 3 it tries 0, 1, 2 and then
        // -1. The place of -1 matters, because the solutions are compared with those of the
        // identifier in order, not as a set.
        for (int e = 0; e <= m; ++e) {
            const int value = e == m ? -1 : e;
            if (value == -1 && mustDetect[k]) continue;
            bool agrees = true;
            // Looking back at earlier targets only is enough: a pair is checked when its later
            // target is placed. A hidden target sets no condition, and a point already taken is
            // refused before any distance is computed.
            for (int a = 0; a < k && agrees && value != -1; ++a) {
                if (current[a] == -1) continue;
                agrees = current[a] != value &&
                         std::fabs(distance(estimated[current[a]], estimated[value]) -
                                   distance(nominal[a], nominal[k])) <= threshold;
            }
            if (!agrees) continue;
            current[k] = value;
            walk(k + 1);
        }
    };
    walk(0);
    return found;
}

// The sides are 40, about 37.2 and about 24.2. The closest two differ by about 2.8, more than the
// default threshold of 1, so no two targets can be exchanged.
const std::vector<Point> kScalene = {{0, 0, 0}, {40, 0, 0}, {10, 22, 0}};

TEST(DistanceIdentifier, ScaleneTriangleHasOneSolutionInAnyOrder)
{
    EXPECT_EQ(identify({identifierTestMakeBody("T", kScalene)}, kScalene), (Solutions{{0, 1, 2}}));
    EXPECT_EQ(
        identify({identifierTestMakeBody("T", kScalene)}, {kScalene[2], kScalene[0], kScalene[1]}),
        (Solutions{{1, 2, 0}}));

    // Points are loaded before the body here, the reverse of identify, and the result must be just
    // as good. Target 10 was put at point 2, 20 at point 0 and 30 at point 1.
    Identifier identifier;
    Bodies bodies{identifierTestMakeBody("T", kScalene)};
    std::vector<Point> points = {kScalene[1], kScalene[2], kScalene[0]};
    identifier.initFromEstmTargets(identifierTestPointers(points));
    identifier.initFromNominalTargets(&bodies);
    identifier.doIt();
    std::map<int, int> couples;
    identifier.getIdentifiedCouples(0, 0, couples);
    EXPECT_EQ(couples, (std::map<int, int>{{10, 2}, {20, 0}, {30, 1}}));
    // A point index gives a target id, so point 1 gives 30; a target index gives a point index, so
    // index 1 (id 20) gives 0.
    EXPECT_EQ(identifier.getCorrespNominTarget(0, 0, 1), 30);
    EXPECT_EQ(identifier.getCorrespEstmTarget(0, 0, 1), 0);
    std::vector<unsigned> counts;
    identifier.getNbIdentifiedTargets(0, counts);
    EXPECT_EQ(counts, std::vector<unsigned>{3});
}

TEST(DistanceIdentifier, SymmetricTrianglesGiveEveryPermutationInDepthFirstOrder)
{
    // With all sides at 20, all 3! = 6 assignments agree. They must come sorted by the point of
    // the first target, then by that of the second.
    const std::vector<Point> equilateral = {{0, 0, 0}, {20, 0, 0}, {10, 10 * std::sqrt(3.0), 0}};
    EXPECT_EQ(identify({identifierTestMakeBody("E", equilateral)}, equilateral),
              (Solutions{{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}));
    const std::vector<Point> isosceles = {{0, 0, 0}, {30, 0, 0}, {15, 40, 0}};
    // Targets 1 and 2 are each 42.72 from target 3: they may swap.
    EXPECT_EQ(identify({identifierTestMakeBody("I", isosceles)}, isosceles),
              (Solutions{{0, 1, 2}, {1, 0, 2}}));
}

TEST(DistanceIdentifier, ToleranceBoundsAreIncluded)
{
    // Sides 3, 4, 5; the estimated 0-1 side is 3 + 0.25 exactly.
    const std::vector<Point> nominal = {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}};
    // 3.25 and 0.25 are exact in binary, so the difference from 3 equals the threshold and must
    // pass. The side between targets 1 and 2 grows from 5 to about 5.15, well within it. Just
    // beyond 3.25 the pair fails, and with three targets and a minimum of 3 no smaller match can
    // be reported.
    EXPECT_EQ(identify({identifierTestMakeBody("R", nominal)}, {{0, 0, 0}, {3.25, 0, 0}, {0, 4, 0}},
                       0.25),
              (Solutions{{0, 1, 2}}));
    EXPECT_TRUE(identify({identifierTestMakeBody("R", nominal)},
                         {{0, 0, 0}, {3.2500001, 0, 0}, {0, 4, 0}}, 0.25)
                    .empty());
    // Threshold 0: exact distances only.
    EXPECT_EQ(identify({identifierTestMakeBody("R", nominal)}, nominal, 0.0),
              (Solutions{{0, 1, 2}}));
}

TEST(DistanceIdentifier, HiddenTargetsAndMinimum)
{
    const std::vector<Point> body = {{0, 0, 0}, {50, 0, 0}, {10, 38, 0}, {7, 6, 10}};
    // Target 20 hidden, a far point added.
    const std::vector<Point> seen = {body[3], {500, 500, 500}, body[0], body[2]};
    // Read by target: index 0 is at point 2, index 1 (id 20) is hidden, index 2 is at point 3 and
    // index 3 at point 0. Three found targets meet a minimum of 3, but not one of 4.
    EXPECT_EQ(identify({identifierTestMakeBody("H", body, 3)}, seen), (Solutions{{2, -1, 3, 0}}));
    EXPECT_TRUE(identify({identifierTestMakeBody("H", body, 4)}, seen).empty());
    // A hidden target that must be detected: no solution; a seen one: never -1.
    EXPECT_TRUE(identify({identifierTestMakeBody("H", body, 3, {20})}, seen).empty());
    EXPECT_EQ(identify({identifierTestMakeBody("H", body, 3, {40})}, seen),
              (Solutions{{2, -1, 3, 0}}));
    // All four seen: the full solution only.
    EXPECT_EQ(
        identify({identifierTestMakeBody("H", body, 3)}, {body[0], body[1], body[2], body[3]}),
        (Solutions{{0, 1, 2, 3}}));

    Identifier identifier;
    Bodies bodies{identifierTestMakeBody("H", body, 4)};
    std::vector<Point> points = seen;
    identifier.initFromNominalTargets(&bodies);
    identifier.initFromEstmTargets(identifierTestPointers(points));
    identifier.doIt();
    // As there is no solution, the list gets one empty map; its size is not the number of
    // solutions.
    std::vector<std::map<int, int>> maps;
    identifier.getIdentifiedCouples(0, maps);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_TRUE(maps[0].empty());
}

TEST(DistanceIdentifier, SolutionsEqualBruteForceEnumeration)
{
    // The seed is fixed, so with a given standard library each run sees the same 300 trials.
    // Adding or reordering draws changes the later trials too, and with them the counts checked at
    // the end.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(0, 20);
    std::uniform_int_distribution<int> size(3, 5), extra(0, 3), chance(0, 3);
    int withSolutions = 0, withSeveral = 0;
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const int n = size(random);
        std::vector<Point> nominal(n);
        for (auto& p : nominal) p = {coordinate(random), coordinate(random), coordinate(random)};
        if (trial % 5 == 0) nominal[n - 1] = {nominal[0][1], nominal[0][0], nominal[0][2]};
        // Seen: some targets, moved together, plus stray points; shuffled.
        std::vector<Point> estimated;
        // A turn about the z axis by 0.3 * trial radians and a shift by (5, -3, 1) keep the
        // distances, up to rounding. chance gives 0 to 3, so a target is left out about one time
        // in four.
        const double c = std::cos(0.3 * trial), s = std::sin(0.3 * trial);
        for (const auto& p : nominal)
            if (chance(random) != 0)
                estimated.push_back({c * p[0] - s * p[1] + 5, s * p[0] + c * p[1] - 3, p[2] + 1});
        // Stray points come from the same cube as the targets, so they can fit by accident. The
        // padding after this loop is needed because initFromEstmTargets refuses fewer than three
        // points.
        for (int e = extra(random); e > 0; --e)
            estimated.push_back({coordinate(random), coordinate(random), coordinate(random)});
        while (estimated.size() < 3) estimated.push_back({coordinate(random), 0, 0});
        std::shuffle(estimated.begin(), estimated.end(), random);

        const unsigned nbMin = 3;
        std::list<int> toDetect;
        std::vector<bool> mustDetect(n, false);
        // The same demand in two forms: the identifier takes the id 10, bruteForce the index 0.
        if (trial % 7 == 0) {
            toDetect.push_back(10);
            mustDetect[0] = true;
        }
        const double threshold = 1.5;
        const Solutions expected = bruteForce(nominal, estimated, threshold, nbMin, mustDetect);
        EXPECT_EQ(
            identify({identifierTestMakeBody("B", nominal, nbMin, toDetect)}, estimated, threshold),
            expected);
        withSolutions += !expected.empty();
        withSeveral += expected.size() > 1;
    }
    // The cases cover single and multiple solutions.
    EXPECT_GT(withSolutions, 100);
    EXPECT_GT(withSeveral, 20);
}

TEST(DistanceIdentifier, SeveralBodiesAreIdentifiedIndependently)
{
    const std::vector<Point> other = {{0, 0, 0}, {0, 70, 0}, {0, 0, 90}, {35, 35, 35}};
    // The second body seen far from the first.
    std::vector<Point> seen = other;
    for (auto& p : seen) p[0] += 300;
    // Points of the two bodies alternate, so each body has the other's points as strays. A is at
    // points 1, 3 and 5; B, in the order of its targets, at 2, 4, 0 and 6.
    std::vector<Point> points = {seen[2], kScalene[0], seen[0], kScalene[1],
                                 seen[1], kScalene[2], seen[3]};
    Bodies bodies{identifierTestMakeBody("A", kScalene), identifierTestMakeBody("B", other, 4)};
    EXPECT_EQ(identify(bodies, points, 1.0, 0), (Solutions{{1, 3, 5}}));
    EXPECT_EQ(identify(bodies, points, 1.0, 1), (Solutions{{2, 4, 0, 6}}));
}

TEST(DistanceIdentifier, RefusalsAndGetterChecks)
{
    Identifier identifier;
    EXPECT_TRUE(raises<IdentifierError>([&] { identifier.setDistThreshold(-0.5); },
                                        " DistThreshold < 0 !"));
    // Every ordered comparison with NaN is false, so a plain test for threshold < 0 would let it
    // through. Both refusals leave the threshold at 1.0.
    EXPECT_TRUE(raises<IdentifierError>(
        [&] { identifier.setDistThreshold(std::numeric_limits<double>::quiet_NaN()); },
        " DistThreshold < 0 !"));
    EXPECT_EQ(identifier.getDistThreshold(), 1.0);
    identifier.setDistThreshold(0.0);
    EXPECT_EQ(identifier.getDistThreshold(), 0.0);
    identifier.setDistThreshold(1.0);

    EXPECT_TRUE(raises<IdentifierError>([&] { identifier.initFromNominalTargets(nullptr); },
                                        " Nominal database empty!"));
    std::vector<Point> two = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_TRUE(raises<IdentifierError>(
        [&] { identifier.initFromEstmTargets(identifierTestPointers(two)); },
        " Detected targets database empty!"));
    // Refused before anything is allocated: 16-bit node values hold at most 32768.
    std::vector<Point> many(32769, Point{0, 0, 0});
    EXPECT_TRUE(raises<IdentifierError>(
        [&] { identifier.initFromEstmTargets(identifierTestPointers(many)); },
        " Too many detected targets (more than 32768)!"));

    Bodies good{identifierTestMakeBody("A", kScalene)};
    identifier.initFromNominalTargets(&good);
    std::vector<Point> points = kScalene;
    identifier.initFromEstmTargets(identifierTestPointers(points));
    identifier.doIt();
    ASSERT_EQ(identifier.getNbSolutions(0), 1u);

    // A refused load leaves no body loaded, not the ones before the failing one.
    Bodies twice{identifierTestMakeBody("A", kScalene), identifierTestMakeBody("A", kScalene)};
    EXPECT_TRUE(raises<IdentifierError>([&] { identifier.initFromNominalTargets(&twice); },
                                        "Id Rigid Body is not unique!"));
    // Body 0 had one solution a moment ago. That it is now refused, rather than answered with the
    // old count, shows that the failed load dropped the earlier body and its results as well.
    EXPECT_TRUE(
        raises<IdentifierError>([&] { identifier.getNbSolutions(0); }, "0 wrong rigid body id.!"));
    Bodies small{identifierTestMakeBody("A", kScalene),
                 identifierTestMakeBody("B", {{0, 0, 0}, {1, 0, 0}}, 3)};
    EXPECT_TRUE(raises<IdentifierError>([&] { identifier.initFromNominalTargets(&small); },
                                        " Less than 3 nominal targets!"));
    identifier.doIt();  // nothing loaded: nothing to do

    // Only the bodies are loaded again; the points are those given before the refusals.
    identifier.initFromNominalTargets(&good);
    identifier.doIt();
    std::vector<int> out;
    std::map<int, int> couples;
    int value = 5;
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // Calls with two wrong arguments show the order of the checks: in getCorrespNominTarget(0, 2,
    // 3) both solution 2 and point 3 are out of range, and the solution is reported.
    // IdentifierPendra reports the point in that situation, so the two are not interchangeable in
    // their messages.
    const Case cases[] = {
        {[&] { identifier.getNbSolutions(1); }, "1 wrong rigid body id.!"},
        {[&] { identifier.getIdentifiedTargets(0, 1, out); }, "1 wrong solution id.!"},
        {[&] { identifier.getIdentifiedCouples(3, 0, couples); }, "3 wrong rigid body id.!"},
        {[&] { identifier.getCorrespEstmTarget(0, 0, 3); }, "3 wrong nominal target id.!"},
        {[&] { identifier.getCorrespEstmTarget(0, 3, out); }, "3wrong nominal target id.!"},
        {[&] { identifier.getCorrespNominTarget(0, 0, 3); }, "3 invalid target id.!"},
        {[&] { identifier.getCorrespNominTarget(0, 2, 3); }, "2 wrong solution id.!"},
        {[&] { identifier.getCorrespNominTarget(0, 3, out); }, "3 invalid target id.!"},
        {[&] { identifier.getCorrespNominTarget(0, 1, 0, value); }, "1 wrong solution id.!"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(raises<IdentifierError>(c.call, c.message)) << c.message;
    EXPECT_EQ(value, -1);  // set before the checks

    // A point not in the solution names no target.
    std::vector<Point> more = {kScalene[0], kScalene[1], kScalene[2], {900, 0, 0}};
    identifier.initFromEstmTargets(identifierTestPointers(more));
    identifier.doIt();
    EXPECT_EQ(identifier.getCorrespNominTarget(0, 0, 3), -1);
    identifier.getCorrespNominTarget(0, 3, out);
    EXPECT_EQ(out, std::vector<int>{-1});
    identifier.getCorrespEstmTarget(0, 2, out);
    EXPECT_EQ(out, std::vector<int>{2});
    // Clearing drops the solutions but not the body: the count is 0, where a body that is not
    // loaded would make the call throw.
    identifier.clearIdentifiedTargets();
    EXPECT_EQ(identifier.getNbSolutions(0), 0u);
}

TEST(DistanceIdentifier, AngleCheckKeepsOnlyAgreeingSolutions)
{
    // Angles are checked only on request. The two solutions of an isosceles
    // body seen slightly distorted (angles off by about 1.1 degrees) both
    // pass a tolerance of 2 degrees and both fail one of 0.01.
    class OpenIdentifier : public Identifier {
    public:
        using Identifier::checkAngles;
        using Identifier::computeAngle;
    };
    OpenIdentifier identifier;
    // The angle is taken at the second point and given in degrees: seen from b, a lies along x and
    // c along y, hence 90. Taken at a it would be about 63.4.
    const double a[3] = {1, 0, 0}, b[3] = {0, 0, 0}, c[3] = {0, 2, 0};
    EXPECT_NEAR(identifier.computeAngle(a, b, c), 90.0, 1e-12);
    const std::vector<Point> isosceles = {{0, 0, 0}, {30, 0, 0}, {15, 40, 0}};
    Bodies bodies{identifierTestMakeBody("I", isosceles)};
    // Moving one base corner from 30 to 30.9 changes the sides by 0.9 and about 0.33. Both are
    // under the distance threshold of 1, so doIt keeps {0, 1, 2} as well as the swapped {1, 0, 2}.
    std::vector<Point> points = {{0, 0, 0}, {30.9, 0, 0}, {15, 40, 0}};
    identifier.setDistThreshold(1.0);
    identifier.setAngleThreshold(2.0);
    identifier.initFromNominalTargets(&bodies);
    identifier.initFromEstmTargets(identifierTestPointers(points));
    identifier.doIt();
    ASSERT_EQ(identifier.getNbSolutions(0), 2u);
    // checkAngles works on the solutions that doIt has stored and removes those that fail, so a
    // new threshold takes effect without another doIt. The wide tolerance is tried first, while
    // both solutions are still there.
    identifier.checkAngles();
    EXPECT_EQ(identifier.getNbSolutions(0), 2u);
    identifier.setAngleThreshold(0.01);
    identifier.checkAngles();
    EXPECT_EQ(identifier.getNbSolutions(0), 0u);
}

}  // namespace

// A body whose protected members a test can call.
struct OpenBody : Stiffset {
    using Stiffset::pack;
    using Stiffset::readStream;
    using Stiffset::Stiffset;
};

// What an identifier loaded with bodies finds among points: its couples of
// body 0, or "refused" when the load is refused.
std::string couplesOf(Identifier& identifier, Bodies& bodies, std::vector<Point> points)
{
    // Only the loading of the bodies may end in "refused"; an IdentifierError from a later step
    // still reaches the test.
    try {
        identifier.initFromNominalTargets(&bodies);
    } catch (const IdentifierError&) {
        return "refused";
    }
    // points is a copy that ends with this call, so a kept identifier must be given points anew
    // before each doIt.
    identifier.initFromEstmTargets(identifierTestPointers(points));
    identifier.doIt();
    std::vector<std::map<int, int>> couples;
    identifier.getIdentifiedCouples(0, couples);
    std::string text;
    // A map runs through its ids in ascending order, so equal results give equal texts. Without a
    // solution there is a single empty map, and the text is just "| ".
    for (const auto& solution : couples) {
        for (const auto& c : solution)
            text += std::to_string(c.first) + ":" + std::to_string(c.second) + " ";
        text += "| ";
    }
    return text;
}

// An identifier kept across loads of the same bodies reuses what it derived
// from them while they are unchanged: every change of a body must be seen at
// the next load. Each change below alters what the identification finds; the
// kept identifier must find what a new one finds.
TEST(DistanceIdentifier, KeptIdentifierSeesEveryChangeOfItsBodies)
{
    // Target 40 is not among the points: found 10, 20, 30 with 40 missing.
    const std::vector<Point> nominal = {kScalene[0], kScalene[1], kScalene[2], {0, 0, 50}};
    const std::vector<Point> points = {kScalene[0], kScalene[1], kScalene[2]};
    TempDir dir{"identifier-kept"};
    const std::string moved = (dir.path / "moved.rb").string();
    {
        // The file read back in the readStream case holds the same body with target 30 moved to
        // (10, 30, 0), which puts it about 31.6 from target 10 instead of 24.2.
        boost::shared_ptr<Stiffset> other = identifierTestMakeBody("A", nominal);
        other->updateTargetPosition(30, 10, 30, 0);
        other->setFilename(moved);
        other->save();
    }
    // A moved target 30 no longer fits, so only two targets agree, fewer than the minimum of 3,
    // and the text becomes "| ". An added target 50 appends 50:-1, a renamed 40 shows as 45:-1,
    // and clearTargets gets the load refused for having fewer than 3 targets.
    const std::vector<std::pair<const char*, std::function<void(OpenBody&)>>> changes = {
        {"updateTargetPosition", [](OpenBody& b) { b.updateTargetPosition(30, 10, 30, 0); }},
        {"updateTarget", [](OpenBody& b) { b.updateTarget(30, 10, 30, 0, 0, 0, 1); }},
        {"updateTarget with angle",
         [](OpenBody& b) { b.updateTarget(30, 10, 30, 0, 0, 0, 1, 80); }},
        {"insertTarget", [](OpenBody& b) { b.insertTarget(50, 0, 60, 0); }},
        {"insertTarget with normal", [](OpenBody& b) { b.insertTarget(50, 0, 60, 0, 0, 0, 1); }},
        {"insertTarget with angle", [](OpenBody& b) { b.insertTarget(50, 0, 60, 0, 0, 0, 1, 80); }},
        {"clearTarget", [](OpenBody& b) { b.clearTarget(40); }},
        {"renameTarget", [](OpenBody& b) { b.renameTarget(40, 45); }},
        {"clearTargets", [](OpenBody& b) { b.clearTargets(); }},
        {"setNbMinTargets", [](OpenBody& b) { b.setNbMinTargets(4); }},
        {"setListTargetsToDetect", [](OpenBody& b) { b.setListTargetsToDetect({40}); }},
        {"assignment",
         [&](OpenBody& b) {
             static_cast<Stiffset&>(b) =
                 *identifierTestMakeBody("A", {nominal[0], nominal[1], {10, 30, 0}});
         }},
        {"readStream",
         [&](OpenBody& b) {
             std::fstream stream(moved, std::ios::in | std::ios::binary);
             b.readStream(stream);
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.first);
        // The body has to be an OpenBody for readStream to be callable. identifierTestMakeBody
        // returns a plain Stiffset, so its content is assigned through the base class.
        boost::shared_ptr<OpenBody> body(new OpenBody("A"));
        static_cast<Stiffset&>(*body) = *identifierTestMakeBody("A", nominal);
        Bodies bodies{body};
        Identifier kept;
        const std::string before = couplesOf(kept, bodies, points);
        EXPECT_EQ(before, "10:0 20:1 30:2 40:-1 | ");
        EXPECT_EQ(couplesOf(kept, bodies, points), before);  // reloaded unchanged
        change.second(*body);
        Identifier fresh;
        const std::string after = couplesOf(fresh, bodies, points);
        // A change without effect on the result would pass even if the kept identifier missed it,
        // so the text must differ first. The new Identifier has no earlier load to reuse, which
        // makes its text the reference.
        EXPECT_NE(after, before);
        EXPECT_EQ(couplesOf(kept, bodies, points), after);
    }
}

// Every member that changes a body gives it a new stamp, whether or not the
// identification reads what it changes; so do a copy and an assignment.
TEST(DistanceIdentifier, EveryChangeOfABodyTakesANewStamp)
{
    // The list is kept by hand: another member that changes a body is covered only once it has an
    // entry here. Some entries read like plain questions, such as isConsistent and
    // canBeIdentified, yet they must take a new stamp too.
    const std::vector<std::pair<const char*, std::function<void(OpenBody&)>>> changes = {
        {"setId", [](OpenBody& b) { b.setId("B"); }},
        {"setFilename", [](OpenBody& b) { b.setFilename("b.rb"); }},
        {"setRms", [](OpenBody& b) { b.setRms(0.5); }},
        {"setPoseValid", [](OpenBody& b) { b.setPoseValid(true); }},
        {"setBestFitRmsThreshold", [](OpenBody& b) { b.setBestFitRmsThreshold(0.5); }},
        {"setDefaultTargetsSize", [](OpenBody& b) { b.setDefaultTargetsSize(3.0); }},
        {"setTargetsType", [](OpenBody& b) { b.setTargetsType(Stiffset::TargetTypeUnknown); }},
        {"setNbMinTargets", [](OpenBody& b) { b.setNbMinTargets(4); }},
        {"setPose", [](OpenBody& b) { b.setPose(0.1, 0, 0, 1, 2, 3); }},
        {"insertTarget", [](OpenBody& b) { b.insertTarget(50, 0, 60, 0); }},
        {"updateTargetPosition", [](OpenBody& b) { b.updateTargetPosition(10, 1, 0, 0); }},
        {"updateTargetNormal", [](OpenBody& b) { b.updateTargetNormal(20, 0, 0, 1); }},
        {"setAngleTarget", [](OpenBody& b) { b.setAngleTarget(20, 70); }},
        {"setTargetSize", [](OpenBody& b) { b.setTargetSize(10, 4); }},
        {"clearNormal", [](OpenBody& b) { b.clearNormal(20); }},
        {"clearAngle", [](OpenBody& b) { b.clearAngle(20); }},
        {"clearTarget", [](OpenBody& b) { b.clearTarget(40); }},
        {"renameTarget", [](OpenBody& b) { b.renameTarget(40, 45); }},
        {"clearTargets", [](OpenBody& b) { b.clearTargets(); }},
        {"setListTargetsToDetect", [](OpenBody& b) { b.setListTargetsToDetect({10}); }},
        {"pack", [](OpenBody& b) { b.pack(); }},
        {"isConsistent", [](OpenBody& b) { b.isConsistent(1, 1, 1); }},
        {"isTargetConsistent", [](OpenBody& b) { b.isTargetConsistent(10, 1, 1, 1); }},
        {"canBeIdentified", [](OpenBody& b) { b.canBeIdentified(1, 1, 1, false); }},
        {"assignment", [](OpenBody& b) { b = OpenBody("A"); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.first);
        // Target 20 gets a normal and an angle, so that clearNormal, clearAngle and the setters
        // for both have something to work on.
        OpenBody body("A");
        body.insertTarget(10, 0, 0, 0);
        body.insertTarget(20, 40, 0, 0, 0, 1, 0, 80);
        body.insertTarget(30, 10, 22, 0);
        body.insertTarget(40, 0, 0, 50);
        // Read after the insertions, which take stamps themselves, so that only the change under
        // test lies between the two readings. The stamp has to differ; it need not be larger.
        const uint64_t stamp = body.getChangeStamp();
        change.second(body);
        EXPECT_NE(body.getChangeStamp(), stamp);
    }
    const OpenBody body("A");
    // The copy has the same content but another stamp, so a stamp does not stand for content, and
    // comparing stamps cannot mistake a copy for its source.
    const OpenBody copy(body);
    EXPECT_NE(copy.getChangeStamp(), body.getChangeStamp());
}
