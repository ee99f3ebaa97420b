/*
 * Checks the exact text of the temperature handler's summary and decision records. The tests feed
 * timed readings to a Handler while a LogCapture listens on one logger, then compare whole
 * semicolon-separated lines. Some expected fields are read back from the handler's own tables, so
 * for those the layout is tested, not the arithmetic.
 */
#include <log4cplus/loglevel.h>

#include <cmath>
#include <string>
#include <vector>

#include "detection/TemperatureHandlerR.h"
#include "detection/tests/DetectionLogTestSupport.h"
#include "detection/tests/TemperatureTestSupport.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::LogCapture;
using trtest::Handler;

const int tlInfo = log4cplus::INFO_LOG_LEVEL;
const int tlDebug = log4cplus::DEBUG_LOG_LEVEL;

TEST(TemperatureLogs, SummaryLineAndModelLine)
{
    Handler h;
    // The last reading comes at 9 s, far below this delay of 1000 s, so both status fields still
    // read 6.
    h.setAnalysisDelay(1000);
    const double readings[] = {20.0, 21.0, 23.0, 24.0, 24.0, 26.0, 27.0};
    for (int i = 0; i < 7; ++i) h.addTemperatureData(1, readings[i], 1500 * i);
    h._dModelA[1] = 20.0;
    h._dModelB[1] = 3.0;
    h._nWarmingTime[1] = 321;

    LogCapture summary("Analyzer.Temperature.Resume");
    h.logTemperature(1);
    const auto& slide = h._camSlideData[1];
    ASSERT_EQ(slide.back().first, 9000u);
    const std::string line =
        dltest::f("1;9000;%g;%g;%g;%g;%g;%g;%g;321;6;65535;6;%g;%g;", slide.back().second,
                  h.getDT(1), h._camDtMin[1].back().second, h._camDtMax[1].back().second,
                  h.getD2TInst(1), 20.0, 3.0, h.getDT(1), 3.0 / (1 + 9.0));
    // The model line is 20 + 3 ln(1 + 9) = 26.9078, with the gradient 3 / (1 + 9) = 0.3.
    EXPECT_EQ(summary.messages(tlInfo), (std::vector<std::string>{line, "T1;9000;26.9078;0.3;"}));

    // Without a positive model the curve reads 0; without sliding means the
    // line reads 0 where they would be (and the model's gradient is the one
    // at time 0).
    h._dModelA[1] = -1.0;
    // The reset drops the readings but keeps the model and the warming time: the line below still
    // shows -1, 3 and 321, and the gradient is 3 / (1 + 0) = 3.
    h.resetTemperatureData(1);
    h.logTemperature(1);
    ASSERT_EQ(summary.messages(tlInfo).size(), 4u);
    EXPECT_EQ(summary.messages(tlInfo)[2],
              dltest::f("1;0;0;0;%g;%g;0;-1;3;321;6;65535;6;%g;3;", h._camDtMin[1].back().second,
                        h._camDtMax[1].back().second, h.getDT(1)));
    EXPECT_EQ(summary.messages(tlInfo)[3], "T1;0;0;0;");
}

TEST(TemperatureLogs, DetailRecordsOfTheDecisions)
{
    // Constant readings: the gradient is flat when the analysis ends at 80 s.
    Handler h;
    h.setAnalysisDelay(80);
    LogCapture detail("Analyzer.Temperature.Local");
    LogCapture main("Analyzer");
    for (uint32_t t = 0; t <= 80000; t += 10000) h.addTemperatureData(0, 20.0, t);
    const auto debug = detail.messages(tlDebug);
    const auto has = [&](const std::string& m) {
        for (const auto& d : debug)
            if (d == m) return true;
        return false;
    };
    EXPECT_TRUE(has("RoughTemperature;0;20;0;6;6"));
    EXPECT_TRUE(has("RoughTemperature;0;20;80000;6;6"));
    EXPECT_TRUE(has("checkTemperatureStable;0;20;20;80000;70000;0;1"));
    EXPECT_TRUE(has("processEndAnalysis;0;0;1;5"));
    EXPECT_TRUE(has("CWTRes;0;65535;unchanged as d2T > 0"));
    // Camera 1 has no readings yet and is still analysing, which holds the sensor at 6.
    EXPECT_EQ(debug.back(), "GlobalStatus;6");
    EXPECT_TRUE(main.has(tlDebug, "Push Temp 0 time 80000 temp 20"));
    EXPECT_TRUE(main.has(tlInfo, "T° checking - Gradient 0 tCurr 20 tPrev 20"));
    EXPECT_TRUE(main.has(tlInfo, "T° checking failed while warming"));
    // By the oracle's defaults in TemperatureReplaySupport.h, one step of 1 degree over 80 s
    // bounds the gradient at 0.0125 degrees per second, above the limit of 0.0011, so even
    // constant readings end in Warming.
    EXPECT_EQ(h._status[0], h.Warming);

    // Camera 1 reaches Warming too: the sensor's warming time is combined.
    for (uint32_t t = 0; t <= 80000; t += 10000) h.addTemperatureData(1, 20.0, t);
    EXPECT_EQ(h.getTemperatureStatus(), h.Warming);
    EXPECT_EQ(detail.messages(tlDebug).back(), "GlobalStatus;5");
    EXPECT_EQ(detail.messages(tlDebug)[detail.messages(tlDebug).size() - 2], "CWTg;65535");
}

TEST(TemperatureLogs, WithoutCheckOnlyTheDetailIsWritten)
{
    Handler h;
    h.temperatureCheckEnabled(false);
    LogCapture summary("Analyzer.Temperature.Resume");
    LogCapture detail("Analyzer.Temperature.Local");
    for (uint32_t t = 0; t <= 30000; t += 10000) h.addTemperatureData(0, 20.0 + t * 1e-4, t);
    EXPECT_TRUE(summary.events().empty());
    const auto debug = detail.messages(tlDebug);
    ASSERT_FALSE(debug.empty());
    EXPECT_EQ(debug.front(), "RoughTemperature;0;20;0;5;5");
    // The countdown runs from the first reading: 1800 - 30 = 1770 s at the last one.
    EXPECT_EQ(detail.count("CWTRes;0;1770;left from Cst warm"), 1);
    EXPECT_EQ(debug.back(), "GlobalStatus;5");
}

}  // namespace
