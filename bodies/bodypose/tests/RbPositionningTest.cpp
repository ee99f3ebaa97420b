/*
 * Tests the two-pass location of rigid bodies among estimated 3D targets: a rough pass identifies
 * body targets and fills a list of solutions, then an accurate pass computes poses on that same
 * list. Scenes are made by mapping body coordinates through a known pose and adding strays or
 * noise, so identifications and poses can be held against the truth. The usual order is
 * configuration, bodies, targets, rough pass, accurate pass. Refusals are matched on their
 * message, then followed by checks that the state did not move.
 */
#include "bodies/bodypose/RbPositionning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "bodies/bodypose/BodyPoseError.h"
#include "bodies/bodypose/PoseComputer.h"
#include "bodies/bodypose/RBSolModifiers.h"
#include "bodies/bodypose/RBSolution.h"
#include "bodies/bodypose/tests/BodyPoseScenes.h"
#include "testing/TestSupport.h"

using namespace bptest;
using RbP::RbPositionning;
using RbP::RBSolution;
using testsupport::raises;

namespace {

using Solutions = std::vector<boost::shared_ptr<RBSolution>>;

// Hands out the protected pointers themselves, so a test can compare them for identity and see
// whether two objects share one modifier or computer.
struct RbPositionningTestProbe : RbPositionning {
    boost::shared_ptr<RbP::RBSolPoseComputer> rough() const { return _pRoughPoseModifier; }
    boost::shared_ptr<RbP::PoseComputer> accurate() const { return _pAccuratePoseComputer; }
};

// A valid target whose blobs have their own ids "L<k>" and "R<k>".
TargetPtr target(const P3& p, int k)
{
    TargetPtr t(new ocip::Target3DHistory);
    t->x() = p[0];
    t->y() = p[1];
    t->z() = p[2];
    t->setValid();
    for (auto cam : {CamIdx0, CamIdx1}) {
        // Both blobs sit at the same image place for any target, so the images give nothing to
        // tell targets apart; the 3D point and the ids do.
        boost::shared_ptr<ocip::Blob2D> b(
            new ocip::Blob2D((cam == CamIdx0 ? "L" : "R") + std::to_string(k)));
        b->setRoughData(10, 10, 3, 3, 100);
        b->setValid();
        t->setBlob(cam, b, 0);
    }
    return t;
}

// The ten distances between these points all differ, the closest two being 100 (1-2) and about
// 106.8 (3-5). That gap is well above the default rough threshold of 2.0, so a distance points to
// one pair. Keep this true when changing a coordinate.
const std::map<int, P3> kA = {
    {1, {0, 0, 0}}, {2, {100, 0, 0}}, {3, {0, 160, 0}}, {4, {30, 40, 230}}, {5, {-70, 90, 40}}};
// The ids do not overlap those of kA: the tests below key their truth by target id alone, so a
// shared id would mix up the two bodies.
const std::map<int, P3> kB = {
    {11, {0, 0, 0}}, {12, {0, 0, 150}}, {13, {90, 0, 0}}, {14, {40, 120, 20}}};
const MatrixTH kRbPositionningTestPose(0.4, -0.3, 0.9, 100.0, -50.0, 1600.0);

RbPositionning configured()
{
    RbPositionning p;
    p.setAccuratePoseComputer(boost::shared_ptr<RbP::PoseComputer>(new RbP::BestFitPoseComputer));
    p.addCameraOpticalCenter(ocip::Dot3D(-300, 0, 0));
    p.addCameraOpticalCenter(ocip::Dot3D(300, 0, 0));
    return p;
}

}  // namespace

