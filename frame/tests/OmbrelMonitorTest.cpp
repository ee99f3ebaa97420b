#include <log4cplus/loglevel.h>

#include <ctime>
#include <stdexcept>

#include "frame/OmbrelMonitor.h"
#include "platform/timekeep/Clock.h"
#include "platform/timekeep/WallClock.h"
#include "settings/OmbrelMonitorSettings.h"

namespace {

// A monitor of its own, with the singleton's initial values.
struct FreshMonitor : OmbrelMonitor {};

struct MonitorEvents final : OmbrelMonitorCB {
    std::vector<std::string> events;
    void onTemperatureInfo() override { events.push_back("temperature info"); }
    void onAdvice(OAData::OAMessages, const std::string& text) override
    {
        events.push_back("advice " + text);
    }
    void onRequire(OAData::OAMessages, const std::string& text) override
    {
        events.push_back("require " + text);
    }
    void onWarming(int minutes) override { events.push_back("warming " + std::to_string(minutes)); }
};

// The wall time of a local date and time.
timekeep::WallTime localWallTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

boost::posix_time::ptime localDate(int year, int month, int day, int hour, int minute, int second)
{
    return boost::posix_time::ptime(boost::gregorian::date(static_cast<unsigned short>(year),
                                                           static_cast<unsigned short>(month),
                                                           static_cast<unsigned short>(day)),
                                    boost::posix_time::time_duration(hour, minute, second));
}

OmbrelMonitorSettings monitorSettings(int calibLife, bool allowWarmingMeasure)
{
    OmbrelMonitorSettings s;
    s._maxStereoCalibLife = calibLife;
    s._bAllowWarmingMeasure = allowWarmingMeasure;
    s._imageCompressionMode = ICM_RunLength;
    return s;
}

StatusData::SensorStatus sensor(int s)
{
    return static_cast<StatusData::SensorStatus>(s);
}

TEST(OmbrelMonitor, OneMonitorPerProcess)
{
    OmbrelMonitor& monitor = OmbrelMonitor::getInstance();
    EXPECT_EQ(&monitor, &OmbrelMonitor::getInstance());
}

// Run in a process of its own, so that the monitor is made there after the
// exit handler that uses it is registered, and so destroyed before it runs.
void useMonitorAfterExit()
{
    try {
        OmbrelMonitor::getInstance();
    } catch (const std::logic_error& e) {
        std::_Exit(std::string(e.what()) == "Dead Reference Detected" ? 3 : 4);
    }
    std::_Exit(5);
}

TEST(OmbrelMonitorDeathTest, UseAfterDestructionThrows)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(useMonitorAfterExit);
            OmbrelMonitor::getInstance();
            std::exit(0);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST(OmbrelMonitor, ChangedAndSentMarks)
{
    FreshMonitor m;
    EXPECT_TRUE(m.hasProbeStatusChanged());
    EXPECT_TRUE(m.hasProbeDetectionChanged());
    EXPECT_TRUE(m.hasCsStatusChanged());
    EXPECT_EQ(1, m.getProbeStatus());
    EXPECT_EQ(1, m.getSensorStatus());
    EXPECT_EQ(0, m.getProbeDetectStatus());
    EXPECT_EQ(0, m.getTipStatus());
    EXPECT_EQ(0, m.getCSStatus());
    EXPECT_EQ(ICM_Deflate, m.getImageCompressionMode());
    EXPECT_FALSE(m.isWarmingMeasureAllowed());

    // Each step, then the three marks: probe changed, detection changed, cs changed.
    struct Case {
        const char* step;
        std::function<void(OmbrelMonitor&)> act;
        bool probe, detection, cs;
    };
    const Case cases[] = {
        {"all sent",
         [](OmbrelMonitor& m) {
             m.setProbeStatusSent();
             m.setProbeDetectStatusSent();
             m.setCSStatusSent();
         },
         false, false, false},
        {"same probe status", [](OmbrelMonitor& m) { m.setProbeStatus(m.getProbeStatus()); }, false,
         false, false},
        {"same detection", [](OmbrelMonitor& m) { m.setProbeDetected(m.getProbeDetectStatus()); },
         false, false, false},
        {"same count", [](OmbrelMonitor& m) { m.setCSNbIdent(0); }, false, false, false},
        {"new probe status",
         [](OmbrelMonitor& m) { m.setProbeStatus(StatusData::ProbeReadyForTipCalib); }, true, false,
         false},
        {"probe status again",
         [](OmbrelMonitor& m) { m.setProbeStatus(StatusData::ProbeReadyForTipCalib); }, false,
         false, false},
        {"probe sent after a change",
         [](OmbrelMonitor& m) {
             m.setProbeStatus(StatusData::ProbeStatusInitial);
             m.setProbeStatusSent();
         },
         false, false, false},
        {"detection 4",
         [](OmbrelMonitor& m) {
             m.setProbeDetected(static_cast<StatusData::ProbeDetectStatus>(4));
         },
         false, true, false},
        {"detection sent", [](OmbrelMonitor& m) { m.setProbeDetectStatusSent(); }, false, false,
         false},
        {"tip 2 keeps the detection",
         [](OmbrelMonitor& m) { m.setTipStatus(static_cast<StatusData::TipStatus>(2)); }, false,
         false, false},
        {"tip 0 clears the detection", [](OmbrelMonitor& m) { m.setTipStatus(StatusData::NoTip); },
         false, true, false},
        {"detection sent again", [](OmbrelMonitor& m) { m.setProbeDetectStatusSent(); }, false,
         false, false},
        {"tip 0 with no detection", [](OmbrelMonitor& m) { m.setTipStatus(StatusData::NoTip); },
         false, false, false},
        {"new count", [](OmbrelMonitor& m) { m.setCSNbIdent(3); }, false, false, true},
        {"same count keeps the change", [](OmbrelMonitor& m) { m.setCSNbIdent(3); }, false, false,
         true},
        {"same cs status keeps it unsent", [](OmbrelMonitor& m) { m.setCSStatus(m.getCSStatus()); },
         false, false, true},
        {"cs sent", [](OmbrelMonitor& m) { m.setCSStatusSent(); }, false, false, false},
        {"new cs status",
         [](OmbrelMonitor& m) { m.setCSStatus(static_cast<StatusData::CSStatus>(2)); }, false,
         false, true},
    };
    for (const Case& c : cases) {
        c.act(m);
        EXPECT_EQ(c.probe, m.hasProbeStatusChanged()) << c.step;
        EXPECT_EQ(c.detection, m.hasProbeDetectionChanged()) << c.step;
        EXPECT_EQ(c.cs, m.hasCsStatusChanged()) << c.step;
    }
    EXPECT_EQ(0, m.getProbeDetectStatus());
    EXPECT_EQ(3, m.getCSNbIdent());
    EXPECT_EQ(2, m.getCSStatus());
}

TEST(OmbrelMonitor, CalibrationStates)
{
    timekeep::ManualClock clock;
    timekeep::FixedWallTime wall(localWallTime(2010, 2, 14, 9, 30, 0));
    testsupport::LogCapture log("Conductor.Backbone");
    const std::string tooOld = "Calibration date older than days : 5";
    const std::string incompatible =
        "Calibration type not compatible with current temperature compensation ";

    FreshMonitor m;
    m.setUserTxTrajChecksum(0x1234);  // the other one unknown: no evaluation
    EXPECT_EQ(0, m.getCalibrationState());

    // Each step, then the state and the count of both log lines so far.
    struct Case {
        const char* step;
        std::function<void()> act;
        int state, tooOldLogs, incompatibleLogs;
    };
    const Case cases[] = {
        {"calibration 6 days old, type not compatible",
         [&] { m.setCalibrationData(localDate(2010, 2, 8, 14, 3, 27)); }, 4, 0, 1},
        {"still not compatible", [&] { m.setTxTypeCompatible(false); }, 4, 0, 1},
        {"compatible: checksums differ", [&] { m.setTxTypeCompatible(true); }, 3, 0, 1},
        {"settings checksum equal", [&] { m.setSettingsTrajChecksum(0x1234); }, 1, 1, 1},
        {"evaluated again", [&] { m.setTxTypeCompatible(true); }, 1, 1, 1},
        {"sensor status 7 evaluates nothing", [&] { m.setSensorStatus(sensor(7), 0.0); }, 1, 1, 1},
        {"sensor status 13", [&] { m.setSensorStatus(sensor(13), 0.0); }, 2, 1, 1},
        {"sensor status 14", [&] { m.setSensorStatus(sensor(14), 0.0); }, 2, 1, 1},
        {"sensor status 15", [&] { m.setSensorStatus(sensor(15), 0.0); }, 1, 2, 1},
        {"user checksum differs", [&] { m.setUserTxTrajChecksum(0x4321); }, 3, 2, 1},
        {"settings checksum follows", [&] { m.setSettingsTrajChecksum(0x4321); }, 1, 3, 1},
        {"calibration 5 days old", [&] { m.setCalibrationData(localDate(2010, 2, 9, 23, 0, 0)); },
         0, 3, 1},
        {"a day later",
         [&] {
             clock.advance(24 * 3600 * 1000.0);
             m.setSensorStatus(sensor(16), 0.0);
         },
         1, 4, 1},
        {"type no longer compatible", [&] { m.setTxTypeCompatible(false); }, 4, 4, 2},
    };
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(c.state, m.getCalibrationState()) << c.step;
        EXPECT_EQ(c.tooOldLogs, log.count(tooOld)) << c.step;
        EXPECT_EQ(c.incompatibleLogs, log.count(incompatible)) << c.step;
    }
    EXPECT_TRUE(log.has(log4cplus::INFO_LOG_LEVEL, "Calibration date is 2010-Feb-08 14:03:27"));

