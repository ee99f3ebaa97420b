// The library in host programs written in C (c_api_test, c_sync_api_test,
// the example measure-points)
// against a running Brevd on the simulated default, at an ephemeral port; the
// data tree comes from sim-server-tree, so the client reads the port from its
// configOSP.cfg.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/camsim/scenario/Scenario.h"
#include "frame/TipDB.h"
#include "testing/ChildProcess.h"
#include "testing/SocketTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/simdefault/SimDefaultFiles.h"
#include "testing/simdefault/SimServerTree.h"
#include "testing/simdefault/SimulatedServer.h"

using testsupport::ChildProcess;
using Limit = std::chrono::milliseconds;

namespace {

// A Brevd on the simulated default with its data tree, at a free port.
struct SimulatedServer : simdefault::SimulatedServer {
    SimulatedServer()
        : simdefault::SimulatedServer(
              {BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, SIM_DEFAULT_SCENARIO, SIM_DEFAULT_DIR})
    {
    }
};

// The lines of `text` whose first word is `tag`, without it.
std::vector<std::string> linesTagged(const std::string& text, const std::string& tag)
{
    std::vector<std::string> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (line.compare(0, tag.size() + 1, tag + " ") == 0) out.push_back(line.substr(tag.size() + 1));
    return out;
}

// "r m0 .. m15": the result, and the pose when one follows.
struct PoseLine {
    int result = 0;
    std::vector<double> pose;
};
PoseLine poseLine(const std::string& fields)
{
    PoseLine out;
    std::istringstream in(fields);
    in >> out.result;
    double v;
    while (in >> v) out.pose.push_back(v);
    return out;
}

// A pose (row order) applied to a point of the probe.
std::array<double, 3> applied(const std::vector<double>& m, const double* p)
{
    std::array<double, 3> out{};
    for (int r = 0; r < 3; ++r)
        out[r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3];
    return out;
}

// The calibrated tip of the server's tip database, in the probe's frame.
std::array<double, 3> calibratedTip(const std::string& root)
{
    TipDB db;
    std::array<double, 3> tip{};
    EXPECT_TRUE(db.restore(root + "/data/stylii/" + simdefault::kTipDBFile));
    const unsigned short id = db.isNameDefined(simdefault::kTipName);
    if (id == TipDB::_empty) {
        ADD_FAILURE() << "no tip " << simdefault::kTipName;
        return tip;
    }
    db.tipCalibData(id, simdefault::kRigidBody).coord(tip[0], tip[1], tip[2]);
    return tip;
}

// The dates that the library's log gives to the triggered poses handed out,
// with the core's result (1 measured, 2 not).
std::vector<std::pair<double, int>> handedOutDates(const std::string& logPath)
{
    std::ifstream in(logPath);
    EXPECT_TRUE(in) << logPath;
    std::vector<std::pair<double, int>> out;
    std::string line;
    const std::string key = " getNextMatrix (";
    while (std::getline(in, line)) {
        const std::size_t at = line.find(key);
        if (at == std::string::npos) continue;
        std::istringstream rest(line.substr(at + key.size()));
        double date = 0;
        char close = 0;
        int result = 0;
        if (rest >> date >> close >> result && close == ')' && result != 0)
            out.emplace_back(date, result);
    }
    return out;
}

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
    // The simulated head is warm: its warm-up analysis ends and the host
    // hears that the sensor is ready.
    EXPECT_NE(out.find("sensor ready 1"), std::string::npos) << out;
    ASSERT_GE(points.size(), 20u) << out;
    const camsim::Scenario scenario = camsim::loadScenario(SIM_DEFAULT_SCENARIO);
    for (const auto& p : points)
        EXPECT_LT(simdefault::distanceToPath(scenario, p.data(), simdefault::kTipPosition), 0.05)
            << p[0] << " " << p[1] << " " << p[2];
}

