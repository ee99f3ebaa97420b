/*
 * Runs the modifiers that judge and pose rigid body solutions, singly and as a chain. A solution
 * joins a body, estimated targets and the couples between them; placed and identity build it so
 * that the k-th target in id order belongs to estimated target k. Modifiers leave their work in
 * the shared solution as verdicts per target, stored under the class name, as status items, or as
 * a pose, and later modifiers read it from there. Expected values come from closed formulas or
 * from an exhaustive search. Many tests also check what a refused call has left untouched.
 */
#include "bodies/bodypose/RBSolModifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "bodies/bodypose/PoseComputer.h"
#include "bodies/bodypose/tests/BodyPoseScenes.h"
#include "testing/TestSupport.h"

using namespace bptest;
using namespace RbP;
using testsupport::raises;

namespace {

using Solution = boost::shared_ptr<RBSolution>;

// The six targets lie in the plane z = 0, so under an unrotated pose they share one depth. Ids
// start at 1 and list positions at 0, so target 3 is entry 2.
const std::map<int, P3> kSix = {{1, {0, 0, 0}},   {2, {120, 0, 0}},  {3, {0, 90, 0}},
                                {4, {70, 60, 0}}, {5, {-50, 40, 0}}, {6, {30, -70, 0}}};

// Estimated targets at the nominal positions moved by `pose`.
std::vector<TargetPtr> placed(const std::map<int, P3>& body, const MatrixTH& pose)
{
    // The output follows id order, which identity relies on when it numbers the couples.
    std::vector<TargetPtr> out;
    for (const auto& t : body) {
        P3 p;
        for (int r = 0; r < 3; ++r)
            p[r] = pose.at(r, 0) * t.second[0] + pose.at(r, 1) * t.second[1] +
                   pose.at(r, 2) * t.second[2] + pose.at(r, 3);
        out.push_back(makeTarget(p));
    }
    return out;
}

// Identifies target k (k-th in id order) with estimated target k.
std::map<int, unsigned int> identity(const std::map<int, P3>& body)
{
    std::map<int, unsigned int> c;
    unsigned int i = 0;
    for (const auto& t : body) c[t.first] = i++;
    return c;
}

// (verdicts of `filter` per target id): absent when never applied.
std::map<int, bool> verdicts(const RBSolution& s, const std::string& filter)
{
    // A filter can be applied to a target more than once; the last verdict counts. A missing id
    // means no verdict, which differs from false.
    std::map<int, bool> out;
    for (const auto& t : s.getRBTargets())
        if (t->isIdentified() && t->isFilterApplied(filter))
            out[t->getRBTarget()] = t->getFilteringResult(filter).back();
    return out;
}

// Looks at verdicts of any filter, but not at status items, so those need a check of their own.
bool anyVerdict(const RBSolution& s)
{
    for (const auto& t : s.getRBTargets())
        if (t->isIdentified() && !t->getAppliedFilters().empty()) return true;
    return false;
}

}  // namespace

TEST(RBSolModifierTest, ListSettersRefuseEmptyPointersAndKeepTheList)
{
    auto s = makeSolution(makeBody(kSix), placed(kSix, MatrixTH()), identity(kSix));
    RBSolDistanceFilter filter;
    RBSolModifiers chain;
    filter.setRBSolution(s);
    chain.setRBSolution(s);
    const std::string msg = "invalid solution (not initialized)";
    EXPECT_TRUE(raises([&] { filter.setRBSolution(Solution()); }, msg));
    // The valid solution in front of the empty one is not taken over either: a list is accepted
    // whole or not at all.
    EXPECT_TRUE(raises([&] { filter.setRBSolutions({s, Solution()}); }, msg));
    EXPECT_TRUE(raises([&] { chain.setRBSolutions({Solution()}); }, msg));
    EXPECT_TRUE(raises([&] { chain.pushModifier(boost::shared_ptr<RBSolModifier>()); },
                       "pushModifier: invalid modifier (not initialized)"));
    EXPECT_EQ(filter.getRBSolutions(), RBSolutionList{s});
    EXPECT_EQ(chain.getRBSolutions(), RBSolutionList{s});
    EXPECT_TRUE(
        raises([&] { filter.setThreshold(0.0); }, "invalid distance threshold (must be > .0)"));
    // NaN has to be refused along with zero. It is neither above nor below the limit, so the
    // condition must ask whether the value is greater than zero.
    EXPECT_TRUE(raises([&] { filter.setThreshold(std::nan("")); },
                       "invalid distance threshold (must be > .0)"));
    EXPECT_EQ(filter.getThreshold(), 0.5);
    // These names are also the keys under which verdicts are stored and looked up.
    EXPECT_EQ(RBSolModifier::getClassName(), "RBSolModifier");
    EXPECT_EQ(RBSolRedundancyCleaner::getClassName(), "RBSolRedundancyCleaner");
    EXPECT_EQ(RBSolPoseComputer::getClassName(), "RBSolPoseComputer");
    EXPECT_EQ(RBSolBestFitRMSFilter::getClassName(), "RBSolBestFitRMSFilter");
    EXPECT_EQ(RBSolDotProductFilter::getClassName(), "RBSolDotProductFilter");
}

