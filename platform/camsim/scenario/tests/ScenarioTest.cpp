/*
 * These tests check the scenario layer from its text to the pixels rendered from it. Scenario text
 * goes through parseScenario, or through loadScenario when it comes from a file, and the resulting
 * bodies are then asked for their poses at chosen times, on their own and within acts. Two tests
 * install scenarios on the process-wide Bus and reset it afterwards. The last one closes the loop:
 * it renders both cameras' images, runs the real detection on them and compares the pose found
 * with the scripted one. The expected positions are mostly worked out by hand from the keyframes,
 * so a change in interpolation, pivot or act rules shows up here as a number.
 */
#include "platform/camsim/scenario/Scenario.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "acquisition/grabmaster/GrabParams.h"
#include "bodies/stiffset/Stiffset.h"
#include "cameras/ImageSample.h"
#include "detection/OmbrelDetection.h"
#include "platform/camsim/Bus.h"
#include "platform/pixops/IImage.h"
#include "sensor/CamData.h"
#include "sensor/SensorDesc.h"
#include "testing/DetectionHead.h"
#include "testing/StereoHeadSensor.h"
#include "testing/TestSupport.h"
#include "vision/sightkit/Point3DProj.h"

using namespace camsim;

namespace {

const std::string kDefault = std::string(CAMSIM_DATA_DIR) + "/probe-scenario.txt";

const char* kSmall =
    "camera 11 bus 0 model Grasshopper GRAS-20S4M\n"
    "camera 12 bus 1 model Grasshopper GRAS-20S4M\n"
    "camera-params 0 1500 1500 812 612 0 0 0 0 0 0\n"
    "camera-params 1 1500 1500 812 612 0 0 0 0 0 0\n";

TEST(CamSimScenario, ReadsTheDefault)
{
    const Scenario s = loadScenario(kDefault);
    // An assertion that stops the test, since the lines below index both cameras.
    ASSERT_EQ(s.cameras.size(), 2u);
    EXPECT_EQ(s.cameras[0].serial, 7340001u);
    EXPECT_EQ(s.cameras[1].serial, 7340002u);
    EXPECT_EQ(s.cameras[1].bus, 1);
    EXPECT_EQ(s.cameras[0].model, "Grasshopper GRAS-20S4M");
    // Exact comparison works for the doubles here: 1480, -298.5, 20000 and 15 all have exact
    // binary forms.
    EXPECT_EQ(s.cameras[1].params[0], 1480.0);
    EXPECT_EQ(s.stereo[3], -298.5);
    EXPECT_EQ(s.probe.targets().size(), 8u);
    EXPECT_EQ(s.probe.repeatPeriod(), 20000.0);
    EXPECT_EQ(s.frameRate, 15.0);
}

TEST(CamSimScenario, RefusesBadLinesWithTheirNumber)
{
    const struct {
        const char* extra;
        const char* message;
    } cases[] = {
        {"colour red\n", "line 5: unknown key \"colour\""},
        {"stereo 0 0 0 1 2\n", "line 5: \"stereo\" takes 6 values"},
        {"target 1 2 3 4 0.5 9\n", "line 5: \"target\" takes 5 values"},
        {"keyframe 0 a 0 0 0 0 0\n", "line 5: not a number: \"a\""},
        {"camera 11 bus 0 model Flea2\n", "line 5: camera 11 listed twice"},
        {"lit sometimes\n", "line 5: \"lit\" takes always or strobe"},
        {"pivot 1 2\n", "line 5: \"pivot\" takes 3 values"},
        {"pivot 1 2 3\npivot 1 2 3\n", "line 6: \"pivot\" given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        // ADD_FAILURE is reached only when the parser returns normally. An exception of a type
        // other than std::runtime_error is not caught here and fails the test too.
        try {
            parseScenario(std::string(kSmall) + c.extra);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Comments and blank lines are accepted after a complete scenario, while a single camera line
    // on its own is not a scenario.
    EXPECT_NO_THROW(parseScenario(std::string(kSmall) + "# only a comment\n\n"));
    EXPECT_THROW(parseScenario("camera 11 bus 0 model X\n"), std::runtime_error);
}

// Numbers the scene could not use: not finite, beyond a double, or beyond the
// integer they are read into. The file's reader names the file before the line.
TEST(CamSimScenario, RefusesNumbersOutOfTheirRange)
{
    const std::string small = kSmall;
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {small + "keyframe 0 0 0 0 0 0 0\nkeyframe nan 0 0 0 0 0 0\n",
         "line 6: not a finite number: \"nan\""},
        {small + "target 1 2 inf 4 0.5\n", "line 5: not a finite number: \"inf\""},
        {small + "period -Infinity\n", "line 5: not a finite number: \"-Infinity\""},
        {small + "keyframe 1e400 0 0 0 0 0 0\n", "line 5: number out of range: \"1e400\""},
        {small + "noise 0 1e20\n", "line 5: bad noise"},
        {small + "frame-rate 1e300\n", "line 5: frame-rate at most 8000"},
        {"camera 11 bus 1e300 model Flea2\n", "line 1: bad bus number \"1e300\""},
        {"camera 11 bus -1 model Flea2\n", "line 1: bad bus number \"-1\""},
        {"camera 11 bus 0 model Flea2\ncamera-params 1e300 1 1 1 1 0 0 0 0 0 0\n",
         "line 2: camera 0 or 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseScenario(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    testsupport::TempDir dir;
    const std::string file = dir / "bad-scenario.txt";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before loadScenario opens it.
    std::ofstream(file) << cases[0].text;
    try {
        loadScenario(file);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        // The file's path and a colon come before the same message that parseScenario gives for
        // the text alone.
        EXPECT_EQ(e.what(), file + ": " + cases[0].message);
    }
    // The limits themselves pass: 8000 is allowed as a frame rate, and the seed is 2^64 - 2048,
    // the largest double below 2^64.
    EXPECT_NO_THROW(parseScenario(small + "frame-rate 8000\nnoise 0 18446744073709549568\n"));
}

TEST(CamSimScenario, TheRepeatPeriodBringsThePoseBack)
{
    const Scenario s = loadScenario(kDefault);
    for (double t : {0.0, 1234.5, 7000.0, 19999.0}) {
        // Three whole periods later the time folds back to the same place: 1234.5 + 60000 =
        // 61234.5, whose remainder by 20000 is 1234.5. The tolerance leaves room for rounding.
        const MatrixTH a = s.probe.poseAt(t), b = s.probe.poseAt(t + 3 * 20000.0);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(a[r][c], b[r][c], 1e-9) << t;
    }
    // Two times within one period must differ in depth, or a probe that never moved would pass the
    // loop above.
    const MatrixTH a = s.probe.poseAt(2000.0), b = s.probe.poseAt(6000.0);
    EXPECT_GT(std::fabs(a[2][3] - b[2][3]), 10.0);
}

// The body point p in the world at time t.
Vector worldPoint(const RigidBody& body, double t, const double* p)
{
    double r[9], o[3];
    body.poseAt(t, r, o);
    Vector w(3);
    // The rotation is row-major, so row i starts at r[3 * i]; the result is R p + o.
    for (int i = 0; i < 3; ++i) w[i] = o[i] + r[3 * i] * p[0] + r[3 * i + 1] * p[1] + r[3 * i + 2] * p[2];
    return w;
}

TEST(CamSimScenario, APivotStaysOnTheKeyframesPathWhileTheBodyTurnsAboutIt)
{
    const std::string motion =
        "keyframe 0 3.1 0.1 0 100 -20 1500\n"
        "keyframe 1000 3.4 -0.2 0.3 160 40 1700\n"
        "keyframe 3000 2.9 0.25 -0.3 100 -20 1500\n";
    const Scenario pivoted = parseScenario(std::string(kSmall) + "pivot 12.5 -140 -95\n" + motion);
    const Scenario plain = parseScenario(std::string(kSmall) + motion);
    const double tip[3] = {12.5, -140, -95}, origin[3] = {0, 0, 0};
    // Positions are linear between keyframes. At 250 a quarter of the first span is done: 100 +
    // 0.25 * 60 = 115, -20 + 0.25 * 60 = -5, 1500 + 0.25 * 200 = 1550. At 2000 half of the second
    // span is done, giving 130, 10, 1600. 5000 lies past the last keyframe, whose pose holds.
    const struct {
        double t, x, y, z;  // where the keyframes put the point at t
    } cases[] = {{0, 100, -20, 1500}, {250, 115, -5, 1550}, {1000, 160, 40, 1700}, {2000, 130, 10, 1600},
                 {2999, 100.03, -19.97, 1500.1}, {5000, 100, -20, 1500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        // poseAt subtracts R * pivot from the interpolated position, and worldPoint adds R * tip
        // back. With the tip equal to the pivot the two cancel, whatever the rotation, and the
        // keyframes' own path is left.
        const Vector p = worldPoint(pivoted.probe, c.t, tip);
        EXPECT_NEAR(p[0], c.x, 1e-9);
        EXPECT_NEAR(p[1], c.y, 1e-9);
        EXPECT_NEAR(p[2], c.z, 1e-9);
        // Without a pivot the origin goes that way, as before; the rotation is
        // the same either way.
        const Vector o = worldPoint(plain.probe, c.t, origin);
        EXPECT_NEAR(o[0], c.x, 1e-9);
        EXPECT_NEAR(o[1], c.y, 1e-9);
        EXPECT_NEAR(o[2], c.z, 1e-9);
        const MatrixTH a = pivoted.probe.poseAt(c.t), b = plain.probe.poseAt(c.t);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[r][k], b[r][k], 1e-12);
    }
    // The pose turns about the point: the origin moves.
    EXPECT_GT(std::fabs(worldPoint(pivoted.probe, 0, origin)[1] - worldPoint(pivoted.probe, 1000, origin)[1]), 10.0);
}

// The tip given here must equal the pivot in the scenario's file: any other point of the body
// would swing as the probe turns, and miss the fixed position.
TEST(CamSimScenario, ThePivotScenarioHoldsTheTipWhileTheProbeTurns)
{
    const Scenario s = loadScenario(std::string(CAMSIM_DATA_DIR) + "/pivot-scenario.txt");
    ASSERT_TRUE(s.probe.hasPivot());
    EXPECT_EQ(s.probe.targets().size(), 8u);
    const double tip[3] = {12.5, -140, -95};
    for (double t = 0; t < 20000; t += 333) {
        const Vector p = worldPoint(s.probe, t, tip);
        EXPECT_NEAR(p[0], 150, 1e-9) << t;
        EXPECT_NEAR(p[1], 0, 1e-9) << t;
        EXPECT_NEAR(p[2], 1600, 1e-9) << t;
    }
}

// Where an act puts a body point at t of the act (begun at 0, acts before
// it ended at 0); false when the body is out of view.
bool actPoint(const RigidBody& body, const std::string& act, double t, const double* p, Vector& w,
              const std::vector<PastAct>& past = {})
{
    MatrixTH pose;
    // With the act begun at 0, t is both the time in the act and the absolute time that a body's
    // own motion is asked for. When the body is out of view, w keeps its former value.
    if (!body.poseIn(Act{act, 0.0}, past, t, pose)) return false;
    // A new Vector, not a write into the caller's: the numeric library's values share storage on
    // copy, so points a caller has kept, like the axis shots further down, could otherwise change
    // with the next call.
    w = Vector(3);
    for (int i = 0; i < 3; ++i) w[i] = pose[i][0] * p[0] + pose[i][1] * p[1] + pose[i][2] * p[2] + pose[i][3];
    return true;
}

TEST(CamSimScenario, ActsMoveHideAndKeepTheBodies)
{
    // Lines belong to the latest "act" or "body" line above them; those before either describe the
    // probe and its own motion. One "act" line may give several names to one motion, as "spin" and
    // "spin:B" here. "body FRAME" ends the probe's acts and starts the second body, with its own
    // target, motion and acts.
    const Scenario s = parseScenario(std::string(kSmall) +
                                     "target 0 0 0 5 0.8\n"
                                     "keyframe 0 0 0 0 0 0 1500\n"
                                     "act spin spin:B\n"
                                     "pivot 0 0 10\n"
                                     "keyframe 0 0 0 0 0 0 1500\n"
                                     "turn 1000 0 0 1 1.5707963267948966\n"
                                     "shift 2000 0 0 -20\n"
                                     "press 500 second\n"
                                     "press 100 first\n"
                                     "act gone\n"
                                     "hidden\n"
                                     "body FRAME\n"
                                     "target 10 0 0 5 0.8\n"
                                     "offstage\n"
                                     "keyframe 0 0 0 0 -100 0 1600\n"
                                     "act move\n"
                                     "stays\n"
                                     "keyframe 0 0 0 0 -100 0 1600\n"
                                     "keyframe 1000 0 0 0 -50 0 1600\n");
    ASSERT_EQ(s.bodies.size(), 1u);
    EXPECT_EQ(s.probe.name(), "probe");
    EXPECT_EQ(s.bodies[0].name(), "FRAME");
    ASSERT_TRUE(s.body("FRAME"));
    EXPECT_FALSE(s.body("NONE"));
    // No act is called "spin:A", so the name before the colon is looked up instead.
    ASSERT_TRUE(s.pressesOf("spin:A"));
    ASSERT_EQ(s.pressesOf("spin:A")->size(), 2u);
    // The presses were written with 500 before 100 and come back in order of time.
    EXPECT_EQ(s.pressesOf("spin:A")->front().button, "first");
    EXPECT_EQ(s.pressesOf("spin:A")->back().ms, 500.0);
    EXPECT_FALSE(s.pressesOf("gone"));

    const double origin[3] = {0, 0, 0}, x[3] = {10, 0, 0};
    Vector w;
    // No act: the probe's own motion; the offstage frame is not there yet.
    ASSERT_TRUE(actPoint(s.probe, "", 0, origin, w));
    EXPECT_NEAR(w[2], 1500, 1e-9);
    EXPECT_FALSE(actPoint(s.bodies[0], "", 0, x, w));
    // Any act brings it; one without its motion leaves it on its own.
    ASSERT_TRUE(actPoint(s.bodies[0], "gone", 0, x, w));
    // The frame's keyframe puts its origin at x = -100, and its target lies 10 along x: -100 + 10
    // = -90.
    EXPECT_NEAR(w[0], -90, 1e-9);
    EXPECT_FALSE(actPoint(s.probe, "gone", 0, origin, w));
    // "spin:A" falls back to "spin": a quarter turn about the body z through
    // the pivot, which stays put; then the pivot drawn back 20 mm.
    const double pivot[3] = {0, 0, 10};
    for (const char* act : {"spin:A", "spin:B"}) {
        SCOPED_TRACE(act);
        ASSERT_TRUE(actPoint(s.probe, act, 1000, pivot, w));
        EXPECT_NEAR(w[0], 0, 1e-9);
        EXPECT_NEAR(w[2], 1500, 1e-9);
        ASSERT_TRUE(actPoint(s.probe, act, 1000, x, w));
        // Seen from the pivot, the point (10, 0, 0) is at (10, 0, -10). A quarter turn about z
        // makes that (0, 10, -10), and adding the pivot's place (0, 0, 1500) gives (0, 10, 1490).
        EXPECT_NEAR(w[0], 0, 1e-9);
        EXPECT_NEAR(w[1], 10, 1e-9);
        EXPECT_NEAR(w[2], 1490, 1e-9);
        ASSERT_TRUE(actPoint(s.probe, act, 2000, pivot, w));
        // The shift is along the body's z, which the turn about z left parallel to the world's:
        // 1500 - 20 = 1480.
        EXPECT_NEAR(w[2], 1480, 1e-9);
    }
    // The frame stays where "move" left it, through acts without a motion
    // of their own for it, even one between.
    const std::vector<PastAct> past = {{Act{"gone", -100}, 0.0}, {Act{"move", -700}, -100}};
    ASSERT_TRUE(actPoint(s.bodies[0], "spin", 0, x, w, past));
    // Past acts are listed newest first. "gone" has no motion for the frame and is passed over;
    // "move" ran from -700 to -100, so it stopped at its 600 ms: -100 + 0.6 * 50 = -70, and the
    // target 10 further is at -60.
    EXPECT_NEAR(w[0], -90 + 30, 1e-9);
    // A past act without a motion for the frame leaves nothing to stay at, so the frame is back on
    // its own motion.
    ASSERT_TRUE(actPoint(s.bodies[0], "spin", 0, x, w, {{Act{"spin", -700}, 0.0}}));
    EXPECT_NEAR(w[0], -90, 1e-9);

    // "body probe" counts as a repeat because the first body has that name without being declared.
    const struct {
        const char* extra;
        const char* message;
    } bad[] = {
        {"press 10 second\n", "line 5: \"press\" outside an act"},
        {"act a\npress 10 fourth\n", "line 6: \"press\" takes: <ms> first|second|third"},
        {"turn 10 0 0 1 1\n", "line 5: \"turn\" needs a keyframe before it"},
        {"keyframe 0 0 0 0 0 0 0\nturn 10 0 0 0 1\n", "line 6: a turn needs an axis"},
        {"act a\nshift 10 1 2 3\n", "line 6: \"shift\" needs a keyframe before it"},
        {"body B\nbody B\n", "line 6: body \"B\" given twice"},
        {"body probe\n", "line 5: body \"probe\" given twice"},
        {"act\n", "line 5: \"act\" takes one name or more"},
        {"act a\npivot 1 2 3\npivot 1 2 3\n", "line 7: \"pivot\" given twice"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.extra);
        try {
            parseScenario(std::string(kSmall) + c.extra);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(CamSimScenario, TheDefaultsActsHoldTheTipsAndShowTheOtherBodiesOnlyInActs)
{
    const Scenario s = loadScenario(kDefault);
    const double simtip[3] = {12.5, -140, -95}, bent[3] = {27.026, -137.881, -91.9175};
    Vector w;
    const double held[3] = {150, 0, 1600};
    const Vector heldAt(held, 3);
    for (double t = 0; t < 10000; t += 250) {
        SCOPED_TRACE(t);
        ASSERT_TRUE(actPoint(s.probe, "tip-position:SIMTIP", t, simtip, w));
        // Both tools' acts hold their own tip at the same world point, though the tips differ in
        // the body frame.
        EXPECT_NEAR((w - heldAt).length(), 0, 1e-9);
        ASSERT_TRUE(actPoint(s.probe, "tip-position:SIMBENT", t, bent, w));
        EXPECT_NEAR((w - heldAt).length(), 0, 1e-9);
    }
    // The axis shots: three on a circle about the shaft, the fourth drawn
    // back along it; the shaft's direction never turns.
    const double dir[3] = {0.24938, -0.54863, -0.79801};
    const std::vector<Cue>* presses = s.pressesOf("tip-axis:SIMBENT");
    ASSERT_TRUE(presses);
    // The shots are indexed up to 3 below, so a different count has to stop the test.
    ASSERT_EQ(presses->size(), 4u);
    std::vector<Vector> shots;
    for (const Cue& c : *presses) {
        EXPECT_EQ(c.button, "second");
        // A press's time counts from the start of its act, which actPoint puts at 0.
        ASSERT_TRUE(actPoint(s.probe, "tip-axis:SIMBENT", c.ms, bent, w));
        shots.push_back(w);
        MatrixTH pose;
        ASSERT_TRUE(s.probe.poseIn(Act{"tip-axis:SIMBENT", 0}, {}, c.ms, pose));
        // The reference direction comes from the probe's own motion at time 0, not from the act.
        // The tolerance of 1e-5 matches dir, which is given to five decimals.
        const MatrixTH first = s.probe.poseAt(0);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(pose[i][0] * dir[0] + pose[i][1] * dir[1] + pose[i][2] * dir[2],
                        first[i][0] * dir[0] + first[i][1] * dir[1] + first[i][2] * dir[2], 1e-5);
    }
    EXPECT_GT((shots[1] - shots[0]).length(), 5.0);
    EXPECT_GT((shots[2] - shots[1]).length(), 5.0);
    EXPECT_NEAR((shots[3] - shots[2]).length(), 20.0, 1e-3);
    // The frame and the fixture come with the first act; the stereo
    // calibration has neither of them nor the probe.
    for (const char* name : {"SIMREF", "SIMFIX"}) {
        const RigidBody* b = s.body(name);
        ASSERT_TRUE(b) << name;
        // Only the visibility matters in these calls; the point passed is arbitrary.
        EXPECT_FALSE(actPoint(*b, "", 0, simtip, w)) << name;
        EXPECT_TRUE(actPoint(*b, "measure", 0, simtip, w)) << name;
        EXPECT_FALSE(actPoint(*b, "stereo", 0, simtip, w)) << name;
    }
    EXPECT_FALSE(actPoint(s.probe, "stereo", 0, simtip, w));
}

TEST(CamSimScenario, InstallsItsCamerasWithTheSceneAsFrameSource)
{
    installScenario(loadScenario(kDefault));
    const auto cameras = Bus::instance().cameras();
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_TRUE(Bus::instance().camera(7340001));
    EXPECT_TRUE(Bus::instance().camera(7340002));
    // The Bus is shared by the whole process, so the cameras are taken off again for the tests
    // that follow.
    Bus::instance().reset();
}

TEST(CamSimScenario, InstallsTheScenarioNamedByTheEnvironmentOnce)
{
    // The environment is read into the Bus once per process, so this test has to be the first to
    // call installScenarioFromEnvironment.
    Bus::instance().reset();
    ::setenv("TRACKER_CAMSIM_SCENARIO", kDefault.c_str(), 1);
    installScenarioFromEnvironment();
    ::unsetenv("TRACKER_CAMSIM_SCENARIO");
    const auto camera = Bus::instance().camera(7340002);
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->busNumber(), 1);
    Bus::instance().reset();
    ::setenv("TRACKER_CAMSIM_SCENARIO", kDefault.c_str(), 1);
    installScenarioFromEnvironment();
    ::unsetenv("TRACKER_CAMSIM_SCENARIO");
    // The Bus was emptied and the variable set again, yet nothing comes back: what counts is that
    // the installation was done once, not whether the Bus is empty.
    EXPECT_TRUE(Bus::instance().cameras().empty());
}

// Camera k as the sensor layer describes it from the scenario.
CamData camData(const Scenario& s, int k)
{
    // The size must be that of the images rendered() makes, as the parameters are in pixels of
    // that sensor.
    return stereohead::camData(s.cameras[k].params, 1624, 1224);
}

std::unique_ptr<ImageSample> rendered(const Scene& scene, int k, double timeMs)
{
    FrameContext f;
    f.width = 1624;
    f.height = 1224;
    f.shutterMs = 10.0;
    // Milliseconds to nanoseconds: 3300 ms become 3,300,000,000, which no longer fits 32 bits.
    f.exposureStart = timekeep::Duration(static_cast<std::int64_t>(timeMs * 1e6));
    std::unique_ptr<ImageSample> s(new ImageSample);
    IImage* image = new IImage(ISize(f.width, f.height), IDataType::UChar);
    // At one byte per pixel and no gap between rows, the row length in bytes is the width.
    scene.frameSource(k)->render(f, static_cast<std::uint8_t*>(image->getData()), f.width);
    s->setImage(image);
    s->setSWDate(timeMs);
    return s;
}

TEST(CamSimScenario, DetectionFindsTheProbeAtTheScriptedPose)
{
    const Scenario s = loadScenario(kDefault);
    const Scene scene = s.scene();
    // The model is built from the scenario's own targets, so the pose the detection reports is in
    // the same body frame as the scripted one.
    auto body = boost::make_shared<Rb::Stiffset>("probe");
    int id = 1;
    for (const SceneTarget& t : s.probe.targets())
        body->insertTarget(id++, t.position[0], t.position[1], t.position[2]);
    body->setBestFitRmsThreshold(0.5);
    ASSERT_TRUE(body->canBeIdentified(2.0, 0.5, 2.0, true));

    SensorDesc desc;
    boost::array<double, 6> tx;
    // The detection gets the very stereo transform the scene renders with; a difference between
    // them would appear as an error of the pose.
    for (int i = 0; i < 6; ++i) tx[i] = s.stereo[i];
    desc.setUserTx(tx);
    detectionhead::Head<> head(desc, camData(s, 0), camData(s, 1), 2500);
    OmbrelDetection& engine = head.engine;
    engine.setSearchList({body}, {});

    MatrixTH central;
    vis::cam0ToCentralRef(MatrixTH(tx[0], tx[1], tx[2], tx[3], tx[4], tx[5]), central);
    for (double t : {0.0, 3300.0, 9000.0, 16000.0}) {
        SCOPED_TRACE(t);
        // Both images are taken at the same instant, so the moving probe has one pose in the pair.
        const std::unique_ptr<ImageSample> img0 = rendered(scene, 0, t), img1 = rendered(scene, 1, t);
        grabMaster::GrabParams gp;
        engine.detect(gp, *img0, *img1);
        unsigned int count = 0;
        boost::array<double, 6> pose{};
        std::vector<std::bitset<7>> bits;
        const std::bitset<4> status = engine.getRbDetection("probe", count, pose, bits);
        EXPECT_TRUE(status[0]) << status;
        EXPECT_EQ(count, 8u);
        const MatrixTH found(pose[0], pose[1], pose[2], pose[3], pose[4], pose[5]);
        // Read from the right: body to world at t, world to camera 0, camera 0 to the central
        // reference in which the detection's pose is compared.
        const MatrixTH truth(central * MatrixTH(s.worldFromCam0().inverse()) * s.probe.poseAt(t));
        double trace = 0.0, distance = 0.0;
        for (int i = 0; i < 3; ++i) {
            // Summing the products of matching elements gives the trace of found^T * truth, which
            // is 1 + 2 cos(angle) for the rotation between the two. Equal rotations give 3, hence
            // a cosine of 1 and an angle of 0.
            for (int j = 0; j < 3; ++j) trace += found[i][j] * truth[i][j];
            distance += (found[i][3] - truth[i][3]) * (found[i][3] - truth[i][3]);
        }
        // The clamp is needed because rounding can carry the cosine just past 1 when the rotations
        // agree, and acos would then return NaN, which fails the comparison below.
        const double degrees =
            std::acos(std::max(-1.0, std::min(1.0, (trace - 1.0) / 2.0))) * 180.0 / M_PI;
        EXPECT_LT(std::sqrt(distance), 0.1);
        EXPECT_LT(degrees, 0.05);
    }
}

}  // namespace
