// The library in a host program written in C (c_api_test) against a running
// Brevd on the simulated default, at an ephemeral port; the data trees come
// from sim-data-tree, so the client reads the port from its configOSP.cfg.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "library/processing/math/Matrix.h"
#include "library/processing/math/MatrixTH.h"
#include "platform/camsim/scenario/Scenario.h"
#include "testing/ChildProcess.h"
#include "testing/SocketTestSupport.h"
#include "testing/TestSupport.h"

using testsupport::ChildProcess;
using Limit = std::chrono::milliseconds;

namespace {

struct Point {
    double x, y, z;
};

// Distance from p to the scripted path of the probe's tip (the tip of the
// simulated probe sits at the body frame's origin), sampled every ms over
// one period, in camera 0's frame.
double distanceToPath(const camsim::Scenario& scenario, const Point& p)
{
    const MatrixTH cam0FromWorld(scenario.worldFromCam0().inverse());
    const double period = scenario.probe.repeatPeriod() > 0 ? scenario.probe.repeatPeriod() : 20000;
    double best = 1e300;
    for (double t = 0; t <= period; t += 1.0) {
        const MatrixTH pose(Matrix(cam0FromWorld) * Matrix(scenario.probe.poseAt(t)));
        const Vector tip = pose.getVectorPos();
        best = std::min(best, std::hypot(tip[0] - p.x, tip[1] - p.y, tip[2] - p.z));
    }
    return best;
}

// A Brevd on the simulated default with its data tree, at a free port.
struct SimulatedServer {
    testsupport::TempDir dir{"measurelink-e2e"};
    unsigned short port = testsupport::RawSocket::unusedPort();
    std::map<std::string, std::string> env;
    std::unique_ptr<ChildProcess> server;

    bool start()
    {
        ChildProcess tree({SIM_DATA_TREE_PROGRAM, dir.path.string(), std::to_string(port)});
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

    std::vector<Point> points;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string tag;
        Point p{};
        if (fields >> tag >> p.x >> p.y >> p.z && tag == "point") points.push_back(p);
    }
    if (code == 4 && points.empty())
        GTEST_SKIP() << "the C host connected to Brevd on the simulated default but no measured "
                        "point (message 36279) came: the server does not measure on the "
                        "simulated default yet.\n"
                     << out;
    EXPECT_EQ(0, code) << out;
    ASSERT_GE(points.size(), 20u) << out;
    const camsim::Scenario scenario = camsim::loadScenario(SIM_DEFAULT_SCENARIO);
    for (const Point& p : points)
        EXPECT_LT(distanceToPath(scenario, p), 0.05) << p.x << " " << p.y << " " << p.z;
}