TEST(RBSolModifierTest, EmptyListsAndMissingRigidBodiesAreRefusedFirst)
{
    // The order matters below: entries 0 to 3 check the whole list before they start, and entry 4,
    // the dot-product filter, does not.
    std::vector<boost::shared_ptr<RBSolModifier>> modifiers = {
        boost::shared_ptr<RBSolModifier>(new RBSolBadQualityTgtsFilter),
        boost::shared_ptr<RBSolModifier>(new RBSolBestFitRMSFilter),
        boost::shared_ptr<RBSolModifier>(new RBSolDistanceFilter),
        boost::shared_ptr<RBSolModifier>(new RBSolRedundancyCleaner),
        boost::shared_ptr<RBSolModifier>(new RBSolDotProductFilter),
        boost::shared_ptr<RBSolModifier>(new RBSolOrientationFilter)};
    for (const auto& m : modifiers)
        EXPECT_TRUE(raises([&] { m->update(); }, "rb solutions collection is empty"));
    RBSolPoseComputer poser;
    EXPECT_TRUE(raises([&] { poser.update(); }, "no rb solution in input!"));

    // A solution without a rigid body after a good one: the checking
    // modifiers leave the good one untouched.
    auto good = makeSolution(makeBody(kSix), placed(kSix, MatrixTH()), identity(kSix));
    Solution bare(new RBSolution);
    // The good solution comes first, so a modifier that checked bodies one at a time would already
    // have worked on it before reaching the bare one.
    for (std::size_t i = 0; i < 4; ++i) {
        modifiers[i]->setRBSolutions({good, bare});
        EXPECT_TRUE(raises([&] { modifiers[i]->update(); }, "rigid body was not initialized!"));
    }
    EXPECT_FALSE(anyVerdict(*good));
    RBSolModifiers chain;
    // This filter still holds a list from the loop above, yet the chain refuses to run: what
    // counts is the chain's own list.
    chain.pushModifier(modifiers[2]);
    EXPECT_TRUE(raises([&] { chain.update(); }, "rb solutions collection is empty"));
    chain.setRBSolutions({good, bare});
    EXPECT_TRUE(raises([&] { chain.update(); }, "rigid body was not initialized!"));
    EXPECT_FALSE(anyVerdict(*good));
    // The dot-product filter checks inside each step: the good one is done.
    good->setPose(MatrixTH());
    modifiers[4]->setRBSolutions({good, bare});
    EXPECT_TRUE(raises([&] { modifiers[4]->update(); }, "rigid body was not initialized!"));
    poser.setRBSolution(good);
    EXPECT_TRUE(raises([&] { poser.update(); }, "no pose computer defined!"));
}

// Tolerance of the default bad-quality filter at a depth: the displaced
// target's leave-one-out residual is its displacement exactly.
TEST(RBSolBadQualityTgtsFilterTest, ToleranceGrowsLinearlyWithDepth)
{
    struct Case {
        double z, tolerance;
    };
    // The tolerance is a straight line through (1800, 0.25) and (3800, 0.55), a slope of 0.00015
    // per unit of depth. At 2800 it gives 0.25 + 0.15 = 0.4, and it continues past the far end:
    // 0.85 at 5800.
    for (const Case& c : {Case{1800, 0.25}, Case{2800, 0.4}, Case{3800, 0.55}, Case{5800, 0.85}}) {
        // Each depth is tried 0.005 below and above its tolerance, so a small error in the line
        // changes a verdict.
        for (double delta : {c.tolerance - 0.005, c.tolerance + 0.005}) {
            SCOPED_TRACE(c.z + delta);
            std::vector<TargetPtr> t = placed(kSix, MatrixTH(0, 0, 0, 10, 20, c.z));  // depth z
            // Entry 2 is target 3. The shift is along x, so its depth, and with it the tolerance,
            // stays the same.
            t[2]->x() += delta;
            auto s = makeSolution(makeBody(kSix), t, identity(kSix));
            RBSolBadQualityTgtsFilter filter;
            filter.setRBSolution(s);
            filter.update();
            const auto v = verdicts(*s, RBSolBadQualityTgtsFilter::getClassName());
            // The other five targets also get a verdict, but its value is not checked, because the
            // displaced target influences their residuals.
            ASSERT_EQ(v.size(), 6u);
            EXPECT_EQ(v.at(3), delta < c.tolerance);
        }
    }
    // Below 133.3 the tolerance is negative: even exact targets fail.
    auto s =
        makeSolution(makeBody(kSix), placed(kSix, MatrixTH(0, 0, 0, 0, 0, 100)), identity(kSix));
    // At depth 100 the line gives 0.25 - 1700 * 0.00015 = -0.005, and a residual cannot be
    // negative.
    RBSolBadQualityTgtsFilter filter;
    filter.setRBSolution(s);
    filter.update();
    for (const auto& v : verdicts(*s, RBSolBadQualityTgtsFilter::getClassName()))
        EXPECT_FALSE(v.second);
    EXPECT_TRUE(s->getStatusItem(NotEnoughTargetsForPose));  // statuses were recomputed
}

