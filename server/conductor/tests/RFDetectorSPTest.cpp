// The reference-frame detection processor on scripted detection results:
// counting, giving up, statuses and the mean pose.
#include "server/conductor/modules/RFDetectorSP.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cmath>
#include <random>

#include "acquisition/grabmaster/GrabParams.h"
#include "bodies/stiffset/Stiffset.h"
#include "cameras/ImageSample.h"
#include "detection/CameraAdaptation.h"
#include "detection/OmbrelDetection.h"
#include "detection/VolumeChecker.h"
#include "frame/OmbrelMonitor.h"
#include "library/processing/math/Euler.h"
#include "testing/ScriptedDetection.h"
#include "testing/TestSupport.h"

namespace rfdetectorsptest {

using testsupport::ScriptedDetection;

// Three angles in radians, then the translation in millimetres, in the order the six-argument
// MatrixTH constructor takes them.
const boost::array<double, 6> kPose{{0.3, -0.2, 0.1, 40.0, -30.0, 1400.0}};

// The processor shares `steps` with the test, so whatever a test writes there between two pairs is
// what the next pair detects. The declaration order matters: `engine` is built from the members
// above it, and `sp` from `engine`, `volume` and `steps`.
struct RFDetectorSPTest : ::testing::Test {
    VolumeChecker volume;
    CameraAdaptation cam0, cam1;
    OmbrelDetection engine{volume, cam0, cam1, false};
    std::shared_ptr<ScriptedDetection> steps = std::make_shared<ScriptedDetection>();
    std::unique_ptr<RFDetectorSP> sp{new RFDetectorSP(engine, volume, steps)};
    boost::shared_ptr<Rb::Stiffset> frame = boost::make_shared<Rb::Stiffset>("frame");
    grabMaster::GrabParams gp;
    ImageSample img0, img1;

    void SetUp() override
    {
        sp->setThresholds(0.4);
        sp->setRfRB(frame);
    }
    // The counts go in before init(), which starts a new run. Tests call this several times on the
    // same processor.
    void configure(unsigned short needed, unsigned short resign)
    {
        sp->setAcqCountNeeded(needed);
        sp->setAcqCountToResign(resign);
        sp->init();
    }
    // The scripted sight stays in force until the next call, so one call can serve many pairs. The
    // 6 comes back as the monitor's identified count when the fourth bit is set.
    void see(bool seen, const char* bits = "1111", const boost::array<double, 6>& pose = kPose)
    {
        if (seen)
            steps->bodies["frame"] = ScriptedDetection::seen(pose, bits, 6);
        else
            steps->bodies.erase("frame");
    }
    // Feeds one image pair, which adds to the counts. The overload of process() without arguments
    // is the later step that computes the mean pose.
    SensorProcessor::ProcessResult pair() { return sp->process(gp, img0, img1); }
    static int csStatus() { return OmbrelMonitor::getInstance().getCSStatus(); }
};

TEST_F(RFDetectorSPTest, CountsDetectionsAndGivesUp)
{
    struct Case {
        unsigned short needed, resign;
        int seenEvery;  // 1 every pair, k every k-th pair, 0 never
        int pairs;
        SensorProcessor::ProcessResult last;
    };
    // In the third row five detections out of five still cancel, because the give-up count of 5 is
    // reached before the needed 10. In the last row both limits fall on the same pair and the
    // success wins.
    const Case cases[] = {
        {50, 75, 1, 50, SensorProcessor::Acquired},
        {50, 75, 0, 75, SensorProcessor::Cancelled},
        {10, 5, 1, 5, SensorProcessor::Cancelled},  // give-up count below the needed one
        {1, 1, 1, 1, SensorProcessor::Acquired},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.needed) + "/" + std::to_string(c.resign));
        configure(c.needed, c.resign);
        SensorProcessor::ProcessResult r = SensorProcessor::Initialized;
        for (int i = 1; i <= c.pairs; ++i) {
            // The test for 0 comes first because `i % 0` is undefined.
            see(c.seenEvery != 0 && i % c.seenEvery == 0);
            r = pair();
            // No pair before the last may end the run, otherwise the final result would not show
            // on which pair the limit took effect.
            if (i < c.pairs) {
                ASSERT_TRUE(r == SensorProcessor::AgainSuccess || r == SensorProcessor::AgainFailed)
                    << i;
            }
        }
        EXPECT_EQ(r, c.last);
    }

    // 50 of 75: the 50th detection arrives with the 75th counted pair.
    configure(50, 75);
    SensorProcessor::ProcessResult r = SensorProcessor::Initialized;
    for (int i = 1; i <= 75; ++i) {
        see(i > 25);
        r = pair();
        // Pairs 26 to 50 were seen, which makes 25 of the 50 needed detections, or 50 percent.
        if (i == 50) {
            EXPECT_EQ(sp->getDetectionProgress(), 50);
        }
    }
    EXPECT_EQ(r, SensorProcessor::Acquired);
    EXPECT_EQ(sp->getDetectionProgress(), 100);
    EXPECT_EQ(sp->process(), SensorProcessor::Computed);
    // 49 detections by the 75th counted pair: cancelled.
    configure(50, 75);
    for (int i = 1; i <= 75; ++i) {
        // Pairs 27 to 75 are seen, one detection fewer than in the run above.
        see(i > 26);
        r = pair();
    }
    EXPECT_EQ(r, SensorProcessor::Cancelled);
    // The value given to setThresholds() in SetUp has reached the body itself, and the search list
    // holds this same body object, not a copy.
    EXPECT_DOUBLE_EQ(frame->getBestFitRmsThreshold(), 0.4);
    EXPECT_EQ(steps->rbSearchList, (std::vector<boost::shared_ptr<Rb::Stiffset>>{frame}));
}

