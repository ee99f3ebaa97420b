// The server program as a process: a second instance, a refused command
// line, and a client that speaks the wire protocol over loopback with its
// own framing (no code of the transport or the service protocol).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <boost/filesystem.hpp>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/camsim/scenario/Scenario.h"
#include "server/brevd/tests/BrevdTestSupport.h"
#include "testing/simdefault/SimDefaultFiles.h"
#include "testing/simdefault/SimServerTree.h"
#include "testing/ChildProcess.h"
#include "testing/SocketTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/WirePackets.h"

extern char** environ;

namespace brevdprocesstest {

using brevdtest::RuntimeDir;
using brevdtest::ServerTree;
using testsupport::RawSocket;
using Limit = std::chrono::milliseconds;
namespace fs = boost::filesystem;

// A started Brevd with its standard error (and its standard output, when
// asked) read through a pipe.
class ServerProcess {
public:
    // `extraEnv` entries ("NAME=value") are added to the environment.
    ServerProcess(const std::vector<std::string>& args, const ServerTree& tree,
                  const std::vector<std::string>& extraEnv = {}, bool outputToPipe = false)
    {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
        _err = pipeFds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
        if (outputToPipe)
            posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("XDG_DATA_HOME=", 0) == 0 || v.rfind("QT_QPA_PLATFORM=", 0) == 0 ||
                v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
                v.rfind("TRACKER_CAMSIM_SCENARIO=", 0) == 0 ||
                v.rfind("TRACKER_OPERATOR_SCRIPT=", 0) == 0)
                continue;
            env.push_back(v);
        }
        env.push_back("XDG_DATA_HOME=" + tree.data.path.string());
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<std::string> argv = {BREVD_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv, cenv;
        for (auto& a : argv) cargv.push_back(&a[0]);
        cargv.push_back(nullptr);
        for (auto& e : env) cenv.push_back(&e[0]);
        cenv.push_back(nullptr);
        if (posix_spawn(&_pid, BREVD_PROGRAM, &actions, nullptr, cargv.data(), cenv.data()) != 0)
            _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        if (_pid > 0) _pidFd = static_cast<int>(::syscall(SYS_pidfd_open, _pid, 0));
    }
    ~ServerProcess()
    {
        if (_pid > 0 && !_ended) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        if (_pidFd >= 0) ::close(_pidFd);
        if (_err >= 0) ::close(_err);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool started() const { return _pid > 0 && _pidFd >= 0; }

    // The exit code once the process ended within the limit; -1000 when it
    // did not, -2000 when it was killed by a signal.
    int waitExit(Limit limit = Limit(30000))
    {
        if (_ended) return _code;
        pollfd p{_pidFd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(limit.count())) != 1) return -1000;
        int status = 0;
        ::waitpid(_pid, &status, 0);
        _ended = true;
        _code = WIFEXITED(status) ? WEXITSTATUS(status) : -2000;
        _signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        if (_code == 86) testsupport::noteSanitizerExit(BREVD_PROGRAM, _pid, _code, errors(Limit(1000)));
        return _code;
    }
    bool running() { return waitExit(Limit(0)) == -1000; }
    void signal(int sig) const
    {
        if (_pid > 0 && !_ended) ::kill(_pid, sig);
    }
    // The signal that ended the process, 0 when none did.
    int endingSignal() const { return _signal; }

    // Standard error until the pipe closes or the limit passes.
    std::string errors(Limit limit = Limit(30000))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char buffer[4096];
        for (;;) {
            const auto left = std::chrono::duration_cast<Limit>(deadline -
                                                                std::chrono::steady_clock::now());
            pollfd p{_err, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
            const ssize_t n = ::read(_err, buffer, sizeof buffer);
            if (n <= 0) break;
            _stderr.append(buffer, static_cast<std::size_t>(n));
        }
        return _stderr;
    }

    // The pipe's capacity set to `bytes` (read empty first); false when refused.
    bool shrinkPipe(int bytes)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            errors(Limit(1));
            if (::fcntl(_err, F_SETPIPE_SZ, bytes) >= 0) return true;
            if (errno != EBUSY) return false;
        }
        return false;
    }
    // Bytes written into the pipe and not read yet.
    int unreadBytes() const
    {
        int n = -1;
        return ::ioctl(_err, FIONREAD, &n) == 0 ? n : -1;
    }

private:
    pid_t _pid = -1;
    int _pidFd = -1;
    int _err = -1;
    bool _ended = false;
    int _code = 0;
    int _signal = 0;
    std::string _stderr;
};