TEST(RBSolBadQualityTgtsFilterTest, ThreeCandidatesAreLeftAloneAndThresholdsChecked)
{
    auto s =
        makeSolution(makeBody(kSix), placed(kSix, MatrixTH()), {{1, 0}, {2, 1}, {3, 2}, {4, 3}});
    // Four targets are identified, but a filtered one is no longer a candidate. That leaves three,
    // and leaving out another would give too few to fit a pose.
    s->getRBTarget(4)->applyFilter("F", false);
    RBSolBadQualityTgtsFilter filter;
    filter.setRBSolution(s);
    filter.update();
    EXPECT_TRUE(verdicts(*s, RBSolBadQualityTgtsFilter::getClassName()).empty());

    struct Case {
        double zNear, near, zFar, far;
        const char* message;
    };
    // Each row breaks one rule and keeps the others. Equality is refused for both the far
    // threshold and zFar, so the line always rises over a range that is not empty.
    const std::vector<Case> refused = {
        {1800, 0.0, 3800, 0.5, "invalid near threshold (must be > .0)"},
        {1800, std::nan(""), 3800, 0.5, "invalid near threshold (must be > .0)"},
        {1800, 0.3, 3800, 0.3, "invalid far threshold (must be > near threshold)"},
        {1800, 0.2, 1800, 0.5, "invalid zFar (must be > zNear"},
    };
    for (const Case& c : refused)
        EXPECT_TRUE(
            raises([&] { filter.setThresholds(c.zNear, c.near, c.zFar, c.far); }, c.message));
    // The defaults are all intact: the four values are checked together before any is stored.
    EXPECT_EQ(filter.thresholdNear(), 0.25);
    EXPECT_EQ(filter.thresholdFar(), 0.55);
    EXPECT_EQ(filter.zNear(), 1800.0);
    EXPECT_EQ(filter.zFar(), 3800.0);
    filter.setThresholds(1000, 0.1, 2000, 0.2);
    EXPECT_EQ(filter.zFar(), 2000.0);
    EXPECT_EQ(filter.thresholdNear(), 0.1);
}

TEST(RBSolBestFitRMSFilterTest, ItemFourFollowsTheThreshold)
{
    struct Case {
        double rms;
        bool tooHigh;
    };
    // 0.25 equals the threshold and is not too high. NaN is not too high either, because the
    // comparison with it is false.
    for (const Case& c :
         {Case{0.3, true}, Case{0.25, false}, Case{0.1, false}, Case{std::nan(""), false}}) {
        auto s = makeSolution(makeBody(kSix), placed(kSix, MatrixTH()), identity(kSix));
        // Starts from the opposite of the expected value, so a filter that writes nothing fails
        // the test.
        s->setStatusItem(BestFitRMSTooHigh, !c.tooHigh);
        s->setPose(MatrixTH());
        s->setBestFitRMS(c.rms);  // threshold 0.25
        RBSolBestFitRMSFilter filter;
        filter.setRBSolution(s);
        filter.update();
        EXPECT_EQ(s->getStatusItem(BestFitRMSTooHigh), c.tooHigh) << c.rms;
        EXPECT_FALSE(anyVerdict(*s));
    }
    auto noPose = makeSolution(makeBody(kSix), placed(kSix, MatrixTH()), identity(kSix));
    // Without a pose there is no fit to judge, and the item keeps whatever value it had.
    noPose->setStatusItem(BestFitRMSTooHigh, true);
    RBSolBestFitRMSFilter filter;
    filter.setRBSolution(noPose);
    filter.update();
    EXPECT_TRUE(noPose->getStatusItem(BestFitRMSTooHigh));
}

namespace {

// Brute-force expectation of the distance filter over candidate positions:
// the largest consistent subset, the lexicographically first of that size.
std::vector<bool> bruteForceKeep(const std::vector<P3>& nom, const std::vector<P3>& mea,
                                 double threshold, std::size_t minSize, bool& allFail)
{
    const std::size_t n = nom.size();
    auto dist = [](const P3& a, const P3& b) {
        return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                         (a[2] - b[2]) * (a[2] - b[2]));
    };
    // Also called with i equal to j. For ordinary points that is 0 against 0, but a NaN coordinate
    // makes it false, which shuts the point out of every group.
    auto ok = [&](std::size_t i, std::size_t j) {
        return std::fabs(dist(nom[i], nom[j]) - dist(mea[i], mea[j])) <= threshold;
    };
    std::vector<std::size_t> best;
    std::vector<std::size_t> bestOfThree;
    // Each mask is one non-empty subset of the candidates; eight candidates give 255 of them.
    for (unsigned mask = 1; mask < (1u << n); ++mask) {
        std::vector<std::size_t> set;
        for (std::size_t i = 0; i < n; ++i)
            if (mask & (1u << i)) set.push_back(i);
        bool consistent = true;
        for (std::size_t a : set)
            for (std::size_t b : set) consistent = consistent && ok(a, b);
        if (!consistent) continue;
        // Masks do not come in lexicographic order: {1, 2} is mask 6 and {0, 3} is mask 9,
        // although {0, 3} sorts first. Ties in size therefore need the explicit comparison.
        if (set.size() > best.size() || (set.size() == best.size() && set < best)) best = set;
        // Kept separately for the case in which four or more targets are asked for and no group is
        // that large.
        if (set.size() == 3 && (bestOfThree.empty() || set < bestOfThree)) bestOfThree = set;
    }
    allFail = false;
    std::vector<bool> keep(n, false);
    // A fully consistent set is taken even when it is smaller than minSize; otherwise the largest
    // group must reach minSize. Failing that, a group of three is accepted if more than three were
    // asked for. With minSize 4 and a largest group of 3, that group of three is kept.
    const std::vector<std::size_t>* chosen = nullptr;
    if (best.size() == n || best.size() >= minSize)
        chosen = &best;
    else if (minSize > 3 && !bestOfThree.empty())
        chosen = &bestOfThree;
    // No acceptable group, or no candidate at all, counts as total failure. The caller needs to
    // know, because the filter then also fails targets that were not candidates.
    if (!chosen || chosen->empty()) {
        allFail = true;
        return keep;
    }
    for (std::size_t i : *chosen) keep[i] = true;
    return keep;
}

}  // namespace