TEST(RbPositionning, SettersRefuseAndKeepTheOldValue)
{
    RbPositionning p;
    EXPECT_DOUBLE_EQ(p.getRoughDistThreshold(), 2.0);
    EXPECT_DOUBLE_EQ(p.getAccurateDistThreshold(), 0.5);
    // NaN needs its own case: it is neither above nor below 0, so a check written as "value <= 0"
    // would let it through, while "not greater than 0" refuses it.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(raises<Error>([&] { p.setRoughDistThreshold(bad); },
                                  "rough distance threshold is not greater than 0"));
        EXPECT_TRUE(raises<Error>([&] { p.setAccurateDistThreshold(bad); },
                                  "accurate distance threshold is not greater than 0"));
    }
    EXPECT_DOUBLE_EQ(p.getRoughDistThreshold(), 2.0);
    EXPECT_DOUBLE_EQ(p.getAccurateDistThreshold(), 0.5);
    p.setRoughDistThreshold(1e-9);
    EXPECT_DOUBLE_EQ(p.getRoughDistThreshold(), 1e-9);

    EXPECT_TRUE(raises<Error>([&] { p.setAccuratePoseComputer({}); }, "pose computer not initialized"));
    EXPECT_TRUE(raises<Error>([&] { p.addRb({}); }, "invalid rigid body"));
    // The same shape added twice is kept twice: the returned value is the index of the new body,
    // not that of an equal one.
    EXPECT_EQ(p.addRb(makeBody(kA)), 0u);
    EXPECT_EQ(p.addRb(makeBody(kA)), 1u);
    EXPECT_EQ(p.getRbCount(), 2u);
    EXPECT_TRUE(raises<Error>([&] { p.getRb(2); }, "invalid RB index"));
    p.clearRbs();
    EXPECT_EQ(p.getRbCount(), 0u);
    p.addCameraOpticalCenter(ocip::Dot3D(1, 2, 3));
    EXPECT_DOUBLE_EQ(p.getCameraOpticalCenter(0).z(), 3.0);
    EXPECT_TRUE(raises<Error>([&] { p.getCameraOpticalCenter(1); }, "invalid camera index"));
    p.clearCameraOpticalCenters();
    EXPECT_EQ(p.getCamerasCount(), 0u);
    p.addEstm3DTarget(target({0, 0, 0}, 0));
    EXPECT_EQ(p.getEstm3DTargetsCount(), 1u);
    EXPECT_TRUE(raises<Error>([&] { p.getEstm3DTarget(1); }, "invalid estm3DTarget idx"));
    p.clearEstm3DTargets();
    EXPECT_EQ(p.getEstm3DTargetsCount(), 0u);
}

TEST(RbPositionning, PassesRefuseBeforeAnyChange)
{
    RbPositionning p = configured();
    Solutions solutions(1, boost::shared_ptr<RBSolution>(new RBSolution));
    EXPECT_TRUE(raises<BodyPoseError>([&] { p.roughProcess(solutions); }, "no rigid body defined"));
    p.addRb(makeBody(kA));
    p.addEstm3DTarget(target({0, 0, 0}, 0));
    p.addEstm3DTarget(target({100, 0, 0}, 1));
    // Two targets are one short of the minimum of three, and both passes refuse them.
    EXPECT_TRUE(
        raises<BodyPoseError>([&] { p.roughProcess(solutions); }, "not enough estimated targets"));
    EXPECT_TRUE(raises<BodyPoseError>([&] { p.accurateProcess(solutions); },
                                      "not enough estimated targets"));
    EXPECT_EQ(solutions.size(), 1u);
    Solutions empty;
    p.addEstm3DTarget(target({0, 160, 0}, 2));
    // The third target lifts the refusal on the target count, which leaves the empty collection as
    // the reason to refuse.
    EXPECT_TRUE(raises<BodyPoseError>([&] { p.accurateProcess(empty); },
                                      "RBSolutions collection is empty"));
    // Exactly three targets run.
    p.roughProcess(solutions);
    // One body gives one solution: the list came in with one entry and does not grow to two.
    EXPECT_EQ(solutions.size(), 1u);

    // No pose computer and no camera centres are set here. The rough pass runs without them; the
    // accurate pass is the one that needs the computer.
    RbPositionning noComputer;
    noComputer.addRb(makeBody(kA));
    for (const auto& t : kA)
        noComputer.addEstm3DTarget(target(mapPoint(kRbPositionningTestPose, t.second), t.first));
    noComputer.roughProcess(solutions);
    EXPECT_NE(testsupport::errorMessage([&] { noComputer.accurateProcess(solutions); }).find(
                  "no pose computer defined!"),
              std::string::npos);
}

