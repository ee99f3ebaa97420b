#include "platform/script/ScriptEngineImpl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/cmmdriver/HostTimer.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/IdlLite.h"
#include "platform/com/OAIdl.h"
#include "platform/win/DebugOutput.h"
#include "testing/TestSupport.h"

using namespace com;
using script::ScriptEngineImpl;
using script::ScriptState;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

const char* const kLib = R"(
[uuid(5C5C0001-0000-4000-8000-000000000000), version(1.0)]
library ScriptTestLib
{
    [uuid(5C5C0001-0000-4000-8000-000000000001), dual, oleautomation]
    interface IBaseItem : IDispatch {
        [id(20), propget] HRESULT Name([out, retval] BSTR* name);
    };
    [uuid(5C5C0001-0000-4000-8000-000000000002), dual, oleautomation]
    interface ITestItem : IBaseItem {
        [id(1)] HRESULT Record([in] VARIANT a, [in, optional] VARIANT b);
        [id(2), propget] HRESULT Value([out, retval] VARIANT* v);
        [id(2), propput] HRESULT Value([in] VARIANT v);
        [id(3)] HRESULT Echo([in] VARIANT v, [out, retval] VARIANT* r);
        [id(4)] HRESULT Fail();
        [id(5)] HRESULT Call([out, retval] VARIANT* r);
        [id(6), propget] HRESULT Self([out, retval] IDispatch** r);
        [id(7)] HRESULT Fill([in, out] VARIANT* v);
        [id(8)] HRESULT FailWithErrorInfo();
    };
    [uuid(5C5C0001-0000-4000-8000-000000000003)]
    dispinterface _ITestEvents {
        [id(1)] void Tick();
        [id(2)] void Changed([in] VARIANT v, [in, out] VARIANT* answer);
    };
};
)";

ITypeInfo* itemTypeInfo()
{
    static const idl::ParsedFile f = idl::parse(kLib, "scripttest.idl");
    static ITypeLib* lib = [] {
        ITypeLib* l = nullptr;
        EXPECT_EQ(S_OK, createTypeLib(f.library, &l));
        return l;
    }();
    ITypeInfo* info = nullptr;
    EXPECT_EQ(S_OK, lib->GetTypeInfoOfGuid(f.library.findInterface("ITestItem")->iid, &info));
    return info;
}

std::string text(const VARIANT& v)
{
    switch (v.vt) {
    case VT_EMPTY: return "empty";
    case VT_I4: return "i4:" + std::to_string(v.lVal);
    case VT_R8: return "r8:" + std::to_string(v.dblVal);
    case VT_BOOL: return v.boolVal ? "true" : "false";
    case VT_BSTR: return "s:" + fromBstr(v.bstrVal);
    case VT_DISPATCH: return v.pdispVal ? "object" : "null";
    case VT_ERROR: return "missing";
    default: return "vt" + std::to_string(v.vt);
    }
}

// An automation object whose members record their calls.
class TestItem final : public IDispatch {
public:
    std::vector<std::string> calls;
    VARIANT value;
    std::function<void()> onCall;
    ULONG refs = 1;

    ~TestItem() { VariantClear(&value); }
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }  // on the test's stack
    HRESULT GetTypeInfoCount(UINT* n) override
    {
        *n = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        *info = itemTypeInfo();
        return S_OK;
    }
    HRESULT GetIDsOfNames(REFIID, OLECHAR** names, UINT n, LCID, DISPID* ids) override
    {
        ITypeInfo* info = itemTypeInfo();
        const HRESULT hr = info->GetIDsOfNames(names, n, ids);
        info->Release();
        return hr;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result,
                   EXCEPINFO* info, UINT*) override
    {
        std::string call = std::to_string(id) + "/" + std::to_string(flags) + "(";
        for (UINT i = p->cArgs; i-- > 0;) call += text(p->rgvarg[i]) + (i ? "," : "");
        calls.push_back(call + ")");
        switch (id) {
        case 20:
            result->vt = VT_BSTR;
            result->bstrVal = toBstr("item");
            return S_OK;
        case 1: return S_OK;
        case 2:
            if (flags & DISPATCH_PROPERTYPUT) return VariantCopy(&value, &p->rgvarg[0]);
            return VariantCopy(result, &value);
        case 3: return VariantCopy(result, &p->rgvarg[0]);
        case 4:
            info->bstrDescription = toBstr("it broke");
            info->scode = E_FAIL;
            return static_cast<HRESULT>(0x80020009);
        case 5:
            if (onCall) onCall();
            return S_OK;
        case 6:
            result->vt = VT_DISPATCH;
            result->pdispVal = this;
            AddRef();
            return S_OK;
        case 7: {  // the reference's value becomes [its old value, "two"]
            if (p->cArgs != 1 || p->rgvarg[0].vt != (VT_BYREF | VT_VARIANT)) return DISP_E_TYPEMISMATCH;
            VARIANT* target = p->rgvarg[0].pvarVal;
            SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 2);
            LONG at = 0;
            SafeArrayPutElement(array, &at, target);
            VARIANT two;
            two.vt = VT_BSTR;
            two.bstrVal = toBstr("two");
            at = 1;
            SafeArrayPutElement(array, &at, &two);
            VariantClear(&two);
            VariantClear(target);
            target->vt = VT_ARRAY | VT_VARIANT;
            target->parray = array;
            return S_OK;
        }
        case 8: {
            ICreateErrorInfo* created = nullptr;
            CreateErrorInfo(&created);
            BSTR d = toBstr("told by the error object");
            created->SetDescription(d);
            SysFreeString(d);
            IErrorInfo* error = nullptr;
            created->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&error));
            SetErrorInfo(0, error);
            error->Release();
            created->Release();
            return DISP_E_EXCEPTION;
        }
        }
        return DISP_E_MEMBERNOTFOUND;
    }
};

