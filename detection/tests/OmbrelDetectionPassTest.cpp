/*
 * Checks what a detection pass does besides finding one body: it regulates the shutters, reports
 * absent or multiple bodies, looks for single targets among the free points, and writes traces.
 * The exposure tests depend on three places agreeing: the camera regulators in Head, the shutter
 * stamped on the images, and the one in the grab parameters, which detect may rewrite. odeRegulate
 * and odeTaken bring these to a known start before the pass. The trace tests open a LogCapture
 * before the engine exists, so that its first lines are caught too.
 */
#include <algorithm>

#include "detection/tests/OmbrelDetectionTestSupport.h"
#include "testing/TestSupport.h"

namespace {

using odtest::Head;
using odtest::Samples;

probescene::Scene& odeScene()
{
    static probescene::Scene* s = [] {
        auto* scene = new probescene::Scene(probescene::Settings());
        scene->render(0.5, 5);
        return scene;
    }();
    return *s;
}

// Regulators of time base 1, offset 0 (maximum shutter 250), default 125,
// at shutter 100, aiming at grey level 128; regulation on.
void odeRegulate(Head& head)
{
    for (CameraAdaptation* a : {&head.cam0, &head.cam1}) {
        a->setShutterTimeBase(1);
        a->setOffset(0.0);
        a->initShutter(100);
        a->setGreyLevel(128);
    }
    // The switch sits in the head's parameters and is handed to the engine by setParams, so a
    // later change needs that call again.
    head.cps._bAdaptativeShutter = true;
    head.engine.setParams(head.cps);
}

// Samples and grab parameters with the given shutters (gain 0).
void odeTaken(Samples& samples, grabMaster::GrabParams& gp, unsigned long s0, unsigned long s1)
{
    // The images carry the shutter they were taken with, the grab parameters the one asked for.
    // Regulation waits until they agree, so equal values mean that no change is pending.
    samples.img[0]->setShutter(s0);
    samples.img[1]->setShutter(s1);
    samples.img[0]->setGain(0);
    samples.img[1]->setGain(0);
    gp.camVideoCfg(su::Camera0).setShutter(s0);
    gp.camVideoCfg(su::Camera1).setShutter(s1);
    gp.camVideoCfg(su::Camera0).setGain(0);
    gp.camVideoCfg(su::Camera1).setGain(0);
}

TEST(OmbrelDetectionExposure, BrightProbeShortensBothShutters)
{
    Head head;
    odeRegulate(head);
    head.engine.setSearchList({odeScene().body}, {});
    Samples samples(*odeScene().frame);
    grabMaster::GrabParams gp;
    odeTaken(samples, gp, 100, 100);
    EXPECT_FALSE(samples.detect(head.engine, gp));
    EXPECT_TRUE(head.engine.shouldShutterChange());
    for (su::StereoCamId c : {su::Camera0, su::Camera1}) {
        const unsigned long s = gp.camVideoCfg(c).getShutter();
        // For scale, 100 * 128 / 220 is about 58, well inside the bounds of 30 and 100.
        EXPECT_LT(s, 100u);  // peaks of about 220 against an aim of 128
        EXPECT_GT(s, 30u);
        // The regulator must expect the very value written to the grab parameters, or the next
        // image would not count as taken with it.
        EXPECT_TRUE((c == su::Camera0 ? head.cam0 : head.cam1)
                        .isShutterReached(static_cast<unsigned short>(s)));
    }
}

TEST(OmbrelDetectionExposure, NoRegulationWhileAChangeIsInFlightOrWhenOff)
{
    for (bool off : {false, true}) {
        Head head;
        odeRegulate(head);
        if (off) {
            head.cps._bAdaptativeShutter = false;
            head.engine.setParams(head.cps);
        }
        head.engine.setSearchList({odeScene().body}, {});
        Samples samples(*odeScene().frame);
        grabMaster::GrabParams gp;
        odeTaken(samples, gp, 100, 100);
        // Camera 1 alone lags, at 90 against 100, and that is enough to hold back both cameras.
        if (!off) samples.img[1]->setShutter(90);  // taken before the last change
        testsupport::LogCapture log("Analyzer");
        EXPECT_FALSE(samples.detect(head.engine, gp));
        EXPECT_FALSE(head.engine.shouldShutterChange());
        EXPECT_EQ(gp.camVideoCfg(su::Camera0).getShutter(), 100u);
        EXPECT_EQ(gp.camVideoCfg(su::Camera1).getShutter(), 100u);
        EXPECT_TRUE(head.cam1.isShutterReached(100));
        // The first figure is the switch, the next four tell whether each shutter and gain is in
        // place. A late camera 1 gives 1, then 1 1 0 1; regulation off gives 0, then 1 1 1 1.
        EXPECT_TRUE(log.has(log4cplus::TRACE_LOG_LEVEL,
                            std::string(" no adaptShutter ") + (off ? "0" : "1") +
                                " shutt0 reached 1 gain0 reached 1 shutt1 reached " +
                                (off ? "1" : "0") + " gain1 reached 1"));
    }
}

TEST(OmbrelDetectionExposure, NothingIdentifiedGoesBackToTheDefaults)
{
    // Camera 1 away from its default: both go back; at the defaults already:
    // nothing changes.
    for (unsigned long s1 : {100ul, 125ul}) {
        Head head;
        odeRegulate(head);
        // Camera 0 is at its default in both rounds, so a reported change can only come from
        // camera 1.
        head.cam0.initShutter(125);
        head.cam1.initShutter(static_cast<unsigned short>(s1));
        Samples samples(*odeScene().frame);
        grabMaster::GrabParams gp;
        odeTaken(samples, gp, 125, s1);
        EXPECT_FALSE(samples.detect(head.engine, gp));  // no rigid body searched
        // True for 100, where camera 1 goes to 125, and false for 125: keeping the value already
        // in force is not a change.
        EXPECT_EQ(head.engine.shouldShutterChange(), s1 != 125);
        EXPECT_EQ(gp.camVideoCfg(su::Camera0).getShutter(), 125u);
        EXPECT_EQ(gp.camVideoCfg(su::Camera1).getShutter(), 125u);
        EXPECT_TRUE(head.cam1.isShutterReached(125));
    }
}

TEST(OmbrelDetectionStatus, BodyNotInTheScene)
{
    probescene::Scene& scene = odeScene();
    std::mt19937 random(77);
    auto other = testsupport::makeIdentifiableBody(random, "other", 6, 150.0, 0.5);
    Head head;
    head.engine.setSearchList({scene.body, other}, {});
    Samples samples(*scene.frame);
    grabMaster::GrabParams gp;
    EXPECT_FALSE(samples.detect(head.engine, gp));
    // Both outputs start with marks to show what the call writes. The count becomes 0 but the pose
    // is left alone, so a caller has to check the status before using a pose.
    unsigned int count = 9;
    boost::array<double, 6> pose{{1, 2, 3, 4, 5, 6}};
    std::vector<std::bitset<7>> bits;
    EXPECT_EQ(head.engine.getRbDetection("other", count, pose, bits), std::bitset<4>());
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(pose[5], 6.0);  // left as it was
    // One cleared entry for each of the body's six targets, so indexing by target stays possible.
    EXPECT_EQ(bits, std::vector<std::bitset<7>>(6));
    EXPECT_EQ(head.engine.nbIdentified().at("other"), 0u);
    // Only the probe's points are listed.
    EXPECT_EQ(head.engine.getRbDetectedTargets().size(), 8u);
    for (const auto& p : head.engine.getRbDetectedTargets()) EXPECT_EQ(p.second, "probe");
    // A name never searched.
    EXPECT_EQ(head.engine.getRbDetection("nobody", count, pose, bits), std::bitset<4>());
}

TEST(OmbrelDetectionStatus, TwoBodiesInOnePass)
{
    probescene::Settings a, b;
    b.id = "second";
    b.seed = 11;
    b.targets = 6;
    b.span = 150.0;
    b.x = -250.0;
    b.y = 120.0;
    b.z = 1650.0;
    a.x = 200.0;
    probescene::Scene scene(std::vector<probescene::Settings>{a, b});
    scene.render(0.5, 3);
    Head head;
    head.engine.setSearchList(scene.bodies, {});
    Samples samples(*scene.frame);
    grabMaster::GrabParams gp;
    EXPECT_FALSE(samples.detect(head.engine, gp));
    unsigned int n[2] = {0, 0};
    boost::array<double, 6> pose{};
    std::vector<std::bitset<7>> bits;
    EXPECT_EQ(head.engine.getRbDetection("probe", n[0], pose, bits), std::bitset<4>(0xF));
    EXPECT_EQ(head.engine.getRbDetection("second", n[1], pose, bits), std::bitset<4>(0xF));
    const auto& points = head.engine.getRbDetectedTargets();
    ASSERT_EQ(points.size(), n[0] + n[1]);
    // The points come body by body in the order of the search list: with 8 and 6 identified, 0 to
    // 7 are the probe's and 8 to 13 the second's.
    for (std::size_t k = 0; k < points.size(); ++k)
        EXPECT_EQ(points[k].second, k < n[0] ? "probe" : "second") << k;
    EXPECT_GE(n[0] + n[1], 12u);
    // The couples of both bodies' identified targets are left out of the
    // free targets.
    EXPECT_LE(head.engine.getDetectedTargets().size(), 14u - n[0] - n[1]);
    for (const auto& free : head.engine.getDetectedTargets())
        for (const auto& p : points) {
            double d2 = 0;
            for (int r = 0; r < 3; ++r)
                d2 += (free.first[r] - p.first[r]) * (free.first[r] - p.first[r]);
            // The distance is squared, but 1 is its own square, so this asks for more than 1
            // between the points.
            EXPECT_GT(d2, 1.0);
        }
}

}  // namespace

