/*
 * Exercises the settings store against real files in temporary folders, with the registry
 * redirected to a folder of its own. The fixture builds the product key and the config folder; a
 * test then writes any settings files it needs through SettingsInterface before it creates the
 * store, which reads them on construction. From there the tests follow groups through pending,
 * cancelled, saved and reloaded states, and check how names become paths, how folders are listed
 * and what is logged or raised for bad input.
 */
#include "server/conductor/AppSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <log4cplus/loglevel.h>

#include <boost/filesystem.hpp>

#include "platform/timekeep/Clock.h"
#include "platform/timekeep/WallClock.h"
#include "platform/win/Registry.h"
#include "server/conductor/OmbrelSurvey.h"
#include "server/conductor/PathPolicy.h"
#include "settings/SettingsInterface.h"
#include "testing/TestSupport.h"

namespace appsettingstest {

namespace fs = boost::filesystem;
using testsupport::LogCapture;
using testsupport::raises;

// A data tree under a temporary root, named by the product key "Server" 1.1.
class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        win::setRegistryStoreRoot((registry.path / "store").string());
        win::RegKey key = win::RegKey::root(win::RegRoot::LocalMachine);
        // The created key is written back into key, so each name is made under the one before and
        // the loop ends on CONFIG, where the two values go.
        for (const char* name : {"SOFTWARE", "Tolvane 3D", "Server", "1.1", "CONFIG"})
            ASSERT_EQ(win::regCreateKey(key, name, win::RegAccess::ReadWrite, key),
                      win::RegStatus::Ok);
        win::regSetString(key, "ServerAppPath", "/opt/server");
        win::regSetString(key, "Data path", root.path.string());
        fs::create_directories(root.path / "config");
    }
    void TearDown() override { win::setRegistryStoreRoot(""); }

    std::string config() const { return (root.path / "config").string(); }
    std::string data() const { return (root.path / "data").string(); }

    // Writes the interface's files into "custom", then moves them to sub.
    void writeConfig(SettingsInterface& files, const std::string& hdw, const std::string& sub)
    {
        fs::create_directories(root.path / "config" / "custom");
        files.save(config(), hdw, SettingsInterface::BINARY_FORMAT);
        if (sub != "custom") {
            // Renaming onto a folder that still holds files fails, so an earlier target is removed
            // first. With sub left as custom the files already lie in place.
            fs::remove_all(root.path / "config" / sub);
            fs::rename(root.path / "config" / "custom", root.path / "config" / sub);
        }
    }

    // Each call builds a fresh store, so a second one shows what really reached the disk. Files
    // must be written before the call; without them, as in DataPaths, construction still succeeds.
    std::unique_ptr<AppSettings> store()
    {
        return std::make_unique<AppSettings>("Server", "1.1.0", "id");
    }

    testsupport::TempDir registry{"appsettings-reg"};
    testsupport::TempDir root{"appsettings"};
};

template <class T>
const T& group(const AppSettings& s, OAData::SettingTypes type)
{
    // The reference cast throws std::bad_cast when the group has another type, so a mix-up fails
    // the test instead of reading a wrong object.
    return dynamic_cast<const T&>(*s.getSettings(type));
}

TEST_F(AppSettingsTest, PendingCancelledSavedAndLoaded)
{
    SettingsInterface files;
    SurveySettings survey;
    survey._maxSessionCount = 7;
    files.SetSurveySettings(survey);
    // The 7 goes to default, while saveSettings later writes to custom. The second store at the
    // end reads 11 with the 7 still in default, which shows that custom is preferred.
    writeConfig(files, "", "default");
    auto s = store();
    EXPECT_EQ(group<SurveySettings>(*s, OAData::SETTINGS_SURVEY)._maxSessionCount, 7u);
    EXPECT_FALSE(s->areSettingsModified());

    survey._maxSessionCount = 9;
    EXPECT_FALSE(s->setSettings(OAData::SETTINGS_SURVEY, &survey));
    EXPECT_TRUE(s->areSettingsModified());
    EXPECT_EQ(group<SurveySettings>(*s, OAData::SETTINGS_SURVEY)._maxSessionCount, 9u);
    SurveySettings copy;
    s->getSettings(OAData::SETTINGS_SURVEY, &copy);
    EXPECT_EQ(copy._maxSessionCount, 9u);

    survey._maxSessionCount = 7;  // back to the loaded value: cancelled
    EXPECT_FALSE(s->setSettings(OAData::SETTINGS_SURVEY, &survey));
    EXPECT_FALSE(s->areSettingsModified());

    survey._maxSessionCount = 11;
    s->setSettings(OAData::SETTINGS_SURVEY, &survey);
    EXPECT_TRUE(s->saveSettings());
    EXPECT_TRUE(fs::exists(root.path / "config" / "custom" / "Unknown.cfg"));
    EXPECT_TRUE(fs::exists(root.path / "config" / "custom" / "Common.cfg"));
    // Saving leaves the modified flag set; it drops here after loadSettings has read the files
    // back.
    EXPECT_TRUE(s->areSettingsModified());
    EXPECT_TRUE(s->loadSettings());
    EXPECT_FALSE(s->areSettingsModified());
    EXPECT_EQ(group<SurveySettings>(*s, OAData::SETTINGS_SURVEY)._maxSessionCount, 11u);
    // A second store reads the saved custom files.
    EXPECT_EQ(group<SurveySettings>(*store(), OAData::SETTINGS_SURVEY)._maxSessionCount, 11u);
}