using testsupport::frame;
using testsupport::Packet;
using testsupport::PacketReader;

unsigned short freePort() { return RawSocket::unusedPort(); }

// Connects once the server listens (it starts listening during its start-up).
RawSocket connectWhenListening(unsigned short port, ServerProcess& server, Limit limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        RawSocket s = RawSocket::connectTo(port);
        if (s.valid() || std::chrono::steady_clock::now() > deadline || !server.running())
            return s;
        // Wait for the server's start-up without sleeping: poll its stderr.
        server.errors(Limit(50));
    }
}

// A refused command line exits 2 after the options' text, --help 0.
TEST(BrevdProcess, RefusedCommandLineExitsTwoWithTheOptions)
{
    struct Case {
        std::vector<std::string> words;
        int code;
        const char* message;  // the parser's, or none
    };
    const Case cases[] = {
        {{"extra-word"}, 2, "unexpected word 'extra-word'"},
        {{"--bogus"}, 2, "unrecognised option '--bogus'"},
        // Words that hold the option library's placeholders, as typed.
        {{"--x%original_token%"}, 2, "unrecognised option '--x%original_token%'"},
        {{"--%canonical_option%", "1"}, 2, "unrecognised option '--%canonical_option%'"},
        {{"-s", "%value%"}, 2, "the argument for option 'Sensor' is invalid"},
        {{"--help"}, 0, nullptr},
    };
    for (const Case& c : cases) {
        RuntimeDir runtime;
        ServerTree tree;
        ServerProcess server(c.words, tree);
        ASSERT_TRUE(server.started()) << c.words[0];
        EXPECT_EQ(server.waitExit(), c.code) << c.words[0];
        const std::string errors = server.errors();
        if (c.message) {
            EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        }
        EXPECT_NE(errors.find("Brevon options"), std::string::npos) << errors;
        EXPECT_TRUE(runtime.lockFree());
    }
}

// A data tree that the settings name but that is gone: the server says which
// and exits 3 before it starts anything, leaving its lock free.
TEST(BrevdProcess, MissingDataRootIsNamedAndExitsThree)
{
    RuntimeDir runtime;
    ServerTree tree;
    const std::string root = tree.root.path.string();
    fs::remove_all(tree.root.path);
    ServerProcess server({}, tree);
    ASSERT_TRUE(server.started());
    EXPECT_EQ(server.waitExit(), 3);
    const std::string errors = server.errors();
    EXPECT_NE(errors.find("Brevd: the data root \"" + root + "\" does not exist"),
              std::string::npos)
        << errors;
    EXPECT_TRUE(runtime.lockFree());
}

// The whole road a client sees: silence before identification, acceptance
// with message 17, measured points, and the end on request 1.
TEST(BrevdProcess, ClientIdentifiesMeasuresAndShutsTheServerDown)
{
    RuntimeDir runtime;
    ServerTree tree;
    tree.storePort(8001);
    const unsigned short port = freePort();
    ServerProcess server({"-p", std::to_string(port), "-h", "SSSSVSS"}, tree);
    ASSERT_TRUE(server.started());
    RawSocket client = connectWhenListening(port, server, Limit(30000));
    ASSERT_TRUE(client.valid()) << server.errors(Limit(100));
    PacketReader reader(client);

    // Requests before identifying get no answer.
    ASSERT_TRUE(client.sendAll(frame(22)));
    ASSERT_TRUE(client.sendAll(frame(2, {"7"})));
    EXPECT_FALSE(reader.anythingWithin(Limit(300)));

    ASSERT_TRUE(client.sendAll(frame(8, {"OSP", "1.1.0"})));
    Packet answer;
    ASSERT_TRUE(reader.next({17}, answer));
    EXPECT_EQ(answer.args, (std::vector<std::string>{"true", "0"}));

    // Second instance while this one runs: refused, this one untouched.
    {
        ServerProcess second({"-p", std::to_string(freePort())}, tree);
        ASSERT_TRUE(second.started());
        EXPECT_EQ(second.waitExit(), 0);
        EXPECT_NE(second.errors().find("Brevd already running !"), std::string::npos);
    }
    EXPECT_TRUE(server.running());
    ASSERT_TRUE(client.sendAll(frame(22)));
    Packet status;
    EXPECT_TRUE(reader.next({23, 24, 25, 26, 27}, status)) << "the first server still answers";

    // The console view opened (its log window subclassed), then the end:
    // the server's window objects and the tables they use go in order.
    ASSERT_TRUE(client.sendAll(frame(7, {"0", "true"})));
    Packet viewing;
    ASSERT_TRUE(reader.next({13}, viewing));
    EXPECT_EQ(viewing.args, (std::vector<std::string>{"true", "false", "false"}));

    ASSERT_TRUE(client.sendAll(frame(1)));
    EXPECT_EQ(server.waitExit(), 1);
    EXPECT_TRUE(client.waitClosed());
    EXPECT_TRUE(runtime.lockFree());
}

