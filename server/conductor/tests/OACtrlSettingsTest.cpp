// The controller's sensor status, settings groups, base data, parameter
// files and hardware id, on a settings store of a temporary data tree.

#include <gtest/gtest.h>
#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>

#include <algorithm>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>
#include <cstdlib>
#include <fstream>

#include "comm/doortalk/OAForUDoorCoder.h"
#include "comm/oadi/StPacket.h"
#include "platform/timekeep/WallClock.h"
#include "detection/OmbrelDetection.h"
#include "detection/VolumeChecker.h"
#include "sensor/SensorDataSaver.h"
#include "sensor/SensorDesc.h"
#include "server/conductor/OACtrl.h"
#include "server/conductor/OmbrelSurvey.h"
#include "server/conductor/tests/ControllerFixture.h"
#include "server/conductor/tests/SurveyFixture.h"
#include "settings/CameraProcessingSettings.h"
#include "settings/Detector2DSettings.h"
#include "settings/Detector3DSettings.h"
#include "settings/LogSettings.h"
#include "settings/LogWorkSettings.h"
#include "settings/SettingsInterface.h"
#include "settings/SurveySettings.h"
#include "testing/DoorTalkTestSupport.h"
#include "testing/SimulatedHeadData.h"
#include "testing/TestSupport.h"

namespace oactrlsettingstest {

using Journal = std::vector<std::string>;
using ctrltest::SavedMonitor;
using ctrltest::SensorHub;
using ctrltest::Store;
namespace fs = boost::filesystem;

// Exposes the steps the device events call.
class TestCtrl : public OACtrl {
public:
    using OACtrl::handleIniFile;
    using OACtrl::handleOmbrelSensorProperties;
    using OACtrl::OACtrl;
    using OACtrl::updateParametersFromSensor;
};

// Stands in for a running module. Each reset goes to the journal, so a test can tell whether the
// controller reset the module and in what order relative to other entries. clearCB stays silent,
// so tearing the controller down adds nothing.
class ResetModule : public oapm::Action {
public:
    explicit ResetModule(Journal& journal) : oapm::Action(nullptr), _journal(journal) {}
    void clearCB(bool) override {}
    void reset() override { _journal.push_back("reset"); }

private:
    // Only a reference is held, so the journal must outlive the module; Fixture declares its
    // journal ahead of the controller that holds the module.
    Journal& _journal;
};

// The settings-group packets (158) among what the door sent, as their types.
std::vector<int> settingsSent(const testsupport::RecordingServerDoor& door)
{
    std::vector<int> types;
    // The prefix is five characters long, so substr(5) starts at the first argument and stoi stops
    // at the character after the number: "<158,7,..." gives 7. Packets with another id are skipped
    // and the sending order is kept.
    for (const std::string& w : door.wire)
        if (w.rfind("<158,", 0) == 0) types.push_back(std::stoi(w.substr(5)));
    return types;
}

// Puts a controller on a real settings store and a door that only records. The tests change a
// group in the store, call the controller and then read the store, the door's wire and the
// journal.
struct Fixture {
    // The hub may be left out, which gives a controller without devices. Store, door and coder are
    // already built when the initialiser list uses them, because they are declared before ctrl.
    explicit Fixture(boost::shared_ptr<GearHub> hub = nullptr)
        : ctrl(boost::make_shared<TestCtrl>(store.settings, std::move(hub), door, oaCoder))
    {
        door->addCoder(oaCoder, door, -1);
        // The monitor is one object shared by the whole process. The call stands in the body,
        // after the controller has been built, so it also takes off a callback set during that
        // construction.
        OmbrelMonitor::getInstance().removeCB();
    }
    // Runs before the members are destroyed, so controller and door are both still alive. The door
    // keeps its coders and they hold the door, so without removeAllCoders neither side would be
    // released.
    ~Fixture()
    {
        ctrl->clearCB(false);
        door->removeAllCoders();
    }
    // A copy would share the controller and the door, and both destructors would then tear them
    // down; the lambda of runMeasure also keeps a pointer to this one object.
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    // Nothing here checks that Group belongs to the type passed beside it, so the caller has to
    // pair them correctly.
    template <class Group>
    Group stored(OAData::SettingTypes type) const
    {
        Group g;
        store.settings->getSettings(type, &g);
        return g;
    }
    // Writes to the store only. The controller acts on the new values when the test calls
    // considerSettings for the same type afterwards.
    template <class Group>
    void put(OAData::SettingTypes type, const Group& g)
    {
        store.settings->setSettings(type, &g);
    }
    // Runs a module that journals its resets and its re-initialisations.
    void runMeasure()
    {
        // The row's callback stands for re-initialising the module. It writes the same text
        // whichever group caused it, so "settings 7" is also what types 3 and 6 leave in the
        // journal. It captures this, so the row must not be used after the fixture is gone.
        OACtrl::ModuleRow row;
        row.changeSettings = [this](OACtrl&, oapm::Action&, const std::string&) {
            journal.push_back("settings 7");
        };
        ctrl->setMeasureRow(OAData::ProbeMeasure, row);
        ctrl->setMainAction(OAData::Measure, boost::make_shared<ResetModule>(journal));
    }

