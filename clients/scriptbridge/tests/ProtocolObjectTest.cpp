// The "Protocol" object of protocol scripts (version-3 engine) against the
// fake host's protocol status, on the manual clock.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "clients/scriptbridge/ScriptBridgeTypes.h"
#include "clients/scriptbridge/tests/RecordingSink.h"
#include "clients/scriptbridge/tests/ScriptHostFixture.h"
#include "library/processing/math/MatrixTH.h"
#include "platform/win/Module.h"
#include "platform/win/Registry.h"

using namespace scripthost;

namespace {

// Runs version-3 scripts and compares what they read, set and send with the state of the fake
// status, protocol and management objects. start() puts the `attempt` helper before the script and
// runs it; the tests then call script functions by name and get the results back as text. Direct
// calls on the engine object stay inside onEngine, and calls through the proxy stay inside onHost.
// Time-dependent tests move the manual clock themselves, so expected counts follow from exact
// milliseconds. Objects that a test lends to the engine are checked for their reference count once
// the engine has let go.
const std::string kIjkMissing =
    "0x80020009: I,J,K not provided (or type mismatch) with UseAveragedTrackingForContactIJK "
    "disabled";
const std::string kInvalidPage = "0x80020009: URL to dialog HTML page is invalid";

// Script helpers every test script starts with: `attempt` answers "ok" or
// the error's message.
const char* const kProtocolPrelude = R"(
function attempt(f) { try { f(); return "ok"; } catch (e) { return e.message; } }
)";

VARIANT text16(const std::string& s)
{
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = com::toBstr(s);
    return v;
}

// Borrows the pointer without AddRef. Such an argument must not go through VariantClear, which
// would release a reference that was not taken.
VARIANT dispatchArg(IDispatch* d)
{
    VARIANT v;
    v.vt = VT_DISPATCH;
    v.pdispVal = d;
    return v;
}

// A probe head of the script's own.
class ScriptsHead final
    : public com::DispatchImpl<IIndexableProbeHeadProtocol, &scriptbridge::probeHeadTypeInfo> {
public:
    // The count starts at 1 for the test that declares the object. Release does not delete, so the
    // object can live on the stack and the final count can still be read.
    std::atomic<ULONG> refs{1};
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        // The output is null before this check, so a refused interface leaves no stale pointer
        // with the caller.
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_IIndexableProbeHeadProtocol)
            return E_NOINTERFACE;
        *ppv = static_cast<IIndexableProbeHeadProtocol*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT SetAngles(double, double, status* result) override
    {
        *result = ActionOK;
        return S_OK;
    }
    HRESULT GetAngles(double* a, double* b) override
    {
        *a = *b = 0;
        return S_OK;
    }
    HRESULT AnglesAreTrusted(VARIANT_BOOL, VARIANT_BOOL* t) override
    {
        *t = VARIANT_TRUE;
        return S_OK;
    }
};

// A property bag of the protocol's management query.
class PropertyBag final : public IRegPropertyBag {
public:
    std::atomic<ULONG> refs{1};
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_IRegPropertyBag)
            return E_NOINTERFACE;
        *ppv = static_cast<IRegPropertyBag*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    // Reports no type information, and the name and invoke members below refuse. That is enough
    // for a script that merely compares Properties with null.
    HRESULT GetTypeInfoCount(UINT* n) override
    {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
};

// Has static storage and a Release that does not delete, so the count can be compared with 1 after
// the protocol using it is gone.
PropertyBag g_protocolBag;

// A protocol that answers the framework's management query: the bag and
// the folder "D:\probes".
class StorageProtocol : public TestProtocol, public ICMMProtocolManagementQuery {
public:
    // Adds one interface to those of TestProtocol; other ids go on to the base, so the object
    // still serves as an ordinary protocol.
    HRESULT internalQueryInterface(REFIID iid, void** ppv)
    {
        if (iid == IID_ICMMProtocolManagementQuery)
            return answer(static_cast<ICMMProtocolManagementQuery*>(this), ppv);
        return TestProtocol::internalQueryInterface(iid, ppv);
    }
    HRESULT GetPropertyStorage(IUnknown** storage) override
    {
        *storage = &g_protocolBag;
        // The pointer handed out carries its own reference, which the receiver has to release.
        g_protocolBag.AddRef();
        return S_OK;
    }
    HRESULT GetStorageFolder(BSTR* folder) override
    {
        *folder = com::toBstr("D:\\probes");
        return S_OK;
    }
};

// What the stand-in of the system's HTML dialog was given.
struct HtmlShown {
    win::HWND parent = nullptr;
    std::string url;
    std::u16string features;
    // Stays -1 when no status was set for the recorder, which tells "not read" apart from a count
    // of 0.
    int modelessDisabled = -1;
};
std::mutex g_htmlMutex;
std::vector<HtmlShown> g_htmlShown;
// Borrowed from the running test, which sets it before showing a dialog and clears it at the end,
// because the status belongs to that test's fixture.
CMMDriverLib::CThreadSafeCMMProtocolStatus* g_htmlStatus = nullptr;

// Reached through a cast function pointer, so the compiler does not check this signature against
// ShowHTMLDialog; parameters and return type have to be kept matching by hand.
HRESULT recordHtmlDialog(win::HWND parent, IMoniker* moniker, VARIANT*, LPOLESTR features,
                         VARIANT* result)
{
    HtmlShown s;
    s.parent = parent;
    LPOLESTR name = nullptr;
    if (SUCCEEDED(moniker->GetDisplayName(nullptr, nullptr, &name))) {
        s.url = com::toUtf8(name);
        // A moniker's display name is allocated for the caller, who frees it with CoTaskMemFree.
        CoTaskMemFree(name);
    }
    // The marker keeps a null feature string apart from an empty one in the comparison.
    s.features = features ? features : u"<null>";
    // Read during the call, since the count is expected to be back at 0 once the dialog has
    // returned.
    if (g_htmlStatus) s.modelessDisabled = g_htmlStatus->DisabledModelessCount();
    if (result) {
        result->vt = VT_I4;
        // An arbitrary result that the script must get back as the value of its own ShowHTMLDialog
        // call.
        result->lVal = 42;
    }
    std::lock_guard<std::mutex> lock(g_htmlMutex);
    g_htmlShown.push_back(s);
    return S_OK;
}