TEST(RBSolDistanceFilterTest, KeepsTheLargestConsistentGroupLikeABruteForceSearch)
{
    std::mt19937 random(47);
    std::uniform_real_distribution<double> coord(-100, 100), unit(0, 1), shift(-3, 3);
    int groupsOfThree = 0, allFailed = 0;
    for (int trial = 0; trial < 300; ++trial) {
        // Sizes cycle through 3 to 8. Targets to detect are set in every third trial, which falls
        // on sizes 3 and 6 and so asks for three or four of them.
        const int n = 3 + trial % 6;
        std::map<int, P3> body;
        for (int id = 1; id <= n; ++id) body[id] = {coord(random), coord(random), coord(random)};
        std::list<int> toDetect;
        if (trial % 3 == 0)
            for (int id = 1; id <= std::min(n, 4); ++id) toDetect.push_back(id);
        const MatrixTH pose(unit(random), unit(random), unit(random), 5, 5, 2000);
        std::vector<TargetPtr> t = placed(body, pose);
        // About a third of the points are shifted by up to 3 along x. Small shifts can stay within
        // the 0.5 limit, so borderline groups occur too.
        for (auto& target : t)
            if (unit(random) < 0.3) target->x() += shift(random);
        // A pre-filtered target is no candidate and is left alone.
        const bool preFiltered = n >= 5 && trial % 2 == 0;
        auto s = makeSolution(makeBody(body, toDetect), t, identity(body));
        if (preFiltered) s->getRBTarget(n)->applyFilter("F", false);

        // The search sees the candidates alone. The pre-filtered target has the highest id, so
        // leaving it out keeps position i equal to id i + 1.
        std::vector<P3> nom, mea;
        for (int id = 1; id <= n - (preFiltered ? 1 : 0); ++id) {
            nom.push_back(body[id]);
            const TargetPtr& m = t[id - 1];
            mea.push_back({m->x(), m->y(), m->z()});
        }
        bool allFail = false;
        const std::vector<bool> keep =
            bruteForceKeep(nom, mea, 0.5, std::max<std::size_t>(3, toDetect.size()), allFail);
        RBSolDistanceFilter filter;
        filter.setRBSolution(s);
        filter.update();
        const auto v = verdicts(*s, RBSolDistanceFilter::getClassName());
        SCOPED_TRACE(trial);
        for (std::size_t i = 0; i < nom.size(); ++i) {
            ASSERT_EQ(v.count(static_cast<int>(i) + 1), 1u);
            EXPECT_EQ(v.at(static_cast<int>(i) + 1), keep[i]);
        }
        if (preFiltered) {
            // Failed again only when every identified target fails.
            EXPECT_EQ(v.count(n), allFail ? 1u : 0u);
            // One entry is the earlier filter "F"; a second one appears when total failure has
            // added the distance filter's own verdict.
            EXPECT_EQ(s->getRBTarget(n)->getAppliedFilters().size(), allFail ? 2u : 1u);
        }
        allFailed += allFail;
        // Counts the trials that asked for four targets and ended with three, which can only come
        // from the group-of-three fallback.
        groupsOfThree +=
            !allFail && toDetect.size() == 4 && std::count(keep.begin(), keep.end(), true) == 3;
    }
    // The random cases reached the fallbacks.
    EXPECT_GT(allFailed, 0);
    EXPECT_GT(groupsOfThree, 0);
}

