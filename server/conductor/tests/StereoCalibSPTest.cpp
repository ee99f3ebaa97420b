/*
 * Runs StereoCalibSP on rendered stereo pairs and hand-made measure records, and checks its
 * results against known geometry. The fixture owns the two target lists, the dazzled flag and the
 * current measure. It hands them to the processor, and the tests read them back after process has
 * run. Image tests go through renderPair and process, while counting and temperature tests call
 * insertMeasure directly and skip the search. Several tests also read or force protected state
 * such as the computed flag. Set-up follows one order: volume and sensor, scale bars with their
 * counts, initialize, then init.
 */
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

#include "acquisition/shotkit/ImageExt.h"
#include "acquisition/tilestore/PiecewiseImg.h"
#include "acquisition/tilestore/RoiData.h"
#include "detection/OSBMeasure.h"
#include "detection/PointSetShape.h"
#include "library/processing/math/Random.h"
#include "platform/win/Faults.h"
#include "scalebar/CFRodGauge.h"
#include "scalebar/RodGaugeCtrl.h"
#include "scalebar/RodGaugeError.h"
#include "scalebar/ScaleBarObs.h"
#include "server/conductor/OmbrelSurvey.h"
#include "server/conductor/modules/SBTargetsColl.h"
#include "server/conductor/modules/StereoCalibSP.h"
#include "server/conductor/tests/SurveyFixture.h"
#include "testing/DetectionHead.h"
#include "testing/ScaleBarScenes.h"
#include "testing/TestSupport.h"
#include "vision/sightkit/Point3DProj.h"

namespace stereocalibsptest {

using scalebarscene::vec;
using testsupport::LogCapture;
using testsupport::raises;

// Lowest finite double, the marker for an absent temperature. The tests compare sums and means
// with it exactly, so it must never take part in arithmetic.
const double kUnset = -std::numeric_limits<double>::max();

// The processor with its protected parts in reach.
struct Processor : StereoCalibSP {
    using StereoCalibSP::_bComputed;
    using StereoCalibSP::_dMeanGreyLevel0;
    using StereoCalibSP::_dMeanGreyLevel1;
    using StereoCalibSP::_nAcqCount;
    using StereoCalibSP::_nPoseCount;
    using StereoCalibSP::_scCtrl;
    using StereoCalibSP::_state;
    using StereoCalibSP::_vTemperatureSum0;
    using StereoCalibSP::_vTemperatureSum1;
    using StereoCalibSP::acceptInTrajectory;
    using StereoCalibSP::adaptShutter;
    using StereoCalibSP::addScaleBar;
    using StereoCalibSP::canCompute;
    using StereoCalibSP::clearMeasures;
    using StereoCalibSP::compute;
    using StereoCalibSP::genImageExt;
    using StereoCalibSP::getNbMeasures;
    using StereoCalibSP::insertMeasure;
    using StereoCalibSP::mustCancel;
    using StereoCalibSP::StereoCalibSP;
};

// A bar pose in camera 0's frame: horizontal-ish or steep.
std::vector<Vector> barPose(std::mt19937& rng, bool steep)
{
    return scalebarscene::calibrationPose(rng, steep, stereohead::pixel);
}

// Shared set-up for the processor tests. GoogleTest builds a new fixture object for each test, so
// measures, counters and generator state don't carry over from one test to the next.
struct StereoCalibSPTest : ::testing::Test {
    detectionhead::Head<> head;
    std::vector<Vector> list0, list1;
    bool dazzled = false;
    OSBMeasure measure;
    // Members are initialised in declaration order, so head, the lists, the flag and the measure
    // must stay declared above this line. The processor writes into them, which is how the tests
    // see its results.
    Processor sp{head.engine, head.volume, list0, list1, dazzled, measure, false};
    grabMaster::GrabParams gp;
    // Serves only the rendering of the pairs. Tests draw their bar poses from a separate
    // generator, so changing the number of distractors doesn't shift the sequence of poses.
    std::mt19937 rng{5};
    scalebarscene::Frame frame;
    SensorDesc sensor = stereohead::sensorDesc();

    // Gives the first bar 10 measures and the second 5, so one measure is worth 10 % of progress
    // in the first phase and 20 % in the second. The resign count of 3 is what the cancellation
    // test relies on.
    void SetUp() override
    {
        head.volume.setClippingPlanes(1000, 4000);
        boost::array<double, 6> tx;
        for (int i = 0; i < 6; ++i) tx[i] = stereohead::stereoTx()[i];
        sensor.setFactoryTx(tx);
        sp.addScaleBar(scalebarscene::bar("horiz"), 10);
        sp.addScaleBar(scalebarscene::bar("45deg"), 5);
        CamData c0 = stereohead::camData(0), c1 = stereohead::camData(1);
        sp.initialize(c0, c1, sensor, 0);
        sp.setAcqCountToResign(3);
        sp.init();
    }

    // Kept after process returns, so a test can search the same images again or pass them on to
    // insertMeasure.
    std::unique_ptr<ImageSample> img[2];