class ProtocolObject : public ScriptHost {
protected:
    // The engine object on its own thread (direct calls there only).
    scriptbridge::CMMDriverScript3Internal& engine3()
    {
        // The downcast is unchecked. It holds because start() makes the version-3 engine by
        // passing false for `older`.
        return *static_cast<scriptbridge::CMMDriverScript3Internal*>(&host());
    }
    void start(const std::string& script)
    {
        // The prelude goes first so that `attempt` is defined for the script's top-level code as
        // well as for its functions.
        makeEngine(false, std::string(kProtocolPrelude) + script);
        ASSERT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    }
};

// The tick counter wraps 60 ms after the engine is made.
class ProtocolObjectAtWrap : public ProtocolObject {
protected:
    ProtocolObjectAtWrap()
    {
        // Destroys the old clock before the new one is built; the assignment alone would have both
        // alive for a moment. This happens in the constructor, so start() makes the engine on the
        // new clock.
        clock.reset();
        // 4294967296 is 2^32, where a 32-bit millisecond counter returns to 0.
        clock = std::make_unique<timekeep::ManualClock>(4294967296.0 - 60);
    }
};

}  // namespace

TEST_F(ProtocolObject, ContactPointsWithoutDirectionFailOrTakeTheAveragedTrackingDirection)
{
    start(R"(
function contact(x, y, z, i) { return attempt(function () { SendContactPoint(x, y, z, i, 0, 0); }); }
function bare(x, y, z) { return attempt(function () { SendContactPoint(x, y, z); }); }
function track(x, y, z) { SendTrackingPoint(x, y, z); }
function trackWith(x, y, z, i, j, k) { SendTrackingPoint(x, y, z, i, j, k); }
function averaging(on) { UseAveragedTrackingForContactIJK = on; return UseAveragedTrackingForContactIJK; }
)");
    EXPECT_EQ(kIjkMissing, call(u"bare", {number(1), number(2), number(3)}));
    // A direction that does not convert to a number is treated like a missing one.
    EXPECT_EQ(kIjkMissing, callWith(u"contact", {number(1), number(2), number(3), text16("north")}));
    // Both failed calls must leave nothing behind, otherwise the indexes into the delivered points
    // below would shift.
    EXPECT_TRUE(status().delivered().empty());
    EXPECT_EQ("ok", call(u"contact", {number(1), number(2), number(3), number(1)}));

    // Tracking points: with a direction that converts, and without.
    callWith(u"trackWith", {number(0), number(0), number(0), number(0), number(0), text16("1")});
    // Unlike a contact point, a tracking point with an unusable direction is still delivered, with
    // zeros for the direction.
    callWith(u"trackWith", {number(2), number(0), number(0), number(0), number(0), text16("up")});
    call(u"track", {number(2), number(2), number(0)});
    VARIANT on;
    on.vt = VT_BOOL;
    on.boolVal = VARIANT_TRUE;
    EXPECT_EQ("true", call(u"averaging", {on}));
    EXPECT_EQ("ok", call(u"bare", {number(4), number(6), number(9)}));
    // With averaging on, "north" no longer fails. This call must give the same direction as the
    // one before, so a contact point does not use up the collected tracking points.
    EXPECT_EQ("ok", callWith(u"contact", {number(4), number(6), number(9), text16("north")}));

    // The mean of the three tracking points and the unit vector to the
    // contact point, worked out here.
    const double mean[3] = {4.0 / 3, 2.0 / 3, 0};
    // With the mean (4/3, 2/3, 0) the difference is (8/3, 16/3, 9) and its length about 10.796,
    // which gives roughly (0.247, 0.494, 0.834).
    double d[3] = {4 - mean[0], 6 - mean[1], 9 - mean[2]};
    const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double& c : d) c /= n;
    using P = CMMDriverLib::DeliveredPoint;
    const std::vector<P> points = status().delivered();
    // One contact with a direction, three tracking points and two averaged contacts; the two
    // refused contacts are absent.
    ASSERT_EQ(6u, points.size());
    EXPECT_EQ((P{P::Contact, 1, 2, 3, 1, 0, 0}), points[0]);
    EXPECT_EQ((P{P::Tracking, 0, 0, 0, 0, 0, 1}), points[1]);
    EXPECT_EQ((P{P::Tracking, 2, 0, 0, 0, 0, 0}), points[2]);  // "up" is no number: no direction
    EXPECT_EQ((P{P::Tracking, 2, 2, 0, 0, 0, 0}), points[3]);
    // The averaged directions are results of floating-point arithmetic, so they are compared
    // within a tolerance, while the points above are compared exactly.
    for (std::size_t p : {4u, 5u}) {
        EXPECT_EQ(P::Contact, points[p].kind);
        EXPECT_NEAR(d[0], points[p].i, 1e-12);
        EXPECT_NEAR(d[1], points[p].j, 1e-12);
        EXPECT_NEAR(d[2], points[p].k, 1e-12);
    }
}

