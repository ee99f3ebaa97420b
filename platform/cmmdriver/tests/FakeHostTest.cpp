// The fake host drives a hand-written protocol on the framework's bases:
// the CNC lock, moves reaching the protocol only for the holder, points
// delivered to the status, connection and the modeless guard.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cmmdriver/testing/FakeHost.h"
#include "platform/com/ComObject.h"
#include "platform/com/Registrar.h"
#include "testing/RegistryTestSupport.h"

using namespace CMMDriverLib;

namespace {

// {5E1A0F01-7C3B-4D2E-9A10-6B8F2C4D1E00}
constexpr CLSID CLSID_TestProtocol{0x5E1A0F01, 0x7C3B, 0x4D2E, {0x9A, 0x10, 0x6B, 0x8F, 0x2C, 0x4D, 0x1E, 0x00}};

// Records every hook that reaches it; a touch or a measure delivers its
// contact point, a rapid move an intermediate one.
class TestProtocol : public CCNCProtocolImpl {
public:
    HRESULT internalQueryInterface(REFIID iid, void** ppv) { return CProtocolImpl::internalQueryInterface(iid, ppv); }

    HRESULT DoConnect(BOOL connect) override
    {
        // Recorded before the refusal, so a refused attempt still shows in `reached`. A disconnect
        // is never refused.
        reached.push_back(connect ? "DoConnect 1" : "DoConnect 0");
        return connect && refuseConnection ? E_FAIL : S_OK;
    }
    HRESULT LockVerified_Home(status* result) override
    {
        // Answers ActionPending, unlike the other hooks, so a test can see that the status really
        // comes from the protocol.
        reached.push_back("Home");
        *result = ActionPending;
        return S_OK;
    }
    HRESULT LockVerified_RapidMoveTo(double x, double y, double z, status* result) override
    {
        reached.push_back("RapidMoveTo " + numbers({x, y, z}));
        ProtocolStatus().SendIntermediatePoint(x, y, z);
        *result = ActionOK;
        return S_OK;
    }
    HRESULT LockVerified_MeasureTo(double x, double y, double z, double i, double j, double k, status* result) override
    {
        reached.push_back("MeasureTo " + numbers({x, y, z, i, j, k}));
        ProtocolStatus().SendContactPoint(x, y, z, i, j, k);
        *result = ActionOK;
        return S_OK;
    }
    HRESULT LockVerified_TouchPoint(double x, double y, double z, status* result) override
    {
        reached.push_back("TouchPoint " + numbers({x, y, z}));
        // A touch carries no direction, so the point is delivered with the fixed vector 0, 0, 1.
        ProtocolStatus().SendContactPoint(x, y, z, 0, 0, 1);
        *result = ActionOK;
        return S_OK;
    }
    HRESULT LockVerified_MultiMoveTo(const double* points, LONG count, status* result) override
    {
        // `count` is in points, not doubles: {1, 1, 1, 2, 2, 2} arrives with count 2 and 6 values
        // are read. Nothing is delivered to the status here.
        reached.push_back("MultiMoveTo " + numbers(std::vector<double>(points, points + 3 * count)));
        *result = ActionOK;
        return S_OK;
    }
    HRESULT CancelCNCAction() override
    {
        reached.push_back("Cancel");
        return S_OK;
    }
    // Called when the lock changes hands, not for each request: a holder locking again adds no
    // entry.
    void OnCNCControllingLockChanged(BOOL locked) override { reached.push_back(locked ? "Locked" : "Unlocked"); }

    // Cuts each value to a whole number, so {1, 2, 3} gives "1 2 3" and 1.5 would read as 1. Tests
    // should use whole coordinates.
    static std::string numbers(const std::vector<double>& values)
    {
        std::string s;
        for (double v : values) s += (s.empty() ? "" : " ") + std::to_string(static_cast<int>(v));
        return s;
    }

