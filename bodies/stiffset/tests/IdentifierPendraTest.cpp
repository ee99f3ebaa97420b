/*
 * Checks how seen points are matched to the targets of known bodies by the distances between them,
 * first through IdentifierPendra, then through IdentifierMixt, which hands a body to one of two
 * identifiers according to its number of targets and of points. The tests build bodies with
 * makeBody, shift or reorder their points with seen, and pass them on as raw pointers. Bodies go
 * in through initFromNominalTargets and points through initFromEstmTargets, doIt computes, and the
 * getters read the results. Refused calls must throw IdentifierError; a refused threshold or point
 * list leaves the earlier one in force.
 */
#include "bodies/stiffset/IdentifierPendra.h"

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <array>

#include "bodies/stiffset/IdentifierMixt.h"
#include "bodies/stiffset/Stiffset.h"
#include "bodies/stiffset/StiffsetError.h"
#include "testing/TestSupport.h"

namespace {

using Rb::IdentifierMixt;
using Rb::IdentifierPendra;
using Rb::Stiffset;
using testsupport::raises;
using Point = std::array<double, 3>;
using Bodies = std::vector<boost::shared_ptr<Stiffset>>;

// Five targets (ids 1..5) whose pair distances differ by 6 or more.
const std::vector<Point> kFive = {
    {0, 0, 0}, {-33, 56, 59}, {-31, 26, 59}, {9, -12, -18}, {45, 6, -38}};

// Ids count from 1 while points are indexed from 0, so point k becomes target id k + 1. toDetect
// holds ids: {2} demands the target at index 1.
boost::shared_ptr<Stiffset> makeBody(const std::string& id, const std::vector<Point>& points,
                                     unsigned nbMin = 3, const std::list<int>& toDetect = {})
{
    boost::shared_ptr<Stiffset> body(new Stiffset(id));
    for (std::size_t k = 0; k < points.size(); ++k)
        body->insertTarget(static_cast<int>(k + 1), points[k][0], points[k][1], points[k][2]);
    body->setNbMinTargets(nbMin);
    body->setListTargetsToDetect(toDetect);
    return body;
}

// Points of a body shifted, in the order given (-1: a point far away).
std::vector<Point> seen(const std::vector<Point>& body, const std::vector<int>& order)
{
    std::vector<Point> out;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // A negative entry stands for a point that belongs to no target. Its x depends on i, so
        // two such points would not coincide: at position 1 it lies at x = 6000.
        if (order[i] < 0) {
            out.push_back({5000.0 + 1000 * i, -3000, 700});
            continue;
        }
        const Point& p = body[order[i]];
        // Each listed point gets the same shift, so the distances between them stay those of the
        // body, up to rounding. Target {0, 0, 0} is seen at {12, -7, 300}.
        out.push_back({p[0] + 12, p[1] - 7, p[2] + 300});
    }
    return out;
}

// The pointers lead into the vector passed in, so it must outlive their use, and pointers must be
// taken again after it grows, since a push_back may move the points.
std::vector<double*> pointers(std::vector<Point>& points)
{
    std::vector<double*> p;
    for (auto& point : points) p.push_back(point.data());
    return p;
}

TEST(HistogramIdentifier, IdentifiesAWholeBodyAndItsCouples)
{
    IdentifierPendra identifier;
    Bodies bodies{makeBody("P", kFive)};
    // Point 0 is the target at index 3 (id 4), point 1 belongs to no target, point 2 is index 0
    // (id 1), and so on.
    std::vector<Point> points = seen(kFive, {3, -1, 0, 4, 1, 2});
    identifier.initFromNominalTargets(&bodies);
    identifier.initFromEstmTargets(pointers(points));
    identifier.doIt();
    ASSERT_EQ(identifier.getNbSolutions(0), 1u);
    std::vector<int> solution;
    identifier.getIdentifiedTargets(0, 0, solution);
    // Entry t is the point matched to the target at index t: index 0 was placed at point 2, index
    // 3 at point 0.
    EXPECT_EQ(solution, (std::vector<int>{2, 4, 5, 0, 3}));
    std::map<int, int> couples;
    identifier.getIdentifiedCouples(0, 0, couples);
    EXPECT_EQ(couples, (std::map<int, int>{{1, 2}, {2, 4}, {3, 5}, {4, 0}, {5, 3}}));
    // The two lookups count differently. A point index gives a target id, so point 0 gives 4, or
    // -1 when no target took the point. A target index gives a point index, so index 2 gives 5.
    EXPECT_EQ(identifier.getCorrespNominTarget(0, 0, 0), 4);
    EXPECT_EQ(identifier.getCorrespNominTarget(0, 0, 1), -1);
    EXPECT_EQ(identifier.getCorrespEstmTarget(0, 0, 2), 5);
    std::vector<int> perSolution;
    identifier.getCorrespEstmTarget(0, 4, perSolution);
    EXPECT_EQ(perSolution, std::vector<int>{3});
    identifier.getCorrespNominTarget(0, 1, perSolution);
    EXPECT_EQ(perSolution, std::vector<int>{-1});
    std::vector<unsigned> counts;
    identifier.getNbIdentifiedTargets(0, counts);
    EXPECT_EQ(counts, std::vector<unsigned>{5});
}