TEST(RBSolDistanceFilterTest, OneFarTargetFailsWhereverItIs)
{
    for (int far = 1; far <= 6; ++far) {
        std::vector<TargetPtr> t = placed(kSix, MatrixTH(0.2, 0.1, 0.3, 0, 0, 2500));
        // A shift of 50 is a hundred times the limit of 0.5. Trying each position shows that the
        // group does not have to contain the first target.
        t[far - 1]->z() += 50.0;
        auto s = makeSolution(makeBody(kSix), t, identity(kSix));
        RBSolDistanceFilter filter;
        filter.setRBSolution(s);
        filter.update();
        const auto v = verdicts(*s, RBSolDistanceFilter::getClassName());
        for (int id = 1; id <= 6; ++id) EXPECT_EQ(v.at(id), id != far) << far;
    }
    // A NaN coordinate is incompatible even with itself.
    std::vector<TargetPtr> t = placed(kSix, MatrixTH());
    // Entry 3 is target 4. The other five still form a group, so the pose remains computable.
    t[3]->y() = std::nan("");
    auto s = makeSolution(makeBody(kSix), t, identity(kSix));
    RBSolDistanceFilter filter;
    filter.setRBSolution(s);
    filter.update();
    EXPECT_FALSE(verdicts(*s, RBSolDistanceFilter::getClassName()).at(4));
    EXPECT_TRUE(s->isPoseComputable());
}

namespace {

// Body facing +z of six targets with normals, seen by the two cameras of the
// scenes at (+-300, 0, 1500); the pose is set from the truth.
Solution facingSolution(const std::map<int, P3>& normals, double angle, const MatrixTH& pose)
{
    BodyPtr body(new Rb::Stiffset("facing"));
    // Targets without a normal are inserted by position alone, and the facing filters give them no
    // verdict. An angle of 0 stands for a normal without an angle limit, which uses a different
    // insertTarget call.
    for (const auto& t : kSix) {
        const auto n = normals.find(t.first);
        if (n == normals.end())
            body->insertTarget(t.first, t.second[0], t.second[1], t.second[2]);
        else if (angle > 0)
            body->insertTarget(t.first, t.second[0], t.second[1], t.second[2], n->second[0],
                               n->second[1], n->second[2], angle);
        else
            body->insertTarget(t.first, t.second[0], t.second[1], t.second[2], n->second[0],
                               n->second[1], n->second[2]);
    }
    auto s = makeSolution(body, placed(kSix, pose), identity(kSix));
    s->setPose(pose);
    return s;
}

}  // namespace

TEST(RBSolDotProductFilterTest, ZeroProductFailsNegativePasses)
{
    // Identity pose; target 1 at the origin, the cameras at (+-300, 0, 1500).
    const std::map<int, P3> normals = {{1, {0, 1, 0}},      // product exactly 0: fails
                                       {2, {0, 0, 1}},      // faces both cameras
                                       {3, {0, 0, -1}},     // faces away
                                       {4, {-1, 0, 0.1}}};  // faces camera 0 only
    // With the view vector running from camera to target, a facing target has a negative product.
    // Target 4 at (70, 60, 0) gives -370 - 150 = -520 for camera 0 and 230 - 150 = 80 for camera
    // 1, so one camera that does not see the front is enough to fail it.
    auto s = facingSolution(normals, 0, MatrixTH());
    s->getRBTarget(2)->applyFilter("F", false);  // filtered targets are tested too
    RBSolDotProductFilter filter;
    filter.setRBSolution(s);
    filter.update();
    const auto v = verdicts(*s, RBSolDotProductFilter::getClassName());
    // Targets 5 and 6 have no normal and are absent from the map rather than passed.
    EXPECT_EQ(v, (std::map<int, bool>{{1, false}, {2, true}, {3, false}, {4, false}}));
    // Rotated pose: the rotated normals are used.
    const double flip[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};  // pi about x
    // Half a turn about x changes the normal (0, 0, -1) into (0, 0, 1). Used unrotated, it would
    // face away and fail.
    auto turned = facingSolution({{2, {0, 0, -1}}}, 0, MatrixTH(flip));
    filter.setRBSolution(turned);
    filter.update();
    EXPECT_TRUE(verdicts(*turned, RBSolDotProductFilter::getClassName()).at(2));
}

TEST(RBSolOrientationFilterTest, AnglesMatchTheClosedForm)
{
    const MatrixTH pose(0.3, -0.2, 0.5, 20, -10, 300);
    const std::map<int, P3> normals = {
        {1, {0, 0, 1}}, {2, {0.3, 0.1, 1}}, {3, {-0.5, 0.2, 1}}, {4, {0.1, -0.6, 1}}};
    auto s = facingSolution(normals, 0, pose);  // no target angle: every target passes
    RBSolOrientationFilter filter;
    filter.setRBSolution(s);
    filter.update();
    const MatrixR rot = pose.getMatrixRot();
    // The same optical centres as in the scene helper; the expected angles hold for these
    // positions only.
    const double cams[2][3] = {{-300, 0, 1500}, {300, 0, 1500}};
    for (const auto& n : normals) {
        const auto target = s->getRBTarget(n.first);
        EXPECT_TRUE(target->getFilteringResult(RBSolOrientationFilter::getClassName()).back());
        const TargetPtr m = s->getCorrespEstmTarget(n.first);
        for (int c = 0; c < 2; ++c) {
            // rn is the normal turned by the pose without its translation, and w points from the
            // measured target to the camera.
            double rn[3], w[3];
            for (int r = 0; r < 3; ++r)
                rn[r] = rot.at(r, 0) * n.second[0] + rot.at(r, 1) * n.second[1] +
                        rot.at(r, 2) * n.second[2];
            w[0] = cams[c][0] - m->x();
            w[1] = cams[c][1] - m->y();
            w[2] = cams[c][2] - m->z();
            const double cross[3] = {rn[1] * w[2] - rn[2] * w[1], rn[2] * w[0] - rn[0] * w[2],
                                     rn[0] * w[1] - rn[1] * w[0]};
            // The lengths of both vectors cancel between the cross and the dot product, so normals
            // such as (0.3, 0.1, 1) need no scaling. atan2 also stays accurate near 0 degrees,
            // where an arc cosine would not.
            const double expected = std::atan2(std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] +
                                                         cross[2] * cross[2]),
                                               rn[0] * w[0] + rn[1] * w[1] + rn[2] * w[2]) *
                                    180.0 / M_PI;
            EXPECT_NEAR(target->getAngle(c), expected, 1e-9) << n.first << " cam " << c;
        }
    }
    // Target 5 has no normal, so there is no angle to judge and no verdict.
    EXPECT_FALSE(s->getRBTarget(5)->isFilterApplied(RBSolOrientationFilter::getClassName()));
}

