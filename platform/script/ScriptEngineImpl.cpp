#include "platform/script/ScriptEngineImpl.h"

#include <duktape.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

#include "platform/com/Comdef.h"
#include "platform/com/SimpleObject.h"
#include "platform/script/ScriptLogger.h"
#include "platform/win/DebugOutput.h"

namespace script {

// The heap, shared with the command dispatches handed out: they find it
// gone (null) once the script was stopped.
struct ScriptEngineImpl::Engine {
    duk_context* ctx = nullptr;
    ScriptEngineImpl* site = nullptr;
    int depth = 0;         // calls into the heap under way
    bool stopping = false;  // stopped during a call: closed when it returns
};

namespace {

constexpr HRESULT kDispException = static_cast<HRESULT>(0x80020009);
const char* const kDispKey = DUK_HIDDEN_SYMBOL("disp");
const char* const kIdKey = DUK_HIDDEN_SYMBOL("id");
const char* const kFlagsKey = DUK_HIDDEN_SYMBOL("flags");
const char* const kOwnerKey = DUK_HIDDEN_SYMBOL("owner");
const char* const kEngineKey = DUK_HIDDEN_SYMBOL("engine");

void reportError(const std::string& text)
{
    LOG4CPLUS_WARN(logger(), "Script error: " << text);
    win::OutputDebugStringA(("Script error: " + text + "\n").c_str());
}

std::string hex(HRESULT hr)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
    return buf;
}

// Duktape keeps strings as CESU-8: each UTF-16 unit on its own.
void pushUtf16(duk_context* ctx, const OLECHAR* text, UINT length)
{
    std::string out;
    out.reserve(length);
    for (UINT i = 0; i < length; ++i) {
        const unsigned c = text[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    duk_push_lstring(ctx, out.data(), out.size());
}

// CESU-8 (or UTF-8 for characters beyond the BMP) to UTF-16.
std::u16string toUtf16(const char* s, duk_size_t n)
{
    std::u16string out;
    out.reserve(n);
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    duk_size_t i = 0;
    auto cont = [&](duk_size_t k) { return i + k < n && (p[i + k] & 0xC0) == 0x80; };
    while (i < n) {
        const unsigned c = p[i];
        if (c < 0x80) {
            out += static_cast<char16_t>(c);
            i += 1;
        } else if ((c & 0xE0) == 0xC0 && cont(1)) {
            out += static_cast<char16_t>(((c & 0x1F) << 6) | (p[i + 1] & 0x3F));
            i += 2;
        } else if ((c & 0xF0) == 0xE0 && cont(1) && cont(2)) {
            out += static_cast<char16_t>(((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) |
                                         (p[i + 2] & 0x3F));
            i += 3;
        } else if ((c & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
            const unsigned cp = ((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) |
                                ((p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
            const unsigned v = cp - 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
            i += 4;
        } else {
            out += u'\uFFFD';
            i += 1;
        }
    }
    return out;
}

std::string utf8Of(duk_context* ctx, duk_idx_t idx)
{
    duk_size_t n = 0;
    const char* s = duk_safe_to_lstring(ctx, idx, &n);
    return com::toUtf8(toUtf16(s, n));
}

void pushDispatch(duk_context* ctx, IDispatch* disp);

// The value of `v` on the stack.
void pushVariant(duk_context* ctx, const VARIANT& v)
{
    const bool byref = (v.vt & VT_BYREF) != 0;
    switch (v.vt & ~VT_BYREF) {
    case VT_I2: duk_push_int(ctx, byref ? *reinterpret_cast<std::int16_t*>(v.plVal) : v.iVal); return;
    case VT_I4: duk_push_int(ctx, byref ? *v.plVal : v.lVal); return;
    case VT_INT: duk_push_int(ctx, byref ? *reinterpret_cast<int*>(v.plVal) : v.intVal); return;
    case VT_R4: duk_push_number(ctx, byref ? *reinterpret_cast<float*>(v.plVal) : v.fltVal); return;
    case VT_R8: duk_push_number(ctx, byref ? *v.pdblVal : v.dblVal); return;
    case VT_BOOL: duk_push_boolean(ctx, (byref ? *v.pboolVal : v.boolVal) != VARIANT_FALSE); return;
    case VT_BSTR: {
        BSTR b = byref ? *v.pbstrVal : v.bstrVal;
        pushUtf16(ctx, b, SysStringLen(b));
        return;
    }
    case VT_DISPATCH: pushDispatch(ctx, byref ? *v.ppdispVal : v.pdispVal); return;
    case VT_UNKNOWN: {
        IUnknown* unk = byref ? *v.ppunkVal : v.punkVal;
        IDispatch* disp = nullptr;
        if (unk) unk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp));
        pushDispatch(ctx, disp);
        if (disp) disp->Release();
        return;
    }
    case VT_VARIANT:
        if (byref && v.pvarVal) {
            pushVariant(ctx, *v.pvarVal);
            return;
        }
        break;
    default: break;
    }
    duk_push_undefined(ctx);
}

// The script value at `idx` as a new variant (owned by the caller).
void toVariant(duk_context* ctx, duk_idx_t idx, VARIANT& out)
{
    VariantInit(&out);
    switch (duk_get_type(ctx, idx)) {
    case DUK_TYPE_BOOLEAN:
        out.vt = VT_BOOL;
        out.boolVal = duk_get_boolean(ctx, idx) ? VARIANT_TRUE : VARIANT_FALSE;
        return;
    case DUK_TYPE_NUMBER: {
        const double d = duk_get_number(ctx, idx);
        if (std::nearbyint(d) == d && d >= -2147483648.0 && d <= 2147483647.0 &&
            !(d == 0 && std::signbit(d))) {
            out.vt = VT_I4;
            out.lVal = static_cast<LONG>(d);
        } else {
            out.vt = VT_R8;
            out.dblVal = d;
        }
        return;
    }
    case DUK_TYPE_STRING: {
        duk_size_t n = 0;
        const char* s = duk_get_lstring(ctx, idx, &n);
        const std::u16string u = toUtf16(s, n);
        out.vt = VT_BSTR;
        out.bstrVal = SysAllocStringLen(u.data(), static_cast<UINT>(u.size()));
        return;
    }
    case DUK_TYPE_OBJECT:
        if (duk_get_prop_string(ctx, idx, kDispKey)) {
            auto* disp = static_cast<IDispatch*>(duk_get_pointer(ctx, -1));
            if (disp) {
                disp->AddRef();
                out.vt = VT_DISPATCH;
                out.pdispVal = disp;
            }
        }
        duk_pop(ctx);
        return;
    case DUK_TYPE_NULL:
        out.vt = VT_DISPATCH;
        out.pdispVal = nullptr;
        return;
    default: return;  // undefined and anything else: empty
    }
}

ScriptEngineImpl::Engine* engineOf(duk_context* ctx)
{
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, kEngineKey);
    auto* e = static_cast<ScriptEngineImpl::Engine*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    return e;
}

// Calls member `id` of `disp` with the arguments on the stack (source
// order) and pushes the result; throws a script Error on failure.
duk_ret_t invokeMember(duk_context* ctx, IDispatch* disp, DISPID id, WORD flags)
{
    ScriptEngineImpl::Engine* engine = engineOf(ctx);
    if (engine && engine->stopping) return duk_error(ctx, DUK_ERR_ERROR, "the script was stopped");
    const duk_idx_t n = duk_get_top(ctx);
    std::vector<VARIANT> args(n);
    for (duk_idx_t i = 0; i < n; ++i) toVariant(ctx, i, args[n - 1 - i]);
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params;
    params.rgvarg = args.empty() ? nullptr : args.data();
    params.cArgs = static_cast<UINT>(n);
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    VARIANT result;
    EXCEPINFO info;
    UINT argErr = 0;
    const HRESULT hr = disp->Invoke(id, GUID_NULL, 0, flags, &params, &result, &info, &argErr);
    for (VARIANT& a : args) VariantClear(&a);
    std::string description;
    if (info.bstrDescription) description = com::fromBstr(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    if (FAILED(hr)) {
        VariantClear(&result);
        std::string text = hex(hr == kDispException && info.scode ? info.scode : hr);
        if (!description.empty()) text += ": " + description;
        return duk_error(ctx, DUK_ERR_ERROR, "%s", text.c_str());
    }
    pushVariant(ctx, result);
    VariantClear(&result);
    return 1;
}

duk_ret_t memberCall(duk_context* ctx)
{
    duk_push_current_function(ctx);
    duk_get_prop_string(ctx, -1, kDispKey);
    auto* disp = static_cast<IDispatch*>(duk_get_pointer(ctx, -1));
    duk_get_prop_string(ctx, -2, kIdKey);
    const auto id = static_cast<DISPID>(duk_get_int(ctx, -1));
    duk_get_prop_string(ctx, -3, kFlagsKey);
    const auto flags = static_cast<WORD>(duk_get_uint(ctx, -1));
    duk_pop_n(ctx, 4);
    if (!disp) return duk_error(ctx, DUK_ERR_ERROR, "no object");
    return invokeMember(ctx, disp, id, flags);
}

duk_ret_t releaseDispatch(duk_context* ctx)
{
    duk_get_prop_string(ctx, 0, kDispKey);
    auto* disp = static_cast<IDispatch*>(duk_get_pointer(ctx, -1));
    duk_pop(ctx);
    if (disp) {
        duk_push_pointer(ctx, nullptr);
        duk_put_prop_string(ctx, 0, kDispKey);
        disp->Release();
    }
    return 0;
}

// A function calling member `id` with `flags`, bound to the wrapper at
// `owner` (kept alive by the function). Accessors take a fixed count: the
// engine passes the property's key after their arguments.
void pushMemberFunction(duk_context* ctx, duk_idx_t owner, IDispatch* disp, DISPID id, WORD flags,
                        duk_int_t nargs = DUK_VARARGS)
{
    owner = duk_normalize_index(ctx, owner);
    duk_push_c_function(ctx, memberCall, nargs);
    duk_push_pointer(ctx, disp);
    duk_put_prop_string(ctx, -2, kDispKey);
    duk_push_int(ctx, id);
    duk_put_prop_string(ctx, -2, kIdKey);
    duk_push_uint(ctx, flags);
    duk_put_prop_string(ctx, -2, kFlagsKey);
    duk_dup(ctx, owner);
    duk_put_prop_string(ctx, -2, kOwnerKey);
}

struct MemberSet {
    bool method = false, get = false, put = false, getWithParams = false;
    DISPID id = 0;
};

// The members of `disp`'s type information, down to IDispatch.
std::map<std::string, MemberSet> membersOf(IDispatch* disp)
{
    std::map<std::string, MemberSet> members;
    UINT count = 0;
    ITypeInfo* info = nullptr;
    if (FAILED(disp->GetTypeInfoCount(&count)) || count == 0 ||
        FAILED(disp->GetTypeInfo(0, 0, &info)) || !info)
        return members;
    for (int depth = 0; info && depth < 32; ++depth) {
        TYPEATTR* attr = nullptr;
        if (FAILED(info->GetTypeAttr(&attr)) || !attr) break;
        const bool base = attr->guid == IID_IDispatch || attr->guid == IID_IUnknown;
        const WORD funcs = attr->cFuncs;
        const WORD impls = attr->cImplTypes;
        info->ReleaseTypeAttr(attr);
        if (base) break;
        for (UINT i = 0; i < funcs; ++i) {
            FUNCDESC* fd = nullptr;
            if (FAILED(info->GetFuncDesc(i, &fd)) || !fd) continue;
            BSTR name = nullptr;
            if (SUCCEEDED(info->GetDocumentation(fd->memid, &name, nullptr, nullptr, nullptr)) &&
                name) {
                MemberSet& m = members[com::fromBstr(name)];
                m.id = fd->memid;
                switch (fd->invkind) {
                case INVOKE_FUNC: m.method = true; break;
                case INVOKE_PROPERTYGET:
                    m.get = true;
                    // Its result counts as a parameter: more is an index.
                    if (fd->cParams > 1) m.getWithParams = true;
                    break;
                default: m.put = true; break;
                }
            }
            SysFreeString(name);
            info->ReleaseFuncDesc(fd);
        }
        ITypeInfo* next = nullptr;
        HREFTYPE ref = 0;
        if (impls > 0 && SUCCEEDED(info->GetRefTypeOfImplType(0, &ref)))
            info->GetRefTypeInfo(ref, &next);
        info->Release();
        info = next;
    }
    if (info) info->Release();
    return members;
}

// A script object for `disp` (null for none): holds a reference, released
// when the object is collected or the heap goes.
void pushDispatch(duk_context* ctx, IDispatch* disp)
{
    if (!disp) {
        duk_push_null(ctx);
        return;
    }
    duk_push_object(ctx);
    const duk_idx_t obj = duk_get_top_index(ctx);
    disp->AddRef();
    duk_push_pointer(ctx, disp);
    duk_put_prop_string(ctx, obj, kDispKey);
    duk_push_c_function(ctx, releaseDispatch, 1);
    duk_set_finalizer(ctx, obj);
    for (const auto& [name, m] : membersOf(disp)) {
        duk_push_lstring(ctx, name.data(), name.size());
        if (m.method || m.getWithParams) {
            const WORD flags = m.method ? DISPATCH_METHOD | (m.get ? DISPATCH_PROPERTYGET : 0)
                                        : DISPATCH_PROPERTYGET;
            pushMemberFunction(ctx, obj, disp, m.id, flags);
            duk_def_prop(ctx, obj, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_ENUMERABLE);
            continue;
        }
        duk_uint_t how = DUK_DEFPROP_SET_ENUMERABLE;
        if (m.get) {
            pushMemberFunction(ctx, obj, disp, m.id, DISPATCH_PROPERTYGET, 0);
            how |= DUK_DEFPROP_HAVE_GETTER;
        }
        if (m.put) {
            pushMemberFunction(ctx, obj, disp, m.id, DISPATCH_PROPERTYPUT, 1);
            how |= DUK_DEFPROP_HAVE_SETTER;
        }
        duk_def_prop(ctx, obj, how);
    }
}

duk_ret_t msgBox(duk_context* ctx)
{
    ScriptEngineImpl::Engine* engine = engineOf(ctx);
    if (!engine || !engine->site) return duk_error(ctx, DUK_ERR_ERROR, "no script site");
    const std::string text = duk_is_undefined(ctx, 0) ? std::string() : utf8Of(ctx, 0);
    const UINT style = duk_is_undefined(ctx, 1) ? 0 : duk_to_uint32(ctx, 1);
    int result = 1;
    engine->site->ShowMessageBox(text, style, result);
    duk_push_int(ctx, result);
    return 1;
}

void fatal(void*, const char* msg)
{
    LOG4CPLUS_FATAL(logger(), "script engine: " << (msg ? msg : "fatal error"));
    std::abort();
}

// The message (with the line, where the engine gives one) of the error on
// the top of the stack.
std::string errorText(duk_context* ctx)
{
    std::string text = utf8Of(ctx, -1);
    if (duk_is_error(ctx, -1)) {
        duk_get_prop_string(ctx, -1, "lineNumber");
        if (duk_is_number(ctx, -1)) text += " (line " + std::to_string(duk_get_int(ctx, -1)) + ")";
        duk_pop(ctx);
    }
    return text;
}

struct CallScope {
    explicit CallScope(ScriptEngineImpl::Engine& e) : engine(e) { ++engine.depth; }
    ~CallScope() { --engine.depth; }
    ScriptEngineImpl::Engine& engine;
};

// The dispatch over the script's global functions.
class CommandDispatch final : public com::SimpleObject<IDispatch> {
public:
    explicit CommandDispatch(std::shared_ptr<ScriptEngineImpl::Engine> engine)
        : SimpleObject(IID_IDispatch), _engine(std::move(engine))
    {
    }

    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info) *info = nullptr;
        return DISP_E_BADINDEX;
    }
    HRESULT GetIDsOfNames(REFIID, OLECHAR** names, UINT count, LCID, DISPID* ids) override
    {
        if (!names || !ids) return E_POINTER;
        duk_context* ctx = _engine->ctx;
        if (!ctx) return E_UNEXPECTED;
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            const std::string name = com::fromBstr(names[i]);
            if (i > 0 || !isFunction(ctx, name)) {  // no named arguments
                hr = DISP_E_UNKNOWNNAME;
                continue;
            }
            ids[i] = idOf(name);
        }
        return hr;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT*) override
    {
        duk_context* ctx = _engine->ctx;
        if (!ctx || _engine->stopping) return E_UNEXPECTED;
        if (id < 1 || static_cast<size_t>(id) > _names.size()) return DISP_E_MEMBERNOTFOUND;
        if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
        if (params && params->cNamedArgs > 0) return DISP_E_UNKNOWNNAME;
        const std::string& name = _names[id - 1];
        if (!isFunction(ctx, name)) return DISP_E_MEMBERNOTFOUND;
        duk_get_global_lstring(ctx, name.data(), name.size());
        const UINT n = params ? params->cArgs : 0;
        for (UINT i = 0; i < n; ++i) pushVariant(ctx, params->rgvarg[n - 1 - i]);
        int rc;
        {
            CallScope scope(*_engine);
            rc = duk_pcall(ctx, static_cast<duk_idx_t>(n));
        }
        HRESULT hr = S_OK;
        if (rc != DUK_EXEC_SUCCESS) {
            const std::string text = errorText(ctx);
            reportError(text);
            if (excepInfo) {
                *excepInfo = EXCEPINFO{};
                excepInfo->bstrSource = com::toBstr("ScriptEngine");
                excepInfo->bstrDescription = com::toBstr(text);
                excepInfo->scode = E_FAIL;
            }
            hr = kDispException;
        } else if (result) {
            toVariant(ctx, -1, *result);
        }
        duk_pop(ctx);
        if (_engine->depth == 0 && _engine->stopping && _engine->site) _engine->site->StopScript();
        return hr;
    }

private:
    static bool isFunction(duk_context* ctx, const std::string& name)
    {
        duk_get_global_lstring(ctx, name.data(), name.size());
        const bool f = duk_is_function(ctx, -1);
        duk_pop(ctx);
        return f;
    }
    DISPID idOf(const std::string& name)
    {
        for (size_t i = 0; i < _names.size(); ++i)
            if (_names[i] == name) return static_cast<DISPID>(i + 1);
        _names.push_back(name);
        return static_cast<DISPID>(_names.size());
    }

    std::shared_ptr<ScriptEngineImpl::Engine> _engine;
    std::vector<std::string> _names;
};

}  // namespace

ScriptEngineImpl::ScriptEngineImpl() = default;

ScriptEngineImpl::~ScriptEngineImpl()
{
    // A derived part is gone by now: no notifications, the heap only.
    if (_engine && _engine->ctx) {
        duk_destroy_heap(_engine->ctx);
        _engine->ctx = nullptr;
        _engine->site = nullptr;
    }
}

void ScriptEngineImpl::changeState(ScriptState state)
{
    _state = state;
    OnStateChange(state);
}

void ScriptEngineImpl::closeEngine()
{
    std::shared_ptr<Engine> engine = _engine;
    if (!engine || !engine->ctx) return;
    if (engine->depth > 0) {
        // Stopped by a call of the script's own: the heap goes afterwards.
        if (!engine->stopping) {
            engine->stopping = true;
            changeState(SCRIPTSTATE_DISCONNECTED);
        }
        return;
    }
    if (!engine->stopping) changeState(SCRIPTSTATE_DISCONNECTED);
    engine->stopping = true;
    OnBeforeEngineDeleted();
    duk_destroy_heap(engine->ctx);
    engine->ctx = nullptr;
    engine->site = nullptr;
    _engine.reset();
    changeState(SCRIPTSTATE_CLOSED);
}

void ScriptEngineImpl::StopScript()
{
    closeEngine();
}

bool ScriptEngineImpl::RunScript()
{
    if (_engine && _engine->depth > 0) {
        LOG4CPLUS_WARN(logger(), "RunScript refused inside a call of the script");
        return false;
    }
    closeEngine();
    std::string text;
    if (!GetStringText(text)) {
        reportError("no script text (" + GetScriptFileName() + ")");
        return false;
    }
    auto engine = std::make_shared<Engine>();
    engine->site = this;
    engine->ctx = duk_create_heap(nullptr, nullptr, nullptr, nullptr, fatal);
    if (!engine->ctx) {
        reportError("the script engine could not be created");
        return false;
    }
    _engine = engine;
    duk_context* ctx = engine->ctx;
    duk_push_global_stash(ctx);
    duk_push_pointer(ctx, engine.get());
    duk_put_prop_string(ctx, -2, kEngineKey);
    duk_pop(ctx);
    duk_push_c_function(ctx, msgBox, 2);
    duk_put_global_string(ctx, "MsgBox");
    changeState(SCRIPTSTATE_STARTED);
    OnEngineCreated();
    _addingItems = true;
    AddNamedItems();
    _addingItems = false;

    const std::string file = GetScriptFileName();
    duk_push_lstring(ctx, text.data(), text.size());
    duk_push_string(ctx, file.empty() ? "script" : file.c_str());
    int rc;
    {
        CallScope scope(*engine);
        rc = duk_pcompile(ctx, 0);
        if (rc == 0) rc = duk_pcall(ctx, 0);
    }
    if (rc != 0) {
        reportError(errorText(ctx));
        duk_pop(ctx);
        closeEngine();
        return false;
    }
    duk_pop(ctx);
    if (engine->stopping) {  // stopped while its global code ran
        closeEngine();
        return false;
    }
    changeState(SCRIPTSTATE_CONNECTED);
    return true;
}

bool ScriptEngineImpl::ScriptIsRunning()
{
    return _engine && _engine->ctx && !_engine->stopping && _state == SCRIPTSTATE_CONNECTED;
}

void ScriptEngineImpl::OnEngineCreated() {}

void ScriptEngineImpl::OnBeforeEngineDeleted() {}

bool ScriptEngineImpl::GetStringText(std::string& text)
{
    const std::string file = GetScriptFileName();
    if (file.empty()) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return false;
    text = s.str();
    return true;
}

bool ScriptEngineImpl::GetScriptFileNameText(std::string&)
{
    return false;
}

void ScriptEngineImpl::AddNamedItems() {}

std::string ScriptEngineImpl::GetScriptFileName()
{
    std::string text;
    return GetScriptFileNameText(text) ? text : std::string();
}

std::string ScriptEngineImpl::GetEngineTag()
{
    return "ScriptEngine";
}

bool ScriptEngineImpl::ShowMessageBox(const std::string&, UINT, int& result)
{
    result = 1;
    return true;
}

HRESULT ScriptEngineImpl::GetWindow(win::HWND* window)
{
    if (!window) return E_POINTER;
    *window = nullptr;
    return S_OK;
}

HRESULT ScriptEngineImpl::EnableModeless(BOOL)
{
    return S_OK;
}

HRESULT ScriptEngineImpl::OnStateChange(ScriptState)
{
    return S_OK;
}

HRESULT ScriptEngineImpl::GetCommandDispatch(IDispatch** dispatch)
{
    if (!dispatch) return E_POINTER;
    *dispatch = nullptr;
    if (!ScriptIsRunning()) return E_UNEXPECTED;
    *dispatch = new CommandDispatch(_engine);
    (*dispatch)->AddRef();
    return S_OK;
}

HRESULT ScriptEngineImpl::AddNamedItem(const std::string& name, IDispatch* item)
{
    if (!_addingItems || !_engine || !_engine->ctx) return E_UNEXPECTED;
    if (!item) return E_POINTER;
    duk_context* ctx = _engine->ctx;
    pushDispatch(ctx, item);
    duk_put_global_lstring(ctx, name.data(), name.size());
    return S_OK;
}

}  // namespace script