TEST(RbPositionning, OneSolutionPerBodyAndMarksWhatItUsed)
{
    RbPositionningTestProbe p;
    // Assigns just the base part, since configured() returns the base type and the probe adds no
    // data of its own.
    static_cast<RbPositionning&>(p) = configured();
    p.addRb(makeBody(kB));  // not in view
    p.addRb(makeBody(kA));
    std::vector<TargetPtr> targets;
    int k = 0;
    // A stray target goes in first and another last, so the body's five targets take places 1 to 5
    // of 0 to 6. An index shifted by one would then show up in the marks checked below.
    targets.push_back(target({700, 300, 1800}, k++));
    for (const auto& t : kA)
        targets.push_back(target(mapPoint(kRbPositionningTestPose, t.second), k++));
    targets.push_back(target({-500, 200, 1500}, k++));
    for (const auto& t : targets) p.addEstm3DTarget(t);

    Solutions solutions;
    p.roughProcess(solutions);
    ASSERT_EQ(solutions.size(), 2u);
    EXPECT_EQ(solutions[0]->getRB()->getId(), p.getRb(0)->getId());
    // A body that is not seen still gets its solution, with nothing identified, so solution i
    // stays in step with body i.
    EXPECT_EQ(solutions[0]->getNbIdentifiedTargets(), 0u);
    EXPECT_EQ(solutions[1]->getNbIdentifiedTargets(), kA.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const bool used = i >= 1 && i <= kA.size();
        const auto b0 = targets[i]->getBlob(CamIdx0), b1 = targets[i]->getBlob(CamIdx1);
        EXPECT_EQ(targets[i]->isAssociated(), used) << i;
        EXPECT_EQ(b0->isPairedConfirmed(), used) << i;
        if (used) {
            EXPECT_EQ(targets[i]->isAssociatedTo(), "body");
            // The pairing is mutual: the blob of one camera carries the id of the other camera's
            // blob. Ids differ from target to target, so a pairing across two targets would fail
            // here.
            EXPECT_EQ(b0->getPairedId(), b1->getId());
            EXPECT_EQ(b1->getPairedId(), b0->getId());
        }
    }
    // The rough pose modifier holds the pass's solutions; a copy shares it.
    RbPositionningTestProbe copy(p);
    // Equality of shared pointers means the same object, not equal contents.
    EXPECT_EQ(copy.rough(), p.rough());
    EXPECT_EQ(copy.accurate(), p.accurate());
    EXPECT_EQ(copy.rough()->getRBSolutions(), solutions);

    p.accurateProcess(solutions);
    // A solution without identified targets does not stop the pass: it is left without a valid
    // pose while the next one is solved.
    EXPECT_FALSE(solutions[0]->isPoseAvailableAndValid());
    ASSERT_TRUE(solutions[1]->isPoseAvailableAndValid());
    EXPECT_LT(solutions[1]->getBestFitRMS(), 1e-6);
    // Three rows hold the rotation and translation; the fourth row of a homogeneous transform is
    // constant.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(solutions[1]->getPose().at(r, c), kRbPositionningTestPose.at(r, c), 1e-6);

    // A pass run again on the same frame does not fail on its own marks.
    Solutions again;
    p.roughProcess(again);
    EXPECT_EQ(again[1]->getNbIdentifiedTargets(), kA.size());
}

TEST(RbPositionning, NoWrongIdentificationOverNoisyFramesWithSpuriousPoints)
{
    // The fixed seed makes a failing frame come back on the next run, so the frame number in the
    // message can be used to find it.
    std::mt19937 random(17);
    std::uniform_real_distribution<double> angle(-3.0, 3.0), shift(-300, 300), noise(-0.3, 0.3),
        spurious(-200, 200);
    int identified = 0;
    for (int frame = 0; frame < 1000; ++frame) {
        // Four targets required: with three, two true targets and a spurious
        // point that happens to fit the distances are indistinguishable from
        // the body.
        RbPositionning p = configured();
        p.addRb(makeBody(kA, {}, 4));
        p.addRb(makeBody(kB, {}, 4));
        const MatrixTH pose(angle(random), angle(random), angle(random), shift(random),
                            shift(random), 1500 + shift(random));
        // B beside A, turned its own way.
        const MatrixTH poseB(angle(random), angle(random), angle(random), 600 + shift(random),
                             shift(random), 1500 + shift(random));
        std::vector<std::pair<int, TargetPtr>> truth;  // body target id, estimated target
        int k = 0;
        for (const auto* body : {&kA, &kB})
            for (const auto& t : *body) {
                // Drops a target one time in four. With four required, A can lose one of its five
                // targets, while B must be seen whole.
                if (random() % 4 == 0) continue;
                P3 q = mapPoint(body == &kA ? pose : poseB, t.second);
                // Noise of 0.3 per axis at each end changes a distance by at most 0.6 * sqrt(3),
                // about 1.04, which is under the default rough threshold of 2.0.
                for (double& c : q) c += noise(random);
                truth.push_back({t.first, target(q, k++)});
            }
        for (int s = 0; s < 6; ++s) {
            // Strays are drawn in A's own frame and mapped through A's pose, so they fall among
            // its targets, where they are easiest to confuse with them.
            const P3 q = mapPoint(pose, {spurious(random), spurious(random), spurious(random)});
            // No body target has the id -1, so identifying a stray counts as wrong.
            truth.push_back({-1, target(q, k++)});
        }
        // Without the shuffle, the order of the targets would follow that of the body and could
        // hide a wrong match.
        std::shuffle(truth.begin(), truth.end(), random);
        for (const auto& t : truth) p.addEstm3DTarget(t.second);
        Solutions solutions;
        p.roughProcess(solutions);
        p.accurateProcess(solutions);
        for (const auto& s : solutions)
            for (const auto& rbTarget : s->getRBTargets()) {
                if (!rbTarget->isIdentified()) continue;
                ++identified;
                const TargetPtr got = rbTarget->getTarget3D();
                // Stays false if the target found is not among those given, so an unknown pointer
                // fails as well.
                bool right = false;
                for (const auto& t : truth)
                    if (t.second == got) right = t.first == rbTarget->getRBTarget();
                EXPECT_TRUE(right) << "frame " << frame << " target " << rbTarget->getRBTarget();
            }
    }
    // Guards against passing by identifying nothing. A has four or five targets in about 63% of
    // frames and B all four in about 32%, which makes some 4 identifiable targets per frame, or
    // 4000 in total; half of that is asked for.
    EXPECT_GT(identified, 2000);
}