TEST_F(AppSettingsTest, AutoMeasureCountsFollowTheProbeDetector)
{
    SettingsInterface files;
    ProbeDetectorSettings probe;
    // Just the low 16 bits get through: 0x10005 is 65536 + 5 and gives 5, 0x2000A is 131072 + 10
    // and gives 10. These replace the 3 and 4 written to the auto-measure group.
    probe._oneShotAcqCount = 0x10005;
    probe._oneShotAcqCountToResign = 0x2000A;
    files.SetProbeDetectorSettings(probe);
    OmbrelControlSettings autoMeasure;
    autoMeasure._nDetectionCount = 3;
    autoMeasure._maxTryCount = 4;
    files.SetAutoMeasureSettings(autoMeasure);
    writeConfig(files, "", "custom");
    auto s = store();
    const auto& loaded = group<OmbrelControlSettings>(*s, OAData::SETTINGS_AUTO_MEASURE);
    EXPECT_EQ(loaded._nDetectionCount, 5);
    EXPECT_EQ(loaded._maxTryCount, 10);
    EXPECT_EQ(loaded._sLastPartIdPath, data() + "/AutoMeasureCount.txt");
    EXPECT_EQ(s->getSensorDataPath(), data() + "/sensor");
}

// The compensation switch re-reads the files: the pending camera value stays,
// the other pending groups go (logged), auto-measure keeps the files' counts.
TEST_F(AppSettingsTest, CompensationSwitchReloadsAndDropsOtherPendingGroups)
{
    SettingsInterface files;
    OmbrelControlSettings autoMeasure;
    autoMeasure._nDetectionCount = 3;
    files.SetAutoMeasureSettings(autoMeasure);
    writeConfig(files, "", "custom");
    auto s = store();
    SurveySettings survey;
    survey._maxSessionCount = 2;
    s->setSettings(OAData::SETTINGS_SURVEY, &survey);
    CameraProcessingSettings camera = group<CameraProcessingSettings>(*s, OAData::SETTINGS_CAMERA_PROCESSING);

    // Flips the loaded value, so the field differs whatever its default is. The survey's pending 2
    // surviving shows that the files were not read again.
    camera._bRevertCameraY = !camera._bRevertCameraY;  // another field: no reload
    EXPECT_FALSE(s->setSettings(OAData::SETTINGS_CAMERA_PROCESSING, &camera));
    EXPECT_EQ(group<SurveySettings>(*s, OAData::SETTINGS_SURVEY)._maxSessionCount, 2u);

    LogCapture log("Conductor");
    camera._bTemperatureUVComp = !camera._bTemperatureUVComp;
    EXPECT_TRUE(s->setSettings(OAData::SETTINGS_CAMERA_PROCESSING, &camera));
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL, "pending settings dropped by reload : 11"));
    // The test put no survey value of its own in the files, so 10 is what comes without one, in
    // place of the dropped 2.
    EXPECT_EQ(group<SurveySettings>(*s, OAData::SETTINGS_SURVEY)._maxSessionCount, 10u);
    EXPECT_EQ(group<CameraProcessingSettings>(*s, OAData::SETTINGS_CAMERA_PROCESSING)
                  ._bTemperatureUVComp,
              camera._bTemperatureUVComp);
    // A freshly built store takes this count from the probe detector instead; the reload leaves
    // the 3 from the file.
    EXPECT_EQ(group<OmbrelControlSettings>(*s, OAData::SETTINGS_AUTO_MEASURE)._nDetectionCount, 3);
    EXPECT_TRUE(s->areSettingsModified());
}

