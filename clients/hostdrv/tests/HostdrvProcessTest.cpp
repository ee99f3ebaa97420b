// The driver library as a file, loaded by a host process of its own: what it
// exports, and what it delivers from a server.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>

#include "platform/camsim/scenario/Scenario.h"
#include "testing/ChildProcess.h"
#include "testing/RegistryTestSupport.h"
#include "testing/SocketTestSupport.h"
#include "testing/WirePackets.h"
#include "testing/simdefault/SimServerTree.h"
#include "testing/simdefault/SimulatedServer.h"

using testsupport::ChildProcess;
using Limit = std::chrono::milliseconds;

namespace {

// The lines of `text` whose first word is `tag`, as numbers.
std::vector<std::vector<double>> numbersTagged(const std::string& text, const std::string& tag)
{
    // Reading a line stops at its first field that is no number. With the tag "event", the line
    // "event 101 3" gives {101, 3}; a line with the tag alone gives an empty vector.
    std::vector<std::vector<double>> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string first;
        if (!(fields >> first) || first != tag) continue;
        std::vector<double> v;
        double x;
        while (fields >> x) v.push_back(x);
        out.push_back(v);
    }
    return out;
}

// The host prints a line only for codes it has seen, so a code with no line counts as 0.
int eventCount(const std::string& text, int code)
{
    for (const auto& v : numbersTagged(text, "event"))
        if (v.size() == 2 && v[0] == code) return static_cast<int>(v[1]);
    return 0;
}

}  // namespace

TEST(HostdrvLibrary, ExportsTheDriverFunctionsAndTheVersionOnly)
{
    // The C program subtracts the missing names from its table of 29, so "found 29" means that
    // every lookup succeeded.
    ChildProcess c({HOSTDRV_EXPORTS_PROGRAM, HOSTDRV_LIBRARY});
    EXPECT_EQ(0, c.waitExit()) << c.output();
    EXPECT_NE(std::string::npos, c.output().find("found 29")) << c.output();
    EXPECT_NE(std::string::npos, c.output().find("driver QV Driver for Ombrel measurement system"));

    // The first check finds missing names, this one finds surplus ones: after the gi_ names are
    // dropped, exactly the five version functions may remain. A helper or C++ symbol that becomes
    // visible in the library fails the comparison.
    ChildProcess nm({"/usr/bin/nm", "-D", "--defined-only", HOSTDRV_LIBRARY});
    ASSERT_EQ(0, nm.waitExit());
    std::set<std::string> names;
    std::istringstream lines(nm.output());
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name && name.rfind("gi_", 0) != 0) names.insert(name);
    }
    EXPECT_EQ((std::set<std::string>{"GetDllVersion", "GetDllVersionUnicode", "GetDllVersionMajor",
                                     "GetDllVersionMinor", "GetDllBuildNumber"}),
              names);
}