TEST(RBSolOrientationFilterTest, HalfTheTargetAngleIsTheLimit)
{
    // Target 1 at the origin with normal +z: 11.31 degrees to either camera.
    const double toCamera = std::atan2(300.0, 1500.0) * 180.0 / M_PI;
    // The target angle is a full cone, so 22.62 degrees allow 11.31 to either side. The two cases
    // miss that limit by half a millionth of a degree each way.
    for (double angle : {2 * toCamera + 1e-6, 2 * toCamera - 1e-6}) {
        auto s = facingSolution({{1, {0, 0, 1}}}, angle, MatrixTH());
        RBSolOrientationFilter filter;
        filter.setRBSolution(s);
        filter.update();
        const auto target = s->getRBTarget(1);
        const bool passed = angle > 2 * toCamera;
        EXPECT_EQ(target->getFilteringResult(RBSolOrientationFilter::getClassName()).back(),
                  passed);
        EXPECT_NEAR(target->getAngle(0), toCamera, 1e-9);
        // A failing camera 0 stops the examination: camera 1 keeps -1.
        EXPECT_EQ(target->getAngle(1) == -1.0, !passed);
        // A failed target does not withdraw the pose, which is left for later modifiers to judge.
        EXPECT_EQ(s->isPoseInitialized(), true);
    }
    // A third optical centre is refused by the target.
    auto s = facingSolution({{1, {0, 0, 1}}}, 0, MatrixTH());
    // Two centres are already present from the scene, so this one gets camera index 2, beyond the
    // two angles a target can hold.
    s->addOpticalCenter(0, 300, 1500);
    RBSolOrientationFilter filter;
    filter.setRBSolution(s);
    EXPECT_TRUE(raises([&] { filter.update(); }, "invalid camera id"));
}

// A pose that is initialized but no longer computable is left alone by both
// facing filters instead of aborting the chain.
TEST(RBSolFacingFiltersTest, StalePoseIsLeftAlone)
{
    // Both normals face away from the cameras, so either filter would fail these targets if it
    // ran.
    auto s = facingSolution({{1, {0, 0, -1}}, {2, {0, 0, -1}}}, 0, MatrixTH());
    // Filtering four of six leaves two usable targets, one short of a pose, while the pose that
    // was set earlier is still stored. The two assertions below make sure of this mixed state.
    for (int id : {3, 4, 5, 6}) s->getRBTarget(id)->applyFilter("F", false);
    ASSERT_TRUE(s->isPoseInitialized());
    ASSERT_FALSE(s->isPoseComputable());
    RBSolDotProductFilter dot;
    RBSolOrientationFilter orientation;
    // The pointers refer to the local filters and do not own them.
    for (RBSolModifier* m : std::vector<RBSolModifier*>{&dot, &orientation}) {
        m->setRBSolution(s);
        EXPECT_NO_THROW(m->update());
    }
    EXPECT_FALSE(s->getRBTarget(1)->isFilterApplied(RBSolDotProductFilter::getClassName()));
    EXPECT_FALSE(s->getRBTarget(1)->isFilterApplied(RBSolOrientationFilter::getClassName()));
    // Without a pose, nothing either.
    auto noPose = facingSolution({{1, {0, 0, -1}}}, 0, MatrixTH());
    // The targets are all usable here, so the missing pose is the sole reason for doing nothing.
    noPose->resetPose();
    dot.setRBSolution(noPose);
    dot.update();
    EXPECT_FALSE(anyVerdict(*noPose));
}