// A site whose script is a text of the test, with the item as "Item".
class TestSite : public ScriptEngineImpl {
public:
    TempDir dir{"script-test"};
    std::string file = dir / "test.js";
    TestItem item;
    std::vector<int> states;
    std::vector<std::string> boxes;
    std::vector<script::ScriptError> errors;
    bool haveFile = true;
    bool globalItem = false;

    ~TestSite() override { StopScript(); }
    void setScript(const std::string& text) { writeFile(file, text); }
    bool GetScriptFileNameText(std::string& text) override
    {
        if (!haveFile) return false;
        text = file;
        return true;
    }
    void AddNamedItems() override { EXPECT_EQ(S_OK, AddNamedItem("Item", &item, globalItem)); }
    HRESULT OnScriptError(const script::ScriptError& error) override
    {
        errors.push_back(error);
        return ScriptEngineImpl::OnScriptError(error);
    }
    HRESULT OnStateChange(ScriptState state) override
    {
        states.push_back(state);
        return S_OK;
    }
    bool ShowMessageBox(const std::string& text, UINT style, int& result) override
    {
        boxes.push_back(text + "/" + std::to_string(style));
        result = 7;
        return true;
    }
};

// Calls the script's function `name` through the command dispatch.
HRESULT callScript(ScriptEngineImpl& site, const char* name, std::vector<VARIANT> args,
                   VARIANT* result, std::string* error = nullptr)
{
    IDispatch* d = nullptr;
    HRESULT hr = site.GetCommandDispatch(&d);
    if (FAILED(hr)) return hr;
    std::u16string n = toUtf16(name);
    OLECHAR* names[] = {n.data()};
    DISPID id = 0;
    hr = d->GetIDsOfNames(GUID_NULL, names, 1, 0, &id);
    if (SUCCEEDED(hr)) {
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS p;
        p.rgvarg = reversed.data();
        p.cArgs = static_cast<UINT>(reversed.size());
        EXCEPINFO info;
        hr = d->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &p, result, &info, nullptr);
        if (error && info.bstrDescription) *error = fromBstr(info.bstrDescription);
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
    }
    for (VARIANT& a : args) VariantClear(&a);
    d->Release();
    return hr;
}

VARIANT i4(LONG v)
{
    VARIANT r;
    r.vt = VT_I4;
    r.lVal = v;
    return r;
}
VARIANT str(const char* s)
{
    VARIANT r;
    r.vt = VT_BSTR;
    r.bstrVal = toBstr(s);
    return r;
}

}  // namespace

