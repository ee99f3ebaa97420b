// The protocol's adaptors: which script function each event reaches, with
// which arguments, and what becomes of the answer.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "clients/scriptbridge/ScriptProtocolAdaptor.h"
#include "clients/scriptbridge/tests/ScriptHostFixture.h"

using namespace scripthost;
using scriptbridge::CScriptProtocolAdaptor;
using scriptbridge::CScriptProtocolAdaptor2;
using scriptbridge::CScriptProtocolAdaptor3;

namespace {

// One argument as the script would see it: its type and its value in text.
std::string argText(const VARIANT& v)
{
    // Numbers go through std::to_string, so 0.25 reads "r8 0.250000" and VARIANT_TRUE reads "bool
    // -1". A type without a case gives only its number: an empty VARIANT is "vt0".
    switch (v.vt) {
    case VT_R8: return "r8 " + std::to_string(v.dblVal);
    case VT_I2: return "i2 " + std::to_string(v.iVal);
    case VT_I4: return "i4 " + std::to_string(v.lVal);
    case VT_BOOL: return "bool " + std::to_string(v.boolVal);
    case VT_DISPATCH: return v.pdispVal ? "dispatch" : "dispatch null";
    // A reference is followed and described by what it points at, so one to an empty VARIANT reads
    // "ref vt0".
    case VT_BYREF | VT_VARIANT: return "ref " + argText(*v.pvarVal);
    case VT_ARRAY | VT_VARIANT: {
        std::string out = "array";
        // These bounds describe an empty range: if neither call below fills them in, the loop does
        // not run and the text is just "array".
        LONG lo = 0, hi = -1;
        SafeArrayGetLBound(v.parray, 1, &lo);
        SafeArrayGetUBound(v.parray, 1, &hi);
        for (LONG i = lo; i <= hi; ++i) {
            VARIANT e;
            VariantInit(&e);
            // The element comes out as a copy, which is why each one is cleared after its text is
            // taken.
            SafeArrayGetElement(v.parray, &i, &e);
            out += " " + argText(e);
            VariantClear(&e);
        }
        return out;
    }
    default: return "vt" + std::to_string(v.vt);
    }
}

// A script dispatch that records each call (its arguments in script order)
// and knows only the functions it is given.
class RecordingDispatch final : public IDispatch {
public:
    struct Call {
        std::string name;
        std::vector<std::string> args;
        // Whether the caller passed a place for the result, not whether the function filled it.
        bool withResult = false;
    };
    // Called with the arguments last first and the result; gives the
    // call's code.
    using Body = std::function<HRESULT(VARIANT* args, UINT count, VARIANT* result)>;

