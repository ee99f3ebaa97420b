/*
 * Checks the point identifier by moving known bodies with one fixed rigid pose, dropping or adding
 * points, and comparing the returned map of target id to point index, -1 for unmatched, with a
 * known or exhaustively searched answer. The search tries each consistent assignment and hands its
 * winner to Rb::isUnambiguousAssignment, which the last test also calls directly. Identifiers are
 * fresh unless a test hands one in, and the test that does so clears the old points before the
 * next frame. The child tree and the setters are tested first, without any random scene.
 */
#include "bodies/bodypose/Identifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>

#include "bodies/bodypose/BodyPoseError.h"
#include "bodies/bodypose/tests/BodyPoseScenes.h"
#include "bodies/stiffset/AssignmentCheck.h"
#include "testing/TestSupport.h"

using namespace bptest;
using RbP::Identifier;
using RbP::Tree;
using testsupport::raises;

namespace {

// Republishes two inherited members so that the tests can call them directly. nearCouples returns
// a reference into the probe, so it must not outlive the probe.
struct IdentifierTestProbe : Identifier {
    using Identifier::compare;
    using Identifier::findCandidates;
    const std::vector<std::vector<std::pair<int, int>>>& nearCouples() const
    {
        return _nearCouples;
    }
};

double dist(const P3& a, const P3& b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// A new identifier, or `reuse`, over body and points.
std::map<int, int> identify(const BodyPtr& body, const std::vector<P3>& points, double tol,
                            Identifier* reuse = nullptr)
{
    // Built on each call, so that a call without `reuse` starts from default settings and no
    // points. It has to live until the helper returns. The helper is qualified because this
    // function hides its name.
    Identifier local;
    return bptest::identify(reuse ? *reuse : local, body, points, tol);
}

// Every injective partial assignment keeping all matched distances within
// tol, with at least `required` matches: the unique largest one, or all -1.
std::map<int, int> bruteForce(const std::map<int, P3>& body, const std::vector<P3>& points,
                              double tol, unsigned int required)
{
    // ids and nominal run in parallel in ascending id order, which the map guarantees; recursion
    // level i decides the point for ids[i].
    std::vector<int> ids;
    std::vector<P3> nominal;
    for (const auto& t : body) {
        ids.push_back(t.first);
        nominal.push_back(t.second);
    }
    const int n = static_cast<int>(ids.size()), m = static_cast<int>(points.size());
    // current[i] is the point index given to level i, or -1 for a skipped target. ties counts the
    // assignments that share the best size, so 1 means the largest one is unique.
    std::vector<int> current(n, -1), best;
    int bestCount = -1, ties = 0;
    std::function<void(int, int)> grow = [&](int level, int count) {
        if (level == n) {
            // Too small an assignment is dropped before it can set bestCount; if none is large
            // enough, bestCount stays -1 and the result is -1 for each id. The count == 0 part
            // matters when required is 0.
            if (count < static_cast<int>(required) || count == 0) return;
            if (count > bestCount) {
                bestCount = count;
                best = current;
                ties = 1;
            } else if (count == bestCount) {
                ++ties;
            }
            return;
        }
        // The skipped target is tried first, then each point, so partial assignments are
        // enumerated along with full ones. The depth is the number of targets.
        current[level] = -1;
        grow(level + 1, count);
        for (int a = 0; a < m; ++a) {
            // A point is compared with the points of the levels already matched: it must be unused
            // and keep each distance. For a nominal distance of 40 and tol 1, measured distances
            // from 39 to 41 pass.
            bool ok = true;
            for (int j = 0; j < level && ok; ++j) {
                if (current[j] == a) ok = false;
                else if (current[j] != -1)
                    ok = std::fabs(dist(points[a], points[current[j]]) -
                                   dist(nominal[level], nominal[j])) <= tol;
            }
            if (!ok) continue;
            current[level] = a;
            grow(level + 1, count + 1);
            current[level] = -1;
        }
    };
    grow(0, 0);
    // best is still empty when nothing reached the required size. The bestCount test therefore
    // comes first in the && chain, and the ambiguity check is not called with an empty assignment.
    std::map<int, int> out;
    // The unique longest assignment is kept only when no other consistent
    // assignment contradicts it (the identifier's documented last check).
    const bool kept = bestCount > 0 && ties == 1 &&
                      Rb::isUnambiguousAssignment(nominal, points, best, tol, required);
    for (int i = 0; i < n; ++i) out[ids[i]] = kept ? best[i] : -1;
    return out;
}

// A rigid motion leaves distances between points unchanged, so measured distances can be compared
// directly with nominal ones in the body's own frame.
const MatrixTH kIdentifierTestPose(0.4, -0.3, 0.9, 100.0, -50.0, 1600.0);

}  // namespace

TEST(Tree, AddsChildrenInOrderAndReusesItsStorage)
{
    Tree tree;
    // A new tree already holds its root, at index 0 with id -1. The links tested below are indices
    // into elements, not ids: id 7 lands at index 1, id 3 at index 2.
    ASSERT_EQ(tree.elements.size(), 1u);
    EXPECT_EQ(tree.elements[0].id, -1);
    tree.addChild(0, 7);
    tree.addChild(0, 3);
    tree.addChild(1, -1);
    EXPECT_EQ(tree.elements[0].firstChild, 1);
    EXPECT_EQ(tree.elements[0].lastChild, 2);
    EXPECT_EQ(tree.elements[1].nextSibling, 2);
    EXPECT_EQ(tree.elements[1].firstChild, 3);
    EXPECT_EQ(tree.elements[3].id, -1);
    tree.reset();
    tree.addChild(0, 5);
    // reset keeps the four allocated elements and only moves the end back, so size is not the
    // number of nodes in use; last is.
    EXPECT_EQ(tree.elements.size(), 4u);
    EXPECT_EQ(tree.last, 1);
    EXPECT_EQ(tree.elements[1].id, 5);
    // Slot 1 had child 3 and sibling 2 before the reset. Reuse must clear both links, or the new
    // node would inherit part of the old tree.
    EXPECT_EQ(tree.elements[1].firstChild, -1);
    EXPECT_EQ(tree.elements[1].nextSibling, -1);
    EXPECT_EQ(tree.elements[0].firstChild, 1);
}

TEST(Identifier, SettingsAndRefusals)
{
    IdentifierTestProbe id;
    EXPECT_DOUBLE_EQ(id.getDistThreshold(), 1.0);
    // A refused value leaves the old threshold in force, while zero is accepted further down, so
    // the lower limit is inclusive.
    EXPECT_TRUE(raises<BodyPoseError>([&] { id.setDistThreshold(-0.5); }, " DistThreshold < 0 !"));
    EXPECT_DOUBLE_EQ(id.getDistThreshold(), 1.0);
    id.setDistThreshold(0.0);
    EXPECT_DOUBLE_EQ(id.getDistThreshold(), 0.0);

    // The tolerance is inclusive: a difference of exactly 1 matches. NaN matches nothing, because
    // a comparison with NaN is false.
    EXPECT_TRUE(id.compare(1.0, 2.0, 1.0));
    EXPECT_FALSE(id.compare(1.0, 2.0000001, 1.0));
    EXPECT_FALSE(id.compare(std::nan(""), 1.0, 1.0));

    EXPECT_TRUE(raises<BodyPoseError>([&] { id.doIt(); }, "no rigid body specified"));
    EXPECT_TRUE(raises<BodyPoseError>(
        [&] { id.setRB(makeBody({{1, {0, 0, 0}}, {2, {1, 0, 0}}}, {}, 3)); },
        " Less than 3 nominal targets!"));
    // The last argument is the minimum number of targets. Three targets with a minimum of 4 are
    // refused with the same message as a body of two, and neither body is kept.
    EXPECT_TRUE(raises<BodyPoseError>(
        [&] { id.setRB(makeBody({{1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {0, 1, 0}}}, {}, 4)); },
        " Less than 3 nominal targets!"));
    EXPECT_FALSE(id.getRB());
    EXPECT_NE(testsupport::errorMessage([&] { id.add3DTarget(TargetPtr()); }), "");
    EXPECT_EQ(id.getNb3DTargets(), 0u);
    EXPECT_EQ(id.add3DTarget(makeTarget({0, 0, 0})), 0u);
    EXPECT_EQ(id.add3DTarget(makeTarget({101, 0, 0})), 1u);
    EXPECT_TRUE(raises<BodyPoseError>([&] { id.get3DTarget(2); }, "invalid 3D target idx!"));
    EXPECT_TRUE(id.get3DTarget(1));

    // A distance exactly at D + tolerance is a near couple.
    id.setDistThreshold(1.0);
    id.setRB(makeBody({{1, {0, 0, 0}}, {2, {100, 0, 0}}, {3, {0, 300, 0}}}));
    id.findCandidates();
    // The nominal distances are 100, 300 and 316.2, and the one measured distance is 101. It
    // differs from 100 by exactly the tolerance, so the first list gets the couple (1, 0); against
    // 300 it is off by 199 and the second list stays empty.
    ASSERT_EQ(id.nearCouples().size(), 3u);
    EXPECT_EQ(id.nearCouples()[0], (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_TRUE(id.nearCouples()[1].empty());
    // Too few points for the required three: nothing, no error.
    id.doIt();
    EXPECT_FALSE(id.getSolution().hasCorrespEstmTarget(1));
}

TEST(Identifier, EqualsBruteForceOnSmallRandomBodies)
{
    // The seed makes runs repeatable on one standard library. Distributions and shuffle may give
    // other values on another library, so the counts at the end are loose lower bounds.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coord(0, 4);
    std::uniform_int_distribution<int> extra(0, 3);
    // Noise of 0.2 per axis moves a point by at most 0.35 and a distance by at most 0.70. True
    // couples therefore stay within the tolerance of 1.
    std::uniform_real_distribution<double> noise(-0.2, 0.2);
    int identified = 0, refused = 0;
    for (int scene = 0; scene < 300; ++scene) {
        // Coarse grid so that equal distances, ties and symmetries occur.
        const int n = 3 + scene % 3;
        std::map<int, P3> nominal;
        // Ids run 10, 13, 16 and so on, so an id can never be mistaken for a list position without
        // the comparison failing.
        for (int i = 0; i < n; ++i)
            nominal[10 + 3 * i] = {40.0 * coord(random), 40.0 * coord(random), 40.0 * coord(random)};
        std::vector<P3> points;
        for (const auto& t : nominal) {
            if (random() % 6 == 0) continue;
            P3 p = mapPoint(kIdentifierTestPose, t.second);
            for (double& c : p) c += noise(random);
            points.push_back(p);
        }
        // Up to three extra points come from the same grid as the body, so they can really imitate
        // a target instead of lying out of reach.
        for (int k = extra(random); k > 0; --k) {
            P3 p = mapPoint(kIdentifierTestPose,
                            {40.0 * coord(random), 40.0 * coord(random), 40.0 * coord(random)});
            points.push_back(p);
        }
        std::shuffle(points.begin(), points.end(), random);
        const unsigned int minTargets = 3;
        const BodyPtr body = makeBody(nominal, {}, minTargets);
        const auto got = identify(body, points, 1.0);
        const auto want = bruteForce(nominal, points, 1.0, minTargets);
        EXPECT_EQ(got, want) << "scene " << scene;
        std::set<int> used;
        int paired = 0;
        // insert reports false for a point already taken, which catches two targets identified
        // with the same point.
        for (const auto& g : got)
            if (g.second != -1) {
                EXPECT_TRUE(used.insert(g.second).second) << "scene " << scene;
                ++paired;
            }
        (paired ? identified : refused)++;
    }
    // Both outcomes occur in the sample.
    EXPECT_GT(identified, 50);
    EXPECT_GT(refused, 10);
}

TEST(Identifier, IdentifiesAmongSpuriousPointsAndToleratesAMissingTarget)
{
    // The six distances are 100, 160, 188.7, 235.4, 243.7 and 261.2, all further apart than the
    // tolerance, so even three visible targets have one possible labelling.
    const std::map<int, P3> nominal = {
        {1, {0, 0, 0}}, {2, {100, 0, 0}}, {3, {0, 160, 0}}, {4, {30, 40, 230}}};
    std::vector<P3> points = {{500, 500, 500}, {-700, 300, 100}};
    for (const auto& t : nominal) points.push_back(mapPoint(kIdentifierTestPose, t.second));
    points.push_back({1500, -900, 2000});

    Identifier id;
    auto got = identify(makeBody(nominal), points, 1.0, &id);
    EXPECT_EQ(got, (std::map<int, int>{{1, 2}, {2, 3}, {3, 4}, {4, 5}}));
    EXPECT_TRUE(id.getSolution().isPoseInitialized());

    // The next frame in the same identifier: no leftovers of the first.
    id.clear3DTargets();
    // Points 5, 2 and 4 are targets 4, 1 and 3 of the first frame. In the new list they have
    // indices 0, 1 and 2, which gives the expected map; target 2 is absent.
    std::vector<P3> second = {points[5], points[2], points[4]};
    got = identify(makeBody(nominal), second, 1.0, &id);
    EXPECT_EQ(got, (std::map<int, int>{{1, 1}, {2, -1}, {3, 2}, {4, 0}}));

    // Missing target 2 is refused when the body requires it or all four.
    const std::map<int, int> none = {{1, -1}, {2, -1}, {3, -1}, {4, -1}};
    EXPECT_EQ(identify(makeBody(nominal, {1, 2, 3}), second, 1.0), none);
    EXPECT_EQ(identify(makeBody(nominal, {1, 3, 4}), second, 1.0),
              (std::map<int, int>{{1, 1}, {2, -1}, {3, 2}, {4, 0}}));
    EXPECT_EQ(identify(makeBody(nominal, {}, 4), second, 1.0), none);
    EXPECT_EQ(identify(makeBody(nominal), {}, 1.0), none);
}

TEST(Identifier, RefusesAmbiguity)
{
    // A square seen completely: four rotations and reflections fit.
    const std::map<int, P3> square = {
        {1, {0, 0, 0}}, {2, {100, 0, 0}}, {3, {100, 100, 0}}, {4, {0, 100, 0}}};
    // Sides of 100 and diagonals of 141.4 map onto themselves when the square is turned or
    // mirrored, so several full assignments tie and none may be chosen.
    std::vector<P3> points;
    for (const auto& t : square) points.push_back(mapPoint(kIdentifierTestPose, t.second));
    const std::map<int, int> none = {{1, -1}, {2, -1}, {3, -1}, {4, -1}};
    EXPECT_EQ(identify(makeBody(square), points, 1.0), none);

    // Two estimated targets within tolerance of one nominal target.
    const std::map<int, P3> body = {
        {1, {0, 0, 0}}, {2, {100, 0, 0}}, {3, {0, 160, 0}}, {4, {30, 40, 230}}};
    points.clear();
    for (const auto& t : body) points.push_back(mapPoint(kIdentifierTestPose, t.second));
    // A shift of 0.3 changes no distance by more than 0.3. At tolerance 1 the twin therefore
    // serves as target 2 just as well as the real point; at 0.1 it has to drop out.
    P3 twin = points[1];
    twin[0] += 0.3;
    points.push_back(twin);
    EXPECT_EQ(identify(makeBody(body), points, 1.0), none);
    EXPECT_EQ(identify(makeBody(body), points, 0.1),
              (std::map<int, int>{{1, 0}, {2, 1}, {3, 2}, {4, 3}}));
}

TEST(Identifier, AmbiguityCheckUnchangedByFarPointsBeyondSixtyFour)
{
    // Up to 64 points and beyond, the check searches in two ways: points far
    // from everything, which no assignment can take, change no answer.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> coord(0, 3);
    std::uniform_real_distribution<double> noise(-0.2, 0.2);
    int unambiguous = 0, ambiguous = 0;
    for (int scene = 0; scene < 200; ++scene) {
        const int n = 4 + scene % 4;
        std::vector<P3> nominal(n), points;
        std::vector<int> chosen(n, -1);
        for (auto& t : nominal)
            t = {40.0 * coord(random), 40.0 * coord(random), 40.0 * coord(random)};
        for (int i = 0; i < n; ++i) {
            if (random() % 5 == 0) continue;
            P3 p = mapPoint(kIdentifierTestPose, nominal[i]);
            for (double& c : p) c += noise(random);
            // The index is taken before push_back, while size still equals the position the point
            // is about to get.
            chosen[i] = static_cast<int>(points.size());
            points.push_back(p);
        }
        // Scenes with fewer than three matches are skipped, since the check is asked for at least
        // three. With n = 4, two hidden targets already exceed the limit of 1.
        if (std::count(chosen.begin(), chosen.end(), -1) > n - 3) continue;
        const bool near = Rb::isUnambiguousAssignment(nominal, points, chosen, 1.0, 3);
        std::vector<P3> far = points;
        // Fills up to 65 points. Neighbouring fillers are at least 1000 apart in x, while the
        // largest nominal distance is 207.8, so a filler fits neither another filler nor a real
        // point.
        for (int k = 0; far.size() <= 64; ++k)
            far.push_back({1e5 + 1e3 * k * k, -2e5 + 7e2 * k, 3e5 + 1e2 * k * k * k});
        EXPECT_EQ(Rb::isUnambiguousAssignment(nominal, far, chosen, 1.0, 3), near)
            << "scene " << scene;
        (near ? unambiguous : ambiguous)++;
    }
    EXPECT_GT(unambiguous, 20);
    EXPECT_GT(ambiguous, 20);
}
