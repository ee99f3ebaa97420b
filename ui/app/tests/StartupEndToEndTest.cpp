// The start-up against the real server: Brevd on the simulated default, the
// program in-process on the server's tree.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "comm/doortalk/OAToUCB.h"
#include "comm/doortalk/SettingsToUCB.h"
#include "comm/doortalk/StatusToUCB.h"
#include "comm/doortalk/StiffsetDBToUCB.h"
#include "comm/doortalk/TipDBToUCB.h"
#include "comm/doortalk/UforStatusDoorCoder.h"
#include "comm/doortalk/UforStiffsetDBDoorCoder.h"
#include "comm/doortalk/UforTipDBDoorCoder.h"
#include "comm/netlink/OwadClient.h"
#include "ui/app/OSPSettings.h"
#include "testing/simdefault/SimulatedServer.h"
#include "ui/app/OSPOwadClientCB.h"
#include "ui/app/tests/KorvoHarness.h"

namespace {

// What the five services' receivers got.
struct Received {
    int statusEvents = 0;
    std::vector<std::string> tips;
    int bodyLists = 0;
    std::vector<std::string> bodies;
    std::vector<int> settingsGroups;
    std::vector<std::pair<int, int>> accepts;
};

struct StatusRecorder : oisa::StatusToUCB {
    explicit StatusRecorder(Received& r) : r(r) {}
    void onProbeStatus(StatusData::ProbeStatus) override { ++r.statusEvents; }
    void onSensorStatus(StatusData::SensorStatus) override { ++r.statusEvents; }
    void onTipStatus(StatusData::TipStatus) override { ++r.statusEvents; }
    void onCSStatus(StatusData::CSStatus, unsigned short) override { ++r.statusEvents; }
    Received& r;
};
struct TipRecorder : oisa::TipDBToUCB {
    explicit TipRecorder(Received& r) : r(r) {}
    void onTipListCal(std::list<ProbeTipProperties>& tips) override
    {
        for (const auto& t : tips) r.tips.push_back(t.name);
    }
    Received& r;
};
struct BodyRecorder : oisa::StiffsetDBToUCB {
    explicit BodyRecorder(Received& r) : r(r) {}
    void onStiffsetList(std::list<std::string>& names, std::list<unsigned>&) override
    {
        ++r.bodyLists;
        r.bodies.insert(r.bodies.end(), names.begin(), names.end());
    }
    Received& r;
};
struct SettingsRecorder : oisa::SettingsToUCB {
    explicit SettingsRecorder(Received& r) : r(r) {}
    void onSettings(OAData::SettingTypes type, std::string) override { r.settingsGroups.push_back(type); }
    Received& r;
};
struct ControlRecorder : oisa::OAToUCB {
    explicit ControlRecorder(Received& r) : r(r) {}
    void onActionAccept(OAData::Actions action, OAData::Accept accept) override
    {
        r.accepts.emplace_back(action, accept);
    }
    Received& r;
};

bool contains(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(StartupEndToEnd, TheProgramReachesTheRealServerAndLetsGoOfItAtExit)
{
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_SIM_SCENARIO, TRACKER_SIM_DIR});
    ASSERT_TRUE(sim.start());
    korvotest::KorvoHarness h(sim.dataHome(), sim.root());
    ASSERT_TRUE(h.start());
    EXPECT_EQ(theApp.serverPort(), sim.port);
    EXPECT_EQ(theApp.serverAddress(), "127.0.0.1");
    // The tree names the built server as the program's server to start.
    EXPECT_EQ(boost::filesystem::path(theApp.settingsStore()->serverAppPath()), boost::filesystem::path(BREVD_PROGRAM));
    const auto* callback = dynamic_cast<const OSPOwadClientCB*>(theApp.clientCallback().get());
    ASSERT_TRUE(callback);

    // The recorders before the connection is handled: the connection
    // callback identifies and resynchronises by itself.
    Received r;
    theApp.statusCoder()->setCallback(boost::make_shared<StatusRecorder>(r));
    theApp.tipDBCoder()->setCallback(boost::make_shared<TipRecorder>(r));
    theApp.stiffsetDBCoder()->setCallback(boost::make_shared<BodyRecorder>(r));
    theApp.controller()->settingsCoder()->setCallback(boost::make_shared<SettingsRecorder>(r));
    theApp.controller()->setCallback(boost::make_shared<ControlRecorder>(r));
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return callback->isConnected(); }, std::chrono::seconds(30)));
    const bool all = win::pumpMessagesUntil(
        [&] {
            return r.statusEvents > 0 && contains(r.tips, "SIMTIP") &&
                   contains(r.bodies, "SIMPROBE") && !r.settingsGroups.empty() &&
                   std::find(r.accepts.begin(), r.accepts.end(), std::make_pair(7, 0)) != r.accepts.end();
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(all) << "status " << r.statusEvents << ", tips " << r.tips.size() << ", body lists "
                     << r.bodyLists << " (" << r.bodies.size() << " bodies), settings "
                     << r.settingsGroups.size() << ", accepts " << r.accepts.size();

    const auto client = theApp.client();
    ASSERT_EQ(theApp.ExitInstance(), 0);
    EXPECT_EQ(theApp.statusCoder().use_count(), 1);
    // The tip coder is also the controller's and the tip list's (the
    // tip database window's, which lives until the controller goes).
    EXPECT_EQ(theApp.tipDBCoder().use_count(), 3);
    EXPECT_EQ(theApp.controller()->tipDBCoder(), theApp.tipDBCoder());
    // The controller and the rigid-body database dialog's list keep theirs.
    EXPECT_EQ(theApp.stiffsetDBCoder().use_count(), 3);
    EXPECT_EQ(theApp.controller()->stiffsetDBCoder(), theApp.stiffsetDBCoder());
    EXPECT_FALSE(theApp.stiffsetDBCoder()->getCB());
    EXPECT_EQ(theApp.controller()->settingsCoder().use_count(), 1);
    EXPECT_EQ(theApp.clientCallback().use_count(), 1);
    EXPECT_TRUE(sim.server->running());
    EXPECT_TRUE(testsupport::RawSocket::connectTo(sim.port).valid());
}

// Another scenario: its files are made into the server's folder and the
// server's environment names them (what a test of a program that starts the
// server itself hands on).
TEST(SimulatedServerSetUp, AnotherScenarioGetsItsOwnFilesAndEnvironment)
{
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_SIM_SCENARIO, TRACKER_SIM_DIR});
    ASSERT_TRUE(sim.useScenario(TRACKER_SIM_SCENARIO, SIM_DEFAULT_FILES_PROGRAM));
    ASSERT_TRUE(sim.prepare());
    EXPECT_TRUE(boost::filesystem::exists(sim.dir / "sim/operator.txt"));
    EXPECT_TRUE(boost::filesystem::exists(sim.dir / "sim/probe.rb"));
    // The tree's simulated head is that scenario's.
    EXPECT_EQ(sim.env.at("TRACKER_OPERATOR_SCRIPT"), sim.root() + "/sim/operator.txt");
    EXPECT_TRUE(boost::filesystem::exists(sim.root() + "/sim/head.ic0"));
    EXPECT_EQ(sim.env.at("XDG_DATA_HOME"), sim.dataHome());
    EXPECT_TRUE(boost::filesystem::exists(sim.root() + "/config/configOSP.cfg"));
    EXPECT_TRUE(boost::filesystem::exists(sim.root() + "/lang/FR/KorvoViewer_FR.txt"));
    EXPECT_TRUE(boost::filesystem::is_directory(sim.root() + "/Log"));
}

}  // namespace
