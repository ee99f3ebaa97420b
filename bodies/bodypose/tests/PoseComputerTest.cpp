/*
 * Fits rigid poses to estimated points and compares them with a known pose or with Eigen's
 * umeyama, for both the simple and the best-fit computer. The helper frame moves a body by the
 * known pose, adds noise and leaves empty entries for hidden targets; the computer pairs list
 * entries with targets by position. With memory on, compute keeps its pairs and each successful
 * computeFromMemory appends the current positions of the same targets. The tests therefore follow
 * the order setRB, setMemoryOn, compute, computeFromMemory, and check what each refusal leaves
 * behind.
 */
#include "bodies/bodypose/PoseComputer.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <limits>
#include <random>

#include "bodies/bodypose/BodyPoseError.h"
#include "bodies/bodypose/tests/BodyPoseScenes.h"
#include "testing/TestSupport.h"

using namespace bptest;
using RbP::BestFitPoseComputer;
using RbP::PoseComputer;
using RbP::SimplePoseComputer;
using RbP::Target3DList;
using testsupport::raises;

namespace {

// Exposes the number of stored point pairs.
template <class Base>
struct PoseComputerProbe : Base {
    // The base depends on a template parameter, so its member is found only through this->.
    std::size_t pairs() const { return this->_pMeasured->size(); }
};

const std::map<int, P3> kEight = {{1, {0, 0, 0}},      {2, {120, 0, 10}},  {3, {0, 90, -5}},
                                  {4, {70, 60, 25}},   {5, {-50, 40, 15}}, {6, {30, -70, 0}},
                                  {7, {-80, -30, 30}}, {8, {100, 80, -20}}};

const MatrixTH kTruth(0.3, -0.2, 1.1, 15.0, -40.0, 1800.0);

// Rotation in the first three columns, then the translation in column 3.
P3 apply(const MatrixTH& m, const P3& p)
{
    P3 out;
    for (int r = 0; r < 3; ++r)
        out[r] = m.at(r, 0) * p[0] + m.at(r, 1) * p[1] + m.at(r, 2) * p[2] + m.at(r, 3);
    return out;
}

// One estimated target per target of `body` (first `count` ids, others
// empty), at the truth's image of the nominal position plus noise.
boost::shared_ptr<Target3DList> frame(const std::map<int, P3>& body, std::size_t count,
                                      double noise = 0.0, unsigned seed = 1)
{
    // A noise of 0 gives an empty interval, which the distribution allows, and the points are then
    // exact. Equal seeds give equal frames.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> u(-noise, noise);
    boost::shared_ptr<Target3DList> list(new Target3DList);
    for (const auto& t : body) {
        // Hidden targets still take up an entry. The list keeps one entry per target of the body,
        // so that position i goes on meaning the i-th id.
        if (list->size() >= count) {
            list->push_back(TargetPtr());
            continue;
        }
        P3 p = apply(kTruth, t.second);
        for (double& c : p) c += u(random);
        list->push_back(makeTarget(p));
    }
    return list;
}

// Rotation and translation entries are judged by one limit; the fixed fourth row is left out.
double maxGap(const MatrixTH& a, const MatrixTH& b)
{
    double gap = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) gap = std::max(gap, std::fabs(a.at(r, c) - b.at(r, c)));
    return gap;
}

// Independent reference for the least-squares fit, using the same rule as the computers: empty or
// invalid entries contribute no pair.
MatrixTH umeyama(const std::map<int, P3>& body, const Target3DList& list)
{
    std::vector<std::pair<P3, P3>> pairs;
    std::size_t i = 0;
    for (const auto& t : body) {
        // i advances for skipped entries too; otherwise later points would be paired with the
        // wrong target.
        const TargetPtr& m = list[i++];
        if (m && m->isValid()) pairs.push_back({t.second, {m->x(), m->y(), m->z()}});
    }
    Eigen::Matrix3Xd src(3, pairs.size()), dst(3, pairs.size());
    for (std::size_t k = 0; k < pairs.size(); ++k)
        for (int r = 0; r < 3; ++r) {
            src(r, k) = pairs[k].first[r];
            dst(r, k) = pairs[k].second[r];
        }
    // The last argument turns scaling off, leaving a pure rotation and translation as in the
    // computers under test.
    const Eigen::Matrix4d T = Eigen::umeyama(src, dst, false);
    MatrixTH m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = T(r, c);
    return m;
}