    // A null Body stands for a known function that answers S_OK and writes no result. The sorted
    // order of the names also gives the ids, so adding or erasing a function between GetIDsOfNames
    // and Invoke would shift them.
    std::map<std::string, Body> functions;
    std::vector<Call> calls;

    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
        *ppv = this;
        return S_OK;
    }
    // Fixed numbers, as nothing here lives by its count: an instance is a member of FakeEngine or
    // a local of a test.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, OLECHAR** names, UINT, LCID, DISPID* id) override
    {
        const std::string name = com::toUtf8(names[0]);
        auto it = functions.find(name);
        // The id is the position in the sorted map plus one, which Invoke undoes with id - 1. With
        // functions "A" and "B", "B" gets id 2, and Invoke steps one entry on from the first.
        if (it == functions.end()) return DISP_E_UNKNOWNNAME;
        *id = DISPID(std::distance(functions.begin(), it) + 1);
        return S_OK;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override
    {
        EXPECT_EQ(DISPATCH_METHOD, flags);
        auto it = std::next(functions.begin(), id - 1);
        Call call{it->first, {}, result != nullptr};
        // The arguments arrive last first; counting down stores them in script order, so rows can
        // list them as a script declares them.
        for (UINT n = params->cArgs; n-- > 0;) call.args.push_back(argText(params->rgvarg[n]));
        // Recorded before the body runs, so a call whose body fails is still seen. The body gets
        // the raw array, where args[0] is the script's last argument.
        calls.push_back(call);
        return it->second ? it->second(params->rgvarg, params->cArgs, result) : S_OK;
    }
};

// An engine whose script is the recording dispatch.
class FakeEngine final : public _IScriptEngine {
public:
    RecordingDispatch script;
    // Starts raised, so a test can tell an adaptor that clears the flag before the call from one
    // that only reads it afterwards.
    VARIANT_BOOL errorRaised = VARIANT_TRUE;
    // The code get_ErrorRaised answers with. The flag is written out even when this is a failure,
    // so a caller has to look at the code and not just at the value.
    HRESULT errorRaisedRead = S_OK;
    // Starts at zero, so the hold of one adaptor shows as exactly 1 and its release as 0. Reaching
    // zero deletes nothing; the engine is a local of the test.
    int refs = 0;

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); }
    HRESULT Shutdown() override { return S_OK; }
    HRESULT get_Dispatch(IDispatch** pVal) override
    {
        *pVal = &script;
        return S_OK;
    }
    HRESULT Run() override { return S_OK; }
    HRESULT Stop() override { return S_OK; }
    HRESULT IsRunning() override { return S_OK; }
    HRESULT put_ManagementObject(IUnknown*) override { return S_OK; }
    HRESULT GetProbeHeadProtocol(IIndexableProbeHeadProtocol**) override { return E_NOTIMPL; }
    HRESULT ResetAveragedTrackingPoints() override { return S_OK; }
    HRESULT GetCustomProbeDatabase(ISimpleProbeDatabase**) override { return E_NOTIMPL; }
    HRESULT get_ErrorRaised(VARIANT_BOOL* pVal) override
    {
        *pVal = errorRaised;
        return errorRaisedRead;
    }
    HRESULT put_ErrorRaised(VARIANT_BOOL v) override
    {
        errorRaised = v;
        return S_OK;
    }
    HRESULT ResetProbeHeadAnglesChanged() override { return S_OK; }
};

bool variantArraysAvailable()
{
    // A null array means the platform can't make one of VARIANT elements; a test that needs one
    // skips itself then.
    SAFEARRAY* a = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    if (a) SafeArrayDestroy(a);
    return a != nullptr;
}

using Operation = std::function<HRESULT(CScriptProtocolAdaptor&, VARIANT* result)>;

// One operation and the single script call it should cause. With an empty function, arguments and
// withResult are not looked at.
struct Row {
    const char* what;
    Operation op;
    const char* function;                // "" for no script call
    std::vector<std::string> arguments;  // script order
    bool withResult;
};

// Every operation with the known function, then without it.
void checkRows(const std::vector<Row>& rows, bool version3)
{
    // Each row gets a new engine and adaptor, so neither a function defined nor a call recorded
    // for one row can satisfy the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FakeEngine engine;
        std::unique_ptr<CScriptProtocolAdaptor> adaptor;
        if (version3)
            adaptor = std::make_unique<CScriptProtocolAdaptor3>(&engine);
        else
            adaptor = std::make_unique<CScriptProtocolAdaptor2>(&engine);
        // The engine is declared before the adaptor, so it outlives it on every way out of the
        // loop body, including the early return of the ASSERT below.
        EXPECT_EQ(1, engine.refs) << "the adaptor holds the engine";
        VARIANT result;
        VariantInit(&result);
        // In this first pass the script defines nothing. Each operation must report the missing
        // name and must not get as far as Invoke. For a row with an empty function this is the
        // whole check.
        EXPECT_EQ(DISP_E_UNKNOWNNAME, row.op(*adaptor, &result)) << "no such function";
        EXPECT_TRUE(engine.script.calls.empty());
        if (*row.function) {
            // The null body makes the function known and successful without an answer, so the
            // second pass looks only at the name, the arguments and whether a result was asked
            // for.
            engine.script.functions[row.function] = nullptr;
            EXPECT_EQ(S_OK, row.op(*adaptor, &result));
            // An ASSERT and not an EXPECT, because the next lines read calls[0], which must exist.
            ASSERT_EQ(1u, engine.script.calls.size());
            EXPECT_EQ(row.function, engine.script.calls[0].name);
            EXPECT_EQ(row.arguments, engine.script.calls[0].args);
            EXPECT_EQ(row.withResult, engine.script.calls[0].withResult);
        }
        VariantClear(&result);
        // Destroying the adaptor must give back the one reference it took, which the count of 0
        // shows.
        adaptor.reset();
        EXPECT_EQ(0, engine.refs);
    }
}

