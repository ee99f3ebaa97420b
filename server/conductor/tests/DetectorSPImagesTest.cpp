// The measurement processor on rendered image pairs of the probe scenes,
// with the detection engine really detecting.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cmath>
#include <functional>
#include <memory>

#include "bodies/stiffset/Stiffset.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBCoordSystem.h"
#include "server/conductor/modules/DetectorSP.h"
#include "testing/DetectionHead.h"
#include "testing/MathTestValues.h"
#include "testing/ProbeScenes.h"
#include "testing/TestSupport.h"

namespace dspimages {

using testsupport::apply;
using testsupport::vec;

// Used for positions in millimetres and for directions. Between two unit vectors a small distance
// is nearly the angle in radians, so a limit of 1e-4 allows about 0.006 degrees.
double distance(const Vector& a, const Vector& b)
{
    double s = 0.0;
    for (int k = 0; k < 3; ++k) s += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(s);
}

// A rendered pair of a scene, kept as image samples.
struct Pair {
    // Declared before the samples, because they are initialised from the rendered scene.
    probescene::Scene scene;
    // The comma expression in the constructor renders first, drops that result and then passes the
    // frame, so the samples are taken from a frame already drawn.
    detectionhead::Samples samples;
    explicit Pair(const std::vector<probescene::Settings>& s, double swDate = 1234.5)
        : scene(s), samples((scene.render(), *scene.frame), swDate)
    {
    }
    explicit Pair(const probescene::Settings& s = probescene::Settings())
        : Pair(std::vector<probescene::Settings>{s})
    {
    }
};

// A second body to stand beside the probe. Its own seed gives it a different target layout, so the
// two cannot be confused. Listed after the probe in a Pair, it becomes bodies[1] and poses[1].
probescene::Settings frameSettings()
{
    probescene::Settings f;
    f.id = "frame";
    f.targets = 6;
    f.span = 180.0;
    f.seed = 11;
    f.x = -230.0;
    f.y = 120.0;
    f.z = 1450.0;
    f.yaw = -0.4;
    return f;
}

// Processor with its slots in reach.
struct Processor : DetectorSP {
    using DetectorSP::DetectorSP;
};

// The vector must not have zero length, since it is divided by it.
Vector unit(const Vector& v)
{
    Vector out(v);
    out /= v.length();
    return out;
}

// The processor is built on the engine and the volume of `head`, so `head` has to be declared
// first.
struct DetectorSPImages : ::testing::Test {
    detectionhead::Head<> head;
    Processor sp{head.engine, head.volume};
    boost::shared_ptr<RBCoordSystem> cs = boost::make_shared<RBCoordSystem>();
    grabMaster::GrabParams gp;
    // The tip is about 60 mm from the body's origin and the direction is a unit vector, 0.81 +
    // 0.19 = 1. With these values the stylus counts as standard, which the outlier test at the end
    // depends on.
    Vector tipPos = vec(1.0, 2.0, -60.0), tipDir = vec(0.0, 0.9, -0.43589);