TEST_F(ProtocolObject, TrackingPointsOfTheScriptsStartAverageIntoNoContactDirection)
{
    start(R"(
SendTrackingPoint(0, 0, 0);
SendTrackingPoint(2, 0, 0);
UseAveragedTrackingForContactIJK = true;
function bare(x, y, z) { return attempt(function () { SendContactPoint(x, y, z); }); }
function track(x, y, z) { SendTrackingPoint(x, y, z); }
)");
    // Averaging is on but has nothing to average, since the points sent while the script was
    // starting do not count. The call succeeds all the same and the point goes out with a zero
    // direction.
    EXPECT_EQ("ok", call(u"bare", {number(4), number(6), number(9)}));
    call(u"track", {number(4), number(6), number(0)});
    EXPECT_EQ("ok", call(u"bare", {number(4), number(6), number(9)}));
    using P = CMMDriverLib::DeliveredPoint;
    const std::vector<P> points = status().delivered();
    ASSERT_EQ(5u, points.size());
    EXPECT_EQ((P{P::Contact, 4, 6, 9, 0, 0, 0}), points[2]) << "no tracking point since the start";
    // From the tracking point (4, 6, 0) to the contact (4, 6, 9) the difference is (0, 0, 9), so
    // the direction is (0, 0, 1). Had the two starting points counted, the mean would be (2, 2, 0)
    // and the direction would lean.
    EXPECT_EQ((P{P::Contact, 4, 6, 9, 0, 0, 1}), points[4]);
}

TEST_F(ProtocolObject, ExcessContactPointsAreDroppedWithinTheAutoRepeatIntervalOnlyWhenAsked)
{
    start(R"(
function contact() { SendContactPoint(1, 2, 3, 0, 0, 1); }
function discard(on) { DiscardExcessContactPoints = on; return DiscardExcessContactPoints; }
)");
    // The interval that the steps below are measured against, in milliseconds.
    status().SetAutoRepeatIncScanMode(100);
    VARIANT yes;
    yes.vt = VT_BOOL;
    yes.boolVal = VARIANT_TRUE;
    VARIANT no = yes;
    no.boolVal = VARIANT_FALSE;
    struct Step {
        VARIANT discard;
        int advanceMs;
        std::size_t deliveredAfter;
    };
    // The engine was made at 1000 ms, so the first point comes later than
    // the interval.
    clock->advance(150);
    call(u"discard", {yes});
    // From 1150 ms the points come at 1150, 1200, 1249, 1250, 1260, 1260, 1359 and 1360. The one
    // at 1250 passes because 100 ms have gone since the last delivered point; dropped points do
    // not restart the interval. The one at 1359 is dropped because it is 99 ms after 1260, so
    // points delivered with discarding off do restart it.
    for (const Step& s : {Step{yes, 0, 1}, Step{yes, 50, 1}, Step{yes, 49, 1}, Step{yes, 1, 2},
                          Step{no, 10, 3}, Step{no, 0, 4}, Step{yes, 99, 4}, Step{yes, 1, 5}}) {
        // Sets the switch for this step and checks that the script reads back what it assigned.
        EXPECT_EQ(s.discard.boolVal ? "true" : "false", call(u"discard", {s.discard}));
        clock->advance(s.advanceMs);
        call(u"contact");
        EXPECT_EQ(s.deliveredAfter, status().delivered().size()) << "at " << clock->nowMs();
    }
}

TEST_F(ProtocolObjectAtWrap, AWrapOfTheTickCounterBetweenTwoContactPointsDropsNothing)
{
    start(R"(
DiscardExcessContactPoints = true;
function contact() { SendContactPoint(1, 2, 3, 0, 0, 1); }
)");
    status().SetAutoRepeatIncScanMode(50);
    // Exactly the 50 ms interval after the engine was made, so this first point is let through.
    clock->advance(50);  // 10 ms before the wrap
    call(u"contact");
    EXPECT_EQ(1u, status().delivered().size());
    // The counter now reads 20 and the last point was at 2^32 - 10. Unsigned 32-bit subtraction
    // gives 30 ms, which is below 50, so the point is dropped.
    clock->advance(30);  // past the wrap, within the interval
    call(u"contact");
    EXPECT_EQ(1u, status().delivered().size());
    // The counter reads 40, and the same subtraction gives 50 ms, which completes the interval.
    clock->advance(20);
    call(u"contact");
    EXPECT_EQ(2u, status().delivered().size());
    // Confirms that the counter really wrapped; without that the counts above would prove nothing
    // about the wrap.
    EXPECT_LT(win::GetTickCount(), 100u);
}