    // Renders x among distractors into the two samples.
    void renderPair(const std::vector<Vector>& x, int distractors = 6, double swDate = 1000.0,
                    double t0 = -1.0, double t1 = -1.0)
    {
        scalebarscene::render(stereohead::pixel, x, distractors, rng, frame);
        img[0] = detectionhead::sample(*frame.image[0], swDate, t0);
        img[1] = detectionhead::sample(*frame.image[1], swDate, t1);
    }
    // Renders and processes in one step. The samples stay in img, and the next call replaces them.
    SensorProcessor::ProcessResult pair(const std::vector<Vector>& x, int distractors = 6)
    {
        renderPair(x, distractors);
        return sp.process(gp, *img[0], *img[1]);
    }
    // A measure record of bar b with one observation, as a search fills it.
    OSBMeasure fakeMeasure(std::uint8_t b, double t0 = kUnset, double t1 = kUnset)
    {
        OSBMeasure m;
        m._nSBIdx = b;
        m._bInitialized = true;
        m._dTemperature0 = t0;
        m._dTemperature1 = t1;
        return m;
    }
    void insert(std::uint8_t b, double t0 = kUnset, double t1 = kUnset)
    {
        // insertMeasure takes two samples even when their content doesn't matter, so an empty pair
        // is rendered once and then reused by later calls.
        if (!img[0]) renderPair({}, 0);
        OSBMeasure m = fakeMeasure(b, t0, t1);
        sp.insertMeasure(m, *img[0], *img[1]);
    }
};

// Moves a point from camera 0's frame to the central frame with the 3 x 4 part of the matrix
// written out by hand. This gives an expected value that doesn't pass through camToCentralRef, the
// method it is compared with.
Vector central(const Vector& p)
{
    MatrixTH c;
    const Vector s = stereohead::stereoTx();
    vis::cam0ToCentralRef(MatrixTH(s[0], s[1], s[2], s[3], s[4], s[5]), c);
    Vector out(3);
    for (int r = 0; r < 3; ++r) out[r] = c[r][0] * p[0] + c[r][1] * p[1] + c[r][2] * p[2] + c[r][3];
    return out;
}

// Uses only the second character of the name, which must be a digit from 1 to 4 to index the four
// points of a pose. A name with '3' in that place gives index 2.
int targetIndex(const std::string& name)
{
    return name[1] - '1';
}

TEST_F(StereoCalibSPTest, RenderedPairFindsTheBarWithItsEndPoints)
{
    // Seed 11 is shared by several tests, so the first pose drawn here is also the first pose they
    // draw.
    std::mt19937 poses(11);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const std::vector<Vector> x = barPose(poses, false);
        ASSERT_EQ(pair(x), SensorProcessor::AgainSuccess);
        ASSERT_TRUE(measure.isInitialized());
        EXPECT_EQ(measure._nSBIdx, 0);
        ASSERT_EQ(measure._vObs.size(), 2u);
        // Two observations with two end points each.
        ASSERT_EQ(measure._vPts3D.size(), 4u);
        for (unsigned o = 0; o < 2; ++o) {
            const sbc::ScaleBarPairId& id = measure._vObs[o]->getScaleBarPairId();
            // Pose ids count from zero: the first pair is "0" and the third is "2".
            EXPECT_EQ(measure._vObs[o]->getPoseId(), std::to_string(k));
            const Vector* truth[2] = {&x[targetIndex(id._ptId0)], &x[targetIndex(id._ptId1)]};
            Vector ends[2];
            for (unsigned t = 0; t < 2; ++t) {
                Vector p(3);
                measure.getPt3D(o, static_cast<unsigned char>(t), p[0], p[1], p[2]);
                // The copy is taken while p is still in camera 0's frame, because camToCentralRef
                // below changes p in place.
                ends[t] = p;
                // Sub-pixel noise at 2 to 2.6 m: a few tenths of a pixel of
                // disparity, mostly in depth.
                EXPECT_LT((p - *truth[t]).length(), 8.0) << o << " " << t;
                sp.camToCentralRef(0, p, true);
                EXPECT_LT((p - central(*truth[t])).length(), 8.0);
            }
            // A separate check on the length is worthwhile: each end may be almost 8 off, so the
            // two position checks alone would let the length be wrong by almost 16.
            EXPECT_NEAR((ends[1] - ends[0]).length(), (*truth[1] - *truth[0]).length(), 5.0);
        }
        // The bar's four targets lead both lists, normalised (no revert: 1 - x/w, y/h).
        ASSERT_EQ(list0.size(), 10u);
        // Four bar targets plus the six default distractors.
        ASSERT_EQ(list1.size(), 10u);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4; ++i) {
                const Vector& n = (c == 0 ? list0 : list1)[i];
                // Undoes the normalisation to get back to pixels. For example, (0.25, 0.5) becomes
                // column 0.75 * 1280 = 960 and row 512.
                const Vector px = vec({(1.0 - n[0]) * 1280, n[1] * 1024});
                // The order of the four targets within the list is not fixed by this test, so each
                // entry is matched with its nearest true projection.
                double best = 1e9;
                for (const Vector& p : x)
                    best = std::min(best, (stereohead::pixel(p, c) - px).length());
                EXPECT_LT(best, 0.5) << c << " " << i;
            }
    }
    EXPECT_EQ(sp.getNbMeasures(0), 3u);
    // Three of the first bar's ten measures.
    EXPECT_EQ(sp.progress(), 30);
}