    // The probe of the scenes (every scene draws the same body for one seed).
    void useProbe(const Pair& p)
    {
        // The probe must be the first body of the scene. The processor gets its own copy, so the
        // scene's body stays as drawn. Resetting the list comes last because it gathers the bodies
        // to search from the probe and the coordinate system set just before.
        sp.setThresholds(0.5, 0.5);
        sp.setTargetRf(cs);
        sp.setProbeRB(boost::make_shared<Rb::Stiffset>(*p.scene.bodies.front()));
        sp.setTipData(tipPos, tipDir);
        sp.resetRbToLocalize();
    }
    SensorProcessor::ProcessResult feed(Pair& p)
    {
        // Starts an acquisition only when none is open, so a pair fed after a refused one
        // continues the same acquisition.
        if (!sp.isAcquiring()) sp.init();
        return sp.process(gp, *p.samples.img[0], *p.samples.img[1]);
    }
    // Whether the pair's pose is stored: a one-shot series of one pose.
    bool storesPose(Pair& p)
    {
        // With one pose needed and two pairs allowed, a single pair decides: a stored pose ends
        // the series as Acquired, while a refused pair leaves it open and gives another result.
        // The closing init() drops that open series, so the next feed does not inherit it.
        sp.setAcqCountNeeded(1);
        sp.setAcqCountToResign(2);
        sp.init();
        sp.setSingle(true);
        const bool stored =
            sp.process(gp, *p.samples.img[0], *p.samples.img[1]) == SensorProcessor::Acquired;
        sp.init();
        return stored;
    }
    // Expressed in the sensor frame. Tests with a reference frame still have to convert it.
    Vector trueTip(const Pair& p) { return probescene::moved(p.scene.pose, tipPos); }
    static int probeStatus() { return OmbrelMonitor::getInstance().getProbeDetectStatus(); }
};

// Two steps make a measurement: process with images stores the pose, and process without arguments
// computes the tip from it. No reference body is set here, so the tip is expected in the sensor
// frame.
TEST_F(DetectorSPImages, TrackingPairGivesTheTipOfTheTruePose)
{
    Pair p;
    useProbe(p);
    ASSERT_EQ(feed(p), SensorProcessor::Acquired);
    EXPECT_EQ(probeStatus(), 1);
    ASSERT_EQ(sp.process(), SensorProcessor::Computed);
    Vector pos, dir;
    sp.getProbeData(pos, dir);
    EXPECT_LT(distance(pos, trueTip(p)), 0.02);
    EXPECT_LT(distance(dir, apply(p.scene.pose, tipDir, false)), 1e-4);
    // The stylus transform of the coordinate system is the pose found.
    double degrees = 0.0, mm = 0.0;
    probescene::poseError(cs->getStylusToSensorTransform(), p.scene.pose, degrees, mm);
    EXPECT_LT(degrees, 0.01);
    EXPECT_LT(mm, 0.02);
}

TEST_F(DetectorSPImages, TipInAReferenceFrameDetectedWithTheProbe)
{
    Pair p({probescene::Settings(), frameSettings()});
    // The frame and its detection flag are set before useProbe, because the search list built
    // there has to include the frame.
    cs->setStiffset(*p.scene.bodies[1]);
    cs->detectIt(true);
    useProbe(p);
    ASSERT_EQ(feed(p), SensorProcessor::Acquired);
    EXPECT_TRUE(sp.rfDetected());
    EXPECT_EQ(OmbrelMonitor::getInstance().getCSStatus(), 1);
    ASSERT_EQ(sp.process(), SensorProcessor::Computed);
    Vector pos, dir;
    sp.getProbeData(pos, dir);
    // The detected frame's transform applied by hand to the tip found in
    // the sensor frame; that transform is the frame's true pose inverted,
    // within what six targets over 180 mm give.
    const MatrixTH toFrame(p.scene.poses[1].inverse());
    // The tip goes from stylus to sensor, then from sensor to reference. The first two limits are
    // near rounding error because they repeat the processor's own transforms. Against the true
    // poses the position limit is 0.1 mm, since a small error in the frame's angle grows with
    // distance: 0.01 degrees over 300 mm is already 0.05 mm.
    const MatrixTH found = cs->getSensorToRefTransf();
    const MatrixTH stylus = cs->getStylusToSensorTransform();
    EXPECT_LT(distance(pos, probescene::moved(found, probescene::moved(stylus, tipPos))), 1e-9);
    EXPECT_LT(distance(dir, apply(found, apply(stylus, tipDir, false), false)), 1e-12);
    EXPECT_LT(distance(pos, probescene::moved(toFrame, trueTip(p))), 0.1);
    EXPECT_LT(distance(dir, apply(toFrame, apply(p.scene.pose, tipDir, false), false)), 1e-4);

    // A fixed reference of known transform: the same conversion.
    auto fixed = boost::make_shared<RBCoordSystem>();
    // With the transform given instead of detected, the frame's own pose error drops out and the
    // position limit returns to 0.02 mm.
    fixed->setStiffset(*p.scene.bodies[1]);
    fixed->detectIt(false);
    fixed->setTransform(toFrame);
    // useProbe hands over the member `cs`, so it has to be replaced first.
    cs = fixed;
    useProbe(p);
    ASSERT_EQ(feed(p), SensorProcessor::Acquired);
    ASSERT_EQ(sp.process(), SensorProcessor::Computed);
    Vector pos2, dir2;
    sp.getProbeData(pos2, dir2);
    EXPECT_LT(distance(pos2, probescene::moved(toFrame, trueTip(p))), 0.02);
    EXPECT_LT(distance(dir2, apply(toFrame, apply(p.scene.pose, tipDir, false), false)), 1e-4);
}

// Status 1 is accepted, 2 outside the volume, 3 outside the planes, 4 not identified or tilted too
// far, 5 dazzled. Status 2 is a warning: the pair is still acquired and its pose stored, unlike 3,
// 4 and 5.
TEST_F(DetectorSPImages, StatusTable)
{
    probescene::Settings hidden;
    hidden.hidden = hidden.targets;
    probescene::Settings turned;  // the probe's axis about 34 degrees off the head's
    turned.pitch = 0.6;
    probescene::Settings reflections;
    reflections.reflections = 12;
    struct Case {
        const char* name;
        probescene::Settings scene;
        int maxBlobs;
        boost::array<double, 10> box;
        // The far plane stays at 2000 in every row. Raising the near plane from 1000 to 1600 is
        // enough to leave the probe in front of it.
        unsigned int nearPlane;
        double maxAngle;
        int status;
        SensorProcessor::ProcessResult result;
    };
    const boost::array<double, 10> all{{4000, 4000, 8000, 0, 0, 0, 0, 0, 0, 0}};
    const boost::array<double, 10> elsewhere{{100, 100, 100, 0, 0, 600, 0, 0, 0, 0}};
    const Case cases[] = {
        {"in view", probescene::Settings(), 50, all, 1000, 30.0, 1, SensorProcessor::Acquired},
        {"hidden", hidden, 50, all, 1000, 30.0, 4, SensorProcessor::AgainFailed},
        {"dazzled", reflections, 10, all, 1000, 30.0, 5, SensorProcessor::AgainFailed},
        {"outside the planes", probescene::Settings(), 50, all, 1600, 30.0, 3,
         SensorProcessor::AgainFailed},
        {"outside the volume", probescene::Settings(), 50, elsewhere, 1000, 30.0, 2,
         SensorProcessor::Acquired},
        {"axis beyond 30 degrees", turned, 50, all, 1000, 30.0, 4, SensorProcessor::AgainFailed},
        {"axis within 40 degrees", turned, 50, all, 1000, 40.0, 1, SensorProcessor::Acquired},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair p(c.scene);
        // Each row sets the blob limit, box, planes and angle again, so nothing carries over from
        // the row before. In the dazzled row the 12 reflections alone exceed the limit of 10
        // blobs.
        head.d2._maxBlobCount = c.maxBlobs;
        head.engine.setParams(head.d2);
        head.volume.initVolume(c.box);
        head.volume.setClippingPlanes(c.nearPlane, 2000);
        useProbe(p);
        sp.setMaximalProbeAngle(c.maxAngle);
        EXPECT_EQ(feed(p), c.result);
        EXPECT_EQ(probeStatus(), c.status);
        EXPECT_EQ(storesPose(p), c.result == SensorProcessor::Acquired);
    }
}

TEST_F(DetectorSPImages, FrameToDetectHiddenStoresNoPose)
{
    Pair both({probescene::Settings(), frameSettings()});
    Pair probeOnly;  // the same probe, no frame in view
    // The frame's body comes from the other pair, because the pair fed below does not draw one.
    // The probe is found and keeps status 1, yet the pair is refused: without the frame the tip
    // could not be expressed in it.
    cs->setStiffset(*both.scene.bodies[1]);
    cs->detectIt(true);
    useProbe(both);
    EXPECT_EQ(feed(probeOnly), SensorProcessor::AgainFailed);
    EXPECT_TRUE(sp.probeDetected());
    EXPECT_FALSE(sp.rfDetected());
    EXPECT_FALSE(storesPose(probeOnly));
    EXPECT_EQ(probeStatus(), 1);
    EXPECT_EQ(OmbrelMonitor::getInstance().getCSStatus(), 4);
}

// One-shot series of 16 needed and 20 to resign over rendered pairs.
struct OneShotImages : DetectorSPImages {
    // Rendered once per test and fed again as often as a series needs. One probe body serves the
    // three pairs, as they differ only in position or in hidden targets.
    Pair still, moved, hidden;
    testsupport::LogCapture data{"Ombrel.Processing.Detection.Data"};