TEST_F(ProtocolObject, TheProbeHeadArrangementMovesOnlyThroughNone)
{
    start(R"(
function ph(on) { return attempt(function () { usePH9PH10 = on; }); }
function external(head) { return attempt(function () { ProbeHeadProtocol = head; }); }
function clear() { return attempt(function () { ProbeHeadProtocol = null; }); }
function isNothing() { return ProbeHeadProtocol == null; }
function inUse() { return ProbeHeadProtocol; }
)");
    // Lives on this test's stack and is lent to the engine, so closeEngine() has to run before the
    // test ends.
    ScriptsHead head;
    VARIANT yes;
    yes.vt = VT_BOOL;
    yes.boolVal = VARIANT_TRUE;
    VARIANT no = yes;
    no.boolVal = VARIANT_FALSE;
    // Returns the result code and the COM identity of the head in use. Two interface pointers can
    // differ for one object, so the IUnknown pointer is what gets compared. Its reference is
    // released at once, which is fine for a value that is compared and not called through.
    const auto headInUse = [&] {
        return onEngine([&] {
            IIndexableProbeHeadProtocol* p = nullptr;
            const HRESULT hr = engine3().GetProbeHeadProtocol(&p);
            IUnknown* identity = nullptr;
            if (p) {
                p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
                identity->Release();
                p->Release();
            }
            return std::make_pair(hr, identity);
        });
    };
    // The identity of the engine's own head, which must be the one given out under usePH9PH10.
    IUnknown* embedded = nullptr;
    onEngine([&] {
        engine3().probeHead().QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&embedded));
        embedded->Release();
    });

    EXPECT_EQ("true", call(u"isNothing"));
    // No head is a success code with a null pointer, so a caller has to look at the pointer and
    // not just at SUCCEEDED.
    EXPECT_EQ(std::make_pair(S_FALSE, static_cast<IUnknown*>(nullptr)), headInUse());

    // External, then PH9/PH10 refused until it is cleared.
    EXPECT_EQ("ok", call(u"external", {dispatchArg(&head)}));
    EXPECT_EQ(1, management.arrangementChanges.load());
    EXPECT_EQ(std::make_pair(S_OK, static_cast<IUnknown*>(&head)), headInUse());
    EXPECT_EQ("ok", call(u"external", {dispatchArg(&head)}));  // the same again: nothing
    EXPECT_EQ(1, management.arrangementChanges.load());
    EXPECT_EQ(
        "0x80020009: usePH9PH10 can not be set to True when ProbeHeadProtocol has been set to an "
        "external "
        "probe head protocol",
        call(u"ph", {yes}));
    EXPECT_EQ("false", call(u"isNothing"));
    EXPECT_EQ("ok", call(u"clear"));
    // Clearing is a change of arrangement and is counted, while the repeated assignment above was
    // not.
    EXPECT_EQ(2, management.arrangementChanges.load());
    EXPECT_EQ("true", call(u"isNothing"));

    // PH9/PH10, then an external head refused; clearing is allowed.
    EXPECT_EQ("ok", call(u"ph", {yes}));
    EXPECT_EQ("ok", call(u"ph", {yes}));
    // Two assignments of true add one change, from 2 to 3.
    EXPECT_EQ(3, management.arrangementChanges.load());
    EXPECT_EQ(std::make_pair(S_OK, embedded), headInUse());
    EXPECT_EQ("false", call(u"isNothing"));
    EXPECT_EQ(
        "0x80020009: Can not use an external probe head protocol when usePH9PH10 is set to True",
        call(u"external", {dispatchArg(&head)}));
    // Assigning null is accepted here but leaves the engine's own head in use and the count
    // unchanged; usePH9PH10 = false is what ends this arrangement.
    EXPECT_EQ("ok", call(u"clear"));
    EXPECT_EQ(std::make_pair(S_OK, embedded), headInUse());
    EXPECT_EQ("ok", call(u"ph", {no}));
    EXPECT_EQ(4, management.arrangementChanges.load());
    EXPECT_EQ(std::make_pair(S_FALSE, static_cast<IUnknown*>(nullptr)), headInUse());
    // The engine must be closed before the count is read, because a running script may still hold
    // references to the head.
    closeEngine();
    EXPECT_EQ(1u, head.refs.load()) << "every reference to the script's head is gone";
}

TEST_F(ProtocolObject, WhatTheDeviceSupportsReadsBackAsTheStatusKeepsIt)
{
    start(R"(
function multipoint(on) { SupportMultipointMove = on; return MaximumMultipointMovePoints; }
function supportsMultipoint() { return SupportMultipointMove; }
function declare() { Homed = true; TrackingSupported = true; BeepOnContact = true; CMMTYPE = 11; }
)");
    VARIANT yes;
    yes.vt = VT_BOOL;
    yes.boolVal = VARIANT_TRUE;
    VARIANT no = yes;
    no.boolVal = VARIANT_FALSE;
    // Turning the support on stores -1 as the maximum number of points, and turning it off stores
    // 0.
    EXPECT_EQ("-1", call(u"multipoint", {yes}));
    EXPECT_EQ(-1, status().GetMaxMultiPointPoints());
    EXPECT_EQ("0", call(u"multipoint", {no}));
    // Support is derived from the stored maximum: a value other than 0 reads as true, including
    // the negative one.
    for (long maximum : {7L, -3L, 1L}) {
        status().SetMaxMultiPointPoints(maximum);
        EXPECT_EQ("true", call(u"supportsMultipoint")) << maximum;
    }
    status().SetMaxMultiPointPoints(0);
    EXPECT_EQ("false", call(u"supportsMultipoint"));

    call(u"declare");
    EXPECT_TRUE(status().GetHomed());
    EXPECT_TRUE(status().GetTrackingSupported());
    EXPECT_TRUE(status().GetBeepOnContact());
    EXPECT_EQ(ARTICULATED_ARM, status().GetCMMType());
    // The direct getters show the raw numbers. TrackingSupported gives 1 where the other two give
    // -1, so a C++ caller should test for nonzero rather than compare with VARIANT_TRUE.
    onEngine([&] {
        VARIANT_BOOL homed = 0, tracking = 0, beep = 0;
        EXPECT_EQ(S_OK, engine3().get_Homed(&homed));
        EXPECT_EQ(S_OK, engine3().get_TrackingSupported(&tracking));
        EXPECT_EQ(S_OK, engine3().get_BeepOnContact(&beep));
        EXPECT_EQ(-1, homed);
        EXPECT_EQ(1, tracking);
        EXPECT_EQ(-1, beep);
    });
}

TEST_F(ProtocolObject, CncErrorsRecordTheTextAndAFatalOneEndsTheMoveAndTheConnection)
{
    start(R"(
var after = "";
function report(severity) { ReportCNCError(12, "Axis " + severity, severity); return LastCNCErrorDescription; }
function raise() { var button = RaiseError(7, "Probe lost"); after = "still running"; return button; }
function afterRaise() { return after; }
)");
    struct Case {
        CNCSTATUS before;
        LONG severity;
        CNCCOMPLETION completion;
        bool connected;
    };
    // Severities 0 and 1 just record the text. Severity 2 also drops the connection, and it sets
    // the completion to ERROR_UNSPECIFIED if the status was BUSY; with WAITING_FOR_COMMAND there
    // is no move to end, so MOVE_COMPLETE stays.
    for (const Case& c : {Case{BUSY, 0, MOVE_COMPLETE, true}, Case{BUSY, 1, MOVE_COMPLETE, true},
                          Case{WAITING_FOR_COMMAND, 2, MOVE_COMPLETE, false},
                          Case{BUSY, 2, ERROR_UNSPECIFIED, false}}) {
        // The three values are set again for each case, since a fatal case leaves the status
        // disconnected and with an error completion.
        status().SetCNCStatus(c.before);
        status().SetConnected(true);
        status().SetCompletion(MOVE_COMPLETE);
        EXPECT_EQ("Axis " + std::to_string(c.severity), call(u"report", {number(c.severity)}));
        EXPECT_EQ("Axis " + std::to_string(c.severity), status().GetLastCNCErrorText());
        EXPECT_EQ(c.completion, status().GetCompletion()) << c.severity;
        EXPECT_EQ(c.connected, status().GetConnected()) << c.severity;
    }

    // RaiseError: fatal, the box's button, ErrorRaised, and the script goes on.
    status().SetCNCStatus(BUSY);
    status().SetConnected(true);
    status().SetCompletion(MOVE_COMPLETE);
    EXPECT_EQ("1", call(u"raise"));
    // The assignment after RaiseError has run, so the call returns to the script instead of
    // aborting it.
    EXPECT_EQ("still running", call(u"afterRaise"));
    EXPECT_EQ("Probe lost", status().GetLastCNCErrorText());
    EXPECT_EQ(ERROR_UNSPECIFIED, status().GetCompletion());
    EXPECT_FALSE(status().GetConnected());
    const std::vector<std::string> calls = status().calls();
    // Searches the recorded calls instead of comparing the whole list, so other calls on the
    // status do not disturb the check.
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "MessageBoxA " + std::to_string(0x51000) + "|Generic Protocol|Probe lost"),
              calls.end());
    VARIANT_BOOL raised = 0;
    EXPECT_EQ(S_OK, onHost([&] { return proxy->get_ErrorRaised(&raised); }));
    EXPECT_EQ(VARIANT_TRUE, raised);
}

