// The main window and the connection against the real server: the program
// starts Brevd itself when nothing answers, and finds a server again after
// the server shut down.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>

#include "comm/doortalk/UforDetectorDoorCoder.h"
#include "testing/TestSupport.h"
#include "testing/simdefault/SimulatedServer.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPSettings.h"
#include "ui/app/OSPOwadClientCB.h"
#include "ui/app/OspDetectToUCB.h"
#include "ui/app/Panel.h"
#include "ui/app/tests/KorvoHarness.h"

namespace {

using korvotest::ScopedEnv;

bool until(const std::function<bool()>& done, int seconds = 60)
{
    return win::pumpMessagesUntil(done, std::chrono::seconds(seconds));
}

std::vector<std::string> commandLineOf(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> words;
    std::size_t from = 0;
    for (std::size_t at = all.find('\0'); at != std::string::npos; at = all.find('\0', from)) {
        words.push_back(all.substr(from, at - from));
        from = at + 1;
    }
    return words;
}

// A process that is not this one's child, watched through a pid file
// descriptor (readable once it ended).
class Watched {
public:
    explicit Watched(int pid) : _pid(pid), _fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
    ~Watched()
    {
        if (_fd >= 0) ::close(_fd);
    }
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;
    bool ended(int waitMs = 0) const
    {
        if (_fd < 0) return true;
        pollfd p{_fd, POLLIN, 0};
        return ::poll(&p, 1, waitMs) == 1;
    }
    // Ends it: SIGTERM, SIGKILL after 20 s.
    void stop() const
    {
        if (ended()) return;
        ::kill(_pid, SIGTERM);
        if (!ended(20000)) ::kill(_pid, SIGKILL);
        ended(20000);
    }

private:
    int _pid;
    int _fd;
};

int launchedPid(const testsupport::LogCapture& log)
{
    for (const auto& e : log.snapshot()) {
        const std::size_t at = e.second.find("(pid ");
        if (e.second.rfind("server started: ", 0) == 0 && at != std::string::npos)
            return std::stoi(e.second.substr(at + 5));
    }
    return 0;
}

int countOf(const testsupport::LogCapture& log, const std::string& piece)
{
    int n = 0;
    for (const auto& e : log.snapshot()) n += e.second.find(piece) != std::string::npos;
    return n;
}

bool showsTheLines()
{
    const auto& main = theApp._pMainWindow;
    return main && !main->bigPanel() && main->line(0) && main->line(3);
}

TEST(MainWindowEndToEnd, NoServerRunningTheProgramStartsItOnceAndConnects)
{
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_SIM_SCENARIO, TRACKER_SIM_DIR});
    ASSERT_TRUE(sim.prepare());
    // The server the program starts inherits the scenario and the operator's script.
    ScopedEnv scenario("TRACKER_CAMSIM_SCENARIO", sim.env.at("TRACKER_CAMSIM_SCENARIO"));
    ScopedEnv script("TRACKER_OPERATOR_SCRIPT", sim.env.at("TRACKER_OPERATOR_SCRIPT"));
    ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    korvotest::KorvoHarness h(sim.dataHome(), sim.root());
    // The program's own arguments go on to the server.
    theApp.m_lpCmdLine = {"-h", "SSSSVSS"};
    struct ClearArguments {
        ~ClearArguments() { theApp.m_lpCmdLine.clear(); }
    } clearArguments;
    testsupport::LogCapture log("Trovix");
    ASSERT_TRUE(h.start());

    ASSERT_TRUE(until([] { return theApp.serverLaunched(); }));
    const int pid = launchedPid(log);
    ASSERT_GT(pid, 0);
    // The launched server is not this process's child.
    const Watched server(pid);
    struct Stop {
        const Watched& server;
        ~Stop() { server.stop(); }
    } stop{server};
    EXPECT_EQ(commandLineOf(pid), (std::vector<std::string>{theApp.settingsStore()->serverAppPath(), "-l", "EN", "-c",
                                                            "1", "-p", std::to_string(sim.port), "-s", "0", "-h",
                                                            "SSSSVSS"}));
    const auto& main = theApp._pMainWindow;
    ASSERT_TRUE(main);
    ASSERT_TRUE(main->bigPanel());
    EXPECT_EQ(main->bigPanel()->getText(), TxtData::getInstance().gettext(73));

    const auto* callback = dynamic_cast<const OSPOwadClientCB*>(theApp.clientCallback().get());
    ASSERT_TRUE(callback);
    ASSERT_TRUE(until([&] { return callback->isConnected(); }, 90));
    const boost::shared_ptr<OSPCtrl> ctrl = theApp.controller();
    EXPECT_TRUE(until([&] {
        return countOf(log, "identification accepted by the server") == 1 && showsTheLines() &&
               ctrl->currentAction() == OAData::Measure && ctrl->detectorCoder();
    }));
    EXPECT_TRUE(showsTheLines());
    EXPECT_EQ(ctrl->coderDoor(), ctrl->detectorCoder());
    EXPECT_EQ(countOf(log, "server started: "), 1) << "one launch";
    EXPECT_TRUE(h.messages.empty());

    // The shutdown request ends the launched server.
    ctrl->shutdownServer();
    const bool gone = until([&] { return server.ended(); }, 30);
    EXPECT_TRUE(gone) << "the shutdown request";
}

TEST(MainWindowEndToEnd, AServerShutDownIsShownLostAndFoundAgainWithoutALaunchOrAMessage)
{
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_SIM_SCENARIO, TRACKER_SIM_DIR});
    ASSERT_TRUE(sim.start());
    korvotest::KorvoHarness h(sim.dataHome(), sim.root());
    testsupport::LogCapture log("Trovix");
    ASSERT_TRUE(h.start());
    const boost::shared_ptr<OSPCtrl> ctrl = theApp.controller();
    ASSERT_TRUE(until([&] { return countOf(log, "identification accepted by the server") == 1 && showsTheLines(); }));

    // The server's own shutdown request (the program does not shut down).
    // The client handles the close once the server has ended: a server
    // shutting down still accepts connections for a moment, and a connection
    // made then is lost (text 143) rather than closed.
    ctrl->onShutdownServer();
    EXPECT_NE(sim.server->waitExit(std::chrono::milliseconds(30000)), -1000);
    ASSERT_FALSE(sim.server->running());
    const auto* callback = dynamic_cast<const OSPOwadClientCB*>(theApp.clientCallback().get());
    ASSERT_TRUE(callback);
    // The close and a failed restart after it: the second wait is armed.
    ASSERT_TRUE(until([&] { return callback->nextRetryMs() >= 2 * OSPOwadClientCB::kFirstRetryMs; }))
        << "the client restarted after the close";
    EXPECT_EQ(countOf(log, "the server cannot be reached"), 1);
    EXPECT_FALSE(theApp.serverLaunched());
    EXPECT_TRUE(h.messages.empty());
    // The program did not ask (it does not shut down): the loss is shown.
    EXPECT_FALSE(showsTheLines());
    ASSERT_TRUE(theApp._pMainWindow->bigPanel());
    EXPECT_EQ(theApp._pMainWindow->bigPanel()->getText(), TxtData::getInstance().gettext(32));

    // A new server on the same port.
    ASSERT_TRUE(sim.start());
    EXPECT_TRUE(until([&] { return countOf(log, "identification accepted by the server") == 2 && showsTheLines(); }));
    EXPECT_EQ(countOf(log, "the server can be reached again"), 1);
    EXPECT_FALSE(theApp.serverLaunched());
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(countOf(log, "server started: "), 0);
}

}  // namespace
