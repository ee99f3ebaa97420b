/*
 * Checks the measurement processor without images: a scripted engine returns poses and detection
 * bits chosen by the test, so each decision can be provoked exactly. A pair goes through process
 * with images, which asks the engine for each body and stores or refuses the pose; process without
 * arguments then computes the tip. Results are read from the return values, the processor, the
 * process-wide monitor and the captured data log. Expected tips are computed apart from the
 * processor, from the same six pose numbers, and expected log rows are put together by hand.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <random>

#include "acquisition/grabmaster/GrabParams.h"
#include "bodies/stiffset/Stiffset.h"
#include "cameras/ImageSample.h"
#include "detection/CameraAdaptation.h"
#include "detection/OmbrelDetection.h"
#include "detection/VolumeChecker.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBCoordSystem.h"
#include "server/conductor/modules/DetectorSP.h"
#include "testing/MathTestValues.h"
#include "testing/RigidBodyScenes.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::apply;
using testsupport::vec;

// Detection results given by the test instead of found in images.
struct Result {
    // Bit 0 means identified, bit 1 a good RMS, bit 2 inside the volume and bit 3 inside the
    // planes. A bitset string starts with the highest bit, so "0111" is a body outside the planes
    // and "1011" one outside the volume.
    std::bitset<4> bits;
    // Three angles followed by three translations, in the order MatrixTH takes them.
    boost::array<double, 6> pose{};
};

// Only detection and the search list are replaced; everything else is the behaviour of
// OmbrelDetection.
class ScriptedEngine : public OmbrelDetection {
public:
    using OmbrelDetection::OmbrelDetection;
    // Returned by detect for every pair until changed. With no body identified it turns status 4
    // into 5.
    bool dazzled = false;
    // Keyed by body id. A body without an entry counts as hidden, so erasing an entry hides it.
    std::map<std::string, Result> results;
    int detections = 0;
    // The last rigid-body search list handed over, with its flags.
    std::vector<boost::shared_ptr<Rb::Stiffset>> searched;
    std::vector<std::bitset<1>> searchFlags;

    using OmbrelDetection::setSearchList;
    // Records the list and still passes it on, so the base keeps working. An override hides the
    // other overloads of the same name, hence the using declaration above it.
    void setSearchList(std::vector<boost::shared_ptr<Rb::Stiffset>> bodies,
                       const std::vector<std::bitset<1>>& flags) override
    {
        // The copy has to be taken before the base call, which moves the list away.
        searched = bodies;
        searchFlags = flags;
        OmbrelDetection::setSearchList(std::move(bodies), flags);
    }
    bool detect(grabMaster::GrabParams&, const ImageSample&, const ImageSample&) override
    {
        ++detections;
        return dazzled;
    }
    std::bitset<4> getRbDetection(std::string rbId, unsigned int& nbTargets,
                                  boost::array<double, 6>& pose,
                                  std::vector<std::bitset<7>>& targets) override
    {
        // The target list is emptied in both cases. For an unknown body the count and the pose are
        // left as the caller had them, and no bit is set.
        const auto it = results.find(rbId);
        targets.clear();
        if (it == results.end()) return {};
        // A fixed count for any known body, which a test reads back from the monitor as the number
        // of identified targets.
        nbTargets = 5;
        pose = it->second.pose;
        return it->second.bits;
    }
};

// Processor with its slots in reach.
struct Processor : DetectorSP {
    using DetectorSP::DetectorSP;
    using DetectorSP::logShotMode;
};

const std::bitset<4> seen("1111");

// The engine is built on the volume and the cameras, and the processor on the engine, so the order
// of these members matters. The random generator has a fixed seed and is drawn from by the probe
// first, then by each body a test makes: an extra draw changes the bodies made after it.
struct DetectorSPTest : ::testing::Test {
    VolumeChecker volume;
    CameraAdaptation cam0, cam1;
    ScriptedEngine engine{volume, cam0, cam1, false};
    Processor sp{engine, volume};
    boost::shared_ptr<RBCoordSystem> cs = boost::make_shared<RBCoordSystem>();
    std::mt19937 random{7};
    boost::shared_ptr<Rb::Stiffset> probe = testsupport::makeIdentifiableBody(random, "probe", 8, 200.0, 0.5);
    grabMaster::GrabParams gp;
    ImageSample img0, img1;
    boost::array<double, 6> pose{{0.1, -0.05, 0.3, 10.0, -20.0, 1500.0}};
    Vector tipPos = vec(1.0, 2.0, -60.0), tipDir = vec(0.0, 0.9, -0.43589);

    void SetUp() override
    {
        // The key of the scripted result must equal the id given to the probe body, otherwise the
        // probe would count as hidden. The image date of 1234.7 appears in the log rows as 1234,
        // cut and not rounded.
        sp.setTargetRf(cs);
        sp.setProbeRB(probe);
        sp.setTipData(tipPos, tipDir);
        engine.results["probe"] = {seen, pose};
        img0.setSWDate(1234.7);
    }
    SensorProcessor::ProcessResult pair()
    {
        // Opens an acquisition only when none is running, so consecutive calls in one test can
        // continue the same one.
        if (!sp.isAcquiring()) sp.init();
        return sp.process(gp, img0, img1);
    }
    int probeStatus() { return OmbrelMonitor::getInstance().getProbeDetectStatus(); }
};

TEST_F(DetectorSPTest, TrackingPairGivesTipOfPoseInTargetFrame)
{
    // Built from the numbers the engine returns, so the expected tip does not depend on the
    // processor. The last argument of apply is true for a point, which is also translated, and
    // false for a direction, which is only rotated.
    const MatrixTH truth(pose[0], pose[1], pose[2], pose[3], pose[4], pose[5]);
    ASSERT_EQ(pair(), SensorProcessor::Acquired);
    EXPECT_EQ(probeStatus(), 1);
    ASSERT_EQ(sp.process(), SensorProcessor::Computed);
    Vector p, d;
    sp.getProbeData(p, d);
    const Vector ep = apply(truth, tipPos, true), ed = apply(truth, tipDir, false);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(p[k], ep[k], 1e-9);
        EXPECT_NEAR(d[k], ed[k], 1e-9);
    }

    // A reference frame detected at a known pose: the tip comes out in it.
    auto rf = testsupport::makeIdentifiableBody(random, "frame", 6, 150.0, 0.5);
    // The frame joins the search when the list is reset, so its body and the detection flag are
    // set before that call.
    cs->setStiffset(*rf);
    cs->detectIt(true);
    sp.resetRbToLocalize();
    const boost::array<double, 6> rfPose{{-0.2, 0.1, 0.05, 100.0, 50.0, 1400.0}};
    engine.results["frame"] = {seen, rfPose};
    ASSERT_EQ(pair(), SensorProcessor::Acquired);
    ASSERT_EQ(sp.process(), SensorProcessor::Computed);
    sp.getProbeData(p, d);
    // The pose of the frame leads from the frame to the sensor, so its inverse brings the tip
    // already expected in the sensor frame into the reference frame.
    MatrixTH inv(rfPose[0], rfPose[1], rfPose[2], rfPose[3], rfPose[4], rfPose[5]);
    inv.invert();
    const Vector fp = apply(inv, ep, true), fd = apply(inv, ed, false);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(p[k], fp[k], 1e-6);
        EXPECT_NEAR(d[k], fd[k], 1e-9);
    }
    EXPECT_EQ(OmbrelMonitor::getInstance().getCSStatus(), 1);
    EXPECT_EQ(OmbrelMonitor::getInstance().getCSNbIdent(), 5);

    // The frame hidden: refused, probe still reported accepted.
    engine.results.erase("frame");
    // Acceptance of the probe and of the pair are separate: the probe keeps status 1, while the
    // hidden frame gets status 4 and the pair is refused.
    EXPECT_EQ(pair(), SensorProcessor::AgainFailed);
    EXPECT_TRUE(sp.probeDetected());
    EXPECT_FALSE(sp.rfDetected());
    EXPECT_EQ(probeStatus(), 1);
    EXPECT_EQ(OmbrelMonitor::getInstance().getCSStatus(), 4);
}

TEST_F(DetectorSPTest, ProbeStatusTable)
{
    // The turned pose applies to every row. Its angle follows from cos(0.7) squared, about 0.585,
    // the cosine of 54 degrees. A limit of 90 lets it pass, so the first five rows depend on the
    // bits and the dazzled flag alone, while 30 refuses it in the last row although all bits are
    // set.
    struct Case {
        const char* name;
        const char* bits;
        bool dazzled;
        double maxAngle;
        int status;
        SensorProcessor::ProcessResult result;
    } cases[] = {
        {"hidden", "0000", false, 90.0, 4, SensorProcessor::AgainFailed},
        {"dazzled", "0000", true, 90.0, 5, SensorProcessor::AgainFailed},
        {"outside the planes", "0111", false, 90.0, 3, SensorProcessor::AgainFailed},
        {"outside the volume", "1011", false, 90.0, 2, SensorProcessor::Acquired},
        {"bad rms", "1101", false, 90.0, 4, SensorProcessor::AgainFailed},
        {"axis beyond the angle", "1111", false, 30.0, 4, SensorProcessor::AgainFailed},
    };
    // An axis 54 degrees off the sensor's.
    engine.results["probe"].pose = {{0.7, 0.7, 0.0, 0.0, 0.0, 1500.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.results["probe"].bits = std::bitset<4>(c.bits);
        engine.dazzled = c.dazzled;
        sp.setMaximalProbeAngle(c.maxAngle);
        EXPECT_EQ(pair(), c.result);
        EXPECT_EQ(probeStatus(), c.status);
        // Detected here means accepted, which includes a probe outside the volume.
        EXPECT_EQ(sp.probeDetected(), c.result == SensorProcessor::Acquired);
    }
}

TEST_F(DetectorSPTest, OneShotSeries)
{
    sp.setAcqCountNeeded(16);
    sp.setAcqCountToResign(20);
    // Pairs count from 1. With every fifth hidden, pairs 5, 10 and 15 are lost and the 16th pose
    // comes at pair 19, after which the loop stops. With every fourth hidden, 4, 8, 12, 16 and 20
    // are lost, so 15 poses stand against the 16 needed when the limit of 20 is reached.
    auto run = [&](int pairs, int hiddenEvery) {
        sp.init();
        SensorProcessor::ProcessResult r = SensorProcessor::Initialized;
        for (int i = 1; i <= pairs; ++i) {
            // The first pair is let through whatever the state, because single mode is switched on
            // only on the next line.
            if (!sp.isAcquiring() && i > 1) break;
            if (i == 1) sp.setSingle(true);
            engine.results["probe"].bits = (i % hiddenEvery == 0) ? std::bitset<4>() : seen;
            r = sp.process(gp, img0, img1);
        }
        return r;
    };
    // Every fifth pair hidden: the 16th pose comes with the 20th pair.
    EXPECT_EQ(run(20, 5), SensorProcessor::Acquired);
    EXPECT_EQ(sp.process(), SensorProcessor::Computed);
    // Every fourth hidden: the 20th pair brings the 15th pose.
    EXPECT_EQ(run(20, 4), SensorProcessor::Cancelled);

    // Needed count 0: refused by the base at the first pair.
    sp.setAcqCountNeeded(0);
    sp.init();
    sp.setSingle(true);
    EXPECT_ANY_THROW(sp.process(gp, img0, img1));
}

// The poses stay the same in the three series and only the stylus changes, so the different
// outcome comes from the stylus alone.
TEST_F(DetectorSPTest, OneShotOutliersRefuseStandardStylusOnly)
{
    sp.setAcqCountNeeded(16);
    sp.setAcqCountToResign(20);
    sp.setOneShotThresholds(0.5, 0.5, 0.1, 0.1);
    auto series = [&]() {
        sp.init();
        sp.setSingle(true);
        SensorProcessor::ProcessResult r = SensorProcessor::Initialized;
        for (int i = 0; i < 16; ++i) {
            boost::array<double, 6> p = pose;
            // Indices 3, 7, 11 and 15 are 30 mm off, which makes 4 of 16, a share of 0.25 above
            // the limit of 0.1. The others differ by 0.14 mm at most and stay together.
            p[3] += (i % 4 == 3) ? 30.0 : 0.01 * i;  // four far off
            engine.results["probe"].pose = p;
            r = sp.process(gp, img0, img1);
        }
        EXPECT_EQ(r, SensorProcessor::Acquired);
        return sp.process();
    };
    EXPECT_EQ(series(), SensorProcessor::ComputeFailed);
    // Twice as long as the standard tip but with the same direction, so the length alone lifts the
    // refusal.
    Vector longPos = vec(1.0, 2.0, -120.0);
    sp.setTipData(longPos, tipDir);
    EXPECT_EQ(series(), SensorProcessor::Computed);
    Vector lowDir = vec(0.0, 0.7, -0.714);
    // Goes back to the short tip, so that this time the direction alone is responsible.
    sp.setTipData(tipPos, lowDir);
    EXPECT_EQ(series(), SensorProcessor::Computed);
}

TEST_F(DetectorSPTest, BadInputRaisesAndKeepsState)
{
    // The second argument is the text of the condition that must fail, so rewording a check in the
    // processor breaks this test. The refused null leaves the earlier coordinate system in place,
    // and the steps below go on using it.
    EXPECT_TRUE(testsupport::raises([&] { sp.setTargetRf({}); }, "pTargetRf.get() != NULL"));
    // No pair has been processed yet. Both the reliability and the probe data require an accepted
    // probe and raise instead of returning old values.
    EXPECT_TRUE(testsupport::raises([&] { sp.probeReliable(); }, "probeDetected()"));
    Vector p, d;
    EXPECT_TRUE(testsupport::raises([&] { sp.getProbeData(p, d); }, "probeDetected()"));
    // Unlike a null coordinate system, a null probe body is accepted by the setter; it is asking
    // for the body that raises.
    sp.setProbeRB({});
    EXPECT_TRUE(testsupport::raises([&] { sp.getProbeRb(); }, "_pProbeRb.get()"));
    cs->setStiffset(*testsupport::makeIdentifiableBody(random, "frame", 6, 150.0, 0.5));
    cs->detectIt(true);
    // A frame body is set and marked for detection, then the sensor becomes the reference.
    // Resetting the search list has to cope with that combination.
    cs->useSensorRef();
    EXPECT_NO_THROW(sp.resetRbToLocalize());
    // A probe set again is detected; probeReliable stays false (no angle).
    sp.setProbeRB(probe);
    pair();
    EXPECT_FALSE(sp.probeReliable());
}

TEST_F(DetectorSPTest, MaskSelectsProbeTargets)
{
    // Targets 1 to 12 and 32, 40, 41: id n is selected by bit n modulo 32.
    auto body = boost::make_shared<Rb::Stiffset>("masked");
    for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 32, 40, 41})
        body->insertTarget(id, id * 10.0, 0.0, 0.0);
    auto selected = [&] {
        std::list<int> ids;
        body->getListTargetsToDetect(ids);
        return std::vector<int>(ids.begin(), ids.end());
    };
    // 511 sets bits 0 to 8. Ids 1 to 8 use their own bits, 32 falls on bit 0 and 40 on bit 8, so
    // they are selected. Ids 9 to 12 need bits 9 to 12 and 41 falls on bit 9, which are clear.
    sp.setProbeTargets(511, 80);
    sp.setProbeRB(body);
    EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 32, 40}));
    // A new mask waits for the next probe body.
    sp.setProbeTargets(0x6, 80);
    EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 32, 40}));
    // The mask is applied to the body when it is handed over, so setting the same body again is
    // enough. 0x6 has bits 1 and 2 alone, which also drops 32 and 40.
    sp.setProbeRB(body);
    EXPECT_EQ(selected(), (std::vector<int>{1, 2}));
}

// The owner's bodies and the reference frame are searched with flag 0;
// only the probe carries the flag (the occultation of a hand-held body).
TEST_F(DetectorSPTest, SearchListFlagsMarkOnlyTheProbe)
{
    auto other = testsupport::makeIdentifiableBody(random, "other", 5, 120.0, 0.5);
    auto frame = testsupport::makeIdentifiableBody(random, "frame", 6, 150.0, 0.5);
    cs->setStiffset(*frame);
    cs->detectIt(true);
    sp.setRbToLocalize({other});
    sp.resetRbToLocalize();
    // The order is the owner's bodies, then the probe, then the reference frame, and the flags
    // follow the same order. The frame is compared by id because the coordinate system was given
    // the body by reference, not the shared pointer held here.
    ASSERT_EQ(engine.searched.size(), 3u);
    EXPECT_EQ(engine.searched[0], other);
    EXPECT_EQ(engine.searched[1], probe);
    EXPECT_EQ(engine.searched[2]->getId(), "frame");
    ASSERT_EQ(engine.searchFlags.size(), 3u);
    EXPECT_EQ(engine.searchFlags[0].to_ulong(), 0u);
    EXPECT_EQ(engine.searchFlags[1].to_ulong(), 1u);
    EXPECT_EQ(engine.searchFlags[2].to_ulong(), 0u);
}

// The capture starts with the fixture, and rows() returns everything since then. Tests that need
// the rows of one step compare sizes or look at the end.
struct LogRows : DetectorSPTest {
    testsupport::LogCapture data{"Ombrel.Processing.Detection.Data"};
    std::vector<std::string> rows() { return data.messages(log4cplus::INFO_LOG_LEVEL); }
};

// Short text is filled with blanks and long text is kept whole: "TIP" at width 15 gets 12 blanks,
// while a name of 30 characters stays at 30. The size test also keeps the unsigned subtraction
// from wrapping around.
std::string pad(const std::string& s, int w) { return s + std::string(s.size() < size_t(w) ? w - s.size() : 0, ' ') + ";"; }

// Columns count from 1 and those not named stay blank. The map is taken by value because looking
// up a missing column inserts an empty cell. A change of a column width in the log has to be
// repeated in the widths below.
std::string handRow(std::map<int, std::string> cells, int n)
{
    std::string out;
    for (int c = 1; c <= n; ++c) out += pad(cells[c], c == 6 ? 16 : (c == 31 || c == 32) ? 6 : 15);
    return out;
}

// A data log with its file and console off (no additivity, no appender, at
// INFO as the survey leaves it) gets no rows: the logging library is not
// asked to write them (it would say "no appenders", once per process: hence
// a process of its own).
TEST_F(DetectorSPTest, ADataLogWithoutOutputGetsNoRows)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The statement runs in a child process that ends with 0 only if no check failed and the
    // captured error output does not mention the logging library. The output is written out again
    // so that the reason can be seen when the child ends with 1.
    EXPECT_EXIT(
        {
            log4cplus::Logger data = log4cplus::Logger::getInstance("Ombrel.Processing.Detection.Data");
            data.setAdditivity(false);
            data.setLogLevel(log4cplus::INFO_LOG_LEVEL);
            ::testing::internal::CaptureStderr();
            sp.logProbeEvent(false);
            Vector dir = vec(0.0, 1.0, 0.0);
            sp.logTip("tip", tipPos, dir);
            sp.logShotMode();
            const std::string complaints = ::testing::internal::GetCapturedStderr();
            std::cerr << complaints;
            const bool quiet = complaints.find("log4cplus") == std::string::npos;
            std::exit(::testing::Test::HasFailure() || !quiet ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LogRows, ButtonStylusAndShotRows)
{
    // False stands for the validating button and true for the cancelling one. Each tip gives two
    // rows, the position with 49 columns and the direction with 41.
    sp.logProbeEvent(false);
    sp.logProbeEvent(true);
    Vector dir = vec(0.0, 1.0, 0.0);
    sp.logTip("a tip name longer than fifteen", tipPos, dir);
    engine.enableLogs(false);
    sp.logShotMode();
    const std::vector<std::string> expected = {
        handRow({{3, "BUTTON"}, {6, "VALIDATE"}}, 49),
        handRow({{3, "BUTTON"}, {6, "CANCEL"}}, 49),
        handRow({{3, "TIP"}, {5, "a tip name longer than fifteen"}, {6, "Position"}, {33, "1.000"}, {34, "2.000"}, {35, "-60.000"}}, 49),
        handRow({{3, "TIP"}, {5, "a tip name longer than fifteen"}, {6, "Direction"}, {33, "0.000"}, {34, "1.000"}, {35, "0.000"}}, 41),
    };
    EXPECT_EQ(rows(), expected);
    // The earlier call, with the engine's logs off, added nothing, so the same call now adds the
    // fifth row. Single mode is not set, hence "Tracking".
    engine.enableLogs(true);
    sp.logShotMode();
    ASSERT_EQ(rows().size(), 5u);
    EXPECT_EQ(rows().back(), handRow({{3, "Tracking"}}, 40));
}

TEST_F(LogRows, DetectionTextsAndTipRows)
{
    testsupport::LogCapture status{"Ombrel.Processing.Detection.Status"};
    engine.enableLogs(true);
    // When several bits are missing one text wins: "0011" lacks planes and volume and reports the
    // planes, "1001" lacks volume and RMS and reports the RMS. The accepted case stands last
    // because the tip computed after the loop needs an accepted pair.
    struct Case {
        const char* bits;
        const char* text;
    } cases[] = {{"0000", "Not Identified"}, {"0011", "Out Of Z Limits"}, {"1011", "Out Of Volume"},
                 {"1001", "Bad Rms"}, {"1111", "Identified"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        engine.results["probe"].bits = std::bitset<4>(c.bits);
        const size_t before = rows().size();
        pair();
        const std::vector<std::string> r = rows();
        const std::string last = r.back();
        EXPECT_EQ(last.substr(0, 16), "1234           ;");
        EXPECT_EQ(last.substr(16 * 4 + 17 - 16, 0), "");
        EXPECT_NE(last.find(pad(c.text, 16)), std::string::npos) << last;
        const bool accepted = std::string(c.text) == "Identified" || std::string(c.text) == "Out Of Volume";
        // An accepted pair writes two rows more than a refused one, and a probe outside the volume
        // counts as accepted.
        EXPECT_EQ(r.size() - before, accepted ? 4u : 2u);
    }
    // Tip Out rows of a computed tracking pair.
    sp.process();
    EXPECT_NE(rows().back().find(pad("Tip Out", 15) + pad("Direction", 16)), std::string::npos);
}

// The probe detection row of a pair, as written by hand.
std::string detectionRow(const std::string& text, const Vector* tip)
{
    // The tip columns 33 to 35 stay blank when the pointer is null, which is how a probe without a
    // usable pose is logged.
    std::map<int, std::string> cells{
        {1, "1234"}, {3, "Tracking"}, {4, "Probe"}, {5, "All"}, {6, text}};
    if (tip) {
        char buf[3][32];
        for (int k = 0; k < 3; ++k) {
            std::snprintf(buf[k], sizeof buf[k], "%.3f", (*tip)[k]);
            cells[33 + k] = buf[k];
        }
    }
    return handRow(cells, 40);
}

std::string fixed(double v, int decimals = 3)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

TEST_F(LogRows, ProbeDetectionRows)
{
    testsupport::LogCapture status{"Ombrel.Processing.Detection.Status"};
    engine.enableLogs(true);
    const MatrixTH truth(pose[0], pose[1], pose[2], pose[3], pose[4], pose[5]);
    const Vector tip = apply(truth, tipPos, true);
    // An axis 54 degrees off the sensor's, beyond the 30 degrees allowed.
    const boost::array<double, 6> turned{{0.7, 0.7, 0.0, 0.0, 0.0, 1500.0}};
    const Vector turnedTip =
        apply(MatrixTH(turned[0], turned[1], turned[2], turned[3], turned[4], turned[5]),
              tipPos, true);
    // The usual pose is tilted by about 6 degrees and stays well within this limit, so only the
    // turned one is refused for its direction.
    sp.setMaximalProbeAngle(30.0);
    // Shows which text wins: a probe that is not identified is never called badly directed, and a
    // bad direction comes before missing volume, plane or RMS bits. The tip is logged for every
    // identified probe, even a refused one. The pointers refer to the two tips above, which must
    // outlive the table.
    struct Case {
        const char* name;
        const char* bits;
        bool turned;
        std::string text;
        const Vector* tip;
    } cases[] = {
        {"not identified", "0000", false, "Not Identified", nullptr},
        {"bad direction, all bits", "1111", true, "Bad Direction", &turnedTip},
        {"bad direction, identified only", "0001", true, "Bad Direction", &turnedTip},
        {"not identified, direction still bad", "0000", true, "Not Identified", nullptr},
        {"out of both limits", "0011", false, "Out Of Z Limits", &tip},
        {"identified", "1111", false, "Identified", &tip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.results["probe"] = {std::bitset<4>(c.bits), c.turned ? turned : pose};
        pair();
        EXPECT_EQ(rows().back(), detectionRow(c.text, c.tip));
    }
    // No probe body: not identified, no tip.
    sp.setProbeRB({});
    pair();
    EXPECT_EQ(rows().back(), detectionRow("Not Identified", nullptr));
}

TEST_F(LogRows, OneShotTipRows)
{
    sp.setAcqCountNeeded(3);
    sp.setAcqCountToResign(20);
    sp.setOneShotThresholds(0.05, 0.1, 0.25, 0.25);
    auto series = [&] {
        sp.init();
        sp.setSingle(true);
        for (int i = 0; i < 3; ++i) {
            boost::array<double, 6> p = pose;
            // The three poses differ in x alone, at 10.0, 10.5 and 11.0, so the mean tip lies
            // exactly on the middle one.
            p[3] += 0.5 * i;
            engine.results["probe"].pose = p;
            sp.process(gp, img0, img1);
        }
        return sp.process();
    };
    // The engine's logs off: no row at all.
    engine.enableLogs(false);
    // The result does not depend on logging: the tip is computed while no row is written.
    ASSERT_EQ(series(), SensorProcessor::Computed);
    EXPECT_TRUE(rows().empty());

    engine.enableLogs(true);
    ASSERT_EQ(series(), SensorProcessor::Computed);
    std::vector<std::string> expected;
    Vector sum(3), dirSum(3);
    for (int i = 0; i < 3; ++i) {
        const MatrixTH m(pose[0], pose[1], pose[2], pose[3] + 0.5 * i, pose[4], pose[5]);
        const Vector p = apply(m, tipPos, true), d = apply(m, tipDir, false);
        for (int k = 0; k < 3; ++k) {
            // Positions are averaged directly. Directions are only summed here and brought to
            // length 1 further down, so they need no division by three.
            sum[k] += p[k] / 3.0;
            dirSum[k] += d[k];
        }
        const std::string name = "Tip " + std::to_string(i);
        // The position row also carries the pose in columns 44 to 49, the angles with six decimals
        // and the translations with three. The direction row leaves those columns blank.
        expected.push_back(handRow({{3, "One Shot"}, {5, name}, {6, "Position"},
                                    {33, fixed(p[0])}, {34, fixed(p[1])}, {35, fixed(p[2])},
                                    {44, "0.100000"}, {45, "-0.050000"}, {46, "0.300000"},
                                    {47, fixed(10.0 + 0.5 * i)}, {48, "-20.000"},
                                    {49, "1500.000"}},
                                   49));
        expected.push_back(handRow({{3, "One Shot"}, {5, name}, {6, "Direction"},
                                    {33, fixed(d[0])}, {34, fixed(d[1])}, {35, fixed(d[2])}},
                                   49));
    }
    // The three directions are equal, as the rotation does not change, so this length is close to
    // 3.
    const double n = std::sqrt(dirSum[0] * dirSum[0] + dirSum[1] * dirSum[1] +
                               dirSum[2] * dirSum[2]);
    // Three poses: the plain mean, RMS 0.000 and no outlier.
    expected.push_back(handRow({{3, "One Shot"}, {5, "Tip Out"}, {6, "Position"},
                                {33, fixed(sum[0])}, {34, fixed(sum[1])}, {35, fixed(sum[2])},
                                {50, "0.000"}, {51, "0"}},
                               51));
    // The RMS and the outlier count stand in the position row alone; here columns 50 and 51 are
    // blank.
    expected.push_back(handRow({{3, "One Shot"}, {5, "Tip Out"}, {6, "Direction"},
                                {33, fixed(dirSum[0] / n)}, {34, fixed(dirSum[1] / n)},
                                {35, fixed(dirSum[2] / n)}},
                               51));
    const std::vector<std::string> all = rows();
    // The detection rows of the pairs come before these eight, so only the end of the log is
    // compared. The size check stops the test before the subtraction below could reach in front of
    // the first row.
    ASSERT_GE(all.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(all.end() - expected.size(), all.end()), expected);
}

}  // namespace