    // A longer life from the settings: evaluated again at once.
    m.setTxTypeCompatible(true);
    EXPECT_EQ(1, m.getCalibrationState());
    OmbrelMonitorSettings settings = monitorSettings(10, true);
    m.init(settings);
    EXPECT_EQ(0, m.getCalibrationState());
    EXPECT_EQ(ICM_RunLength, m.getImageCompressionMode());
    EXPECT_TRUE(m.isWarmingMeasureAllowed());
}

// The readiness table, written out on its own.
bool readyByTable(int action, int s, bool warmingAllowed, int probe, int tip, int cs,
                  bool compatible)
{
    const bool warming = s == 10 || s == 11 || s == 12;
    const bool sensorReady = s > 12 || (warmingAllowed && warming);
    switch (action) {
        case 1:
            return sensorReady;
        case 2:
        case 3:
            return sensorReady && probe == 13 && tip != 0 && compatible;
        case 4:
        case 5:
            return sensorReady && cs != 0 && compatible;
        case 7:
            return compatible && sensorReady;
        case 9:
            return s >= 10;
        case 10:
        case 11:
        case 12:
            return (s > 12 && compatible) || (warmingAllowed && warming);
        default:
            return true;
    }
}

TEST(OmbrelMonitor, ReadinessForEveryActionAndSensorStatus)
{
    int checked = 0;
    for (const bool warmingAllowed : {false, true})
        for (const bool compatible : {false, true})
            for (const int probe : {1, 13})
                for (const int tip : {0, 2})
                    for (const int cs : {0, 1})
                        for (int s = 0; s <= 15; ++s) {
                            FreshMonitor m;
                            OmbrelMonitorSettings settings = monitorSettings(5, warmingAllowed);
                            m.init(settings);
                            m.setTxTypeCompatible(compatible);
                            m.setProbeStatus(static_cast<StatusData::ProbeStatus>(probe));
                            m.setTipStatus(static_cast<StatusData::TipStatus>(tip));
                            m.setCSStatus(static_cast<StatusData::CSStatus>(cs));
                            m.setSensorStatus(sensor(s), 0.0);
                            for (int action = 0; action <= 13; ++action) {
                                ++checked;
                                EXPECT_EQ(readyByTable(action, s, warmingAllowed, probe, tip, cs,
                                                       compatible),
                                          m.systemReadyFor(static_cast<OAData::Actions>(action)))
                                    << "action " << action << " sensor " << s << " warming "
                                    << warmingAllowed << " compatible " << compatible << " probe "
                                    << probe << " tip " << tip << " cs " << cs;
                            }
                        }
    EXPECT_EQ(2 * 2 * 2 * 2 * 2 * 16 * 14, checked);
}

