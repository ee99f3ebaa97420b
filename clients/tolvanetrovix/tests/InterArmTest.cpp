// The bridge fed through its own copy of the C API and client core by a
// scripted server on loopback, with the recording driver.

#include <gtest/gtest.h>

#include <cmath>

#include "clients/tolvanetrovix/InterArm.h"
#include "clients/tolvanetrovix/TolvaneTrovixSettings.h"
#include "clients/tolvanetrovix/tests/FakeHost.h"
#include "clients/measurelink/MeasureLink.h"
#include "clients/measurelink/tests/MetroTestSupport.h"
#include "comm/doortalk/MeasuredPoint.h"
#include "testing/ComTestSupport.h"

namespace {

// Script and record of the decision callback: `verdict` answers when set, otherwise `stopAt` ends
// the wait.
struct Decisions {
    int calls = 0;
    int stopAt = 3;  // E_TPO_SHOULDSTOP at this call
    std::vector<SCallBackRecordData> seen;
    std::function<int(const SCallBackRecordData&)> verdict;
};
// The callback takes only the record, so it reaches the running test's Decisions through this
// pointer; SetUp sets it and TearDown clears it.
Decisions* g_decisions = nullptr;

int decide(SCallBackRecordData& record)
{
    Decisions& d = *g_decisions;
    // Counted and copied before the verdict is asked, so a verdict can read the number of its own
    // call from g_decisions.
    ++d.calls;
    d.seen.push_back(record);
    if (d.verdict) return d.verdict(record);
    return d.calls >= d.stopAt ? E_TPO_SHOULDSTOP : E_WFR_CONTINUE;
}

// Connects the one InterArm instance to a scripted server. That instance, the settings and the
// driver link outlast a test, so TearDown has to undo what SetUp changed.
struct Bridge : metrotest::MetroFixture {
    metrotest::ScriptedPeer peer;
    std::unique_ptr<MetroOmbrelClient> core;
    tvptest::CallLog log;
    tvptest::RecordingDriver driver{log};
    InterArm& arm = InterArm::get_mutable_instance();
    Decisions decisions;
    SCallBackRecordData record;

    void SetUp() override
    {
        MetroFixture::SetUp();
        tvp::installDriverLink(&driver);
        // A factor other than 1 shows which values are scaled: a coordinate 1 must arrive as 2, a
        // tip diameter 3 must stay 3.
        CTolvaneTrovixSettings::instance().HostUnitsScalingFactorSet(2.0);
        core = coreFor(peer.port());
        g_decisions = &decisions;
        record.pCallbackProbePosition = &decide;
    }
    void TearDown() override
    {
        closeOmbrelConnection();
        core.reset();
        // The link points to a member of this fixture and must not remain installed once the
        // fixture is gone.
        tvp::installDriverLink(nullptr);
        CTolvaneTrovixSettings::instance().HostUnitsScalingFactorSet(1.0);
        g_decisions = nullptr;
        MetroFixture::TearDown();
    }
    void connect()
    {
        // The server's part is played below on this same thread, so the connection cannot be
        // complete when this returns; the state is still 0 then.
        arm.ConnectToDevice();
        EXPECT_EQ(arm.connectionState(), 0u);
        EXPECT_EQ(arm.deviceError(), 0u);
        peer.identify("PolyWorks");
        peer.sendTips();
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(metrotest::waitFor([&] { return arm.IsDeviceConnected(); }));
    }
    // Mode 1 sends a measured point, mode 0 a position only.
    void sendPoint(const double* p, const double* d, int mode)
    {
        oadi::StPacket measure(oisa::kMeasuredPointMsgId);
        oisa::encodeMeasuredPoint(measure, p, d, static_cast<OAData::ProbeMode>(mode));
        peer.send(measure);
    }
    // Driver calls can come from the callback thread, hence the wait.
    bool logged(const std::string& call)
    {
        return metrotest::waitFor([&] { return log.has(call); });
    }
};

}  // namespace