TEST(ScriptEngine, NamedItemMembersAndValuesMapBothWays)
{
    win::DebugOutputCapture out;
    TestSite site;
    site.setScript(R"(
        Item.Record(1, 2.5);
        Item.Record(true, "h\u00e9\u4e00");
        Item.Record(undefined);
        Item.Value = Item.Name + "!";
        var back = Item.Value;
        var self = Item.Self;
        Item.Record(self, null);
        Item.Record(Item.Echo(-0.5), Item.Echo(2147483648));
        var echoed = Item.Echo(Item.Self).Name;  // an object from a call with arguments
        var caught = "";
        try { Item.Fail(); } catch (e) { caught = String(e.message); }
        function show() { return back + "|" + caught + "|" + typeof Item.Record + "|" + echoed; }
    )");
    EXPECT_FALSE(site.ScriptIsRunning());
    ASSERT_TRUE(site.RunScript()) << out.text();
    EXPECT_TRUE(site.ScriptIsRunning());
    EXPECT_EQ(site.item.calls, (std::vector<std::string>{
                                   "1/1(i4:1,r8:2.500000)",
                                   "1/1(true,s:h\u00e9\u4e00)",
                                   "1/1(empty)",
                                   "20/2()",
                                   "2/4(s:item!)",
                                   "2/2()",
                                   "6/2()",
                                   "1/1(object,null)",
                                   "3/1(r8:-0.500000)",
                                   "3/1(r8:2147483648.000000)",
                                   "1/1(r8:-0.500000,r8:2147483648.000000)",
                                   "6/2()",
                                   "3/1(object)",
                                   "20/2()",
                                   "4/1()",
                               }));
    VARIANT r;
    ASSERT_EQ(S_OK, callScript(site, "show", {}, &r));
    EXPECT_EQ(text(r), "s:item!|0x80004005: it broke|function|item");
    VariantClear(&r);
    EXPECT_EQ(out.text(), "");
}

TEST(ScriptEngine, ObjectsHoldingAValueGoByReferenceAndErrorInformationReachesTheScript)
{
    win::DebugOutputCapture out;
    TestSite site;
    site.setScript(R"(
        var held = {value: 5}, plain = {other: 1};
        Item.Fill(held);
        var filled = Array.isArray(held.value) + ' ' + held.value.join('/');
        var refused = '';
        try { Item.Fill(plain); } catch (e) { refused = String(e.message); }
        var told = '';
        try { Item.FailWithErrorInfo(); } catch (e) { told = String(e.message); }
        function show() { return filled + '|' + refused + '|' + told; }
    )");
    ASSERT_TRUE(site.RunScript()) << out.text();
    VARIANT r;
    ASSERT_EQ(S_OK, callScript(site, "show", {}, &r));
    // A plain object without a value goes as nothing (by value): refused.
    EXPECT_EQ(text(r), "s:true 5/two|0x80020005|0x80020009: told by the error object");
    VariantClear(&r);
}

TEST(ScriptEngine, CommandDispatchCallsGlobalFunctionsAndTellsMissingOnesApart)
{
    win::DebugOutputCapture out;
    TestSite site;
    VARIANT r;
    EXPECT_EQ(E_UNEXPECTED, callScript(site, "f", {}, &r));  // before Run
    site.setScript(R"(
        var notAFunction = 3;
        function f(a, b, c) { return [a, b, c].join(","); }
        function thrower() { throw new Error("bad " + MsgBox("box", 0x40)); }
        function nothing() {}
    )");
    ASSERT_TRUE(site.RunScript()) << out.text();
    ASSERT_EQ(S_OK, callScript(site, "f", {i4(1), str("two"), i4(3)}, &r));
    EXPECT_EQ(text(r), "s:1,two,3");
    VariantClear(&r);
    ASSERT_EQ(S_OK, callScript(site, "nothing", {}, &r));
    EXPECT_EQ(r.vt, VT_EMPTY);
    EXPECT_EQ(DISP_E_UNKNOWNNAME, callScript(site, "missing", {}, &r));
    EXPECT_EQ(DISP_E_UNKNOWNNAME, callScript(site, "notAFunction", {}, &r));
    std::string error;
    EXPECT_EQ(static_cast<HRESULT>(0x80020009), callScript(site, "thrower", {}, &r, &error));
    EXPECT_NE(error.find("bad 7"), std::string::npos) << error;
    EXPECT_EQ(site.boxes, std::vector<std::string>{"box/64"});
    EXPECT_NE(out.text().find("Script error: Error: bad 7"), std::string::npos) << out.text();

    // A dispatch kept past Stop finds the script gone.
    IDispatch* kept = nullptr;
    ASSERT_EQ(S_OK, site.GetCommandDispatch(&kept));
    site.StopScript();
    EXPECT_FALSE(site.ScriptIsRunning());
    DISPPARAMS none;
    EXPECT_EQ(E_UNEXPECTED, kept->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, &none, &r, nullptr, nullptr));
    kept->Release();
    EXPECT_EQ(E_UNEXPECTED, callScript(site, "f", {}, &r));
}