    // The order of the members matters: they are built from top to bottom and destroyed in
    // reverse. Session, store, door and coder exist before the controller is built from them, and
    // the journal is still there when the controller lets go of its module.
    SavedMonitor savedMonitor;
    surveytest::LiveSession session;
    Store store;
    boost::shared_ptr<testsupport::RecordingServerDoor> door =
        boost::make_shared<testsupport::RecordingServerDoor>();
    boost::shared_ptr<oisa::OAForUDoorCoder> oaCoder = boost::make_shared<oisa::OAForUDoorCoder>();
    Journal journal;
    boost::shared_ptr<TestCtrl> ctrl;
};

TEST(OACtrlSettings, MicrosecondsRoundHalvesUpAndClampTo16Bits)
{
    // Seconds go in and whole microseconds come out: 0.0000125 s is 12.5 us and gives 13, while
    // 12.4 us gives 12. The last row is 65535.4 us, which rounds down to the highest 16-bit value.
    const std::pair<float, int> cases[] = {{1.5e-6f, 2},       {1.49e-6f, 1}, {0.0000125f, 13},
                                           {0.0000124f, 12},   {0.0f, 0},     {0.065535f, 65535},
                                           {0.0655354f, 65535}};
    for (const auto& c : cases) EXPECT_EQ(toMicroseconds(c.first), c.second) << c.first;
    testsupport::LogCapture log("Conductor");
    // 0.1 s is 100000 us, well above the range, so the result is the limit and a warning is
    // logged. The capture has to exist before this call to hear it.
    EXPECT_EQ(toMicroseconds(0.1f), 65535);
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL, "Shutter time above 65535 us clamped"));
}