// The coordinates 1, 2, 3 as argText writes them when they arrive as doubles; shared by the rows
// of both versions.
const std::vector<std::string> kXyz{"r8 1.000000", "r8 2.000000", "r8 3.000000"};

}  // namespace

// The rows check conversions as well as names. A lock of 1 arrives as "bool -1", which is
// VARIANT_TRUE, while a trusted flag of 1 arrives as "i2 -1", a number. The 0x1234 given to
// ShowParametersDialog arrives as "i4 4660", its decimal value.
TEST(ScriptAdaptor, EachVersion3OperationCallsItsFunctionWithItsArgumentsInScriptOrder)
{
    // Passed by a cast as the changed parameter; the first two rows expect it to reach the script
    // as a dispatch that is not null.
    RecordingDispatch parameter;
    VARIANT proposed;
    VariantInit(&proposed);
    proposed.vt = VT_I4;
    proposed.lVal = 7;
    const std::vector<Row> rows{
        {"changed", [&](auto& a, VARIANT*) { return a.OnCMMParameterChanged(reinterpret_cast<ICMMParameter*>(&parameter)); },
         "Protocol_OnCMMParameterChanged", {"dispatch"}, false},
        {"change requested",
         [&](auto& a, VARIANT* r) {
             // The answer travels as a third argument by reference and not as the call's result.
             // It is still empty at the call, hence "ref vt0" and a withResult of false.
             return a.OnCMMParameterChangeRequested(reinterpret_cast<ICMMParameter*>(&parameter), proposed, r);
         },
         "Protocol_OnCMMParameterChangeRequested", {"dispatch", "i4 7", "ref vt0"}, false},
        {"start", [](auto& a, VARIANT*) { return a.OnStartTransaction(); }, "Protocol_OnStartTransaction", {}, false},
        {"stop", [](auto& a, VARIANT*) { return a.OnStopTransaction(); }, "Protocol_OnStopTransaction", {}, false},
        {"update", [](auto& a, VARIANT*) { return a.UpdateCurrentPosition(); }, "Protocol_UpdateCurrentPosition", {},
         false},
        {"connect",
         [](auto& a, VARIANT*) {
             // Needed only as a place for the answer. The row checks that a result is asked of the
             // script; what the adaptor makes of it is checked in a later test.
             BOOL answer = 1;
             return a.DoConnection(&answer);
         },
         "Protocol_DoConnection", {}, true},
        {"disconnect", [](auto& a, VARIANT*) { return a.DoDisconnection(); }, "Protocol_DoDisconnection", {}, false},
        {"home", [](auto& a, VARIANT* r) { return a.Home(r); }, "Protocol_Home", {}, true},
        {"rapid", [](auto& a, VARIANT* r) { return a.RapidMoveTo(1, 2, 3, r); }, "Protocol_RapidMoveTo", kXyz, true},
        {"measure", [](auto& a, VARIANT* r) { return a.MeasureTo(1, 2, 3, 0.25, -0.5, 0.75, r); },
         "Protocol_MeasureTo",
         {"r8 1.000000", "r8 2.000000", "r8 3.000000", "r8 0.250000", "r8 -0.500000", "r8 0.750000"}, true},
        {"safe", [](auto& a, VARIANT* r) { return a.SafeMoveTo(1, 2, 3, r); }, "Protocol_SafeMoveTo", kXyz, true},
        {"touch", [](auto& a, VARIANT* r) { return a.TouchPoint(1, 2, 3, r); }, "Protocol_TouchPoint", kXyz, true},
        {"cancel", [](auto& a, VARIANT*) { return a.CancelCurrentCNCAction(); }, "Protocol_CancelCurrentCNCAction",
         {}, false},
        {"probe offset", [](auto& a, VARIANT*) { return a.ErrorMapProbeOffsetChanged(1, 2, 3); },
         "Protocol_ErrorMapProbeOffsetChanged", kXyz, false},
        {"head angles", [](auto& a, VARIANT* r) { return a.SetProbeHeadAngles(1, 2, r); },
         "Protocol_SetProbeHeadAngles", {"r8 1.000000", "r8 2.000000"}, true},
        {"lock", [](auto& a, VARIANT*) { return a.CNCControllingLockChanged(1); },
         "Protocol_CNCControllingLockChanged", {"bool -1"}, false},
        {"manual", [](auto& a, VARIANT*) { return a.ManualModeChanged(0); }, "Protocol_ManualModeChanged",
         {"bool 0"}, false},
        {"dialog", [](auto& a, VARIANT* r) { return a.ShowParametersDialog(0x1234, r); },
         "Protocol_ShowParametersDialog", {"i4 4660"}, true},
        {"trusted", [](auto& a, VARIANT* r) { return a.GetProbeHeadAnglesAreTrusted(1, r); },
         "Protocol_GetProbeHeadAnglesAreTrusted", {"i2 -1"}, true},
        {"not trusted", [](auto& a, VARIANT* r) { return a.GetProbeHeadAnglesAreTrusted(0, r); },
         "Protocol_GetProbeHeadAnglesAreTrusted", {"i2 0"}, true},
    };
    checkRows(rows, true);
}

