/*
 * Tests TemperatureHandler, which shares its statuses and constants with TemperatureHandlerR but
 * has its own rules for references, gradients and warming time. The first tests feed readings with
 * explicit times or a hand-driven clock and look at the tables that result. The warming time tests
 * skip the intake and fill those tables directly, so the fit can be compared with a known
 * exponential. The replay tests at the end run whole sequences of readings and check the order in
 * which the statuses follow each other.
 */
#include "detection/TemperatureHandler.h"

#include <log4cplus/loglevel.h>

#include <cmath>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "detection/tests/DetectionLogTestSupport.h"
#include "detection/tests/TemperatureReplaySupport.h"
#include "detection/tests/TemperatureTestSupport.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::LogCapture;
using testsupport::raises;
using trtest::EarlierHandler;
using EarlierReplay = trreplay::Replay<EarlierHandler>;

const int thEarlierInfo = log4cplus::INFO_LOG_LEVEL;
const int thEarlierDebug = log4cplus::DEBUG_LOG_LEVEL;

// Returns the captured messages that start with key, oldest first, so back() is the latest. A
// message shorter than the key just fails to match. The result may be empty, and callers that use
// front() or back() rely on at least one record being there.
std::vector<std::string> thEarlierRecords(const LogCapture& log, const std::string& key)
{
    std::vector<std::string> out;
    for (const auto& e : log.events())
        if (e.second.compare(0, key.size(), key) == 0) out.push_back(e.second);
    return out;
}

TEST(TemperatureHandler, SharesTheStatusesAndConstants)
{
    // One shared type lets code compare the statuses of both handlers without a cast.
    static_assert(
        std::is_same<TemperatureHandler::TempStatus, TemperatureHandlerR::TempStatus>::value,
        "one status type");
    EXPECT_EQ(TemperatureHandler::WarmingAgain, TemperatureHandlerR::WarmingAgain);
    EXPECT_EQ(TemperatureHandler::UnknownUI, 65535u);
    EXPECT_EQ(TemperatureHandler::NotATime, -8600);

    LogCapture summary("Analyzer.Temperature.Resume");
    EarlierHandler h;
    EXPECT_EQ(summary.messages(thEarlierInfo),
              std::vector<std::string>{"CamId;Time;Temp;dT;dT2;tau;cWT;cStat;gWT;gStat"});
    EXPECT_EQ(h.getTemperatureStatus(), TemperatureHandler::Analysing);
    EXPECT_EQ(h.getTemperature(), -3600.0);
    EXPECT_EQ(h.getTimeFromFirstTemperature(), -1);
}

TEST(TemperatureHandler, RefusalsCarryItsOwnSource)
{
    EarlierHandler h;
    // A known reference for camera 1, so that the refused -0.5 below can be shown to leave it at
    // 30.
    h.setReferenceTemperature(1, 30.0);
    // Unlike TemperatureHandlerR, which clamps a reference into the range, this handler raises and
    // keeps the old value.
    const struct {
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {[&] { h.setReferenceTemperature(75.0); }, "reference Temperature out of limits 75"},
        {[&] { h.setReferenceTemperature(1, -0.5); }, "reference Temperature out of limits -0.5"},
        {[&] { h.setReferenceTemperature(2, 20.0); }, "Incorrect camId 2"},
        {[&] { h.addTemperatureData(3, 20.0); }, "Incorrect camId 3"},
        {[&] { h.getTemperature(2); }, "Incorrect camId 2"},
        {[&] { h.setWorkingTemperatureRange(0.0); }, "temperature range should be > 0"},
        {[&] { h.setValidTemperatureRange(5.0, 5.0); }, "tMax should be greater than tMin"},
        {[&] { h.setTempGradientThresholds(-1.0, 2.0); }, "Incorrect fHighGradientThreshold -1"},
        {[&] { h.setTempGradientThresholds(1.0, 0.0); }, "Incorrect fLowGradientThreshold 0"},
        {[&] { h.getTimeToIdle(); }, "Analysis onGoing "},
    };
    for (const auto& c : cases) {
        // The exception is caught by hand because its what() is needed too: it must name this
        // handler's own source file, even for messages that both handlers word alike.
        try {
            c.call();
            ADD_FAILURE() << "no error: " << c.message;
        } catch (const Error& e) {
            EXPECT_EQ(testsupport::messageOf(e), c.message);
            EXPECT_THAT(e.what(), ::testing::HasSubstr("TemperatureHandler.cpp")) << c.message;
        }
    }
    EXPECT_EQ(h.getReferenceTemperature(1), 30.0);
    LogCapture detail("Analyzer.Temperature.Local");
    // The limits themselves, 70 and 0, are accepted as they are.
    h.setReferenceTemperature(70.0);
    h.setReferenceTemperature(0, 0.0);
    EXPECT_EQ(
        detail.messages(thEarlierInfo),
        (std::vector<std::string>{"ReferenceTemperatureGlobal;70", "ReferenceTemperature;0;0"}));
}