namespace {

// Dazzling voids the detection but not the exposure control; an engine that skipped regulation
// here could stay dazzled.
TEST(OmbrelDetectionExposure, DazzledFrameStillRegulates)
{
    Head head;
    odeRegulate(head);
    head.cam0.initShutter(125);
    head.engine.setSearchList({odeScene().body}, {});
    Samples samples(*odeScene().frame);
    grabMaster::GrabParams gp;
    odeTaken(samples, gp, 125, 100);
    // The limit is lowered instead of the images being changed: the probe's eight targets alone
    // exceed 5.
    head.d2._maxBlobCount = 5;  // every image has more blobs
    head.engine.setParams(head.d2);
    EXPECT_TRUE(samples.detect(head.engine, gp));
    EXPECT_TRUE(head.engine.shouldShutterChange());  // camera 1 back to its default
    EXPECT_EQ(gp.camVideoCfg(su::Camera1).getShutter(), 125u);
}

TEST(OmbrelDetectionTraces, OperationsTraceOnTheLibraryLogger)
{
    testsupport::LogCapture log("Analyzer");
    {
        // The inner block ends the engine's life before the log is read, because the destructor's
        // line is among those expected.
        Head head(true);
        head.engine.getTC(CamIdx1);
        head.engine.setSearchList({odeScene().body}, {});
        Samples samples(*odeScene().frame);
        grabMaster::GrabParams gp;
        samples.detect(head.engine, gp);
        std::set<unsigned long> couples;
        head.engine.getRbStatus("probe", couples);
    }
    for (const char* line :
         {"Entering DetectionFrame::DetectionFrame(...,multiThread= 1).",
          "Entering OmbrelDetection::OmbrelDetection(...,multiThread= 1).",
          "Entering OmbrelDetection::getTC(1).", "Entering DetectionFrame::getTC(1).",
          "Entering OmbrelDetection::setCamData(camId= 1,...).",
          "Entering OmbrelDetection::f2dDefine(0,...).", "Entering OmbrelDetection::detect(...).",
          "Entering OmbrelDetection::getRbStatus(sId= probe,...).",
          "Entering OmbrelDetection::setSearchList(vpRbs, vRbProcess).",
          "Entering OmbrelDetection::~OmbrelDetection().", "OmbrelDetection::dazzled"})
        EXPECT_TRUE(log.has(log4cplus::TRACE_LOG_LEVEL, line)) << line;
    // What follows 0x is an address that can vary between runs, so only the beginning is matched.
    EXPECT_TRUE(log.contains("Entering OmbrelDetection::detectBlobsInImg0(0x"));
    EXPECT_TRUE(log.contains("Entering OmbrelDetection::detectBlobsInImg1(0x"));
}

// The body's statuses, target statuses, couples and points are the same
// whether the localizer's trace is on (its calls one target at a time, each
// with its line) or off (one call for the body).
TEST(OmbrelDetectionTraces, BodyStatusTheSameWithTheLocalizerTraceOnOrOff)
{
    struct Result {
        std::bitset<4> status;
        std::set<unsigned long> couples;
        std::vector<std::bitset<7>> targets;
        DetectionFrame::RbDetectedTargets points;
        unsigned int identified = 0;
    } results[2];
    for (int traced = 0; traced < 2; ++traced) {
        // Held by pointer so that the capture exists in the traced run only, yet outlives the if
        // that creates it.
        std::unique_ptr<testsupport::LogCapture> log;
        if (traced) log = std::make_unique<testsupport::LogCapture>("PoseFinder");
        Head head;
        head.engine.setSearchList({odeScene().body}, {});
        Samples samples(*odeScene().frame);
        grabMaster::GrabParams gp;
        samples.detect(head.engine, gp);
        Result& r = results[traced];
        r.status = head.engine.getRbStatus("probe", r.couples);
        r.targets = head.engine.targetsStatus().at("probe");
        r.points = head.engine.getRbDetectedTargets();
        r.identified = head.engine.nbIdentified().at("probe");
        // Proves that the traced run took the path with one call per target; otherwise the test
        // could compare one path with itself.
        if (traced) {
            EXPECT_TRUE(log->contains("Entering PoseFinder::isRbTargetIdentified(idRb=probe"));
        }
    }
    // Two runs that found nothing would agree as well, so the body must be found, with at least
    // the three points a pose in space needs.
    ASSERT_TRUE(results[0].status[1]);
    EXPECT_GT(results[0].identified, 2u);
    EXPECT_EQ(results[0].status, results[1].status);
    EXPECT_EQ(results[0].couples, results[1].couples);
    // Each identified target has a couple of its own: one used twice would make the set smaller
    // than the count.
    EXPECT_EQ(results[0].couples.size(), results[0].identified);
    EXPECT_EQ(results[0].targets, results[1].targets);
    EXPECT_EQ(results[0].points, results[1].points);
    EXPECT_EQ(results[0].identified, results[1].identified);
}

// With the status log at TRACE the 2D stage writes its lines per image: with
// workers they come in the order of one thread, image 0's before image 1's.
TEST(OmbrelDetectionTraces, StageLinesOfWorkersInTheOrderOfOneThread)
{
    std::vector<testsupport::LogCapture::Event> lines[2];
    for (int workers = 0; workers < 2; ++workers) {
        testsupport::LogCapture log("Ombrel.Processing.Detection.Status");
        Head head(workers != 0);
        head.engine.setSearchList({odeScene().body}, {});
        Samples samples(*odeScene().frame);
        grabMaster::GrabParams gp;
        // The first pass starts the workers and the next two reuse them; the order must hold in
        // both situations.
        for (int pass = 0; pass < 3; ++pass) samples.detect(head.engine, gp);
        lines[workers] = log.snapshot();
    }
    ASSERT_FALSE(lines[0].empty());
    // rfind with position 0 tests for a prefix. Two logs without the stage's lines could be equal
    // too, so their presence is checked first.
    EXPECT_TRUE(std::any_of(lines[0].begin(), lines[0].end(), [](const auto& e) {
        return e.second.rfind("Detection SubPixellique 1", 0) == 0;
    }));
    EXPECT_EQ(lines[1], lines[0]);
}

}  // namespace