TEST_F(StereoCalibSPTest, DazzledPairSearchesNothingAndListsEveryTarget)
{
    std::mt19937 poses(11);
    // Thirty distractors, against the usual six, are what makes the processor report the pair as
    // dazzled.
    renderPair(barPose(poses, false), 30);
    LogCapture log("Conductor");
    EXPECT_EQ(sp.process(gp, *img[0], *img[1]), SensorProcessor::AgainFailed);
    EXPECT_TRUE(dazzled);
    EXPECT_TRUE(log.contains("at least one camera is dazzled"));
    EXPECT_FALSE(log.contains("ScaleBarObs subPixel"));
    // A dazzled pair still uses up a pose number and counts as an acquisition without result.
    EXPECT_EQ(sp._nPoseCount, 1u);
    EXPECT_EQ(sp._nAcqCount, 1u);
    EXPECT_FALSE(list0.empty());
    EXPECT_FALSE(measure.isInitialized());
    // In target order: the image list equals a plain search's order.
    std::vector<sbc::Tgt2D> t;
    // A local flag keeps this reference search from overwriting the fixture's dazzled flag, which
    // the processor shares.
    bool d = false;
    sbc::RodGaugeServer server;
    server.init(stereohead::cameraParams(0), stereohead::cameraParams(1));
    // An independent server searches the same image, so its target order can serve as the
    // reference for the processor's list.
    server.findTargets(img[0]->getImage(), 0, t, d, nullptr);
    ASSERT_EQ(list0.size(), t.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        EXPECT_NEAR(list0[i][0], 1.0 - t[i].getImgPos().u / 1280, 1e-3) << i;
}

TEST_F(StereoCalibSPTest, BarRefusedBy3DFilterLeavesNoNames)
{
    std::mt19937 poses(11);
    ASSERT_EQ(pair(barPose(poses, false)), SensorProcessor::AgainSuccess);
    // Saved so that the refused pair can be shown to leave the earlier measure's points exactly as
    // they were.
    const std::vector<Vector> before = measure._vPts3D;
    // A far plane in front of the bar.
    head.volume.setClippingPlanes(1000, 1500);
    CamData c0 = stereohead::camData(0), c1 = stereohead::camData(1);
    // The new planes are followed by another initialize. The measure already taken survives this
    // call, as the total of one below shows.
    sp.initialize(c0, c1, sensor, 0);
    const std::vector<Vector> x = barPose(poses, false);
    EXPECT_EQ(pair(x), SensorProcessor::AgainFailed);
    // Index 255 stands for all bars together. The total stays at the one measure from the first
    // pair.
    EXPECT_EQ(sp.getNbMeasures(255), 1u);
    ASSERT_EQ(measure._vPts3D.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ((measure._vPts3D[i] - before[i]).length(), 0.0);
    // Target order: the list is sorted as the search found them, no bar first.
    std::vector<sbc::Tgt2D> t;
    bool d = false;
    sbc::RodGaugeServer server;
    server.init(stereohead::cameraParams(0), stereohead::cameraParams(1));
    // This test checks camera 1 by its rows, while the dazzled test checks camera 0 by its
    // columns.
    server.findTargets(img[1]->getImage(), 1, t, d, nullptr);
    ASSERT_EQ(list1.size(), t.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        EXPECT_NEAR(list1[i][1], t[i].getImgPos().v / 1024, 1e-3) << i;
}

TEST_F(StereoCalibSPTest, NormalisationFollowsTheRevertSwitch)
{
    struct Case {
        bool revert;
        double x, y;
    };
    // The spot lies at (160, 120) in a 640 x 480 image, so both plain ratios are 0.25. The switch
    // decides which axis is mirrored to 0.75: the row when it is false, the column when it is
    // true.
    for (const Case c : {Case{false, 0.25, 0.75}, Case{true, 0.75, 0.25}}) {
        SCOPED_TRACE(c.revert);
        sp.revertCameraY(c.revert);
        IImage im(ISize(640, 480), IDataType::UChar);
        std::vector<double> values(640 * 480, 20.0);
        spotimages::addGaussSpot(values, 640, 480, 160.0, 120.0, 1.6, 200.0, 12);
        spotimages::fill(im, values);
        auto a = detectionhead::sample(im, 1.0), b = detectionhead::sample(im, 1.0);
        EXPECT_EQ(sp.process(gp, *a, *b), SensorProcessor::AgainFailed);
        ASSERT_EQ(list0.size(), 1u);
        ASSERT_EQ(list1.size(), 1u);
        EXPECT_NEAR(list0[0][0], c.x, 1e-3);
        EXPECT_NEAR(list0[0][1], c.y, 1e-3);
        sp.init();
    }
}

TEST_F(StereoCalibSPTest, FreeCalibrationCountsPhasesAndEnd)
{
    struct Step {
        int measures;
        int progress;
        std::uint8_t bar;
        bool change;
        bool compute;
    };
    // Progress is the percentage within the current bar, not over the whole calibration. After 12
    // measures the second bar has 2 of its 5, which gives 40. The change flag is set only at 10,
    // when the first bar is full and the second has no measure yet.
    const Step steps[] = {{0, 0, 0, false, false},   {3, 30, 0, false, false},
                          {9, 90, 0, false, false},  {10, 0, 1, true, false},
                          {12, 40, 1, false, false}, {14, 80, 1, false, false},
                          {15, 100, 1, false, true}};
    int done = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.measures);
        // The counter carries over between steps, so each step inserts only the difference. Asking
        // for the bar at every insertion sends the eleventh measure to the second bar.
        for (; done < s.measures; ++done) insert(sp.sbToDetect());
        EXPECT_EQ(sp.progress(), s.progress);
        EXPECT_EQ(sp.sbToDetect(), s.bar);
        EXPECT_EQ(sp.changeBar(), s.change);
        EXPECT_EQ(sp.canCompute(), s.compute);
        EXPECT_EQ(sp.isFirstPhaseAchieved(), s.measures >= 10);
    }
    EXPECT_EQ(sp.getNbMeasures(0), 10u);
    EXPECT_EQ(sp.getNbMeasures(1), 5u);
    // The phase in progress is forgotten; a computed calibration keeps all.
    sp._state = SensorProcessor::Computed;
    sp.clearCurrentMeasures();
    EXPECT_EQ(sp.getNbMeasures(255), 15u);
    EXPECT_EQ(sp.state(), SensorProcessor::Computed);
    sp._state = SensorProcessor::AgainFailed;
    sp.clearCurrentMeasures();
    // The second bar's five measures are dropped and the completed first phase keeps its ten.
    EXPECT_EQ(sp.getNbMeasures(255), 10u);
    EXPECT_EQ(sp.state(), SensorProcessor::AgainSuccess);
}

TEST_F(StereoCalibSPTest, FruitlessPairsCancelAfterTheLimit)
{
    const std::vector<Vector> nothing;
    // With a limit of 3, three fruitless pairs are tolerated and the fourth cancels, so the count
    // has to exceed the limit and not just reach it.
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(pair(nothing, 3),
                  k < 4 ? SensorProcessor::AgainFailed : SensorProcessor::Cancelled);
    }
    EXPECT_EQ(sp._nPoseCount, 4u);
}