TEST(TemperatureHandler, FiniteDifferenceGradients)
{
    EarlierHandler h;
    // Keeps camera 0 under analysis for the whole test. Once analysed, a camera drops readings
    // that come 20 s after the last kept one, so the 10 s spacing used here would lose some.
    h.setAnalysisDelay(1000);
    h.addTemperatureData(0, 20.0, 0);
    h.addTemperatureData(0, 20.5, 10000);
    // A gradient needs two readings and carries the time of the later one: 0.5 degrees over 10 s
    // gives 0.05 at 10000 ms.
    ASSERT_EQ(h._camDt[0].size(), 1u);
    EXPECT_DOUBLE_EQ(h._camDt[0][0].second, 0.05);
    EXPECT_EQ(h._camDt[0][0].first, 10000u);
    EXPECT_DOUBLE_EQ(h.getDT(0), 0.05);
    h.addTemperatureData(0, 20.7, 20000);
    // The gradient falls from 0.05 to 0.2 / 10 = 0.02 within 10 s, so the expected derivative is
    // -0.003 per second.
    EXPECT_NEAR(h.getD2TInst(0), (0.02 - 0.05) * 1000 / 10000, 1e-12);

    // The estimates are kept to the table size (16), and smoothed by five.
    for (int i = 3; i < 30; ++i) h.addTemperatureData(0, 20.7 + 0.1 * (i - 2), i * 10000);
    // Thirty readings make 29 gradients. The last 16 belong to readings 14 to 29, hence the oldest
    // time of 140000 ms.
    EXPECT_EQ(h._camDt[0].size(), 16u);
    EXPECT_EQ(h._camDt[0].front().first, 140000u);
    EXPECT_NEAR(h.getDT(0), 0.01, 1e-12);
    EXPECT_NEAR(h.getD2TInst(0), 0.0, 1e-12);
}

TEST(TemperatureHandler, ChangeOverTheLastMinute)
{
    EarlierHandler h;
    h.setAnalysisDelay(1000);
    // With no readings there is no change to report. Despite the minute in the name, the values
    // below are per second.
    EXPECT_EQ(h.getDTMinute(0), 0.0);
    const double readings[] = {20.0, 20.4, 20.9, 21.1, 21.8, 22.0, 22.1, 22.9, 23.0, 23.6, 24.4};
    for (int i = 0; i < 4; ++i) h.addTemperatureData(0, readings[i], i * 10000);
    // All within 55 s: back to the oldest.
    EXPECT_NEAR(h.getDTMinute(0), (21.1 - 20.0) / 30, 1e-12);
    // For the newest reading at 100 s, the one at 50 s is too recent, so the walk goes on to 21.8
    // at 40 s and divides by the real distance of 60 s.
    for (int i = 4; i < 11; ++i) h.addTemperatureData(0, readings[i], i * 10000);
    // Back to the first reading more than 55 s older than the newest (100 s).
    EXPECT_NEAR(h.getDTMinute(0), (24.4 - 21.8) / 60, 1e-12);
}

