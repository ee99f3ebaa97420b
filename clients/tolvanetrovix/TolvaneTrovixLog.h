#pragma once

#include <string>

// The plug-in's logging, set up once at its load: a rolling log file beside
// the plug-in file, per-logger levels read from a file beside it, and a colour
// console when a marker file is there (or when the plug-in file is unknown).
namespace tvp {

// Files beside the plug-in whose full path is `modulePath` (empty: unknown).
struct LogFiles {
    std::string directory;  // empty: no file is used
    std::string logFile;    // TolvaneTrovix.log
    std::string levelsFile; // LogRights.txt
    std::string marker;     // .useconsole
    bool console = true;
};
LogFiles logFilesBeside(const std::string& modulePath);

// The process attach's logging: the console, the log file on "TVP", the
// levels of the root logger, "TVP" and "MeasureLink", the attach line, then
// the levels file.
void setUpLogging(const LogFiles& files);

// Reads "logger level" lines until a line does not give two words (or a word
// longer than 255 characters); each logger's level is set. An unknown level
// word keeps the previous line's level (WARN for the first). A missing file
// sets nothing.
void readLevels(const std::string& path);

// The level of a level word; `previous` for an unknown one.
int levelOfWord(const std::string& word, int previous);

}  // namespace tvp
