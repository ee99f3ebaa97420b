// The bridge against a Brevd on the simulated default at a free loopback
// port: the test's registry names the server's data tree, so the plug-in's
// client core reads the port from its configOSP.cfg.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <sstream>
#include <vector>

#include "clients/measurelink/core/MetroOmbrelClient.h"
#include "clients/measurelink/tests/MetroTestSupport.h"
#include "clients/tolvanetrovix/CTolvaneTrovix.h"
#include "clients/tolvanetrovix/InterArm.h"
#include "clients/tolvanetrovix/TolvaneTrovixSettings.h"
#include "clients/tolvanetrovix/tests/FakeHost.h"
#include "platform/camsim/scenario/Scenario.h"
#include "platform/win/Registry.h"
#include "platform/win/Window.h"
#include "testing/ChildProcess.h"
#include "testing/ComTestSupport.h"
#include "testing/simdefault/SimDefaultFiles.h"
#include "testing/simdefault/SimServerTree.h"
#include "testing/simdefault/SimulatedServer.h"

namespace {

// The record callback takes no argument for its caller's data, so collect() reaches the running
// test's list and time limit through g_collected.
struct Collected {
    std::vector<SCallBackRecordData> records;
    std::chrono::steady_clock::time_point deadline;
};
Collected* g_collected = nullptr;

// Keeps each new position; stops after 20, or at the deadline.
int collect(SCallBackRecordData& r)
{
    // g_collected must point to a live Collected for as long as a record carrying this callback
    // can be delivered.
    Collected& c = *g_collected;
    // A position is compared only with the last one kept, and exactly: A, A, B, A keeps A, B, A.
    // The empty() test comes first because back() on an empty vector is undefined.
    const bool fresh = c.records.empty() || r.position[0] != c.records.back().position[0] ||
                       r.position[1] != c.records.back().position[1] ||
                       r.position[2] != c.records.back().position[2];
    // A record at exactly the origin is dropped and does not count towards the 20.
    if (fresh && (r.position[0] != 0 || r.position[1] != 0 || r.position[2] != 0)) c.records.push_back(r);
    // The deadline is looked at only when a record arrives. Passing it stops the collection with
    // fewer than 20 records, which the caller must check.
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
    // Declared first and so destroyed last: the server is still there when the scope-end handler
    // below disconnects from it.
    simdefault::SimulatedServer sim(
        {BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, SIM_DEFAULT_SCENARIO, SIM_DEFAULT_DIR});
    ASSERT_TRUE(sim.start());
    // The store must be in place before the connection is made, because the port is found through
    // it.
    win::setRegistryStoreRoot(sim.env["XDG_DATA_HOME"] + "/tracker/registry");
    tvptest::CallLog log;
    tvptest::RecordingDriver driver(log);
    tvp::installDriverLink(&driver);
    auto core = std::make_unique<MetroOmbrelClient>();
    MetroOmbrelClient::setInstance(core.get());
    InterArm& arm = InterArm::get_mutable_instance();
    // Whichever way the test ends: disconnected, and nothing of it left in the process.
    testsupport::AtScopeEnd restore([&] {
        g_collected = nullptr;
        // After a full run the state is already 0 and this is skipped; it acts when an ASSERT left
        // the test early.
        if (arm.connectionState() != 0) arm.DisconnectFromDevice();
        core.reset();
        MetroOmbrelClient::setInstance(nullptr);
        tvp::installDriverLink(nullptr);
        // The settings object is shared by the whole process, so a factor left here would scale
        // the values of later tests.
        CTolvaneTrovixSettings::instance().HostUnitsScalingFactorSet(1.0);
        win::setRegistryStoreRoot("");
    });
    // Host units per mm: 25.4 mm become 1 host unit, 1 mm about 0.03937.
    const double f = 1 / 25.4;
    ASSERT_TRUE(CTolvaneTrovixSettings::instance().HostUnitsScalingFactorSet(f));

    arm.ConnectToDevice();
    // The state is polled while messages are pumped. Everything below needs the connection, hence
    // ASSERT; the server's output goes into the failure text.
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
    // The 60 seconds start only now, so the waits for the tip and the status above do not use them
    // up.
    collected.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    g_collected = &collected;
    SCallBackRecordData record;
    record.pCallbackProbePosition = &collect;
    arm.WaitForRecord(record);
    // collected is declared after the scope-end handler and so is destroyed before it runs.
    // Clearing the pointer here keeps it from dangling, also when the next ASSERT returns.
    g_collected = nullptr;
    ASSERT_GE(collected.records.size(), 20u) << sim.server->output(std::chrono::milliseconds(100));
    const camsim::Scenario scenario = camsim::loadScenario(SIM_DEFAULT_SCENARIO);
    for (const SCallBackRecordData& r : collected.records) {
        double at[3], dir[3];
        for (int i = 0; i < 3; ++i) {
            // Back to mm for the comparison with the scenario: 1 host unit / (1/25.4) = 25.4 mm.
            at[i] = r.position[i] / f;
            // The direction arrives scaled by the factor and reversed. Dividing by -f undoes both:
            // (0, 0, -0.03937) becomes (0, 0, 1).
            dir[i] = r.direction[i] / -f;
        }
        const simdefault::PathPoint truth = simdefault::nearestOnPath(
            scenario, at, simdefault::kTipPosition, simdefault::kTipDirection);
        EXPECT_LT(truth.distance, 0.05) << at[0] << " " << at[1] << " " << at[2];
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(dir[i], truth.direction[i], 0.001) << i;
    }

    EXPECT_TRUE(arm.DisconnectFromDevice());
    // Waiting for state 0 also means that the scope-end handler has nothing left to disconnect.
    EXPECT_TRUE(waitUntil([&] { return arm.connectionState() == 0; }));
}

namespace {

// Whether a point of the host (host units, the direction negated) lies on
// the scripted tip path.
::testing::AssertionResult onTipPath(const camsim::Scenario& scenario, const double* position,
                                     const double* direction, double f)
{
    // position and direction each point to three doubles. f must be the factor that was set when
    // the point was delivered, or the result is not in mm.
    double at[3], dir[3];
    for (int i = 0; i < 3; ++i) {
        at[i] = position[i] / f;
        dir[i] = direction[i] / -f;
    }
    const simdefault::PathPoint truth =
        simdefault::nearestOnPath(scenario, at, simdefault::kTipPosition, simdefault::kTipDirection);
    // Exactly 0.05 mm already fails, the same limit as EXPECT_LT in the test above.
    if (truth.distance >= 0.05)
        return ::testing::AssertionFailure() << at[0] << " " << at[1] << " " << at[2] << " is "
                                             << truth.distance << " mm off the path";
    for (int i = 0; i < 3; ++i)
        if (std::abs(dir[i] - truth.direction[i]) > 0.001)
            return ::testing::AssertionFailure() << "direction " << dir[0] << " " << dir[1] << " " << dir[2];
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(TolvaneTrovixProcess, TheDriverHandsTheHostThePointsOfARunningServer)
{
    // The probe's measuring button held about every 3 s: multi-shot points.
    std::vector<std::string> presses = {"wait-window \"OmbrelProbeDlg Simulation\""};
    // Each round takes 1000 + 2000 ms, so 30 rounds give about 90 s of presses once the window is
    // there. That outlasts a single 60 s wait below, but not all of them in a row.
    for (int i = 0; i < 30; ++i) {
        presses.push_back("wait 1000");
        presses.push_back("press \"Mesurer\" 2000");
    }
    simdefault::SimulatedServer sim(
        {BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, SIM_DEFAULT_SCENARIO, SIM_DEFAULT_DIR}, presses);
    ASSERT_TRUE(sim.start());
    win::setRegistryStoreRoot(sim.env["XDG_DATA_HOME"] + "/tracker/registry");
    auto core = std::make_unique<MetroOmbrelClient>();
    MetroOmbrelClient::setInstance(core.get());

    // The driver is one object for the whole process. Its site cookie and its loops would outlast
    // the test, which is why the scope-end handler resets them.
    CTolvaneTrovix& driver = CTolvaneTrovix::Instance();
    tvp::installDriverLink(&driver);
    tvptest::CallLog log;
    tvptest::FakeProbeFeedback feedback(log);
    tvptest::FakePointSink sink(log);
    tvptest::FakeSettingsStore store(log);
    store.ints[{"TolvaneTrovix Plugin", "PROBING_MODE"}] = 0;
    // Held by pointer so that the handler below can end this thread at a chosen moment, after the
    // last call that has to run on it.
    auto host = std::make_unique<testsupport::StaThread>();
    // 0 means nothing is registered yet. The handler reads the variable by reference, so it
    // revokes only an entry that was really made.
    DWORD storeCookie = 0;
    // Whichever way the test ends: the driver disconnected with its loops
    // ended, the store's entry revoked on its thread, nothing of the test
    // left in the process.
    testsupport::AtScopeEnd restore([&] {
        // Either condition alone is enough, so a test that stopped halfway through connecting is
        // undone as well. The log, feedback, sink and store are declared earlier and are still
        // alive during this call.
        if (driver.RunningWorkers() != 0 || InterArm::get_mutable_instance().IsDeviceConnected())
            host->run([&] { return driver.Disconnect(); }, std::chrono::seconds(30));
        // The loops end before the store's entry, the host thread and the client core go, since a
        // running loop may still use them.
        waitUntil([&] { return driver.RunningWorkers() == 0; });
        if (storeCookie != 0)
            host->run([&] { testsupport::globalTable()->RevokeInterfaceFromGlobal(storeCookie); });
        host.reset();
        driver.SetPluginSiteCookie(0);
        core.reset();
        MetroOmbrelClient::setInstance(nullptr);
        tvp::installDriverLink(nullptr);
        CTolvaneTrovixSettings::instance().HostUnitsScalingFactorSet(1.0);
        win::setRegistryStoreRoot("");
    });
    const double f = 1 / 25.4;
    // Registered on the host's thread, which is the store's apartment, so calls from other
    // apartments are marshalled back to it. If registration fails, c stays 0 and the ASSERT below
    // ends the test.
    storeCookie = host->run([&] {
        DWORD c = 0;
        testsupport::globalTable()->RegisterInterfaceInGlobal(&store, IID_HostSettingsStore, &c);
        driver.SetPluginSiteCookie(c);
        return c;
    });
    ASSERT_NE(storeCookie, 0u);
    // Set before connecting, so that positions reported from then on are already in host units.
    ASSERT_EQ(S_OK, host->run([&] { return tvp::PluginSettingsMembers::UnitsScalingFactorSet(f); }));
    // Counted with the host thread already running and nothing connected, so whatever Connect adds
    // must be gone again at the end.
    const std::size_t threadsBefore = metrotest::liveThreads();

    ASSERT_TRUE(host->run([&] { return driver.Connect(feedback.unknown()); }, std::chrono::seconds(30)))
        << sim.server->output(std::chrono::milliseconds(100));
    ASSERT_TRUE(sim.activateTip());
    EXPECT_TRUE(waitUntil([&] { return feedback.calls.count("TipDiameter") >= 1; }));
    const camsim::Scenario scenario = camsim::loadScenario(SIM_DEFAULT_SCENARIO);

    // Probe positions, off the origin the driver starts from.
    auto positions = [&] {
        // Each call takes a new copy of what has arrived so far. The loop after the wait may
        // therefore see more than 20 positions.
        std::vector<tvptest::HostCall> out;
        for (const auto& c : feedback.calls.named("ProbePositionDirection"))
            if (c.values[0] != 0 || c.values[1] != 0 || c.values[2] != 0) out.push_back(c);
        return out;
    };
    ASSERT_TRUE(waitUntil([&] { return positions().size() >= 20; })) << sim.server->output(std::chrono::milliseconds(100));
    // values holds the position in elements 0 to 2 and the direction in 3 to 5.
    for (const auto& c : positions()) EXPECT_TRUE(onTipPath(scenario, &c.values[0], &c.values[3], f));

    ASSERT_TRUE(host->run([&] { return driver.ProbingStart(&sink, true); }));
    ASSERT_TRUE(waitUntil([&] { return sink.points().size() >= 20; })) << sim.server->output(std::chrono::milliseconds(100));
    // Probing ends before the points are examined.
    EXPECT_TRUE(host->run([&] { return driver.ProbingEnd(); }));
    for (const auto& p : sink.points()) {
        const double at[3] = {p[0], p[1], p[2]}, dir[3] = {p[3], p[4], p[5]};
        EXPECT_TRUE(onTipPath(scenario, at, dir, f));
    }
    // Each delivery is followed by its LastPoint; position updates and the
    // probing loop's mode changes come from other threads and may fall
    // between the two.
    std::vector<std::string> calls;
    // rfind with position 0 matches only at the start, so it tests for a prefix. ReceivePoints,
    // ProbePositionDirection, LastPoint is reduced to ReceivePoints, LastPoint, which makes the
    // two neighbours for the check below.
    for (const std::string& c : log.all())
        if (c.rfind("ProbePositionDirection", 0) != 0 && c.rfind("ContinuousMode", 0) != 0)
            calls.push_back(c);
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].rfind("ReceivePoints", 0) == 0) {
            // A delivery at the very end of the log has no LastPoint. The test fails here instead
            // of reading past the end of the vector.
            ASSERT_LT(i + 1, calls.size());
            EXPECT_EQ(calls[i + 1], "LastPoint");
        }