TEST(TemperatureHandler, ReadingsOfAnAnalysedCameraAreSpaced)
{
    trtest::Clocks clocks;
    EarlierHandler h;
    LogCapture summary("Analyzer.Temperature.Resume");
    LogCapture main("Analyzer");
    // The analysis ends once three raw samples are kept.
    for (int i = 0; i < 3; ++i) {
        // Checked before each reading is added: the flag may change only with the third one, at 20
        // s.
        EXPECT_FALSE(h._bAnalysed[0]);
        h.addTemperatureData(0, 20.0 + i);
        clocks.advanceS(10);
    }
    ASSERT_TRUE(h._bAnalysed[0]);
    clocks.advanceS(10);  // 20 s after the last raw sample
    h.addTemperatureData(0, 25.0);
    EXPECT_EQ(h._camRawData[0].size(), 3u);
    // A dropped reading still leaves a short record of camera, time and temperature, without the
    // computed columns.
    EXPECT_EQ(summary.messages(thEarlierInfo).back(), "0;40000;25;");
    clocks.advanceS(5);
    h.addTemperatureData(0, 25.0);
    // At 45 s the distance to the last kept reading is 25 s, which is enough. The dropped one at
    // 40 s does not count as a starting point.
    EXPECT_EQ(h._camRawData[0].back().first, 45000u);

    // The expected interval refuses readings in the public intake too.
    h.setTimeDelay(40000);
    clocks.advanceS(30);
    h.addTemperatureData(0, 26.0);
    EXPECT_EQ(h._camRawData[0].back().first, 45000u);
    EXPECT_TRUE(main.has(log4cplus::WARN_LOG_LEVEL,
                         "Temperature ignored for cam 0 26 because dTime 30000 < 32000"));
}

// Camera 0 past its largest gradient: rising sliding means, smoothed
// gradients g(t) from `gradient`, the warm-up from t = 0 on.
void thEarlierDecaying(EarlierHandler& h, const std::function<double(double)>& gradient)
{
    // Eleven entries a minute apart, with the same times in all three tables. The temperature
    // rises by 6 degrees over the 600 s.
    for (uint32_t t = 0; t <= 600000; t += 60000) {
        h._camSlideData[0].emplace_back(t, 20.0 + t * 1e-5);
        h._camRawData[0].emplace_back(t, 20.0 + t * 1e-5);
        h._camDtSmooth[0].emplace_back(t, gradient(t * 0.001));
    }
    h._dDtMax[0] = 0.02;
    h._nPosDtMax[0] = 0;
    h._nWarmStart[0] = 0;
    // An arbitrary earlier estimate. A test that gets 4321 back knows that the stored time was
    // kept and not computed again.
    h._nWarmingTime[0] = 4321;
}