// Once the server takes up a shutdown request (its console line), it accepts
// no new connection: a client reconnecting at once is refused instead of
// reaching a server that is going away.
TEST(BrevdProcess, AfterAShutdownRequestNoConnectionIsAccepted)
{
    const std::string kShutdownLine = "WARN - OACtrl::onShutdownServer()";
    RuntimeDir runtime;
    ServerTree tree;
    tree.storePort(8001, true);
    tree.installTips();
    const unsigned short port = freePort();
    // The simulated devices running: their release takes the server a while.
    ServerProcess server({"-p", std::to_string(port), "-h", "SSSSVSS"}, tree,
                         {std::string("TRACKER_CAMSIM_SCENARIO=") + TRACKER_SIM_SCENARIO,
                          std::string("TRACKER_OPERATOR_SCRIPT=") + TRACKER_SIM_DIR +
                              "/operator.txt"},
                         true);
    ASSERT_TRUE(server.started());
    RawSocket client = connectWhenListening(port, server, Limit(30000));
    ASSERT_TRUE(client.valid()) << server.errors(Limit(100));
    PacketReader reader(client);
    ASSERT_TRUE(client.sendAll(frame(8, {"OSP", "1.1.0"})));
    Packet answer;
    ASSERT_TRUE(reader.next({17}, answer));
    // Measuring: the probe's points coming.
    ASSERT_TRUE(client.sendAll(frame(62, {simdefault::kTipName})));
    ASSERT_TRUE(reader.next({56}, answer));
    ASSERT_TRUE(reader.next({36279}, answer, Limit(30000))) << server.errors(Limit(100));

    ASSERT_TRUE(client.sendAll(frame(1)));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server.errors(Limit(10)).find(kShutdownLine) == std::string::npos) {
        ASSERT_TRUE(server.running()) << server.errors(Limit(0));
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << server.errors(Limit(0));
    }
    int attempts = 0, accepted = 0;
    while (server.running() && std::chrono::steady_clock::now() < deadline) {
        ++attempts;
        if (RawSocket::connectTo(port).valid()) ++accepted;
        server.errors(Limit(1));
    }
    EXPECT_EQ(accepted, 0) << "of " << attempts << " connections";
    EXPECT_GT(attempts, 0);
    EXPECT_EQ(server.waitExit(), 1);
    EXPECT_TRUE(client.waitClosed());
}

// A measuring server on the simulation default, its client's points coming.
struct MeasuringServer {
    explicit MeasuringServer(const ServerTree& tree)
        : server({"-p", std::to_string(port), "-h", "SSSSVSS"}, tree,
                 {std::string("TRACKER_CAMSIM_SCENARIO=") + TRACKER_SIM_SCENARIO,
                  std::string("TRACKER_OPERATOR_SCRIPT=") + TRACKER_SIM_DIR + "/operator.txt"},
                 true)
    {
    }
    ::testing::AssertionResult measure()
    {
        if (!server.started()) return ::testing::AssertionFailure() << "not started";
        client = connectWhenListening(port, server, Limit(30000));
        if (!client.valid()) return ::testing::AssertionFailure() << server.errors(Limit(100));
        PacketReader reader(client);
        Packet answer;
        if (!client.sendAll(frame(8, {"OSP", "1.1.0"})) || !reader.next({17}, answer) ||
            !client.sendAll(frame(62, {simdefault::kTipName})) || !reader.next({56}, answer) ||
            !reader.next({36279}, answer, Limit(30000)))
            return ::testing::AssertionFailure() << server.errors(Limit(100));
        return ::testing::AssertionSuccess();
    }
    unsigned short port = freePort();
    ServerProcess server;
    RawSocket client;
};

// The last line of a text file, without its line end; empty when the file
// does not end with one (a line cut short).
std::string lastLine(const fs::path& file)
{
    std::ifstream in(file.string(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty() || text.back() != '\n') return {};
    std::size_t end = text.size() - 1;
    if (end > 0 && text[end - 1] == '\r') --end;
    const std::size_t begin = text.rfind('\n', end - 1);
    return text.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1));
}

