#pragma once

// Runs the built PrefTool as a child process in a temporary folder and reads
// back the settings files it writes.

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "settings/Settings.h"
#include "testing/ChildProcess.h"
#include "testing/FileFaults.h"
#include "testing/TestSupport.h"

namespace preftooltest {

struct Result {
    int code = -1;
    std::string out;  // standard output: the console
    std::string err;  // standard error: the failure notice
};

inline Result runTool(const testsupport::TempDir&, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{PREFTOOL_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    Result r;
    testsupport::ChildProcess child(argv, {}, true);
    if (!child.started()) return r;
    r.code = child.waitExit();
    r.out = child.output();
    r.err = child.errors();
    return r;
}

inline ArchiveType archiveOf(const std::string& type)
{
    return type == "bin" ? BINARY_ARCHIVE : type == "xml" ? XML_ARCHIVE : TEXT_ARCHIVE;
}

// The one settings object of a file, read with the settings model's load.
inline std::unique_ptr<Settings> readSettings(const std::string& path, const std::string& type)
{
    std::ifstream is(path, std::ios::binary);
    Settings* s = nullptr;
    load(is, archiveOf(type), s);
    return std::unique_ptr<Settings>(s);
}

inline void writeSettings(const std::string& path, const std::string& type, const Settings& s)
{
    std::ofstream os(path, std::ios::binary);
    save(os, archiveOf(type), &s);
}

// Whether `s` is a T equal to `expected`.
template <class T>
::testing::AssertionResult equalSettings(const Settings* s, const T& expected)
{
    const T* t = dynamic_cast<const T*>(s);
    if (!t) return ::testing::AssertionFailure() << "not of the expected class";
    if (*t != expected)
        return ::testing::AssertionFailure()
               << "differs: " << t->toString() << " / expected " << expected.toString();
    return ::testing::AssertionSuccess();
}

}  // namespace preftooltest

namespace preftooltest {

// The command line that the failure notice repeats.
inline std::string joinForNotice(const std::vector<std::string>& args)
{
    std::string line;
    for (const auto& a : args) line += (line.empty() ? "" : " ") + a;
    return line;
}

}  // namespace preftooltest