TEST_F(AppSettingsTest, HardwareFileAndBadTypes)
{
    SettingsInterface files;
    CameraProcessingSettings camera;
    camera._bRevertCameraY = !camera._bRevertCameraY;
    files.SetCameraProcessingSettings(camera);
    writeConfig(files, "S42", "default");
    auto s = store();
    EXPECT_EQ(s->getHdwId(), "");
    // The flipped flag sits in the file for S42, so the store does not see it until updateSettings
    // names that hardware.
    EXPECT_NE(group<CameraProcessingSettings>(*s, OAData::SETTINGS_CAMERA_PROCESSING)._bRevertCameraY,
              camera._bRevertCameraY);
    s->updateSettings("S42");
    EXPECT_EQ(s->getHdwId(), "S42");
    EXPECT_EQ(group<CameraProcessingSettings>(*s, OAData::SETTINGS_CAMERA_PROCESSING)._bRevertCameraY,
              camera._bRevertCameraY);

    LogCapture log("Conductor");
    // A number outside the known types: createSettings logs it and returns null, while getSettings
    // and setSettings raise the same text.
    const auto bad = static_cast<OAData::SettingTypes>(17);
    EXPECT_EQ(s->createSettings(bad), nullptr);
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "Bad settings Id : 17"));
    std::unique_ptr<Settings> made(s->createSettings(OAData::SETTINGS_OIS));
    EXPECT_NE(dynamic_cast<OisSettings*>(made.get()), nullptr);
    EXPECT_TRUE(raises([&] { s->getSettings(bad); }, "Bad settings Id : 17"));
    EXPECT_TRUE(raises([&] { s->setSettings(bad, made.get()); }, "Bad settings Id : 17"));
    // The id is valid here but the object is an OisSettings, so the store has to compare the
    // object's type with the id before taking it.
    EXPECT_TRUE(raises([&] { s->setSettings(OAData::SETTINGS_SURVEY, made.get()); },
                       "settings group does not match its type"));
}

TEST_F(AppSettingsTest, DataPaths)
{
    auto s = store();
    const std::string tj = data() + "/trajectories";
    struct Case {
        std::string name, path;
    };
    // Only the exact lower-case .sbtj counts as the extension. The other endings tried here are
    // part of the name and get .sbtj added, so bar1.SBTJ becomes bar1.SBTJ.sbtj. A subfolder is
    // allowed.
    for (const Case& c : std::vector<Case>{{"bar1", tj + "/bar1.sbtj"},
                                           {"bar1.sbtj", tj + "/bar1.sbtj"},
                                           {"bar1.SBTJ", tj + "/bar1.SBTJ.sbtj"},
                                           {"bar1.hptj", tj + "/bar1.hptj.sbtj"},
                                           {"sub/bar1", tj + "/sub/bar1.sbtj"},
                                           {"", tj}}) {
        std::string name = c.name;
        EXPECT_EQ(s->buildSbTrajectoryPath(name), c.path) << c.name;
    }
    std::string probe = "p";
    EXPECT_EQ(s->buildHpTrajectoryPath(probe), tj + "/p.hptj");
    std::string bar = "bar.sb";
    EXPECT_EQ(s->buildFullScaleBarPath(bar), data() + "/calibration sticks/bar.sb");
    // Refused are an absolute path and names that climb out of the folder. In a/../../x the first
    // .. cancels a and the second leaves the folder, so looking at the start of the name alone
    // would miss it.
    for (std::string name : {"../x", "/etc/x", "a/../../x"}) {
        EXPECT_TRUE(raises([&] { s->buildSbTrajectoryPath(name); }, "Bad file name : " + name));
        EXPECT_TRUE(raises([&] { s->buildFullScaleBarPath(name); }, "Bad file name : " + name));
    }
    const std::vector<std::string> roots = conductor::clientPathRoots(*s);
    ASSERT_GE(roots.size(), 2u);
    EXPECT_EQ(roots[0], s->getRootPath());
    EXPECT_EQ(roots[1], s->getSurveyPath());
    std::string u, v, smd = "old";
    s->getResidualNames("S42", 0, u, v);
    EXPECT_EQ(u, data() + "/sensor/S42Cam0U.rmc");
    EXPECT_EQ(v, data() + "/sensor/S42Cam0V.rmc");
    LogCapture log("Conductor");
    // The entry message is logged at TRACE, so the level has to be lowered before the call. It
    // holds 'old' because it is written before smd is replaced.
    log4cplus::Logger::getInstance("Conductor").setLogLevel(log4cplus::TRACE_LOG_LEVEL);
    s->getDistoCorrName("S42", 12, smd);
    EXPECT_EQ(smd, data() + "/sensor/S42Cam12.smd");
    EXPECT_TRUE(log.has(log4cplus::TRACE_LOG_LEVEL,
                        "AppSettings::getDistoCorrName start (strSensorId = 'S42' / camId = #12 "
                        "/ strDistoCorrCamName = 'old')"));
}

