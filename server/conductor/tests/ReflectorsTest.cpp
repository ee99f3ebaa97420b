// The reflector measurement module driven as the controller drives it, on
// rendered image pairs of a probe, a reference frame and free targets at
// known positions.
#include "server/conductor/modules/Reflectors.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cmath>
#include <limits>
#include <memory>

#include "bodies/stiffset/Stiffset.h"
#include "comm/doortalk/ReflectorToUCB.h"
#include "comm/doortalk/UforReflectorDoorCoder.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBCoordSystem.h"
#include "frame/RBProbe.h"
#include "frame/tests/ProbeModelSupport.h"
#include "server/conductor/tests/DataServicesFixture.h"
#include "server/conductor/tests/SurveyFixture.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RBEditSettings.h"
#include "settings/RFDetectorSettings.h"
#include "testing/DetectionHead.h"
#include "testing/ProbeScenes.h"
#include "testing/ScriptedProbe.h"
#include "testing/TestSupport.h"
#include "testing/VideoHub.h"

namespace reflectorstest {

// What the module sends, in order: "160", "161 <code>", "162", "36279 <mode>".
struct Answers : oisa::ReflectorToUCB {
    // One record per 162. The tip and direction arrive as pointers, so their three values are
    // copied here and stay valid after the call returns.
    struct Targets {
        bool probe;
        double tip[3], dir[3];
        std::vector<Vector> positions;
        std::vector<unsigned short> statuses;
        int selected;
    };
    struct Point {
        double pos[3], dir[3];
        int mode;
    };
    std::vector<std::string> messages;
    std::vector<Targets> targets;
    std::vector<Point> points;
    // Positions handed over with 160, one per started measurement, in the order of the "160"
    // entries in messages.
    std::vector<Vector> starts;

