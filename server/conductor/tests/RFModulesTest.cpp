// The reference-frame detection and extension modules on scripted detection
// results, with the real controller for the abort and the devices of
// simulated cameras for the retries.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/grabmaster/GrabParams.h"
#include "bodies/stiffset/Stiffset.h"
#include "cameras/ImageSample.h"
#include "comm/doortalk/OAForUDoorCoder.h"
#include "comm/doortalk/RFDetectorToUCB.h"
#include "comm/doortalk/RFExtendToUCB.h"
#include "detection/CameraAdaptation.h"
#include "detection/OmbrelDetection.h"
#include "detection/VolumeChecker.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBCoordSystem.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "server/conductor/OACtrl.h"
#include "server/conductor/OmbrelSurvey.h"
#include "server/conductor/modules/RFDetector.h"
#include "server/conductor/modules/RFExtend.h"
#include "server/conductor/tests/ControllerFixture.h"
#include "server/conductor/tests/SurveyFixture.h"
#include "settings/RFDetectorSettings.h"
#include "testing/DoorTalkTestSupport.h"
#include "testing/ScriptedDetection.h"
#include "testing/TestSupport.h"
#include "testing/VideoHub.h"

namespace rfmodulestest {

using testsupport::ScriptedDetection;
using Pose = boost::array<double, 6>;

// Angles in radians, then the translation in millimetres. Pose A is the frame's first place and
// pose B the place it is moved to in the extension tests.
const Pose kPoseA{{0.3, -0.2, 0.1, 40.0, -30.0, 1400.0}};
const Pose kPoseB{{-0.4, 0.25, 1.2, -150.0, 60.0, 1700.0}};

// Holds the end codes of the running test. It is global because the free function recordEnd() has
// no fixture to write to; the Fixture constructor empties it.
std::vector<int> g_ends;
void recordEnd(int code) { g_ends.push_back(code); }

// Turns each answer into a line of text beginning with its message number, so that tests can
// compare whole sequences. "112 20 1" is progress 20 with the success flag set.
struct DetectorAnswers : oisa::RFDetectorToUCB {
    std::vector<std::string> m;
    void onProgress(int p, bool s) override
    {
        m.push_back("112 " + std::to_string(p) + (s ? " 1" : " 0"));
    }
    void onDone() override { m.push_back("113"); }
    void onFailed() override { m.push_back("114"); }
    void onCancelled() override { m.push_back("115"); }
};

// Same scheme as DetectorAnswers, but 121 carries one more flag in front: "121 1 20 1" belongs to
// the first place, "121 0 20 1" to the second.
struct ExtendAnswers : oisa::RFExtendToUCB {
    std::vector<std::string> m;
    void onProgress(bool first, int p, bool s) override
    {
        m.push_back(std::string("121 ") + (first ? "1 " : "0 ") + std::to_string(p) +
                    (s ? " 1" : " 0"));
    }
    void onMovePlease() override { m.push_back("122"); }
    void onDone() override { m.push_back("113"); }
    void onFailed() override { m.push_back("114"); }
    void onCancelled() override { m.push_back("115"); }
};

// Swapping empties the recorder, so each check sees just the answers since the previous one, and
// an unexpected extra answer makes the next comparison fail.
template <class A>
std::vector<std::string> take(A& answers)
{
    std::vector<std::string> out;
    out.swap(answers.m);
    return out;
}

ButtonsEvents buttons(unsigned first, unsigned second, unsigned third)
{
    ButtonsEvents e{};
    e.button[0] = first;
    e.button[1] = second;
    e.button[2] = third;
    return e;
}

double distance(const Vector& a, const Vector& b)
{
    double s = 0.0;
    for (int k = 0; k < 3; ++k) s += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(s);
}

Vector point(double x, double y, double z)
{
    Vector v(3);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

// The fourth component 1 makes the translation count; with 0 the point would only be rotated.
Vector apply(const MatrixTH& m, const Vector& p)
{
    Vector h(4);
    for (int k = 0; k < 3; ++k) h[k] = p[k];
    h[3] = 1.0;
    const Vector r = m * h;
    return point(r[0], r[1], r[2]);
}

// Maps frame coordinates to sensor coordinates. The coordinate system stores the opposite
// direction, which is why tests pass it the inverse.
MatrixTH poseOf(const Pose& p) { return MatrixTH(p[0], p[1], p[2], p[3], p[4], p[5]); }

// Common ground of the module tests: scripted detection, a simulated video hub and a hook that
// records the end codes. Module states seen through state() are 0 while detecting, 1 when stopped
// but still watching, and 2 after an abort.
struct Fixture : ::testing::Test {
    surveytest::LiveSession session;
    testsupport::VideoHub video;
    VolumeChecker volume;
    CameraAdaptation cam0, cam1;
    OmbrelDetection engine{volume, cam0, cam1, false};
    std::shared_ptr<ScriptedDetection> steps = std::make_shared<ScriptedDetection>();
    RFDetectorSettings settings;
    grabMaster::GrabParams gp;
    ImageSample img0, img1;

    Fixture()
    {
        // The monitor is a singleton that outlives the test, so the value is set here instead of
        // relying on what an earlier test left.
        OmbrelMonitor::getInstance().setTxTypeCompatible(true);
        settings._csRmsThreshold = 0.4;
        // Five detections make each one worth 20 percent, and eight pairs without success stop the
        // detection.
        settings._acqCount = 5;
        settings._acqCountToResign = 8;
        g_ends.clear();
        oapm::Action::setAutoDestroyFunc(recordEnd);
    }
    // Unhooks recordEnd() so that modules ending in later tests do not write to this test's list.
    ~Fixture() override { oapm::Action::setAutoDestroyFunc(nullptr); }

    void see(bool seen, const Pose& pose = kPoseA)
    {
        if (seen)
            steps->bodies["frame"] = ScriptedDetection::seen(pose, "1111", 6);
        else
            steps->bodies.erase("frame");
    }
    // The module opens this log when it is made and closes it when it ends, by success or by
    // abort, so the log tells whether the action is still running.
    static bool itemLogStarted()
    {
        return OmbrelSurvey::getInstance().isItemLogStarted(OmbrelSurvey::DETECTION);
    }
};

struct RFDetectorModule : Fixture {
    boost::shared_ptr<testsupport::RecordingServerDoor> door =
        boost::make_shared<testsupport::RecordingServerDoor>();
    boost::shared_ptr<oisa::OAForUDoorCoder> oaCoder = boost::make_shared<oisa::OAForUDoorCoder>();
    OACtrl ctrl{nullptr, nullptr, door, oaCoder};
    boost::shared_ptr<DetectorAnswers> answers = boost::make_shared<DetectorAnswers>();
    boost::shared_ptr<RBCoordSystem> cs = ctrl.getRefFrame();
    boost::shared_ptr<oapm::RFDetector> module;

    // The body must be in the coordinate system before make(), because setTargetCS() raises on a
    // body without an id.
    RFDetectorModule()
    {
        door->addCoder(oaCoder, door, -1);
        cs->setStiffset(Rb::Stiffset("frame"));
        cs->detectIt(true);
        module = make(video.hub);
    }
    // The module's callbacks are cleared before the controller's, since the module was built on
    // the controller. The test for null covers a module that could not be made.
    ~RFDetectorModule() override
    {
        if (module) module->clearCB(true);
        ctrl.clearCB(false);
        door->removeAllCoders();
    }
    // Tests call this again to swap the hub. A null hub gives a module whose retries are refused.
    boost::shared_ptr<oapm::RFDetector> make(boost::shared_ptr<GearHub> hub)
    {
        auto m = boost::make_shared<oapm::RFDetector>(hub, engine, volume, answers, ctrl,
                                                      settings, steps);
        m->setTargetCS(cs);
        return m;
    }
    // Feeds `n` pairs that all show the same scripted sight, which stays in place afterwards.
    void pairs(int n, bool seen, const Pose& pose = kPoseA)
    {
        see(seen, pose);
        for (int i = 0; i < n; ++i) module->onImages(gp, img0, img1);
    }
    // Stopped by the give-up count.
    void cancel()
    {
        pairs(settings._acqCountToResign, false);
        // A failed ASSERT leaves just this helper and the calling test goes on. The answers are
        // thrown away so that the test's next take() starts with its own.
        ASSERT_EQ(module->state(), 1);
        take(*answers);
    }
};

TEST_F(RFDetectorModule, SuccessGivesTheCoordinateSystemTheFramesTransformAndEnds)
{
    EXPECT_TRUE(itemLogStarted());
    EXPECT_EQ(steps->imageLogPath,
              OmbrelSurvey::getInstance()
                  .getLogFilePath(OmbrelSurvey::DETECTION, OmbrelSurvey::DATA)
                  .parent_path()
                  .string());
    // The missed pair reports 0 and takes nothing away later: the four seen pairs still climb from
    // 20 to 80.
    pairs(1, false);
    pairs(4, true);
    EXPECT_EQ(take(*answers),
              (std::vector<std::string>{"112 0 0", "112 20 1", "112 40 1", "112 60 1", "112 80 1"}));
    pairs(1, true);
    // The completing pair: 100 with the success flag false, then 113.
    EXPECT_EQ(take(*answers), (std::vector<std::string>{"112 100 0", "113"}));
    EXPECT_EQ(g_ends, (std::vector<int>{0}));
    EXPECT_FALSE(itemLogStarted());
    EXPECT_TRUE(module->rfDetected());
    // A point of the frame converts to its frame coordinates.
    const Vector inFrame = point(12.0, -40.0, 7.5);
    // The point goes from the frame to the sensor with the scripted pose and back with the
    // transform the module stored. It returns to its start only if the module stored the inverse
    // of that pose.
    Vector p = apply(poseOf(kPoseA), inFrame);
    cs->sensorToRef(p);
    EXPECT_LT(distance(p, inFrame), 0.01);
    // Pairs after success are ignored.
    const int detections = steps->detections;
    pairs(3, true);
    EXPECT_EQ(steps->detections, detections);
    EXPECT_TRUE(answers->m.empty());
}

TEST_F(RFDetectorModule, GiveUpWatchesUntilARetryRestartsTheCount)
{
    // Seven pairs, one short of the give-up count, so the 115 can be tied to the eighth.
    pairs(settings._acqCountToResign - 1, false);
    take(*answers);
    pairs(1, false);
    EXPECT_EQ(take(*answers), (std::vector<std::string>{"115"}));
    EXPECT_EQ(module->state(), 1);
    // Watching: every pair is detected and reported with -100.
    const int detections = steps->detections;
    pairs(1, true);
    pairs(1, false);
    EXPECT_EQ(steps->detections, detections + 2);
    EXPECT_EQ(take(*answers), (std::vector<std::string>{"112 -100 1", "112 -100 0"}));
    EXPECT_NE(OmbrelMonitor::getInstance().getCSStatus(), StatusData::NoCS);
    module->onRetry();  // 110
    EXPECT_EQ(module->state(), 0);
    // 20 shows that the retry restarted the count from zero.
    pairs(1, true);
    EXPECT_EQ(take(*answers), (std::vector<std::string>{"112 20 1"}));
    EXPECT_TRUE(g_ends.empty());
    // Retries while detecting are ignored.
    module->onRetry();
    // 40 instead of 20: the ignored retry did not reset the running count.
    pairs(1, true);
    EXPECT_EQ(take(*answers), (std::vector<std::string>{"112 40 1"}));
}

TEST_F(RFDetectorModule, ARetryTheDevicesRefuseAnswersCancelledAndChangesNothing)
{
    // The old module lets go of its callbacks before it is replaced.
    module->clearCB(true);
    module = make(nullptr);  // no sensor
    cancel();
    module->onRetry();
    EXPECT_EQ(take(*answers), (std::vector<std::string>{"115"}));
    EXPECT_EQ(module->state(), 1);
    // Stand-by refuses as well.
    module->clearCB(true);
    module = make(video.hub);
    cancel();
    // Stand-by comes after cancel(), so the refusal of the retry is the one thing it can affect.
    video.hub->standBy();
    module->onRetry();
    EXPECT_EQ(take(*answers), (std::vector<std::string>{"115"}));
    EXPECT_EQ(module->state(), 1);
    video.hub->wakeUp();
}

TEST_F(RFDetectorModule, AbortMakesTheSensorFrameTheReferenceOnce)
{
    cancel();
    module->onAbort();  // 111
    EXPECT_EQ(module->state(), 2);
    EXPECT_TRUE(cs->isSensorRefUsed());
    EXPECT_EQ(OmbrelMonitor::getInstance().getCSStatus(), StatusData::NoCS);
    EXPECT_EQ(g_ends, (std::vector<int>{0}));
    EXPECT_FALSE(itemLogStarted());
    // A second abort must not report the end again, and a retry must not revive an ended module.
    module->onAbort();
    module->onRetry();
    EXPECT_EQ(g_ends, (std::vector<int>{0}));
    EXPECT_TRUE(answers->m.empty());
}

TEST_F(RFDetectorModule, ButtonsRetryOrAbortOnlyWhenStopped)
{
    // While detecting, the first and third buttons do nothing; the second never.
    module->onButton(1, ButtonsStatus{}, buttons(1, 1, 1));
    EXPECT_EQ(module->state(), 0);
    EXPECT_TRUE(answers->m.empty());
    // Both set with the devices ready: the retry wins, the abort test fails.
    cancel();
    // The first button is handled before the third. Once the retry has set the state back to 0,
    // the module is no longer stopped and the third button has nothing to act on.
    module->onButton(1, ButtonsStatus{}, buttons(1, 0, 1));
    EXPECT_EQ(take(*answers), (std::vector<std::string>{"112 0 0"}));
    EXPECT_EQ(module->state(), 0);
    EXPECT_TRUE(g_ends.empty());
    // Both set with the retry refused: 115, then the abort.
    cancel();
    video.hub->standBy();
    module->onButton(1, ButtonsStatus{}, buttons(1, 0, 1));
    video.hub->wakeUp();
    // The first button sends 112 0 0 and its refused retry 115. The state is still 1, so the third
    // button sends its own 112 0 0 and aborts.
    EXPECT_EQ(take(*answers), (std::vector<std::string>{"112 0 0", "115", "112 0 0"}));
    EXPECT_EQ(module->state(), 2);
    EXPECT_EQ(g_ends, (std::vector<int>{0}));
}

TEST_F(RFDetectorModule, SensorOrVideoFailureStopsOnlyWhileDetecting)
{
    module->onVideoFailed();
    EXPECT_EQ(take(*answers), (std::vector<std::string>{"115"}));
    EXPECT_EQ(module->state(), 1);
    // The module is already stopped, so further failures give no second 115. Pairs that still
    // arrive are handled as in the watch after a give-up.
    module->onSensorFailed();
    module->onVideoFailed();
    EXPECT_TRUE(answers->m.empty());
    pairs(1, true);
    EXPECT_EQ(take(*answers), (std::vector<std::string>{"112 -100 1"}));
}

TEST_F(RFDetectorModule, BadCoordinateSystemsAndUndetectedFrameRaise)
{
    EXPECT_TRUE(testsupport::raises([&] { module->rfReliable(); }, "rfDetected()"));
    // Two separate guards: a missing coordinate system, and one whose body has no id.
    EXPECT_TRUE(testsupport::raises([&] { module->setTargetCS(nullptr); },
                                    "pTargetCs.get() != NULL"));
    auto noId = boost::make_shared<RBCoordSystem>();
    EXPECT_TRUE(testsupport::raises([&] { module->setTargetCS(noId); },
                                    "pRb.get() && pRb->getId() != \"\""));
}

TEST_F(RFDetectorModule, SettingsAgainChangeTheCounts)
{
    settings._acqCount = 2;
    // init() takes over the new counts and reset() starts a run with them. With 2 needed, the
    // first pair is worth 50.
    module->init(settings);
    module->reset();
    pairs(2, true);
    EXPECT_EQ(take(*answers), (std::vector<std::string>{"112 50 1", "112 100 0", "113"}));
}

// Extension tests on a coordinate system of their own, without a controller. The frame counts as
// already detected at pose A, because an extension starts from a valid reference.
struct RFExtendModule : Fixture {
    boost::shared_ptr<ExtendAnswers> answers = boost::make_shared<ExtendAnswers>();
    boost::shared_ptr<RBCoordSystem> cs = boost::make_shared<RBCoordSystem>();
    boost::shared_ptr<oapm::RFExtend> module;

    RFExtendModule()
    {
        cs->setStiffset(Rb::Stiffset("frame"));
        cs->detectIt(true);
        // Detected at its first place.
        cs->setTransform(MatrixTH(poseOf(kPoseA).inverse()));
        module = make(video.hub);
    }
    ~RFExtendModule() override
    {
        if (module) module->clearCB(true);
    }
    boost::shared_ptr<oapm::RFExtend> make(boost::shared_ptr<GearHub> hub)
    {
        auto m = boost::make_shared<oapm::RFExtend>(hub, engine, volume, answers, settings, steps);
        m->setTargetCS(cs);
        return m;
    }
    void pairs(int n, bool seen, const Pose& pose)
    {
        see(seen, pose);
        for (int i = 0; i < n; ++i) module->onImages(gp, img0, img1);
    }
};

TEST_F(RFExtendModule, TheBaseMovesSoThatPointsKeepTheirReferenceCoordinates)
{
    // This point stays fixed relative to the sensor while the frame moves. Its reference
    // coordinates at the first place are the ones to be kept.
    const Vector inSensor = point(25.0, 80.0, 1500.0);
    Vector before = inSensor;
    cs->sensorToRef(before);

    pairs(5, true, kPoseA);
    EXPECT_EQ(take(*answers),
              (std::vector<std::string>{"121 1 20 1", "121 1 40 1", "121 1 60 1", "121 1 80 1",
                                        "121 1 100 0", "122"}));
    EXPECT_EQ(module->step(), oapm::RFExtend::WaitMove);
    EXPECT_TRUE(cs->isRbRefReference());
    // Step 1: the processor watches; statuses reach the monitor, no 121.
    const int detections = steps->detections;
    // Clearing the status first makes the check below prove that the watched pairs wrote a new
    // one.
    OmbrelMonitor::getInstance().setCSStatus(StatusData::NoCS);
    pairs(3, true, kPoseB);
    EXPECT_EQ(steps->detections, detections + 3);
    EXPECT_NE(OmbrelMonitor::getInstance().getCSStatus(), StatusData::NoCS);
    EXPECT_TRUE(answers->m.empty());
    module->onRetry();  // state 2: nothing
    // The second button stands for "the frame has been moved" and works in WaitMove; it starts the
    // count for the second place.
    module->onButton(1, ButtonsStatus{}, buttons(0, 1, 0));  // moved
    EXPECT_EQ(module->step(), oapm::RFExtend::SecondDetection);
    pairs(5, true, kPoseB);
    EXPECT_EQ(take(*answers),
              (std::vector<std::string>{"121 0 20 1", "121 0 40 1", "121 0 60 1", "121 0 80 1",
                                        "121 0 100 0", "113"}));
    EXPECT_EQ(module->step(), oapm::RFExtend::Finished);
    EXPECT_EQ(g_ends, (std::vector<int>{0}));
    EXPECT_FALSE(itemLogStarted());
    // The next detection of the frame at its new place.
    cs->setTransform(MatrixTH(poseOf(kPoseB).inverse()));
    // The new base is inverse(A) * B. Applied after the new transform inverse(B), it leaves
    // inverse(A), the transform of the first place, so the same sensor point keeps its
    // coordinates.
    Vector after = inSensor;
    cs->sensorToRef(after);
    EXPECT_LT(distance(before, after), 0.01);
    // After the end: ignored.
    pairs(2, true, kPoseB);
    module->onAbort();
    EXPECT_TRUE(answers->m.empty());
    EXPECT_EQ(g_ends, (std::vector<int>{0}));
}

TEST_F(RFExtendModule, AbortAfterTheFirstPlaceLeavesTheCoordinateSystem)
{
    // A copy taken before the run. It is compared exactly at the end, because an abort between the
    // two places must not touch the base or the transform.
    const MatrixTH s = cs->getSensorToRefTransf();
    pairs(5, true, kPoseA);
    take(*answers);
    module->onAbort();
    EXPECT_TRUE(answers->m.empty());
    EXPECT_EQ(module->step(), oapm::RFExtend::Finished);
    EXPECT_EQ(g_ends, (std::vector<int>{0}));
    // Unlike the abort of the plain detection, this one keeps the frame as the reference.
    EXPECT_TRUE(cs->isRbRefReference());
    const MatrixTH after = cs->getSensorToRefTransf();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(after[r][c], s[r][c]);
}

TEST_F(RFExtendModule, MovedBeforeTheFirstMeasureUsesTheIdentity)
{
    // Skips the first measurement, so one run of five pairs is enough to finish.
    module->onMoved();
    pairs(5, true, kPoseB);
    EXPECT_EQ(take(*answers).back(), "113");
    // B = I (second result)^-1 = pose B.
    cs->setTransform(MatrixTH());
    // With the identity as the frame's transform, the sensor-to-reference transform is the base
    // alone.
    const MatrixTH b = cs->getSensorToRefTransf();
    const MatrixTH expected = poseOf(kPoseB);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(b[r][c], expected[r][c], 1e-9);
}

TEST_F(RFExtendModule, GiveUpRetryAndButtonsFollowTheStep)
{
    // Eight is the give-up count set in the Fixture constructor.
    pairs(8, false, kPoseA);
    EXPECT_EQ(take(*answers).back(), "115");
    EXPECT_EQ(module->state(), 1);
    // The second button outside step 1 does nothing.
    module->onButton(1, ButtonsStatus{}, buttons(0, 1, 0));
    EXPECT_EQ(module->step(), oapm::RFExtend::FirstDetection);
    // First button: 121 (true, 0), then the retry measures step 0 again.
    module->onButton(1, ButtonsStatus{}, buttons(1, 0, 0));
    EXPECT_EQ(take(*answers), (std::vector<std::string>{"121 1 0 0"}));
    EXPECT_EQ(module->state(), 0);
    pairs(1, true, kPoseA);
    EXPECT_EQ(take(*answers), (std::vector<std::string>{"121 1 20 1"}));
    // Refused retry then abort, with the sensor gone.
    module->onSensorFailed();
    EXPECT_EQ(take(*answers), (std::vector<std::string>{"115"}));
    video.hub->standBy();
    module->onButton(1, ButtonsStatus{}, buttons(1, 0, 1));
    video.hub->wakeUp();
    // The leading 1 in both 121 answers shows that the module is still on the first place when the
    // refused retry is followed by the abort.
    EXPECT_EQ(take(*answers), (std::vector<std::string>{"121 1 0 0", "115", "121 1 0 0"}));
    EXPECT_EQ(module->step(), oapm::RFExtend::Finished);
    EXPECT_TRUE(cs->isRbRefReference());
}

TEST_F(RFExtendModule, BadInputRaises)
{
    EXPECT_TRUE(testsupport::raises([&] { module->setTargetCS(nullptr); },
                                    "pTargetCs.get() != NULL"));
    EXPECT_TRUE(testsupport::raises([&] { module->rfReliable(); }, "rfDetected()"));
    auto noId = boost::make_shared<RBCoordSystem>();
    EXPECT_TRUE(testsupport::raises([&] { module->setTargetCS(noId); },
                                    "pRb.get() && pRb->getId() != \"\""));
}

// A body the detection engine accepts (three targets at least).
Rb::Stiffset frameBody()
{
    Rb::Stiffset body("frame");
    // The targets lie at (0, 0), (30, 7), (60, 28) and (90, 63). The square keeps them off a
    // single line, which would leave the rotation about that line undetermined.
    for (int i = 0; i < 4; ++i) body.insertTarget(i, 30.0 * i, 7.0 * i * i, 0);
    return body;
}

// The controller's rows of actions 4 and 5 on a settings store.
struct RFRows : Fixture {
    ctrltest::Store store;
    boost::shared_ptr<testsupport::RecordingServerDoor> door =
        boost::make_shared<testsupport::RecordingServerDoor>();
    boost::shared_ptr<oisa::OAForUDoorCoder> oaCoder = boost::make_shared<oisa::OAForUDoorCoder>();
    // Held by shared pointer because the coder takes it as its callback.
    boost::shared_ptr<OACtrl> ctrl =
        boost::make_shared<OACtrl>(store.settings, video.hub, door, oaCoder);

    RFRows()
    {
        door->addCoder(oaCoder, door, -1);
        oaCoder->setCallback(ctrl);
        oaCoder->reserveDestSockId(3);
        // The singleton may hold values from an earlier test, so both statuses are set before a
        // test starts an action.
        OmbrelMonitor& m = OmbrelMonitor::getInstance();
        m.setSensorStatus(StatusData::SensorStatus(13), 0.0);
        m.setCSStatus(static_cast<StatusData::CSStatus>(1));
        // Here the controller creates the modules itself, without the scripted steps, so the body
        // needs real targets and not just an id.
        ctrl->getRefFrame()->setStiffset(frameBody());
        ctrl->getRefFrame()->detectIt(true);
    }
    ~RFRows() override
    {
        // The coder drops the controller as its callback before the controller clears its own and
        // the door removes its coders.
        oaCoder->removeCB();
        ctrl->clearCB(false);
        door->removeAllCoders();
    }
    // The group stored with `needed` pairs.
    void storeCount(unsigned short needed)
    {
        RFDetectorSettings rf;
        // Reads the group first, so that writing it back changes just the two counts and keeps the
        // other stored fields.
        store.settings->getSettings(OAData::SETTINGS_RF_DETECTOR, &rf);
        rf._acqCount = needed;
        rf._acqCountToResign = 20;
        store.settings->setSettings(OAData::SETTINGS_RF_DETECTOR, &rf);
    }
};

TEST_F(RFRows, ActionFourMakesTheDetectionOnTheReferenceFrame)
{
    ctrl->onAction(OAData::RFDetector);
    ASSERT_EQ(ctrl->getCurrentAction(), OAData::RFDetector);
    auto detector = boost::dynamic_pointer_cast<oapm::RFDetector>(ctrl->getMainAction());
    // The cast gives null if the controller made another kind of module, so the test must stop
    // here before using the pointer.
    ASSERT_TRUE(detector);
    EXPECT_EQ(detector->state(), 0);
    // 111: the sensor frame becomes the reference, the end is asked for.
    detector->onAbort();
    EXPECT_TRUE(ctrl->getRefFrame()->isSensorRefUsed());
    EXPECT_EQ(g_ends, (std::vector<int>{0}));
}

TEST_F(RFRows, ActionFiveMakesTheExtensionOnTheReferenceFrame)
{
    ctrl->onAction(OAData::RFExtend);
    ASSERT_EQ(ctrl->getCurrentAction(), OAData::RFExtend);
    auto extend = boost::dynamic_pointer_cast<oapm::RFExtend>(ctrl->getMainAction());
    ASSERT_TRUE(extend);
    EXPECT_EQ(extend->step(), oapm::RFExtend::FirstDetection);
    extend->onAbort();
    // The same abort on action 4 would switch to the sensor frame; the extension leaves the
    // reference as it was.
    EXPECT_FALSE(ctrl->getRefFrame()->isSensorRefUsed());
}

TEST_F(RFRows, AReferenceWithoutABodyFailsTheCreation)
{
    ctrl->getRefFrame()->useSensorRef();
    testsupport::LogCapture log("Conductor");
    // The failure does not reach the caller: it is logged, and the extension becomes neither the
    // current action nor the main one.
    ctrl->onAction(OAData::RFExtend);
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "Error in onAction"));
    EXPECT_NE(ctrl->getCurrentAction(), OAData::RFExtend);
    EXPECT_FALSE(boost::dynamic_pointer_cast<oapm::RFExtend>(ctrl->getMainAction()));
}