// SIGTERM or SIGINT to a measuring server: the ordered stop of a shutdown
// request (its lines on the console and in the session's log, the usage
// history's stop entry, every file ended), and exit code 0.
TEST(BrevdProcess, AStopSignalEndsAMeasuringServerInOrder)
{
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        RuntimeDir runtime;
        ServerTree tree;
        tree.storePort(8001, true);
        tree.installTips();
        MeasuringServer measuring(tree);
        ASSERT_TRUE(measuring.measure());
        measuring.server.signal(sig);
        EXPECT_EQ(measuring.server.waitExit(), 0);
        EXPECT_TRUE(measuring.client.waitClosed());
        EXPECT_TRUE(runtime.lockFree());
        const std::string console = measuring.server.errors(Limit(5000));
        const std::size_t stop = console.find("WARN - stop signal: the server stops");
        ASSERT_NE(stop, std::string::npos) << console;
        EXPECT_NE(console.find("WARN - OACtrl::onShutdownServer()", stop), std::string::npos) << console;

        const fs::path logs = tree.root.path / "log";
        const std::string history = lastLine(logs / "historyUse.csv");
        EXPECT_NE(history.find(";Stop;"), std::string::npos) << history;
        int sessions = 0;
        for (const fs::directory_entry& session : fs::directory_iterator(logs)) {
            if (!fs::is_directory(session.path())) continue;
            for (const fs::directory_entry& file : fs::directory_iterator(session.path())) {
                if (file.path().filename().string().rfind("brevon_", 0) != 0) continue;
                ++sessions;
                std::ifstream in(file.path().string());
                const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                const std::size_t signalled = text.find("stop signal: the server stops");
                ASSERT_NE(signalled, std::string::npos);
                EXPECT_NE(text.find("OACtrl::onShutdownServer()", signalled), std::string::npos);
                EXPECT_NE(lastLine(file.path()), "") << "the session's log ends in the middle of a line";
            }
        }
        EXPECT_EQ(sessions, 1);
    }
}

// A second signal while the server stops on the first ends it at once.
TEST(BrevdProcess, ASecondStopSignalEndsTheServerAtOnce)
{
    RuntimeDir runtime;
    ServerTree tree;
    tree.storePort(8001, true);
    tree.installTips();
    MeasuringServer measuring(tree);
    ASSERT_TRUE(measuring.measure());
    // Two signals of different kinds: both reach the server, one after the
    // other.
    measuring.server.signal(SIGTERM);
    measuring.server.signal(SIGINT);
    EXPECT_EQ(measuring.server.waitExit(), -2000);
    EXPECT_TRUE(measuring.server.endingSignal() == SIGTERM || measuring.server.endingSignal() == SIGINT)
        << measuring.server.endingSignal();
    EXPECT_TRUE(measuring.client.waitClosed());
    EXPECT_TRUE(runtime.lockFree());
}

// The server on the simulation default: the scenario's cameras, the
// sensor's and probe's files dropped by the scripted operator, the probe's
// calibrated tip in the tip database. Once the client identifies and
// activates that tip, the measured points arrive without any other request,
// each on the path of the tip that the scenario scripts.
void measurePointsOnTheScriptedTipPath(const ServerTree& tree)
{
    RuntimeDir runtime;
    // The head is still in its warm-up analysis while the test runs:
    // measuring while warming is allowed.
    tree.storePort(8001, true);
    tree.installTips();
    const unsigned short port = freePort();
    ServerProcess server({"-p", std::to_string(port), "-h", "SSSSVSS"}, tree,
                         {std::string("TRACKER_CAMSIM_SCENARIO=") + TRACKER_SIM_SCENARIO,
                          std::string("TRACKER_OPERATOR_SCRIPT=") + TRACKER_SIM_DIR +
                              "/operator.txt"});
    ASSERT_TRUE(server.started());
    RawSocket client = connectWhenListening(port, server, Limit(30000));
    ASSERT_TRUE(client.valid()) << server.errors(Limit(100));
    PacketReader reader(client);
    ASSERT_TRUE(client.sendAll(frame(8, {"OSP", "1.1.0"})));
    Packet answer;
    ASSERT_TRUE(reader.next({17}, answer));
    EXPECT_EQ(answer.args, (std::vector<std::string>{"true", "0"}));

    // The tip of the probe, whichever comes first: the probe or the request.
    ASSERT_TRUE(client.sendAll(frame(62, {simdefault::kTipName})));
    Packet activated;
    ASSERT_TRUE(reader.next({56}, activated));
    ASSERT_EQ(activated.args.size(), 4u);
    EXPECT_EQ(activated.args[0], simdefault::kTipName);
    EXPECT_EQ(activated.args[3], "true");

    const camsim::Scenario scenario = camsim::loadScenario(TRACKER_SIM_SCENARIO);
    for (int n = 0; n < 5; ++n) {
        Packet point;
        ASSERT_TRUE(reader.next({36279}, point, Limit(30000)))
            << "point " << n << "\n" << server.errors(Limit(100));
        ASSERT_EQ(point.args.size(), 7u);
        double at[3];
        for (int i = 0; i < 3; ++i) at[i] = std::atof(point.args[i].c_str());
        EXPECT_LT(simdefault::distanceToPath(scenario, at, simdefault::kTipPosition), 0.05)
            << point.args[0] << " " << point.args[1] << " " << point.args[2];
        EXPECT_EQ(point.args[6], "0");
    }

    ASSERT_TRUE(client.sendAll(frame(1)));
    EXPECT_EQ(server.waitExit(), 1);
    EXPECT_TRUE(runtime.lockFree());
    // Every logger was used with its logging set up: the logging library
    // itself had nothing to say.
    const std::string errors = server.errors(Limit(5000));
    EXPECT_EQ(errors.find("log4cplus:"), std::string::npos) << errors;
}