    void onTargets(bool probe, double* const tip, double* const dir,
                   const std::vector<Vector>& positions, const std::vector<unsigned short>& statuses,
                   int selected) override
    {
        // The record and the message are added together, so targets.back() belongs to the latest
        // "162".
        targets.push_back({probe, {tip[0], tip[1], tip[2]}, {dir[0], dir[1], dir[2]}, positions,
                           statuses, selected});
        messages.push_back("162");
    }
    void onStartMeasure(double* const p) override
    {
        starts.push_back(Vector(p, 3));
        messages.push_back("160");
    }
    void onError(ReflectorData::Error e) override
    {
        messages.push_back("161 " + std::to_string(static_cast<int>(e)));
    }
    void onMeasure(double* const pos, double* const dir, OAData::ProbeMode mode) override
    {
        points.push_back({{pos[0], pos[1], pos[2]}, {dir[0], dir[1], dir[2]}, mode});
        messages.push_back("36279 " + std::to_string(static_cast<int>(mode)));
    }
    // Messages other than 162.
    std::vector<std::string> events() const
    {
        // A 162 comes with the frames, so its number depends on how many were fed. Leaving it out
        // lets a test compare the exact sequence of the other answers.
        std::vector<std::string> out;
        for (const auto& m : messages)
            if (m != "162") out.push_back(m);
        return out;
    }
    void clear()
    {
        // All four lists are emptied together. After a clear, index 0 of each list is the first
        // answer of the step under test.
        messages.clear();
        targets.clear();
        points.clear();
        starts.clear();
    }
};

// Reads three values from b, so it takes a plain array as well as the data of a Vector.
double distance(const Vector& a, const double* b)
{
    double s = 0.0;
    for (int k = 0; k < 3; ++k) s += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(s);
}

double distance(const Vector& a, const Vector& b) { return distance(a, b.data()); }

// The probe, the reference frame beside it and `reflections` free targets.
probescene::Scene makeScene(int reflections, bool frameSeen = true, bool probeSeen = true)
{
    probescene::Settings probe;
    probe.reflections = reflections;
    // Hiding as many targets as the body has makes it disappear from the images while the scene
    // still holds its pose.
    if (!probeSeen) probe.hidden = probe.targets;
    probescene::Settings frame;
    frame.id = "frame";
    frame.targets = 6;
    frame.seed = 11;
    frame.x = -230.0;
    frame.y = 120.0;
    frame.z = 1450.0;
    if (!frameSeen) frame.hidden = frame.targets;
    // The order matters: the fixture takes bodies[1] and poses[1] as the reference frame, and the
    // scene's own body and pose as the probe.
    probescene::Scene scene({probe, frame});
    scene.render();
    return scene;
}

// A rendered scene with the image pair made from it, which can be fed any number of times.
struct Pair {
    probescene::Scene scene;
    std::unique_ptr<detectionhead::Samples> samples;
    explicit Pair(probescene::Scene s) : scene(std::move(s))
    {
        // Built from the member and not from the parameter, which has been moved from by now.
        samples.reset(new detectionhead::Samples(*scene.frame, 1000.0));
    }
};

// The tip in the coordinates of the probe body, used unless a test calibrates another one.
const double kTipAt[3] = {1.0, 2.0, -60.0};
// Noiseless rendered targets triangulate within this of the scene (mm).
const double kTriangulation = 0.05;

// Members are destroyed in reverse order, so the fixture lets go of the module before the head,
// the video hub and the settings it was built with. Keep them declared above it.
struct ReflectorsModule : ::testing::Test {
    surveytest::LiveSession session;
    testsupport::VideoHub video;
    detectionhead::Head<> head;
    boost::shared_ptr<Answers> answers = boost::make_shared<Answers>();
    testsupport::TempDir dir{"reflectors-module"};
    RBEditSettings rbSettings;
    ProbeDetectorSettings probeSettings;
    RFDetectorSettings rfSettings;
    boost::shared_ptr<probetest::ScriptedDevices> devices =
        boost::make_shared<probetest::ScriptedDevices>();
    boost::shared_ptr<probetest::RecordingHandler> handler =
        boost::make_shared<probetest::RecordingHandler>();
    boost::shared_ptr<RBProbe> probe = boost::make_shared<RBProbe>();
    boost::shared_ptr<RBCoordSystem> cs = boost::make_shared<RBCoordSystem>();
    boost::shared_ptr<oapm::Reflectors> module;
    grabMaster::GrabParams gp;
    // Both scenes have the same probe and 20 free targets; in the second one the reference frame
    // is hidden. Switching between the two therefore changes nothing but the frame's visibility.
    Pair full{makeScene(20)};
    Pair noFrame{makeScene(20, false)};
    // The free targets in the sensor frame.
    std::vector<Vector> free;
    // Set by the first makeProbe(). A later start() in the same test keeps the first probe model,
    // and its tip argument then has no effect.
    bool probeMade = false;

    ReflectorsModule()
    {
        // The monitor is a singleton, so its state outlives a test. It is set here for each test
        // because NothingSentWhileTheSystemIsNotReady leaves it at status 0, with which the module
        // sends nothing.
        OmbrelMonitor::getInstance().setTxTypeCompatible(true);
        OmbrelMonitor::getInstance().setSensorStatus(StatusData::SensorStatus(13), 0.0);
        probeSettings._probeRmsThreshold = 0.5;
        rfSettings._csRmsThreshold = 0.5;
        const MatrixTH central = probescene::centralRef();
        // A truth value below 0 marks a point that belongs to no body. The points are moved into
        // the sensor frame, the one that requests and 162 use, and keep the order of the scene.
        for (std::size_t i = 0; i < full.scene.points.size(); ++i)
            if (full.scene.truth[i] < 0)
                free.push_back(probescene::moved(central, full.scene.points[i]));
        // The scene's frame as the reference, to be detected.
        cs->setStiffset(*full.scene.bodies[1]);
        cs->detectIt(true);
    }
    ~ReflectorsModule() override
    {
        // The pointer is empty when a test has already released its module, as
        // CountOfZeroOrWrappingToZeroMeasuresOneFrame does.
        if (module) module->clearCB(true);
    }

    // The probe model with the scene's body and a straight tip calibrated at
    // tipInProbe.
    void makeProbe(const double* tipInProbe)
    {
        if (probeMade) return;
        probeMade = true;
        testsupport::setUpProbeModel(*probe, *full.scene.body, dir.path.string(), devices, handler,
                                     tipInProbe);
    }