TEST(MeasureLinkProcess, ACPollingHostReadsPosesOnTheScriptedTipPath)
{
    SimulatedServer sim;
    ASSERT_TRUE(sim.start());
    const std::string root = sim.dir / "root";
    // The library logs at INFO, so that its log gives the poses' dates.
    std::ofstream(root + "/log/_level.log") << "INFO\n";
    // The host sets the probe's tip as the server's database holds it.
    const std::array<double, 3> tip = calibratedTip(root);
    auto number = [](double v) {
        std::ostringstream os;
        os.precision(17);
        os << v;
        return os.str();
    };
    ChildProcess host({C_SYNC_API_TEST_PROGRAM, "20", "60", simdefault::kTipName,
                       number(simdefault::kTipDiameter), number(tip[0]), number(tip[1]),
                       number(tip[2])},
                      {{"XDG_DATA_HOME", sim.env["XDG_DATA_HOME"]}});
    ASSERT_TRUE(host.started());
    const int code = host.waitExit(Limit(120000));
    const std::string out = host.output();
    EXPECT_EQ(0, code) << out << "\nserver:\n" << sim.server->output(Limit(100));
    EXPECT_EQ(linesTagged(out, "open"), std::vector<std::string>{"1"}) << out;
    const std::vector<std::string> stylus = linesTagged(out, "stylus");
    ASSERT_FALSE(stylus.empty()) << out;
    EXPECT_EQ(stylus.back(), "1") << out;
    EXPECT_EQ(linesTagged(out, "action"), std::vector<std::string>{"1"}) << out;
    EXPECT_EQ(linesTagged(out, "close"), std::vector<std::string>{"1"}) << out;

    const camsim::Scenario scenario = camsim::loadScenario(SIM_DEFAULT_SCENARIO);
    auto expectOnPath = [&](const PoseLine& p) {
        ASSERT_EQ(p.pose.size(), 16u);
        const std::array<double, 3> at = applied(p.pose, tip.data());
        EXPECT_LT(simdefault::distanceToPath(scenario, at.data(), tip.data()), 0.05)
            << at[0] << " " << at[1] << " " << at[2];
        EXPECT_EQ((std::vector<double>(p.pose.begin() + 12, p.pose.end())),
                  (std::vector<double>{0, 0, 0, 1}));
    };

    // New poses, with "no new pose" between any two of them.
    std::size_t poses = 0;
    int previous = 0;
    for (const std::string& line : linesTagged(out, "position")) {
        const PoseLine p = poseLine(line);
        if (p.result == 1) {
            EXPECT_NE(previous, 1) << "two poses without a 4 between them";
            expectOnPath(p);
            ++poses;
        } else {
            EXPECT_EQ(p.result, 4);
        }
        previous = p.result;
    }
    EXPECT_GE(poses, 20u) << out;

    // Fixed-rate filling: one entry per frame period, the pose measured in it
    // or a placeholder for a period without one. A server slower than the
    // frame rate (as under ThreadSanitizer) takes only the newest frame, so
    // some periods have none; a placeholder only fills a gap between poses.
    const std::vector<std::string> next = linesTagged(out, "next");
    ASSERT_EQ(next.size(), 20u) << out;
    EXPECT_EQ(poseLine(next.front()).result, 1) << next.front();
    for (const std::string& line : next) {
        const PoseLine p = poseLine(line);
        EXPECT_TRUE(p.result == 1 || p.result == 4) << line;
        if (p.result == 1) expectOnPath(p);
    }
    // The core's dates: a pose's own, a placeholder's the negated date of the
    // pose after it; poses k placeholders apart are k + 1 periods apart.
    const auto dates = handedOutDates(root + "/log/MeasureLink.log");
    ASSERT_EQ(dates.size(), 20u);
    const double period = 1000.0 / scenario.frameRate;
    double lastPose = 0;
    int between = 0;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        if (dates[i].second != 1) {
            EXPECT_EQ(dates[i].second, 2);
            EXPECT_LT(dates[i].first, 0.0) << "a placeholder";
            ++between;
            continue;
        }
        EXPECT_GT(dates[i].first, 0.0);
        if (i > 0) {
            double step = dates[i].first - lastPose;
            if (step < 0) step += 128000.0;  // the hardware clock's turn
            EXPECT_NEAR(step, (between + 1) * period, period / 2);
            for (int k = 1; k <= between; ++k)
                EXPECT_DOUBLE_EQ(dates[i - k].first, -dates[i].first) << "placeholder " << k;
        }
        lastPose = dates[i].first;
        between = 0;
    }
}

// The lines of a text.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// measure-points prints on its standard output the header and one line of 7
// numbers per point, nothing else (the library's log goes to its file), and
// exits 0.
TEST(MeasureLinkProcess, MeasurePointsPrintsOnlyTheHeaderAndThePoints)
{
    SimulatedServer sim;
    ASSERT_TRUE(sim.start());
    ChildProcess host({MEASURE_POINTS_PROGRAM},
                      {{"XDG_DATA_HOME", sim.env["XDG_DATA_HOME"]}, {"RUN_POINTS", "20"}}, true);
    ASSERT_TRUE(host.started());
    EXPECT_EQ(0, host.waitExit(Limit(120000))) << host.errors();
    EXPECT_EQ("", host.errors());
    const std::vector<std::string> lines = linesOf(host.output());
    ASSERT_EQ(lines.size(), 21u) << host.output();
    EXPECT_EQ(lines[0], "x_mm y_mm z_mm  dx dy dz  mode");
    const camsim::Scenario scenario = camsim::loadScenario(SIM_DEFAULT_SCENARIO);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        double v[7];
        int n = 0;
        while (n < 7 && fields >> v[n]) ++n;
        std::string rest;
        EXPECT_TRUE(n == 7 && !(fields >> rest)) << lines[i];
        EXPECT_LT(simdefault::distanceToPath(scenario, v, simdefault::kTipPosition), 0.05) << lines[i];
        EXPECT_EQ(v[6], 0.0) << lines[i];
    }
    // The library's log has its file.
    EXPECT_NE(testsupport::readFile(sim.dir / "root/log/MeasureLink.log").find("MeasureLink version"),
              std::string::npos);
}

// With the server killed while points come, measure-points writes one line
// on its standard error, saying so, and exits 1.
TEST(MeasureLinkProcess, MeasurePointsTellsALostServerInOneLine)
{
    SimulatedServer sim;
    ASSERT_TRUE(sim.start());
    ChildProcess host({MEASURE_POINTS_PROGRAM},
                      {{"XDG_DATA_HOME", sim.env["XDG_DATA_HOME"]}, {"RUN_POINTS", "100000"}}, true);
    ASSERT_TRUE(host.started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (linesOf(host.output()).size() < 4 && std::chrono::steady_clock::now() < deadline &&
           host.running())
        host.output(Limit(100));
    ASSERT_GE(linesOf(host.output()).size(), 4u) << host.output() << host.errors();
    ::kill(sim.server->pid(), SIGKILL);
    EXPECT_EQ(1, host.waitExit(Limit(30000))) << host.errors();
    const std::vector<std::string> errors = linesOf(host.errors());
    ASSERT_EQ(errors.size(), 1u) << host.errors();
    EXPECT_EQ(errors[0].rfind("measure-points: connection lost after ", 0), 0u) << errors[0];
    EXPECT_EQ(sim.server->waitExit(Limit(10000)), -2000);
}