TEST_F(StereoCalibSPTest, CountsOfZeroReportComplete)
{
    // Progress is asked here without initialize or init having run. With a count of zero there is
    // no ratio to form, and the answer must be 100.
    Processor free{head.engine, head.volume, list0, list1, dazzled, measure, false};
    free.addScaleBar(scalebarscene::bar("horiz"), 0);
    free.addScaleBar(scalebarscene::bar("45deg"), 0);
    EXPECT_EQ(free.progress(), 100);
    SBTargetsColl empty;
    std::istringstream is("t\n3\n0;0;0;0;0;0;0;0;0;0\n0\n0;Z;0;0;0;0;0;0;0;0\n");
    is >> empty;
    ASSERT_EQ(empty.size(), 1u);
    free.setTrajectory(&empty);
    EXPECT_EQ(free.progress(), 100);
    EXPECT_EQ(free.sbToDetect(), 1);
}

// One target around the bar's ends (in the central frame) or far away.
std::string trajectoryText(const std::vector<Vector>& x, int measures, bool around,
                           const char* axis = "XY")
{
    // The boxes are centred on the first and last of the bar's four points, so x must hold at
    // least four. They are converted first, because the trajectory is expressed in the central
    // frame.
    const Vector a = central(x[0]), b = central(x[3]);
    std::ostringstream s;
    s << "t\n3\n0;0;0;0;0;0;0;0;0;0\n0\n";
    auto box = [&](const Vector& p) {
        // Coordinates are written as whole numbers. A target that must miss is shifted by 3000
        // along every axis, far beyond the 60 written as the box size.
        for (int i = 0; i < 3; ++i) s << ";" << std::lround(p[i] + (around ? 0 : 3000));
        s << ";60";
    };
    s << measures << ";" << axis;
    box(a);
    box(b);
    s << "\n";
    return s.str();
}

TEST_F(StereoCalibSPTest, TrajectoryBoxDecidesAndResetsTheCount)
{
    std::mt19937 poses(11);
    const std::vector<Vector> x = barPose(poses, false);
    // The same pose is tried against a distant box and then against one around it, so only the box
    // position can change the outcome.
    for (const bool around : {false, true}) {
        SCOPED_TRACE(around);
        SBTargetsColl coll;
        std::istringstream is(trajectoryText(x, 2, around));
        is >> coll;
        ASSERT_EQ(coll.size(), 1u);
        sp.setTrajectory(&coll);
        sp.init();
        // A fruitless pair first raises the acquisition count to 1. Otherwise the zero expected
        // after the next pair would prove nothing.
        EXPECT_EQ(pair({}, 3), SensorProcessor::AgainFailed);
        EXPECT_EQ(sp._nAcqCount, 1u);
        EXPECT_EQ(pair(x), SensorProcessor::AgainSuccess);
        EXPECT_EQ(sp._nAcqCount, 0u);
        // A bar outside the box is still reported as a success and resets the acquisition count,
        // but neither the processor nor the trajectory counts a measure.
        EXPECT_EQ(sp.getNbMeasures(255), around ? 1u : 0u);
        EXPECT_EQ(coll.getNbMeasures(), around ? 1u : 0u);
        EXPECT_EQ(coll.getAdded(), around);
        if (around) {
            EXPECT_EQ(measure._vObs[0]->getPoseId(), "Box0-0");
            // One of the target's two measures is done.
            EXPECT_EQ(sp.progress(), 50);
            // The last target done: the cursor is past the end.
            EXPECT_EQ(pair(x), SensorProcessor::Acquired);
            EXPECT_EQ(coll.getCurTargetIdx(), 1u);
            EXPECT_EQ(sp.sbToDetect(), 0);
            EXPECT_FALSE(sp.changeBar());
        }
        // coll dies at the end of this loop pass while the processor lives on, so the pointer has
        // to be withdrawn first.
        sp.setTrajectory(nullptr);
    }
}

TEST_F(StereoCalibSPTest, TrajectoryCheckRefusesASingleObservation)
{
    SBTargetsColl coll;
    // Very large boxes around the origin keep the position from being the reason for refusal,
    // which leaves the single observation as the cause.
    std::istringstream is("t\n3\n0;0;0;0;0;0;0;0;0;0\n0\n2;XY;0;0;0;10000;0;0;0;10000\n");
    is >> coll;
    sp.setTrajectory(&coll);
    OSBMeasure m = fakeMeasure(0);
    m._vObs.push_back(boost::make_shared<sbc::ScaleBarObs>());
    m._vPts3D = {vec({0, 0, 1000}), vec({0, 0, 2000})};
    LogCapture log("Conductor");
    EXPECT_FALSE(sp.acceptInTrajectory(m));
    EXPECT_TRUE(log.has(log4cplus::DEBUG_LOG_LEVEL, "scale bar with fewer than two observations"));
    EXPECT_EQ(coll.getNbMeasures(), 0u);
}

