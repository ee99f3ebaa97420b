/*
 * Defines the program-wide constants and the logger during static initialisation, in the order
 * written here. Static initialisers in another source file must not read the strings, since the
 * order between files is not fixed.
 */
#include "ui/app/KorvoGlobals.h"

#include "platform/win/Module.h"
#include "platform/win/Window.h"

// In this order, before the application object.
const std::string g_sViewerName = "KorvoViewer";
const std::string g_sServerAppPathKey = "ServerAppPath";
const std::string g_sDataPathKey = "Data path";
const std::string g_sNotInitialized = "not initialized";
// Windows gives the same number to each caller that registers this string, but only at run time,
// so it cannot be a case label.
const win::UINT g_uInterfaceEndMsg = win::RegisterWindowMessage("WENDRIX_INTERFACE_END");
const std::string g_sUserSettingsFile = "userOSP.cfg";
const std::string g_sConfigSettingsFile = "configOSP.cfg";
const win::HINSTANCE g_hInstance = win::GetModuleHandle("Korvo.exe");
const std::string g_sLogFileName = "loggerKorvo.txt";
const std::string g_sDefaultAccessCodeKey = "Default access code";
const char* const g_sInstanceMutexName = "OmbrelServerPanelMutex";

log4cplus::Logger g_logger = log4cplus::Logger::getInstance("Trovix");
