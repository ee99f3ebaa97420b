#pragma once

// The library's process-wide names: loggers, text domain, the folders and
// files of a session, the logged items' tables and the data folders. Built
// at load, never changed.

namespace log4cplus {
class Logger;
}
namespace win {
struct HINSTANCE__;
}

// "Conductor", the library's logger; the one constant other libraries use.
extern log4cplus::Logger g_conductorLogger;
// "HistoryUse", the usage history.
extern log4cplus::Logger g_historyUseLogger;

extern const char* const g_textDomain;

// Session folders and files.
extern const char* const g_sessionDirPrefix;
extern const char* const g_lastDateFileName;
extern const char* const g_warmDataFileName;
extern const char* const g_styliiDirName;
extern const char* const g_surveySensorDirName;
extern const char* const g_configDirName;
extern const char* const g_logFilePrefix;
extern const char* const g_logFileExt;
extern const char* const g_sensorBaseFilePrefix;
extern const char* const g_cam0BaseFileExt;
extern const char* const g_cam1BaseFileExt;
extern const char* const g_sensorCfgFileExt;
extern const char* const g_cfgFilePrefix;
extern const char* const g_cfgFileExt;
extern const char* const g_tipDBFilePrefix;
extern const char* const g_tipDBFileExt;
extern const char* const g_imageDirPrefix;
extern const char* const g_cameraDirPrefix;

// Logged items: items 0 to 2 at index item, items 3 to 5 at
// sub-item + 2 * item - 3; item 6 has no entry.
constexpr int kItemLogCount = 9;
extern const char* const g_itemLoggerNames[kItemLogCount];
extern const char* const g_itemLogFileNames[kItemLogCount];
// By item number; empty for the items without a folder.
constexpr int kItemCount = 7;
extern const char* const g_itemDirNames[kItemCount];

// Data folders of the server settings.
extern const char* const g_dataSensorDirName;
extern const char* const g_scaleBarDirName;
extern const char* const g_scaleBarFileExt;
extern const char* const g_trajectoryDirName;
extern const char* const g_sbTrajectoryFileExt;
extern const char* const g_tvTrajectoryFileExt;

// The loaded library's own module handle ("Conductor.dll"), taken on first use.
win::HINSTANCE__* conductorModule();
