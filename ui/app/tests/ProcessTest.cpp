// The program as a process (offscreen), on a store and runtime folder of the
// test's own: a second start refused without touching the first's files,
// the lock going with a killed process, SIGTERM ending the program through
// its ExitInstance, and the console log on standard output.
#include <gtest/gtest.h>

#include <sstream>

#include <signal.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>

#include <unistd.h>

#include "testing/ChildProcess.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/tests/KorvoHarness.h"

namespace {

using korvotest::KorvoHarness;
using korvotest::readFile;
using testsupport::ChildProcess;
using Limit = std::chrono::milliseconds;
namespace fs = boost::filesystem;

// Every file of a folder with its bytes.
std::map<std::string, std::string> snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it)
        if (fs::is_regular_file(it->status())) files[it->path().string()] = readFile(it->path().string());
    return files;
}

// Reads the program's standard output until `text` shows, within 30 s.
bool awaitOutput(ChildProcess& p, const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (p.output(Limit(50)).find(text) != std::string::npos) return true;
        if (!p.running()) return p.output().find(text) != std::string::npos;
    }
    return false;
}

class KorvoProcess : public ::testing::Test {
protected:
    void SetUp() override { h.writeConnection(testsupport::RawSocket::unusedPort()); }
    std::unique_ptr<ChildProcess> launch()
    {
        return std::make_unique<ChildProcess>(std::vector<std::string>{KORVO_PROGRAM}, h.env(), true);
    }
    KorvoHarness h;
};

TEST_F(KorvoProcess, ASecondStartIsRefusedAndLeavesTheFirstsFilesAlone)
{
    auto first = launch();
    ASSERT_TRUE(awaitOutput(*first, "connecting to the server")) << first->output() << first->errors();
    const auto registry = snapshot(h.registryFolder());
    const std::string log = readFile(h.logFile());
    ASSERT_NE(log.find("Korvo 1.1 starts"), std::string::npos);

    auto second = launch();
    EXPECT_EQ(second->waitExit(Limit(10000)), 0);
    TxtData& texts = TxtData::getInstance();
    texts.setRoot(h.root());
    texts.setLanguage("EN");
    EXPECT_NE(second->errors().find(texts.getDomainText("KorvoViewer", 58)), std::string::npos)
        << second->errors();
    EXPECT_EQ(snapshot(h.registryFolder()), registry);
    const std::string after = readFile(h.logFile());
    EXPECT_EQ(after.compare(0, log.size(), log), 0) << "the first's log was rewritten";

    // Killed, the first lets the lock go with its process.
    ::kill(first->pid(), SIGKILL);
    EXPECT_EQ(first->waitExit(Limit(10000)), -2000);
    auto third = launch();
    EXPECT_TRUE(awaitOutput(*third, "connecting to the server")) << third->output() << third->errors();
    third->terminate();
    EXPECT_EQ(third->waitExit(Limit(10000)), 0);
}

// The CPU time (user and system, in clock ticks) the process used so far.
long cpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int k = 3; fields >> field && k <= 15; ++k)
        if (k >= 14) ticks += std::stol(field);
    return ticks;
}

