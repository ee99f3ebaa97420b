/*
 * Tests IdentifierPendra on hand-built and random scenes, using the tree-based Identifier as a
 * reference, and checks how RobustIdentifier copies its orientation criterion. Body points are
 * moved by one fixed pose and mixed with stray points, and the resulting pairing is compared by
 * body target id, with -1 for an unpaired target. Small probe types open protected members where
 * the public interface does not show the state.
 */
#include "bodies/bodypose/IdentifierPendra.h"

#include <gtest/gtest.h>

#include <random>

#include "bodies/bodypose/BodyPoseError.h"
#include "bodies/bodypose/Identifier.h"
#include "bodies/bodypose/RBSolution.h"
#include "bodies/bodypose/tests/BodyPoseScenes.h"
#include "bodies/stiffset/AssignmentCheck.h"
#include "bodies/stiffset/DistanceMatcher.h"
#include "testing/TestSupport.h"

using namespace bptest;
using RbP::IdentifierPendra;
using RbP::RobustIdentifier;
using testsupport::raises;

namespace {

// Exposes the matcher, which stays null until a body is accepted.
struct Probe : IdentifierPendra {
    DistanceMatcher* matcher() const { return _pMatcher.get(); }
};

struct RobustProbe : RobustIdentifier {
    bool criterion() const { return _bOrientationCriterion; }
    std::size_t bodies() const { return _rigidBodies.size(); }
};

const MatrixTH kPose(0.4, -0.3, 0.9, 100.0, -50.0, 1600.0);
// The ids leave out 5, so an id taken for a position in the list gives a visible mismatch.
const std::map<int, P3> kBody = {
    {1, {0, 0, 0}}, {2, {100, 0, 0}}, {3, {0, 160, 0}}, {4, {30, 40, 230}}, {6, {-70, 90, 40}}};

// Two strays come first and one last, so body points start at index 2. Without a skip, target 6
// lands at index 6; with target 3 skipped, target 4 moves up to index 4 and target 6 to index 5.
// The default skip of 0 matches no id.
std::vector<P3> scene(const std::map<int, P3>& body, int skip = 0)
{
    std::vector<P3> points = {{500, 500, 500}, {-700, 300, 100}};
    for (const auto& t : body)
        if (t.first != skip) points.push_back(mapPoint(kPose, t.second));
    points.push_back({1500, -900, 2000});
    return points;
}

}  // namespace

TEST(IdentifierPendra, SettingsAndRefusals)
{
    Probe id;
    EXPECT_DOUBLE_EQ(id.getDistThreshold(), 1.0);
    EXPECT_TRUE(raises<BodyPoseError>([&] { id.setDistThreshold(-1.0); }, " DistThreshold < 0 !"));
    // The refused value must leave the earlier threshold in place.
    EXPECT_DOUBLE_EQ(id.getDistThreshold(), 1.0);
    EXPECT_TRUE(raises<BodyPoseError>([&] { id.doIt(); }, "no rigid body specified"));
    EXPECT_EQ(id.matcher(), nullptr);
    // Three targets against a required minimum of four: setRB refuses the body and keeps none.
    EXPECT_TRUE(raises<BodyPoseError>(
        [&] { id.setRB(makeBody({{1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {0, 1, 0}}}, {}, 4)); },
        " Less than 3 nominal targets!"));
    EXPECT_FALSE(id.getRB());
    EXPECT_EQ(id.add3DTarget(makeTarget({0, 0, 0})), 0u);
    EXPECT_EQ(id.add3DTarget(makeTarget({1, 0, 0})), 1u);
    EXPECT_TRUE(raises<BodyPoseError>([&] { id.get3DTarget(2); }, "invalid 3D target idx!"));
    id.setRB(makeBody(kBody));
    ASSERT_NE(id.matcher(), nullptr);
    // Two estimated targets are present by now and a body is set, so the target count is what
    // stops doIt.
    EXPECT_TRUE(
        raises<BodyPoseError>([&] { id.doIt(); }, "less than 3 estimated targets specified"));
    id.clear3DTargets();
    EXPECT_EQ(id.getNb3DTargets(), 0u);
}

TEST(IdentifierPendra, PairsTheBodyAsTheTreeIdentifierDoes)
{
    const std::map<int, int> full = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {6, 6}};
    IdentifierPendra engine;
    EXPECT_EQ(identify(engine, makeBody(kBody), scene(kBody), 1.0), full);
    EXPECT_TRUE(engine.getSolution().isPoseInitialized());
    RbP::Identifier tree;
    EXPECT_EQ(identify(tree, makeBody(kBody), scene(kBody), 1.0), full);

    // Target 3 missing, four of five required.
    const std::map<int, int> partial = {{1, 2}, {2, 3}, {3, -1}, {4, 4}, {6, 5}};
    IdentifierPendra engine2;
    EXPECT_EQ(identify(engine2, makeBody(kBody, {}, 4), scene(kBody, 3), 1.0), partial);
    RbP::Identifier tree2;
    EXPECT_EQ(identify(tree2, makeBody(kBody, {}, 4), scene(kBody, 3), 1.0), partial);

    // Below the minimum: no pairing.
    IdentifierPendra engine3;
    // Four points of the body are visible but five are required, so even the correct partial match
    // must be dropped.
    const auto none = identify(engine3, makeBody(kBody, {}, 5), scene(kBody, 3), 1.0);
    for (const auto& p : none) EXPECT_EQ(p.second, -1) << p.first;
}