// A default start on the simulation default, measured and ended: the
// console shows no error but the probe device's line for each data handler
// it creates.
TEST(BrevdProcess, ADefaultStartLogsNoErrorButTheProbeHandlersLine)
{
    const std::string kHandlerLine = "ERROR - PSimuDevices::createDataHandler should have been created ";
    RuntimeDir runtime;
    ServerTree tree;
    tree.storePort(8001, true);
    tree.installTips();
    const unsigned short port = freePort();
    ServerProcess server({"-p", std::to_string(port), "-h", "SSSSVSS"}, tree,
                         {std::string("TRACKER_CAMSIM_SCENARIO=") + TRACKER_SIM_SCENARIO,
                          std::string("TRACKER_OPERATOR_SCRIPT=") + TRACKER_SIM_DIR +
                              "/operator.txt"},
                         true);
    ASSERT_TRUE(server.started());
    RawSocket client = connectWhenListening(port, server, Limit(30000));
    ASSERT_TRUE(client.valid()) << server.errors(Limit(100));
    PacketReader reader(client);
    ASSERT_TRUE(client.sendAll(frame(8, {"OSP", "1.1.0"})));
    Packet answer;
    ASSERT_TRUE(reader.next({17}, answer));
    ASSERT_TRUE(client.sendAll(frame(62, {simdefault::kTipName})));
    ASSERT_TRUE(reader.next({56}, answer));
    for (int n = 0; n < 3; ++n) {
        Packet point;
        ASSERT_TRUE(reader.next({36279}, point, Limit(30000))) << server.errors(Limit(100));
        server.errors(Limit(0));  // the console read as it goes
    }
    ASSERT_TRUE(client.sendAll(frame(1)));
    EXPECT_EQ(server.waitExit(), 1);

    const std::string output = server.errors(Limit(5000));
    std::istringstream lines(output);
    std::string others;
    int handlerLines = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(kHandlerLine, 0) == 0)
            ++handlerLines;
        else if (line.rfind("ERROR - ", 0) == 0 || line.rfind("FATAL - ", 0) == 0)
            others += line + "\n";
    }
    EXPECT_EQ(others, "");
    EXPECT_GE(handlerLines, 1) << output;
}

