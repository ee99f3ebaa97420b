#include <log4cplus/loglevel.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "detection/TemperatureHandlerR.h"
#include "detection/tests/TemperatureTestSupport.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::LogCapture;
using trtest::Handler;
using trtest::timesOf;
using trtest::valuesOf;

// Readings of camera 0 at the given (ms, temperature).
void tiFeed(Handler& h, const std::vector<std::pair<uint32_t, double>>& readings)
{
    for (const auto& r : readings) h.addTemperatureData(0, r.second, r.first);
}

// No end of analysis for a long time: every reading is kept.
void tiNoAnalysis(Handler& h)
{
    h.setAnalysisDelay(100000);
}

TEST(TemperatureIntake, StepsCountWholeResolutionSteps)
{
    const struct {
        double from, to, resolution;
        int steps;
    } cases[] = {
        {20.0, 21.0, 1.0, 1},      {20.0, 20.5, 1.0, 0},         {20.0, 22.4, 1.0, 2},
        {20.0, 17.6, 1.0, -2},     {20.0, 19.5, 1.0, 0},         {20.0, 21.5, 1.0, 1},
        {20.0, 20.0, 1.0, 0},      {20.0, 20.3, 0.1, 3},         {20.0, 19.75, 0.5, 0},
        {20.0, 1020.0, 0.5, 2000}, {20.0, -2e7, 0.5, -40000040},
    };
    for (const auto& c : cases) {
        Handler h;
        tiNoAnalysis(h);
        h.setResolution(c.resolution);
        tiFeed(h, {{0, c.from}, {10000, c.to}});
        ASSERT_EQ(h._camSteps[0].size(), 1u);
        EXPECT_EQ(h._camSteps[0][0].second, c.steps) << c.from << " -> " << c.to;
        EXPECT_EQ(h._camSteps[0][0].first, 0u);  // stamped with the earlier reading
    }
}

TEST(TemperatureIntake, ChangesThatCannotBeCountedCountNoStep)
{
    // Such a change would never finish being counted.
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double to, resolution;
    } cases[] = {{inf, 1.0}, {-inf, 1.0}, {std::nan(""), 1.0}, {21.0, 0.0}, {21.0, -1.0}};
    for (const auto& c : cases) {
        Handler h;
        tiNoAnalysis(h);
        h.setResolution(c.resolution);
        tiFeed(h, {{0, 20.0}, {10000, c.to}});
        ASSERT_EQ(h._camSteps[0].size(), 1u);
        EXPECT_EQ(h._camSteps[0][0].second, 0) << c.to << " " << c.resolution;
    }
}

TEST(TemperatureIntake, SlidingMeanNeedsAWholeWindow)
{
    Handler h;
    tiNoAnalysis(h);
    h.setSlidingWindow(3);
    tiFeed(h, {{0, 20.0}, {10000, 21.0}});
    EXPECT_EQ(h.getTemperature(0), TemperatureHandlerR::NotATemperature);
    EXPECT_TRUE(h._camSlideData[0].empty());
    tiFeed(h, {{20000, 23.0}, {30000, 24.5}});
    EXPECT_EQ(valuesOf(h._camSlideData[0]), (std::vector<double>{64.0 / 3, 68.5 / 3}));
    EXPECT_EQ(timesOf(h._camSlideData[0]), (std::vector<uint32_t>{20000, 30000}));
    EXPECT_DOUBLE_EQ(h.getTemperature(0), 68.5 / 3);
    EXPECT_EQ(h.getCurrentTemperature(0), 24.5);
}

