#pragma once

#include <log4cplus/logger.h>

#include <string>

#include "platform/win/WinTypes.h"

// The program-wide names, built by static initialisation in this order.
extern const std::string g_sViewerName;         // "KorvoViewer": product and text domain
extern const std::string g_sServerAppPathKey;   // "ServerAppPath"
extern const std::string g_sDataPathKey;        // "Data path"
extern const std::string g_sNotInitialized;     // "not initialized": no server program to start
extern const win::UINT g_uInterfaceEndMsg;      // "WENDRIX_INTERFACE_END"
extern const std::string g_sUserSettingsFile;   // "userOSP.cfg"
extern const std::string g_sConfigSettingsFile; // "configOSP.cfg"
extern const win::HINSTANCE g_hInstance;        // the program's module
extern const std::string g_sLogFileName;        // "loggerKorvo.txt"
// Beside the names of the data path and the log: the registry value of the
// default access code of user levels 1 to 4 (stored coded form).
extern const std::string g_sDefaultAccessCodeKey;  // "Default access code"
// The name of the single-instance guard.
extern const char* const g_sInstanceMutexName;  // "OmbrelServerPanelMutex"

// The program's logger "Trovix".
extern log4cplus::Logger g_logger;