template <class C>
struct PoseComputerTyped : ::testing::Test {
};
using Computers = ::testing::Types<SimplePoseComputer, BestFitPoseComputer>;
// Has to precede the typed tests. It instantiates each of them once per computer, so a check for
// one of the two needs a branch on TypeParam.
TYPED_TEST_SUITE(PoseComputerTyped, Computers);

}  // namespace

TYPED_TEST(PoseComputerTyped, RecoversAnExactTransformAndMatchesUmeyamaOnNoise)
{
    TypeParam computer;
    computer.setRB(makeBody(kEight));
    MatrixTH pose;
    std::string cause;
    // Four exact points out of eight are enough, and the result must reach rounding level even
    // though the translation is as large as 1800.
    ASSERT_TRUE(computer.compute(frame(kEight, 4), pose, cause));
    EXPECT_LT(maxGap(pose, kTruth), 1e-9);
    EXPECT_LT(computer.getRms3D(), 1e-9);
    EXPECT_TRUE(cause.empty());

    for (unsigned seed : {1u, 2u, 3u}) {
        // Eight noisy points with entry 2 made invalid leave seven pairs, for the computer and for
        // the reference alike.
        const auto list = frame(kEight, 8, 0.5, seed);
        (*list)[2]->setNotValid("skipped like an empty entry");
        ASSERT_TRUE(computer.compute(list, pose, cause));
        EXPECT_LT(maxGap(pose, umeyama(kEight, *list)), 1e-9) << seed;
        // Memory off: no pair is kept, so the stored-pair RMS is refused.
        EXPECT_GT(computer.getRms3D(), 0.05);
        // getRms3D returns the residual saved by the last fit, whereas computeRMS3D evaluates the
        // stored pairs again and so has nothing to work on here.
        EXPECT_NE(testsupport::errorMessage([&] { computer.computeRMS3D(); }), "");
    }
}

TYPED_TEST(PoseComputerTyped, RefusalsComeBeforeAnyChange)
{
    TypeParam computer;
    MatrixTH pose;
    std::string cause;
    // The getters and the computing calls are tried from the barest state onwards. Each expected
    // message depends on what has been set so far, so the order of these steps matters.
    EXPECT_TRUE(raises<BodyPoseError>([&] { computer.getRms3D(); },
                                      "Can't acces result,no successful estimation proceeded!"));
    EXPECT_TRUE(
        raises<BodyPoseError>([&] { computer.getNbOutliers(); },
                              "Can't acces result, no successful robust estimation proceeded!"));
    EXPECT_TRUE(raises<BodyPoseError>([&] { computer.compute(frame(kEight, 8), pose, cause); },
                                      "Rigid Body not initialized!"));
    EXPECT_TRUE(
        raises<BodyPoseError>([&] { computer.computeRMS3D(); }, "Rigid Body not initialized!"));
    EXPECT_TRUE(raises<BodyPoseError>([&] { computer.computeFromMemory(pose, cause); },
                                      "Rigid Body not initialized!"));
    computer.setRB(makeBody(kEight));
    EXPECT_TRUE(raises<BodyPoseError>([&] { computer.computeRMS3D(); }, "Pose Computer Failed!"));
    // The same call gives two different refusals: memory switched off here, and memory on but no
    // successful compute yet a few lines below.
    EXPECT_TRUE(raises<BodyPoseError>([&] { computer.computeFromMemory(pose, cause); },
                                      "Memory is empty!"));
    computer.setMemoryOn(true);
    EXPECT_TRUE(raises<BodyPoseError>([&] { computer.computeFromMemory(pose, cause); },
                                      "Compute is not done!!!"));

    ASSERT_TRUE(computer.compute(frame(kEight, 5), pose, cause));
    const double rms = computer.computeRMS3D();
    // A list shorter than the rigid body's targets is refused; the kept pairs
    // and the result stay.
    boost::shared_ptr<Target3DList> shortList = frame(kEight, 7);
    // frame always returns eight entries, here seven targets and an empty one. Removing the last
    // makes the list shorter than the body, which is a different case from a hidden target.
    shortList->pop_back();
    EXPECT_NE(testsupport::errorMessage([&] { computer.compute(shortList, pose, cause); }), "");
    // Exact equality is right: the pairs and the pose are unchanged, so the same arithmetic runs
    // twice.
    EXPECT_EQ(computer.computeRMS3D(), rms);
    const MatrixTH before = pose;
    // The remembered targets are still those of the good call. Their unmoved positions are added a
    // second time, which doubles each weight and leaves the best pose where it was.
    ASSERT_TRUE(computer.computeFromMemory(pose, cause));
    EXPECT_LT(maxGap(pose, before), 1e-9);
}