// A parent that does not read the server's output: once the pipe is full
// (the console carries a few status lines per pair at the information
// level), points keep coming; the
// lines that did not fit are counted on the console when there is room again.
TEST(BrevdProcess, AnUnreadConsoleDoesNotHoldMeasuringUp)
{
    constexpr int kPipeBytes = 4096;
    RuntimeDir runtime;
    ServerTree tree;
    tree.storePort(8001, true);
    simdefault::storeDetectionStatusLevel(4);
    tree.installTips();
    const unsigned short port = freePort();
    ServerProcess server({"-p", std::to_string(port), "-h", "SSSSVSS"}, tree,
                         {std::string("TRACKER_CAMSIM_SCENARIO=") + TRACKER_SIM_SCENARIO,
                          std::string("TRACKER_OPERATOR_SCRIPT=") + TRACKER_SIM_DIR +
                              "/operator.txt"},
                         true);
    ASSERT_TRUE(server.started());
    RawSocket client = connectWhenListening(port, server, Limit(30000));
    ASSERT_TRUE(client.valid()) << server.errors(Limit(100));
    PacketReader reader(client);
    ASSERT_TRUE(client.sendAll(frame(8, {"OSP", "1.1.0"})));
    Packet answer;
    ASSERT_TRUE(reader.next({17}, answer));
    ASSERT_TRUE(client.sendAll(frame(62, {simdefault::kTipName})));
    ASSERT_TRUE(reader.next({56}, answer));
    ASSERT_TRUE(server.shrinkPipe(kPipeBytes));

    // Nothing reads the pipe from here on.
    int pointsWhileFull = 0, points = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pointsWhileFull < 30) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        Packet point;
        ASSERT_TRUE(reader.next({36279}, point, Limit(10000)))
            << "no point after " << points << " points, " << pointsWhileFull
            << " of them with the pipe full; " << server.unreadBytes() << " bytes unread";
        ++points;
        if (server.unreadBytes() > kPipeBytes - 512) ++pointsWhileFull;
    }
    // Read again: what was queued, then the count of the lines that were
    // lost, then the lines of the next pairs.
    const std::string notice = "console lines lost: the output was full";
    const std::size_t unread = server.errors(Limit(0)).size();
    std::string later;
    const auto after = [&] {
        const std::size_t at = later.find(notice);
        return at == std::string::npos ? at : later.find("Nb detected targets", at);
    };
    for (int n = 0; n < 30 && after() == std::string::npos; ++n) {
        Packet point;
        ASSERT_TRUE(reader.next({36279}, point, Limit(10000)));
        later = server.errors(Limit(100)).substr(unread);
    }
    EXPECT_NE(after(), std::string::npos) << later;

    ASSERT_TRUE(client.sendAll(frame(1)));
    EXPECT_EQ(server.waitExit(), 1);
}

TEST(BrevdProcess, MeasuredPointsFollowTheScriptedTipPath)
{
    ServerTree tree;
    measurePointsOnTheScriptedTipPath(tree);
}

// A data root without its survey folder: the server creates it, writes its
// session log and usage history there and measures as usual.
TEST(BrevdProcess, AMissingSurveyFolderIsCreatedForTheLogsAndPointsAreMeasured)
{
    ServerTree tree;
    const fs::path survey = tree.root.path / "log";
    fs::remove_all(survey);
    ASSERT_FALSE(fs::exists(survey));
    measurePointsOnTheScriptedTipPath(tree);
    ASSERT_TRUE(fs::is_directory(survey));
    const std::string history = testsupport::readFile((survey / "historyUse.csv").string());
    EXPECT_NE(history.find(";Start;"), std::string::npos) << history;
    EXPECT_NE(history.find(";Stop;"), std::string::npos) << history;
    std::string sessionLog;
    for (const auto& e : fs::recursive_directory_iterator(survey))
        if (e.path().filename().string().rfind("brevon_", 0) == 0)
            sessionLog = testsupport::readFile(e.path().string());
    EXPECT_NE(sessionLog.find("Start OmbrelApp Session"), std::string::npos);
}

// The default scenario's loop squeezed into `periodMs`: keyframe times
// scaled, the period replaced.
std::string loopedScenario(const std::string& text, double periodMs)
{
    const camsim::Scenario original = camsim::parseScenario(text);
    const double scale = periodMs / original.probe.repeatPeriod();
    std::istringstream in(text);
    std::ostringstream out;
    out.precision(17);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "keyframe") {
            double t = 0;
            words >> t;
            std::string rest;
            std::getline(words, rest);
            out << "keyframe " << t * scale << rest << "\n";
        } else if (key == "period") {
            out << "period " << periodMs << "\n";
        } else {
            out << line << "\n";
        }
    }
    return out.str();
}

