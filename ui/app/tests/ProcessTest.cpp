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

#include "bodies/stiffset/Stiffset.h"
#include "comm/doortalk/RBEditForUDoorCoder.h"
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

namespace {

// The resident memory of a process, in kB (-1 when it cannot be read).
long residentKb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

// The 3D windows (the guided stereo calibration's three views, the tip
// calibration's orientation view, the reflector window and the rigid-body
// learning window), each opened and closed forty times by the server's
// events: the first rounds take the memory of the 3D drawing, which the
// process's GL driver keeps for its life (its code generator, threads and
// compiled shaders); the later rounds take no more.
TEST_F(KorvoProcess, OpeningAndClosingThe3DWindowsAgainAndAgainTakesNoMoreMemory)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer keeps freed memory for its checks";
#endif
    testsupport::LoopbackServer server{{2, 8, 31}};
    server.coder->setHandler([&server](const oadi::StPacket& p, unsigned int sockId) {
        const testsupport::PacketValue v = testsupport::valueOf(p);
        if (v.id == 8 && v.args.size() >= 2) server.server->markIdentified(sockId, v.args[0], v.args[1]);
    });
    h.writeConnection(server.port);
    auto p = launch();
    ASSERT_TRUE(p->started());
    ASSERT_TRUE(win::pumpMessagesUntil(
        [&] {
            p->output(Limit(0));
            for (const testsupport::PacketValue& v : server.coder->packets())
                if (v == testsupport::PacketValue{2, {"7"}}) return true;
            return false;
        },
        std::chrono::seconds(30)))
        << p->output();
    const auto send = [&](int id, std::initializer_list<std::string> args) {
        server.server->sendPacket(testsupport::makePacket(id, args), -1);
    };
    korvotest::ServerSideCoder<oisa::RBEditForUDoorCoder> edit;
    Rb::Stiffset body("LEARNT");
    for (int k = 1; k <= 4; ++k) body.insertTarget(k, 10.0 * k, 5.0 * k * k, 700.0);
    // Every window of the round made, shown and gone: the program says so
    // when the server ends each action.
    const auto requests31 = [&] {
        std::size_t n = 0;
        for (const testsupport::PacketValue& v : server.coder->packets()) n += v.id == 31;
        return n;
    };
    // One round; its end is known by the program's answer to a last stereo
    // calibration's start (it asks for the mode, request 31), which it
    // handles after everything sent before.
    const auto round = [&](int n) {
        send(9, {"1", "0"});
        send(35, {"0"});
        send(41, {"3", "-1000", "-800", "1400", "1000", "800", "2600"});
        send(35, {"7"});
        send(9, {"1", "4"});
        send(9, {"2", "0"});
        send(84, {"0", "true"});
        send(9, {"2", "4"});
        send(9, {"6", "0"});
        edit.coder->onSetRB(body);
        server.server->sendPacket(edit.last(), -1);
        send(9, {"6", "4"});
        send(12, {"1"});
        send(9, {"7", "0"});
        send(9, {"7", "4"});
        send(12, {"0"});
        send(9, {"1", "0"});
        send(35, {"0"});
        send(9, {"1", "4"});
        const std::size_t wanted = 2 * static_cast<std::size_t>(n);
        return win::pumpMessagesUntil(
            [&] {
                p->output(Limit(0));
                return requests31() >= wanted;
            },
            std::chrono::seconds(60));
    };
    const long before = residentKb(p->pid());
    ASSERT_TRUE(round(1)) << p->errors();
    const long first = residentKb(p->pid());
    // The next rounds still fill the driver's pools, in steps of a few MB
    // (the shaders of the new contexts are compiled into code memory it
    // keeps); by the twentieth the memory stands, and stays.
    long settled = 0, most = 0;
    for (int n = 2; n <= 40; ++n) {
        ASSERT_TRUE(round(n)) << "round " << n;
        if (n == 20) settled = residentKb(p->pid());
        if (n > 20) most = std::max(most, residentKb(p->pid()));
    }
    std::cout << "resident memory: " << before / 1024 << " MB at the start, " << first / 1024
              << " MB after the first round, " << settled / 1024 << " MB after the twentieth, at most " << most / 1024
              << " MB up to the fortieth\n";
    EXPECT_LE(settled, first + 64 * 1024);
    EXPECT_LE(most, settled + 8 * 1024) << "a leak of 0.3 MB a round would show";
    // Each window was made every round (the program's log keeps every line).
    const std::string log = readFile(h.logFile());
    for (const char* made : {"CalibTxGuide3DView: no mesh", "CalibTipWnd::setViewMode (guided = 1)",
                             "OspRBEditToUCB::onSetRB end", "startAction 7"})
        EXPECT_GE(occurrences(log, made), 40u) << made << ": " << occurrences(log, made);
    p->terminate();
    EXPECT_EQ(p->waitExit(Limit(10000)), 0);
}
