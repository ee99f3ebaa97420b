#include "tools/preftool/PrefToolLogger.h"

#include <log4cplus/logger.h>

namespace preftool {

const char* const kPrefToolVersion = "2.1";

void createLoggers()
{
    for (const char* name :
         {"Common", "PrefTool", "SettingInterfaceCfg", "SIAllSettings", "SIFonctionnality",
          "SIImagePreview", "SITargetsTracking", "Local", "SIHdwSettings", "SICommonSettings"})
        log4cplus::Logger::getInstance(name);
}

log4cplus::Logger& localLogger()
{
    static log4cplus::Logger logger = log4cplus::Logger::getInstance("Local");
    return logger;
}

log4cplus::Logger& commonLogger()
{
    static log4cplus::Logger logger = log4cplus::Logger::getInstance("Common");
    return logger;
}

}  // namespace preftool