TYPED_TEST(PoseComputerTyped, TooFewPairsFailWithTheirCause)
{
    TypeParam computer;
    computer.setRB(makeBody(kEight));
    MatrixTH pose;
    std::string cause;
    ASSERT_TRUE(computer.compute(frame(kEight, 4), pose, cause));
    const double rms = computer.getRms3D();
    // One of the three targets is invalidated next, leaving two pairs, which do not fix a
    // rotation.
    auto list = frame(kEight, 3);
    (*list)[0]->setNotValid("x");
    // Filled with distinctive values to show that a failed compute does not write to the caller's
    // pose.
    MatrixTH untouched(0.1, 0, 0, 1, 1, 1);
    EXPECT_FALSE(computer.compute(list, untouched, cause));
    EXPECT_EQ(cause, "Not Enought Data Detected");
    EXPECT_TRUE(untouched == MatrixTH(0.1, 0, 0, 1, 1, 1));
    // The two computers differ after a failure for lack of pairs: the simple one drops its earlier
    // result, the best-fit one keeps it.
    if (std::is_same<TypeParam, SimplePoseComputer>::value) {
        EXPECT_TRUE(
            raises<BodyPoseError>([&] { computer.getRms3D(); },
                                  "Can't acces result,no successful estimation proceeded!"));
    } else {
        EXPECT_EQ(computer.getRms3D(), rms);  // the previous results stay
    }
}

// Memory on: pairs grow by the current positions of the same targets at each
// successful computeFromMemory, and a failed one leaves them as they were.
TYPED_TEST(PoseComputerTyped, MemoryGrowsAndRollsBack)
{
    PoseComputerProbe<TypeParam> computer;
    computer.setRB(makeBody(kEight));
    computer.setMemoryOn(true);
    MatrixTH pose;
    std::string cause;
    auto list = frame(kEight, 4, 0.3, 7);
    ASSERT_TRUE(computer.compute(list, pose, cause));
    // The count goes 4, 8, 12: each call from memory adds the four visible targets again, without
    // merging duplicates.
    EXPECT_EQ(computer.pairs(), 4u);
    ASSERT_TRUE(computer.computeFromMemory(pose, cause));
    EXPECT_EQ(computer.pairs(), 8u);
    ASSERT_TRUE(computer.computeFromMemory(pose, cause));
    EXPECT_EQ(computer.pairs(), 12u);

    if (std::is_same<TypeParam, SimplePoseComputer>::value) {
        // Three stills of the same four targets: the same fit as over one.
        EXPECT_LT(maxGap(pose, umeyama(kEight, *list)), 1e-9);
    } else {
        EXPECT_LE(computer.getNbOutliers(), 12u);  // 12 pairs: the robust path ran
    }
    // Switching memory off stops the collecting but does not discard the pairs already held.
    computer.setMemoryOn(false);
    EXPECT_EQ(computer.pairs(), 12u);
    computer.setMemoryOn(true);

    if (std::is_same<TypeParam, BestFitPoseComputer>::value) {
        // 4 kept pairs and 4 at infinity: no median of squares is finite.
        ASSERT_TRUE(computer.compute(list, pose, cause));
        // The computer remembers the targets themselves, so moving them through the caller's list
        // changes what computeFromMemory reads next.
        for (int i = 0; i < 4; ++i) (*list)[i]->x() = std::numeric_limits<double>::infinity();
        MatrixTH out = kTruth;
        EXPECT_FALSE(computer.computeFromMemory(out, cause));
        EXPECT_EQ(cause, "Robust estimation failed");
        // A new compute had restarted the pairs at 4. The failed call takes its four additions
        // back and leaves the output pose alone, but the stored result is given up, as the next
        // check shows.
        EXPECT_EQ(computer.pairs(), 4u);
        EXPECT_TRUE(out == kTruth);
        EXPECT_TRUE(
            raises<BodyPoseError>([&] { computer.getRms3D(); },
                                  "Can't acces result,no successful estimation proceeded!"));
    }
}

