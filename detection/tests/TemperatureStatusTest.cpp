/*
 * Drives a temperature handler for two cameras with readings at chosen times and checks the camera
 * statuses, the status of the sensor that combines them, the warming times and the logged
 * messages. A reading feeds its camera's raw and sliding tables, these settle the camera's status,
 * and both statuses together give the sensor's at index 2. Several tests skip that path, fill
 * tables or statuses by hand and call one calculation directly. Reading times are in milliseconds,
 * delays and warming times in seconds. A log capture has to exist before the calls whose messages
 * it is asked for.
 */
#include <log4cplus/loglevel.h>

#include <cmath>
#include <string>
#include <vector>

#include "detection/BootModel.h"
#include "detection/TemperatureHandlerR.h"
#include "detection/tests/TemperatureTestSupport.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::LogCapture;
using testsupport::raises;
using trtest::Handler;
using Status = TemperatureHandlerR::TempStatus;

void tsBoth(Handler& h, uint32_t time, double t0, double t1)
{
    h.addTemperatureData(0, t0, time);
    h.addTemperatureData(1, t1, time);
}

// Debug records of the detail log that start with key.
std::vector<std::string> tsRecords(const LogCapture& log, const std::string& key)
{
    std::vector<std::string> out;
    // Matching is by prefix, and the order of the capture is kept so that callers can take the
    // latest record with back().
    for (const auto& m : log.messages(log4cplus::DEBUG_LOG_LEVEL))
        if (m.compare(0, key.size(), key) == 0) out.push_back(m);
    return out;
}

TEST(TemperatureStatus, AnalysisEndsAfterTheAnalysisDelay)
{
    Handler h;
    h.setAnalysisDelay(60);
    // The first reading comes at 5000 so that the delay is seen to count from it and not from 0:
    // 5000 + 60 * 1000 = 65000, where the 60 s are reached exactly and the analysis ends.
    for (uint32_t t = 5000; t <= 65000; t += 10000) {
        h.addTemperatureData(0, 20.0 + t * 1e-4, t);
        EXPECT_EQ(h._bAnalysed[0], t >= 65000) << t;
    }
    EXPECT_EQ(h._nFirstTime, 5000);
}

TEST(TemperatureStatus, DeclaredWarmCamerasAreClassifiedAgainstTheirRanges)
{
    // Declared warm at the temperatures read: each camera leaves Analysing at
    // its second sliding mean and is then classified; every bound is inside.
    const struct {
        // The working range here is the reference plus or minus 5 with both bounds included, so
        // 25.0 against 20.0 is Idle and 25.01 is above. In the last four rows the reference lies
        // within 0.01 of the reading, which leaves only the valid range to decide.
        double reading, reference, tMin, tMax;
        Status status;
    } cases[] = {
        {25.0, 20.0, 0, 70, Status::Idle},  {25.01, 20.0, 0, 70, Status::AboveWorkingRange},
        {15.0, 20.0, 0, 70, Status::Idle},  {14.99, 20.0, 0, 70, Status::BelowWorkingRange},
        {25.0, 25.0, 0, 25, Status::Idle},  {25.01, 25.0, 0, 25, Status::AboveValidRange},
        {15.0, 15.0, 15, 70, Status::Idle}, {14.99, 15.0, 15, 70, Status::BelowValidRange},
    };
    for (const auto& c : cases) {
        Handler h;
        h.setValidTemperatureRange(c.tMin, c.tMax);
        h.setReferenceTemperature(0, c.reference);
        h.setItWarm(c.reading, 0.0, 0);
        h.addTemperatureData(0, c.reading, 0);
        EXPECT_EQ(h._status[0], Status::Analysing) << c.reading;
        h.addTemperatureData(0, c.reading, 10000);
        EXPECT_EQ(h._status[0], c.status) << c.reading << " " << c.reference;
        EXPECT_EQ(h._nWarmingTime[0], TemperatureHandlerR::UnknownUI);
        EXPECT_EQ(h._nPosDtMax[0], -1);
    }
}