TEST_F(ProtocolObject, TheStorageFolderAndPropertiesComeFromTheProtocolOrDefault)
{
    start(R"(
function folder() { return StorageFolder; }
function bag() { return Properties == null ? "none" : "bag"; }
function script() { return ScriptFilename; }
)");
    // The fixture's usual protocol gives no folder and no bag, so the script sees the default "C:"
    // and null.
    EXPECT_EQ("C:", call(u"folder"));
    EXPECT_EQ("none", call(u"bag"));
    EXPECT_EQ(configurator.fileName, call(u"script"));

    IUnknown* storing = nullptr;
    ASSERT_EQ(S_OK, com::createInstance<StorageProtocol>(protocolLock, nullptr, IID_IUnknown,
                                                         reinterpret_cast<void**>(&storing)));
    // Swaps the protocol under a running script. The folder then changes from "C:" to "D:\probes",
    // which shows that it is asked for at the time of the read and not kept from the start.
    management.protocol = storing;
    EXPECT_EQ("D:\\probes", call(u"folder"));
    EXPECT_EQ("bag", call(u"bag"));
    // Put back before the release, so that management does not point at a protocol that may be
    // gone.
    management.protocol = protocol;
    storing->Release();
    // The script's reads of Properties have given back the references they took.
    EXPECT_EQ(1u, g_protocolBag.refs.load());

    onEngine([&] {
        auto& e = engine3();
        EXPECT_EQ(E_POINTER, e.get_LastCNCErrorDescription(nullptr));
        EXPECT_EQ(E_POINTER, e.get_CurrentPosition(nullptr));
        EXPECT_EQ(E_POINTER, e.get_Properties(nullptr));
        EXPECT_EQ(E_POINTER, e.get_StorageFolder(nullptr));
        EXPECT_EQ(E_POINTER, e.get_CMM2UserTransformation(nullptr));
        EXPECT_EQ(E_POINTER, e.GetProbeHeadProtocol(nullptr));
        EXPECT_EQ(E_POINTER, e.GetCustomProbeDatabase(nullptr));
    });
}

