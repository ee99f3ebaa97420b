// The library in a host program written in C (c_api_test) against a running
// Brevd on the simulated default, at an ephemeral port; the data tree comes
// from sim-server-tree, so the client reads the port from its configOSP.cfg.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <array>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/camsim/scenario/Scenario.h"
#include "testing/ChildProcess.h"
#include "testing/SocketTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/simdefault/SimDefaultFiles.h"
#include "testing/simdefault/SimServerTree.h"

using testsupport::ChildProcess;
using Limit = std::chrono::milliseconds;

namespace {

// A Brevd on the simulated default with its data tree, at a free port.
struct SimulatedServer {
    testsupport::TempDir dir{"measurelink-e2e"};
    unsigned short port = testsupport::RawSocket::unusedPort();
    std::map<std::string, std::string> env;
    std::unique_ptr<ChildProcess> server;

    bool start()
    {
        ChildProcess tree({SIM_SERVER_TREE_PROGRAM, (dir / "root"), std::to_string(port)},
                          {{"XDG_DATA_HOME", dir / "data"}});
        if (tree.waitExit() != 0) {
            ADD_FAILURE() << tree.output();
            return false;
        }
        boost::filesystem::create_directories(dir.path / "run");
        env = {{"XDG_DATA_HOME", dir / "data"},
               {"XDG_RUNTIME_DIR", dir / "run"},
               {"QT_QPA_PLATFORM", "offscreen"},
               {"TRACKER_CAMSIM_SCENARIO", SIM_DEFAULT_SCENARIO},
               {"TRACKER_OPERATOR_SCRIPT", std::string(SIM_DEFAULT_DIR) + "/operator.txt"}};
        server = std::make_unique<ChildProcess>(
            std::vector<std::string>{BREVD_PROGRAM, "-p", std::to_string(port), "-h", "SSSSVSS"},
            env);
        if (!server->started()) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline && server->running()) {
            if (testsupport::RawSocket::connectTo(port).valid()) return true;
            server->output(Limit(50));
        }
        ADD_FAILURE() << "Brevd does not listen on " << port << "\n" << server->output();
        return false;
    }
    ~SimulatedServer()
    {
        if (server) {
            server->terminate();
            if (server->waitExit(Limit(20000)) == -1000) server.reset();  // killed
        }
    }
};

}  // namespace

TEST(MeasureLinkProcess, ACHostReceivesPointsOnTheScriptedTipPath)
{
    SimulatedServer sim;
    ASSERT_TRUE(sim.start());
    ChildProcess host({C_API_TEST_PROGRAM, "20", "30"}, {{"XDG_DATA_HOME", sim.env["XDG_DATA_HOME"]}});
    ASSERT_TRUE(host.started());
    const int code = host.waitExit(Limit(120000));
    const std::string out = host.output();

    std::vector<std::array<double, 3>> points;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string tag;
        std::array<double, 3> p{};
        if (fields >> tag >> p[0] >> p[1] >> p[2] && tag == "point") points.push_back(p);
    }
    EXPECT_EQ(0, code) << out;
    ASSERT_GE(points.size(), 20u) << out;
    const camsim::Scenario scenario = camsim::loadScenario(SIM_DEFAULT_SCENARIO);
    for (const auto& p : points)
        EXPECT_LT(simdefault::distanceToPath(scenario, p.data(), simdefault::kTipPosition), 0.05)
            << p[0] << " " << p[1] << " " << p[2];
}