TEST_F(StereoCalibSPTest, TemperatureSumsAndMeans)
{
    insert(0);
    insert(0);
    EXPECT_EQ(sp._vTemperatureSum0[0], kUnset);
    insert(0, 20.0);
    // The first known temperature is also credited to the two earlier measures that had none: 3 *
    // 20 = 60.
    EXPECT_EQ(sp._vTemperatureSum0[0], 60.0);
    EXPECT_EQ(sp._vTemperatureSum1[0], kUnset);
    insert(0);
    // Once a temperature is known, a measure without one adds the mean so far: 60 + 20 = 80. The
    // sum can therefore still be divided by the number of measures.
    EXPECT_EQ(sp._vTemperatureSum0[0], 80.0);
    // Forced by hand because the temperature getters refuse to answer before a computation.
    sp._bComputed = true;
    EXPECT_EQ(sp.getTemperature0(), 20.0);
    LogCapture log("Conductor");
    EXPECT_EQ(sp.getTemperature1(), kUnset);
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL, "No temperature known for Sensor calibration"));

    sp.clearMeasures(255);
    for (int i = 0; i < 10; ++i) insert(0, 20.0, 30.0);
    for (int i = 0; i < 2; ++i) insert(1, 22.0);
    sp._bComputed = true;
    // The result is the mean of the bars' means, (20 + 22) / 2. Weighting by the 10 and 2 measures
    // would give about 20.33 instead.
    EXPECT_EQ(sp.getTemperature0(), 21.0);
    // The second bar has no temperature for this camera, so it is left out with a warning and the
    // first bar's 30 stands alone.
    EXPECT_EQ(sp.getTemperature1(), 30.0);
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL, "No temperature for SB 1"));
    sp.clearMeasures(0);
    insert(0);
    // Clearing a bar also forgets its temperature, so a new measure without one starts from unset
    // again and not from the old mean.
    EXPECT_EQ(sp._vTemperatureSum0[0], kUnset);
}

TEST_F(StereoCalibSPTest, ShutterAdaptation)
{
    // Both cameras start from the same state, with a target grey level of 128 and a shutter of
    // 100, so later differences come only from the measured means.
    for (CameraAdaptation* c : {&head.cam0, &head.cam1}) {
        c->setShutterTimeBase(1);
        c->setOffset(0.0);
        unsigned short def = 125;
        c->setDefaultExposureTimes(250, def);
        c->setGreyLevel(128);
        c->initShutter(100);
    }
    gp.camVideoCfg(su::Camera0).setShutter(100);
    gp.camVideoCfg(su::Camera1).setShutter(100);
    // Bar not seen: both defaults back.
    sp._dMeanGreyLevel0 = 0.0;
    sp._dMeanGreyLevel1 = 90.0;
    sp.adaptShutter(gp, 100, 100);
    EXPECT_EQ(gp.camVideoCfg(su::Camera0).getShutter(), head.cam0.getShutterDefault());
    EXPECT_EQ(gp.camVideoCfg(su::Camera1).getShutter(), head.cam1.getShutterDefault());

    // Camera 1 at its grey level keeps its shutter; camera 0 too dark changes.
    for (CameraAdaptation* c : {&head.cam0, &head.cam1}) c->initShutter(100);
    // The step before put the defaults into the configuration, so both shutters return to 100
    // before the second case.
    gp.camVideoCfg(su::Camera0).setShutter(100);
    gp.camVideoCfg(su::Camera1).setShutter(100);
    // Half the target level must lengthen camera 0's exposure, while camera 1 sits exactly on
    // target. The two cameras are thus adapted independently when both see the bar.
    sp._dMeanGreyLevel0 = 64.0;
    sp._dMeanGreyLevel1 = 128.0;
    EXPECT_TRUE(sp.adaptShutter(gp, 100, 100));
    EXPECT_GT(gp.camVideoCfg(su::Camera0).getShutter(), 100u);
    EXPECT_EQ(gp.camVideoCfg(su::Camera1).getShutter(), 100u);
}