TEST(TemperatureIntake, GradientBoundsBracketTheSteps)
{
    {
        // Readings 10 s apart: the first bounds come with the third reading,
        // over the 20 s age of the first step.
        Handler h;
        tiNoAnalysis(h);
        tiFeed(h, {{0, 20.0}, {10000, 21.0}});
        EXPECT_TRUE(h._camDtMin[0].empty());
        tiFeed(h, {{20000, 23.0}});
        ASSERT_EQ(h._camDtMin[0].size(), 1u);
        EXPECT_DOUBLE_EQ(h._camDtMin[0][0].second, 2.0 / 20);
        EXPECT_DOUBLE_EQ(h._camDtMax[0][0].second, 4.0 / 20);
        EXPECT_EQ(h._camDtMax[0][0].first, 20000u);
        EXPECT_TRUE(h._camDt[0].empty());
    }
    {
        // Five readings 1 s apart, one step each: sum 4 over 4 s.
        Handler h;
        tiNoAnalysis(h);
        tiFeed(h, {{0, 20.0}, {1000, 21.0}, {2000, 22.0}, {3000, 23.0}, {4000, 24.0}});
        EXPECT_DOUBLE_EQ(h._camDtMin[0].back().second, 0.75);
        EXPECT_DOUBLE_EQ(h._camDtMax[0].back().second, 1.25);
        // Estimates are the mids of the bounds.
        const std::vector<double> mids = valuesOf(h._camDt[0]);
        ASSERT_EQ(mids.size(), 2u);
        EXPECT_DOUBLE_EQ(mids[0], (2.0 / 3 + 4.0 / 3) / 2);
        EXPECT_DOUBLE_EQ(mids[1], 1.0);
        EXPECT_EQ(h.getDT(0), 1.0);
    }
    {
        // A gap longer than the window (909.09 + 18.4 s) leaves no step inside.
        Handler h;
        tiNoAnalysis(h);
        tiFeed(h, {{0, 20.0}, {10000, 21.0}, {10000 + 927500, 25.0}});
        ASSERT_EQ(h._camDtMin[0].size(), 1u);
        EXPECT_EQ(h._camDtMin[0][0].second, 0.0011);
        EXPECT_EQ(h._camDtMax[0][0].second, 0.0011);
        Handler inside;
        tiNoAnalysis(inside);
        tiFeed(inside, {{0, 20.0}, {10000, 21.0}, {927000, 25.0}});
        EXPECT_DOUBLE_EQ(inside._camDtMax[0][0].second, 6.0 / 927);
    }
}

TEST(TemperatureIntake, SmoothedGradientsAndDerivativeBounds)
{
    Handler h;
    tiNoAnalysis(h);
    std::vector<std::pair<uint32_t, double>> readings;
    const double temperatures[] = {20, 21, 23, 24, 24, 26, 27, 27, 28, 30};
    for (int i = 0; i < 10; ++i) readings.emplace_back(i * 10000, temperatures[i]);
    tiFeed(h, readings);

    // Our own bounds: all steps are inside the window, so the sum runs from
    // the first reading; the age is the time since it.
    std::vector<double> lo(10), hi(10), mid;
    for (int j = 2; j < 10; ++j) {
        const double sum = temperatures[j] - temperatures[0], age = j * 10.0;
        lo[j] = (sum - 1) / age;
        hi[j] = (sum + 1) / age;
        if (j >= 3) mid.push_back((lo[j] + hi[j]) / 2);
    }
    EXPECT_EQ(valuesOf(h._camDt[0]), mid);
    std::vector<double> smooth;
    for (std::size_t k = 4; k < mid.size(); ++k)
        smooth.push_back((mid[k - 4] + mid[k - 3] + mid[k - 2] + mid[k - 1] + mid[k]) / 5);
    const std::vector<double> got = valuesOf(h._camDtSmooth[0]);
    ASSERT_EQ(got.size(), smooth.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], smooth[k], 1e-15);
    EXPECT_EQ(h.getDT(0), got.back());

    // Derivative bounds from reading 3 on, over the time since three readings
    // before.
    std::vector<double> d2lo, d2hi;
    for (int j = 3; j < 10; ++j) {
        const double a = (lo[j] - hi[j - 1]) / 30.0, b = (hi[j] - lo[j - 1]) / 30.0;
        d2lo.push_back(std::min(a, b));
        d2hi.push_back(std::max(a, b));
    }
    EXPECT_EQ(valuesOf(h._camD2tMin[0]), d2lo);
    EXPECT_EQ(valuesOf(h._camD2tMax[0]), d2hi);
    EXPECT_EQ(h.getD2TInst(0), (d2lo.back() + d2hi.back()) / 2);

    // getD2T over the last two smoothed gradients while there are fewer than
    // five, per second.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_DOUBLE_EQ(h.getD2T(0), (got[2] - got[1]) * 1000 / 10000);
    tiFeed(h, {{100000, 30.0}, {110000, 31.0}});
    const std::vector<double> more = valuesOf(h._camDtSmooth[0]);
    ASSERT_EQ(more.size(), 5u);
    EXPECT_DOUBLE_EQ(h.getD2T(0), (more[4] - more[0]) * 1000 / 40000);
    EXPECT_EQ(h.getDTMinute(0), 0.0);
    EXPECT_EQ(h.getD2T(1), 0.0);
    EXPECT_EQ(h.getDT(1), 0.0);
    EXPECT_EQ(h.getD2TInst(1), 0.0);
}