TEST(OmbrelMonitor, WarmUpPacing)
{
    timekeep::ManualClock clock;
    timekeep::FixedWallTime wall(localWallTime(2012, 6, 1, 8, 0, 0));
    FreshMonitor m;
    auto events = std::make_shared<MonitorEvents>();
    m.setCallback(events);
    const auto at = [&](double seconds, long left) {
        clock.advance(seconds * 1000.0);
        m.addAcqData(left);
    };
    m.addAcqData(125);  // 3 minutes, rounded up
    at(10.0, 100);
    at(30.0, 85);  // 40 s after the first
    at(30.0, 70);  // 30 s after the last: nothing yet
    at(0.001, 70);
    at(1.0, 0);
    at(1.0, 0);
    at(1.0, 60);  // the end told 1 s ago counts as a notice
    at(40.0, 60);
    EXPECT_EQ((std::vector<std::string>{"warming 3", "warming 2", "warming 2", "temperature info",
                                        "temperature info", "warming 1"}),
              events->events);

    m.removeCB();
    at(100.0, 0);
    EXPECT_EQ(6u, events->events.size());

    // A notice without a receiver still counts.
    FreshMonitor quiet;
    quiet.addAcqData(125);
    auto later = std::make_shared<MonitorEvents>();
    quiet.setCallback(later);
    clock.advance(10000.0);
    quiet.addAcqData(100);
    EXPECT_TRUE(later->events.empty());
}

}  // namespace