TEST_F(StereoCalibSPTest, ImageLogOfAnAcceptedMeasure)
{
    surveytest::LiveSession session;
    OmbrelSurvey& survey = OmbrelSurvey::getInstance();
    survey.startItemLog(OmbrelSurvey::STEREO_CALIBRATION);
    survey.enableLog(OmbrelSurvey::STEREO_CALIBRATION, OmbrelSurvey::DATA, true, false);
    const boost::filesystem::path folder =
        boost::filesystem::path(survey.getStereoCalibFilePath()).parent_path();

    std::mt19937 poses(11);
    const std::vector<Vector> x = barPose(poses, false);
    // The sample date 1234.5 gives the file its name: the whole seconds, padded with zeros to ten
    // digits.
    renderPair(x, 6, 1234.5);
    ASSERT_EQ(sp.process(gp, *img[0], *img[1]), SensorProcessor::AgainSuccess);
    const boost::filesystem::path file = folder / "0000001234.img";
    ASSERT_TRUE(boost::filesystem::exists(file));
    ImgColl images;
    images.load(file.string());
    ASSERT_EQ(images.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(images[c].camStatus, c == 0 ? su::Camera0 : su::Camera1);
        EXPECT_EQ(images[c].poseId, "0000001234");
        EXPECT_EQ(images[c].xSz, 1280u);
        ASSERT_TRUE(images[c].bPiecewise);
        const auto& rois = images[c].piecewiseImg->getRoiColl();
        // One region for each end of the two observations.
        EXPECT_EQ(rois.size(), 4u);
        for (const auto& r : rois) {
            EXPECT_EQ(r->dims()._xSz, 200u);
            EXPECT_EQ(r->dims()._ySz, 200u);
        }
    }

    // A failing image log is noted and the measure still counts.
    OSBMeasure m = fakeMeasure(0);
    m._vObs.push_back(boost::make_shared<sbc::ScaleBarObs>());
    LogCapture log("Conductor");
    sp.insertMeasure(m, *img[0], *img[1]);
    EXPECT_EQ(sp.getNbMeasures(0), 2u);
    EXPECT_TRUE(log.contains("Stereo calibration image log: "));
    // The survey is a singleton shared by the whole process, so the log started above is stopped
    // here and not left running for later tests.
    survey.stopItemLog(OmbrelSurvey::STEREO_CALIBRATION);
}

TEST_F(StereoCalibSPTest, ImageRegionsStartAtZeroNearTheBorders)
{
    auto obs = boost::make_shared<sbc::ScaleBarObs>();
    // The first two points belong to image 0 and the last two to image 1. Each one puts at least
    // one side of its 200-pixel region beyond an image border.
    obs->set2DPoints(vec({50.2, 700}), vec({900, 30.0}), vec({99.4, 100.6}), vec({1270, 1000}));
    obs->setSP2DPoints(vec({50.2, 700}), vec({900, 30.0}), vec({99.4, 100.6}), vec({1270, 1000}));
    renderPair({}, 0);
    ImageExt r0, r1;
    sp.genImageExt({obs}, *img[0], 0, 200, r0);
    sp.genImageExt({obs}, *img[1], 1, 200, r1);
    std::vector<std::pair<int, int>> o0, o1;
    for (const auto& r : r0.piecewiseImg->getRoiColl())
        o0.emplace_back(r->dims()._xOrg, r->dims()._yOrg);
    for (const auto& r : r1.piecewiseImg->getRoiColl())
        o1.emplace_back(r->dims()._xOrg, r->dims()._yOrg);
    // A region starts 100 pixels before its point and never below zero. (900, 30) gives (800,
    // -70), clamped to (800, 0), and (50.2, 700) gives (0, 600). The region with the smaller row
    // comes first here, although its point was given second.
    EXPECT_EQ(o0, (std::vector<std::pair<int, int>>{{800, 0}, {0, 600}}));
    // Fractions are rounded: 100.6 - 100 gives 1, not 0. Only the low borders are clamped, since
    // the region at (1170, 900) runs past column 1280 and row 1024 and still keeps its origin.
    EXPECT_EQ(o1, (std::vector<std::pair<int, int>>{{0, 1}, {1170, 900}}));
}

TEST(StereoCalibSPSampling, GreyLevelsInsideAndOutside)
{
    // Stored row by row, so 40, 50 and 60 form the second row.
    const unsigned char p[6] = {10, 20, 30, 40, 50, 60};  // 3 x 2
    struct Case {
        double x, y, expected;
    };
    // Values between pixels are bilinear: (0.5, 0.5) gives (10 + 20 + 40 + 50) / 4 = 30. The last
    // column and row still count as inside, so (2, 0.5) gives (30 + 60) / 2 = 45. Any position
    // beyond them returns the fallback passed in, here -1.
    for (const Case c :
         {Case{0, 0, 10}, Case{2, 1, 60}, Case{2, 0.5, 45}, Case{1.5, 1, 55}, Case{0.5, 0.5, 30},
          Case{-0.5, 0, -1}, Case{2.01, 0, -1}, Case{0, 1.2, -1}}) {
        EXPECT_DOUBLE_EQ(StereoCalibSP::sampleGreyLevel(p, 3, 2, c.x, c.y, -1), c.expected)
            << c.x << " " << c.y;
    }
}

TEST_F(StereoCalibSPTest, BadInputIsRefused)
{
    // SetUp has already added two bars, so this one would be the third.
    EXPECT_TRUE(raises<Error>([&] { sp.addScaleBar(scalebarscene::bar("W"), 1); },
                              "More than 2 scale bars defined"));
    EXPECT_TRUE(raises<Error>([&] { sp.getNbMeasures(2); }, "invalid scale bar index"));
    EXPECT_TRUE(raises<Error>([&] { sp.clearMeasures(7); }, "invalid scale bar index 7"));
    OSBMeasure m;
    renderPair({}, 0);
    EXPECT_TRUE(
        raises<Error>([&] { sp.insertMeasure(m, *img[0], *img[1]); }, "sbMeasure not initialized"));
    EXPECT_TRUE(raises<Error>([&] { sp.setWeights(-1.0, 1.0); }, "Invalid weights, should be >=0"));
    Vector t;
    double u, v;
    EXPECT_TRUE(raises<Error>([&] { sp.getComputedRigidTransfo(t); },
                              "rigid transformation not estimated"));
    EXPECT_TRUE(
        raises<Error>([&] { sp.getComputedOpticalCenter1(u, v); }, "optical center not estimated"));
    EXPECT_TRUE(raises<Error>([&] { sp.getMetricRMS(); }, "calibration results not computed"));
    EXPECT_TRUE(raises<Error>([&] { sp.getTemperature0(); }, "calibration results not computed"));
    // Forcing the flag gets past the first check and reaches the second one, which needs at least
    // one measure.
    sp._bComputed = true;
    EXPECT_TRUE(raises<Error>([&] { sp.getTemperature0(); }, "no measure done"));
    sp._bComputed = false;
    // Bars added without a measure count are accepted up to 254, and the next one is refused.
    Processor many{head.engine, head.volume, list0, list1, dazzled, measure, false};
    for (int i = 0; i < 254; ++i) many.addScaleBar(scalebarscene::bar("b"));
    EXPECT_TRUE(raises<Error>([&] { many.addScaleBar(scalebarscene::bar("b")); },
                              "number of scale bars cannot exceed 254"));
    // With 254 bars the indices run from 0 to 253, so 255 can never name a real bar and stays free
    // to mean all of them.
    EXPECT_EQ(many.getNbMeasures(255), 0u);
    Vector p = vec({1, 2, 3});
    sp.camToCentralRef(1, p, true);
    EXPECT_EQ(p[2], 3.0);
}

