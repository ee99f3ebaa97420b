// The library's names and constants, against their fixed values.

#include "server/conductor/ConductorNames.h"

#include <gtest/gtest.h>
#include <log4cplus/logger.h>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/extended_type_info_typeid.hpp>
#include <sstream>
#include <string>

#include "frame/TipDBArchive.h"
#include "platform/win/Module.h"
#include "server/conductor/OmbrelSurvey.h"

namespace {

// Guards strings that must stay fixed, since a renamed constant would still compile and change the
// names in use without any error. The table holds plain C strings; the two loggers are objects, so
// their names are compared separately below.
TEST(ConductorNames, EveryConstantHasItsValue)
{
    struct Case {
        const char* name;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"textDomain", g_textDomain, "Brevon"},
        {"sessionDirPrefix", g_sessionDirPrefix, "session_"},
        {"lastDateFileName", g_lastDateFileName, "lastKnown.log"},
        {"warmDataFileName", g_warmDataFileName, "dataWarm.log"},
        {"styliiDirName", g_styliiDirName, "stylii"},
        {"surveySensorDirName", g_surveySensorDirName, "sensor"},
        {"configDirName", g_configDirName, "config"},
        {"logFilePrefix", g_logFilePrefix, "brevon_"},
        {"logFileExt", g_logFileExt, ".log"},
        {"sensorBaseFilePrefix", g_sensorBaseFilePrefix, "base_"},
        {"cam0BaseFileExt", g_cam0BaseFileExt, ".ic0"},
        {"cam1BaseFileExt", g_cam1BaseFileExt, ".ic1"},
        {"sensorCfgFileExt", g_sensorCfgFileExt, ".bcfg"},
        {"cfgFilePrefix", g_cfgFilePrefix, "cfg_"},
        {"cfgFileExt", g_cfgFileExt, ".ini"},
        {"tipDBFilePrefix", g_tipDBFilePrefix, "tipDB_"},
        {"tipDBFileExt", g_tipDBFileExt, ".db"},
        {"imageDirPrefix", g_imageDirPrefix, "image_"},
        {"cameraDirPrefix", g_cameraDirPrefix, "camera_"},
        {"dataSensorDirName", g_dataSensorDirName, "sensor"},
        {"scaleBarDirName", g_scaleBarDirName, "calibration sticks"},
        {"scaleBarFileExt", g_scaleBarFileExt, ".sb"},
        {"trajectoryDirName", g_trajectoryDirName, "trajectories"},
        {"sbTrajectoryFileExt", g_sbTrajectoryFileExt, ".sbtj"},
        {"tvTrajectoryFileExt", g_tvTrajectoryFileExt, ".tvtj"},
    };
    // All rows fail on this one line, so the streamed name is what tells which constant is wrong.
    // EXPECT_STREQ compares the characters, not the addresses, and reports a null pointer as a
    // mismatch.
    for (const Case& c : cases) EXPECT_STREQ(c.value, c.expected) << c.name;
    EXPECT_EQ(g_conductorLogger.getName(), "Conductor");
    EXPECT_EQ(g_historyUseLogger.getName(), "HistoryUse");
}