// The status by the device manager's states, before the video works.
TEST(OACtrlSettings, SensorStatusFollowsTheDeviceStatesAndReachesTheMonitor)
{
    {
        // A scope of its own ends this controller before the next one is built, since they share
        // the monitor. The status is 1 although the sensor-found event has just been received.
        Fixture t;
        t.ctrl->onSensorFound();
        EXPECT_EQ(t.ctrl->getSensorStatus(), 1);  // no devices
    }
    // One device state with the event that came before the question. connected counts only when
    // created is true, because the fake sensor is not touched otherwise, and a null previous means
    // that no event was sent.
    struct Case {
        bool created, connected;
        void (OACtrl::*previous)();  // the event that set the recorded status
        int status;
    };
    // Rows two and three differ only in the event: an absent sensor gives 1 if it was not found
    // before and 2 if it was. Rows four and five do the same for a present sensor: 3 after it was
    // found, 8 after it failed.
    const Case cases[] = {
        {false, true, &OACtrl::onSensorFound, 1}, {true, false, nullptr, 1},
        {true, false, &OACtrl::onSensorFound, 2}, {true, true, &OACtrl::onSensorFound, 3},
        {true, true, &OACtrl::onSensorFailed, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Journal journal;
        auto factory = boost::make_shared<ghtest::FakeFactory>(journal);
        auto hub = boost::make_shared<GearHub>(factory);
        hub->setProbeDataType(PDTNone);
        hub->setProbeUIType(PDTNone);
        if (c.created) {
            hub->createHdw();
            // Comes after createHdw because the fake sensor is looked up in the factory and
            // dereferenced, so it has to exist by then.
            factory->sensors[SDTTalvik]->available = c.connected;
        }
        Fixture t(hub);
        // The smart pointer has no operator for member pointers, hence the call through the raw
        // pointer.
        if (c.previous) (t.ctrl.get()->*c.previous)();
        EXPECT_EQ(t.ctrl->getSensorStatus(), c.status);
        // The monitor must hold the computed status and not the one the event recorded. In row
        // three onSensorFound records 3, yet both values read here are 2.
        EXPECT_EQ(OmbrelMonitor::getInstance().getSensorStatus(), c.status);
        // The devices go while the controller that shares the hub still exists; in the first row
        // there are none to clear.
        if (c.created) hub->clearHdw();
    }
    // Data known, no video.
    auto coder = boost::make_shared<ghtest::FakeCoder>();
    SensorHub h(coder);
    // The hub is told before the controller exists, so the 7 below is worked out from the hub's
    // state and not from an event the controller received.
    h.hub->onAllSensorDataRed(true);
    Fixture t(h.hub);
    EXPECT_EQ(t.ctrl->getSensorStatus(), 7);
}

TEST(OACtrlSettings, GroupsWithoutEffectChangeNothingAndTheOthersReachTheirObjects)
{
    Fixture t;
    t.runMeasure();
    // The journal is not cleared between these types, so one unwanted entry fails its own type and
    // those after it. The wire check after the loop covers all six at once.
    for (int type : {8, 13, 14, 16, 17, 40}) {
        t.ctrl->considerSettings(static_cast<OAData::SettingTypes>(type));
        EXPECT_TRUE(t.journal.empty()) << type;
    }
    EXPECT_TRUE(t.door->wire.empty());

    // The group is read, changed and written back, so the fields the test does not name keep their
    // stored values.
    auto d3 = t.stored<Detector3DSettings>(OAData::SETTINGS_DETECTOR_3D);
    d3._nearClippingPlane = 1234;
    d3._farClippingPlane = 5678;
    t.put(OAData::SETTINGS_DETECTOR_3D, d3);
    t.ctrl->considerSettings(OAData::SETTINGS_DETECTOR_3D);
    EXPECT_EQ(t.ctrl->volumeChecker().getNearPlane(), 1234u);
    EXPECT_EQ(t.ctrl->volumeChecker().getFarPlane(), 5678u);
    // The journal is compared whole: the detector group resets the module once and does not
    // re-initialise it.
    EXPECT_EQ(t.journal, (Journal{"reset"}));

    // Type 7 does both, and the order counts: the module takes its settings first and is reset
    // afterwards. Types 3 and 6 re-initialise without a reset, and 5 and 15 leave the module
    // alone.
    const std::pair<int, Journal> reinit[] = {
        {3, {"settings 7"}}, {6, {"settings 7"}}, {7, {"settings 7", "reset"}}, {5, {}}, {15, {}}};
    for (const auto& r : reinit) {
        t.journal.clear();
        t.ctrl->considerSettings(static_cast<OAData::SettingTypes>(r.first));
        EXPECT_EQ(t.journal, r.second) << r.first;
    }
}

TEST(OACtrlSettings, ASensorWithoutTemperatureDataTurnsCompensationOff)
{
    auto coder = boost::make_shared<ghtest::FakeCoder>();
    SensorDesc desc;
    // Another bit is set on purpose, so flags that are merely non-zero do not pass for temperature
    // data.
    desc.setFlags(std::bitset<32>(0x2));  // bit 0 clear: no temperature data
    coder->setRecords(desc, CamData(), CamData());
    SensorHub h(coder);
    Fixture t(h.hub);
    auto cp = t.stored<CameraProcessingSettings>(OAData::SETTINGS_CAMERA_PROCESSING);
    cp._bTemperatureUVComp = true;
    t.put(OAData::SETTINGS_CAMERA_PROCESSING, cp);
    t.ctrl->considerSettings(OAData::SETTINGS_CAMERA_PROCESSING);
    EXPECT_FALSE(t.ctrl->detection().tcEnabled());
    // The correction has to reach the store as well as the detection, or the next reader of the
    // group would find compensation still on.
    EXPECT_FALSE(
        t.stored<CameraProcessingSettings>(OAData::SETTINGS_CAMERA_PROCESSING)._bTemperatureUVComp);
    EXPECT_EQ(settingsSent(*t.door), (std::vector<int>{0}));
    cp._bTemperatureUVComp = false;
    // The expected packet is built from the group as stored now, after the correction. Finding it
    // on the wire shows that clients get the corrected text and not the values the test put in.
    const std::string sent = testsupport::wireOf([&] {
        oadi::StPacket p(158);
        p.addArg(0);
        p.addArg(t.stored<CameraProcessingSettings>(OAData::SETTINGS_CAMERA_PROCESSING).toString());
        return p;
    }());
    EXPECT_NE(std::find(t.door->wire.begin(), t.door->wire.end(), sent), t.door->wire.end());

    // With the data: compensation follows the group.
    desc.setFlags(std::bitset<32>(0x1));
    // Hub and controller stay the same; only the coder's record changes. Running considerSettings
    // again is enough for the new flag to count.
    coder->setRecords(desc, CamData(), CamData());
    cp._bTemperatureUVComp = true;
    t.put(OAData::SETTINGS_CAMERA_PROCESSING, cp);
    t.ctrl->considerSettings(OAData::SETTINGS_CAMERA_PROCESSING);
    EXPECT_TRUE(t.ctrl->detection().tcEnabled());
}

TEST(OACtrlSettings, WorkLogValuesGiveTheirTwoFlagsAndDiagnosticModeOverrides)
{
    Fixture t;
    OmbrelSurvey& survey = OmbrelSurvey::getInstance();
    auto work = t.stored<LogWorkSettings>(OAData::SETTINGS_LOG_WORK);
    // The six fields use all four output values between them, and the data and status fields of
    // one item differ, so a mix-up between the two shows.
    work._sbcCalibData = LogWorkSettings::OUT_BOTH;
    work._tipCalibData = LogWorkSettings::OUT_FILE;
    work._detectionData = LogWorkSettings::OUT_CONSOLE;
    work._sbcCalibStatus = LogWorkSettings::OUT_NONE;
    work._tipCalibStatus = LogWorkSettings::OUT_BOTH;
    work._detectionStatus = LogWorkSettings::OUT_FILE;
    t.put(OAData::SETTINGS_LOG_WORK, work);
    t.ctrl->considerSettings(OAData::SETTINGS_LOG_WORK);
    struct Case {
        OmbrelSurvey::LogItem item;
        OmbrelSurvey::LogSubItem sub;
        // The answers of isLogEnabled for a last argument of false and of true. OUT_FILE gives
        // true and false, OUT_BOTH gives true twice.
        bool file, both;
    };
    // OUT_CONSOLE and OUT_NONE both give false twice, so this query cannot tell them apart.
    const Case cases[] = {
        {OmbrelSurvey::STEREO_CALIBRATION, OmbrelSurvey::DATA, true, true},
        {OmbrelSurvey::TIP_CALIBRATION, OmbrelSurvey::DATA, true, false},
        {OmbrelSurvey::DETECTION, OmbrelSurvey::DATA, false, false},
        {OmbrelSurvey::STEREO_CALIBRATION, OmbrelSurvey::STATUS, false, false},
        {OmbrelSurvey::TIP_CALIBRATION, OmbrelSurvey::STATUS, true, true},
        {OmbrelSurvey::DETECTION, OmbrelSurvey::STATUS, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + "/" + std::to_string(c.sub));
        EXPECT_EQ(survey.isLogEnabled(c.item, c.sub, true, false), c.file);
        EXPECT_EQ(survey.isLogEnabled(c.item, c.sub, true, true), c.both);
    }

    // Diagnostic mode: work logs untouched by type 10, all six on (first flag)
    // and every allowed module at level 5 by type 11.
    auto surveyGroup = t.stored<SurveySettings>(OAData::SETTINGS_SURVEY);
    surveyGroup._bDiagnosticMode = true;
    t.put(OAData::SETTINGS_SURVEY, surveyGroup);
    // Without diagnostic mode this value would turn the first flag on, as it did for the tip
    // calibration data above. The flag staying false after type 10 shows that the group was passed
    // over.
    work._detectionData = LogWorkSettings::OUT_FILE;
    t.put(OAData::SETTINGS_LOG_WORK, work);
    t.ctrl->considerSettings(OAData::SETTINGS_LOG_WORK);
    EXPECT_FALSE(survey.isLogEnabled(OmbrelSurvey::DETECTION, OmbrelSurvey::DATA, true, false));
    t.ctrl->considerSettings(OAData::SETTINGS_SURVEY);
    for (const Case& c : cases) {
        EXPECT_TRUE(survey.isLogEnabled(c.item, c.sub, true, false));
        // The second flag goes off even where the group had asked for both outputs: the stereo
        // calibration data had it on before and lose it here.
        EXPECT_FALSE(survey.isLogEnabled(c.item, c.sub, true, true));
    }
}

// The log group: its first level is the server program's own logger's
// ("Brevon", known to the session logs without a module entry), then each
// registered module takes its own; a module never registered is reported.
TEST(OACtrlSettings, LogLevelsReachTheProgramLoggerAndEachModule)
{
    Fixture t;
    log4cplus::Logger program = log4cplus::Logger::getInstance("Brevon");
    // Loggers live as long as the process, so the level is kept here and put back at the end;
    // otherwise later tests would run with the level set by this one.
    const log4cplus::LogLevel programBefore = program.getLogLevel();
    testsupport::LogCapture log("Conductor");
    ASSERT_TRUE(OmbrelSurvey::getInstance().addLogModule("Conductor", OAData::LOG_WARNING));
    LogSettings logs;
    // The text holds pairs of module name and level. Level 2 becomes the error level for Conductor
    // and, being the first in the list, for the program's logger too.
    logs.fromString("Conductor;2;Unregistered;4;");
    t.put(OAData::SETTINGS_LOG, logs);
    t.ctrl->considerSettings(OAData::SETTINGS_LOG);
    EXPECT_EQ(program.getLogLevel(), log4cplus::ERROR_LOG_LEVEL);
    EXPECT_EQ(log4cplus::Logger::getInstance("Conductor").getLogLevel(), log4cplus::ERROR_LOG_LEVEL);
    // The whole list is compared, so the unregistered module is reported exactly once and
    // Conductor causes no error. Conductor's own logger is at error level by then, which still
    // lets this message through.
    EXPECT_EQ(log.messages(log4cplus::ERROR_LOG_LEVEL),
              std::vector<std::string>{"Cannot setModLevel to Log module Unregistered"});
    program.setLogLevel(programBefore);
}

TEST(OACtrlSettings, BaseDataAreSavedInTheSessionAndTheMonitorGetsTheDate)
{
    // The files are named after the second they are saved in: the wall time
    // set to a second's start, so that the names read back are theirs.
    timekeep::FixedWallTime wall(surveytest::localTime(2026, 5, 6, 10, 0, 0));
    auto coder = boost::make_shared<ghtest::FakeCoder>();
    SensorDesc desc = simhead::description();
    // The date and the five hours are what the monitor's log line must show, as 05:00:00 on that
    // day.
    desc.setUserTxDate(
        boost::posix_time::ptime(boost::gregorian::date(2026, 3, 4), boost::posix_time::hours(5)));
    const CamData cams[2] = {simhead::cameraData(0), simhead::cameraData(1)};
    coder->setRecords(desc, cams[0], cams[1]);
    SensorHub h(coder);
    Fixture t(h.hub);
    testsupport::LogCapture log("Conductor");
    testsupport::LogCapture monitorLog("Conductor.Backbone");
    t.ctrl->fillBaseData();
    EXPECT_TRUE(monitorLog.contains("Calibration date is 2026-Mar-04 05:00:00"));
    OmbrelSurvey& survey = OmbrelSurvey::getInstance();
    const std::string f0 = survey.getSensorBaseFilePath(0).string();
    const std::string f1 = survey.getSensorBaseFilePath(1).string();
    SensorDesc back;
    CamData backCams[2];
    // The round trip uses the paths the session gives for cameras 0 and 1 and a fresh saver, so it
    // proves what is on disk and not what is still in memory.
    ASSERT_TRUE(SensorDataSaver().readFrom(f0, f1, back, backCams[0], backCams[1]));
    EXPECT_TRUE(simhead::sameRecords(desc, cams, back, backCams));

    // A folder where the first file should be: the save fails, logged.
    fs::remove(f0);
    // The inner folder keeps the obstacle from being empty, so a plain remove could not clear it
    // either. The wall time has not moved, so the second save aims at the same name.
    fs::create_directories(fs::path(f0) / "blocked");
    t.ctrl->fillBaseData();
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL, "Could not save ic files!"));
}

