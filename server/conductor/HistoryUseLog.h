#pragma once

#include <cstddef>
#include <string>

// The usage history "historyUse.csv" of the survey root: one line per start,
// stop, calibration result and low-battery warning, across runs.
class HistoryUseLog {
public:
    // Created on first use, destroyed at exit; after that, "Dead Reference
    // Detected" (std::logic_error).
    static HistoryUseLog& getInstance();

    HistoryUseLog() = default;
    HistoryUseLog& operator=(const HistoryUseLog&) { return *this; }

    // Appends to folder + "/historyUse.csv" (rolling at 10 MiB, one backup).
    bool StartLog(const std::string& folder);
    // Closes the file and shuts the logging library down: nothing is logged
    // after it.
    void StopLog();
    void Info(std::string entry);
};

namespace conductor {

// The server's start and stop entries: "Brevd" and the event (";Start;",
// ";Stop;") each left-aligned in 15 characters, then the version.
std::string useHistoryEntry(const std::string& event, const std::string& version = "");

// A field of a history line: text left-aligned, blank-padded to width.
std::string historyField(const std::string& text, std::size_t width);

}  // namespace conductor
