/*
 * Defines the constants that the library's sources share, so that a folder, file or logger name is
 * spelled in one place. The loggers are objects made when the library is loaded; the texts are
 * plain literals that need no such start-up work. The item tables are read by position, so their
 * order is part of their meaning.
 */
#include "server/conductor/ConductorNames.h"

#include <log4cplus/logger.h>

#include "platform/win/Module.h"

log4cplus::Logger g_conductorLogger = log4cplus::Logger::getInstance("Conductor");
log4cplus::Logger g_historyUseLogger = log4cplus::Logger::getInstance("HistoryUse");

const char* const g_textDomain = "Brevon";

const char* const g_sessionDirPrefix = "session_";
const char* const g_lastDateFileName = "lastKnown.log";
const char* const g_warmDataFileName = "dataWarm.log";
const char* const g_styliiDirName = "stylii";
const char* const g_surveySensorDirName = "sensor";
const char* const g_configDirName = "config";
const char* const g_logFilePrefix = "brevon_";
const char* const g_logFileExt = ".log";
const char* const g_sensorBaseFilePrefix = "base_";
const char* const g_cam0BaseFileExt = ".ic0";
const char* const g_cam1BaseFileExt = ".ic1";
const char* const g_sensorCfgFileExt = ".bcfg";
const char* const g_cfgFilePrefix = "cfg_";
const char* const g_cfgFileExt = ".ini";
const char* const g_tipDBFilePrefix = "tipDB_";
const char* const g_tipDBFileExt = ".db";
const char* const g_imageDirPrefix = "image_";
const char* const g_cameraDirPrefix = "camera_";

// Items 3 to 5 take two rows each, data first and status second. Item 4 with sub-item 1 gives 1 +
// 2 * 4 - 3 = 6, the "CalibStatus" logger.
const char* const g_itemLoggerNames[kItemLogCount] = {
    "Analyzer.Temperature.Resume",
    "Ombrel.rbTargetPosition",
    "WandGen2.Stats",
    "Analyzer.LinearPivotCalibration.Data",
    "Analyzer.LinearPivotCalibration.Status",
    "RodGauge.RodGaugeServer.2DData",
    "RodGauge.RodGaugeServer.CalibStatus",
    "Ombrel.Processing.Detection.Data",
    "Ombrel.Processing.Detection.Status",
};

// Runs row by row with g_itemLoggerNames: row 6, txCalibStatus.dat, belongs to the logger in row 6
// there. A row added or moved in one table has to follow in the other.
const char* const g_itemLogFileNames[kItemLogCount] = {
    "temperature.csv",    "rbTargetPosition.csv", "probeAndDongleStats.log",
    "pivotCalibData.dat", "pivotCalibStatus.dat", "txCalibData.dat",
    "txCalibStatus.dat",  "detectionData.log",    "detectionStatus.log",
};

const char* const g_itemDirNames[kItemCount] = {
    "", "", "", "tipsCalibration_", "rigidTxCalibration_", "rbLocalization", "",
};

const char* const g_dataSensorDirName = "sensor";
const char* const g_scaleBarDirName = "calibration sticks";
const char* const g_scaleBarFileExt = ".sb";
const char* const g_trajectoryDirName = "trajectories";
const char* const g_sbTrajectoryFileExt = ".sbtj";
const char* const g_tvTrajectoryFileExt = ".tvtj";

win::HINSTANCE__* conductorModule()
{
    // The static keeps the first lookup's result, whatever it was, for later calls.
    static win::HINSTANCE__* const module = win::GetModuleHandle("Conductor.dll");
    return module;
}
