/*
 * Checks how a rigid-body solution couples body target ids with indices into a list of estimated
 * 3D targets, and how filters, status items and the pose build on those couples. Most tests follow
 * the same path: build a body and a list, identify some targets, apply filters, set a pose, then
 * read the result. The order matters, because a target must be identified before a filter can be
 * applied, and a pose must exist before its RMS can be set or read. Refused calls are mostly
 * recognised by their message text, so rewording a message breaks these tests. The tests share
 * only the constant points in kFive.
 */
#include "bodies/bodypose/RBSolution.h"

#include <gtest/gtest.h>

#include "bodies/bodypose/tests/BodyPoseScenes.h"
#include "testing/TestSupport.h"

using namespace bptest;
using RbP::RBSolution;
using RbP::RBTarget;
using testsupport::raises;

namespace {

// Body target ids mapped to model points. The ids start at 1 while list indices start at 0, so the
// couples below mostly read {id, id - 1}.
const std::map<int, P3> kFive = {
    {1, {0, 0, 0}}, {2, {100, 0, 0}}, {3, {0, 80, 0}}, {4, {60, 60, 20}}, {5, {-40, 30, 10}}};

// Builds one valid estimated target per body point. The map iterates in id order, so id 3 lands at
// index 2. The first grey level is 100 + id, which lets a mean reveal which targets took part.
std::vector<TargetPtr> fiveTargets()
{
    std::vector<TargetPtr> out;
    for (const auto& t : kFive) out.push_back(makeTarget(t.second, true, 100 + t.first, 200));
    return out;
}

}  // namespace

// Without a body, even plain queries such as isPoseInitialized throw instead of returning false.
// Null pointers and out-of-range indices are refused with messages of their own.
TEST(RBSolutionTest, NewSolutionHasDefaultsAndNeedsARigidBody)
{
    RBSolution s;
    EXPECT_FALSE(s.getRB());
    EXPECT_EQ(s.getNbEstmTargets(), 0u);
    EXPECT_TRUE(s.getStatusItems().none());
    const std::string noRB = "rigid body was not initialized!";
    EXPECT_TRUE(raises([&] { s.isPoseInitialized(); }, noRB));
    EXPECT_TRUE(raises([&] { s.getRBTargets(); }, noRB));
    EXPECT_TRUE(raises([&] { s.updateStatusItems(); }, noRB));
    EXPECT_TRUE(raises([&] { s.getPose(); }, noRB));
    EXPECT_TRUE(raises([&] { s.setCorrespEstmTarget(1, 0); }, noRB));
    EXPECT_TRUE(raises([&] { s.setRB(BodyPtr()); }, "invalid rigid body"));
    EXPECT_TRUE(raises([&] { s.add3DTarget(TargetPtr()); }, "target 3D is not initialized"));
    EXPECT_TRUE(raises([&] { s.getEstmTarget(0); }, "invalid estm target idx"));
    double x, y, z;
    EXPECT_TRUE(raises([&] { s.getOpticalCenter(0, x, y, z); }, "invalid optical center index"));
    // The status set holds seven items, 0 to 6, so 7 is the first value out of range.
    EXPECT_TRUE(
        raises([&] { s.setStatusItem(RbP::RbStatusItem(7), true); }, "invalid rb status item"));
    EXPECT_TRUE(raises([&] { s.getStatusItem(RbP::RbStatusItem(7)); }, "invalid rb status item"));
    auto solved = makeSolution(makeBody(kFive), fiveTargets(), {{1, 0}, {2, 1}, {3, 2}});
    EXPECT_FALSE(solved->isPoseInitialized());
    // The RMS can be read only once a pose is set; it then reads -1 until a value is stored.
    solved->setPose(MatrixTH());
    EXPECT_EQ(solved->getBestFitRMS(), -1.0);
}

