#include "tools/wanddialog/WandDialogLog.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_WandDialogLogger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("WandDialog"));
log4cplus::Logger g_ProbeConfigLogger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("WandDialog.ProbeConfig"));
log4cplus::Logger g_DongleConfigLogger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("WandDialog.DongleConfig"));