TEST_F(RFDetectorSPTest, StatusesAndTheOutOfVolumeMark)
{
    configure(3, 10);
    struct Case {
        const char* bits;
        bool dazzled;
        int status;
    };
    // With the first and third bits set, a cleared second bit gives 2. A cleared first bit gives 3
    // while the third is set, and a cleared third bit gives 4. Dazzling turns both 3 and 4 into 5.
    const Case cases[] = {{"1111", false, 1}, {"1011", false, 2}, {"0111", true, 5},
                          {"0111", false, 3}, {"0011", false, 3}, {"1101", false, 4},
                          {"0000", false, 4}, {"0000", true, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        steps->dazzled = c.dazzled;
        see(true, c.bits);
        // Restarts the run so that counts from the previous case do not carry over.
        sp->init();
        pair();
        EXPECT_EQ(csStatus(), c.status);
        EXPECT_EQ(OmbrelMonitor::getInstance().getCSNbIdent(), c.bits[3] == '1' ? 6 : 0);
    }
    steps->dazzled = false;

    // Once between the planes outside the volume: final status 2.
    sp->init();
    see(true, "1011");
    pair();
    see(true, "0111");  // outside the planes: not detected
    pair();
    see(true, "1111");
    pair();
    // Third detection in four pairs, since "0111" did not count. The last two pairs alone would
    // give status 1, so the 2 after process() must come from the first pair.
    pair();
    ASSERT_EQ(sp->state(), SensorProcessor::Acquired);
    sp->process();
    EXPECT_EQ(csStatus(), 2);
}

TEST_F(RFDetectorSPTest, WatchModeReportsMinusHundredAndPublishes)
{
    EXPECT_TRUE(testsupport::raises([&] { sp->getDetectionProgress(); },
                                    "no detection count set for Reference Frame detection"));
    configure(2, 3);
    // Must follow configure(). The five pairs below exceed both the needed 2 and the give-up 3,
    // yet neither limit ends the run in this mode.
    sp->handleDetected(false);
    see(true);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pair(), SensorProcessor::AgainSuccess);
    EXPECT_EQ(sp->getDetectionProgress(), -100);
    see(true, "0111");
    pair();
    EXPECT_EQ(csStatus(), 3);
    // The watched detections do not lead to Acquired, so there is no mean to compute and no frame
    // data to hand out.
    EXPECT_TRUE(testsupport::raises([&] { sp->process(); }, "canCompute() && _state == Acquired"));
    EXPECT_TRUE(testsupport::raises(
        [&] {
            MatrixTH m;
            sp->getRfData(m);
        },
        "rfDetected()"));
    EXPECT_TRUE(testsupport::raises([&] { sp->setRfRB(boost::make_shared<Rb::Stiffset>("")); },
                                    "pRb.get() && pRb->getId() != \"\""));
}

// Collects `poses` and answers the computed sensor-to-frame transform.
MatrixTH meanOf(RFDetectorSPTest& t, const std::vector<boost::array<double, 6>>& poses)
{
    // One pair per pose, so the last pose completes the acquisition. The give-up count of 1000 is
    // out of reach for the 50 and 2 poses used here.
    t.configure(static_cast<unsigned short>(poses.size()), 1000);
    for (const auto& p : poses) {
        t.see(true, "1111", p);
        t.pair();
    }
    EXPECT_EQ(t.sp->process(), SensorProcessor::Computed);
    MatrixTH m;
    t.sp->getRfData(m);
    return m;
}