TEST(RBSolutionTest, SetRBMakesOneTargetPerIdAndKeepsTheRest)
{
    // The optical centers and the estimated target are added before the body on purpose: setRB
    // must not discard them.
    RBSolution s;
    EXPECT_EQ(s.addOpticalCenter(1, 2, 3), 0u);
    EXPECT_EQ(s.addOpticalCenter(4, 5, 6), 1u);
    double x, y, z;
    s.getOpticalCenter(1, x, y, z);
    // 4 + 5 + 6 = 15 shows that index 1 returns the second center; the first would give 6.
    EXPECT_EQ(x + y + z, 15.0);
    s.add3DTarget(makeTarget({0, 0, 0}));
    // The ids are given as 5, 1, 2, but getRBTargets must return them in ascending order.
    BodyPtr body = makeBody({{5, {0, 0, 0}}, {1, {1, 0, 0}}, {2, {0, 1, 0}}}, {2});
    s.setRB(body);
    const auto targets = s.getRBTargets();
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[0]->getRBTarget(), 1);
    EXPECT_EQ(targets[1]->getRBTarget(), 2);
    EXPECT_EQ(targets[2]->getRBTarget(), 5);
    EXPECT_EQ(s.getNbIdentifiedTargets(), 0u);
    EXPECT_EQ(s.getNbEstmTargets(), 1u);
    s.updateStatusItems();
    EXPECT_TRUE(s.getStatusItem(RbP::NotEnoughIdentifiedTargets));
    EXPECT_TRUE(s.getStatusItem(RbP::TargetToDetectNotIdentified));
    EXPECT_TRUE(raises([&] { s.getRBTarget(3); }, "invalid RB target idx"));
    EXPECT_TRUE(raises([&] { s.hasCorrespEstmTarget(3); },
                       "RBSolution::hasCorrespEstmTarget: invalid RB target id"));
    EXPECT_TRUE(raises([&] { s.getCorrespEstmTargetIdx(3); },
                       "RBSolution::getCorrespEstmTargetIdx: invalid target id"));
    EXPECT_TRUE(raises([&] { s.getCorrespEstmTargetIdx(1); }, "target not identified"));
    // Id 1 exists, but the list holds a single estimated target, so index 0 is the only one
    // accepted.
    EXPECT_TRUE(raises([&] { s.setCorrespEstmTarget(1, 1); }, "invalid estimated target idx!"));
}

TEST(RBSolutionTest, InvalidEstimatedTargetLeavesTheTargetAsItWas)
{
    std::vector<TargetPtr> t = fiveTargets();
    // This sixth target, at index 5, is invalid. Coupling to it does not throw: id 1 keeps index 0
    // and its rejection by F, and id 2 stays unidentified.
    t.push_back(makeTarget({1, 1, 1}, false));
    auto s = makeSolution(makeBody(kFive), t, {{1, 0}});
    s->getRBTarget(1)->applyFilter("F", false);
    s->setCorrespEstmTarget(1, 5);
    s->setCorrespEstmTarget(2, 5);
    EXPECT_EQ(s->getCorrespEstmTargetIdx(1), 0u);
    EXPECT_TRUE(s->getRBTarget(1)->isFilteredAfterIdentification().first);
    EXPECT_FALSE(s->hasCorrespEstmTarget(2));
    // A new identification forgets the applied filters but keeps the verdict.
    s->setCorrespEstmTarget(1, 3);
    EXPECT_TRUE(s->getRBTarget(1)->getAppliedFilters().empty());
    EXPECT_EQ(s->getRBTarget(1)->isFilteredAfterIdentification(),
              std::make_pair(true, std::string("F")));
    EXPECT_EQ(s->getCorrespEstmTarget(1), t[3]);
}