TEST(ScriptAdaptor, Version3MultiMoveGivesOneArrayOfDoubles)
{
    // Without VARIANT arrays the single array argument can't be built, so the test is skipped and
    // not failed.
    if (!variantArraysAvailable()) GTEST_SKIP() << "the platform has no VARIANT arrays yet";
    // The count given to MultiMoveTo is that of the doubles, 6, and the script must get them as
    // one array argument, not as six arguments.
    const double points[] = {1, 2, 3, 4, 5, 6};
    checkRows({{"multi", [&](auto& a, VARIANT* r) { return a.MultiMoveTo(points, 6, r); }, "Protocol_MultiMoveTo",
                {"array r8 1.000000 r8 2.000000 r8 3.000000 r8 4.000000 r8 5.000000 r8 6.000000"}, true}},
              true);
}

TEST(ScriptAdaptor, Version3AnswersComeBackThroughTheResultAndTheAnswerReference)
{
    FakeEngine engine;
    // Made after the engine and therefore destroyed before it, so its last Release still finds the
    // engine alive. The same adaptor serves all the parts of this test.
    CScriptProtocolAdaptor3 adaptor(&engine);
    // The parameter change: the script assigns the framework's answer.
    engine.script.functions["Protocol_OnCMMParameterChangeRequested"] = [](VARIANT* args, UINT count, VARIANT*) {
        EXPECT_EQ(3u, count);
        // The script's last argument comes first in the array, so args[0] is the third one, the
        // reference to the answer.
        VARIANT* answer = args[0].pvarVal;
        // The VARIANT behind the reference already holds a value, so it is cleared before a new
        // type and value are written over it.
        VariantClear(answer);
        answer->vt = VT_BOOL;
        answer->boolVal = VARIANT_FALSE;
        return S_OK;
    };
    VARIANT proposed, answer;
    VariantInit(&proposed);
    VariantInit(&answer);
    // Preset to the opposite of what the script assigns, so an adaptor that dropped the assignment
    // would fail the checks below.
    answer.vt = VT_BOOL;
    answer.boolVal = VARIANT_TRUE;
    EXPECT_EQ(S_OK, adaptor.OnCMMParameterChangeRequested(nullptr, proposed, &answer));
    EXPECT_EQ(VT_BOOL, answer.vt);
    EXPECT_EQ(VARIANT_FALSE, answer.boolVal);

    // The connection: the answer is the truth of what the script returned;
    // a failed call leaves it.
    struct Case {
        const char* what;
        VARIANT returned;
        HRESULT code;
        // What the BOOL holds before the call. In the S_OK cases it is the opposite of the
        // expected answer, so a BOOL left untouched fails. In the two failing cases it equals the
        // expected answer, once 1 and once 0.
        BOOL start;
        BOOL expected;
    };
    // Makes a returned value from a type and a number. VT_BOOL is mapped to VARIANT_TRUE or
    // VARIANT_FALSE, VT_R8 goes to the double and VT_EMPTY stores nothing. Any other type is
    // written as a LONG, which fits the VT_I4 used here.
    auto of = [](VARTYPE vt, LONG n) {
        VARIANT v;
        VariantInit(&v);
        v.vt = vt;
        if (vt == VT_BOOL)
            v.boolVal = n ? VARIANT_TRUE : VARIANT_FALSE;
        else if (vt == VT_R8)
            v.dblVal = n;
        else if (vt != VT_EMPTY)
            v.lVal = n;
        return v;
    };
    const Case cases[] = {
        {"nothing", of(VT_EMPTY, 0), S_OK, 1, 0},   {"zero", of(VT_I4, 0), S_OK, 1, 0},
        {"a number", of(VT_I4, 3), S_OK, 0, 1},    {"a double", of(VT_R8, -2), S_OK, 0, 1},
        {"true", of(VT_BOOL, 1), S_OK, 0, 1},      {"false", of(VT_BOOL, 0), S_OK, 1, 0},
        {"a throw", of(VT_I4, 1), E_FAIL, 1, 1},
        {"a throw", of(VT_I4, 1), E_FAIL, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigning replaces the body of the round before. It holds c by reference, which is
        // enough because it is called only within the same round.
        engine.script.functions["Protocol_DoConnection"] = [&](VARIANT*, UINT, VARIANT* result) {
            *result = c.returned;
            return c.code;
        };
        BOOL answer = c.start;
        // The failing cases still write a VT_I4 of 1 to the result. With a start of 0 the answer
        // must stay 0, which shows that a value is ignored when the call's code is a failure.
        EXPECT_EQ(c.code, adaptor.DoConnection(&answer));
        EXPECT_EQ(c.expected, answer);
    }
    // No function: the answer stays.
    engine.script.functions.erase("Protocol_DoConnection");
    BOOL kept = 1;
    EXPECT_EQ(DISP_E_UNKNOWNNAME, adaptor.DoConnection(&kept));
    EXPECT_EQ(1, kept);

    // A move's result is the script's value as it came.
    engine.script.functions["Protocol_Home"] = [](VARIANT*, UINT, VARIANT* result) {
        result->vt = VT_I4;
        result->lVal = 3;
        return S_OK;
    };
    VARIANT moved;
    VariantInit(&moved);
    EXPECT_EQ(S_OK, adaptor.Home(&moved));
    // The VT_I4 of 3 comes back as "i4 3": unlike the connection's answer, it is not reduced to
    // true or false.
    EXPECT_EQ("i4 3", argText(moved));
}

// A row with an empty function must report the unknown name and cause no call. The other rows
// expect withResult to be false: version 2 asks the script for no value even where version 3 does.
// DoConnection has no row, as the next test covers it.
TEST(ScriptAdaptor, Version2CallsOnlyItsFewFunctionsAndPresetsMovesToActionOk)
{
    // In the "head angles" row two angles go in and four arguments come out: the adaptor itself
    // adds a double of 0 and a VT_I4 of 0 at the end.
    const std::vector<Row> rows{
        {"changed", [](auto& a, VARIANT*) { return a.OnCMMParameterChanged(nullptr); }, "", {}, false},
        {"change requested",
         [](auto& a, VARIANT* r) {
             VARIANT v;
             VariantInit(&v);
             return a.OnCMMParameterChangeRequested(nullptr, v, r);
         },
         "", {}, false},
        {"start", [](auto& a, VARIANT*) { return a.OnStartTransaction(); }, "Scripter_OnStartTransaction", {}, false},
        {"stop", [](auto& a, VARIANT*) { return a.OnStopTransaction(); }, "Scripter_OnStopTransaction", {}, false},
        {"update", [](auto& a, VARIANT*) { return a.UpdateCurrentPosition(); }, "", {}, false},
        {"disconnect", [](auto& a, VARIANT*) { return a.DoDisconnection(); }, "", {}, false},
        {"home", [](auto& a, VARIANT* r) { return a.Home(r); }, "", {}, false},
        {"rapid", [](auto& a, VARIANT* r) { return a.RapidMoveTo(1, 2, 3, r); }, "Scripter_OnCNCFastMove", kXyz,
         false},
        {"measure", [](auto& a, VARIANT* r) { return a.MeasureTo(1, 2, 3, 0.25, -0.5, 0.75, r); },
         "Scripter_OnCNCMeasureMove",
         {"r8 1.000000", "r8 2.000000", "r8 3.000000", "r8 0.250000", "r8 -0.500000", "r8 0.750000"}, false},
        {"safe", [](auto& a, VARIANT* r) { return a.SafeMoveTo(1, 2, 3, r); }, "", {}, false},
        {"touch", [](auto& a, VARIANT* r) { return a.TouchPoint(1, 2, 3, r); }, "", {}, false},
        {"multi", [](auto& a, VARIANT* r) { return a.MultiMoveTo(nullptr, 0, r); }, "", {}, false},
        {"cancel", [](auto& a, VARIANT*) { return a.CancelCurrentCNCAction(); }, "", {}, false},
        {"probe offset", [](auto& a, VARIANT*) { return a.ErrorMapProbeOffsetChanged(1, 2, 3); }, "", {}, false},
        {"head angles", [](auto& a, VARIANT* r) { return a.SetProbeHeadAngles(1, 2, r); },
         "Scripter_OnSetPH9PH10ProbeAngle", {"r8 1.000000", "r8 2.000000", "r8 0.000000", "i4 0"}, false},
        {"lock", [](auto& a, VARIANT*) { return a.CNCControllingLockChanged(1); }, "", {}, false},
        {"manual", [](auto& a, VARIANT*) { return a.ManualModeChanged(1); }, "", {}, false},
        {"dialog", [](auto& a, VARIANT* r) { return a.ShowParametersDialog(0, r); }, "", {}, false},
        {"trusted", [](auto& a, VARIANT* r) { return a.GetProbeHeadAnglesAreTrusted(1, r); }, "", {}, false},
    };
    checkRows(rows, false);

    // Whatever the script returns, a move that reached it is ActionOK.
    FakeEngine engine;
    CScriptProtocolAdaptor2 adaptor(&engine);
    // The null body writes no result, so any value found in it afterwards was put there by the
    // adaptor.
    engine.script.functions["Scripter_OnCNCFastMove"] = nullptr;
    VARIANT result;
    VariantInit(&result);
    // The result starts out holding a string, so the check for "i4 1" also shows that an old value
    // of another type is replaced.
    result.vt = VT_BSTR;
    result.bstrVal = com::toBstr("old");
    EXPECT_EQ(S_OK, adaptor.RapidMoveTo(1, 2, 3, &result));
    EXPECT_EQ("i4 1", argText(result));
}

// The adaptor clears the engine's error flag, calls the script and then reads the flag. In "an
// error refuses" the flag goes from raised to clear to raised again, and the answer is 0. A call
// that fails or finds no function accepts whatever the flag says, though DoConnection still
// returns that call's code.
TEST(ScriptAdaptor, Version2ConnectionIsRefusedOnlyByAnErrorRaisedDuringThePostConnection)
{
    struct Case {
        const char* what;
        bool defined;
        bool raises;
        HRESULT code;
        // What reading the flag returns. In the E_FAIL case the script raises nothing and the flag
        // reads clear, so the refusal comes from the failed read alone.
        HRESULT readCode;
        BOOL expected;
    };
    const Case cases[] = {
        {"missing function accepts", false, false, DISP_E_UNKNOWNNAME, S_OK, 1},
        {"no error accepts", true, false, S_OK, S_OK, 1},
        {"an error refuses", true, true, S_OK, S_OK, 0},
        {"an unreadable flag refuses", true, false, S_OK, E_FAIL, 0},
        {"a failing call accepts", true, true, E_FAIL, S_OK, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeEngine engine;  // raised at first: the connection clears it
        engine.errorRaisedRead = c.readCode;
        CScriptProtocolAdaptor2 adaptor(&engine);
        if (c.defined)
            engine.script.functions["Scripter_OnPostConnection"] = [&](VARIANT*, UINT count, VARIANT* result) {
                EXPECT_EQ(0u, count);
                // No result is asked for, since the verdict comes from the error flag and not from
                // the script's value.
                EXPECT_EQ(nullptr, result);
                // The engine starts with the flag raised, so finding it clear here shows that the
                // adaptor reset it before calling the script and not after.
                EXPECT_EQ(VARIANT_FALSE, engine.errorRaised);
                if (c.raises) engine.errorRaised = VARIANT_TRUE;
                return c.code;
            };
        // Neither of the two possible answers, so a DoConnection that left it alone would fail in
        // each case.
        BOOL answer = 7;
        EXPECT_EQ(c.code, adaptor.DoConnection(&answer));
        EXPECT_EQ(c.expected, answer);
    }
}

// The real engines: each script sees its arguments with their script types.
TEST_F(ScriptHost, AdaptorsReachTheRunningScriptsWithTheirArgumentTypes)
{
    // The false selects the version 3 engine. The script keeps what it last saw in a global, which
    // report() hands back in a later call of its own.
    makeEngine(false, R"(
var seen = "";
function Protocol_MeasureTo(x, y, z, i, j, k) {
  seen = [typeof x, x, y, z, i, j, k].join(" ");
  return 1;
}
function Protocol_GetProbeHeadAnglesAreTrusted(t) { seen = typeof t + " " + t; return false; }
function Protocol_CNCControllingLockChanged(l) { seen = typeof l + " " + l; }
function Protocol_DoConnection() {}
function report() { return seen; }
)");
    ASSERT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    // The adaptor is made, used and destroyed within this one call on the host thread, because the
    // proxy belongs to that apartment.
    onHost([&] {
        CScriptProtocolAdaptor3 adaptor(proxy);
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(S_OK, adaptor.MeasureTo(1, 2, 3, 0.5, 0.25, -1, &result));
        EXPECT_EQ("i4 1", argText(result));
        VariantClear(&result);
    });
    // The doubles become script numbers, so 1.0 joins as "1" with no decimals. The first word is
    // the typeof of x alone.
    EXPECT_EQ("number 1 2 3 0.5 0.25 -1", call(u"report"));
    onHost([&] {
        CScriptProtocolAdaptor3 adaptor(proxy);
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(S_OK, adaptor.GetProbeHeadAnglesAreTrusted(1, &result));
        EXPECT_EQ("bool 0", argText(result));
        // Starts at 1, so the refusal checked below can't be just the old value left in place.
        BOOL answer = 1;
        EXPECT_EQ(S_OK, adaptor.DoConnection(&answer));
        EXPECT_FALSE(answer) << "a connection function that returns nothing refuses";
        // This script defines no Protocol_OnStartTransaction, so the real engine reports the
        // missing name with the same code as the recording one.
        EXPECT_EQ(DISP_E_UNKNOWNNAME, adaptor.OnStartTransaction());
    });
    // The trusted flag of 1 comes as the number -1, not as true. Neither the connection nor the
    // missing function touched the script's global since.
    EXPECT_EQ("number -1", call(u"report"));
    // No place for a result is given here; the report that follows shows that the script was
    // called all the same.
    onHost([&] { return CScriptProtocolAdaptor3(proxy).GetProbeHeadAnglesAreTrusted(0, nullptr); });
    EXPECT_EQ("number 0", call(u"report"));
    onHost([&] { return CScriptProtocolAdaptor3(proxy).CNCControllingLockChanged(1); });
    // The lock goes over as VT_BOOL, so the script sees a real boolean, unlike the trusted flag
    // above.
    EXPECT_EQ("boolean true", call(u"report"));

    // The engine's own adaptor is of its version.
    std::unique_ptr<CScriptProtocolAdaptor> own(onEngine([&] { return host().probeHead().scriptCaller(); }));
    EXPECT_NE(nullptr, dynamic_cast<CScriptProtocolAdaptor3*>(own.get()));
    // Destroyed on the engine's thread, where it was made. Left to the end of the test, the
    // destructor would run on the test's own thread.
    onEngine([&] { own.reset(); });
}

TEST_F(ScriptHost, TheOlderEnginesAdaptorIsOfTheOlderVersion)
{
    // The true selects the older engine. The script returns 2, a value different from the preset
    // 1, so the two can't be mistaken for each other below.
    makeEngine(true, "var a = ''; function Scripter_OnCNCFastMove(x, y, z) { a = [x, y, z].join(','); return 2; }\n"
                     "function report() { return a; }\n");
    ASSERT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    std::unique_ptr<CScriptProtocolAdaptor> own(onEngine([&] { return host().probeHead().scriptCaller(); }));
    EXPECT_NE(nullptr, dynamic_cast<CScriptProtocolAdaptor2*>(own.get()));
    onEngine([&] { own.reset(); });
    onHost([&] {
        CScriptProtocolAdaptor2 adaptor(proxy);
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(S_OK, adaptor.RapidMoveTo(4, 5, 6, &result));
        EXPECT_EQ("i4 1", argText(result)) << "the script's 2 is dropped";
    });
    // The script did run and got its three coordinates in order, so the 1 above is not the sign of
    // a call that never arrived.
    EXPECT_EQ("4,5,6", call(u"report"));
}