TEST_F(Bridge, MeasuredPointEndsTheWaitScaledWithItsDirectionNegated)
{
    connect();
    const double p[3] = {1, 2, 3}, d[3] = {0, 0.6, 0.8};
    sendPoint(p, d, 1);
    // With the point already queued, the wait can end without asking for a decision, which the
    // zero calls below confirm.
    ASSERT_TRUE(metrotest::waitFor([&] { return arm.queuedRecords() == 1; }));
    EXPECT_TRUE(arm.WaitForRecord(record));
    EXPECT_EQ(decisions.calls, 0);
    EXPECT_EQ(record.bHasProbeData, 1u);
    // The position (1, 2, 3) becomes (2, 4, 6), and the direction (0, 0.6, 0.8) becomes (0, -1.2,
    // -1.6): the factor applies to both.
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(record.position[i], 2 * p[i]);
        EXPECT_DOUBLE_EQ(record.direction[i], -2 * d[i]);
    }
    EXPECT_EQ(arm.tipState(), 2u);
}

TEST_F(Bridge, WithoutAMeasuredPointTheDecisionComesOncePerCycleWithThePreviousValues)
{
    connect();
    const double p[3] = {4, 5, 6}, d[3] = {1, 0, 0};
    sendPoint(p, d, 0);  // a position only
    ASSERT_TRUE(metrotest::waitFor([&] { return arm.queuedRecords() == 1; }));
    // The third decision answers E_TPO_SHOULDSTOP, which makes the wait return false. One queued
    // position serves all three cycles, each showing x = 4 * 2 = 8.
    EXPECT_FALSE(arm.WaitForRecord(record));
    ASSERT_EQ(decisions.calls, 3);
    for (const SCallBackRecordData& r : decisions.seen) {
        EXPECT_EQ(r.bHasProbeData, 0u);
        EXPECT_EQ(r.endButton + r.validate + r.cancel, 0u);
        EXPECT_DOUBLE_EQ(r.position[0], 8);
        EXPECT_DOUBLE_EQ(r.direction[0], -2);
    }
    EXPECT_EQ(arm.queuedRecords(), 0u);
    // Assigned in place, so g_decisions stays valid.
    decisions = Decisions{};
    // E_WFR_SHOULDSTOP also ends the wait, but with true.
    decisions.verdict = [](const SCallBackRecordData&) { return int(E_WFR_SHOULDSTOP); };
    EXPECT_TRUE(arm.WaitForRecord(record));
    EXPECT_EQ(decisions.calls, 1);
}

TEST_F(Bridge, ValidateEndsThroughTheDecisionAndCancelOnlyFlagsCancel)
{
    connect();
    struct Case {
        int message;
        std::uint32_t endButton, validate, cancel;
    };
    // Message 66 must raise endButton and validate together, 67 cancel alone.
    for (const Case& c : {Case{66, 1, 1, 0}, Case{67, 0, 0, 1}}) {
        SCOPED_TRACE(c.message);
        decisions = Decisions{};
        decisions.verdict = [](const SCallBackRecordData& r) {
            if (r.endButton || r.cancel) return int(E_WFR_SHOULDSTOP);
            // If the message never shows in a record, the wait ends with false after about 1000
            // decisions instead of running forever.
            return g_decisions->calls > 1000 ? int(E_TPO_SHOULDSTOP) : int(E_WFR_CONTINUE);
        };
        peer.send(testsupport::makePacket(c.message, {}));
        EXPECT_TRUE(arm.WaitForRecord(record));
        const SCallBackRecordData& last = decisions.seen.back();
        EXPECT_EQ(last.endButton, c.endButton);
        EXPECT_EQ(last.validate, c.validate);
        EXPECT_EQ(last.cancel, c.cancel);
    }
}

