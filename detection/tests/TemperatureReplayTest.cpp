// Warm-up sequences replayed through the handler's public intake and through
// the oracle: at every reading both must agree on the statuses, temperatures,
// warming times and time to idle.

#include <cmath>
#include <memory>
#include <vector>

#include "detection/TemperatureHandlerR.h"
#include "detection/tests/TemperatureReplaySupport.h"
#include "detection/tests/TemperatureTestSupport.h"
#include "testing/TestSupport.h"

namespace {

using trtest::Handler;
using CurrentReplay = trreplay::Replay<Handler>;

TEST(TemperatureReplay, ColdStartToIdle)
{
    CurrentReplay r;
    trreplay::usualSettings(r, 300);
    // The same handler index convention holds throughout: 0 and 1 are the cameras, 2 is the sensor
    // that combines them.
    const auto readings = trreplay::coldStart(11, 400, 10.0);
    ASSERT_TRUE(r.play(readings, 10.0)) << r.trace();
    EXPECT_EQ(r.statuses(2),
              (std::vector<int>{trreplay::oAnalysing, trreplay::oWarming, trreplay::oIdle}))
        << r.trace();
    // Agreement with the oracle would prove little if hardly any estimate had been made, so the
    // run must count more than 100 of them.
    EXPECT_GT(r.estimates, 100);
}

TEST(TemperatureReplay, ColdStartWithoutAnalysisDelay)
{
    // The analysis ends at the first reading and is retried until a warming
    // time can be given.
    CurrentReplay r;
    trreplay::usualSettings(r, 0);
    const auto readings = trreplay::coldStart(13, 400, 10.0);
    ASSERT_TRUE(r.play(readings, 10.0)) << r.trace();
    EXPECT_EQ(r.statuses(2),
              (std::vector<int>{trreplay::oAnalysing, trreplay::oWarming, trreplay::oIdle}))
        << r.trace();
    // path[2][1] is the sensor's second status and first is the index of the reading where it
    // began, so with 10 s steps Warming may not start before reading 61, 610 s in.
    EXPECT_GT(r.path[2][1].first, 60u);
}

TEST(TemperatureReplay, DeclaredWarm)
{
    CurrentReplay r;
    trreplay::usualSettings(r, 300);
    r.itWarm(35.8, 36.3, 0);
    // Over 200 readings of 10 s camera 0 gains about 0.4 degrees and camera 1 loses about 0.2,
    // slow drifts that must not end Idle.
    const auto readings = trreplay::sequence(
        21, 200, 10.0, [](double s) { return 35.8 + 0.0002 * s; },
        [](double s) { return 36.3 - 0.0001 * s; }, 0.1, 0.03);
    ASSERT_TRUE(r.play(readings, 10.0)) << r.trace();
    // Idle at the second sliding mean of each camera.
    for (int who = 0; who < 3; ++who) {
        EXPECT_EQ(r.statuses(who), (std::vector<int>{trreplay::oAnalysing, trreplay::oIdle}))
            << r.trace();
        EXPECT_EQ(r.path[who][1].first, 1u);
    }
}

TEST(TemperatureReplay, ConstantWarm)
{
    CurrentReplay r;
    trreplay::usualSettings(r, 300);
    r.warmDelay(600);
    r.constantWarm();
    const auto readings = trreplay::coldStart(31, 300, 10.0);
    ASSERT_TRUE(r.play(readings, 10.0)) << r.trace();
    // Warm after the delay, whatever the gradient; the check, still on, then
    // sees the warm-up go on until it settles.
    EXPECT_EQ(r.statuses(2),
              (std::vector<int>{trreplay::oWarming, trreplay::oWarmingAgain, trreplay::oIdle}))
        << r.trace();
    // The 600 s delay at 10 s per reading runs out at index 60, counted from the first reading at
    // index 0.
    EXPECT_EQ(r.path[0][1].first, 60u);
    EXPECT_GT(r.estimates, 50);
}

TEST(TemperatureReplay, CheckDisabled)
{
    CurrentReplay r;
    trreplay::usualSettings(r, 300);
    r.warmDelay(600);
    // With the check off the gradient that is still rising after the delay is not acted on, so the
    // path ends at Idle with no WarmingAgain, unlike the constant warm run above.
    r.checkOff();
    const auto readings = trreplay::coldStart(41, 120, 10.0);
    ASSERT_TRUE(r.play(readings, 10.0)) << r.trace();
    EXPECT_EQ(r.statuses(2), (std::vector<int>{trreplay::oWarming, trreplay::oIdle})) << r.trace();
    EXPECT_EQ(r.path[2][1].first, 60u);
    EXPECT_GT(r.estimates, 50);
}

TEST(TemperatureReplay, WarmingAgainAfterAStep)
{
    CurrentReplay r;
    trreplay::usualSettings(r, 300);
    r.itWarm(35.8, 36.3, 0);
    // Camera 0 rises by 3.0 degrees from 1500 s on, which is reading 150, while camera 1 gets a
    // step of zero.
    const auto readings =
        trreplay::sequence(51, 600, 10.0, trreplay::stepCurve(35.8, 1500, 3.0, 600),
                           trreplay::stepCurve(36.3, 0, 0, 1), 0.1, 0.02);
    ASSERT_TRUE(r.play(readings, 10.0)) << r.trace();
    EXPECT_EQ(r.statuses(0), (std::vector<int>{trreplay::oAnalysing, trreplay::oIdle,
                                               trreplay::oWarmingAgain, trreplay::oIdle}))
        << r.trace();
    EXPECT_EQ(r.statuses(2), r.statuses(0));
    EXPECT_GT(r.path[0][2].first, 150u);  // after the step began
}

TEST(TemperatureReplay, CameraGoingOutOfRange)
{
    CurrentReplay r;
    r.resolution(0.1);
    r.validRange(0.0, 40.0);
    r.thresholds(7.92, 3.96);
    r.analysisDelay(300);
    r.references(36.0, 36.5);
    r.itWarm(35.8, 36.3, 0);
    // Camera 1 climbs from 36.3 by 6.2 towards 42.5, past the valid maximum of 40.0, so its second
    // warm-up ends in AboveValid instead of Idle.
    const auto readings = trreplay::sequence(61, 600, 10.0, trreplay::stepCurve(35.8, 0, 0, 1),
                                             trreplay::stepCurve(36.3, 1000, 6.2, 1500), 0.1, 0.02);
    ASSERT_TRUE(r.play(readings, 10.0)) << r.trace();
    EXPECT_EQ(r.statuses(1), (std::vector<int>{trreplay::oAnalysing, trreplay::oIdle,
                                               trreplay::oWarmingAgain, trreplay::oAboveValid}))
        << r.trace();
    EXPECT_EQ(r.statuses(2), r.statuses(1));
    EXPECT_EQ(r.statuses(0), (std::vector<int>{trreplay::oAnalysing, trreplay::oIdle}));
}

TEST(TemperatureReplay, InvalidCamera)
{
    CurrentReplay r;
    trreplay::usualSettings(r, 300);
    const auto readings = trreplay::invalidReadings(10.0);
    ASSERT_TRUE(r.play(readings, 10.0)) << r.trace();
    trreplay::expectOutOfOrderAtReading80(r);
}

// The state a copy must carry on with.
::testing::AssertionResult sameState(const Handler& a, const Handler& b)
{
    // Three entries, since the sensor has a status and a warming time of its own; the tables below
    // are compared for the two cameras only.
    for (int i = 0; i < 3; ++i)
        if (a._status[i] != b._status[i] || a._nWarmingTime[i] != b._nWarmingTime[i])
            return ::testing::AssertionFailure() << "status or warming time " << i;
    for (unsigned char c = 0; c < 2; ++c) {
        // Doubles are compared exactly: both handlers run the same arithmetic on the same
        // readings, so even a last-digit difference means that some state was not carried over.
        if (a.getTemperature(c) != b.getTemperature(c) || a._dDtMax[c] != b._dDtMax[c] ||
            a._nPosDtMax[c] != b._nPosDtMax[c] || a._bAnalysed[c] != b._bAnalysed[c])
            return ::testing::AssertionFailure() << "camera " << int(c);
        // One side of each table is compared, times for the sliding means and values for the
        // others, which is enough to expose a missing or extra entry.
        if (trtest::valuesOf(a._camRawData[c]) != trtest::valuesOf(b._camRawData[c]) ||
            trtest::timesOf(a._camSlideData[c]) != trtest::timesOf(b._camSlideData[c]) ||
            trtest::valuesOf(a._camDtSmooth[c]) != trtest::valuesOf(b._camDtSmooth[c]) ||
            trtest::valuesOf(a._camD2tMax[c]) != trtest::valuesOf(b._camD2tMax[c]))
            return ::testing::AssertionFailure() << "tables of camera " << int(c);
    }
    if (a._dStepTime != b._dStepTime || a._nFirstTime != b._nFirstTime)
        return ::testing::AssertionFailure() << "step time or origin";
    return ::testing::AssertionSuccess();
}

TEST(TemperatureReplay, CopyWhileWarmingGoesOnAlike)
{
    CurrentReplay r;
    trreplay::usualSettings(r, 300);
    const auto readings = trreplay::coldStart(12, 700, 10.0);
    std::unique_ptr<Handler> copy;
    std::size_t from = 0;
    // The callback has to run after reading i reached rr.h: the copy then already holds that
    // reading and starts with the next one, and later comparisons see both handlers with the same
    // history.
    ASSERT_TRUE(r.play(readings, 10.0, [&](CurrentReplay& rr, std::size_t i) {
        if (!copy) {
            if (rr.h.getTemperatureStatus() == TemperatureHandlerR::Warming) {
                copy.reset(new Handler(rr.h));
                from = i;
            }
            return;
        }
        // The copy takes the same readings at the same times.
        copy->addTemperatureData(0, readings[i].t0);
        // No time is passed, so the copy must be fed here, before the replay moves on to the time
        // of the next reading.
        copy->addTemperatureData(1, readings[i].t1);
        EXPECT_TRUE(sameState(*copy, rr.h)) << i;
    }));
    ASSERT_TRUE(copy);
    // from is the reading already inside the copy, so more than 200 from there on means at least
    // 200 readings compared after it.
    EXPECT_GT(readings.size() - from, 200u);
    EXPECT_EQ(copy->getTimeToIdle(), r.h.getTimeToIdle());
}

}  // namespace