TEST(TemperatureStatus, BothCamerasIdleSlowTheReadingsDown)
{
    Handler h;
    LogCapture main("Analyzer");
    h.setReferenceTemperature(0, 30.0);
    h.setReferenceTemperature(1, 31.0);
    h.setItWarm(30.0, 31.0, 0);
    tsBoth(h, 0, 30.0, 31.0);
    tsBoth(h, 10000, 30.0, 31.0);
    EXPECT_EQ(h.getTemperatureStatus(), Status::Idle);
    EXPECT_TRUE(main.has(log4cplus::INFO_LOG_LEVEL, "camera 1Idle for t° stable from 0"));
    // 909.091 is 1 / 0.0011: a camera taken as warm is not tested for instability until more than
    // that many seconds have passed, and here it is 10.
    EXPECT_TRUE(main.has(log4cplus::WARN_LOG_LEVEL,
                         "T° checking instable discarded because Considered as warm and time 10 "
                         "less or equal to 909.091"));
    // Once both cameras are idle a reading is kept only after 1 / 0.0022 = 454.5 s: 454 s after
    // the last one it is dropped, leaving 10000 as the newest time, and after 455 s it is stored
    // at 465000.
    EXPECT_DOUBLE_EQ(h._dStepTime, 1.0 / 0.0022);
    EXPECT_DOUBLE_EQ(h.getTemperature(), 30.5);
    EXPECT_EQ(h.getTimeToIdle(), 0);
    h.addTemperatureData(0, 30.0, 10000 + 454000);
    EXPECT_EQ(h._camRawData[0].back().first, 10000u);
    h.addTemperatureData(0, 30.0, 10000 + 455000);
    EXPECT_EQ(h._camRawData[0].back().first, 465000u);
}

TEST(TemperatureStatus, SensorCombination)
{
    Handler h;
    h.setValidTemperatureRange(10.0, 30.0);
    h.setItWarm(35.0, 5.0, 0);
    tsBoth(h, 0, 35.0, 5.0);
    tsBoth(h, 10000, 35.0, 5.0);
    EXPECT_EQ(h._status[0], Status::AboveValidRange);
    EXPECT_EQ(h._status[1], Status::BelowValidRange);
    EXPECT_EQ(h.getTemperatureStatus(), Status::AboveValidRange);

    // The first rule that applies, in order.
    const struct {
        // Rows follow the ranking. Where neither camera is Idle, camera 0 holds the status ranked
        // just below camera 1's, so a swap of two neighbouring rules shows up.
        Status s0, s1, sensor;
    } cases[] = {
        {Status::Warming, Status::Analysing, Status::Analysing},
        {Status::WarmingAgain, Status::Warming, Status::Warming},
        {Status::OutOfOrder, Status::WarmingAgain, Status::WarmingAgain},
        {Status::Idle, Status::OutOfOrder, Status::OutOfOrder},
        {Status::Idle, Status::Idle, Status::Idle},
        {Status::BelowValidRange, Status::AboveValidRange, Status::AboveValidRange},
        {Status::AboveWorkingRange, Status::BelowValidRange, Status::BelowValidRange},
        {Status::BelowWorkingRange, Status::AboveWorkingRange, Status::AboveWorkingRange},
        {Status::Idle, Status::BelowWorkingRange, Status::BelowWorkingRange},
    };
    for (const auto& c : cases) {
        h._status[0] = c.s0;
        h._status[1] = c.s1;
        h.updateMeanTemperature();
        EXPECT_EQ(h._status[2], c.sensor) << c.s0 << " " << c.s1;
    }
    // One camera out of order leaves the sensor without a temperature, even though the other is
    // Idle.
    h._status[0] = Status::Idle;
    h._status[1] = Status::OutOfOrder;
    h.updateMeanTemperature();
    EXPECT_EQ(h.getTemperature(), TemperatureHandlerR::NotATemperature);
    h._status[0] = static_cast<Status>(9);
    h._status[1] = Status::Idle;
    EXPECT_TRUE(raises([&] { h.updateMeanTemperature(); }, "Impossible mean status 9 0"));
}