TEST(TemperatureHandler, WarmingTimeFromTheExponentialDecay)
{
    // The captures serve all the blocks below, so records pile up. The later blocks look at back()
    // alone, and the count of 11 CWTData records holds just because the first block runs first.
    LogCapture detail("Analyzer.Temperature.Local");
    LogCapture main("Analyzer");
    {
        // g = 0.02 exp(-t / 600): a line of slope -1/600 through ln g; the
        // time left is 600 ln(g / low).
        EarlierHandler h;
        thEarlierDecaying(h, [](double s) { return 0.02 * std::exp(-s / 600); });
        const unsigned int w = h.computeWarmingTime(0);
        EXPECT_NEAR(h._dTau[0], -600.0, 1e-6);
        const double g = 0.02 * std::exp(-1.0);
        // The newest gradient is 0.00736, so 600 * ln(0.00736 / 0.0011) is about 1140 s. The
        // margin of 1 covers the rounding to whole seconds.
        EXPECT_NEAR(w, 600 * std::log(g / 0.0011), 1.0);
        EXPECT_EQ(thEarlierRecords(detail, "CWTRes;").back(),
                  "CWTRes;0;" + std::to_string(w) + ";computed");
        EXPECT_EQ(thEarlierRecords(detail, "CWTData;").size(), 11u);
        // The points are written from the newest back to the oldest, so the first record is the
        // one at 600 s.
        EXPECT_EQ(thEarlierRecords(detail, "CWTData;").front(),
                  dltest::f("CWTData;0;600;%g", std::log(g)));
        EXPECT_EQ(thEarlierRecords(detail, "CWTTau;").back(), dltest::f("CWTTau;0;%g", h._dTau[0]));
        EXPECT_TRUE(main.contains("LineEstimator theta="));
    }
    {
        // A flat line (theta 0) through the kept gradients: no estimate; the
        // smallest gradient is below the 0.001 kept for the fit.
        EarlierHandler h;
        thEarlierDecaying(h, [](double s) { return s < 600 ? 0.01 : 0.0005; });
        // A value that must not survive: a failed fit sets the stored time constant to 0 but
        // leaves the warming time alone.
        h._dTau[0] = 9.0;
        EXPECT_EQ(h.computeWarmingTime(0), 4321u);
        EXPECT_EQ(h._dTau[0], 0.0);
        EXPECT_EQ(thEarlierRecords(detail, "CWTTau;").back(), "CWTTau;0; Could not evaluate");
        EXPECT_EQ(thEarlierRecords(detail, "CWTRes;").back(),
                  "CWTRes;0;4321;unchanged as computeTau failed");
    }
    {
        // A smoothed gradient of 0 at the end makes the time infinite: kept,
        // written as 0.
        EarlierHandler h;
        thEarlierDecaying(h, [](double s) { return s < 600 ? 0.02 * std::exp(-s / 600) : 0.0; });
        // The ten earlier points still give a time constant. It is the logarithm of the newest
        // gradient that has no finite value, hence another message than for a failed fit.
        EXPECT_EQ(h.computeWarmingTime(0), 4321u);
        EXPECT_EQ(thEarlierRecords(detail, "CWTRes;").back(),
                  "CWTRes;0;4321;unchanged as greater than 2 hours ;0");
    }
    {
        // Too close to the largest gradient to tell.
        EarlierHandler h;
        thEarlierDecaying(h, [](double) { return 0.0198; });
        // The stored 4321 is not kept in this case, unlike in the two blocks above: the result
        // falls back to the unknown value 65535.
        EXPECT_EQ(h.computeWarmingTime(0), 65535u);
        EXPECT_EQ(thEarlierRecords(detail, "CWTRes;").back(),
                  "CWTRes;0;65535;Not enough data from dtMax");
    }
}

TEST(TemperatureHandler, TimeConstantFromTheKeptTablesOnly)
{
    // The start of the warm-up (0 ms) is no longer kept: both walks stop at
    // the oldest entries, the first of which is then used.
    LogCapture detail("Analyzer.Temperature.Local");
    LogCapture main("Analyzer");
    EarlierHandler h;
    thEarlierDecaying(h, [](double s) { return 0.02 * std::exp(-s / 600); });
    // Two entries go from the front of each table so that their times stay matched; both now start
    // at 120 s.
    h._camSlideData[0].pop_front();
    h._camDtSmooth[0].pop_front();
    h._camSlideData[0].pop_front();
    h._camDtSmooth[0].pop_front();
    h._nWarmStart[0] = 0;
    double tau = 0.0;
    ASSERT_TRUE(h.computeTau(0, tau));
    EXPECT_NEAR(tau, -600.0, 1e-6);
    const auto data = thEarlierRecords(detail, "CWTData;");
    ASSERT_EQ(data.size(), 9u);
    // The oldest point left is at 120 s, and 120 / 600 gives the 0.2 in the exponent.
    EXPECT_EQ(data.back(), dltest::f("CWTData;0;120;%g", std::log(0.02 * std::exp(-0.2))));

    // Sliding means that went the other way than the largest gradient.
    h._dDtMax[0] = -0.02;
    // The kept means rise by 480000 * 1e-5 = 4.8 degrees while the largest gradient is now
    // negative. Such a contradiction is refused with a warning before a time constant is accepted.
    EXPECT_FALSE(h.computeTau(0, tau));
    EXPECT_TRUE(
        main.has(log4cplus::WARN_LOG_LEVEL, "temp diff (4.8) <opposite to max dt (-0.02$0) !"));
}