TEST(RBSolRedundancyCleanerTest, SharedEstimatedTargetFailsBothCouples)
{
    // Ten estimated targets shared by two solutions; both claim index 7.
    std::vector<TargetPtr> t;
    for (int i = 0; i < 10; ++i) t.push_back(makeTarget({i * 10.0, 0, 0}));
    // Couples map a target id to an index in the shared list. Target 4 of a and target 5 of b both
    // claim index 7; no other index is used twice.
    auto a = makeSolution(makeBody(kSix), t, {{1, 0}, {2, 1}, {3, 2}, {4, 7}});
    auto b = makeSolution(makeBody(kSix), t, {{1, 3}, {2, 4}, {3, 5}, {5, 7}, {6, 8}});
    a->getRBTarget(1)->applyFilter("F", false);  // filtered targets take part
    // Set to a wrong value on purpose: four targets are identified, so the cleaner has to
    // recompute the item to false.
    a->setStatusItem(NotEnoughIdentifiedTargets, true);
    RBSolRedundancyCleaner cleaner;
    cleaner.setRBSolutions({a, b});
    cleaner.update();
    const std::string name = RBSolRedundancyCleaner::getClassName();
    // Target 1 gets a passing verdict although "F" had already failed it, so a verdict of this
    // filter alone does not make a target usable.
    EXPECT_EQ(verdicts(*a, name),
              (std::map<int, bool>{{1, true}, {2, true}, {3, true}, {4, false}}));
    EXPECT_EQ(verdicts(*b, name),
              (std::map<int, bool>{{1, true}, {2, true}, {3, true}, {5, false}, {6, true}}));
    EXPECT_FALSE(a->getStatusItem(NotEnoughIdentifiedTargets));
    // Target 1 is out through "F" and target 4 through the clash, leaving targets 2 and 3.
    EXPECT_TRUE(a->getStatusItem(NotEnoughTargetsForPose));  // 2 usable left

    // One solution: nothing at all.
    auto alone = makeSolution(makeBody(kSix), t, {{1, 0}, {2, 0}});
    // Both targets claim index 0, but the cleaner compares solutions with each other, not the
    // couples within one.
    cleaner.setRBSolution(alone);
    cleaner.update();
    EXPECT_FALSE(anyVerdict(*alone));
    // The same body twice fails every target.
    auto twin = makeSolution(makeBody(kSix), t, {{1, 0}, {2, 1}, {3, 2}});
    // Each index is claimed once by either solution, so no couple can be preferred and all of them
    // fail.
    auto twin2 = makeSolution(makeBody(kSix), t, {{1, 0}, {2, 1}, {3, 2}});
    cleaner.setRBSolutions({twin, twin2});
    cleaner.update();
    EXPECT_EQ(verdicts(*twin2, name), (std::map<int, bool>{{1, false}, {2, false}, {3, false}}));
    // An index not below the first solution's count is refused before any verdict.
    std::vector<TargetPtr> few(t.begin(), t.begin() + 5);
    // The first solution has five estimated targets, so index 8 of the second lies outside the
    // range its count sets. The refusal comes before any verdict, and both solutions stay
    // unmarked.
    auto first = makeSolution(makeBody(kSix), few, {{1, 0}, {2, 1}});
    auto second = makeSolution(makeBody(kSix), t, {{1, 0}, {2, 8}});
    cleaner.setRBSolutions({first, second});
    EXPECT_NE(testsupport::errorMessage([&] { cleaner.update(); }), "");
    EXPECT_FALSE(anyVerdict(*first));
    EXPECT_FALSE(anyVerdict(*second));
}

TEST(RBSolPoseComputerTest, StoresPoseAndRMSAndPassesUsableTargets)
{
    const MatrixTH truth(0.2, 0.4, -0.3, 10, 20, 2000);
    auto s = makeSolution(makeBody(kSix), placed(kSix, truth), identity(kSix));
    // A shift of 30 on a used target would spoil the pose far beyond the 1e-9 allowed below, so
    // the result shows that the filtered target stayed out.
    s->getRBTarget(6)->applyFilter("F", false);
    s->getCorrespEstmTarget(6)->x() += 30.0;  // filtered: not used
    boost::shared_ptr<PoseComputer> computer(new SimplePoseComputer);
    RBSolPoseComputer poser;
    poser.setPoseComputer(computer);
    EXPECT_EQ(poser.getPoseComputer(), computer);
    // A copy refers to the same computer, not to a computer of its own.
    RBSolPoseComputer copy(poser);
    EXPECT_EQ(copy.getPoseComputer(), computer);
    poser.setRBSolution(s);
    poser.update();
    ASSERT_TRUE(s->isPoseInitialized());
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(s->getPose().at(r, c), truth.at(r, c), 1e-9);
    EXPECT_LT(s->getBestFitRMS(), 1e-9);
    // Five targets took part in the fit and get a verdict. The filtered one gets none, rather than
    // a failing one.
    EXPECT_EQ(verdicts(*s, RBSolPoseComputer::getClassName()).size(), 5u);
    EXPECT_EQ(computer->getRB(), s->getRB());

    // Not computable: the rigid body goes to the computer, nothing else changes.
    auto other = makeSolution(makeBody(kSix), placed(kSix, truth), {{1, 0}, {2, 1}});
    poser.setRBSolution(other);
    poser.update();
    // Two couples are too few for a pose. The computer has been switched to the new body all the
    // same, so its body cannot be taken as a sign of success.
    EXPECT_EQ(computer->getRB(), other->getRB());
    EXPECT_FALSE(other->isPoseInitialized());
    EXPECT_FALSE(anyVerdict(*other));
}

