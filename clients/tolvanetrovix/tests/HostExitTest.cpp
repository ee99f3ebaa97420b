// A host process that exits while the plug-in is connected and loaded, its
// loops running: it ends with its own status, also after the server went.

#include <gtest/gtest.h>

#include <chrono>

#include "clients/measurelink/tests/MetroTestSupport.h"
#include "testing/ChildProcess.h"

namespace {

using metrotest::MetroFixture;

// Reads the host's output until it holds `line` (real-time limit).
bool printed(testsupport::ChildProcess& host, const std::string& line)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (host.output(std::chrono::milliseconds(100)).find(line) == std::string::npos) {
        if (std::chrono::steady_clock::now() > limit || !host.running()) return false;
    }
    return true;
}

}  // namespace

TEST_F(MetroFixture, AHostThatExitsWithThePluginConnectedEndsWithItsOwnStatus)
{
    // The registry store where the host process looks for it.
    win::setRegistryStoreRoot(dir / "xdg/tracker/registry");
    writeDataPath(data);
    for (const bool serverStops : {false, true}) {
        SCOPED_TRACE(serverStops);
        metrotest::ScriptedPeer peer;
        writeConfig("127.0.0.1", peer.port());
        std::vector<std::string> argv = {TOLVANE_HOST_PROGRAM, "--connect-exit", TOLVANETROVIX_LIBRARY};
        if (serverStops) argv.push_back("--until-lost");
        testsupport::ChildProcess host(argv, {{"XDG_DATA_HOME", dir / "xdg"}}, true);
        ASSERT_TRUE(host.started());
        peer.identify("PolyWorks");
        peer.sendTips();
        ASSERT_TRUE(printed(host, "connected\n")) << host.errors();
        if (serverStops) peer.conn.close();
        EXPECT_EQ(0, host.waitExit(std::chrono::seconds(60))) << host.errors();
        if (serverStops) {
            EXPECT_NE(std::string::npos, host.output().find("lost\n"));
        }
    }
}