TEST(ScriptEngine, ArraysOfVariantsAndOfDoublesArriveAsScriptArrays)
{
    TestSite site;
    site.setScript("function f(a) { return (a instanceof Array) + ':' + a.length + ':' + a.join(' '); }\n");
    ASSERT_TRUE(site.RunScript());
    struct Case {
        VARTYPE element;
        ULONG count;
        const char* seen;
    };
    for (const Case& c : {Case{VT_VARIANT, 3, "s:true:3:0.5 1.5 2.5"}, Case{VT_R8, 2, "s:true:2:0.5 1.5"},
                          Case{VT_VARIANT, 0, "s:true:0:"}}) {
        VARIANT array;
        VariantInit(&array);
        array.vt = static_cast<VARTYPE>(VT_ARRAY | c.element);
        array.parray = SafeArrayCreateVector(c.element, 0, c.count);
        for (LONG k = 0; k < static_cast<LONG>(c.count); ++k) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_R8;
            v.dblVal = k + 0.5;
            SafeArrayPutElement(array.parray, &k, c.element == VT_R8 ? static_cast<void*>(&v.dblVal) : &v);
        }
        VARIANT r;
        ASSERT_EQ(S_OK, callScript(site, "f", {array}, &r));  // clears the array
        EXPECT_EQ(c.seen, text(r));
        VariantClear(&r);
    }
}

TEST(ScriptEngine, RunRestartsAndStopClosesWithTheStates)
{
    win::DebugOutputCapture out;
    TestSite site;
    site.setScript("var runs = (typeof runs === 'undefined') ? 1 : runs + 1;"
                   "function count() { return runs; }");
    ASSERT_TRUE(site.RunScript());
    ASSERT_TRUE(site.RunScript());  // a fresh engine: the count starts again
    VARIANT r;
    ASSERT_EQ(S_OK, callScript(site, "count", {}, &r));
    EXPECT_EQ(text(r), "i4:1");
    site.StopScript();
    site.StopScript();  // twice: nothing more
    EXPECT_EQ(site.states, (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
    EXPECT_EQ(site.item.refs, 1u);  // the engine's references are gone
}

TEST(ScriptEngine, BadScriptsFailTheRunAndReachTheDebuggerOutput)
{
    struct Case {
        const char* name;
        const char* script;  // null: no file name
        const char* output;
    };
    for (const Case& c : {
             Case{"syntax", "function (", "Script error: SyntaxError"},
             Case{"throws", "\n\nthrow new Error('at load');", "Script error: Error: at load"},
             Case{"item fails", "Item.Fail();", "0x80004005: it broke"},
             Case{"no file", nullptr, "Script error: no script text"},
         }) {
        SCOPED_TRACE(c.name);
        win::DebugOutputCapture out;
        TestSite site;
        if (c.script)
            site.setScript(c.script);
        else
            site.haveFile = false;
        EXPECT_FALSE(site.RunScript());
        EXPECT_FALSE(site.ScriptIsRunning());
        EXPECT_NE(out.text().find(c.output), std::string::npos) << out.text();
        IDispatch* d = nullptr;
        EXPECT_EQ(E_UNEXPECTED, site.GetCommandDispatch(&d));
        EXPECT_EQ(site.item.refs, 1u);
        site.StopScript();
    }
}

TEST(ScriptEngine, StopDuringTheScriptsOwnCallClosesTheEngineAfterIt)
{
    win::DebugOutputCapture out;
    TestSite site;
    site.setScript(R"(
        var after = "not reached";
        function stopMe() {
            Item.Call();
            try { Item.Record(1); } catch (e) { after = String(e.message); }
            Item.Value = after;
        }
    )");
    ASSERT_TRUE(site.RunScript());
    site.item.onCall = [&] { site.StopScript(); };
    VARIANT r;
    EXPECT_EQ(static_cast<HRESULT>(0x80020009), callScript(site, "stopMe", {}, &r));
    EXPECT_FALSE(site.ScriptIsRunning());
    EXPECT_EQ(site.states, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(site.item.refs, 1u);
    EXPECT_EQ(site.item.value.vt, VT_EMPTY);  // its calls threw from the stop on
}

namespace {

// An object with events (_ITestEvents, its one connection point) and the
// test library's type information.
class EventSource final : public IDispatch, public IConnectionPointContainer {
public:
    com::ConnectionPoint point{*this, events()};
    ULONG refs = 1;

    static IID events()
    {
        IID iid{};
        parseGuid("{5C5C0001-0000-4000-8000-000000000003}", iid);
        return iid;
    }
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch) *ppv = static_cast<IDispatch*>(this);
        else if (iid == IID_IConnectionPointContainer) *ppv = static_cast<IConnectionPointContainer*>(this);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT* n) override
    {
        *n = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        *info = itemTypeInfo();
        return S_OK;
    }
    HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** e) override
    {
        return com::createConnectionPointEnumerator({&point}, e);
    }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** cp) override
    {
        *cp = nullptr;
        if (iid != events()) return CONNECT_E_NOCONNECTION;
        *cp = &point;
        AddRef();
        return S_OK;
    }
    // Fires event `id` to every sink; the last sink's code.
    HRESULT fire(DISPID id, std::vector<VARIANT> args = {})
    {
        HRESULT hr = S_OK;
        for (IUnknown* sink : point.sinks()) {
            IDispatch* d = nullptr;
            if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)))) continue;
            DISPPARAMS p;
            p.rgvarg = args.empty() ? nullptr : args.data();
            p.cArgs = static_cast<UINT>(args.size());
            hr = d->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr);
            d->Release();
        }
        return hr;
    }
};

}  // namespace