// The chain runs its modifiers in order on the shared solutions; an error
// stops it with the earlier modifiers' work kept.
TEST(RBSolModifiersTest, ChainRunsInOrderAndStopsAtAnError)
{
    const MatrixTH truth(0.1, 0.2, 0.3, 0, 0, 2000);
    std::vector<TargetPtr> t = placed(kSix, truth);
    auto s = makeSolution(makeBody(kSix), t, identity(kSix));
    // Kept under its own type because the pose computer has to be set on it before it goes into
    // the chain.
    boost::shared_ptr<RBSolPoseComputer> poser(new RBSolPoseComputer);
    poser->setPoseComputer(boost::shared_ptr<PoseComputer>(new SimplePoseComputer));
    RBSolModifiers chain;
    // The order is part of the test: the distance filter removes bad couples first, the pose is
    // then fitted to the rest, and the last filter needs that pose and its residual.
    chain.pushModifier(boost::shared_ptr<RBSolModifier>(new RBSolDistanceFilter));
    chain.pushModifier(poser);
    chain.pushModifier(boost::shared_ptr<RBSolModifier>(new RBSolBestFitRMSFilter));
    chain.setRBSolution(s);
    chain.update();
    const auto filters = s->getRBTarget(1)->getAppliedFilters();
    // Two entries for three modifiers: the RMS filter sets a status item and writes no verdict on
    // targets.
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].first, "RBSolDistanceFilter");
    EXPECT_EQ(filters[1].first, "RBSolPoseComputer");
    EXPECT_TRUE(s->isPoseAvailableAndValid());

    RBSolModifiers copy(chain);
    copy.clearModifiers();
    // An empty chain is no error, unlike an empty list of solutions.
    copy.update();  // no modifier: nothing happens
    EXPECT_EQ(s->getRBTarget(1)->getAppliedFilters().size(), 2u);

    chain.clearModifiers();
    chain.pushModifier(boost::shared_ptr<RBSolModifier>(new RBSolDistanceFilter));
    chain.pushModifier(boost::shared_ptr<RBSolModifier>(new RBSolPoseComputer));  // no computer
    chain.pushModifier(boost::shared_ptr<RBSolModifier>(new RBSolDistanceFilter));
    EXPECT_TRUE(raises([&] { chain.update(); }, "no pose computer defined!"));
    // Two entries from the first run and one from the distance filter ahead of the failing step. A
    // repeated filter adds a new entry, so a fourth would mean that the last modifier had run.
    EXPECT_EQ(s->getRBTarget(1)->getAppliedFilters().size(), 3u);
}

// Accurate pass over two bodies: one needs 4 targets and loses one to the
// distance filter; its stale pose is left alone and the other body still
// gets its pose.
TEST(RBSolModifiersTest, AccurateChainSurvivesABodyThatLosesItsPose)
{
    const MatrixTH truth(0.1, -0.1, 0.2, 0, 0, 2000);
    // The minimum is six, the size of the body, so losing a single target makes its pose
    // impossible to compute.
    BodyPtr strict = makeBody(kSix, {}, 6);
    std::map<int, P3> otherBody;
    // The second body is the same shape moved by 500 along x, far enough that the two sets of
    // points do not mix.
    for (const auto& p : kSix) otherBody[p.first] = {p.second[0] + 500, p.second[1], 0};
    BodyPtr easy = makeBody(otherBody);
    std::vector<TargetPtr> t = placed(kSix, truth);
    // The first body's points take indices 0 to 5 and the second's 6 to 11, which is why couplesB
    // starts at 6 for id 1.
    for (const auto& p : placed(otherBody, truth)) t.push_back(p);
    // Entry 2 is target 3 of the strict body. It is 20 out of place, against a distance limit of
    // 0.5.
    t[2]->z() += 20.0;
    auto a = makeSolution(strict, t, identity(kSix));
    std::map<int, unsigned int> couplesB;
    for (int id = 1; id <= 6; ++id) couplesB[id] = 5 + id;
    auto b = makeSolution(easy, t, couplesB);
    for (const auto& s : {a, b}) s->setPose(truth);  // poses of the rough pass

    boost::shared_ptr<RBSolPoseComputer> poser(new RBSolPoseComputer);
    poser->setPoseComputer(boost::shared_ptr<PoseComputer>(new SimplePoseComputer));
    RBSolModifiers chain;
    chain.pushModifier(boost::shared_ptr<RBSolModifier>(new RBSolDistanceFilter));
    chain.pushModifier(boost::shared_ptr<RBSolModifier>(new RBSolOrientationFilter));
    chain.pushModifier(poser);
    chain.pushModifier(boost::shared_ptr<RBSolModifier>(new RBSolBestFitRMSFilter));
    // The failing body comes first, so an exception on its stale pose would keep the second body
    // from getting its own.
    chain.setRBSolutions({a, b});
    EXPECT_NO_THROW(chain.update());
    // The old pose is still stored, but too few targets are left to support it, so it no longer
    // counts as valid.
    EXPECT_FALSE(a->isPoseAvailableAndValid());
    EXPECT_TRUE(b->isPoseAvailableAndValid());
}
