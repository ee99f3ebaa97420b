// The bridge against a Brevd on the simulated default at a free loopback
// port: the test's registry names the server's data tree, so the plug-in's
// client core reads the port from its configOSP.cfg.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "clients/measurelink/core/MetroOmbrelClient.h"
#include "clients/tolvanetrovix/InterArm.h"
#include "clients/tolvanetrovix/TolvaneTrovixSettings.h"
#include "clients/tolvanetrovix/tests/FakeHost.h"
#include "platform/camsim/scenario/Scenario.h"
#include "platform/win/Registry.h"
#include "platform/win/Window.h"
#include "testing/simdefault/SimDefaultFiles.h"
#include "testing/simdefault/SimServerTree.h"
#include "testing/simdefault/SimulatedServer.h"

namespace {

struct Collected {
    std::vector<SCallBackRecordData> records;
    std::chrono::steady_clock::time_point deadline;
};
Collected* g_collected = nullptr;

// Keeps each new position; stops after 20, or at the deadline.
int collect(SCallBackRecordData& r)
{
    Collected& c = *g_collected;
    const bool fresh = c.records.empty() || r.position[0] != c.records.back().position[0] ||
                       r.position[1] != c.records.back().position[1] ||
                       r.position[2] != c.records.back().position[2];
    if (fresh && (r.position[0] != 0 || r.position[1] != 0 || r.position[2] != 0)) c.records.push_back(r);
    if (c.records.size() >= 20 || std::chrono::steady_clock::now() > c.deadline) return E_TPO_SHOULDSTOP;
    return E_WFR_CONTINUE;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60))
{
    return win::pumpMessagesUntil(done, limit);
}

}  // namespace

TEST(TolvaneTrovixProcess, PointsOfARunningServerReachThePluginInHostUnits)
{
    simdefault::SimulatedServer sim(
        {BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, SIM_DEFAULT_SCENARIO, SIM_DEFAULT_DIR});
    ASSERT_TRUE(sim.start());
    win::setRegistryStoreRoot(sim.env["XDG_DATA_HOME"] + "/tracker/registry");
    tvptest::CallLog log;
    tvptest::RecordingDriver driver(log);
    tvp::installDriverLink(&driver);
    const double f = 1 / 25.4;
    ASSERT_TRUE(CTolvaneTrovixSettings::instance().HostUnitsScalingFactorSet(f));
    auto core = std::make_unique<MetroOmbrelClient>();
    MetroOmbrelClient::setInstance(core.get());
    InterArm& arm = InterArm::get_mutable_instance();

    arm.ConnectToDevice();
    ASSERT_TRUE(waitUntil([&] { return arm.connectionState() == 2; }))
        << sim.server->output(std::chrono::milliseconds(100));
    ASSERT_TRUE(sim.activateTip());
    EXPECT_TRUE(waitUntil([&] { return log.has("SetDiameter 3"); }));
    // The driver hears of every status; on the simulated default the server
    // still reports the device not ready here (status 2), which is open.
    EXPECT_TRUE(waitUntil([&] {
        return log.has("NotifyDeviceStatus 0") || log.has("NotifyDeviceStatus 2");
    }, std::chrono::seconds(20))) << ::testing::PrintToString(log.all());
    EXPECT_EQ(arm.tipName(), simdefault::kTipName);

    Collected collected;
    collected.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    g_collected = &collected;
    SCallBackRecordData record;
    record.pCallbackProbePosition = &collect;
    arm.WaitForRecord(record);
    g_collected = nullptr;
    ASSERT_GE(collected.records.size(), 20u) << sim.server->output(std::chrono::milliseconds(100));
    const camsim::Scenario scenario = camsim::loadScenario(SIM_DEFAULT_SCENARIO);
    for (const SCallBackRecordData& r : collected.records) {
        double at[3], dir[3];
        for (int i = 0; i < 3; ++i) {
            at[i] = r.position[i] / f;
            dir[i] = r.direction[i] / -f;
        }
        const simdefault::PathPoint truth = simdefault::nearestOnPath(
            scenario, at, simdefault::kTipPosition, simdefault::kTipDirection);
        EXPECT_LT(truth.distance, 0.05) << at[0] << " " << at[1] << " " << at[2];
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(dir[i], truth.direction[i], 0.001) << i;
    }

    EXPECT_TRUE(arm.DisconnectFromDevice());
    EXPECT_TRUE(waitUntil([&] { return arm.connectionState() == 0; }));
    core.reset();
    MetroOmbrelClient::setInstance(nullptr);
    tvp::installDriverLink(nullptr);
    CTolvaneTrovixSettings::instance().HostUnitsScalingFactorSet(1.0);
    win::setRegistryStoreRoot("");
}