    // Filled by hooks on the host's thread; tests read it through the fixture's `reached`, which
    // runs there too.
    std::vector<std::string> reached;
    bool refuseConnection = false;
};

// Static, so it is still there when the last protocol counted on it is released.
com::ModuleLock g_lock;

HRESULT createTestProtocol(IUnknown* outer, REFIID riid, void** ppv)
{
    return com::createInstance<TestProtocol>(g_lock, outer, riid, ppv);
}

// The test protocol registered in the process under "Test.Protocol".
class FakeHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registration is checked before `create`, which depends on it; a fatal failure in
        // SetUp keeps the test body from running.
        ASSERT_EQ(S_OK, registered.result());
        ASSERT_EQ(S_OK, host.create("Test.Protocol"));
        // Confirms that the object made through the ProgID is this test's class. The pointer is
        // borrowed: the host's reference keeps it alive.
        protocol = dynamic_cast<TestProtocol*>(host.framework());
        ASSERT_NE(nullptr, protocol);
    }

    std::vector<std::string> reached()
    {
        // Returns a copy made on the host's thread, so later hooks cannot change what a test is
        // comparing.
        return host.run([this] { return protocol->reached; });
    }

    // The order of these members matters. The store must exist before the registration writes to
    // it, and destruction runs backwards: the host releases its protocol, then the class is
    // revoked, then the store goes.
    testsupport::TempRegistryStore store;
    cmmhost::RegisteredClass registered{"Test.Protocol", CLSID_TestProtocol, &createTestProtocol};
    cmmhost::FakeHost host;
    TestProtocol* protocol = nullptr;
};

}  // namespace

TEST_F(FakeHostTest, OnlyTheLockHoldersMovesReachTheProtocol)
{
    const int first = host.addController();
    const int second = host.addController();
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // Preset to ActionOK so that ActionDenied after a refusal shows that the refusing call wrote
    // the status.
    status s = ActionOK;
    // Nobody holds the lock: nothing reaches the protocol.
    EXPECT_EQ(E_ACCESSDENIED, host.home(first, &s));
    EXPECT_EQ(ActionDenied, s);
    EXPECT_EQ(E_ACCESSDENIED, host.unlock(first));

    EXPECT_EQ(S_OK, host.lock(first));
    EXPECT_EQ(S_OK, host.lock(first));  // again: still the holder
    EXPECT_TRUE(host.holdsLock(first));
    EXPECT_EQ(E_ACCESSDENIED, host.lock(second));
    EXPECT_FALSE(host.holdsLock(second));
    // The other controller's moves, cancel and unlock are refused; the lock stays.
    s = ActionOK;
    EXPECT_EQ(E_ACCESSDENIED, host.rapidMoveTo(second, 1, 2, 3, &s));
    EXPECT_EQ(ActionDenied, s);
    EXPECT_EQ(E_ACCESSDENIED, host.cancel(second));
    EXPECT_EQ(E_ACCESSDENIED, host.unlock(second));
    EXPECT_TRUE(host.holdsLock(first));

    // The holder's moves reach the protocol with their arguments and status.
    EXPECT_EQ(S_OK, host.home(first, &s));
    EXPECT_EQ(ActionPending, s);
    EXPECT_EQ(S_OK, host.rapidMoveTo(first, 1, 2, 3, &s));
    EXPECT_EQ(ActionOK, s);
    EXPECT_EQ(S_OK, host.measureTo(first, 4, 5, 6, 0, 1, 0, &s));
    EXPECT_EQ(S_OK, host.touchPoint(first, 7, 8, 9, &s));
    EXPECT_EQ(S_OK, host.multipointMove(first, {1, 1, 1, 2, 2, 2}, &s));
    // Two values do not make a point of three. The refusal comes before the hook, so the expected
    // list holds just one MultiMoveTo.
    EXPECT_EQ(E_INVALIDARG, host.multipointMove(first, {1, 1}, &s));  // not whole points
    EXPECT_EQ(ActionError, s);
    EXPECT_EQ(E_NOTIMPL, host.safeMoveTo(first, 0, 0, 0, &s));  // not served: the default
    EXPECT_EQ(ActionDenied, s);
    EXPECT_EQ(S_OK, host.cancel(first));
    // One unlock is enough although `first` locked twice: the lock is held or free, not counted,
    // and `second` can take it at once.
    EXPECT_EQ(S_OK, host.unlock(first));
    EXPECT_EQ(S_OK, host.lock(second));
    EXPECT_EQ(S_OK, host.touchPoint(second, 3, 2, 1, &s));

    // Refused calls and the repeated lock leave no trace. The last two entries are `second` taking
    // the lock and touching its point.
    const std::vector<std::string> expected = {
        "Locked",       "Home",       "RapidMoveTo 1 2 3", "MeasureTo 4 5 6 0 1 0", "TouchPoint 7 8 9",
        "MultiMoveTo 1 1 1 2 2 2",    "Cancel",            "Unlocked",              "Locked",
        "TouchPoint 3 2 1"};
    EXPECT_EQ(expected, reached());

    // Points delivered to the status, in order.
    const std::vector<DeliveredPoint> points = {{DeliveredPoint::Intermediate, 1, 2, 3, 0, 0, 0},
                                                {DeliveredPoint::Contact, 4, 5, 6, 0, 1, 0},
                                                {DeliveredPoint::Contact, 7, 8, 9, 0, 0, 1},
                                                {DeliveredPoint::Contact, 3, 2, 1, 0, 0, 1}};
    EXPECT_EQ(points, host.status()->delivered());
}