TEST_F(Bridge, DeviceStatusFollowsTheDetectionAndTheStylusReportsTheStatusBefore)
{
    connect();
    struct Case {
        bool detected, error, warning;
        std::uint32_t quality;
        int status;
    };
    // An error outranks a warning: the first case has both and gives quality 3 and NOT_READY.
    // Without a detection the quality is 0, yet the status is READY.
    const Case cases[] = {
        {true, true, true, 3, E_DEVICE_STATUS_NOT_READY},
        {true, false, true, 2, E_DEVICE_STATUS_INACCURATE},
        {false, false, false, 0, E_DEVICE_STATUS_READY},
        {true, false, false, 1, E_DEVICE_STATUS_READY},
    };
    for (const Case& c : cases) {
        log.clear();
        tvp::myStatusCB(true, true, c.detected, c.error, c.warning);
        EXPECT_EQ(arm.detectionQuality(), c.quality);
        EXPECT_EQ(arm.GetDeviceStatus(), c.status);
        // The whole log is compared, so each status callback must notify exactly once.
        EXPECT_EQ(log.all(), std::vector<std::string>{"NotifyDeviceStatus " + std::to_string(c.status)});
    }
    tvp::myStatusCB(false, true, false, false, false);
    EXPECT_EQ(arm.tipState(), 1u);
    EXPECT_EQ(arm.GetDeviceStatus(), E_DEVICE_STATUS_NOT_READY);

    // An empty tip name: tip state 0, the status of before reported.
    tvp::myStatusCB(true, true, false, false, false);
    // Drops the notification of the status callback above; the comparison below also fixes the
    // order, diameter before status.
    log.clear();
    tvp::myStylusCB("", 0.0);
    EXPECT_EQ(arm.tipState(), 0u);
    EXPECT_EQ(arm.GetDeviceStatus(), E_DEVICE_STATUS_NOT_READY);
    EXPECT_EQ(log.all(), (std::vector<std::string>{"SetDiameter 0", "NotifyDeviceStatus 0"}));

    // From the server: the diameter unscaled.
    peer.send(testsupport::makePacket(56, {"T1", "3.00000", "true", "true"}));
    EXPECT_TRUE(logged("SetDiameter 3"));
    // Waited for separately, as the logged diameter does not show that the tip name is already
    // set.
    EXPECT_TRUE(metrotest::waitFor([&] { return arm.tipName() == "T1"; }));
    EXPECT_EQ(arm.GetProbeDiameter(), 3.0);
}

TEST_F(Bridge, LostConnectionSetsTheErrorAndReconnectingClearsIt)
{
    // While connected the callback thread is in an apartment of its own: an
    // object it registers is proxied, and cut off once it disconnected.
    tvptest::FakeSettingsStore object(log);
    std::atomic<DWORD> cookie{0};
    // Runs on the callback thread, so the object is registered from that thread's apartment. A
    // cookie of 0 means not registered yet; later notifications then leave the registration alone.
    driver.onNotify = [&] {
        DWORD c = 0;
        if (cookie == 0 && testsupport::globalTable() &&
            SUCCEEDED(testsupport::globalTable()->RegisterInterfaceInGlobal(&object, IID_HostSettingsStore, &c)))
            cookie = c;
    };
    connect();
    ASSERT_TRUE(metrotest::waitFor([&] { return cookie != 0; }));
    testsupport::StaThread other;
    auto fetch = [&] {
        return other.run([&] {
            void* p = nullptr;
            const HRESULT hr = testsupport::globalTable()->GetInterfaceFromGlobal(cookie, IID_HostSettingsStore, &p);
            // From another apartment the table must give a pointer other than the object's own.
            // The SetInt call through it stores the serving thread in lastThread.
            const bool proxy = SUCCEEDED(hr) && p != static_cast<HostSettingsStore*>(&object);
            LONG v = 0;
            const bool served = proxy && SUCCEEDED(static_cast<HostSettingsStore*>(p)->SetInt(nullptr, nullptr, 1)) &&
                                v == 0;
            if (p) static_cast<IUnknown*>(p)->Release();
            // A failed fetch returns its own code, so the test can tell a cut-off object from one
            // that was not proxied.
            return SUCCEEDED(hr) ? (proxy && served ? S_OK : E_FAIL) : hr;
        });
    };
    EXPECT_EQ(fetch(), S_OK);
    EXPECT_EQ(object.lastThread, driver.lastThread);  // served on the callback thread

    peer.conn.close();
    ASSERT_TRUE(metrotest::waitFor([&] { return arm.deviceError() == 2; }));
    EXPECT_EQ(arm.connectionState(), 0u);
    EXPECT_TRUE(arm.DeviceHasError());
    EXPECT_TRUE(logged("NotifyConnectionLost"));
    // The registration is still in the table, but the apartment that served the object has ended
    // with the connection.
    EXPECT_EQ(fetch(), RPC_E_DISCONNECTED);
    other.run([&] { testsupport::globalTable()->RevokeInterfaceFromGlobal(cookie); });
    // Not 0, so the hook does not register the object again during the second connection.
    cookie = DWORD(-1);  // no more registrations

    connect();
    EXPECT_EQ(arm.deviceError(), 0u);
    // connect() saw state 0 right after the request; 2 is the state once connected.
    EXPECT_EQ(arm.connectionState(), 2u);
    EXPECT_TRUE(arm.DisconnectFromDevice());
    ASSERT_TRUE(metrotest::waitFor([&] { return !arm.IsDeviceConnected(); }));
}