TEST_F(RFRows, SettingsChangesReadTheGroupAgain)
{
    // The module below is built with the fixture's count of 5, so progress in steps of 50 can only
    // come from the stored 2.
    storeCount(2);
    {
        auto answers = boost::make_shared<DetectorAnswers>();
        auto module = boost::make_shared<oapm::RFDetector>(video.hub, engine, volume, answers,
                                                           *ctrl, settings, steps);
        module->setTargetCS(ctrl->getRefFrame());
        // Hands the test's own scripted module to the controller, so that the settings change
        // reaches a module whose detections the test controls.
        ctrl->setMainAction(OAData::RFDetector, module);
        ctrl->changeActionSettings(OAData::RFDetector);
        see(true);
        for (int i = 0; i < 2; ++i) module->onImages(gp, img0, img1);
        EXPECT_EQ(take(*answers), (std::vector<std::string>{"112 50 1", "112 100 0", "113"}));
        // Releases the callbacks before the second module takes this one's place as the main
        // action.
        module->clearCB(true);
    }
    storeCount(3);
    {
        auto answers = boost::make_shared<ExtendAnswers>();
        auto module =
            boost::make_shared<oapm::RFExtend>(video.hub, engine, volume, answers, settings, steps);
        module->setTargetCS(ctrl->getRefFrame());
        ctrl->setMainAction(OAData::RFExtend, module);
        ctrl->changeActionSettings(OAData::RFExtend);
        see(true);
        for (int i = 0; i < 3; ++i) module->onImages(gp, img0, img1);
        // Progress is cut to whole percent: 100 / 3 gives 33 and 200 / 3 gives 66. The third
        // detection ends the first place at 100 and asks for the move.
        EXPECT_EQ(take(*answers),
                  (std::vector<std::string>{"121 1 33 1", "121 1 66 1", "121 1 100 0", "122"}));
        module->clearCB(true);
    }
}

}  // namespace rfmodulestest
