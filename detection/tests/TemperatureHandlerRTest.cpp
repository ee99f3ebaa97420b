/*
 * Checks the set-up side of TemperatureHandlerR: its starting values, the settings it accepts or
 * refuses, the camera index check and the records written for each setting. The tests reach into
 * the handler's tables and thresholds through trtest::Handler and compare them with the text
 * caught by LogCapture. A capture sees just what is logged during its own life, so whether it is
 * created before or after the handler decides if the constructor's records are part of the
 * expectation.
 */
#include "detection/TemperatureHandlerR.h"

#include <log4cplus/loglevel.h>

#include <cmath>
#include <functional>
#include <string>

#include "detection/tests/TemperatureTestSupport.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::LogCapture;
using testsupport::raises;
using trtest::Handler;

const int thInfo = log4cplus::INFO_LOG_LEVEL;

TEST(TemperatureHandlerR, NewHandler)
{
    EXPECT_EQ(TemperatureHandlerR::NotATemperature, -3600.0);
    EXPECT_EQ(TemperatureHandlerR::NotATime, -8600);
    EXPECT_EQ(TemperatureHandlerR::Unknown, -100);
    EXPECT_EQ(TemperatureHandlerR::UnknownUI, 65535u);
    EXPECT_EQ(TemperatureHandlerR::OutOfOrder, 8);

    // Both captures come before the handler because its constructor already writes the column
    // header and the first sliding window.
    LogCapture summary("Analyzer.Temperature.Resume");
    LogCapture detail("Analyzer.Temperature.Local");
    Handler h;
    EXPECT_EQ(summary.messages(thInfo),
              std::vector<std::string>{"CamId;Time;Temp;dT;dT2;tau;cWT;cStat;gWT;gStat"});
    EXPECT_EQ(detail.messages(thInfo), std::vector<std::string>{"SlidingWindow;1"});
    for (unsigned char cam : {0, 1}) EXPECT_EQ(h.getTemperatureStatus(cam), h.Analysing);
    EXPECT_EQ(h.getTemperatureStatus(), h.Analysing);
    EXPECT_EQ(h.getTemperature(), -3600.0);
    EXPECT_EQ(h.getCurrentTemperature(1), -3600.0);
    EXPECT_EQ(h.getTimeFromFirstTemperature(), -1);
    EXPECT_TRUE(h.isTemperatureCheckEnabled());
    EXPECT_EQ(h._nTableSize, 16u);
    EXPECT_EQ(h._dStepTime, 9.2);
    EXPECT_EQ(h._nWarmingTime[0], 1800u);
    EXPECT_EQ(h._nWarmingTime[2], 65535u);
    // Both references still unknown: the distance of -3600 to -3600.
    EXPECT_EQ(h.getMaxDiffToRef(), 0.0);
    // While the status is Analysing there is no idle time to report, so the query raises instead
    // of returning a placeholder.
    EXPECT_TRUE(raises([&] { h.getTimeToIdle(); }, "Analysis onGoing "));
}

TEST(TemperatureHandlerR, SlidingWindowAndThresholds)
{
    Handler h;
    // The window is raised to at least 1 and the table holds 15 windows plus one entry: 4 gives 15
    // * 4 + 1 = 61, and 0 counts as 1 and gives 16.
    const struct {
        unsigned short n;
        unsigned int window, table;
    } cases[] = {{0, 1, 16}, {1, 1, 16}, {4, 4, 61}, {10, 10, 151}};
    for (const auto& c : cases) {
        h.setSlidingWindow(c.n);
        EXPECT_EQ(h._nSlidingWindow, c.window) << c.n;
        EXPECT_EQ(h._nTableSize, c.table) << c.n;
    }
    // Thresholds are given per hour and kept per second: 7.92 / 3600 = 0.0022 and 3.96 / 3600 =
    // 0.0011.
    h.setTempGradientThresholds(7.92, 3.96);
    EXPECT_DOUBLE_EQ(h._dHighGradientThreshold, 0.0022);
    EXPECT_DOUBLE_EQ(h._dLowGradientThreshold, 0.0011);
}

TEST(TemperatureHandlerR, RefusedConfigurationChangesNothingAndLogsNothing)
{
    Handler h;
    // Created after the handler, so the constructor's own records do not disturb the check for an
    // empty log.
    LogCapture detail("Analyzer.Temperature.Local");
    const double nan = std::nan("");
    // NaN has to be refused like 0 and -1, which a plain test for <= 0 would miss. Equal bounds
    // are refused as well, so the valid range cannot be empty.
    const struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { h.setWorkingTemperatureRange(0.0); }, "temperature range should be > 0"},
        {[&] { h.setWorkingTemperatureRange(-1.0); }, "temperature range should be > 0"},
        {[&] { h.setWorkingTemperatureRange(nan); }, "temperature range should be > 0"},
        {[&] { h.setValidTemperatureRange(20.0, 20.0); }, "tMax should be greater than tMin"},
        {[&] { h.setValidTemperatureRange(30.0, 10.0); }, "tMax should be greater than tMin"},
        {[&] { h.setTempGradientThresholds(0.0, 1.0); }, "Incorrect fHighGradientThreshold 0"},
        {[&] { h.setTempGradientThresholds(-2.5, -1.0); }, "Incorrect fHighGradientThreshold -2.5"},
        {[&] { h.setTempGradientThresholds(3.0, -1.5); }, "Incorrect fLowGradientThreshold -1.5"},
        {[&] { h.setTempGradientThresholds(3.0, 0.0); }, "Incorrect fLowGradientThreshold 0"},
    };
    for (const auto& c : cases) EXPECT_TRUE(raises(c.call, c.message)) << c.message;
    EXPECT_TRUE(detail.events().empty());
    h.setWorkingTemperatureRange(2.0);
    h.setValidTemperatureRange(5.0, 50.0);
    EXPECT_EQ(detail.messages(thInfo), (std::vector<std::string>{"WorkingTemperatureRange;2",
                                                                 "ValidTemperatureRange;5;50"}));
    // Still the starting thresholds. Two of the refused calls had a valid high value of 3.0 with a
    // bad low one; storing the first before checking the second would leave 3.0 / 3600 = 0.00083
    // here.
    EXPECT_DOUBLE_EQ(h._dHighGradientThreshold, 0.0022);
    EXPECT_DOUBLE_EQ(h._dLowGradientThreshold, 0.0011);
}