TEST(TemperatureHandler, SummaryAndDecisionRecords)
{
    EarlierHandler h;
    h.setAnalysisDelay(1000);
    LogCapture summary("Analyzer.Temperature.Resume");
    LogCapture detail("Analyzer.Temperature.Local");
    for (int i = 0; i < 4; ++i) h.addTemperatureData(1, 20.0 + 0.5 * i, 30000 * i);
    ASSERT_EQ(summary.messages(thEarlierInfo).size(), 4u);
    // The first reading has no earlier one to compare with, so both gradients and the time
    // constant are 0. The last four columns show 1800 and 6 for the camera, then 65535 and 6 for
    // the handler as a whole.
    EXPECT_EQ(summary.messages(thEarlierInfo)[0], "1;0;20;0;0;0;1800;6;65535;6");
    // The gradients are taken from the getters, so this checks that the record and the queries
    // agree, not the values themselves.
    EXPECT_EQ(summary.messages(thEarlierInfo)[3],
              dltest::f("1;90000;21.5;%g;%g;0;1800;6;65535;6", h.getDT(1), h.getD2TInst(1)));
    EXPECT_EQ(thEarlierRecords(detail, "RoughTemperature;").back(),
              "RoughTemperature;1;21.5;90000;6;6");

    // The end of analysis waits while a flat start still moves within the
    // minute.
    EarlierHandler e;
    e.addTemperatureData(0, 20.0, 0);
    EXPECT_EQ(detail.count("analysis period increased 30s (temp should increase) 0"), 1);
    EXPECT_FALSE(e._bAnalysed[0]);
    e.addTemperatureData(0, 20.0, 30000);
    e.addTemperatureData(0, 20.0, 60000);
    // The flag and the status part here: the analysis period is over after three flat readings,
    // yet the status stays Analysing and no processEndAnalysis record is written.
    EXPECT_TRUE(e._bAnalysed[0]);
    EXPECT_EQ(thEarlierRecords(detail, "processEndAnalysis;").size(), 0u);
    EXPECT_EQ(e._status[0], TemperatureHandler::Analysing);
    EXPECT_EQ(detail.count("analysis period increased 30s (no time estimation) 0"), 1);
}

// ---- the warm-up sequences under the earlier rules -----------------------

TEST(TemperatureHandlerReplay, ColdStart)
{
    EarlierReplay r;
    trreplay::usualSettings(r, 300);
    const auto readings = trreplay::coldStart(11, 400, 10.0);
    ASSERT_TRUE(r.play(readings, 10.0)) << r.trace();
    // With the check on, only the check of a camera past its warm-up moves
    // it: a warming camera stays warming, its time re-estimated.
    EXPECT_EQ(r.statuses(2), (std::vector<int>{trreplay::oAnalysing, trreplay::oWarming}))
        << r.trace();
    EXPECT_GT(r.fits, 100);
    EXPECT_GT(r.estimates, 100);
}