TEST(OACtrlSettings, SensorPropertiesWithoutGrabberStoreTwentyAndSendTheGroup)
{
    auto coder = boost::make_shared<ghtest::FakeCoder>();
    SensorDesc desc;
    desc.setCalibVolume({{1000, 800, 600, 0, 0, -2000, 0, 0, 0, 0}});
    coder->setRecords(desc, CamData(), CamData());
    SensorHub h(coder);
    Fixture t(h.hub);
    t.ctrl->handleOmbrelSensorProperties();
    // The volume of the sensor's description must have arrived in the checker; the exposure fields
    // below come from the same call.
    EXPECT_TRUE(t.ctrl->volumeChecker().isVolumeDefined());
    const auto cp = t.stored<CameraProcessingSettings>(OAData::SETTINGS_CAMERA_PROCESSING);
    EXPECT_EQ(cp._nSTBMax, 20);
    EXPECT_EQ(cp._nSTBMin, 20);
    EXPECT_EQ(cp._nShutterTimeBase, 20u);
    EXPECT_EQ(settingsSent(*t.door), (std::vector<int>{0}));
}

TEST(OACtrlSettings, HardwareIdOfTheSensorModelSwitchesTheStoreOnceChanged)
{
    // The product number picks the name and the hardware version is appended: product 0 with
    // version 4 gives "Ombrel4". Products 2 and 3 share a name, and 9 has none, which leaves just
    // "4".
    const std::pair<int, std::string> models[] = {{0, "Ombrel4"},   {1, "Quillet4"},
                                                  {2, "BrevonK74"}, {3, "BrevonK74"},
                                                  {4, "Tamra4"},    {9, "4"}};
    for (const auto& m : models) {
        SCOPED_TRACE(m.first);
        auto coder = boost::make_shared<ghtest::FakeCoder>();
        SensorDesc desc;
        desc.setProduct(static_cast<unsigned char>(m.first));
        desc.setHdwVersion(4);
        // With temperature data present the camera-processing group needs no correction for lack
        // of it. A correction would be sent as type 0 and upset the empty check after the second
        // call.
        desc.setFlags(std::bitset<32>(0x1));
        coder->setRecords(desc, CamData(), CamData());
        SensorHub h(coder);
        Fixture t(h.hub);
        t.ctrl->updateParametersFromSensor();
        EXPECT_EQ(t.store.settings->getHdwId(), m.second);
        std::vector<int> all;
        // A new id switches the store, so all 17 groups, 0 to 16, go out once each and in rising
        // order, and packet 156 closes the series.
        for (int i = 0; i < 17; ++i) all.push_back(i);
        EXPECT_EQ(settingsSent(*t.door), all);
        ASSERT_FALSE(t.door->wire.empty());
        EXPECT_EQ(t.door->wire.back(), "<156,true>\r\n");
        // Unchanged: the camera-processing group alone is applied.
        t.door->clear();
        t.ctrl->updateParametersFromSensor();
        EXPECT_TRUE(settingsSent(*t.door).empty());
        EXPECT_EQ(t.store.settings->getHdwId(), m.second);
    }
}

