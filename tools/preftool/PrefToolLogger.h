#pragma once

namespace log4cplus {
class Logger;
}

namespace preftool {

// The tool's version text, shown by --version.
extern const char* const kPrefToolVersion;

// Creates every logger of the tool; called once at start-up.
void createLoggers();
// "Local": the main flow and the processors of single settings objects.
log4cplus::Logger& localLogger();
// "Common": the presence rules and the choice of the output.
log4cplus::Logger& commonLogger();

}  // namespace preftool