// The item's members are globals; events of a connected object and of the
// host's timer reach "<prefix>_<event>" (srcElement is the firing object);
// a by-reference argument is an object whose `value` goes back to the
// caller.
TEST(ScriptEngine, GlobalMembersEventsByNameAndByReferenceArguments)
{
    win::DebugOutputCapture out;
    TestSite site;
    site.globalItem = true;
    site.setScript(R"(
        var seen = [];
        function Twice(r, s) { r.value = r.value * 2; s.value = "x" + s.value; return Name; }
        function Source_Tick() { seen.push("tick"); Call(); }
        function Source_Changed(v, answer) { seen.push("changed " + v); answer.value = v + 1; }
        function Timer_Timer() { seen.push("timer"); }
        function Seen() { return seen.join(","); }
        Record(Echo(3), Name);
    )");
    ASSERT_TRUE(site.RunScript());
    ASSERT_FALSE(site.item.calls.empty());
    EXPECT_EQ("1/1(i4:3,s:item)", site.item.calls.back());

    VARIANT inner = i4(21);
    VARIANT args[2];
    BSTR s = toBstr("y");
    args[0].vt = VT_BYREF | VT_BSTR;  // last argument first
    args[0].pbstrVal = &s;
    args[1].vt = VT_BYREF | VT_VARIANT;
    args[1].pvarVal = &inner;
    VARIANT r;
    ASSERT_EQ(S_OK, site.InvokeScriptMethod("Twice", args, 2, &r));
    EXPECT_EQ("i4:42", text(inner));
    EXPECT_EQ("xy", fromBstr(s));
    EXPECT_EQ("s:item", text(r));
    VariantClear(&r);
    SysFreeString(s);

    EventSource source;
    ASSERT_EQ(S_OK, site.ConnectObject(&source, "Source"));
    IDispatch* during = reinterpret_cast<IDispatch*>(&source.refs);
    site.item.onCall = [&] { EXPECT_EQ(S_OK, site.get_srcElement(&during)); };
    EXPECT_EQ(S_OK, source.fire(1));
    EXPECT_EQ(&source, during);
    during->Release();
    LONG answer = 0;
    VARIANT changed[2];
    changed[0].vt = VT_BYREF | VT_I4;
    changed[0].plVal = &answer;
    changed[1] = i4(7);
    EXPECT_EQ(S_OK, source.fire(2, {changed[0], changed[1]}));
    EXPECT_EQ(8, answer);
    IDispatch* outside = &source;
    EXPECT_EQ(S_OK, site.get_srcElement(&outside));
    EXPECT_EQ(nullptr, outside);

    ITimer* timer = nullptr;
    ASSERT_EQ(S_OK, CMMDriverLib::createHostTimer(nullptr, IID_ITimer, reinterpret_cast<void**>(&timer)));
    ASSERT_EQ(S_OK, site.ConnectObject(timer, "Timer"));
    static_cast<CMMDriverLib::CHostTimer*>(timer)->fire();

    EXPECT_EQ(S_OK, site.DisconnectObject(&source));
    EXPECT_EQ(S_FALSE, site.DisconnectObject(&source));
    EXPECT_EQ(S_OK, source.fire(1));  // nobody listens
    ASSERT_EQ(S_OK, site.InvokeScriptMethod("Seen", nullptr, 0, &r));
    EXPECT_EQ("s:tick,changed 7,timer", text(r));
    VariantClear(&r);

    EXPECT_EQ(DISP_E_UNKNOWNNAME, site.InvokeScriptMethod("NoSuchFunction", nullptr, 0, &r));
    EXPECT_EQ(E_POINTER, site.ConnectObject(nullptr, "X"));
    TestItem plain;  // no events
    EXPECT_EQ(E_NOINTERFACE, site.ConnectObject(&plain, "Plain"));
    site.StopScript();
    EXPECT_EQ(1u, source.refs);  // every connection's reference is gone
    EXPECT_TRUE(source.point.sinks().empty());
    timer->Release();
    EXPECT_EQ(E_UNEXPECTED, site.InvokeScriptMethod("Seen", nullptr, 0, &r));
    EXPECT_EQ(E_UNEXPECTED, site.ConnectObject(&source, "Source"));
}