// A loopback peer that accepts the identification and sends probed points:
// the host reads each point as sent.
TEST(HostdrvProcess, PointsOfAPeerReachTheHostAsSent)
{
    testsupport::TempRegistryStore store;
    const std::string root = store.dir / "root";
    testsupport::RawSocket listener = testsupport::RawSocket::listenOn();
    ASSERT_TRUE(listener.valid());
    // The listener already holds its port here, so the settings written for the host name a port
    // that is open before the host starts. The host finds them through the XDG_DATA_HOME it is
    // given below.
    simdefault::storeClientSettings(root, listener.port());

    ChildProcess host({HOSTDRV_HOST_PROGRAM, HOSTDRV_LIBRARY, "points", "3", "30000"},
                      {{"XDG_DATA_HOME", store.dataHome()}, {"QT_QPA_PLATFORM", "offscreen"}});
    ASSERT_TRUE(host.started());
    testsupport::RawSocket conn = listener.accept(Limit(30000));
    ASSERT_TRUE(conn.valid()) << host.output();
    testsupport::PacketReader reader(conn);
    testsupport::Packet p;
    ASSERT_TRUE(reader.next({8}, p, Limit(20000)));
    ASSERT_FALSE(p.args.empty());
    // The first argument is the client name that the driver passes when it opens the connection.
    EXPECT_EQ("OSP", p.args[0]);
    ASSERT_TRUE(conn.sendAll(testsupport::frame(17, {"true", "0"})));
    ASSERT_TRUE(conn.sendAll(testsupport::frame(58, {"1", "T1", "3.00000", "false", "true"})));
    const std::vector<std::vector<std::string>> sent = {
        {"12.50000", "-3.25000", "100.12500", "0.60000", "0.00000", "0.80000", "1"},
        {"0.00000", "7.75000", "-42.00000", "0.00000", "-1.00000", "0.00000", "2"},
        {"1.00000", "2.00000", "3.00000", "0.00000", "0.00000", "1.00000", "1"},
    };
    // One at a time: the host reads each before the next comes.
    std::string out;
    // The driver keeps only the newest unread point. If two arrived before the host read, it would
    // count two events but print one point, and would then wait for a third until its time ran
    // out.
    for (std::size_t i = 0; i < sent.size(); ++i) {
        ASSERT_TRUE(conn.sendAll(testsupport::frame(36279, sent[i])));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Point i has arrived once there are i + 1 lines, so for i = 0 the loop ends at the first
        // line. After 20 seconds it gives up, and the count check below reports the missing point.
        while (numbersTagged(host.output(Limit(50)), "point").size() <= i &&
               std::chrono::steady_clock::now() < deadline) {
        }
    }
    EXPECT_EQ(0, host.waitExit(Limit(30000))) << host.output();
    out = host.output();
    const auto points = numbersTagged(out, "point");
    ASSERT_EQ(sent.size(), points.size()) << out;
    // The comparison can be exact because these short decimals survive the host's nine-digit
    // output: "-3.25000" is printed as -3.25 and both read back as the same double. The seventh
    // field is not among the host's output and is not compared.
    for (std::size_t i = 0; i < sent.size(); ++i)
        for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(std::stod(sent[i][k]), points[i][k]) << out;
    // Each point is announced once, and the single gi_Init gives a single connecting event.
    EXPECT_EQ(3, eventCount(out, 101)) << out;
    EXPECT_EQ(1, eventCount(out, 120)) << out;
}

// Against the server on the simulated default with the tip active, tracking
// positions arrive on the scenario's tip path.
TEST(HostdrvProcess, TrackingPositionsFollowTheSimulatedTipPath)
{
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, SIM_DEFAULT_SCENARIO, SIM_DEFAULT_DIR});
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(sim.activateTip());
    ChildProcess host({HOSTDRV_HOST_PROGRAM, HOSTDRV_LIBRARY, "positions", "20", "90000"},
                      {{"XDG_DATA_HOME", sim.env["XDG_DATA_HOME"]}, {"QT_QPA_PLATFORM", "offscreen"}});
    ASSERT_TRUE(host.started());
    // This limit is longer than the 90 seconds the host allows itself, so a host that gets too few
    // positions still ends by itself and prints its counts for the failure message.
    const int code = host.waitExit(Limit(120000));
    const std::string out = host.output();
    EXPECT_EQ(0, code) << out << "\nserver:\n" << sim.server->output(Limit(100));
    const auto positions = numbersTagged(out, "position");
    // The host checks its count only after handling all pending events, so it can print more than
    // the 20 it was asked for. Further events may arrive after its last read, hence the lower
    // bound on those too.
    ASSERT_GE(positions.size(), 20u) << out;
    EXPECT_GE(eventCount(out, 105), 20) << out;
    const camsim::Scenario scenario = camsim::loadScenario(SIM_DEFAULT_SCENARIO);
    for (const auto& p : positions) {
        ASSERT_EQ(3u, p.size());
        // A query returns the newest position, which can be later than the one its event
        // announced. The positions are therefore held against the path as a whole and not against
        // a time.
        EXPECT_LT(simdefault::distanceToPath(scenario, p.data(), simdefault::kTipPosition), 0.05)
            << p[0] << " " << p[1] << " " << p[2];
    }
}