// Status items and pose computability over hand-built cases: body of five
// targets, minimum 3 unless told, targets to detect as listed.
TEST(RBSolutionTest, StatusItemsAndComputabilityTable)
{
    struct Case {
        const char* name;
        std::list<int> toDetect;
        unsigned int minTargets;
        std::map<int, unsigned int> couples;
        std::vector<int> filtered;
        std::vector<int> items;  // status items set
        bool computable;
        unsigned int count;  // count of the counting form
        bool poseKept;       // pose initialized after the update
    };
    // A pose survives the update exactly in the rows that expect no items. The count stops at the
    // first target to detect that is unusable: in "detect missing" ids 1, 3, 4 and 5 are usable,
    // yet the count is 1 because id 2 ends it. In "below minimum" three identified targets set no
    // item, although a minimum of 4 makes the pose not computable.
    const std::vector<Case> cases = {
        {"exactly three", {}, 3, {{1, 0}, {2, 1}, {3, 2}}, {}, {}, true, 3, true},
        {"two identified", {}, 3, {{1, 0}, {2, 1}}, {}, {0}, false, 2, false},
        {"three, one filtered", {}, 3, {{1, 0}, {2, 1}, {3, 2}}, {3}, {2}, false, 2, false},
        {"five, two filtered",
         {},
         3,
         {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}},
         {1, 5},
         {},
         true,
         3,
         true},
        {"detect missing", {2}, 3, {{1, 0}, {3, 2}, {4, 3}, {5, 4}}, {}, {1}, false, 1, false},
        {"detect filtered",
         {4},
         3,
         {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}},
         {4},
         {3},
         false,
         3,
         false},
        {"filtered not to detect",
         {4},
         3,
         {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}},
         {5},
         {},
         true,
         4,
         true},
        {"below minimum", {}, 4, {{1, 0}, {2, 1}, {3, 2}}, {}, {}, false, 3, true},
        {"no target", {1}, 3, {}, {}, {0, 1}, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = makeSolution(makeBody(kFive, c.toDetect, c.minTargets), fiveTargets(), c.couples);
        for (int id : c.filtered) s->getRBTarget(id)->applyFilter("F", false);
        s->setPose(MatrixTH(0.1, 0, 0, 1, 2, 3));
        s->setBestFitRMS(9.0);
        // Set by hand before the update, to show that the update leaves this item alone while the
        // pose is kept and clears it when the pose is dropped.
        s->setStatusItem(RbP::BestFitRMSTooHigh, true);
        s->updateStatusItems();
        std::bitset<7> expected;
        for (int i : c.items) expected.set(i);
        if (c.poseKept) expected.set(RbP::BestFitRMSTooHigh);
        EXPECT_EQ(s->getStatusItems(), expected);
        EXPECT_EQ(s->isPoseInitialized(), c.poseKept);
        EXPECT_EQ(s->isPoseComputable(), c.computable);
        // 99 matches no expected count, so a call that leaves the output unwritten is noticed,
        // even in the row that expects 0.
        unsigned int count = 99;
        EXPECT_EQ(s->isPoseComputable(count), c.computable);
        EXPECT_EQ(count, c.count);
        EXPECT_FALSE(s->isPoseAvailableAndValid());  // item 4 or no pose
    }
}

TEST(RBSolutionTest, StatusOfEstimatedTargetsAndPoseReaders)
{
    std::vector<TargetPtr> t = fiveTargets();
    t[1]->setStatus(ocip::Rejected3DQualityFilter, true);
    t[2]->setStatus(ocip::Rejected3DFilter, true);
    t[3]->setStatus(ocip::Rejected3DFilter, true);
    auto s = makeSolution(makeBody(kFive), t, {{1, 0}, {2, 1}, {3, 2}, {4, 3}});
    s->getRBTarget(4)->applyFilter("F", false);  // not usable: its status is not read
    s->updateStatusItems();
    // The leftmost character of a bitset string is the highest bit, so items 6 and 5 are expected
    // here. Both come from the rejection statuses put on the estimated targets above.
    EXPECT_EQ(s->getStatusItems(), std::bitset<7>("1100000"));
    EXPECT_FALSE(s->getRBTarget(3)->isInLimitPlans());
    EXPECT_TRUE(s->getRBTarget(1)->isInLimitPlans());

    EXPECT_TRUE(raises([&] { s->setBestFitRMS(1.0); }, "pose was not computed"));
    EXPECT_TRUE(raises([&] { s->getPose(); }, "pose was not computed"));
    const MatrixTH pose(0.1, 0.2, 0.3, 1, 2, 3);
    s->setPose(pose);
    s->setBestFitRMS(0.5);
    EXPECT_TRUE(s->getPose() == pose);
    // The two items set by the update above do not stop the pose from being valid, unlike
    // BestFitRMSTooHigh in the table test.
    EXPECT_TRUE(s->isPoseAvailableAndValid());
    s->resetPose();
    EXPECT_TRUE(raises([&] { s->getBestFitRMS(); }, "pose was not computed"));
    s->setPose(pose);
    // resetPose only hides the RMS: the 0.5 stored earlier is readable again once a new pose is
    // set.
    EXPECT_DOUBLE_EQ(s->getBestFitRMS(), 0.5);
    // Id 4 is already filtered, so this leaves two usable targets, ids 1 and 3, below the minimum
    // of three. getPose then refuses although a pose is stored.
    s->getRBTarget(2)->applyFilter("F", false);
    EXPECT_TRUE(raises([&] { s->getPose(); }, "unable to get pose on an invalid solution!"));
}