    // As the controller starts the measure action in reflector mode.
    void start(const double* tipInProbe = kTipAt)
    {
        // The probe model has to exist before it is handed to the module, and reset() comes last,
        // once frame and probe are set. Tests change the settings before this call or pass them
        // again through init().
        makeProbe(tipInProbe);
        module = boost::make_shared<oapm::Reflectors>(video.hub, head.engine, head.volume, answers,
                                                      rbSettings, probeSettings, rfSettings);
        module->setTargetCS(cs);
        module->setProbe(probe);
        module->reset();
    }
    // One call stands for one camera frame, so the number of calls is the number of frames the
    // module has counted.
    void feed(Pair& p) { module->onImages(gp, *p.samples->img[0], *p.samples->img[1]); }
    void request(const Vector& sensorPos)
    {
        // The module gets a local copy, so the list of free targets cannot change through the
        // pointer.
        double p[3] = {sensorPos[0], sensorPos[1], sensorPos[2]};
        module->onDetectTarget(p);
    }
    void click()
    {
        // Of the three buttons the middle one, index 1, reports a click; none is held down.
        module->onButton(7, ButtonsStatus{{0, 0, 0}}, ButtonsEvents{{0, BE_Clicked, 0}});
    }
    // A sensor-frame point in the reference frame of the scene.
    Vector inFrame(const Vector& sensorPos) const
    {
        // The pose takes frame coordinates to the sensor, so its inverse gives the coordinates in
        // which 36279 reports points.
        return probescene::moved(MatrixTH(full.scene.poses[1].inverse()), sensorPos);
    }
    Vector tipInSensor(const double* tipInProbe = kTipAt) const
    {
        // The tip given here must be the one start() was called with, otherwise the expected
        // position belongs to another probe.
        return probescene::moved(full.scene.pose, Vector(tipInProbe, 3));
    }
};

TEST_F(ReflectorsModule, RequestedTargetIsMeasuredAfterSixteenFrames)
{
    start();
    feed(full);  // the frame's transform known, as when the user picks
    // The first frame has already sent its idle point and a 162. They are dropped so that the
    // events begin with the request.
    answers->clear();
    const Vector& target = free[3];
    request(target);
    ASSERT_EQ(answers->events(), (std::vector<std::string>{"160"}));
    // 160 repeats the requested position itself, hence a tolerance far below that of a
    // triangulated one.
    EXPECT_LT(distance(target, answers->starts[0]), 1e-9);
    // Fifteen hits are one short of the sixteen needed: no result yet, and the measurement is
    // still running.
    for (int i = 0; i < 15; ++i) feed(full);
    EXPECT_EQ(answers->events(), (std::vector<std::string>{"160"}));
    EXPECT_TRUE(module->isMeasuring());
    // The searched target is the selected one of the frames' lists.
    const Answers::Targets& frame = answers->targets.back();
    // A selected index of -1 means no target, so this must stop the test before the index is used
    // below.
    ASSERT_GE(frame.selected, 0);
    EXPECT_LT(distance(frame.positions[frame.selected], target), kTriangulation);
    // The six extra positions are the targets of the reference frame. Those of the probe are not
    // in the list.
    EXPECT_EQ(frame.positions.size(), free.size() + 6);

    feed(full);
    // Mode 1 marks the measured target; the idle tip position comes with mode 0.
    ASSERT_EQ(answers->events(), (std::vector<std::string>{"160", "36279 1"}));
    const Answers::Point& got = answers->points.back();
    EXPECT_LT(distance(inFrame(target), got.pos), kTriangulation);
    // A target has no tip direction, so a fixed one is sent and can be compared exactly.
    EXPECT_EQ(got.dir[0], 0.0);
    EXPECT_EQ(got.dir[1], 0.0);
    EXPECT_EQ(got.dir[2], -1.0);
    EXPECT_FALSE(module->isMeasuring());
    // The probe's handler is told the outcome as well: 1 here, 0 when a measurement ends on
    // misses.
    EXPECT_EQ(handler->calls, (std::vector<std::string>{"measured 1"}));
}

TEST_F(ReflectorsModule, IdleFramesSendTheTipInTheReferenceFrame)
{
    start();
    feed(full);
    ASSERT_EQ(answers->events(), (std::vector<std::string>{"36279 0"}));
    // The same tip is checked twice, in the reference frame for 36279 and in the sensor frame for
    // 162 below. Mixing up the two frames would fail one of the checks.
    EXPECT_LT(distance(inFrame(tipInSensor()), answers->points[0].pos), 0.05);
    // 162 carries the tip in the sensor frame, and the free targets with
    // their statuses (all inside the planes and the volume here).
    const Answers::Targets& t = answers->targets[0];
    EXPECT_TRUE(t.probe);
    EXPECT_LT(distance(tipInSensor(), t.tip), 0.05);
    EXPECT_EQ(t.selected, -1);
    ASSERT_EQ(t.positions.size(), free.size() + 6);
    // The order of the reported positions is not assumed: each free target looks for the closest
    // one.
    for (std::size_t i = 0; i < free.size(); ++i) {
        double best = 1e9;
        for (const Vector& p : t.positions) best = std::min(best, distance(free[i], p));
        EXPECT_LT(best, kTriangulation) << i;
    }
    for (unsigned short s : t.statuses) EXPECT_EQ(s, 0);
}

TEST_F(ReflectorsModule, MissedTargetEndsTheMeasurementAfterTwentyMisses)
{
    start();
    Pair without(makeScene(19));  // free[19] not rendered
    feed(full);
    answers->clear();
    request(free[19]);
    // Ten hits among twenty misses, never consecutive for long.
    for (int i = 0; i < 30; ++i) {
        feed(i % 3 == 0 ? full : without);
        if (i < 29) {
            EXPECT_TRUE(module->isMeasuring()) << i;
        }
    }
    // Code 2 is the answer for a target missed too often; no point is sent for the ten hits.
    EXPECT_EQ(answers->events(), (std::vector<std::string>{"160", "161 2"}));
    EXPECT_FALSE(module->isMeasuring());
    EXPECT_EQ(handler->calls, (std::vector<std::string>{"measured 0"}));
}

TEST_F(ReflectorsModule, TargetOutsideThePlanesAddsNothingAndCountsNoMiss)
{
    // The deepest free target, well behind the probe and the frame.
    std::size_t deepest = 0;
    for (std::size_t i = 0; i < free.size(); ++i)
        if (free[i][2] > free[deepest][2]) deepest = i;
    double bodies = 0.0;
    for (std::size_t i = 0; i < full.scene.points.size(); ++i)
        if (full.scene.truth[i] >= 0)
            bodies = std::max(bodies,
                              probescene::moved(probescene::centralRef(), full.scene.points[i])[2]);
    // The far plane goes halfway between the two depths, so this leaves more than 10 mm on either
    // side of it.
    ASSERT_GT(free[deepest][2], bodies + 20.0);
    // With a limit of 1, one counted miss would end the measurement. That it survives the frame
    // outside the planes shows that this frame was not counted.
    probeSettings._oneShotAcqCountToResign = 1;
    start();
    feed(full);
    answers->clear();
    request(free[deepest]);
    // Fifteen hits again, so that the next frame would complete the measurement if it added one.
    for (int i = 0; i < 15; ++i) feed(full);
    // The module was given this volume at its start, and the change takes effect with the next
    // frame.
    head.volume.setClippingPlanes(1000, (free[deepest][2] + bodies) / 2);
    feed(full);
    // The target is still found and selected, but with status 2 for lying outside the planes.
    EXPECT_EQ(answers->targets.back().statuses[answers->targets.back().selected], 2);
    head.volume.setClippingPlanes(1000, 2000);
    EXPECT_EQ(answers->events(), (std::vector<std::string>{"160"}));
    // Back inside the planes, this frame is the sixteenth hit and brings the result.
    feed(full);
    EXPECT_EQ(answers->events(), (std::vector<std::string>{"160", "36279 1"}));
}

TEST_F(ReflectorsModule, TipNearATargetAndSecondButtonStartTheMeasurement)
{
    // The tip 3 mm from free[5], the nearest target to it.
    Vector near = free[5];
    near[0] += 3.0;
    const Vector tip = probescene::moved(MatrixTH(full.scene.pose.inverse()), near);
    double tipAt[3] = {tip[0], tip[1], tip[2]};
    rbSettings._probeDetectRadius = 500;
    start(tipAt);
    feed(full);
    // The nearest position is worked out here over the whole list, frame targets included, and
    // must be the one the module selected.
    std::size_t nearest = 0;
    const Answers::Targets& t = answers->targets.back();
    for (std::size_t i = 0; i < t.positions.size(); ++i)
        if (distance(near, t.positions[i]) < distance(near, t.positions[nearest])) nearest = i;
    EXPECT_EQ(t.selected, static_cast<int>(nearest));
    EXPECT_LT(distance(free[5], t.positions[nearest]), 0.01);
    answers->clear();
    click();
    ASSERT_EQ(answers->events(), (std::vector<std::string>{"160"}));
    // The measurement starts at the target, not at the tip, which is 3 mm away and would miss this
    // bound.
    EXPECT_LT(distance(free[5], answers->starts[0]), 0.01);
    EXPECT_TRUE(module->isMeasuring());

    // A radius of 0: nothing can be chosen, a click does nothing.
    rbSettings._probeDetectRadius = 0;
    // init() is called with a measurement running. The next frame sends an idle point with mode 0,
    // so that measurement does not go on.
    module->init(rbSettings, probeSettings, rfSettings);
    answers->clear();
    feed(full);
    click();
    EXPECT_EQ(answers->events(), (std::vector<std::string>{"36279 0"}));
    EXPECT_EQ(answers->targets.back().selected, -1);
}

TEST_F(ReflectorsModule, UnseenFrameEmptiesTargetsAndEndsTheMeasurement)
{
    start();
    // Without the frame there is nothing to express positions in: the 162 is still sent, with an
    // empty list, and no tip position follows.
    feed(noFrame);
    ASSERT_EQ(answers->targets.size(), 1u);
    EXPECT_TRUE(answers->targets[0].positions.empty());
    EXPECT_TRUE(answers->events().empty());
    // A request is accepted even though the last pair did not show the frame.
    request(free[0]);
    feed(full);
    // One frame without the reference ends the measurement at once with code 3, whereas a missed
    // target is tolerated for a number of frames.
    feed(noFrame);
    EXPECT_EQ(answers->events(), (std::vector<std::string>{"160", "161 3"}));
    EXPECT_FALSE(module->isMeasuring());
}

TEST_F(ReflectorsModule, RequestsRefusedWhileMeasuringOrOutsideThePlanes)
{
    start();
    // Two positions to refuse: one beyond the far plane, and one whose depth is fine but whose y
    // is NaN. A NaN makes every ordered comparison false, so a range check on the depth alone
    // would let it pass.
    Vector behind = free[0];
    behind[2] = 2500.0;
    Vector nan = free[0];
    nan[1] = std::numeric_limits<double>::quiet_NaN();
    request(behind);
    request(nan);
    request(free[0]);
    // Refused with code 0 because the request before it is still being measured; that one goes on
    // undisturbed.
    request(free[1]);
    EXPECT_EQ(answers->events(), (std::vector<std::string>{"161 1", "161 1", "160", "161 0"}));
    EXPECT_TRUE(module->isMeasuring());

    // A device failure: reset and an empty 162; the measurement goes on.
    answers->clear();
    module->onSensorFailed();
    ASSERT_EQ(answers->messages, (std::vector<std::string>{"162"}));
    EXPECT_TRUE(answers->targets[0].positions.empty());
    EXPECT_EQ(answers->targets[0].selected, -1);
}

TEST_F(ReflectorsModule, CountOfZeroOrWrappingToZeroMeasuresOneFrame)
{
    // 65536 is 2 to the power of 16, so its lowest sixteen bits are 0 and it must behave like a
    // count of 0.
    for (std::uint32_t count : {0u, 65536u}) {
        SCOPED_TRACE(count);
        // Set before start(), because each round builds a new module from the settings.
        probeSettings._oneShotAcqCount = count;
        testsupport::LogCapture log("Conductor");
        start();
        feed(full);
        answers->clear();
        request(free[2]);
        // A single frame after the request is enough for the result, where the default count takes
        // sixteen.
        feed(full);
        ASSERT_EQ(answers->events(), (std::vector<std::string>{"160", "36279 1"}));
        EXPECT_LT(distance(inFrame(free[2]), answers->points[0].pos), kTriangulation);
        // The module of this round is released before start() builds the next one. After the last
        // round the pointer stays empty, which the fixture's destructor allows for.
        module->clearCB(true);
        module.reset();
    }
}

TEST_F(ReflectorsModule, NothingSentWhileTheSystemIsNotReady)
{
    start();
    // Set after start(), so the module is complete and the status alone keeps it silent. Not even
    // a 162 is sent.
    OmbrelMonitor::getInstance().setSensorStatus(StatusData::SensorStatus(0), 0.0);
    feed(full);
    EXPECT_TRUE(answers->messages.empty());
    // A null reference frame is refused with an exception that carries the text of the failed
    // condition.
    EXPECT_TRUE(testsupport::raises([&] { module->setTargetCS(nullptr); },
                                    "pTargetCs.get() != NULL"));
}

}  // namespace reflectorstest