// The meta line is found and tokenised, and blanked before parsing, so an
// error on the next line is reported on line 2; run-time errors in a call
// are DISP_E_EXCEPTION with the script's message.
TEST(ScriptEngine, MetaLinesTokensAndErrorLines)
{
    const std::string meta = "< ProtocolScript version = 3";
    ASSERT_TRUE(ScriptEngineImpl::IsMetaLine(meta));
    EXPECT_TRUE(ScriptEngineImpl::IsMetaLine("  \t<x"));
    EXPECT_FALSE(ScriptEngineImpl::IsMetaLine("x < y"));
    EXPECT_FALSE(ScriptEngineImpl::IsMetaLine("   "));
    std::vector<std::string> tokens;
    script::TextCursor at;
    std::string token;
    for (bool more = ScriptEngineImpl::GetFirstToken(meta, at, token); more;
         more = ScriptEngineImpl::GetNextToken(meta, at, token))
        tokens.push_back(token);
    EXPECT_EQ((std::vector<std::string>{"<", "ProtocolScript", "version", "=", "3"}), tokens);
    tokens.clear();
    const std::string quoted = "<Name=\"two words\"/>";
    for (bool more = ScriptEngineImpl::GetFirstToken(quoted, at, token); more;
         more = ScriptEngineImpl::GetNextToken(quoted, at, token))
        tokens.push_back(token);
    EXPECT_EQ((std::vector<std::string>{"<", "Name", "=", "two words", "/", ">"}), tokens);

    win::DebugOutputCapture out;
    TestSite site;
    const std::string longLine = "var s = \"" + std::string(100000, 'a') + "\";";
    site.setScript(meta + "\r\n" + longLine + "\r\n" + "function f() { throw new Error('in f'); }\n");
    std::string text;
    ASSERT_TRUE(ScriptEngineImpl::LoadScriptFromFile(site.file, text));
    std::vector<std::string> lines;
    std::string line;
    for (bool more = ScriptEngineImpl::GetFirstLine(text, at, line); more;
         more = ScriptEngineImpl::GetNextLine(text, at, line))
        lines.push_back(line);
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(meta, lines[0]);
    EXPECT_EQ(longLine, lines[1]);  // read whole
    ASSERT_TRUE(site.RunScript());  // the meta line does not reach the parser
    EXPECT_EQ(DISP_E_EXCEPTION, site.InvokeScriptMethod("f", nullptr, 0, nullptr));
    ASSERT_EQ(1u, site.errors.size());
    EXPECT_NE(std::string::npos, site.errors[0].message.find("in f"));
    EXPECT_EQ(3, site.errors[0].line);
    std::string error;
    VARIANT r;
    EXPECT_EQ(DISP_E_EXCEPTION, callScript(site, "f", {}, &r, &error));
    EXPECT_NE(std::string::npos, error.find("in f"));
    site.StopScript();

    site.errors.clear();
    site.setScript(meta + "\nvar x = ;\n");
    EXPECT_FALSE(site.RunScript());
    ASSERT_EQ(1u, site.errors.size());
    EXPECT_EQ(2, site.errors[0].line);
    EXPECT_NE(std::string::npos, out.text().find("(line 2)")) << out.text();

    // A missing or unreadable file: false, the text empty.
    text = "left";
    EXPECT_FALSE(ScriptEngineImpl::LoadScriptFromFile(site.dir / "none.js", text));
    EXPECT_EQ("", text);
    text = "left";
    EXPECT_FALSE(ScriptEngineImpl::LoadScriptFromFile(site.dir.path.string(), text));
    EXPECT_EQ("", text);
}
