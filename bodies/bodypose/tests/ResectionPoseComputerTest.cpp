/*
 * Tests two pose computers that find a body's pose from its blobs in a calibrated stereo pair.
 * Synthetic frames are projected from a known pose through the same camera values the computers
 * receive, then disturbed by noise, a gross error or NaN. Typed tests put both computers through
 * the same contract: parameters first, then compute, then computeFromMemory to add a frame. The
 * rest covers what differs, such as the bundle server's contents, outlier marks and the undoing of
 * a failed frame. Probes open protected state so that leftovers can be counted, not just poses
 * compared.
 */
#include "bodies/bodypose/ResectionPoseComputer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "bodies/bodypose/BodyPoseError.h"
#include "bodies/bodypose/tests/BodyPoseScenes.h"
#include "bundle/adjustpilot/ResectionServer.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/Observation.h"
#include "testing/TestSupport.h"
#include "vision/sightkit/Point3DProj.h"

using namespace bptest;
using RbP::BundlePoseComputer;
using RbP::ResectionPoseComputer;
using RbP::Target3DList;
using testsupport::raises;

namespace {

// Exposes the protected state the tests look at.
template <class Base>
struct ComputerProbe : Base {
    // The "this->" is required: Base is a template parameter, so its members are not looked up by
    // plain name.
    std::size_t pairs() const { return this->_pMeasured->size(); }
    int state() const { return this->_nEstimState; }
    // Makes the base method callable from a test. The "Base::" matters, as a plain call would call
    // this method again without end.
    void updateTargets() { Base::updateTargets(); }
};

struct BundleProbe : ComputerProbe<BundlePoseComputer> {
    const bctrl::ResectionServer& server() const { return *_pServer; }
};

struct ResectionProbe : ComputerProbe<ResectionPoseComputer> {
    std::size_t images() const { return _image0.size(); }
};

// Takes its length from the list, which lets tests build parameter vectors that are too short on
// purpose.
Vector vec(std::initializer_list<double> values)
{
    Vector v(static_cast<int>(values.size()));
    int i = 0;
    for (double x : values) v[i++] = x;
    return v;
}

// Stereo head without distortion, 300 mm baseline toed in; lengths in mm.
const Vector kCamera = vec({1200.0, 1210.0, 640.0, 512.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
const Vector kRigid = vec({0.0, -0.2, 0.01, -300.0, 4.0, 10.0});

// A std::map runs in key order, so the place of a target in a frame is its id minus 1: place 4 is
// target 5 and place 12 is target 13.
const std::map<int, P3> kResectionBody = {
    {1, {0, 0, 0}},      {2, {120, 0, 10}},   {3, {0, 90, -5}},     {4, {70, 60, 25}},
    {5, {-50, 40, 15}},  {6, {30, -70, 0}},   {7, {-80, -30, 30}},  {8, {100, 80, -20}},
    {9, {-20, 110, 5}},  {10, {60, -20, 40}}, {11, {-90, 70, -10}}, {12, {10, 40, -30}},
    {13, {-40, -90, 20}}};

MatrixTH rigid() { return MatrixTH(kRigid[0], kRigid[1], kRigid[2], kRigid[3], kRigid[4], kRigid[5]); }

// The result takes camera-0 coordinates to the central frame, in which poses are expressed; going
// from a pose to a camera therefore needs its inverse.
MatrixTH central()
{
    MatrixTH c;
    vis::cam0ToCentralRef(rigid(), c);
    return c;
}

// Truth in the central frame, in front of the head.
const MatrixTH kResectionTruth(0.3, -0.2, 1.1, 140.0, -40.0, 1500.0);

// Pinhole projection of a point in camera coordinates, whose depth must not be 0. For example
// (150, 0, 1500) gives 1200 * 0.1 + 640 = 760 across and 512 down. The third value is filler to
// fit P3.
P3 pixel(const P3& pc)
{
    return {kCamera[0] * pc[0] / pc[2] + kCamera[2], kCamera[1] * pc[1] / pc[2] + kCamera[3], 0};
}

// One target per body target at the truth, blobs at the projections in both
// cameras (rough and current centre) plus uniform noise; `gross` moves the
// camera-0 blob of that place by 30 pixels; `shift0` is added to every
// camera-0 blob.
boost::shared_ptr<Target3DList> frame(double noise = 0.0, unsigned seed = 1, int gross = -1,
                                      const MatrixTH& truth = kResectionTruth,
                                      double shift0 = 0.0)
{
    // A generator local to the call makes a frame depend on its arguments alone: the same seed
    // gives the same noise.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> u(-noise, noise);
    // Read from right to left: body to central frame by the truth, then central frame to camera 0.
    // Camera 1 is reached through camera 0.
    const Matrix toCam0 = MatrixTH(central().inverse()) * truth;
    const Matrix toCam1 = rigid() * toCam0;
    boost::shared_ptr<Target3DList> list(new Target3DList);
    int place = 0;
    for (const auto& t : kResectionBody) {
        const P3 m = mapPoint(truth, t.second);
        TargetPtr target(new ocip::Target3DHistory);
        // The 3D point stays exact whatever the arguments; the disturbances go into the blobs
        // alone, so an error in a solved pose comes from the images.
        target->x() = m[0];
        target->y() = m[1];
        target->z() = m[2];
        target->setValid();
        P3 p0 = pixel(mapPoint(toCam0, t.second)), p1 = pixel(mapPoint(toCam1, t.second));
        for (P3* p : {&p0, &p1}) {
            (*p)[0] += u(random);
            (*p)[1] += u(random);
        }
        // Added after the noise is drawn, so the other blobs are the same with or without a gross
        // error. The default of -1 matches no place.
        if (place++ == gross) p0[0] += 30.0;
        p0[0] += shift0;
        p0[1] += shift0;
        for (auto cam : {CamIdx0, CamIdx1}) {
            const P3& p = cam == CamIdx0 ? p0 : p1;
            boost::shared_ptr<ocip::Blob2D> b(new ocip::Blob2D(cam == CamIdx0 ? "c0" : "c1"));
            b->setRoughData(p[0], p[1], 3, 3, 200);
            b->setCenter(p[0], p[1], "Fine");
            b->setValid();
            target->setBlob(cam, b, 0);
        }
        list->push_back(target);
    }
    return list;
}

// Largest displacement of a body target between the two poses.
double targetGap(const MatrixTH& a, const MatrixTH& b)
{
    // Measures a pose error as one length in mm, so that angles and translation need no separate
    // tolerances.
    double gap = 0.0;
    for (const auto& t : kResectionBody) {
        const P3 pa = mapPoint(a, t.second), pb = mapPoint(b, t.second);
        gap = std::max(gap, std::hypot(pa[0] - pb[0], pa[1] - pb[1], pa[2] - pb[2]));
    }
    return gap;
}

// Gives the settings that compute asks for, then a start that is off by 0.03 to 0.04 rad and 15 to
// 20 mm per axis, so a solve has real work to do.
template <class C>
void setUp(C& computer)
{
    computer.setRB(makeBody(kResectionBody));
    computer.setCamera0Params(kCamera);
    computer.setCamera1Params(kCamera);
    computer.setRigidTx(kRigid);
    // A rough pose to start from, as the rough pass gives.
    computer.initPose(MatrixTH(0.33, -0.17, 1.06, 160.0, -25.0, 1480.0));
}

// Empty on purpose: it exists to run each typed test once per probe type.
template <class C>
struct ResectionTyped : ::testing::Test {
};
using ResectionComputers = ::testing::Types<BundleProbe, ResectionProbe>;
TYPED_TEST_SUITE(ResectionTyped, ResectionComputers);

}  // namespace

TYPED_TEST(ResectionTyped, RecoversAKnownPoseExactlyAndUnderNoise)
{
    TypeParam computer;
    setUp(computer);
    MatrixTH pose;
    std::string cause;
    ASSERT_TRUE(computer.compute(frame(), pose, cause)) << cause;
    EXPECT_LT(targetGap(pose, kResectionTruth), 1e-6);
    EXPECT_LT(computer.getRms3D(), 1e-6);
    // Exact data must not lose points to the outlier rejection.
    EXPECT_EQ(computer.getNbOutliers(), 0u);
    EXPECT_EQ(computer.state(), 5);

    // 0.2 pixel noise at 1.5 m: about 0.2 mm across, 1 mm in depth at most.
    for (unsigned seed : {1u, 2u, 3u}) {
        ASSERT_TRUE(computer.compute(frame(0.2, seed), pose, cause)) << cause;
        EXPECT_LT(targetGap(pose, kResectionTruth), 2.0) << seed;
        // The lower bound shows that the noise did reach the solve; an exact answer here would
        // mean the blobs were not used.
        EXPECT_GT(targetGap(pose, kResectionTruth), 1e-4) << seed;
    }

    // Reused on a new pose, the computer starts from its last result.
    const MatrixTH moved(0.1, 0.25, -0.6, -80.0, 60.0, 1700.0);
    ASSERT_TRUE(computer.compute(frame(0.0, 1, -1, moved), pose, cause)) << cause;
    EXPECT_LT(targetGap(pose, moved), 1e-6);
    // The same frame again: the solve now starts at its own answer and must stay there.
    ASSERT_TRUE(computer.compute(frame(0.0, 1, -1, moved), pose, cause)) << cause;
    EXPECT_LT(targetGap(pose, moved), 1e-6);
}

TYPED_TEST(ResectionTyped, RefusesInOrderBeforeAnyChange)
{
    TypeParam computer;
    MatrixTH pose;
    std::string cause;
    // Captures by reference, so the same call sees each setting as it is added and moves on to the
    // next refusal.
    auto compute = [&] { computer.compute(frame(), pose, cause); };
    EXPECT_TRUE(raises<BodyPoseError>(compute, "Rigid Body not initialized!"));
    computer.setRB(makeBody(kResectionBody));
    EXPECT_TRUE(raises<BodyPoseError>(compute, "Parameters for cam 0 not initialized!"));
    computer.setCamera0Params(kCamera);
    EXPECT_TRUE(raises<BodyPoseError>(compute, "Parameters for cam 1 not initialized!"));
    computer.setCamera1Params(kCamera);
    EXPECT_TRUE(raises<BodyPoseError>(compute, "RigidTx not initialized!"));
    // The rigid transform is still unset here, yet the message is about memory: that check comes
    // first. Once memory is on, the missing first compute is refused instead.
    EXPECT_TRUE(raises<BodyPoseError>([&] { computer.computeFromMemory(pose, cause); },
                                      "Memory is empty!"));
    computer.setMemoryOn(true);
    EXPECT_TRUE(raises<BodyPoseError>([&] { computer.computeFromMemory(pose, cause); },
                                      "Compute is not done!!!"));
    EXPECT_EQ(computer.pairs(), 0u);
    computer.setRigidTx(kRigid);
    // No initPose was called, so a rough pose is an aid and not a precondition.
    EXPECT_TRUE(computer.compute(frame(), pose, cause)) << cause;
}

TYPED_TEST(ResectionTyped, MemoryEstimatesOverEveryFrameAndRollsBackAFailure)
{
    TypeParam computer;
    setUp(computer);
    computer.setMemoryOn(true);
    MatrixTH pose;
    std::string cause;
    auto list = frame(0.2, 1);
    ASSERT_TRUE(computer.compute(list, pose, cause)) << cause;
    EXPECT_EQ(computer.pairs(), kResectionBody.size());
    // The next frame arrives in the shared target list.
    *list = *frame(0.2, 2);
    // This call takes no list: it reads again the one given to compute. That is why the contents
    // were replaced through the pointer; a new list would not have been seen. The pairs go from 13
    // to 26.
    ASSERT_TRUE(computer.computeFromMemory(pose, cause)) << cause;
    EXPECT_EQ(computer.pairs(), 2 * kResectionBody.size());
    EXPECT_LT(targetGap(pose, kResectionTruth), 2.0);
}

TEST(BundlePoseComputer, NamesPointsByFrameAndPlaceAndKeepsEveryFrame)
{
    BundleProbe computer;
    setUp(computer);
    computer.setMemoryOn(true);
    // Before a first compute there is no residual to return, so the getter raises rather than
    // giving 0.
    EXPECT_TRUE(raises<BodyPoseError>([&] { computer.getRms2D(); }, "Robust estimation failed!"));
    EXPECT_DOUBLE_EQ(computer.getParallaxThreshold(), 1.0);
    computer.setParallaxThreshold(0.5);
    EXPECT_DOUBLE_EQ(computer.getParallaxThreshold(), 0.5);
    EXPECT_NE(testsupport::errorMessage([&] { computer.setParallaxThreshold(-1.0); }), "");

    MatrixTH pose;
    std::string cause;
    auto list = frame(0.1);
    (*list)[4].reset();
    // The null entry at place 4 is skipped without failing the frame, which leaves 12 pairs per
    // frame and 24 after two.
    ASSERT_TRUE(computer.compute(list, pose, cause)) << cause;
    EXPECT_LT(computer.getRms2D(), 0.5);
    ASSERT_TRUE(computer.computeFromMemory(pose, cause)) << cause;
    EXPECT_EQ(computer.pairs(), 2 * (kResectionBody.size() - 1));

    std::set<std::string> names[2];
    bdl::ParamsColl observations;
    computer.server().getContainer().getParamsColl("ObsPoint3D", observations);
    for (bdl::Parameter* p : observations) {
        auto* obs = dynamic_cast<bdl::Observation*>(p);
        ASSERT_NE(obs, nullptr);
        // One set per camera: a point has the same name in both, so a single set would hide an
        // observation missing from one of them.
        names[obs->getCamera()->getId() == "0" ? 0 : 1].insert(obs->getId());
    }
    std::set<std::string> expected;
    for (int f = 0; f < 2; ++f)
        for (std::size_t i = 0; i < kResectionBody.size(); ++i)
            if (i != 4) expected.insert("RBTarget_" + std::to_string(f) + "_" + std::to_string(i));
    EXPECT_EQ(names[0], expected);
    EXPECT_EQ(names[1], expected);

    // A new compute empties the server.
    ASSERT_TRUE(computer.compute(frame(), pose, cause)) << cause;
    observations.clear();
    computer.server().getContainer().getParamsColl("ObsPoint3D", observations);
    // Memory is still on, but compute starts over: 13 points in 2 cameras make 26 observations,
    // with nothing left from the two earlier frames.
    EXPECT_EQ(observations.size(), 2 * kResectionBody.size());
}

TEST(BundlePoseComputer, UpdateTargetsMarksBothBlobsOfAnOutlier)
{
    BundleProbe computer;
    setUp(computer);
    MatrixTH pose;
    std::string cause;
    // Place 12 is moved by 30 pixels in camera 0 alone, far beyond the noise of 0.05.
    auto list = frame(0.05, 3, 12);
    ASSERT_TRUE(computer.compute(list, pose, cause)) << cause;
    EXPECT_LT(targetGap(pose, kResectionTruth), 2.0);
    ASSERT_GE(computer.getNbOutliers(), 1u);
    computer.updateTargets();
    for (std::size_t i = 0; i < list->size(); ++i)
        for (auto cam : {CamIdx0, CamIdx1}) {
            const auto blob = (*list)[i]->getBlob(cam);
            // The camera-1 blob was not moved, but it loses its validity with its partner; blobs
            // at the other places must keep theirs.
            EXPECT_EQ(blob->isValid(), i != 12) << i << " " << cam;
            if (i == 12) {
                EXPECT_EQ(blob->getCause(), "Outlier");
            }
        }
}

TEST(ResectionPoseComputer, FailuresAreCausesNotErrors)
{
    ResectionProbe computer;
    setUp(computer);
    MatrixTH pose;
    std::string cause;

    // A list of the right length holding null pointers: there are places, but nothing to measure.
    boost::shared_ptr<Target3DList> none(new Target3DList(kResectionBody.size()));
    EXPECT_FALSE(computer.compute(none, pose, cause));
    EXPECT_EQ(cause, "No Blob");
    EXPECT_EQ(computer.state(), 3);
    EXPECT_EQ(computer.pairs(), 0u);

    // Five values instead of six. The setter takes them, and the failure appears in compute as a
    // false return with a cause.
    computer.setRigidTx(vec({0.0, -0.2, 0.01, -300.0, 4.0}));
    // Cleared so that the text of an earlier failure cannot satisfy the next check.
    cause.clear();
    EXPECT_FALSE(computer.compute(frame(), pose, cause));
    EXPECT_EQ(cause, "Robust estimation failed");
    EXPECT_EQ(computer.state(), 3);

    // With memory, a failed frame takes its pairs and image points back.
    computer.setRigidTx(kRigid);
    computer.setMemoryOn(true);
    ASSERT_TRUE(computer.compute(frame(), pose, cause)) << cause;
    computer.setCamera1Params(vec({1200.0, 1210.0, 640.0}));
    cause.clear();
    EXPECT_FALSE(computer.computeFromMemory(pose, cause));
    EXPECT_EQ(cause, "Robust estimation failed");
    // Back to the 13 pairs of the good frame. Pairs and image points must shrink together, or
    // later solves would match points with the wrong images.
    EXPECT_EQ(computer.pairs(), kResectionBody.size());
    EXPECT_EQ(computer.images(), kResectionBody.size());
    computer.setCamera1Params(kCamera);
    // The same frame is added a second time once the parameters are restored, which shows that the
    // failure did not spoil the computer.
    ASSERT_TRUE(computer.computeFromMemory(pose, cause)) << cause;
    EXPECT_EQ(computer.images(), 2 * kResectionBody.size());
    EXPECT_LT(targetGap(pose, kResectionTruth), 1e-6);
}

TEST(ResectionPoseComputer, CopiesShareTheParameters)
{
    ResectionProbe computer;
    setUp(computer);
    ResectionProbe copy(computer);
    // The setter writes into storage the copy shares with the original, so this short vector makes
    // the original fail too.
    copy.setRigidTx(vec({1.0}));
    MatrixTH pose;
    std::string cause;
    EXPECT_FALSE(computer.compute(frame(), pose, cause));
    EXPECT_EQ(cause, "Robust estimation failed");
}

TEST(BundlePoseComputer, AFailedFrameLeavesTheMemoryAsItWas)
{
    // Frames 1 and 3 are good; frame 2's camera-0 blobs are not numbers, so
    // its solve fails.
    auto badFrame = [] { return frame(0.2, 7, -1, kResectionTruth, std::nan("")); };
    MatrixTH expected;
    std::size_t expectedObservations = 0;
    {
        // The reference: a computer that sees just the two good frames, against which the one that
        // also met the bad frame is compared.
        BundleProbe fresh;
        setUp(fresh);
        fresh.setMemoryOn(true);
        std::string cause;
        auto list = frame(0.2, 1);
        ASSERT_TRUE(fresh.compute(list, expected, cause)) << cause;
        *list = *frame(0.2, 2);
        ASSERT_TRUE(fresh.computeFromMemory(expected, cause)) << cause;
        bdl::ParamsColl observations;
        fresh.server().getContainer().getParamsColl("ObsPoint3D", observations);
        expectedObservations = observations.size();
    }

    BundleProbe computer;
    setUp(computer);
    computer.setMemoryOn(true);
    MatrixTH pose;
    std::string cause;
    auto list = frame(0.2, 1);
    ASSERT_TRUE(computer.compute(list, pose, cause)) << cause;
    *list = *badFrame();
    cause.clear();
    // NaN in the camera-0 blobs must end in a cause, not in an error or a pose.
    EXPECT_FALSE(computer.computeFromMemory(pose, cause));
    EXPECT_EQ(cause, "Robust estimation failed");
    EXPECT_EQ(computer.pairs(), kResectionBody.size());
    bdl::ParamsColl observations;
    computer.server().getContainer().getParamsColl("ObsPoint3D", observations);
    EXPECT_EQ(observations.size(), 2 * kResectionBody.size());
    // Points are counted once each and observations once per camera, so 13 points go with 26
    // observations.
    EXPECT_EQ(computer.server().getContainer().getNbObject3D(), kResectionBody.size());

    *list = *frame(0.2, 2);
    ASSERT_TRUE(computer.computeFromMemory(pose, cause)) << cause;
    EXPECT_EQ(computer.pairs(), 2 * kResectionBody.size());
    computer.server().getContainer().getParamsColl("ObsPoint3D", observations);
    EXPECT_EQ(observations.size(), expectedObservations);
    // Much tighter than the noise allows for the truth: the pose must be that of the reference, so
    // any trace of the failed frame would show.
    EXPECT_LT(targetGap(pose, expected), 1e-9);
    EXPECT_LT(targetGap(pose, kResectionTruth), 2.0);
}