TEST(TemperatureStatus, DeclaredWarmWithoutCheckIdlesBothCameras)
{
    Handler h;
    LogCapture main("Analyzer");
    h.setItWarm(30.0, 30.0, 0);
    h.temperatureCheckEnabled(false);
    EXPECT_EQ(h.getTemperatureStatus(0), Status::Warming);  // constant warm taken on
    // The sensor waits for three sliding means of each camera.
    for (uint32_t t = 0; t < 20000; t += 10000) {
        tsBoth(h, t, 30.0, 30.0);
        EXPECT_EQ(h.getTemperatureStatus(), Status::Analysing) << t;
    }
    tsBoth(h, 20000, 30.0, 30.0);
    EXPECT_EQ(h.getTemperatureStatus(), Status::Idle);
    EXPECT_EQ(h._status[0], Status::Idle);
    EXPECT_TRUE(main.has(log4cplus::INFO_LOG_LEVEL,
                         "cameras Idle for t° stable as sensor already warm and gradient can be "
                         "computed"));
}

TEST(TemperatureStatus, ConstantWarmCountsDown)
{
    trtest::Clocks clocks;
    Handler h;
    h.useConstantWarm(true);
    EXPECT_EQ(h.getTemperatureStatus(), Status::Warming);
    EXPECT_EQ(h.getTimeFromFirstTemperature(), 0);
    h.addTemperatureData(0, 20.0);
    h.addTemperatureData(1, 20.0);
    EXPECT_EQ(h.getTimeToIdle(), 1800);
    clocks.advanceS(600);
    EXPECT_EQ(h.getTimeToIdle(), 1200);
    // The query itself writes the remaining time to both cameras and the sensor: 1800 - 600 =
    // 1200.
    for (unsigned int w : h._nWarmingTime) EXPECT_EQ(w, 1200u);
    clocks.advanceS(10);
    h.addTemperatureData(0, 21.0);
    EXPECT_EQ(h._nWarmingTime[0], 1190u);
    clocks.advanceS(1190);
    // 600 + 10 + 1190 s use up the 1800. No reading arrives at that moment, so it is this call
    // that turns all three statuses to Idle.
    EXPECT_EQ(h.getTimeToIdle(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(h._status[i], Status::Idle);
        EXPECT_EQ(h._nWarmingTime[i], 0u);
    }
}

TEST(TemperatureStatus, ConstantWarmIdlesACameraAfterTheWarmDelay)
{
    Handler h;
    LogCapture main("Analyzer");
    h.setWarmDelay(100);
    h.setReferenceTemperature(0, 20.0);
    h.setReferenceTemperature(1, 20.0);
    h.useConstantWarm(true);
    tsBoth(h, 0, 20.0, 20.0);
    // One millisecond short of the 100 s delay the camera must still be Warming with 1 s left, not
    // 0.
    tsBoth(h, 99999, 20.0, 20.0);
    EXPECT_EQ(h._status[0], Status::Warming);
    EXPECT_EQ(h._nWarmingTime[0], 1u);
    // Idle with 0 s left, then checked as any idle camera: the check is on.
    tsBoth(h, 100000, 20.0, 20.0);
    EXPECT_EQ(h._status[0], Status::Idle);
    EXPECT_EQ(h._nWarmingTime[0], TemperatureHandlerR::UnknownUI);
    EXPECT_EQ(h.getTemperatureStatus(), Status::Idle);
    EXPECT_TRUE(main.has(log4cplus::INFO_LOG_LEVEL, "caméra 1Idle for analysis end on Cst Warm"));
}

TEST(TemperatureStatus, TimeToIdleWhileWarming)
{
    Handler h;
    for (Status& s : h._status) s = Status::Warming;
    h._nWarmingTime[2] = TemperatureHandlerR::UnknownUI;
    // -1 stands for a warming time that is not known yet, so it cannot be confused with the 0 of a
    // sensor that has nothing left to wait for.
    EXPECT_EQ(h.getTimeToIdle(), -1);
    h._nWarmingTime[2] = 654;
    EXPECT_EQ(h.getTimeToIdle(), 654);
    h._status[2] = Status::WarmingAgain;
    EXPECT_TRUE(raises([&] { h.getTimeToIdle(); }, "Analysis onGoing "));
    h._status[2] = Status::BelowValidRange;
    EXPECT_EQ(h.getTimeToIdle(), 0);
}

// Camera 0 falling back from its largest gradient, with five sliding means
// and raw samples on a warm-up curve (A, B).
void tsFallingBack(Handler& h, double a, double b, double lastUpper)
{
    const Vector model = [&] {
        Vector p(2);
        p[0] = a;
        p[1] = b;
        return p;
    }();
    // Five points, 0 to 400 s, are the fewest sliding means the calculation accepts. They lie
    // exactly on the curve, so the fit gives back a and b.
    for (uint32_t t = 0; t <= 400000; t += 100000) {
        h._camRawData[0].emplace_back(t, ttool::boot_model(model, t));
        h._camSlideData[0].emplace_back(t, ttool::boot_model(model, t));
    }
    h._camDtMax[0].emplace_back(400000, lastUpper);
    // Both bounds of the second derivative are negative, so the gradient is falling and the
    // calculation goes on to the fit.
    h._camD2tMin[0].emplace_back(400000, -2e-6);
    h._camD2tMax[0].emplace_back(400000, -1e-6);
    h._dDtMax[0] = 0.02;
    // Serves as a marker: a result of 777 means that the earlier warming time was kept.
    h._nWarmingTime[0] = 777;
}

TEST(TemperatureStatus, WarmingTimeFromTheWarmUpModel)
{
    LogCapture detail("Analyzer.Temperature.Local");
    LogCapture main("Analyzer");
    {
        // B = 9.9 and an upper bound of 0.0099: |1000 - 9000| s, too long.
        Handler h;
        tsFallingBack(h, 20.0, 9.9, 0.0099);
        EXPECT_EQ(h.computeWarmingTime(0), 777u);
        const double b = h._dModelB[0];
        EXPECT_NEAR(b, 9.9, 1e-9);
        EXPECT_NEAR(h._dModelA[0], 20.0, 1e-9);
        // Recomputed from the fitted B, because the cast truncates and a tiny fitting error can
        // turn 8000 into 7999. The limit of 2 hours is 7200 s, so either value is refused.
        const long long x = static_cast<long long>(std::fabs(b / 0.0099 - b / 0.0011));
        EXPECT_NEAR(x, 8000, 1);
        EXPECT_EQ(tsRecords(detail, "CWTRes;").back(),
                  "CWTRes;0;777;unchanged as greater than 2 hours ;" + std::to_string(x));
        EXPECT_TRUE(main.contains("Boot estimation:  A = 20 B = 9.9"));
        EXPECT_EQ(tsRecords(detail, "CWTTD;").back(), "CWTTD;0;;9.9;20");
    }
    {
        // B = 2 and 0.002: |1000 - 1818.18| s.
        Handler h;
        tsFallingBack(h, 20.0, 2.0, 0.002);
        const unsigned int w = h.computeWarmingTime(0);
        const double x = std::fabs(h._dModelB[0] / 0.002 - h._dModelB[0] / 0.0011);
        EXPECT_EQ(w, static_cast<unsigned int>(x));
        EXPECT_NEAR(w, 818, 1);
        EXPECT_EQ(tsRecords(detail, "CWTRes;").back(),
                  "CWTRes;0;" + std::to_string(w) + ";computed");
    }
    {
        // An upper bound of 0 makes the time infinite (B != 0) or undefined
        // (B = 0, one sample at 0): left as it was, written as 0.
        Handler h;
        tsFallingBack(h, 20.0, 2.0, 0.0);
        EXPECT_EQ(h.computeWarmingTime(0), 777u);
        EXPECT_EQ(tsRecords(detail, "CWTRes;").back(),
                  "CWTRes;0;777;unchanged as greater than 2 hours ;0");
        Handler flat;
        // With only the sample at time 0 left, B is 0 and 0 / 0 is not a number. A plain test for
        // more than 2 hours is false for such a value, yet the old time must be kept.
        tsFallingBack(flat, 20.0, 2.0, 0.0);
        while (flat._camRawData[0].size() > 1) flat._camRawData[0].pop_back();
        EXPECT_EQ(flat.computeWarmingTime(0), 777u);
        EXPECT_EQ(flat._dModelB[0], 0.0);
        EXPECT_EQ(tsRecords(detail, "CWTRes;").back(),
                  "CWTRes;0;777;unchanged as greater than 2 hours ;0");
    }
    {
        // No raw sample to fit: the fit fails, B is cleared.
        Handler h;
        tsFallingBack(h, 20.0, 2.0, 0.002);
        h._camRawData[0].clear();
        h._dModelB[0] = 5.0;
        EXPECT_EQ(h.computeWarmingTime(0), 777u);
        EXPECT_EQ(h._dModelB[0], 0.0);
        EXPECT_EQ(tsRecords(detail, "CWTRes;").back(),
                  "CWTRes;0;777;unchanged as computeTau failed");
    }
    {
        // Four sliding means are not enough.
        Handler h;
        tsFallingBack(h, 20.0, 2.0, 0.002);
        h._camSlideData[0].pop_back();
        // Too few means replace the old time by 65535, while a fit that fails keeps 777.
        EXPECT_EQ(h.computeWarmingTime(0), 65535u);
        EXPECT_EQ(tsRecords(detail, "CWTRes;").back(),
                  "CWTRes;0;65535;Not enough data from _camSlideData");
    }
}

TEST(TemperatureStatus, WarmUpRestartsWhenTheGradientMovesAway)
{
    LogCapture detail("Analyzer.Temperature.Local");
    const struct {
        std::vector<double> slide;
        // g is the latest gradient, compared with the middle between dtRef and the largest
        // gradient of 0.02: for 0.01 that is 0.015, so 0.016 restarts and 0.014 does not. With
        // dtRef at 0.02 there is no distance to halve.
        double g, dtRef;
        bool restarts;
    } cases[] = {
        // Seven rising means, g further than half-way from the reference.
        {{20, 21, 22, 23, 24, 25, 26}, 0.016, 0.01, true},
        {{20, 21, 22, 23, 24, 25, 26}, 0.014, 0.01, false},  // not half-way
        {{20, 21, 22, 23, 24, 25}, 0.016, 0.01, false},      // six means
        {{20, 21, 22, 23, 24, 26, 25}, 0.016, 0.01, false},  // went back
        {{20, 21, 22, 23, 24, 25, 26}, 0.016, 0.02, false},  // no distance
    };
    for (const auto& c : cases) {
        Handler h;
        uint32_t t = 0;
        for (double v : c.slide) {
            h._camSlideData[0].emplace_back(t, v);
            h._camRawData[0].emplace_back(t, v);
            t += 10000;
        }
        h._camDt[0].emplace_back(t, c.g);
        h._dDtMax[0] = 0.02;
        h._dDtRef[0] = c.dtRef;
        h._nPosDtMax[0] = 2;
        h._nWarmingTime[0] = 500;
        const unsigned int w = h.computeWarmingTime(0);
        if (c.restarts) {
            EXPECT_EQ(w, 65535u);
            // The restart takes the present gradient as both maximum and reference and places it
            // at index 6, the last of the seven means, so the old warm-up no longer counts.
            EXPECT_EQ(h._dDtMax[0], c.g);
            EXPECT_EQ(h._dDtRef[0], c.g);
            EXPECT_EQ(h._nPosDtMax[0], 6);
            EXPECT_EQ(tsRecords(detail, "CWTRes;").back(), "CWTRes;0;65535;reset as warming again");
        } else {
            EXPECT_EQ(w, 500u) << c.g << " " << c.slide.size();
            EXPECT_EQ(h._dDtMax[0], 0.02);
            EXPECT_EQ(tsRecords(detail, "CWTRes;").back(), "CWTRes;0;500;unchanged as d2T > 0");
        }
    }
}

TEST(TemperatureStatus, InstabilityWithoutAWarmUpTrackIsAConsistencyError)
{
    // A stable camera with a single sliding mean cannot be tested.
    Handler h;
    // The long delay keeps the first reading from ending the analysis; Idle is then forced, which
    // leads the update into the instability test while _nPosDtMax is still -1.
    h.setAnalysisDelay(1000);
    h.addTemperatureData(0, 20.0, 0);
    h._status[0] = Status::Idle;
    EXPECT_TRUE(raises([&] { h.updateMeanTemperature(0); }, "_nPosDtMax[camId] != -1"));
}

}  // namespace
