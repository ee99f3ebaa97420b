// The plug-in's logging: the levels file, the colour console appender (on a
// pseudo-terminal and on a pipe) and the set-up at load in a host process.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <sstream>

#include "clients/tolvanetrovix/ColorConsoleAppender.h"
#include "clients/tolvanetrovix/TolvaneTrovixLog.h"
#include "testing/ChildProcess.h"
#include "testing/TestSupport.h"

namespace {

// An appender on what standard error is while it is made.
struct AppenderOn {
    explicit AppenderOn(int fd)
    {
        const int saved = ::dup(2);
        ::dup2(fd, 2);
        appender = std::make_unique<log4cplus::ColorConsoleAppender>();
        ::dup2(saved, 2);
        ::close(saved);
        appender->setLayout(std::make_unique<log4cplus::PatternLayout>("%m"));
        auto handler = std::make_unique<Errors>();
        errors = handler.get();
        appender->setErrorHandler(std::move(handler));
    }
    struct Errors final : log4cplus::ErrorHandler {
        std::vector<std::string> seen;
        void error(const log4cplus::tstring& e) override { seen.push_back(e); }
        void reset() override {}
    };
    void log(int level, const std::string& text)
    {
        appender->doAppend(log4cplus::spi::InternalLoggingEvent("Test", level, text, __FILE__, __LINE__));
    }
    std::unique_ptr<log4cplus::ColorConsoleAppender> appender;
    Errors* errors = nullptr;
};

std::string readAvailable(int fd)
{
    std::string text;
    char buffer[4096];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 200) > 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace

TEST(PluginLog, LevelsFileSetsEachLoggerAndAnUnknownWordKeepsThePreviousLevel)
{
    testsupport::TempDir dir("tvp-levels");
    const struct {
        const char* text;
        const char* logger;
        int level;
    } cases[] = {
        {"LvOneA ERROR\nLvOneB NOSUCH\n", "LvOneB", 40000},
        {"LvTwoA NOSUCH\n", "LvTwoA", 30000},
        {"LvThreeA TRACE\nLvThreeB\nLvThreeC INFO\n", "LvThreeC", log4cplus::NOT_SET_LOG_LEVEL},
        {"LvFourA OFF\n", "LvFourA", 60000},
    };
    // Other tests of the process set the level of every logger there is:
    // these start unset, and the test leaves the levels as it found them.
    testsupport::SavedHierarchy saved;
    for (const char* name : {"LvOneA", "LvOneB", "LvTwoA", "LvThreeA", "LvThreeB", "LvThreeC", "LvFourA", "LvFiveA"})
        log4cplus::Logger::getInstance(name).setLogLevel(log4cplus::NOT_SET_LOG_LEVEL);
    for (const auto& c : cases) {
        { std::ofstream(dir / "LogRights.txt") << c.text; }
        tvp::readLevels(dir / "LogRights.txt");
        EXPECT_EQ(c.level, log4cplus::Logger::getInstance(c.logger).getLogLevel()) << c.text;
    }
    // A word longer than 255 characters ends the reading.
    { std::ofstream(dir / "LogRights.txt") << std::string(256, 'n') << " INFO\nLvFiveA INFO\n"; }
    tvp::readLevels(dir / "LogRights.txt");
    EXPECT_EQ(log4cplus::NOT_SET_LOG_LEVEL, log4cplus::Logger::getInstance("LvFiveA").getLogLevel());
    tvp::readLevels(dir / "missing.txt");
    EXPECT_EQ(30000, tvp::levelOfWord("bogus", 30000));
    EXPECT_EQ(10000, tvp::levelOfWord("DEBUG", 30000));
}

TEST(PluginLog, ConsoleLinesOnATerminalGoInTheColourOfTheirLevel)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(0, ::grantpt(master));
    ASSERT_EQ(0, ::unlockpt(master));
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    {
        AppenderOn on(slave);
        on.log(log4cplus::WARN_LOG_LEVEL, "warned");
        on.log(log4cplus::FATAL_LOG_LEVEL, "fatal");
        on.log(log4cplus::NOT_SET_LOG_LEVEL, "never");
        EXPECT_TRUE(on.errors->seen.empty());
    }
    const std::string out = readAvailable(master);
    EXPECT_NE(std::string::npos, out.find("\033[1;33mwarned\033[0m")) << out;
    EXPECT_NE(std::string::npos, out.find("\033[0;30;101mfatal\033[0m")) << out;
    EXPECT_EQ(std::string::npos, out.find("never"));
    ::close(slave);
    ::close(master);
}