TEST(TemperatureHandlerR, CameraIndexIsChecked)
{
    Handler h;
    // Gives camera 0 some state, so that the copy taken next has something to differ from if a
    // refused call were to change it.
    h.addTemperatureData(0, 21.0, 0);
    const Handler before = h;
    // Cameras are 0 and 1, so 2 is the first index to refuse and 255 the largest the type can
    // hold. Queries are checked as strictly as the calls that write.
    const struct {
        std::function<void()> call;
        unsigned char cam;
    } cases[] = {
        {[&] { h.addTemperatureData(2, 20.0); }, 2},
        {[&] { h.addTemperatureData(7, 20.0, 1000); }, 7},
        {[&] { h.resetTemperatureData(2); }, 2},
        {[&] { h.setReferenceTemperature(3, 20.0); }, 3},
        {[&] { h.getTemperatureStatus(2); }, 2},
        {[&] { h.getTemperature(255); }, 255},
        {[&] { h.getCurrentTemperature(2); }, 2},
        {[&] { h.getReferenceTemperature(2); }, 2},
        {[&] { h.updateMeanTemperature(2); }, 2},
        {[&] { h.checkTemperatureStable(2); }, 2},
        {[&] { h.computeWarmingTime(2); }, 2},
    };
    // The index is an unsigned char, which a stream would print as a character, hence the cast to
    // int for the failure text.
    for (const auto& c : cases)
        EXPECT_TRUE(raises(c.call, "Incorrect camId " + std::to_string(c.cam))) << int(c.cam);
    EXPECT_EQ(trtest::valuesOf(h._camRawData[0]), trtest::valuesOf(before._camRawData[0]));
    EXPECT_TRUE(h._camRawData[1].empty());
    EXPECT_EQ(h._status[0], before._status[0]);
}

TEST(TemperatureHandlerR, ReferenceTemperaturesAreClampedIntoTheValidRange)
{
    Handler h;
    LogCapture main("Analyzer");
    LogCapture detail("Analyzer.Temperature.Local");
    const int error = log4cplus::ERROR_LOG_LEVEL;
    h.setReferenceTemperature(0, 80.0);
    h.setReferenceTemperature(1, -4.0);
    h.setReferenceTemperature(1, 70.0);  // the bound itself is kept
    h.setReferenceTemperature(99.5);
    h.setReferenceTemperature(-0.5);
    h.setReferenceTemperature(33.0);
    // The calls without a camera set the global reference and leave those of the cameras alone:
    // both stay at 70 although the last global value is 33.
    EXPECT_EQ(h.getReferenceTemperature(0), 70.0);
    EXPECT_EQ(h.getReferenceTemperature(1), 70.0);
    // A value out of range is not refused here: it is replaced by the nearer limit, with an error
    // record, and the detail log shows the value kept, not the one passed.
    EXPECT_EQ(main.messages(error), (std::vector<std::string>{
                                        "reference Temperature 0 out of high limit 70",
                                        "reference Temperature 1 out of low limit 0",
                                        "reference Temperature out of high limit 70",
                                        "reference Temperature out of low limit 0",
                                    }));
    EXPECT_EQ(detail.messages(thInfo),
              (std::vector<std::string>{
                  "ReferenceTemperature;0;70", "ReferenceTemperature;1;0",
                  "ReferenceTemperature;1;70", "ReferenceTemperatureGlobal;70",
                  "ReferenceTemperatureGlobal;0", "ReferenceTemperatureGlobal;33"}));
    // Stable readings far from the references: the difference of camera 0
    // wins a tie.
    h.addTemperatureData(0, 60.0, 0);
    h.addTemperatureData(1, 60.0, 0);
    // Each camera is 70 - 60 = 10 from its own reference; the global 33, which is 27 away, plays
    // no part.
    EXPECT_EQ(h.getMaxDiffToRef(), 10.0);
    EXPECT_EQ(h.getCurrentTemperature(), 60.0);
}

TEST(TemperatureHandlerR, ConfigurationRecordsAndMainQueries)
{
    Handler h;
    LogCapture detail("Analyzer.Temperature.Local");
    h.setResolution(0.25);
    h.setTimeDelay(10000);
    h.setItWarm(30.0, 31.0, 0);
    h.setTempGradientThresholds(22, 17);
    h.setSlidingWindow(0);
    h.setAnalysisDelay(60);
    h.setWarmDelay(900);
    h.resetTemperatureData(1);
    h.useConstantWarm(false);
    h.temperatureCheckEnabled(true);
    // Resolution, time delay and the warm declaration leave no record at this level. The
    // thresholds are written low first, the reverse of the call, and in the units passed in. The
    // window is written as requested, 0, although 1 is what gets used.
    EXPECT_EQ(detail.messages(thInfo),
              (std::vector<std::string>{
                  "GradientThresholds;17;22", "SlidingWindow;0", "AnalysisDelay;60",
                  "WarmDelay;900", "resetTemperatureData;1", "ConstantWarm;0", "CheckEnabled;1"}));
}

}  // namespace