    static probescene::Settings shiftedBy(double dx)
    {
        probescene::Settings s;
        s.x += dx;
        return s;
    }
    static probescene::Settings none()
    {
        probescene::Settings s;
        s.hidden = s.targets;
        return s;
    }
    OneShotImages() : moved(shiftedBy(2.0)), hidden(none())
    {
        useProbe(still);
        sp.setAcqCountNeeded(16);
        sp.setAcqCountToResign(20);
    }
    // Pairs chosen by `which` (index from 0) until the series ends.
    SensorProcessor::ProcessResult series(const std::function<Pair&(int)>& which)
    {
        // Single mode is set after init, the order kept by every series here. The loop stops once
        // the processor no longer acquires, so a series without hidden pairs ends after 16 of the
        // 20.
        sp.init();
        sp.setSingle(true);
        SensorProcessor::ProcessResult r = SensorProcessor::Initialized;
        for (int i = 0; i < 20; ++i) {
            r = sp.process(gp, *which(i).samples.img[0], *which(i).samples.img[1]);
            if (!sp.isAcquiring()) break;
        }
        return r;
    }
};

// In the first series indices 4, 9 and 14 are hidden before the 16th pose is reached at index 18.
// In the second, indices 3, 7, 11, 15 and 19 are hidden, which leaves 15 poses when the limit of
// 20 pairs is met.
TEST_F(OneShotImages, SixteenAmongTwentyAcquireAndTheFifteenthAtTheTwentiethCancels)
{
    // Every fifth pair hidden: the 16th pose comes with the 20th pair.
    EXPECT_EQ(series([&](int i) -> Pair& { return i % 5 == 4 ? hidden : still; }),
              SensorProcessor::Acquired);
    EXPECT_EQ(sp.process(), SensorProcessor::Computed);
    Vector pos, dir;
    sp.getProbeData(pos, dir);
    EXPECT_LT(distance(pos, trueTip(still)), 0.02);
    // Every fourth hidden: the 20th pair brings the 15th pose.
    EXPECT_EQ(series([&](int i) -> Pair& { return i % 4 == 3 ? hidden : still; }),
              SensorProcessor::Cancelled);
}

TEST_F(OneShotImages, PosesFarOffAreOutliersAndRefuseAStandardStylusOnly)
{
    // The Tip Out rows read further down are written only while the engine's logs are on.
    head.engine.enableLogs(true);
    auto fourMoved = [&](int i) -> Pair& { return i % 4 == 1 ? moved : still; };
    // Within the outlier limit: four outliers, left out of the average.
    sp.setOneShotThresholds(0.05, 0.10, 0.25, 0.25);
    // Indices 1, 5, 9 and 13 are moved by 2 mm, so 4 of 16 poses are outliers, a share of 0.25.
    // That equals the limit and passes. Averaged in, they would shift the tip by 4 * 2 / 16 = 0.5
    // mm, far above the 0.02 mm checked below.
    ASSERT_EQ(series(fourMoved), SensorProcessor::Acquired);
    ASSERT_EQ(sp.process(), SensorProcessor::Computed);
    Vector pos, dir;
    sp.getProbeData(pos, dir);
    EXPECT_LT(distance(pos, trueTip(still)), 0.02);
    EXPECT_LT(distance(dir, unit(apply(still.scene.pose, tipDir, false))), 1e-4);
    const auto rows = data.messages(log4cplus::INFO_LOG_LEVEL);
    // The last two rows are the position and the direction of Tip Out, so the position row is the
    // one before last. Its final 32 characters are two cells of 15 plus their semicolons.
    const std::string out = rows[rows.size() - 2];
    ASSERT_NE(out.find("Tip Out"), std::string::npos);
    // Columns 50 and 51: inlier RMS and outlier count.
    EXPECT_EQ(out.substr(out.size() - 32), "0.000          ;4              ;");

    // Past the limit: refused.
    sp.setOneShotThresholds(0.05, 0.10, 0.2, 0.2);
    // The same 0.25 now exceeds 0.2, so the series is acquired but no tip is computed from it.
    ASSERT_EQ(series(fourMoved), SensorProcessor::Acquired);
    EXPECT_EQ(sp.process(), SensorProcessor::ComputeFailed);

    // A stylus that is not standard is never refused.
    struct Stylus {
        const char* name;
        Vector pos, dir;
    } styli[] = {{"length 81", vec(0.0, 0.0, -81.0), tipDir},
                 {"direction y 0.79", tipPos, vec(0.0, 0.79, -0.6131)}};
    // The limits of 0.2 still apply, and the same poses were just refused for the standard stylus.
    // Each row changes one property, the length or the direction, to show that either one is
    // enough to lift the refusal.
    for (Stylus& s : styli) {
        SCOPED_TRACE(s.name);
        sp.setTipData(s.pos, s.dir);
        ASSERT_EQ(series(fourMoved), SensorProcessor::Acquired);
        EXPECT_EQ(sp.process(), SensorProcessor::Computed);
    }
}

}  // namespace dspimages
