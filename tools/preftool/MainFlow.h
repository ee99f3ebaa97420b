#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/preftool/ToolOptions.h"

class Settings;

namespace preftool {

// The process entry: runs the tool on the argument words (without the
// program name) and, for a failed run, writes the failure notice with the
// command line to standard error unless "--silent" occurs in it. Returns the
// exit code, 0 or -1.
int WinMain(const std::vector<std::string>& words);
// The main flow: parse, answer --version or --help, or run the processor of
// the setting name. 0 or -1.
int runConfig(const std::vector<std::string>& words);

// The command line: the words joined by single blanks.
std::string commandLineOf(const std::vector<std::string>& words);

// Console texts: errors in bright red (12), others in grey (7).
void printError(const std::string& text);
void printText(const std::string& text);
// "Usage: ", the group as the option library formats it, a line break.
void printUsage(const po::options_description& group);

bool checkMainOptions(const po::variables_map& vm);
// Output file (Outfile, else Infile) and its type code (Outtype, else Intype).
bool getOutputFile(const po::variables_map& vm, std::string& outputFile, int& outputType);
bool checkSettingName(const po::variables_map& vm);

// Type code of a type text: "bin" 0, "xml" 1, "txt" 2; -1 for any other.
int typeCode(const std::string& type);

// One settings object from a file (the class stored in it), or null after
// printing why.
std::unique_ptr<Settings> loadSettings(const std::string& path, int type);
// Writes one settings object; the file is replaced only once it is complete.
bool saveSettings(const Settings& settings, const std::string& path, int type);

}  // namespace preftool