// The simulation default on a 3 s loop, measured for a few seconds: every
// pair after the first second of points brings its point (pose 46 with
// flag true, then 36279), one frame period after the previous pair, and
// each point after the scenario's first loop lies where the scenario puts
// the tip at its pair's date (the cameras' bus clock runs on the server's
// process clock, which the scenario follows).
TEST(BrevdProcess, EveryPairMeasuresTheLoopingTipAtItsDate)
{
    constexpr double kPeriodMs = 3000.0;
    RuntimeDir runtime;
    ServerTree tree;
    tree.storePort(8001, true);
    tree.installTips();
    const std::string scenarioPath = tree.root / "looped-scenario.txt";
    {
        std::ostringstream text;
        text << std::ifstream(TRACKER_SIM_SCENARIO).rdbuf();
        std::ofstream(scenarioPath) << loopedScenario(text.str(), kPeriodMs);
    }
    const camsim::Scenario scenario = camsim::loadScenario(scenarioPath);
    ASSERT_EQ(scenario.probe.repeatPeriod(), kPeriodMs);
    const double framePeriodMs = 1000.0 / scenario.frameRate;

    const unsigned short port = freePort();
    ServerProcess server({"-p", std::to_string(port), "-h", "SSSSVSS"}, tree,
                         {"TRACKER_CAMSIM_SCENARIO=" + scenarioPath,
                          std::string("TRACKER_OPERATOR_SCRIPT=") + TRACKER_SIM_DIR +
                              "/operator.txt"});
    ASSERT_TRUE(server.started());
    RawSocket client = connectWhenListening(port, server, Limit(30000));
    ASSERT_TRUE(client.valid()) << server.errors(Limit(100));
    PacketReader reader(client);
    ASSERT_TRUE(client.sendAll(frame(8, {"OSP", "1.1.0"})));
    Packet answer;
    ASSERT_TRUE(reader.next({17}, answer));
    ASSERT_TRUE(client.sendAll(frame(62, {simdefault::kTipName})));
    ASSERT_TRUE(reader.next({56}, answer));

    // Each pair: its date and, when measured, its point.
    struct Pair {
        double date = 0.0;
        bool measured = false;
        double point[3] = {0, 0, 0};
    };
    std::vector<Pair> pairs;
    double firstPointMs = -1.0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        Packet p;
        ASSERT_TRUE(reader.next({46, 36279, 45}, p, Limit(10000)))
            << pairs.size() << " pairs\n" << server.errors(Limit(100));
        if (p.id == 46) {
            ASSERT_EQ(p.args.size(), 19u);
            Pair pair;
            pair.date = std::atof(p.args[1].c_str());
            // A second loop and a half of points, and past the first loop.
            if (firstPointMs >= 0 && pair.date > std::max(firstPointMs, kPeriodMs) + 1.5 * kPeriodMs)
                break;
            pairs.push_back(pair);
        } else if (p.id == 36279 && !pairs.empty()) {
            ASSERT_EQ(p.args.size(), 7u);
            pairs.back().measured = true;
            for (int i = 0; i < 3; ++i) pairs.back().point[i] = std::atof(p.args[i].c_str());
            if (firstPointMs < 0) firstPointMs = pairs.back().date;
        }
    }
    ASSERT_GE(firstPointMs, 0.0) << "no point\n" << server.errors(Limit(100));

    int checked = 0;
    double worst = 0.0;
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        const Pair& pair = pairs[i];
        if (pair.date < firstPointMs + 1000.0) continue;
        EXPECT_NEAR(pair.date - pairs[i - 1].date, framePeriodMs, 0.25 * framePeriodMs)
            << "a pair without its pose before the one at " << pair.date << " ms";
        EXPECT_TRUE(pair.measured) << "no point for the pair at " << pair.date << " ms";
        if (!pair.measured || pair.date < kPeriodMs) continue;
        const std::array<double, 3> truth =
            simdefault::scriptedPoint(scenario, pair.date, simdefault::kTipPosition);
        const double error = std::hypot(pair.point[0] - truth[0], pair.point[1] - truth[1],
                                        pair.point[2] - truth[2]);
        worst = std::max(worst, error);
        EXPECT_LT(error, 0.1) << "pair at " << pair.date << " ms: " << pair.point[0] << " "
                              << pair.point[1] << " " << pair.point[2];
        ++checked;
    }
    EXPECT_GE(checked, static_cast<int>(kPeriodMs / framePeriodMs)) << "worst " << worst << " mm";

    ASSERT_TRUE(client.sendAll(frame(1)));
    EXPECT_EQ(server.waitExit(), 1);
}

// The size of every file under the folders.
std::uintmax_t bytesUnder(const std::vector<std::string>& folders)
{
    std::uintmax_t total = 0;
    for (const std::string& folder : folders) {
        boost::system::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec))
            if (fs::is_regular_file(it->path(), ec)) total += fs::file_size(it->path(), ec);
    }
    return total;
}

// Sends `chunk` again and again on another thread until told to stop: as
// fast as the socket takes it, or `perTick` times every 10 ms.
class Flooder {
public:
    Flooder(const RawSocket& socket, std::string chunk, int perTick = 0)
        : _thread([this, &socket, chunk, perTick] {
              std::unique_lock<std::mutex> lock(_m);
              auto tick = std::chrono::steady_clock::now();
              while (!_stop) {
                  lock.unlock();
                  if (perTick == 0) {
                      socket.sendAll(chunk, Limit(50));
                  } else {
                      std::string burst;
                      for (int i = 0; i < perTick; ++i) burst += chunk;
                      socket.sendAll(burst, Limit(50));
                  }
                  lock.lock();
                  if (perTick) {
                      tick += std::chrono::milliseconds(10);
                      _cv.wait_until(lock, tick, [this] { return _stop; });
                  }
              }
          })
    {
    }
    ~Flooder() { stop(); }
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(_m);
            _stop = true;
        }
        _cv.notify_all();
        if (_thread.joinable()) _thread.join();
    }