// Two bodies in view, each seen through its own noise: each solution's pose
// is the pose of its own observations, as a computer given only those finds
// it, through the rough and the accurate passes, memory on or off.
TEST(RbPositionning, EachPoseIsSolvedFromItsOwnObservations)
{
    const MatrixTH poseA = kRbPositionningTestPose;
    const MatrixTH poseB(-0.7, 0.2, 2.1, 650.0, 120.0, 1450.0);
    for (bool memory : {false, true}) {
        SCOPED_TRACE(memory ? "memory on" : "memory off");
        RbPositionning p = configured();
        boost::shared_ptr<RbP::PoseComputer> accurate(new RbP::BestFitPoseComputer);
        accurate->setMemoryOn(memory);
        p.setAccuratePoseComputer(accurate);
        boost::shared_ptr<Rb::Stiffset> a = makeBody(kA), b = makeBody(kB);
        b->setId("other");
        p.addRb(a);
        p.addRb(b);
        // Each body's own per-target offsets, well within the tolerances.
        std::mt19937 random(10);
        std::uniform_real_distribution<double> noise(-0.05, 0.05);
        std::map<int, TargetPtr> seen;  // body target id -> estimated target
        int k = 0;
        for (const auto* body : {&kA, &kB})
            for (const auto& t : *body) {
                P3 q = mapPoint(body == &kA ? poseA : poseB, t.second);
                // B gets twice A's noise, so the two residuals differ. The largest change of a
                // distance is 0.2 * sqrt(3), about 0.35, still under the accurate threshold of
                // 0.5.
                for (double& c : q) c += noise(random) * (body == &kA ? 1 : 2);
                seen[t.first] = target(q, k++);
                p.addEstm3DTarget(seen[t.first]);
            }

        Solutions solutions;
        p.roughProcess(solutions);
        p.accurateProcess(solutions);
        ASSERT_EQ(solutions.size(), 2u);
        const boost::shared_ptr<Rb::Stiffset> bodies[2] = {a, b};
        for (int s = 0; s < 2; ++s) {
            SCOPED_TRACE(bodies[s]->getId());
            ASSERT_TRUE(solutions[s]->isPoseAvailableAndValid());
            std::list<int> ids;
            bodies[s]->getTargetsList(ids);
            boost::shared_ptr<RbP::Target3DList> own(new RbP::Target3DList);
            for (int id : ids) {
                EXPECT_EQ(solutions[s]->getCorrespEstmTarget(id), seen[id]) << id;
                EXPECT_TRUE(solutions[s]->getRBTarget(id)->isOKForPoseComputation()) << id;
                // Targets are listed in the order of the body's own ids, so that each observation
                // stands at the place of its body target.
                own->push_back(seen[id]);
            }
            // A new computer for each body carries nothing over from the other one, which makes it
            // a fair reference.
            RbP::BestFitPoseComputer alone;
            alone.setRB(bodies[s]);
            MatrixTH expected;
            std::string cause;
            ASSERT_TRUE(alone.compute(own, expected, cause)) << cause;
            // The tolerance is far below the noise, so one observation taken from the wrong body
            // or left out would show.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(solutions[s]->getPose().at(r, c), expected.at(r, c), 1e-9)
                        << r << "," << c;
            EXPECT_NEAR(solutions[s]->getBestFitRMS(), alone.getRms3D(), 1e-9);
            // With a residual near zero, the comparisons above would hold for the true pose too
            // and prove nothing about which observations were used.
            EXPECT_GT(alone.getRms3D(), 0.005);  // the noise shows
        }
    }
}