TEST(OACtrlSettings, AParameterFileIsTakenOverWholeOrNotAtAll)
{
    Fixture t;
    testsupport::TempDir dir("oactrl-ini");
    // These settings are separate from the fixture's store, so the two changed values can reach
    // the controller only through the file.
    SettingsInterface files;
    Detector3DSettings d3 = files.GetDetector3DSettings();
    d3._nearClippingPlane = 777;
    files.SetDetector3DSettings(d3);
    auto survey = files.GetSurveySettings();
    // A second group is changed as well, to show that the file is taken over beyond the detector
    // group.
    survey._maxSessionCount = 42;
    files.SetSurveySettings(survey);
    const std::string file = (dir.path / "params.cfg").string();
    files.save(file, SettingsInterface::BINARY_FORMAT);

    std::string name = file;
    t.ctrl->handleIniFile(name);
    EXPECT_EQ(t.stored<Detector3DSettings>(OAData::SETTINGS_DETECTOR_3D)._nearClippingPlane, 777u);
    EXPECT_EQ(t.stored<SurveySettings>(OAData::SETTINGS_SURVEY)._maxSessionCount, 42u);
    {
        // Another settings object reads the value back, so it must have been saved and not only
        // changed in the store object the controller holds.
        AppSettings saved("Server", "1.1.0", "id");
        Detector3DSettings reread;
        saved.getSettings(OAData::SETTINGS_DETECTOR_3D, &reread);
        EXPECT_EQ(reread._nearClippingPlane, 777u);
    }
    EXPECT_EQ(t.ctrl->volumeChecker().getNearPlane(), 777u);  // applied
    std::vector<int> all;
    for (int i = 0; i < 17; ++i) all.push_back(i);
    EXPECT_EQ(settingsSent(*t.door), all);

    // A corrupt file: nothing changes, the failure is logged.
    const std::string bad = (dir.path / "bad.cfg").string();
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the controller opens it.
    std::ofstream(bad) << "not an archive";
    t.door->clear();
    testsupport::LogCapture log("Conductor");
    std::string badName = bad;
    t.ctrl->handleIniFile(badName);
    EXPECT_TRUE(log.contains("Parameter file not applied: "));
    EXPECT_TRUE(t.door->wire.empty());
    EXPECT_EQ(t.stored<Detector3DSettings>(OAData::SETTINGS_DETECTOR_3D)._nearClippingPlane, 777u);
    // An empty name is passed over as well: nothing is sent to the clients.
    std::string none;
    t.ctrl->handleIniFile(none);
    EXPECT_TRUE(t.door->wire.empty());
}