TEST(TemperatureIntake, RobustSlopeNeedsMoreThanSixEstimates)
{
    Handler h;
    tiNoAnalysis(h);
    double angle = 99.0;
    for (int i = 0; i < 12; ++i) {
        h.addTemperatureData(0, 20.0 + i * i * 0.5, i * 10000);
        const std::size_t estimates = h._camDt[0].size();
        EXPECT_EQ(h.robustDt2(0, angle), estimates > 6) << estimates;
    }
    // The line through the last six estimates (s, value).
    const auto& dt = h._camDt[0];
    double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    for (std::size_t i = dt.size() - 6; i < dt.size(); ++i) {
        const double x = dt[i].first * 0.001, y = dt[i].second;
        sx += x, sy += y, sxx += x * x, sxy += x * y, syy += y * y;
    }
    const double cxx = sxx - sx * sx / 6, cxy = sxy - sx * sy / 6, cyy = syy - sy * sy / 6;
    EXPECT_NEAR(angle, 0.5 * std::atan2(2 * cxy, cxx - cyy), 1e-9);
}

TEST(TemperatureIntake, InvalidReadingsOfThePublicIntake)
{
    trtest::Clocks clocks;
    Handler h;
    h.setResolution(0.1);
    const double invalid = TemperatureHandlerR::NotATemperature;
    // Camera 1 has nothing to borrow yet: its status is returned as it was.
    EXPECT_EQ(h.addTemperatureData(1, invalid), h.Analysing);
    EXPECT_TRUE(h._camRawData[1].empty());
    h.addTemperatureData(0, 24.3);
    clocks.advanceS(10);
    h.addTemperatureData(0, 24.4);
    h.addTemperatureData(1, invalid);
    ASSERT_EQ(h._camRawData[1].size(), 1u);
    EXPECT_EQ(h._camRawData[1][0], std::make_pair(uint32_t(10000), 24.4));
    EXPECT_EQ(h.getCurrentTemperature(1), 24.4);
    // A valid camera 1 clears its flag; two invalid cameras put everything out
    // of order.
    clocks.advanceS(10);
    h.addTemperatureData(1, 24.0);
    EXPECT_EQ(h.addTemperatureData(0, invalid), h.Analysing);
    clocks.advanceS(10);
    EXPECT_EQ(h.addTemperatureData(1, invalid), h.OutOfOrder);
    EXPECT_EQ(h.getTemperatureStatus(0), h.OutOfOrder);
    EXPECT_EQ(h.getTemperatureStatus(), h.OutOfOrder);
    EXPECT_EQ(h._camRawData[1].size(), 2u);
}

TEST(TemperatureIntake, PublicIntakeStampsAndDropsEarlyReadings)
{
    trtest::Clocks clocks;
    Handler h;
    LogCapture summary("Analyzer.Temperature.Resume");
    h.addTemperatureData(0, 20.0);
    EXPECT_EQ(h._nFirstTime, 0);
    EXPECT_EQ(h.getTimeFromFirstTemperature(), 0);
    clocks.advanceMs(9500.9);
    h.addTemperatureData(0, 20.0);
    EXPECT_EQ(h._camRawData[0].back().first, 9500u);
    EXPECT_EQ(h.getTimeFromFirstTemperature(), 9500);
    // Analysed since the first reading (no delay): 5 s after the last kept
    // one is too soon for a step time of 9.2 s; it is dropped and written
    // alone to the summary.
    ASSERT_TRUE(h._bAnalysed[0]);
    const TemperatureHandlerR::TempStatus status = h._status[0];
    clocks.advanceS(5);
    EXPECT_EQ(h.addTemperatureData(0, 23.5), status);
    EXPECT_EQ(h._camRawData[0].size(), 2u);
    EXPECT_EQ(summary.messages(log4cplus::INFO_LOG_LEVEL).back(), "0;14500;23.5;");
    clocks.advanceS(4.5);
    h.addTemperatureData(0, 23.5);
    EXPECT_EQ(h._camRawData[0].size(), 3u);

    // With the check off a dropped reading writes nothing.
    h.temperatureCheckEnabled(false);
    const std::size_t lines = summary.events().size();
    clocks.advanceS(1);
    h.addTemperatureData(0, 23.5);
    EXPECT_EQ(summary.events().size(), lines);
}