TEST(RBSolutionTest, MeanGreyLevelOverUsableTargets)
{
    auto s = makeSolution(makeBody(kFive), fiveTargets(), {{1, 0}, {2, 1}, {3, 2}, {4, 3}});
    s->getRBTarget(4)->applyFilter("F", false);
    // Nonzero starting values show that the outputs are overwritten and not added to: a sum begun
    // at 7 would give 313 / 3 = 104 instead of 102.
    unsigned int g0 = 7, g1 = 7;
    s->getRbMeanGreyLevel(g0, g1);
    EXPECT_EQ(g0, 102u);  // (101 + 102 + 103) / 3
    EXPECT_EQ(g1, 200u);
    s->getRBTarget(3)->applyFilter("F", false);
    EXPECT_TRUE(raises([&] { s->getRbMeanGreyLevel(g0, g1); }, "rb solution is not valid"));
    // A target without blobs is refused, not dereferenced.
    std::vector<TargetPtr> t = fiveTargets();
    t[0].reset(new ocip::Target3DHistory);
    // The target is marked valid so that it can be identified; the call must then fail on the
    // missing blobs, and leave g0 at 5.
    t[0]->setValid();
    auto bare = makeSolution(makeBody(kFive), t, {{1, 0}, {2, 1}, {3, 2}});
    g0 = 5;
    EXPECT_NE(testsupport::errorMessage([&] { bare->getRbMeanGreyLevel(g0, g1); }), "");
    EXPECT_EQ(g0, 5u);
}

// A copy has its own list of the same estimated targets; its targets read
// through that list, whatever later happens to the source.
TEST(RBSolutionTest, CopyOwnsItsTargetsAndItsList)
{
    std::vector<TargetPtr> t = fiveTargets();
    auto s = makeSolution(makeBody(kFive), t, {{1, 0}, {2, 1}, {3, 2}});
    s->getRBTarget(2)->applyFilter("F", false);
    s->setPose(MatrixTH(0, 0, 0.3, 5, 0, 0));
    RBSolution copy(*s);
    RBSolution assigned;
    assigned = *s;
    // The source list is emptied and refilled so that index 0 now means another target. A copy
    // still reading through the source list would return that one instead of t[0]. The rigid body,
    // in contrast, stays shared between source and copies.
    s->clear3DTargets();
    s->add3DTarget(makeTarget({9, 9, 9}));
    s->setCorrespEstmTarget(1, 0);
    for (RBSolution* c : {&copy, &assigned}) {
        EXPECT_EQ(c->getNbEstmTargets(), 5u);
        EXPECT_EQ(c->getRB(), s->getRB());
        EXPECT_EQ(c->getNbOpticalCenters(), 2u);
        EXPECT_EQ(c->getCorrespEstmTarget(1), t[0]);
        EXPECT_EQ(c->getRBTarget(1)->getTarget3D(), t[0]);
        EXPECT_NE(c->getRBTarget(1), s->getRBTarget(1));
        EXPECT_TRUE(c->getRBTarget(2)->isFilteredAfterIdentification().first);
        EXPECT_TRUE(c->isPoseInitialized());
    }
}