TEST_F(StereoCalibSPTest, ThreadedSearchFindsTheSameAndFallsBack)
{
    // Shares the lists, the flag and the measure with sp, so they show the result of whichever
    // processor ran last.
    Processor threaded{head.engine, head.volume, list0, list1, dazzled, measure, true};
    threaded.addScaleBar(scalebarscene::bar("horiz"), 10);
    threaded.addScaleBar(scalebarscene::bar("45deg"), 5);
    CamData c0 = stereohead::camData(0), c1 = stereohead::camData(1);
    threaded.initialize(c0, c1, sensor, 0);
    threaded.init();
    std::mt19937 poses(11);
    renderPair(barPose(poses, false));
    EXPECT_EQ(threaded.process(gp, *img[0], *img[1]), SensorProcessor::AgainSuccess);
    // A copy is needed because the second run below writes into the same list.
    const std::vector<Vector> first = list0;
    LogCapture log("Conductor");
    // Makes thread creation fail, so the search has to finish without its thread. The failure is
    // logged as an error, but the pair still succeeds.
    win::injectFailure(win::WinCall::CreateThread, 8, 1, 1);
    EXPECT_EQ(threaded.process(gp, *img[0], *img[1]), SensorProcessor::AgainSuccess);
    win::clearInjectedFailures();
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "could not launch findTargets thread"));
    ASSERT_EQ(list0.size(), first.size());
    // The comparison is exact: with or without the thread, the same images must give identical
    // positions in the same order.
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ((list0[i] - first[i]).length(), 0.0);
    // The same pair processed twice counts as two measures.
    EXPECT_EQ(threaded.getNbMeasures(0), 2u);
}

TEST_F(StereoCalibSPTest, ComputationRecoversTheHeadAndItsVolume)
{
    // The robust estimations draw from the process-wide generator, and the
    // second estimation below keeps only the first one's inliers, so with some
    // draws it runs short of data: the test seeds the draws it depends on.
    initRandGene(777);
    sp.setVolumePercentage(0.95);
    std::mt19937 poses(21);
    int pairs = 0;
    SensorProcessor::ProcessResult r = SensorProcessor::Initialized;
    // Fifteen accepted measures are needed. The cap of 40 leaves room for refused pairs and keeps
    // the loop finite if acquisition never completes.
    while (r != SensorProcessor::Acquired && pairs < 40) {
        // Steep poses are drawn until the first bar has its ten measures, and the other kind after
        // that.
        r = pair(barPose(poses, !sp.isFirstPhaseAchieved()));
        ++pairs;
    }
    ASSERT_EQ(r, SensorProcessor::Acquired);
    LogCapture status(sbc::kCalibStatusName);
    // The overload without images runs the computation on the measures collected so far.
    ASSERT_EQ(sp.process(), SensorProcessor::Computed);
    Vector tx;
    sp.getComputedRigidTransfo(tx);
    const Vector truth = stereohead::stereoTx();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(tx[i], truth[i], 2e-4) << i;
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(tx[i], truth[i], 0.5) << i;
    const double epipolar = sp.getEpipolarRMS();
    // The comparison with the threshold is strict. An error equal to the threshold is not valid,
    // while the next representable double above it is enough.
    sp.setThresholds(epipolar, 1.0);
    EXPECT_FALSE(sp.isValid());
    sp.setThresholds(std::nextafter(epipolar, 1.0), 1.0);
    EXPECT_TRUE(sp.isValid());

    // The volume: the inliers' points in the central frame, by hand.
    std::vector<Vector> points;
    const auto& coll = sp._scCtrl.getCalibCtrl().getScaleBarObsColl();
    for (const auto& e : coll)
        for (const auto& o : e.second)
            if (o->getObsStatus() == sbc::ScaleBarObs::Inlier) {
                // Both ends of every inlier count. Observations rejected by the estimation must
                // not widen the volume.
                points.push_back(central(o->getPt3D0()));
                points.push_back(central(o->getPt3D1()));
            }
    Vector dim, box;
    inertiaEllipsoid(points, dim);
    // Overwrites dim, so the volume below comes from this ellipsoid. The 0.95 must match the
    // percentage set on the processor at the start of the test.
    dimensionEllipsoid(points, 0.95, dim);
    boundingBox(points, box);
    const boost::array<double, 10> volume = sp.getCalibVolume();
    // Entry 9 holds the ellipsoid volume 4/3 * pi * a * b * c, with 1e-9 turning cubic millimetres
    // into cubic metres. Entries 0 to 8 hold the bounding box.
    EXPECT_NEAR(volume[9], 4.0 / 3.0 * M_PI * dim[0] * dim[1] * dim[2] * 1e-9, 1e-12);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(volume[i], box[i], 1e-6) << i;
    // Titles are padded to 40 columns, so "Bounding Box " with its 13 characters is followed by 27
    // spaces.
    for (const char* title : {"Inertia Ellipsoid ", "Dimension Ellipsoid ", "Bounding Box "})
        EXPECT_TRUE(status.contains(std::string(title) + std::string(40 - std::strlen(title), ' ')))
            << title;

    // A preset volume stays, without status lines.
    boost::array<double, 10> preset;
    preset.fill(2.5);
    sp.setCalibVolume(preset);
    // A new capture is needed because the first one already holds the ellipsoid lines of the
    // earlier computation.
    LogCapture quiet(sbc::kCalibStatusName);
    sp.backToAcq();
    EXPECT_TRUE(sp.compute());
    EXPECT_EQ(sp.getCalibVolume(), preset);
    EXPECT_FALSE(quiet.contains("Ellipsoid"));

    // The estimation settings survive a new set-up.
    sp.setWeights(0.5, 2.0);
    sp.estimateOpticalCenters(true);
    CamData c0 = stereohead::camData(0), c1 = stereohead::camData(1);
    sp.initialize(c0, c1, sensor, 1);
    EXPECT_EQ(sp._scCtrl.getCalibCtrl().getCostFun().getEpipolarWeight(), 0.5);
    EXPECT_EQ(sp._scCtrl.getCalibCtrl().getCostFun().getMetricWeight(), 2.0);
    EXPECT_EQ(sp._scCtrl.getSubPixelDetector(), tgt::GaussCannySubPixel);
    // A new initialize drops the computed results while the weights and the optical centre option
    // stay.
    EXPECT_TRUE(raises<Error>([&] { sp.getComputedRigidTransfo(tx); },
                              "rigid transformation not estimated"));
    EXPECT_TRUE(raises<Error>([&] { sp.getEpipolarRMS(); }, "calibration results not computed"));
    EXPECT_TRUE(sp.getEstimOpticalCentersStatus());
}