TEST_F(FakeHostTest, ALockHoldersControllerGoneFreesTheLock)
{
    const int first = host.addController();
    EXPECT_EQ(S_OK, host.lock(first));
    // Taken straight from the protocol instead of through `addController`, so the host does not
    // own it and the test can release it early without a second release at teardown.
    ICMMCNCController* third = host.run([this] {
        ICMMCNCController* c = nullptr;
        host.protocol()->GetCNCControllingObject(&c);
        return c;
    });
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(E_ACCESSDENIED, host.run([&] { return third->LockCNCControl(); }));
    // `first` has to let go before `third` can become the holder whose disappearance is tested.
    EXPECT_EQ(S_OK, host.unlock(first));
    EXPECT_EQ(S_OK, host.run([&] { return third->LockCNCControl(); }));
    EXPECT_EQ(E_ACCESSDENIED, host.lock(first));
    // The holder goes: its lock with it.
    host.run([&] { third->Release(); });
    // Read on the host's thread, after the Release there has finished. Null means the protocol no
    // longer points at the released controller.
    EXPECT_EQ(nullptr, host.run([this] { return static_cast<CCNCProtocolImpl*>(protocol)->LockHolder(); }));
    EXPECT_EQ(S_OK, host.lock(first));
}

TEST_F(FakeHostTest, ConnectionRunsTheHookAndARefusalLeavesItDisconnected)
{
    // The flag is set on the host's thread, where the hook reads it.
    host.run([this] { protocol->refuseConnection = true; });
    // The hook's own code comes back to the caller, and the status must not have switched to
    // connected.
    EXPECT_EQ(E_FAIL, host.connect(true));
    EXPECT_FALSE(host.status()->GetConnected());
    host.run([this] { protocol->refuseConnection = false; });
    EXPECT_EQ(S_OK, host.connect(true));
    EXPECT_TRUE(host.status()->GetConnected());
    EXPECT_EQ(S_OK, host.connect(true));  // already: no hook
    EXPECT_EQ(S_OK, host.connect(false));
    EXPECT_FALSE(host.status()->GetConnected());
    // Four connect calls leave three entries: the refused attempt, the accepted one and the
    // disconnect. Connecting while connected adds none.
    EXPECT_EQ((std::vector<std::string>{"DoConnect 1", "DoConnect 1", "DoConnect 0"}), reached());
    // No configurator on this protocol.
    EXPECT_EQ(E_NOTIMPL, host.setScript("/tmp/none.js"));
}

TEST_F(FakeHostTest, TheModelessGuardCountsAroundAGuardedCall)
{
    // The reference is good while the host keeps its protocol, which is to the end of the test.
    CThreadSafeCMMProtocolStatus& status = *host.status();
    EXPECT_EQ(0, status.DisabledModelessCount());
    // Starting at -1 means a block that never ran could not pass as a count.
    int during = -1, nested = -1;
    host.run([&] {
        CClientDisableModeless guard(status);
        during = status.DisabledModelessCount();
        {
            CClientDisableModeless inner(status);
            nested = status.DisabledModelessCount();
        }
    });
    // The count rises with each living guard, 1 and then 2, and is back at 0 when both have ended.
    EXPECT_EQ(1, during);
    EXPECT_EQ(2, nested);
    EXPECT_EQ(0, status.DisabledModelessCount());
    // Nested guards are not merged: each sends its own 0 when it starts and 1 when it ends, the
    // inner one ending first. Reading the count adds no entry.
    EXPECT_EQ((std::vector<std::string>{"EnableModeless 0", "EnableModeless 0", "EnableModeless 1",
                                        "EnableModeless 1"}),
              status.calls());
}