TEST_F(ProtocolObject, HtmlDialogsWithARelativeNameAreFoundBesideTheScript)
{
    // Puts the recorder in place of the system function, so no real dialog opens and waits for a
    // user.
    const win::SystemFunction show("MSHTML", "ShowHTMLDialog",
                                   reinterpret_cast<win::FARPROC>(&recordHtmlDialog));
    testsupport::writeFile(dir / "page.htm", "<html><title>Probe</title></html>");
    testsupport::writeFile(dir / "notes.txt", "not a page");
    start(R"(
var answer;
function show(name, features) {
    return attempt(function () { answer = features === undefined ? ShowHTMLDialog(name, 5) : ShowHTMLDialog(name, 5, features); });
}
function answered() { return answer; }
)");
    g_htmlStatus = &status();
    status().setParentWnd(reinterpret_cast<win::HWND>(0x4321));
    struct Case {
        std::string name;
        const char* features;  // null: left out
        std::string outcome;
        std::string url;
        std::u16string passed;
    };
    const std::string pageUrl = "file://" + (dir / "page.htm");
    // A feature string that says nothing about help gets "help:off;" appended directly, without a
    // separator: "dialogWidth:300" becomes "dialogWidth:300help:off;". One that already holds
    // "help:yes" is passed unchanged. A missing file, a text file and a name of 304 characters are
    // refused before a dialog is shown.
    const Case cases[] = {
        {"page.htm", nullptr, "ok", pageUrl, u"help:off;"},
        {"page.htm", "dialogWidth:300", "ok", pageUrl, u"dialogWidth:300help:off;"},
        {dir / "page.htm", "help:yes", "ok", pageUrl, u"help:yes"},
        {"missing.htm", nullptr, kInvalidPage, "", u""},
        {"notes.txt", nullptr, kInvalidPage, "", u""},
        {std::string(300, 'p') + ".htm", nullptr, kInvalidPage, "", u""},
    };
    for (const Case& c : cases) {
        g_htmlShown.clear();
        std::vector<VARIANT> args{text16(c.name)};
        if (c.features) args.push_back(text16(c.features));
        EXPECT_EQ(c.outcome, call(u"show", args)) << c.name;
        // After `call` the test still owns the strings in its arguments and frees them here.
        for (VARIANT& a : args) VariantClear(&a);
        // An empty url marks the refused names, for which the recorder must not have been reached.
        if (c.url.empty()) {
            EXPECT_TRUE(g_htmlShown.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(1u, g_htmlShown.size()) << c.name;
        EXPECT_EQ(c.url, g_htmlShown[0].url);
        EXPECT_EQ(c.passed, g_htmlShown[0].features);
        EXPECT_EQ(reinterpret_cast<win::HWND>(0x4321), g_htmlShown[0].parent);
        EXPECT_EQ(1, g_htmlShown[0].modelessDisabled)
            << "the host's windows are disabled meanwhile";
        EXPECT_EQ("42", call(u"answered"));
    }
    // The windows are enabled again after the dialogs, and the refused names have not left them
    // disabled either.
    EXPECT_EQ(0, status().DisabledModelessCount());
    g_htmlStatus = nullptr;
}

TEST_F(ProtocolObject, TheGeometryObjectsReadAndWriteThroughTheStatus)
{
    start(R"(
var p = CurrentPosition;
var t = CMM2UserTransformation;
function position() { return p.X + "," + p.Y + "," + p.Z; }
function assign() { return attempt(function () { p.Y = 9; }); }
function turn() {
    t.Axis(0).SetDirection(0, 2, 0);
    t.Axis(1).SetDirection(-1, 0, 0);
    t.Origin.X = 10;
    t.Origin.Z = -2;
}
function origin() { return t.Origin.X + "," + t.Origin.Y + "," + t.Origin.Z; }
function nullAxis() { return attempt(function () { t.Axis(2).SetDirection(0, 0, 0); }); }
)");
    // The script took p when it started, before this position was set, so reading it goes to the
    // status each time and does not return a copy from the start.
    status().SetCurrentPosition(1, 2, 3);
    EXPECT_EQ("1,2,3", call(u"position"));
    status().SetCurrentPosition(4.5, -5, 6);
    EXPECT_EQ("4.5,-5,6", call(u"position"));
    // 0x80004005 is E_FAIL: the position cannot be written by the script, and the next line checks
    // that it kept its value.
    EXPECT_EQ("0x80004005", call(u"assign"));
    EXPECT_EQ("4.5,-5,6", call(u"position"));

    call(u"turn");
    // A quarter turn about z, then the shift (10, 0, -2).
    const double expected[16] = {0, -1, 0, 10, 1, 0, 0, 0, 0, 0, 1, -2, 0, 0, 0, 1};
    const geom::ERPmIsometrie3D want{MatrixTH(expected)};
    const geom::ERPmIsometrie3D got = status().GetCMM2UserTransformation();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(want(r, c), got(r, c), 1e-12) << r << "," << c;
    // 0x80070057 is E_INVALIDARG; a vector of length zero has no direction to take.
    EXPECT_EQ("0x80070057", call(u"nullAxis"));
    status().SetCMM2UserTransformation(geom::ERPmIsometrie3D());
    // The origin set by `turn` is gone from the script's view as well, so t also reads from the
    // status and keeps no values of its own.
    EXPECT_EQ("0,0,0", call(u"origin"));
}

TEST_F(ProtocolObject, CreatedAndConnectedObjectsCallTheirPrefixedHandlers)
{
    start(R"(
var seen = [];
var first = CreateObject("PWIToolbox.Timer", "First");
first.Interval = 30;
first.Enabled = true;
var second = CreateObject("PWIToolbox.Timer");
second.Interval = 70;
ConnectObject(second, "Second");
second.Enabled = true;
function First_Timer() { seen.push("first " + srcElement.Interval); }
function Second_Timer() { seen.push("second " + srcElement.Interval); }
function count(what) { var n = 0; for (var i = 0; i < seen.length; ++i) if (seen[i] == what) ++n; return n; }
function unhook() { DisconnectObject(second); }
)");
    // In 100 ms the 30 ms timer fires at 30, 60 and 90, and the 70 ms timer at 70. Each handler
    // records srcElement.Interval, so the text also proves which timer was the source.
    runClock(100);
    EXPECT_EQ("3", callWith(u"count", {text16("first 30")}));
    EXPECT_EQ("1", callWith(u"count", {text16("second 70")}));
    call(u"unhook");
    // The first timer fires again at 120, 150 and 180, making six. The second would be due at 140,
    // but its handler is disconnected and its count stays at 1.
    runClock(100);
    EXPECT_EQ("6", callWith(u"count", {text16("first 30")}));
    EXPECT_EQ("1", callWith(u"count", {text16("second 70")}));
}

TEST_F(ProtocolObject, TheCustomProbeDatabaseDescribesTheScriptsProbe)
{
    start(R"(
var edits = 0;
function use(on) { UseCustomProbeDatabase = on; }
function describe() {
    ProbeDiameter = 2; ProbeDiameter = 2;
    ProbeType = 21; ProbeType = 21;
    ProbeName = "Ruby"; ProbeName = "Ruby";
    return ProbeName + "/" + ProbeDiameter + "/" + ProbeType;
}
function installed() { return ProbeDatabase == null ? "none" : ProbeDatabase.ActiveSensorName; }
function Protocol_EditProbeDatabase() { ++edits; }
function editCount() { return edits; }
)");
    // Starts as a non-null value that is no database, so the check for null proves that the
    // failing call wrote the output.
    ISimpleProbeDatabase* none = reinterpret_cast<ISimpleProbeDatabase*>(&none);
    EXPECT_EQ(E_NOTIMPL, onHost([&] { return proxy->GetCustomProbeDatabase(&none); }));
    EXPECT_EQ(nullptr, none);

    VARIANT yes;
    yes.vt = VT_BOOL;
    yes.boolVal = VARIANT_TRUE;
    call(u"use", {yes});
    // What the protocol's installation gets, in its apartment.
    ISimpleProbeDatabase* db = nullptr;
    ASSERT_EQ(S_OK, onHost([&] { return proxy->GetCustomProbeDatabase(&db); }));
    ASSERT_TRUE(db);
    // The database pointer was obtained in the host's apartment, so it is used there, and the
    // returned name is freed after it has been copied.
    const auto sensorName = [&] {
        return onHost([&] {
            BSTR name = nullptr;
            EXPECT_EQ(S_OK, db->get_ActiveSensorName(&name));
            const std::string out = com::fromBstr(name);
            SysFreeString(name);
            return out;
        });
    };
    // Before the script describes its probe the name is empty and the diameter is -1, and the
    // display text is built from these two.
    EXPECT_EQ(" ( -1.000 mm )", sensorName());
    onHost([&] {
        _PROBESENSORTYPE type = PROBESENSOR_UNDEFINED;
        EXPECT_EQ(S_OK, db->get_ActiveSensorType(&type));
        EXPECT_EQ(RIGIDPROBE_SPHERE, type);
        VARIANT value;
        value.vt = VT_I4;
        // Filled in beforehand to show that a property which is not available fails and leaves the
        // caller's VARIANT alone.
        value.lVal = 77;
        EXPECT_EQ(E_FAIL, db->get_Property(sp_ANGLE_A, &value));
        EXPECT_EQ(VT_I4, value.vt);
        EXPECT_EQ(77, value.lVal);
        EXPECT_EQ(S_OK, db->get_Property(sp_CALIBRATIONSTATE, &value));
        EXPECT_EQ(VT_BOOL, value.vt);
        EXPECT_EQ(VARIANT_TRUE, value.boolVal);
        _ACTIVATESENSORRESULT activated = _ACTIVATESENSORRESULT(0);
        BSTR card = com::toBstr("BEGIN:VCARD\nEND:VCARD");
        EXPECT_EQ(S_OK, db->ActivateSensor(card, 0, &activated));
        EXPECT_EQ(asr_OK, activated);
        SysFreeString(card);
        EXPECT_EQ(S_OK, db->EditDatabase());
    });
    // EditDatabase, called by the host, has run the script's Protocol_EditProbeDatabase once.
    EXPECT_EQ("1", call(u"editCount"));

    // Events: the same diameter or type once, the name every time.
    sinktest::RecordingSink sink(DIID__ISimpleProbeDatabaseEvents);
    DWORD cookie = 0;
    onEngine([&] {
        IConnectionPoint* point = nullptr;
        ASSERT_EQ(S_OK, engine3().probeDatabase().FindConnectionPoint(
                            DIID__ISimpleProbeDatabaseEvents, &point));
        EXPECT_EQ(S_OK, point->Advise(&sink, &cookie));
        point->Release();
    });
    EXPECT_EQ("Ruby/2/21", call(u"describe"));
    const std::string event = "id 1 lcid 1024 flags 1 result no (dispatch null, dispatch null)";
    // `describe` sets each property twice: one event for the diameter, one for the type and two
    // for the name make four.
    EXPECT_EQ(std::vector<std::string>(4, event), sink.calls());
    EXPECT_EQ("Ruby ( 2.000 mm )", sensorName());
    onHost([&] {
        VARIANT value;
        VariantInit(&value);
        EXPECT_EQ(S_OK, db->get_Property(sp_DIAMETER, &value));
        EXPECT_EQ(VT_R8, value.vt);
        EXPECT_EQ(2.0, value.dblVal);
    });

    // Installed in the framework, the protocol's database is the script's.
    EXPECT_EQ("none", call(u"installed"));
    // Fetched on the engine's thread, so this is a direct pointer and not the host's proxy, which
    // belongs to another apartment.
    onEngine([&] {
        ISimpleProbeDatabase* direct = nullptr;
        ASSERT_EQ(S_OK, engine3().GetCustomProbeDatabase(&direct));
        static_cast<TestProtocol*>(reinterpret_cast<ICMMProtocol*>(protocol))
            ->SetProbeDatabase(direct);
        // Gives back just the reference that GetCustomProbeDatabase returned to this test.
        direct->Release();
    });
    EXPECT_EQ("Ruby ( 2.000 mm )", call(u"installed"));
    static_cast<TestProtocol*>(reinterpret_cast<ICMMProtocol*>(protocol))
        ->SetProbeDatabase(nullptr);

    VARIANT off = yes;
    off.boolVal = VARIANT_FALSE;
    call(u"use", {off});
    // Turning the switch off hides the database from new requests even though the host still holds
    // db from before.
    EXPECT_EQ(E_NOTIMPL, onHost([&] { return proxy->GetCustomProbeDatabase(&none); }));
    onHost([&] { db->Release(); });
    onEngine([&] {
        IConnectionPoint* point = nullptr;
        engine3().probeDatabase().FindConnectionPoint(DIID__ISimpleProbeDatabaseEvents, &point);
        // The cookie was given by this same event source and stays valid for it, although the
        // connection point is looked up anew. The sink is a local object and has to be unadvised
        // before the test returns.
        point->Unadvise(cookie);
        point->Release();
    });
    EXPECT_EQ(1u, sink.refs.load());
}

TEST_F(ProtocolObject, StatusMembersForwardToTheHostsStatusAndProtocol)
{
    start(R"(
function forward() {
    SendIntermediatePoint(1, 2, 3);
    SendVirtualCommand(3);
    CNCSTATUS = 2;
    NotifyCompletion(4);
    ErrorMappingType = 1;
    TimerInterval = 40;
    TimerEnabled = true;
    return [CNCSTATUS, ErrorMappingType, TimerInterval, TimerEnabled, Connected, ParentWindow,
            CNCControllingLock, ManualMode, CMMParameters == null].join(",");
}
function box() { return MessageBox("Check the probe", 4); }
function outside() { CNCSTATUS = 77; ProbeType = 999; return CNCSTATUS + "/" + ProbeType; }
function headAngles() { ProbeHeadAngles(12.5, -90); }
function protocolObject() { return attempt(function () { CreateProtocolObject("PWIToolbox.Timer"); }); }
var ticks = 0;
function Protocol_OnTimer() { ++ticks; }
function tickCount() { return ticks; }
)");
    status().setParentWnd(reinterpret_cast<win::HWND>(0x55));
    status().SetConnected(true);
    // 85 is the window handle 0x55 as a decimal number. The values that the script assigned are
    // read back in the same call.
    EXPECT_EQ("2,1,40,true,true,85,false,false,true", call(u"forward"));
    using P = CMMDriverLib::DeliveredPoint;
    // The virtual command is recorded as a point whose first value is the command number.
    EXPECT_EQ((std::vector<P>{P{P::Intermediate, 1, 2, 3}, P{P::Virtual, 3}}),
              status().delivered());
    EXPECT_EQ(WAITING_FOR_COMMAND, status().GetCNCStatus());
    EXPECT_EQ(ERROR_TOUCH_DURING_BACKOFF, status().GetCompletion());
    EXPECT_EQ(RECEIVES_ERROR_MAPPED_COORDS, status().GetErrorMappingType());
    // With an interval of 40 ms the timer fires at 40 and 80, so there are two ticks.
    runClock(100);
    EXPECT_EQ("2", call(u"tickCount"));

    // Values outside their enumeration are kept as given.
    EXPECT_EQ("77/999", call(u"outside"));
    EXPECT_EQ(77, status().GetCNCStatus());

    // Made by the connector, whose code comes back (the fake's E_NOTIMPL).
    EXPECT_EQ("0x80004001", call(u"protocolObject"));

    status().setMessageBoxAnswer(6);
    EXPECT_EQ("6", call(u"box"));
    const std::vector<std::string> calls = status().calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "MessageBoxA " + std::to_string(4 | 0x51000) +
                            "|Generic Protocol|Check the probe"),
              calls.end());

    // The lock held by a controller of the protocol and its manual mode.
    auto* framework = static_cast<TestProtocol*>(reinterpret_cast<ICMMProtocol*>(protocol));
    ICMMCNCController* controller = nullptr;
    ASSERT_EQ(S_OK, framework->GetCNCControllingObject(&controller));
    ASSERT_EQ(S_OK, controller->LockCNCControl());
    framework->SetManualMode(true);
    // Just the controlling lock and the manual mode differ from the first result. The status 77
    // left by `outside` is overwritten, because `forward` assigns 2 before it reads.
    EXPECT_EQ("2,1,40,true,true,85,true,true,true", call(u"forward"));
    controller->Release();

    // The reported angles reach the probe head and its sinks.
    sinktest::RecordingSink sink(DIID__IIndexableProbeHeadProtocolEvents);
    DWORD cookie = 0;
    // Advised on the engine's thread, which is also where the sink is unadvised below before it
    // goes out of scope.
    onEngine([&] { EXPECT_EQ(S_OK, engine3().probeHead().events().Advise(&sink, &cookie)); });
    call(u"headAngles");
    onEngine([&] {
        EXPECT_EQ(12.5, engine3().probeHead().angleA());
        EXPECT_EQ(-90, engine3().probeHead().angleB());
        EXPECT_TRUE(engine3().probeHead().anglesChanged());
        engine3().probeHead().events().Unadvise(cookie);
    });
    ASSERT_EQ(1u, sink.calls().size());
    EXPECT_NE(sink.calls()[0].find("(r8 12.5, r8 -90)"), std::string::npos) << sink.calls()[0];
}