TEST(RBTargetTest, ConstructionRefusalsInOrder)
{
    BodyPtr body = makeBody(kFive);
    boost::shared_ptr<RbP::Target3DList> list(new RbP::Target3DList{makeTarget({0, 0, 0})});
    boost::shared_ptr<RbP::Target3DList> holed(new RbP::Target3DList{TargetPtr()});
    // Id 9 is wrong in all four constructions, and each one repairs one more argument. The
    // messages therefore prove the order of the checks: body, list, list entries, then id.
    EXPECT_TRUE(raises([&] { RBTarget(BodyPtr(), boost::shared_ptr<RbP::Target3DList>(), 9); },
                       "rigid body is not initialized"));
    EXPECT_TRUE(raises([&] { RBTarget(body, boost::shared_ptr<RbP::Target3DList>(), 9); },
                       "3D estimated targets collection is not initialized"));
    EXPECT_TRUE(raises([&] { RBTarget(body, holed, 9); },
                       "one of the estimated 3D targets is not initialized"));
    EXPECT_TRUE(raises([&] { RBTarget(body, list, 9); },
                       "no target found in rb with id passed as argument"));
    RBTarget target(body, list, 4);
    for (unsigned int cam : {0u, 1u}) {
        EXPECT_EQ(target.getError2D(cam), -1.0);
    }
    EXPECT_EQ(target.getError3D(), -1.0);
    EXPECT_TRUE(raises([&] { target.setTarget3DIdx(1); },
                       "target 3D idx passed as argument (1) is invalid (1 elements in 3D targets "
                       "collection)"));
    EXPECT_TRUE(raises([&] { target.getTarget3DIdx(); }, "target identification failed"));
    EXPECT_TRUE(raises([&] { target.applyFilter("F", true); },
                       "cannot apply a filter if target is not identified"));
    EXPECT_TRUE(raises([&] { target.getAppliedFilters(); }, "target is not identified"));
    EXPECT_TRUE(raises([&] { target.getAngle(1); }, "this target is not identified"));
    // The camera id is checked before the identification, so camera 2 gives this message on an
    // unidentified target too.
    EXPECT_TRUE(raises([&] { target.getAngle(2); }, "invalid camera id"));
    EXPECT_TRUE(raises([&] { target.setError2D(2, 0.0); }, "Invalid cam Id"));
    target.setTarget3DIdx(0);
    EXPECT_TRUE(raises([&] { target.getAngle(1); },
                       "orientation filter has not been applied to this target"));
    EXPECT_TRUE(raises([&] { target.getAngle(2); }, "invalid camera id"));
    target.applyFilter("RBSolOrientationFilter", true);
    // Applying the filter under this exact name is enough to make the angle readable. No angle was
    // stored, so it reads -1.
    EXPECT_EQ(target.getAngle(0), -1.0);
}

// The verdict names the first filter that rejected the target. A passes first, B rejects, and the
// later rejections by A and C do not replace B.
TEST(RBTargetTest, FilterVerdictsKeepTheFirstRejection)
{
    BodyPtr body = makeBody(kFive);
    boost::shared_ptr<RbP::Target3DList> list(new RbP::Target3DList{makeTarget({0, 0, 0})});
    RBTarget target(body, list, 2);
    target.setTarget3DIdx(0);
    target.applyFilter("A", true);
    target.applyFilter("B", false);
    target.applyFilter("A", false);
    target.applyFilter("C", false);
    EXPECT_EQ(target.isFilteredAfterIdentification(), std::make_pair(true, std::string("B")));
    EXPECT_FALSE(target.isOKForPoseComputation());
    EXPECT_EQ(target.getFilteringResult("A"), (std::vector<bool>{true, false}));
    EXPECT_TRUE(target.isFilterApplied("C"));
    EXPECT_FALSE(target.isFilterApplied("D"));
    // Each application counts, not each name: A, B, A and C make four.
    EXPECT_EQ(target.getAppliedFilters().size(), 4u);
    EXPECT_TRUE(raises([&] { target.getFilteringResult("D"); },
                       "filter \"D\" has not been applied to the target"));
    // Copied before the source is reset, to show that the copy keeps its own verdict.
    RBTarget copy(target);
    target.setNotIdentified();
    EXPECT_FALSE(target.isIdentified());
    EXPECT_EQ(copy.isFilteredAfterIdentification().second, "B");
    target.setTarget3DIdx(0);
    // Going through setNotIdentified clears the verdict, whereas identifying an already identified
    // target again keeps it, as the InvalidEstimatedTarget test shows.
    EXPECT_EQ(target.isFilteredAfterIdentification(), std::make_pair(false, std::string()));
}
