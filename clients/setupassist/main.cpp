// Install handler: SetupAssist <pattern> <32-bit source> <64-bit source>.
#include <log4cplus/consoleappender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include "clients/setupassist/SetupAssist.h"
#include "platform/mishap/Utf8Text.h"

int main(int argc, char** argv)
{
    log4cplus::Initializer initializer;
    // Errors only, to standard error: the program has no window.
    log4cplus::SharedAppenderPtr appender(new log4cplus::ConsoleAppender(true));
    appender->setLayout(mishap::utf8Layout());
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    root.addAppender(appender);
    root.setLogLevel(log4cplus::ERROR_LOG_LEVEL);
    const std::string tail = setupassist::joinArguments(argc - 1, argv + 1);
    return setupassist::runSetup(setupassist::parseCommandTail(tail));
}