// The association line names each index by what it is: k00 and k01 the
// targets of image 0 under the observation's points 0 and 1, k10 and k11
// those of image 1 (the sub-pixel points are taken from those targets).
TEST_F(StereoCalibSPTest, AssociationLogLabelsEachIndexByItsTarget)
{
    LogCapture log("Conductor");
    std::mt19937 poses(11);
    ASSERT_EQ(pair(barPose(poses, false)), SensorProcessor::AgainSuccess);
    ASSERT_EQ(measure._vObs.size(), 2u);
    std::vector<sbc::Tgt2D> targets[2];
    for (int c = 0; c < 2; ++c) {
        bool dazzledHere = false;
        // Repeats the search with the processor's own controller to rebuild the target lists that
        // the logged indices refer to.
        sp._scCtrl.findTargets(img[c]->getImage(), static_cast<std::uint8_t>(c), targets[c],
                               dazzledHere, nullptr);
    }
    // The images are lent to the search only while it runs.
    sp._scCtrl.getTgtLoc0().setImage(nullptr);
    sp._scCtrl.getTgtLoc1().setImage(nullptr);
    std::vector<std::string> lines;
    // rfind with position 0 tests only the start of the text, so this keeps just the lines that
    // begin with the prefix.
    for (const auto& e : log.events())
        if (e.second.rfind("ScaleBarObs subPixel association k00 ", 0) == 0) lines.push_back(e.second);
    ASSERT_EQ(lines.size(), 2u);
    for (std::size_t o = 0; o < 2; ++o) {
        SCOPED_TRACE(lines[o]);
        std::istringstream in(lines[o]);
        std::string word, label[4];
        std::size_t k[4];
        in >> word >> word >> word;
        for (int i = 0; i < 4; ++i) in >> label[i] >> k[i];
        // Fails if any of the four labels or numbers was missing or could not be read.
        ASSERT_TRUE(in);
        EXPECT_EQ(label[0] + label[1] + label[2] + label[3], "k00k01k10k11");
        const sbc::ScaleBarObs& obs = *measure._vObs[o];
        // The sub-pixel points are the image positions of the targets found;
        // a second search finds them again in the same order, within a tenth
        // of a pixel.
        const Vector* wanted[4] = {&obs.getSPPt2D0Img0(), &obs.getSPPt2D1Img0(),
                                   &obs.getSPPt2D0Img1(), &obs.getSPPt2D1Img1()};
        for (int i = 0; i < 4; ++i) {
            // Entries 0 and 1 belong to image 0, and entries 2 and 3 to image 1.
            const std::vector<sbc::Tgt2D>& t = targets[i / 2];
            // t.size() means no target was found. Since best starts at 1.0, a target a pixel or
            // more away is never taken, and the comparison with the logged index then fails.
            std::size_t nearest = t.size();
            double best = 1.0;
            for (std::size_t j = 0; j < t.size(); ++j) {
                const double d = std::hypot(t[j].getImgPos().u - (*wanted[i])[0],
                                            t[j].getImgPos().v - (*wanted[i])[1]);
                if (d < best) best = d, nearest = j;
            }
            EXPECT_EQ(k[i], nearest) << label[i];
        }
        // The two ends of an observation must come from different targets in each image.
        EXPECT_NE(k[0], k[1]);
        EXPECT_NE(k[2], k[3]);
    }
}

}  // namespace stereocalibsptest