TEST(HistogramIdentifier, RejectsShortDoubledOrIncompleteSolutions)
{
    struct Case {
        const char* what;
        unsigned nbMin;
        std::list<int> toDetect;
        std::vector<int> order;
        unsigned solutions;
    };
    // toDetect holds ids but order holds indices. Order {4, 0, 2, 3} leaves out index 1, that is
    // id 2, so demanding id 2 ends without a solution although four targets are seen and the
    // minimum is 3. Id 3 is index 2, which is seen.
    const Case cases[] = {
        {"three of five with minimum 3", 3, {}, {4, 0, 2}, 1},
        {"three of five with minimum 4", 4, {}, {4, 0, 2}, 0},
        {"a target to detect hidden", 3, {2}, {4, 0, 2, 3}, 0},
        {"a target to detect seen", 3, {3}, {4, 0, 2, 3}, 1},
        {"two points on one target", 3, {}, {0, 1, 2, 3, 4, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IdentifierPendra identifier;
        Bodies bodies{makeBody("P", kFive, c.nbMin, c.toDetect)};
        std::vector<Point> points = seen(kFive, c.order);
        identifier.initFromNominalTargets(&bodies);
        identifier.initFromEstmTargets(pointers(points));
        testsupport::LogCapture log("Stiffset");
        identifier.doIt();
        EXPECT_EQ(identifier.getNbSolutions(0), c.solutions);
        std::vector<std::map<int, int>> maps;
        // Without a solution the list still holds one map, an empty one, so its size does not tell
        // how many solutions there are.
        identifier.getIdentifiedCouples(0, maps);
        EXPECT_EQ(maps.size(), 1u);
        EXPECT_EQ(maps[0].empty(), c.solutions == 0);
        // Only the last case has six points. Its points 2 and 5 both lie on the target at index 2,
        // and the message gives that index, not the id, which is 3. The whole solution is dropped,
        // though the other four targets are each seen once.
        if (c.order.size() == 6) {
            EXPECT_TRUE(
                log.has(log4cplus::ERROR_LOG_LEVEL,
                        "DistanceMatcher created double for RB id 2 with estimated 2 and 5"));
        }
    }
}

TEST(HistogramIdentifier, RefusalsAndGetterChecks)
{
    IdentifierPendra identifier;
    EXPECT_TRUE(raises<IdentifierError>([&] { identifier.initFromNominalTargets(nullptr); },
                                        "Nominal database empty!"));
    Bodies twice{makeBody("A", kFive), makeBody("A", kFive)};
    EXPECT_TRUE(raises<IdentifierError>([&] { identifier.initFromNominalTargets(&twice); },
                                        "same id used for at least 2 RBs!"));
    Bodies small{makeBody("A", kFive), makeBody("B", {{0, 0, 0}, {1, 1, 1}})};
    EXPECT_TRUE(raises<IdentifierError>([&] { identifier.initFromNominalTargets(&small); },
                                        "found 1 RB with less than 3 targets"));
    // An empty list of bodies loads without complaint; it is doIt that refuses it. Missing points
    // are likewise reported by doIt, once a body is loaded.
    Bodies none;
    identifier.initFromNominalTargets(&none);
    EXPECT_TRUE(
        raises<IdentifierError>([&] { identifier.doIt(); }, "please specify at least one RB"));
    Bodies bodies{makeBody("A", kFive)};
    identifier.initFromNominalTargets(&bodies);
    EXPECT_TRUE(raises<IdentifierError>([&] { identifier.doIt(); },
                                        "please specify at least 3 estimated targets"));
    EXPECT_TRUE(
        raises<IdentifierError>([&] { identifier.setDistThreshold(-0.1); }, "DistThreshold < 0 !"));
    EXPECT_EQ(identifier.getDistThreshold(), 1.0);
    identifier.setDistThreshold(0.0);
    EXPECT_EQ(identifier.getDistThreshold(), 0.0);
    identifier.setDistThreshold(0.5);
    EXPECT_EQ(identifier.getAngleThreshold(), 0.0);

    std::vector<Point> points = seen(kFive, {0, 1, 2, 3, 4});
    identifier.initFromEstmTargets(pointers(points));
    std::vector<Point> two = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_TRUE(raises<IdentifierError>([&] { identifier.initFromEstmTargets(pointers(two)); },
                                        "vTargets size is lower than 3!"));
    // Body and points are loaded by now, but results exist only after doIt, so even body 0 is
    // refused here.
    EXPECT_TRUE(raises<IdentifierError>([&] { identifier.getNbSolutions(0); },
                                        "invalid rigid body index!"));
    identifier.doIt();  // the five points kept
    ASSERT_EQ(identifier.getNbSolutions(0), 1u);

    std::vector<int> out;
    std::map<int, int> couples{{9, 9}};
    int value = 7;
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // Where two arguments are wrong, the message shows which check comes first. With one solution
    // and five points, (0, 1, 5) has a bad solution and a bad point, and the point is reported;
    // (0, 1, 4) has a valid point and so reaches the solution check. The lookups by target keep
    // the same order.
    const Case cases[] = {
        {[&] { identifier.getNbSolutions(1); }, "invalid rigid body index!"},
        {[&] { identifier.getIdentifiedTargets(0, 1, out); }, "invalid solution index!"},
        {[&] { identifier.getIdentifiedCouples(0, 1, couples); }, "invalid solution index!"},
        {[&] { identifier.getCorrespNominTarget(0, 1, 5); }, "invalid estimated target index!"},
        {[&] { identifier.getCorrespNominTarget(0, 1, 4); }, "invalid solution idx"},
        {[&] { identifier.getCorrespNominTarget(0, 1, 4, value); }, "invalid solution idx"},
        {[&] { identifier.getCorrespNominTarget(0, 5, out); }, "invalid estimated target index!"},
        {[&] { identifier.getCorrespEstmTarget(0, 1, 5); }, "invalid rigid body target idx!"},
        {[&] { identifier.getCorrespEstmTarget(0, 1, 4); }, "invalid solution index!"},
        {[&] { identifier.getCorrespEstmTarget(0, 5, out); }, "invalid rigid body target idx!"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(raises<IdentifierError>(c.call, c.message)) << c.message;
    EXPECT_TRUE(couples.empty());  // emptied before the solution check

    // A new load drops the results of the earlier one.
    Bodies other{makeBody("B", {{0, 0, 0}, {10, 0, 0}, {0, 20, 0}})};
    // One body is loaded, yet index 0 is refused, since the new load has no results before the
    // next doIt.
    identifier.initFromNominalTargets(&other);
    EXPECT_TRUE(raises<IdentifierError>([&] { identifier.getNbSolutions(0); },
                                        "invalid rigid body index!"));
}

// Thirty targets on a spiral: pair distances all distinct.
std::vector<Point> spiral(int n)
{
    // The cubic term stretches the steps in z, from 7.05 between the first two points to 128.85
    // between the last two of thirty, so that neighbours do not repeat a distance.
    std::vector<Point> points;
    for (int k = 0; k < n; ++k)
        points.push_back({60 * std::cos(0.9 * k) + 0.3 * k * k, 60 * std::sin(0.9 * k),
                          7.0 * k + 0.05 * k * k * k});
    return points;
}

// A right result alone does not tell which identifier ran. The test therefore asks for solution 3,
// which does not exist, and goes by the wording: "3 wrong solution id.!" comes from the distance
// identifier, "invalid solution index!" from the histogram one.
TEST(MixedIdentifier, RoutesEachBodyToTheIdentifierThatHoldsIt)
{
    const std::vector<Point> big = spiral(30);
    const std::vector<Point> twenty = spiral(20);
    Bodies bodies{makeBody("small", kFive), makeBody("big", big), makeBody("twenty", twenty)};
    IdentifierMixt mixed;
    EXPECT_EQ(mixed.getNbTargetThreshold(), 20u);
    mixed.initFromNominalTargets(&bodies);

    // 25 points: 2 of the small body, the big body's first 23. The big body
    // stays with the histogram identifier, the others with the distance one.
    std::vector<Point> points = seen(big, [] {
        std::vector<int> order;
        for (int k = 0; k < 23; ++k) order.push_back(k);
        return order;
    }());
    // These become points 23 and 24. Two matches are below the default minimum of 3, so the small
    // body gets no solution.
    points.push_back({kFive[0][0] - 900, kFive[0][1], kFive[0][2]});
    points.push_back({kFive[1][0] - 900, kFive[1][1], kFive[1][2]});
    mixed.initFromEstmTargets(pointers(points));
    mixed.doIt();
    ASSERT_EQ(mixed.getNbSolutions(1), 1u);
    std::vector<int> solution;
    mixed.getIdentifiedTargets(1, 0, solution);
    for (int k = 0; k < 30; ++k) EXPECT_EQ(solution[k], k < 23 ? k : -1);
    EXPECT_EQ(mixed.getNbSolutions(0), 0u);
    // Which identifier answers shows in its messages.
    EXPECT_TRUE(raises<IdentifierError>([&] { mixed.getIdentifiedTargets(0, 3, solution); },
                                        "3 wrong solution id.!"));
    EXPECT_TRUE(raises<IdentifierError>([&] { mixed.getIdentifiedTargets(1, 3, solution); },
                                        "invalid solution index!"));
    EXPECT_TRUE(raises<IdentifierError>([&] { mixed.getIdentifiedTargets(2, 3, solution); },
                                        "3 wrong solution id.!"));

    // 40 points: every body now has fewer targets than points and goes to the
    // distance identifier, which finds the big body too, now seen whole.
    const std::vector<Point> rest = seen(big, {23, 24, 25, 26, 27, 28, 29});
    // seen applies the same shift as before, so the seven remaining targets fit the 23 already
    // listed. They land at points 25 to 31, behind the two small-body points, hence the k + 2
    // expected below from target index 23 on. Eight stray points bring the total to 40.
    points.insert(points.end(), rest.begin(), rest.end());
    for (int k = 0; k < 8; ++k) points.push_back({-4000.0 - 200 * k, 100.0 * k, -50});
    mixed.initFromEstmTargets(pointers(points));
    mixed.doIt();
    EXPECT_TRUE(raises<IdentifierError>([&] { mixed.getIdentifiedTargets(1, 3, solution); },
                                        "3 wrong solution id.!"));
    ASSERT_EQ(mixed.getNbSolutions(1), 1u);
    mixed.getIdentifiedTargets(1, 0, solution);
    for (int k = 0; k < 30; ++k) EXPECT_EQ(solution[k], k < 23 ? k : k + 2);
    std::map<int, int> couples;
    mixed.getIdentifiedCouples(1, 0, couples);
    EXPECT_EQ(couples.at(5), 4);
    EXPECT_EQ(mixed.getCorrespNominTarget(1, 0, 4), 5);

    EXPECT_TRUE(
        raises<IdentifierError>([&] { mixed.getNbSolutions(3); }, "invalid rigid body index!"));
    std::vector<Point> two = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_TRUE(raises<IdentifierError>([&] { mixed.initFromEstmTargets(pointers(two)); },
                                        "vTargets size is lower than 3!"));
    EXPECT_EQ(mixed.getNbSolutions(1), 1u);  // nothing moved
}

TEST(MixedIdentifier, Refusals)
{
    IdentifierMixt mixed;
    EXPECT_TRUE(raises<IdentifierError>([&] { mixed.doIt(); }, "please specify at least one RB"));
    EXPECT_TRUE(raises<IdentifierError>([&] { mixed.initFromNominalTargets(nullptr); },
                                        "Nominal database empty!"));
    Bodies twice{makeBody("A", kFive), makeBody("A", kFive)};
    EXPECT_TRUE(raises<IdentifierError>([&] { mixed.initFromNominalTargets(&twice); },
                                        "same id used for at least 2 RBs!"));
    EXPECT_TRUE(
        raises<IdentifierError>([&] { mixed.setDistThreshold(-1); }, "DistThreshold < 0 !"));
    EXPECT_EQ(mixed.getDistThreshold(), 1.0);
    mixed.setDistThreshold(0.25);
    EXPECT_EQ(mixed.getDistThreshold(), 0.25);
    mixed.setNbTargetThreshold(4);
    Bodies bodies{makeBody("A", kFive)};
    mixed.initFromNominalTargets(&bodies);
    // Neither points nor doIt are needed to see the choice: body 0 has no results yet, and the
    // wording of the refusal names the identifier that holds it.
    std::vector<int> out;
    // Five targets above the threshold 4: the histogram identifier holds it.
    EXPECT_TRUE(raises<IdentifierError>([&] { mixed.getIdentifiedTargets(0, 0, out); },
                                        "invalid rigid body index!"));
}

}  // namespace