    EXPECT_TRUE(host->run([&] { return driver.Disconnect(); }, std::chrono::seconds(30)));
    // Both are polled, since a loop may be counted as ended shortly before its thread is gone.
    // Fewer threads than before are accepted, because one counted earlier may have ended by
    // itself.
    EXPECT_TRUE(waitUntil([&] { return driver.RunningWorkers() == 0 && metrotest::liveThreads() <= threadsBefore; }))
        << metrotest::liveThreads() << " threads, " << threadsBefore << " before";
}

TEST(TolvaneTrovixProcess, AHostThatKnowsOnlyTheProgIdMeasuresThroughThePlugin)
{
    std::vector<std::string> presses = {"wait-window \"OmbrelProbeDlg Simulation\""};
    for (int i = 0; i < 30; ++i) {
        presses.push_back("wait 1000");
        presses.push_back("press \"Mesurer\" 2000");
    }
    simdefault::SimulatedServer sim(
        {BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, SIM_DEFAULT_SCENARIO, SIM_DEFAULT_DIR}, presses);
    ASSERT_TRUE(sim.start());
    // The tip is activated before the child starts, because the child only waits for positions and
    // cannot activate it.
    ASSERT_TRUE(sim.activateTip());
    // sim.env gives the child the same XDG_DATA_HOME, so it registers the plug-in in the store
    // examined at the end.
    testsupport::ChildProcess host({TOLVANE_HOST_PROGRAM, TOLVANETROVIX_LIBRARY}, sim.env, true);
    ASSERT_TRUE(host.started());
    // 120 s covers the child's two waits of up to 60 s each, for positions and for recorded
    // points.
    const int code = host.waitExit(std::chrono::milliseconds(120000));
    const std::string out = host.output();
    // Not an ASSERT: the points printed before a failing step are still checked.
    EXPECT_EQ(0, code) << host.errors() << "\n" << sim.server->output(std::chrono::milliseconds(100));

    const camsim::Scenario scenario = camsim::loadScenario(SIM_DEFAULT_SCENARIO);
    const double f = 1 / 25.4;
    std::map<std::string, int> counts;
    std::istringstream lines(out);
    std::string tag;
    double v[6];
    // Reading stops at the first line that is not a tag and six numbers. Stray output would
    // therefore show up as too few points below.
    while (lines >> tag >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5]) {
        ++counts[tag];
        EXPECT_TRUE(onTipPath(scenario, v, v + 3, f)) << tag;
    }
    // operator[] gives 0 for a tag that never came, so a missing kind fails the comparison. The
    // child waits for 20 of each kind before it prints.
    EXPECT_GE(counts["slot17"], 20) << out;
    EXPECT_GE(counts["sink"], 20) << out;

    // Unregistered again: the class's keys are gone, the CLSID key stays.
    win::setRegistryStoreRoot(sim.env["XDG_DATA_HOME"] + "/tracker/registry");
    win::RegKey key;
    // Opening CLSID also shows that this is the store the child wrote to; in a wrong or empty
    // store the NotFound below would prove nothing.
    EXPECT_EQ(win::RegStatus::Ok, win::regOpenKey(win::RegKey::root(win::RegRoot::ClassesRoot), "CLSID",
                                                  win::RegAccess::Read, key));
    EXPECT_EQ(win::RegStatus::NotFound,
              win::regOpenKey(win::RegKey::root(win::RegRoot::ClassesRoot),
                              "TolvaneTrovix.TolvaneTrovixPlugin", win::RegAccess::Read, key));
    win::setRegistryStoreRoot("");
}