TEST_F(ProtocolObject, RaisedErrorsCarryTheMessageAndTheEnginesClassIdAndATimerlessEngineSaysSo)
{
    start("var a = 1;\n");
    onEngine([&] {
        auto& e = engine3();
        ISupportErrorInfo* support = nullptr;
        ASSERT_EQ(S_OK, engine->QueryInterface(IID_ISupportErrorInfo,
                                               reinterpret_cast<void**>(&support)));
        EXPECT_EQ(S_OK, support->InterfaceSupportsErrorInfo(IID__ICMMDriver3Script));
        // Rich error information is promised for the driver interface but not for the script
        // engine interface, which answers S_FALSE.
        EXPECT_EQ(S_FALSE, support->InterfaceSupportsErrorInfo(IID__IScriptEngine));
        support->Release();

        EXPECT_EQ(DISP_E_EXCEPTION, e.SendContactPoint(1, 2, 3, nullptr, nullptr, nullptr));
        IErrorInfo* info = nullptr;
        // Error information belongs to the thread that raised it, so it is fetched inside the same
        // onEngine call as the failing member.
        ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
        BSTR source = nullptr, description = nullptr;
        // Set to a value other than GUID_NULL, so the later comparison shows that GetGUID wrote
        // it.
        GUID guid{1, 2, 3, {}};
        info->GetSource(&source);
        info->GetDescription(&description);
        info->GetGUID(&guid);
        EXPECT_EQ("{3CFF1134-EAAC-11D3-A051-0060B057490A}", com::fromBstr(source));
        // Drops the 12 characters "0x80020009: " that stand before the message in the script-side
        // text; the error object carries the message alone.
        EXPECT_EQ(kIjkMissing.substr(12), com::fromBstr(description));
        EXPECT_EQ(GUID_NULL, guid);
        SysFreeString(source);
        SysFreeString(description);
        info->Release();
    });
    // Ends the engine's work while the object itself stays alive, which is the state where the
    // timer members have no timer to reach.
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Shutdown(); }));
    onEngine([&] {
        LONG interval = 0;
        VARIANT_BOOL enabled = 0;
        auto& e = engine3();
        const std::function<HRESULT()> members[] = {
            [&] { return e.put_TimerInterval(5); }, [&] { return e.get_TimerInterval(&interval); },
            [&] { return e.put_TimerEnabled(VARIANT_TRUE); },
            [&] { return e.get_TimerEnabled(&enabled); }};
        for (const auto& member : members) {
            const HRESULT hr = member();
            EXPECT_EQ(DISP_E_EXCEPTION, hr);
            IErrorInfo* info = nullptr;
            // GetErrorInfo also takes the error away from the thread, so each member in the loop
            // must have set its own and cannot pass on the one left by the member before.
            ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
            BSTR description = nullptr;
            info->GetDescription(&description);
            EXPECT_EQ("Cannot access the intrusive timer object", com::fromBstr(description));
            SysFreeString(description);
            info->Release();
        }
    });
}