// The best-fit computer goes robust only with memory on and 6 pairs, and
// then flags a gross outlier.
TEST(BestFitPoseComputerTest, RobustPathFlagsAnOutlier)
{
    // 5 lies just below the robust limit, 6 is exactly on it, and 8 is above.
    for (std::size_t count : {5u, 6u, 8u}) {
        SCOPED_TRACE(count);
        BestFitPoseComputer computer;
        computer.setRB(makeBody(kEight));
        computer.setMemoryOn(true);
        auto list = frame(kEight, count, 0.05, 11);
        (*list)[1]->y() += 40.0;
        MatrixTH pose;
        std::string cause;
        ASSERT_TRUE(computer.compute(list, pose, cause));
        // With five pairs the point displaced by 40 takes part in the plain fit and drags the pose
        // away, and no outlier count is available.
        if (count < 6) {
            EXPECT_TRUE(raises<BodyPoseError>(
                [&] { computer.getNbOutliers(); },
                "Can't acces result, no successful robust estimation proceeded!"));
            EXPECT_GT(maxGap(pose, kTruth), 0.5);
        } else {
            EXPECT_EQ(computer.getNbOutliers(), 1u);
            EXPECT_LT(maxGap(pose, kTruth), 0.2);
            // Noise of 0.05 per axis is at most 0.087 per point, so a residual below 0.1 shows
            // that the displaced point was left out of it.
            EXPECT_LT(computer.getRms3D(), 0.1);
        }
    }
    // Memory off: plain fit even over 8 pairs.
    BestFitPoseComputer plain;
    plain.setRB(makeBody(kEight));
    MatrixTH pose;
    std::string cause;
    ASSERT_TRUE(plain.compute(frame(kEight, 8), pose, cause));
    EXPECT_NE(testsupport::errorMessage([&] { plain.getNbOutliers(); }), "");
}

// Copies of the simple computer share the pose and the pairs.
TEST(SimplePoseComputerTest, CopiesShareStateAndDurationIsLogged)
{
    // The capture must exist before the first call whose messages are checked.
    testsupport::LogCapture log("BodyPose");
    PoseComputerProbe<SimplePoseComputer> computer;
    computer.setRB(makeBody(kEight));
    computer.setMemoryOn(true);
    MatrixTH pose;
    // The entry message has to show this text, so it must be written before compute touches the
    // cause.
    std::string cause = "before";
    ASSERT_TRUE(computer.compute(frame(kEight, 4), pose, cause));
    EXPECT_TRUE(log.has(0, "Entering SimplePoseComputer::compute(..., sCause=\"before\")."));
    EXPECT_TRUE(log.has(0, "Entering PoseComputer::setMemoryOn(bMemory=true)."));
    EXPECT_TRUE(log.contains("SimplePoseComputer::compute in "));
    PoseComputerProbe<SimplePoseComputer> copy(computer);
    ASSERT_TRUE(copy.computeFromMemory(pose, cause));
    // The copy ran the second computation, yet the original's count rises from 4 to 8.
    EXPECT_EQ(computer.pairs(), 8u);
    // Identity leaves the nominal points about 1800 away from the measured ones, so the original's
    // residual becomes huge if the pose is really shared.
    copy.initPose(MatrixTH());
    EXPECT_GT(computer.computeRMS3D(), 100.0);  // the shared pose moved to identity
}

// A NaN coordinate gives a failed fit or the numeric library's error, never
// a crash; a raising compute keeps no pair.
TYPED_TEST(PoseComputerTyped, NaNCoordinateIsHandled)
{
    PoseComputerProbe<TypeParam> computer;
    computer.setRB(makeBody(kEight));
    computer.setMemoryOn(true);
    auto list = frame(kEight, 8);
    (*list)[3]->y() = std::nan("");
    MatrixTH pose;
    std::string cause;
    // Returning is accepted with either result. An exception of another type would escape the
    // handler and fail the test.
    try {
        computer.compute(list, pose, cause);
    } catch (const Error&) {
        EXPECT_EQ(computer.pairs(), 0u);
    }
}