// Without a server and without one to start, the program waits between its
// attempts: under 5 % of a core, under 10 kB of log (file and console) a
// minute, here over 12 s once its attempts are 5 s apart.
TEST_F(KorvoProcess, WithoutAServerTheProgramWaitsQuietly)
{
    h.setValue("ServerAppPath", g_sNotInitialized);
    auto p = launch();
    ASSERT_TRUE(awaitOutput(*p, "the server cannot be reached")) << p->output() << p->errors();
    // 0.5 + 1 + 2 + 4 s: the waits reach 5 s.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(7500);
    while (std::chrono::steady_clock::now() < settle && p->running()) p->output(Limit(100));
    const long ticks = cpuTicks(p->pid());
    const std::size_t log = readFile(h.logFile()).size(), console = p->output().size() + p->errors().size();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(12) && p->running()) p->output(Limit(100));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(p->running()) << p->output();
    const double share = double(cpuTicks(p->pid()) - ticks) / double(::sysconf(_SC_CLK_TCK)) / seconds;
    const double logPerMinute = double(readFile(h.logFile()).size() - log) * 60.0 / seconds;
    const double consolePerMinute = double(p->output().size() + p->errors().size() - console) * 60.0 / seconds;
    EXPECT_LT(share, 0.05);
    EXPECT_LT(logPerMinute, 10000.0);
    EXPECT_LT(consolePerMinute, 10000.0);
    const std::string text = readFile(h.logFile());
    std::size_t unreachable = 0;
    for (std::size_t at = text.find("the server cannot be reached"); at != std::string::npos;
         at = text.find("the server cannot be reached", at + 1))
        ++unreachable;
    EXPECT_EQ(unreachable, 1u);
    // A quit between two attempts (the last one refused) logs no error.
    const std::size_t logged = text.size();
    p->terminate();
    EXPECT_EQ(p->waitExit(Limit(10000)), 0) << p->errors() << p->output().substr(p->output().size() > 3000 ? p->output().size() - 3000 : 0);
    std::istringstream quit(readFile(h.logFile()).substr(logged));
    for (std::string line; std::getline(quit, line);) EXPECT_EQ(line.find(" ERROR "), std::string::npos) << line;
}

// The console shows every line of the log unless the level file beside the
// log gives the console appender a threshold; the file keeps every line.
TEST_F(KorvoProcess, TheLevelFileKeepsTheConsoleAtWarningsAndTheFileWhole)
{
    h.setValue("ServerAppPath", g_sNotInitialized);
    for (const bool levelFile : {false, true}) {
        SCOPED_TRACE(levelFile ? "with the level file" : "without");
        const std::string file = h.root() + "/Log/loggerKorvo.properties";
        if (levelFile) std::ofstream(file) << "# make gui\nlog4cplus.appender.OmbrelViewerConsoleAppender.Threshold=WARN\n";
        auto p = launch();
        ASSERT_TRUE(awaitOutput(*p, "the server cannot be reached")) << p->output() << p->errors();
        p->terminate();
        EXPECT_EQ(p->waitExit(Limit(10000)), 0);
        EXPECT_EQ(p->output().find("TRACE - ") != std::string::npos, !levelFile) << p->output();
        EXPECT_EQ(p->output().find("INFO - Korvo 1.1 starts") != std::string::npos, !levelFile);
        const std::string log = readFile(h.logFile());
        EXPECT_NE(log.find(" TRACE Trovix "), std::string::npos);
        EXPECT_NE(log.find("Korvo 1.1 starts"), std::string::npos);
    }
}

TEST_F(KorvoProcess, SigtermEndsTheProgramThroughItsExitInstance)
{
    auto p = launch();
    ASSERT_TRUE(awaitOutput(*p, "connecting to the server")) << p->output() << p->errors();
    // The console appender writes to standard output, not standard error.
    EXPECT_NE(p->output().find("INFO - Korvo 1.1 starts"), std::string::npos);
    EXPECT_EQ(p->errors().find("Korvo 1.1 starts"), std::string::npos);
    p->terminate();
    EXPECT_EQ(p->waitExit(Limit(10000)), 0);
    // The last line of the run; only the destructors' traces of the objects
    // the program lets go at its end come after it.
    const std::string log = readFile(h.logFile());
    const std::size_t end = log.find("Korvo ends (ExitInstance)");
    ASSERT_NE(end, std::string::npos) << log;
    std::istringstream after(log.substr(log.find('\n', end) + 1));
    for (std::string line; std::getline(after, line);)
        if (!line.empty() && line != "\r") {
            EXPECT_TRUE(line.find(" TRACE Trovix <> - ") != std::string::npos && line.find("::~") != std::string::npos)
                << line;
        }
}

}  // namespace