namespace {

TEST(OmbrelDetectionTargets, SearchedTargetsAmongTheFreeOnes)
{
    probescene::Settings settings;
    settings.reflections = 2;
    probescene::Scene scene(settings);
    scene.render(0.5, 6);
    // The reflections in the central frame (the scene's points are camera 0's).
    const MatrixTH central = probescene::centralRef();
    // A negative truth entry marks a point that is no target of the body. Searched positions are
    // in the central frame, so the points are moved there first.
    std::vector<Vector> reflections;
    for (std::size_t k = 0; k < scene.points.size(); ++k)
        if (scene.truth[k] < 0) reflections.push_back(probescene::moved(central, scene.points[k]));
    ASSERT_EQ(reflections.size(), 2u);
    auto near = [&](const Vector& p, double dx) {
        return boost::array<double, 3>{{p[0] + dx, p[1], p[2]}};
    };
    Head head;
    head.engine.setSearchList({scene.body}, {});
    // This overload adds to the body search and does not replace it: the probe is still
    // identified, so two free points remain below, not ten.
    head.engine.setSearchList(DetectionFrame::TargetSearchList{
        {"a", {near(reflections[0], 0.5), ""}},
        {"b", {near(reflections[0], -0.5), ""}},
        {"c", {near(reflections[1], 0.3), ""}},
        {"far", {near(reflections[1], 50.0), ""}},
        {"ghost", {{{0, 0, 0}}, "nobody"}},
    });
    Samples samples(*scene.frame);
    grabMaster::GrabParams gp;
    EXPECT_FALSE(samples.detect(head.engine, gp));
    ASSERT_EQ(head.engine.getDetectedTargets().size(), 2u);

    boost::array<double, 3> pos{{-1, -1, -1}};
    bool shared = false;
    // "a" and "b" share the first reflection, "c" has the second alone.
    for (const char* id : {"a", "b"}) {
        // The request's own status is complete even when its point is shared, which the flag
        // tells. In the detected target's bits, sharing clears bit 3 instead.
        EXPECT_EQ(head.engine.getTgtDetection(id, pos, shared), std::bitset<7>("0001111")) << id;
        EXPECT_TRUE(shared) << id;
        // The measured position is returned, not the searched one, which is 0.5 off and would fail
        // here.
        EXPECT_NEAR(pos[0], reflections[0][0], 0.3);
    }
    EXPECT_EQ(head.engine.getTgtDetection("c", pos, shared), std::bitset<7>("0001111"));
    EXPECT_FALSE(shared);
    EXPECT_NEAR(pos[2], reflections[1][2], 0.3);
    pos = {{7, 8, 9}};
    EXPECT_EQ(head.engine.getTgtDetection("far", pos, shared), std::bitset<7>());
    EXPECT_EQ(head.engine.getTgtDetection("ghost", pos, shared), std::bitset<7>());
    EXPECT_EQ(pos[0], 7.0);  // left as it was
    // The detected targets' own bits: taken, in the volume and the planes,
    // not taken twice for the first only.
    std::vector<std::bitset<7>> bits;
    for (const auto& t : head.engine.getDetectedTargets()) bits.push_back(t.second);
    // A bitset has no order of its own and the list's order is not relied on, so sorting is by
    // value: 7 for the shared reflection, then 15.
    std::sort(bits.begin(), bits.end(), [](const std::bitset<7>& x, const std::bitset<7>& y) {
        return x.to_ulong() < y.to_ulong();
    });
    EXPECT_EQ(bits[0], std::bitset<7>("0000111"));
    EXPECT_EQ(bits[1], std::bitset<7>("0001111"));
}

}  // namespace