private:
    std::mutex _m;
    std::condition_variable _cv;
    bool _stop = false;
    std::thread _thread;
};

// One peer's flood never stops the others' measure: an observer identified
// and streaming keeps at least 90 % of its points a second while another
// connection sends an unterminated packet as fast as it can, then 50,000
// small packets a second; a connection that never identifies receives
// nothing of the stream; the server's log stays small.
TEST(BrevdProcess, FloodsOfOnePeerKeepTheOthersMeasuring)
{
    RuntimeDir runtime;
    ServerTree tree;
    tree.storePort(8001, true);
    tree.installTips();
    const unsigned short port = freePort();
    ServerProcess server({"-p", std::to_string(port), "-h", "SSSSVSS"}, tree,
                         {std::string("TRACKER_CAMSIM_SCENARIO=") + TRACKER_SIM_SCENARIO,
                          std::string("TRACKER_OPERATOR_SCRIPT=") + TRACKER_SIM_DIR +
                              "/operator.txt"});
    ASSERT_TRUE(server.started());
    RawSocket observer = connectWhenListening(port, server, Limit(30000));
    ASSERT_TRUE(observer.valid()) << server.errors(Limit(100));
    PacketReader reader(observer);
    ASSERT_TRUE(observer.sendAll(frame(8, {"OSP", "1.1.0"})));
    Packet packet;
    ASSERT_TRUE(reader.next({17}, packet));
    ASSERT_TRUE(observer.sendAll(frame(62, {simdefault::kTipName})));
    ASSERT_TRUE(reader.next({56}, packet));
    ASSERT_TRUE(reader.next({36279}, packet, Limit(30000))) << server.errors(Limit(100));

    RawSocket silent = RawSocket::connectTo(port);
    RawSocket flooder = RawSocket::connectTo(port);
    ASSERT_TRUE(silent.valid() && flooder.valid());
    // Points per second over two seconds.
    const auto rate = [&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        int points = 0;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<Limit>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !reader.next({36279}, packet, left)) break;
            ++points;
        }
        return points / 2.0;
    };
    const double alone = rate();
    ASSERT_GT(alone, 2.0);
    const std::vector<std::string> logFolders = {tree.root.path.string(),
                                                 tree.data.path.string()};
    const std::uintmax_t logBefore = bytesUnder(logFolders);
    server.errors(Limit(0));
    const std::size_t errorsBefore = server.errors(Limit(0)).size();

    double unterminated = 0, small = 0;
    {
        Flooder flood(flooder, "<2," + std::string(65536, 'x'));
        unterminated = rate();
    }
    {
        // Ends the unfinished packet, then about 50,000 packets a second.
        ASSERT_TRUE(flooder.sendAll(">\r\n"));
        Flooder flood(flooder, frame(2, {"1"}), 500);
        small = rate();
    }
    RecordProperty("points_per_second", std::to_string(alone) + " alone, " +
                                            std::to_string(unterminated) + " unterminated, " +
                                            std::to_string(small) + " small");
    EXPECT_GE(unterminated, 0.9 * alone) << "alone " << alone;
    EXPECT_GE(small, 0.9 * alone) << "alone " << alone;
    const std::uintmax_t logGrowth = bytesUnder(logFolders) - logBefore;
    const std::size_t errorGrowth = server.errors(Limit(0)).size() - errorsBefore;
    EXPECT_LT(logGrowth + errorGrowth, std::uintmax_t(1) << 20)
        << logGrowth << " in files, " << errorGrowth << " on standard error";

    // Five seconds and more since it connected: nothing of the stream.
    PacketReader silentReader(silent);
    std::vector<int> got;
    while (silentReader.next({36279, 46, 48}, packet, Limit(10))) got.push_back(packet.id);
    EXPECT_TRUE(got.empty()) << got.size() << " packets, the first " << got.front();
    EXPECT_TRUE(server.running());

    ASSERT_TRUE(observer.sendAll(frame(1)));
    EXPECT_EQ(server.waitExit(), 1);
    EXPECT_TRUE(runtime.lockFree());
}

}  // namespace brevdprocesstest