TEST_F(RFDetectorSPTest, MeanPoseOfNoisyPosesAndAcrossTheWrap)
{
    // The fixed seed repeats the same poses on each run with a given standard library.
    std::mt19937 random(5);
    std::normal_distribution<double> angle(0.0, 0.002), shift(0.0, 0.05);
    std::vector<boost::array<double, 6>> poses;
    double sum[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 50; ++i) {
        boost::array<double, 6> p = kPose;
        for (int k = 0; k < 3; ++k) p[k] += angle(random);
        for (int k = 3; k < 6; ++k) p[k] += shift(random);
        for (int k = 0; k < 6; ++k) sum[k] += p[k];
        poses.push_back(p);
    }
    const MatrixTH got = meanOf(*this, poses);
    // The mean is taken over the poses and inverted afterwards; averaging the inverted matrices
    // would give something else.
    const MatrixTH expected(MatrixTH(sum[0] / 50, sum[1] / 50, sum[2] / 50, sum[3] / 50,
                                     sum[4] / 50, sum[5] / 50)
                                .inverse());
    const MatrixTH truth(MatrixTH(kPose[0], kPose[1], kPose[2], kPose[3], kPose[4], kPose[5])
                             .inverse());
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(got[r][c], expected[r][c], 1e-9);
            // Three sigma of a mean of 50 (rotation entries, and the
            // translation with the lever of 1.4 m).
            EXPECT_NEAR(got[r][c], truth[r][c], c < 3 ? 3 * 0.004 / std::sqrt(50.0) : 15.0);
        }
    MatrixTH inv(got.inverse());
    // Inverting back removes the lever from the translation, which sits in column 3, rows 0 to 2.
    // The bound is 3 * (0.05 + 5.6) / 7.07, about 2.4 mm.
    for (int k = 3; k < 6; ++k)
        EXPECT_NEAR(inv[k - 3][3], kPose[k], 3 * (0.05 + 1400 * 0.004) / std::sqrt(50.0));

    // Roll 179 and -179 degrees: 180, not 0.
    const double d = M_PI / 180.0;
    const MatrixTH wrap = meanOf(*this, {{{179 * d, 0.1, 0.2, 0, 0, 1500}},
                                         {{-179 * d, 0.1, 0.2, 0, 0, 1500}}});
    const Euler e = MatrixTH(wrap.inverse()).getEuler();
    // The sign is dropped because pi and -pi are the same roll.
    EXPECT_NEAR(std::fabs(e[0]), M_PI, 1e-9);
    EXPECT_NEAR(e[1], 0.1, 1e-9);

    // Away from the wrap: exactly the plain average of the poses' angles.
    const boost::array<double, 6> a{{19 * d, 0.1, 0.2, 0, 0, 1500}}, b{{21 * d, 0.1, 0.2, 0, 0, 1500}};
    const MatrixTH plain = meanOf(*this, {a, b});
    // The angles are read back from a matrix instead of taken from `a` and `b`, because the round
    // trip can change the last bits and the comparison below is exact.
    const Euler ea = MatrixTH(a[0], a[1], a[2], a[3], a[4], a[5]).getEuler();
    const Euler eb = MatrixTH(b[0], b[1], b[2], b[3], b[4], b[5]).getEuler();
    Vector sumE(3), t(3);
    // Floating-point sums depend on their order, so this adds from 0.0, one pose after the other.
    for (int k = 0; k < 3; ++k) sumE[k] = (0.0 + ea[k] + eb[k]) / 2;
    t[2] = (0.0 + 1500 + 1500) / 2;
    MatrixTH mean;
    mean.setMatrixRot(Euler(sumE));
    mean.setVectorPos(t);
    mean.invert();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(plain[r][c], mean[r][c]);
}

TEST_F(RFDetectorSPTest, CountOfZeroIsTakenAsOne)
{
    // The capture must exist before configure(), which triggers the warning.
    testsupport::LogCapture log("Conductor");
    configure(0, 5);
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL, "RFDetectorSP: detection count 0 taken as 1"));
    see(true);
    EXPECT_EQ(pair(), SensorProcessor::Acquired);
    EXPECT_EQ(sp->process(), SensorProcessor::Computed);
    MatrixTH m;
    sp->getRfData(m);
    // A mean divided by a count of 0 would show up here as NaN or infinity.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(m[r][c]));
}

}  // namespace rfdetectorsptest