// Through the controller: the mode request over a loopback client.

namespace reflectorstest {

// Notes calls as text with the size of the list in place of its contents, since the tests of the
// module itself check the positions.
struct ReflectorEvents : oisa::ReflectorToUCB, testsupport::CallLog {
    void onTargets(bool probe, double* const, double* const, const std::vector<Vector>& positions,
                   const std::vector<unsigned short>&, int selected) override
    {
        add("onTargets", probe, positions.size(), selected);
    }
    void onError(ReflectorData::Error e) override { add("onError", static_cast<int>(e)); }
};

TEST(ReflectorsThroughTheController, ModeOneRunsTheModuleOnTheReflectorService)
{
    dataservices::Server s;
    // The measure action is running before the client joins, so the mode request below has a
    // module to replace.
    s.ctrl->onAction(OAData::Measure);
    dataservices::Client c;
    auto reflector = boost::make_shared<oisa::UforReflectorDoorCoder>();
    auto events = boost::make_shared<ReflectorEvents>();
    // Callback and door are set up before join(), so the reflector service is in place when the
    // client connects.
    reflector->setCallback(events);
    c.door->addCoder(reflector, c.door, -1);
    c.join(s);

    // The measurement module of mode 0 ends (7, 4) before mode 1 starts.
    c.oa->onReqMode(OAData::ReflectorMeasure);
    EXPECT_EQ(dataservices::Client::take(*c.oaEvents, 3),
              (dataservices::Calls{"onActionAccept 7 4", "onModeSet 1", "onActionAccept 7 0"}));
    ASSERT_TRUE(boost::dynamic_pointer_cast<oapm::Reflectors>(s.ctrl->getMainAction()));
    EXPECT_EQ(s.ctrl->getMode(), OAData::ReflectorMeasure);

    // A device failure reaches the module: an empty 162.
    s.ctrl->onSensorFailed();
    EXPECT_EQ(dataservices::Client::take(*events, 1), (dataservices::Calls{"onTargets false 0 -1"}));

    // A settings change re-initialises it in place.
    const auto module = s.ctrl->getMainAction();
    s.ctrl->changeActionSettings(OAData::Measure);
    EXPECT_EQ(s.ctrl->getMainAction(), module);

    // Mode 0: the reflector module ends.
    c.oa->onReqMode(OAData::ProbeMeasure);
    EXPECT_EQ(dataservices::Client::take(*c.oaEvents, 3),
              (dataservices::Calls{"onActionAccept 7 4", "onModeSet 0", "onActionAccept 7 0"}));
    // The cast gives null because the main action is now of another type.
    EXPECT_FALSE(boost::dynamic_pointer_cast<oapm::Reflectors>(s.ctrl->getMainAction()));
    EXPECT_EQ(s.ctrl->getMode(), OAData::ProbeMeasure);
}

}  // namespace reflectorstest