// Targets added before the second setRB must survive it, and a threshold changed after setRB must
// count at the next doIt.
TEST(IdentifierPendra, ASecondBodyReplacesTheFirstAndKeepsTheTolerance)
{
    const std::map<int, P3> other = {
        {21, {0, 0, 0}}, {22, {0, 0, 150}}, {23, {90, 0, 0}}, {24, {40, 120, 20}}};
    IdentifierPendra id;
    id.setDistThreshold(0.01);
    id.setRB(makeBody(kBody));
    // 0.5 mm off: outside the tolerance given before the body.
    std::vector<P3> points;
    for (const auto& t : other) {
        P3 p = mapPoint(kPose, t.second);
        // Odd ids move by +0.25 and even ids by -0.25 along x, which shifts the two groups 0.5
        // against each other. Any three of the four targets mix both groups, so no triple keeps
        // all its distances.
        p[0] += (t.first % 2) ? 0.25 : -0.25;
        points.push_back(p);
    }
    for (const P3& p : points) id.add3DTarget(makeTarget(p));
    id.setRB(makeBody(other));
    id.doIt();
    EXPECT_FALSE(id.getSolution().hasCorrespEstmTarget(21));
    id.setDistThreshold(1.0);
    id.doIt();
    for (int t = 21; t <= 24; ++t) {
        ASSERT_TRUE(id.getSolution().hasCorrespEstmTarget(t)) << t;
        EXPECT_EQ(id.getSolution().getCorrespEstmTargetIdx(t), static_cast<unsigned>(t - 21));
    }
}

// The comparison runs one way: scenes where the engine finds nothing are passed over, and where it
// finds a pairing the tree must either agree or have refused an ambiguous one.
TEST(IdentifierPendra, NeverContradictsTheTreeIdentifierOnRandomScenes)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coord(-150, 150), noise(-0.2, 0.2);
    int agreed = 0;
    for (int s = 0; s < 200; ++s) {
        std::map<int, P3> body;
        for (int i = 0; i < 5; ++i) body[i + 1] = {coord(random), coord(random), coord(random)};
        std::vector<P3> points;
        for (const auto& t : body) {
            if (random() % 5 == 0) continue;
            P3 p = mapPoint(kPose, t.second);
            // Noise of up to 0.2 per axis changes the distance between two points by at most 2 *
            // 0.2 * sqrt(3), about 0.69, which stays under the tolerance of 1.0.
            for (double& c : p) c += noise(random);
            points.push_back(p);
        }
        for (int k = 0; k < 3; ++k)
            points.push_back(mapPoint(kPose, {coord(random), coord(random), coord(random)}));
        // Shuffled so that the order of the points gives no hint of the pairing.
        std::shuffle(points.begin(), points.end(), random);
        if (points.size() < 3) continue;
        IdentifierPendra engine;
        RbP::Identifier tree;
        const auto e = identify(engine, makeBody(body), points, 1.0);
        const auto t = identify(tree, makeBody(body), points, 1.0);
        bool any = false;
        for (const auto& p : e) any = any || p.second != -1;
        if (!any) continue;
        bool refused = true;
        for (const auto& p : t) refused = refused && p.second == -1;
        if (refused) {
            // The tree refuses only an assignment that another contradicts.
            std::vector<P3> nominal;
            std::vector<int> chosen;
            // Both vectors follow the map's order, so entry k of chosen belongs to entry k of
            // nominal.
            for (const auto& b : body) {
                nominal.push_back(b.second);
                chosen.push_back(e.at(b.first));
            }
            EXPECT_FALSE(Rb::isUnambiguousAssignment(nominal, points, chosen, 1.0, 3))
                << "scene " << s;
            continue;
        }
        EXPECT_EQ(e, t) << "scene " << s;
        ++agreed;
    }
    // Guards against an empty pass: the skipped and refused scenes above do not count, so more
    // than half of the 200 must be real agreements.
    EXPECT_GT(agreed, 100);
}

// Covers the copy constructor and the assignment, and shows that the flag is held per object:
// switching it off in b leaves a unchanged until a is assigned.
TEST(RobustIdentifier, CopiesCarryTheCriterion)
{
    RobustProbe a;
    EXPECT_FALSE(a.criterion());
    EXPECT_EQ(a.bodies(), 0u);
    a.activateOrientationCriterion(true);
    RobustProbe b(a);
    EXPECT_TRUE(b.criterion());
    b.activateOrientationCriterion(false);
    EXPECT_TRUE(a.criterion());
    a = b;
    EXPECT_FALSE(a.criterion());
}