TEST(PluginLog, OffATerminalTheColourStepFailsOnceAndLongTextsGoInPieces)
{
    int fds[2];
    ASSERT_EQ(0, ::pipe(fds));
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::vector<std::size_t> pieces;
    log4cplus::ColorConsoleAppender::setPieceObserverForTesting([&](std::size_t n) { pieces.push_back(n); });
    std::string out;
    {
        AppenderOn on(fds[1]);
        std::thread reader([&] {
            pollfd p{fds[0], POLLIN, 0};
            char buffer[65536];
            while (::poll(&p, 1, 2000) > 0) {
                const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
                if (n <= 0) break;
                out.append(buffer, static_cast<std::size_t>(n));
                if (out.size() >= 70005) break;
            }
        });
        on.log(log4cplus::INFO_LOG_LEVEL, std::string(70000, 'x'));
        on.log(log4cplus::ERROR_LOG_LEVEL, "plain");
        reader.join();
        ASSERT_GE(on.errors->seen.size(), 1u);
        EXPECT_EQ(0u, on.errors->seen[0].find("cannot get system console info : "
                                              "GetConsoleScreenBufferInfo() failed, Win32 error = "));
    }
    log4cplus::ColorConsoleAppender::setPieceObserverForTesting(nullptr);
    EXPECT_EQ((std::vector<std::size_t>{32768, 32768, 4464, 5}), pieces);
    EXPECT_EQ(std::string(70000, 'x') + "plain", out);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(PluginLog, LoadingTheLibraryLogsBesideItAndTheMarkerAddsTheConsole)
{
    namespace fs = boost::filesystem;
    testsupport::TempDir dir("tvp-load");
    const std::string library = dir / "libTolvaneTrovix.so";
    fs::copy_file(TOLVANETROVIX_LIBRARY, library);
    { std::ofstream(dir / ".useconsole"); }
    testsupport::ChildProcess host({TOLVANE_HOST_PROGRAM, "--load", library}, {}, true);
    ASSERT_TRUE(host.started());
    EXPECT_EQ(0, host.waitExit());
    const std::string console = host.errors();
    std::stringstream file;
    file << std::ifstream(dir / "TolvaneTrovix.log").rdbuf();
    const std::string log = file.str();
    EXPECT_NE(std::string::npos, log.find("] TolvaneTrovix dll attached")) << log;
    EXPECT_NE(std::string::npos, log.find("] line at TRACE")) << log;
    EXPECT_NE(std::string::npos, log.find("] TolvaneTrovix dll detached")) << log;
    EXPECT_EQ(std::string::npos, log.find("other line")) << log;  // "TVP" only
    for (const char* line : {"TolvaneTrovix dll attached", "line at TRACE", "line at FATAL", "other line at INFO"})
        EXPECT_NE(std::string::npos, console.find(line)) << line << "\n" << console.substr(0, 2000);
    // Not a terminal: the colour step is reported once, the text goes out plain.
    EXPECT_NE(std::string::npos, console.find("GetConsoleScreenBufferInfo() failed"));
    EXPECT_EQ(console.find("GetConsoleScreenBufferInfo"), console.rfind("GetConsoleScreenBufferInfo"));
}