TEST(TemperatureIntake, ProtectedIntakeRefusesReadingsBeforeTheExpectedInterval)
{
    Handler h;
    tiNoAnalysis(h);
    LogCapture main("Analyzer");
    h.setTimeDelay(10000);
    h.addTemperatureData(0, 20.0, 5000);
    EXPECT_EQ(h._nFirstTime, 5000);
    h.addTemperatureData(0, 20.5, 12999);  // 7999 ms < 8000
    EXPECT_EQ(
        main.messages(log4cplus::WARN_LOG_LEVEL),
        std::vector<std::string>{"Temperature ignored for cam 0 20.5 because dTime 7999 < 8000"});
    EXPECT_EQ(h._camRawData[0].size(), 1u);
    h.addTemperatureData(0, 20.5, 13000);
    EXPECT_EQ(h._camRawData[0].size(), 2u);
    // Once analysed, the step time drops what is too soon, silently.
    h.setAnalysisDelay(0);
    ASSERT_TRUE(h._bAnalysed[0]);
    h.addTemperatureData(0, 20.5, 13000 + 9199);
    EXPECT_EQ(h._camRawData[0].size(), 2u);
    EXPECT_FALSE(main.contains("because dTime 9199"));
}

TEST(TemperatureIntake, ResetsKeepEveryReadInsideTheTables)
{
    // After resets the bound tables outgrow the step table: the derivative
    // bounds then use the newest step, and a reading at the time of that step
    // adds no derivative.
    Handler h;
    uint32_t t = 0;
    for (int i = 0; i < 5; ++i, t += 10000) h.addTemperatureData(0, 20.0 + i, t);
    for (int reset = 0; reset < 3; ++reset) {
        h.resetTemperatureData(0);
        EXPECT_TRUE(h._camRawData[0].empty());
        EXPECT_EQ(h._status[0], h.Analysing);
        EXPECT_FALSE(h._bAnalysed[0]);
        EXPECT_EQ(h._nFirstTime, TemperatureHandlerR::NotATime);
        h.addTemperatureData(0, 30.0 + reset, t);
        t += 10000;
    }
    const std::size_t steps = h._camSteps[0].size();
    ASSERT_EQ(steps, 4u);
    EXPECT_EQ(h._camDtMin[0].size(), steps + 2);  // past the end of the steps
    for (int i = 0; i < 3; ++i, t += 10000) {
        const std::size_t d2 = h._camD2tMin[0].size();
        h.addTemperatureData(0, 35.0 + i, t);
        const auto& lo = h._camDtMin[0];
        const auto& hi = h._camDtMax[0];
        const std::size_t m = lo.size();
        ASSERT_GE(h._camSteps[0].size(), 1u);
        const uint32_t stepTime = h._camSteps[0].back().first;
        const double dt2 = (t - stepTime) * 0.001;
        ASSERT_EQ(h._camD2tMin[0].size(), d2 + 1);
        const double a = (lo[m - 1].second - hi[m - 2].second) / dt2;
        const double b = (hi[m - 1].second - lo[m - 2].second) / dt2;
        EXPECT_EQ(h._camD2tMin[0].back().second, std::min(a, b));
        EXPECT_EQ(h._camD2tMax[0].back().second, std::max(a, b));
    }
    // A reading stamped at the newest step's time: dt2 = 0, no derivative.
    Handler same;
    tiNoAnalysis(same);
    same.addTemperatureData(0, 20.0, 0);
    same.addTemperatureData(0, 21.0, 10000);
    same.addTemperatureData(0, 22.0, 20000);
    same.resetTemperatureData(0);
    same.resetTemperatureData(0);
    same.addTemperatureData(0, 22.0, 10000);
    same.addTemperatureData(0, 22.0, 10000);
    for (double v : valuesOf(same._camD2tMin[0])) EXPECT_TRUE(std::isfinite(v));
    for (double v : valuesOf(same._camD2tMax[0])) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