TEST(ConductorNames, ItemTablesFollowTheItemAndSubItemIndex)
{
    struct Case {
        int item;
        int sub;
        int index;
        const char* logger;
        const char* file;
    };
    // Items 0 to 2 own one slot and items 3 to 5 own two, so from item 3 on the index is 3 + 2 *
    // (item - 3) + sub. Item 4 with sub-item 1 gives 3 + 2 + 1 = 6. An item or sub-item inserted
    // in between shifts the later slots of both tables.
    const Case cases[] = {
        {0, 0, 0, "Analyzer.Temperature.Resume", "temperature.csv"},
        {1, 0, 1, "Ombrel.rbTargetPosition", "rbTargetPosition.csv"},
        {2, 0, 2, "WandGen2.Stats", "probeAndDongleStats.log"},
        {3, 0, 3, "Analyzer.LinearPivotCalibration.Data", "pivotCalibData.dat"},
        {3, 1, 4, "Analyzer.LinearPivotCalibration.Status", "pivotCalibStatus.dat"},
        {4, 0, 5, "RodGauge.RodGaugeServer.2DData", "txCalibData.dat"},
        {4, 1, 6, "RodGauge.RodGaugeServer.CalibStatus", "txCalibStatus.dat"},
        {5, 0, 7, "Ombrel.Processing.Detection.Data", "detectionData.log"},
        {5, 1, 8, "Ombrel.Processing.Detection.Status", "detectionStatus.log"},
    };
    OmbrelSurvey& survey = OmbrelSurvey::getInstance();
    for (const Case& c : cases) {
        const auto item = static_cast<OmbrelSurvey::LogItem>(c.item);
        // Single-slot items go through the overload without a sub-item; their sub value of 0
        // serves just the failure message.
        const std::string name =
            c.item < 3 ? survey.getLoggerName(item)
                       : survey.getLoggerName(item, static_cast<OmbrelSurvey::LogSubItem>(c.sub));
        EXPECT_EQ(name, c.logger) << c.item << "/" << c.sub;
        // The lookup and the table are held against the same literal, so reordering one without
        // the other fails here.
        EXPECT_STREQ(g_itemLoggerNames[c.index], c.logger) << c.index;
        EXPECT_STREQ(g_itemLogFileNames[c.index], c.file) << c.index;
    }
    // Folder names are indexed by the item alone, so both sub-items of item 3 share one entry.
    // Sized by kItemCount, the array refuses to compile if the count drops below the seven
    // initialisers, and gets null entries if it grows, which fail against any real string.
    const char* const dirs[kItemCount] = {"", "", "", "tipsCalibration_", "rigidTxCalibration_",
                                          "rbLocalization", ""};
    for (int item = 0; item < kItemCount; ++item) EXPECT_STREQ(g_itemDirNames[item], dirs[item]);
}

TEST(ConductorNames, ModuleHandleIsTheLoadedLibrary)
{
    // GetModuleHandle returns null for a library that is not loaded, so without this check two
    // nulls would compare equal and pass.
    ASSERT_NE(conductorModule(), nullptr);
    EXPECT_EQ(conductorModule(), win::GetModuleHandle("Conductor.dll"));
}

// The tip classes are not polymorphic, so an archive names them only by
// class id; the keys stand in the type registry, registered once by the
// probe-frame library.
TEST(ConductorNames, TipClassesCarryTheProbeFrameExportKeys)
{
    using boost::serialization::extended_type_info;
    using boost::serialization::extended_type_info_typeid;
    const extended_type_info& calib = extended_type_info_typeid<ProbeTipCalib>::get_const_instance();
    const extended_type_info& tip = extended_type_info_typeid<ProbeTip>::get_const_instance();
    ASSERT_NE(calib.get_key(), nullptr);
    ASSERT_NE(tip.get_key(), nullptr);
    EXPECT_STREQ(calib.get_key(), "ProbeTipCalib");
    EXPECT_STREQ(tip.get_key(), "ProbeTip");
    // Comparing addresses shows that the key leads back to this very registration, not to another
    // one carrying the same text.
    EXPECT_EQ(extended_type_info::find("ProbeTipCalib"), &calib);
    EXPECT_EQ(extended_type_info::find("ProbeTip"), &tip);

    // Saved and read back through a pointer in a text archive.
    const double coord[3] = {1.0, 2.0, 3.0};
    const double dir[3] = {0.0, 0.0, 1.0};
    const ProbeTipCalib saved(coord, dir);
    std::stringstream ss;
    {
        // The inner scope destroys the output archive before the stream is read, so its output is
        // complete by then.
        boost::archive::text_oarchive archive(ss);
        const ProbeTipCalib* p = &saved;
        archive << p;
    }
    ProbeTipCalib* loaded = nullptr;
    {
        boost::archive::text_iarchive archive(ss);
        // Loading through a pointer allocates a new object that the caller owns, hence the delete
        // at the end.
        archive >> loaded;
    }
    ASSERT_NE(loaded, nullptr);
    // The zeros make sure that the 3.0 checked below was written by coord() from the loaded
    // object.
    double x = 0, y = 0, z = 0;
    loaded->coord(x, y, z);
    EXPECT_EQ(z, 3.0);
    delete loaded;
}

}  // namespace