TEST(TemperatureHandlerReplay, WithoutAnalysisDelay)
{
    EarlierReplay r;
    trreplay::usualSettings(r, 0);
    const auto readings = trreplay::coldStart(13, 400, 10.0);
    // An ASSERT, since the statuses checked next mean little if the replay did not run through;
    // the trace is printed to show where it stopped.
    ASSERT_TRUE(r.play(readings, 10.0)) << r.trace();
    // The analysis ends when the warm-up is over: flat, Idle.
    EXPECT_EQ(r.statuses(2), (std::vector<int>{trreplay::oAnalysing, trreplay::oIdle}))
        << r.trace();
}

TEST(TemperatureHandlerReplay, DeclaredWarmWithoutCheck)
{
    EarlierReplay r;
    trreplay::usualSettings(r, 300);
    r.itWarm(0, 0, 0);
    r.checkOff();
    // The curves drift by 0.0002 and -0.0001 degrees per second, well below the low threshold of
    // 0.0011 that the warming time tests work with.
    const auto readings = trreplay::sequence(
        21, 100, 30.0, [](double s) { return 35.8 + 0.0002 * s; },
        [](double s) { return 36.3 - 0.0001 * s; }, 0.1, 0.03);
    ASSERT_TRUE(r.play(readings, 30.0)) << r.trace();
    EXPECT_EQ(r.statuses(0), (std::vector<int>{trreplay::oWarming, trreplay::oIdle})) << r.trace();
    EXPECT_EQ(r.statuses(2), (std::vector<int>{trreplay::oAnalysing, trreplay::oIdle}))
        << r.trace();
    // Pins the moment of the change as well as the order of the statuses.
    EXPECT_EQ(r.path[2][1].first, 2u);
}

TEST(TemperatureHandlerReplay, ConstantWarm)
{
    EarlierReplay r;
    trreplay::usualSettings(r, 300);
    r.warmDelay(600);
    r.constantWarm();
    const auto readings = trreplay::coldStart(31, 300, 10.0);
    ASSERT_TRUE(r.play(readings, 10.0)) << r.trace();
    // The first status is Warming, where the replays above begin with Analysing at this index.
    EXPECT_EQ(r.path[2].front().second, trreplay::oWarming);
    EXPECT_TRUE(r.saw(2, trreplay::oWarmingAgain)) << r.trace();
    EXPECT_EQ(r.statuses(2).back(), trreplay::oIdle) << r.trace();
    // Estimates go on being made although the warm delay is constant.
    EXPECT_GT(r.estimates, 50);
}

TEST(TemperatureHandlerReplay, StepAndRange)
{
    EarlierReplay r;
    r.validRange(0.0, 40.0);
    r.thresholds(7.92, 3.96);
    r.analysisDelay(300);
    r.references(36.0, 36.5);
    // The second curve is built from 36.3 and 6.2, together 42.5, which is over the upper limit of
    // 40 set above. That is why camera 1 has to end above the valid range.
    const auto readings = trreplay::sequence(61, 300, 30.0, trreplay::stepCurve(35.8, 0, 0, 1),
                                             trreplay::stepCurve(36.3, 3000, 6.2, 1500), 0.1, 0.02);
    ASSERT_TRUE(r.play(readings, 30.0)) << r.trace();
    EXPECT_EQ(r.statuses(1), (std::vector<int>{trreplay::oAnalysing, trreplay::oIdle,
                                               trreplay::oWarmingAgain, trreplay::oAboveValid}))
        << r.trace();
    // Camera 0 has a flat curve and must reach Idle and stay there, whatever camera 1 does.
    EXPECT_EQ(r.statuses(0), (std::vector<int>{trreplay::oAnalysing, trreplay::oIdle}));
}

TEST(TemperatureHandlerReplay, InvalidCamera)
{
    EarlierReplay r;
    trreplay::usualSettings(r, 300);
    const auto readings = trreplay::invalidReadings(30.0);
    ASSERT_TRUE(r.play(readings, 30.0)) << r.trace();
    trreplay::expectOutOfOrderAtReading80(r);
    // The fits must have gone on for a good part of the sequence in spite of the invalid readings.
    EXPECT_GT(r.fits, 50);
}

}  // namespace
