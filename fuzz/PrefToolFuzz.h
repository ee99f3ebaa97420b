#pragma once

// The settings tool run in the process, as `PrefTool <words>` would run it,
// shared by its two targets. The run happens in a folder of the process's
// own, which is its working folder for the run and is emptied after it:
// words with a '/' are not run, so every file the tool reads or writes is a
// plain name in that folder. The console texts go nowhere.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLogging.h"
#include "tools/preftool/MainFlow.h"
#include "tools/preftool/PrefToolLogger.h"

namespace preftoolfuzz {

using fuzzinput::check;

inline const fuzzinput::Folder& folder()
{
    static const fuzzinput::Folder f("preftool");
    return f;
}

// Standard output to /dev/null and standard error's stream to nothing while
// the tool runs; both back afterwards (the fuzzer reports on them).
class Quiet {
public:
    Quiet()
    {
        std::fflush(stdout);
        _out = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
        _err = std::cerr.rdbuf(_discard.rdbuf());
    }
    ~Quiet()
    {
        std::fflush(stdout);
        ::dup2(_out, 1);
        ::close(_out);
        std::cerr.rdbuf(_err);
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    int _out = -1;
    std::ostringstream _discard;
    std::streambuf* _err = nullptr;
};

// The tool's exit code for `words`, run in the folder; -2 when not run.
inline int run(const std::vector<std::string>& words)
{
    static const bool ready = [] {
        fuzzlog::discardLogging();
        preftool::createLoggers();
        return true;
    }();
    (void)ready;
    for (const std::string& w : words)
        if (w.find('/') != std::string::npos) return -2;
    std::error_code ec;
    const std::filesystem::path back = std::filesystem::current_path(ec);
    if (ec) return -2;
    std::filesystem::current_path(folder().path());
    int code;
    {
        Quiet quiet;
        code = preftool::WinMain(words);
    }
    std::filesystem::current_path(back);
    check(code == 0 || code == -1);
    return code;
}

// The folder emptied for the next input.
inline void clear()
{
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder().path(), ec))
        std::filesystem::remove_all(e.path(), ec);
}

inline void writeFile(const std::string& leaf, const uint8_t* data, std::size_t size)
{
    fuzzinput::writeBytes(folder().file(leaf), data, size);
}

inline std::string readFile(const std::string& leaf)
{
    return fuzzinput::readBytes(folder().file(leaf));
}

inline bool exists(const std::string& leaf)
{
    std::error_code ec;
    return std::filesystem::exists(folder().file(leaf), ec);
}

}  // namespace preftoolfuzz