TEST_F(AppSettingsTest, ScaleBarAndTrajectoryLists)
{
    auto s = store();
    // SetUp makes no data folder, so the call meets a missing trajectories folder here.
    EXPECT_TRUE(raises([&] { s->getTrajectoryList(); }, "Does not exist"));
    const fs::path bars = root.path / "data" / "calibration sticks";
    const fs::path tjs = root.path / "data" / "trajectories";
    fs::create_directories(bars);
    fs::create_directories(tjs);
    // A bar is listed when both its -horiz and -45deg files exist: b1 has the pair and appears
    // once, b2 has one file and is left out, as is b3 with another extension.
    for (const char* f : {"b1-horiz.sb", "b1-45deg.sb", "b2-horiz.sb", "b3.txt"})
        testsupport::writeFile((bars / f).string(), "x");
    std::vector<std::string> list;
    EXPECT_EQ(s->getScaleBarList(list), std::vector<std::string>{"b1"});
    EXPECT_EQ(list, std::vector<std::string>{""});  // one (unknown) information per bar
    testsupport::writeFile((tjs / "p.hptj").string(), "x");
    // Counts non-empty names instead of checking the size, so blank entries in the list are
    // tolerated.
    std::vector<std::string> onlyProbe = s->getTrajectoryList();
    EXPECT_EQ(std::count_if(onlyProbe.begin(), onlyProbe.end(),
                            [](const std::string& n) { return !n.empty(); }),
              0);
    testsupport::writeFile((tjs / "t1.sbtj").string(), "x");
    const std::vector<std::string> names = s->getTrajectoryList();
    EXPECT_NE(std::find(names.begin(), names.end(), "t1"), names.end());
}

// Every setSettings records the current groups in the session's dated copy,
// which the settings model reads back.
TEST_F(AppSettingsTest, SettingsCopyOfTheSession)
{
    timekeep::ManualClock processClock;
    // The fixed time lies weeks into 2010, so the year in the file name is the same in any time
    // zone.
    timekeep::FixedWallTime wall(std::chrono::system_clock::from_time_t(1265635805));
    testsupport::TempDir surveyRoot("appsettings-survey");
    OmbrelSurvey& survey = OmbrelSurvey::getInstance();
    ASSERT_TRUE(survey.init(surveyRoot.path.string(), SurveySettings()));
    auto s = store();
    SurveySettings changed;
    changed._daysLimitToKeepSessions = 3;
    s->setSettings(OAData::SETTINGS_SURVEY, &changed);
    const std::string file = survey.getCfgFilePath().string();
    EXPECT_EQ(fs::path(file).filename().string().rfind("cfg_2010", 0), 0u) << file;
    SettingsInterface copy;
    copy.load(file, SettingsInterface::BINARY_FORMAT);
    EXPECT_EQ(copy.GetSurveySettings()._daysLimitToKeepSessions, 3u);
    EXPECT_FALSE(copy.GetProbeDetectorSettings() !=
                 group<ProbeDetectorSettings>(*s, OAData::SETTINGS_PROBE_DETECTOR));

    // A copy that cannot be written is logged; the store goes on.
    fs::remove_all(fs::path(file).parent_path());
    LogCapture log("Conductor");
    changed._daysLimitToKeepSessions = 4;
    s->setSettings(OAData::SETTINGS_SURVEY, &changed);
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "Logging settings in file : " + file));
    EXPECT_EQ(group<SurveySettings>(*s, OAData::SETTINGS_SURVEY)._daysLimitToKeepSessions, 4u);

    // This root is the logger and hides the fixture's folder of the same name. The survey object
    // outlives the test, so its appenders are taken off before the temporary folder is deleted.
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    root.removeAppender(survey.getLogFilePath());
    root.removeAppender("Console");
}

}  // namespace appsettingstest