// Runs inside the child process. An ASSERT that fails only returns from this function, so the
// caller has to ask for failures before it exits.
void videoStatusesAndExposures()
{
    ctrltest::VideoHub h(true);
    Fixture t(h.hub);
    EXPECT_TRUE(h.hub->isVideoOk());
    // Constant warm: temperature status 5, sensor status 12.
    h.hub->useConstantWarm(true);
    ASSERT_EQ(h.hub->getTemperatureStatus(), TemperatureHandlerR::Warming);
    EXPECT_EQ(t.ctrl->getSensorStatus(), 12);
    EXPECT_EQ(OmbrelMonitor::getInstance().getSensorStatus(), 12);

    // A default exposure above the maximum is lowered and stored.
    auto cp = t.stored<CameraProcessingSettings>(OAData::SETTINGS_CAMERA_PROCESSING);
    // The default of 500 lies above the maximum of 300, so the stored default must become 300.
    cp._nDefaultExposureMax = 300;
    cp._nDefaultExposureTime = 500;
    t.put(OAData::SETTINGS_CAMERA_PROCESSING, cp);
    t.ctrl->considerSettings(OAData::SETTINGS_CAMERA_PROCESSING);
    EXPECT_EQ(t.stored<CameraProcessingSettings>(OAData::SETTINGS_CAMERA_PROCESSING)
                  ._nDefaultExposureTime,
              300);

    // Warming progress at status 12: sent, the recorded status kept.
    t.door->clear();
    // The 5 is passed on as the argument of packet 28. Comparing the whole wire shows that no
    // status packet goes with it.
    t.ctrl->onWarming(5);
    EXPECT_EQ(t.door->wire, (Journal{"<28,5>\r\n"}));

    // The sensor's data known: residual correction off without residual
    // data, the corrected group sent with advice 3, measuring started.
    auto d2 = t.stored<Detector2DSettings>(OAData::SETTINGS_DETECTOR_2D);
    d2._bCorrectResiduals = true;
    t.put(OAData::SETTINGS_DETECTOR_2D, d2);
    t.door->clear();
    t.ctrl->onSensorDataKnown(true);
    EXPECT_FALSE(t.ctrl->detection().rcEnabled());
    EXPECT_FALSE(t.stored<Detector2DSettings>(OAData::SETTINGS_DETECTOR_2D)._bCorrectResiduals);
    // Searched by its beginning, because the rest of the packet is the text of the corrected
    // group.
    const auto advice =
        std::find_if(t.door->wire.begin(), t.door->wire.end(),
                     [](const std::string& w) { return w.rfind("<14,3,", 0) == 0; });
    EXPECT_NE(advice, t.door->wire.end());
    // The test set no action itself; the controller started measuring on its own once the sensor
    // data were known.
    EXPECT_EQ(t.ctrl->getCurrentAction(), OAData::Measure);
    // The status goes out ahead of everything else this event sends, so clients know it before the
    // corrected group arrives.
    EXPECT_EQ(t.door->wire.front(), "<25,12>\r\n");

    // Constant warming is still switched on here, so stand-by takes precedence: the status moves
    // from 12 to 9.
    h.hub->standBy();
    EXPECT_EQ(t.ctrl->getSensorStatus(), 9);
}

// The acquisition's loggers stay in a child process: the session tests
// expect them not to exist yet.
TEST(OACtrlSettings, WithVideoTheStatusFollowsStandByAndTemperatureAndExposuresAreBounded)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // A failed check in the child does not count in the parent by itself, so it is turned into
    // exit code 1, which the parent compares with 0.
    EXPECT_EXIT(
        {
            videoStatusesAndExposures();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace oactrlsettingstest
