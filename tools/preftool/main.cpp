// PrefTool: converts and edits settings files from the command line.
// Options: see `PrefTool --help`; a refused line prints them all.
#include <log4cplus/helpers/loglog.h>
#include <log4cplus/initializer.h>

#include <string>
#include <vector>

#include "tools/preftool/MainFlow.h"
#include "tools/preftool/PrefToolLogger.h"

int main(int argc, char** argv)
{
    log4cplus::Initializer initializer;
    // No appender: the console shows the tool's own texts only.
    log4cplus::helpers::LogLog::getLogLog()->setQuietMode(true);
    preftool::createLoggers();
    const std::vector<std::string> words(argv + 1, argv + argc);
    return preftool::WinMain(words);
}
