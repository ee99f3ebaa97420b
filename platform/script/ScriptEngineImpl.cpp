/*
 * Runs a script file in a Duktape heap and links it to COM automation in both directions.
 * RunScript loads the text, builds the heap, lets the derived class add its named items, runs the
 * global code and then reports the connected state. Script code reaches host objects through the
 * wrappers of pushDispatch, whose functions end in IDispatch::Invoke. The host reaches script
 * functions through callGlobal, which serves the command dispatch, the event sinks and
 * InvokeScriptMethod. They share an Engine record, whose depth and stopping fields put off the
 * heap's destruction until no call is under way.
 */
#include "platform/script/ScriptEngineImpl.h"

#include <duktape.h>
#include <log4cplus/loggingmacros.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

#include "platform/com/Comdef.h"
#include "platform/com/ObjBase.h"
#include "platform/com/OcIdl.h"
#include "platform/com/SimpleObject.h"
#include "platform/script/ScriptLogger.h"
#include "platform/win/DebugOutput.h"

namespace script {

// The heap, shared with the command dispatches handed out: they find it
// gone (null) once the script was stopped.
struct ScriptEngineImpl::Engine {
    duk_context* ctx = nullptr;
    // Not a counted reference. It is cleared together with ctx, so a dispatch that outlives the
    // engine object finds null here.
    ScriptEngineImpl* site = nullptr;
    // Calls nest: a script function that calls a member which calls back into another script
    // function makes this 2. closeEngine destroys the heap at 0 and merely sets stopping above it.
    int depth = 0;         // calls into the heap under way
    bool stopping = false;  // stopped during a call: closed when it returns
    // Event connections of ConnectObject (references held).
    struct Connection {
        IDispatch* object = nullptr;
        IConnectionPoint* point = nullptr;
        DWORD cookie = 0;
    };
    std::vector<Connection> connections;
    // Used as a stack, since one event can fire while another is being handled; get_srcElement
    // reads the last entry. The pointers are not counted here.
    std::vector<IDispatch*> sources;  // the objects whose events are being handled
};

namespace {

constexpr HRESULT kDispException = static_cast<HRESULT>(0x80020009);
// Hidden symbols are not listed by Object.getOwnPropertyNames and match no ordinary string key, so
// normal script code neither sees nor overwrites the native pointers stored under them. The
// copying of global members in AddNamedItem passes over them for the same reason.
const char* const kDispKey = DUK_HIDDEN_SYMBOL("disp");
const char* const kIdKey = DUK_HIDDEN_SYMBOL("id");
const char* const kFlagsKey = DUK_HIDDEN_SYMBOL("flags");
const char* const kOwnerKey = DUK_HIDDEN_SYMBOL("owner");
const char* const kEngineKey = DUK_HIDDEN_SYMBOL("engine");

// Meta lines become empty lines, so the parser's line numbers stay the
// file's.
void blankMetaLines(std::string& text);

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

// Duktape keeps strings as CESU-8: each UTF-16 unit on its own. Made in the
// engine's own buffer: pushing can raise (out of memory), so this frame holds
// no C++ object.
void pushUtf16(duk_context* ctx, const OLECHAR* text, UINT length)
{
    duk_size_t size = 0;
    // A fixed buffer cannot grow, so the size is summed first with the same ranges that the
    // writing loop uses; the two must stay in step. U+20AC counts 3 bytes and is written as E2 82
    // AC, and a surrogate pair counts 3 + 3.
    for (UINT i = 0; i < length; ++i) size += text[i] < 0x80 ? 1 : text[i] < 0x800 ? 2 : 3;
    auto* out = static_cast<unsigned char*>(duk_push_fixed_buffer(ctx, size));
    duk_size_t k = 0;
    for (UINT i = 0; i < length; ++i) {
        const unsigned c = text[i];
        if (c < 0x80) {
            out[k++] = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            out[k++] = static_cast<unsigned char>(0xC0 | (c >> 6));
            out[k++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else {
            out[k++] = static_cast<unsigned char>(0xE0 | (c >> 12));
            out[k++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            out[k++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
    }
    duk_buffer_to_string(ctx, -1);
}

// CESU-8 (or UTF-8 for characters beyond the BMP) to UTF-16.
std::u16string toUtf16(const char* s, duk_size_t n)
{
    std::u16string out;
    // Enough for any input: a sequence of one to three bytes gives one unit, one of four bytes
    // gives two, and a bad byte gives one.
    out.reserve(n);
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    duk_size_t i = 0;
    // True when byte i + k exists and is a continuation byte. A sequence cut off by the end of the
    // text therefore fails its branch and is handled as a bad byte, with no read past the end.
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
            // Characters beyond the BMP are split into a surrogate pair. F0 9F 98 80 gives cp
            // 0x1F600 and v 0xF600, so the units are 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 =
            // 0xDE00.
            const unsigned v = cp - 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
            i += 4;
        } else {
            out += u'\uFFFD';
            // Skipping a single byte lets decoding pick up again at the next character: C3 41
            // becomes U+FFFD followed by "A".
            i += 1;
        }
    }
    return out;
}

std::string utf8Of(duk_context* ctx, duk_idx_t idx)
{
    duk_size_t n = 0;
    // Converts the value in place and without raising: if the conversion throws, the error's text
    // is used. The stack slot holds a string afterwards, so anything else needed from the value
    // has to be read before this call.
    const char* s = duk_safe_to_lstring(ctx, idx, &n);
    // Duktape may hold a character beyond the BMP as two 3-byte halves. Going through UTF-16 makes
    // them two neighbouring units before com::toUtf8 builds the text.
    return com::toUtf8(toUtf16(s, n));
}

void pushDispatch(duk_context* ctx, IDispatch* disp);

void pushVariant(duk_context* ctx, const VARIANT& v);

// A one-dimensional array (of VARIANTs or doubles) as a script array of its
// elements in index order; other element types give undefined elements.
void pushArray(duk_context* ctx, SAFEARRAY* array)
{
    duk_push_array(ctx);
    LONG low = 0, high = -1;
    VARTYPE vt = VT_EMPTY;
    // An array with other than one dimension, or one whose bounds or type cannot be read, leaves
    // the script array empty.
    if (SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetLBound(array, 1, &low)) ||
        FAILED(SafeArrayGetUBound(array, 1, &high)) || FAILED(SafeArrayGetVartype(array, &vt)))
        return;
    for (LONG i = low; i <= high; ++i) {
        VARIANT element;
        // Starts empty, so an element type not handled below, or a failed read, is pushed as
        // undefined.
        VariantInit(&element);
        if (vt == VT_VARIANT) {
            SafeArrayGetElement(array, &i, &element);
        } else if (vt == VT_R8) {
            element.vt = VT_R8;
            SafeArrayGetElement(array, &i, &element.dblVal);
        }
        pushVariant(ctx, element);
        // SafeArrayGetElement copies the element, so a string or object in it belongs to this loop
        // once pushed.
        VariantClear(&element);
        // Script arrays start at 0 whatever the lower bound is: bounds 1 to 3 become indexes 0 to
        // 2.
        duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(i - low));
    }
}

// The value of `v` on the stack.
void pushVariant(duk_context* ctx, const VARIANT& v)
{
    const bool byref = (v.vt & VT_BYREF) != 0;
    // Masking off VT_BYREF lets one case serve both the plain value and the pointer to it.
    switch (v.vt & ~VT_BYREF) {
    case VT_I2: duk_push_int(ctx, byref ? *reinterpret_cast<std::int16_t*>(v.plVal) : v.iVal); return;
    case VT_I4: duk_push_int(ctx, byref ? *v.plVal : v.lVal); return;
    case VT_INT: duk_push_int(ctx, byref ? *reinterpret_cast<int*>(v.plVal) : v.intVal); return;
    case VT_R4: duk_push_number(ctx, byref ? *reinterpret_cast<float*>(v.plVal) : v.fltVal); return;
    case VT_R8: duk_push_number(ctx, byref ? *v.pdblVal : v.dblVal); return;
    case VT_BOOL: duk_push_boolean(ctx, (byref ? *v.pboolVal : v.boolVal) != VARIANT_FALSE); return;
    case VT_BSTR: {
        BSTR b = byref ? *v.pbstrVal : v.bstrVal;
        // SysStringLen gives 0 for a null BSTR, so null arrives in the script as the empty string
        // and b is not read.
        pushUtf16(ctx, b, SysStringLen(b));
        return;
    }
    case VT_DISPATCH: pushDispatch(ctx, byref ? *v.ppdispVal : v.pdispVal); return;
    case VT_UNKNOWN: {
        IUnknown* unk = byref ? *v.ppunkVal : v.punkVal;
        IDispatch* disp = nullptr;
        // An object without IDispatch leaves disp null and becomes script null, as it has no
        // members a script could call.
        if (unk) unk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp));
        pushDispatch(ctx, disp);
        // pushDispatch takes a reference of its own, so the one from QueryInterface is given back
        // here.
        if (disp) disp->Release();
        return;
    }
    case VT_VARIANT:
        if (byref && v.pvarVal) {
            pushVariant(ctx, *v.pvarVal);
            return;
        }
        break;
    default:
        // The array flag comes combined with the element type, so no case label above matches it.
        // An array passed by reference ends as undefined.
        if ((v.vt & VT_ARRAY) && !byref && v.parray) {
            pushArray(ctx, v.parray);
            return;
        }
        break;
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
        // Whole numbers that fit 32 bits travel as VT_I4, all others as VT_R8: 3.0 becomes the
        // integer 3, while 2147483648 stays a double. NaN fails the first comparison because it is
        // unequal to itself, and -0 stays a double to keep its sign.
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
        // The lookup pushes a value even when the key is missing, so the single pop below fits
        // both cases. A script object that wraps no dispatch leaves the variant empty.
        if (duk_get_prop_string(ctx, idx, kDispKey)) {
            auto* disp = static_cast<IDispatch*>(duk_get_pointer(ctx, -1));
            if (disp) {
                // The variant owns a reference of its own, given up by VariantClear, so it stays
                // valid if the wrapper is collected meanwhile.
                disp->AddRef();
                out.vt = VT_DISPATCH;
                out.pdispVal = disp;
            }
        }
        duk_pop(ctx);
        return;
    case DUK_TYPE_NULL:
        // A null object rather than an empty variant, which pushVariant turns back into script
        // null; undefined and null thus stay distinct across a round trip.
        out.vt = VT_DISPATCH;
        out.pdispVal = nullptr;
        return;
    default: return;  // undefined and anything else: empty
    }
}

ScriptEngineImpl::Engine* engineOf(duk_context* ctx)
{
    // RunScript stores the raw Engine pointer in the stash, a place script code cannot reach. If
    // it is not there, duk_get_pointer yields null, which the callers check.
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, kEngineKey);
    auto* e = static_cast<ScriptEngineImpl::Engine*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    return e;
}

// Whether the value at `idx` is a script object (not an automation object)
// with a `value` property: a by-reference argument.
bool isReferenceObject(duk_context* ctx, duk_idx_t idx)
{
    // Functions and arrays are ordinary arguments even if someone has given them a "value"
    // property.
    if (!duk_is_object(ctx, idx) || duk_is_function(ctx, idx) || duk_is_array(ctx, idx)) return false;
    const bool automation = duk_has_prop_string(ctx, idx, kDispKey);
    return !automation && duk_has_prop_string(ctx, idx, "value");
}

// The engine raises its errors by longjmp, which must not cross a frame
// holding C++ objects: a member call keeps its objects in callMember, whose
// steps that can raise (reading and writing script values) run under
// duk_safe_call in frames of plain values; its own error is raised by
// invokeMember once those objects are gone.
struct MemberCall {
    std::vector<VARIANT> args;  // COM order: the last argument first
    // A plain object with a `value` goes by reference: the member's value is
    // written back into it.
    std::vector<VARIANT> held;
    // Positions in source order. They index both held and the stack slots, whereas args runs the
    // other way round.
    std::vector<duk_idx_t> byRef;
    VARIANT result;
    bool succeeded = false;
};

// A safe call's function works on its caller's stack frame: its arguments
// are the values on the top.

// The arguments (the top values, one per variant) as variants; returns them
// again.
duk_ret_t readArguments(duk_context* ctx, void* udata)
{
    auto* call = static_cast<MemberCall*>(udata);
    const auto n = static_cast<duk_idx_t>(call->args.size());
    const duk_idx_t base = duk_get_top(ctx) - n;
    for (duk_idx_t i = 0; i < n; ++i) {
        // COM wants the last argument first: with three arguments, source position 0 goes to
        // args[2] and position 2 to args[0].
        VARIANT& arg = call->args[static_cast<std::size_t>(n - 1 - i)];
        if (isReferenceObject(ctx, base + i)) {
            duk_get_prop_string(ctx, base + i, "value");
            toVariant(ctx, -1, call->held[static_cast<std::size_t>(i)]);
            duk_pop(ctx);
            arg.vt = VT_BYREF | VT_VARIANT;
            // Points into held, which must not be resized from here until the member has returned.
            // callMember gives it its full size beforehand.
            arg.pvarVal = &call->held[static_cast<std::size_t>(i)];
            call->byRef.push_back(i);
        } else {
            toVariant(ctx, base + i, arg);
        }
    }
    // Handing back all n values keeps the arguments on the stack, where writeResults later finds
    // the objects to write into.
    return n;
}

// Writes the by-reference values back (after a success) and returns the
// member's result.
duk_ret_t writeResults(duk_context* ctx, void* udata)
{
    auto* call = static_cast<MemberCall*>(udata);
    const duk_idx_t base = duk_get_top(ctx) - static_cast<duk_idx_t>(call->args.size());
    // After a failed member the script's objects keep the values they had before the call.
    if (call->succeeded) {
        for (duk_idx_t i : call->byRef) {
            pushVariant(ctx, call->held[static_cast<std::size_t>(i)]);
            duk_put_prop_string(ctx, base + i, "value");
        }
    }
    // When the member failed, the result was cleared beforehand, so undefined goes up here and
    // callMember pops it again.
    pushVariant(ctx, call->result);
    return 1;
}

enum class CallOutcome {
    Pushed,  // the result is on the stack
    Raised,  // a script error is on the stack, to be thrown on
    Failed   // the member failed: `text` says how
};

// Calls member `id` of `disp` with the arguments on the stack (source
// order); raises nothing itself.
CallOutcome callMember(duk_context* ctx, IDispatch* disp, DISPID id, WORD flags, char* text,
                       std::size_t size)
{
    // The whole stack frame counts as arguments, so a caller has to remove its own temporaries
    // first, as memberCall does.
    const duk_idx_t n = duk_get_top(ctx);
    MemberCall call;
    VariantInit(&call.result);
    call.args.resize(static_cast<std::size_t>(n));  // value-initialised: empty variants
    call.held.resize(static_cast<std::size_t>(n));
    // At most n positions are added, so push_back inside the safe call does not have to allocate.
    call.byRef.reserve(static_cast<std::size_t>(n));
    // An argument that points into held owns nothing. Its value is freed once, through held, and
    // the other arguments are freed directly.
    const auto clear = [&] {
        for (VARIANT& a : call.args)
            if (a.vt != (VT_BYREF | VT_VARIANT)) VariantClear(&a);
        for (VARIANT& h : call.held) VariantClear(&h);
        VariantClear(&call.result);
    };
    // On failure the error takes the first of the n slots.
    if (n > 0 && duk_safe_call(ctx, readArguments, &call, n, n) != DUK_EXEC_SUCCESS) {
        // The safe call was asked for n results, so a failure leaves the error followed by n - 1
        // fillers. Dropping those puts the error on the top, where invokeMember throws it.
        duk_pop_n(ctx, n - 1);
        clear();
        return CallOutcome::Raised;
    }

    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params;
    params.rgvarg = call.args.empty() ? nullptr : call.args.data();
    params.cArgs = static_cast<UINT>(n);
    // COM expects the new value of a property to be named DISPID_PROPERTYPUT. Named arguments come
    // first in rgvarg, and args[0] is the last source argument, which is the assigned value.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    EXCEPINFO info;
    UINT argErr = 0;
    SetErrorInfo(0, nullptr);  // what the member leaves is its own
    // The member may call back into the script or ask it to stop. As the running script counts in
    // depth, a stop merely marks the engine, and the heap and this stack frame are still there on
    // return.
    const HRESULT hr = disp->Invoke(id, GUID_NULL, 0, flags, &params, &call.result, &info, &argErr);
    call.succeeded = SUCCEEDED(hr);
    std::string description;
    if (info.bstrDescription) description = com::fromBstr(info.bstrDescription);
    IErrorInfo* error = nullptr;
    // The thread's error object is a second source, asked when the call failed without a
    // description in its EXCEPINFO.
    if (FAILED(hr) && description.empty() && GetErrorInfo(0, &error) == S_OK && error) {
        BSTR desc = nullptr;
        if (SUCCEEDED(error->GetDescription(&desc)) && desc) description = com::fromBstr(desc);
        SysFreeString(desc);
        error->Release();
    }
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    if (FAILED(hr)) {
        VariantClear(&call.result);
        // The general exception code says little, so the scode behind it is shown when there is
        // one. An scode of E_FAIL with the description "no file" reads "0x80004005: no file".
        std::string message = hex(hr == kDispException && info.scode ? info.scode : hr);
        if (!description.empty()) message += ": " + description;
        // The text moves to the caller's plain buffer, cut to its size, because the strings here
        // must be destroyed before the script error is raised.
        std::snprintf(text, size, "%s", message.c_str());
    }
    // Runs after a failure as well: it takes the n arguments off the stack and leaves one value,
    // the result or an error.
    const duk_int_t written = duk_safe_call(ctx, writeResults, &call, n, 1);
    clear();
    // Checked ahead of hr: if writing the values raised, the error on the stack is what the script
    // gets.
    if (written != DUK_EXEC_SUCCESS) return CallOutcome::Raised;
    if (FAILED(hr)) {
        duk_pop(ctx);
        return CallOutcome::Failed;
    }
    return CallOutcome::Pushed;
}

// Calls member `id` of `disp` with the arguments on the stack (source
// order) and pushes the result; throws a script Error on failure. Only
// plain values live in this frame.
duk_ret_t invokeMember(duk_context* ctx, IDispatch* disp, DISPID id, WORD flags)
{
    ScriptEngineImpl::Engine* engine = engineOf(ctx);
    // A stopped script may still be running its last call. Raising here ends it at its next use of
    // a member, unless the script catches the error.
    if (engine && engine->stopping) return duk_error(ctx, DUK_ERR_ERROR, "the script was stopped");
    char text[1024];
    switch (callMember(ctx, disp, id, flags, text, sizeof text)) {
    case CallOutcome::Pushed: return 1;
    case CallOutcome::Raised: return duk_throw(ctx);
    case CallOutcome::Failed: break;
    }
    // Passed through "%s" because the member's description may itself contain percent signs.
    return duk_error(ctx, DUK_ERR_ERROR, "%s", text);
}

duk_ret_t memberCall(duk_context* ctx)
{
    // One native function serves all members: which object, member and kind of call it stands for
    // is stored on the function object itself. It does not look at "this", so it also works once
    // it has been copied to the global object.
    duk_push_current_function(ctx);
    duk_get_prop_string(ctx, -1, kDispKey);
    auto* disp = static_cast<IDispatch*>(duk_get_pointer(ctx, -1));
    duk_get_prop_string(ctx, -2, kIdKey);
    const auto id = static_cast<DISPID>(duk_get_int(ctx, -1));
    duk_get_prop_string(ctx, -3, kFlagsKey);
    const auto flags = static_cast<WORD>(duk_get_uint(ctx, -1));
    // Removes the function and the three properties, leaving just the script's arguments for
    // callMember.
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
        // The pointer is cleared before Release, so a second run of the finalizer finds null and
        // does not release again.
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
    // A negative index counts from the top and would mean another slot after the pushes below, so
    // it is made absolute first.
    owner = duk_normalize_index(ctx, owner);
    duk_push_c_function(ctx, memberCall, nargs);
    duk_push_pointer(ctx, disp);
    duk_put_prop_string(ctx, -2, kDispKey);
    duk_push_int(ctx, id);
    duk_put_prop_string(ctx, -2, kIdKey);
    duk_push_uint(ctx, flags);
    duk_put_prop_string(ctx, -2, kFlagsKey);
    // The function's copy of the pointer is not counted. Its link to the wrapper keeps the
    // wrapper, and with it the reference, alive while the script holds on to the function alone.
    duk_dup(ctx, owner);
    duk_put_prop_string(ctx, -2, kOwnerKey);
}

// What the type information says about one name. A readable and writable property has two function
// descriptions under the same name, and they are merged here into get and put with one id.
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
    // An object without type information yields an empty map; its wrapper then has no members but
    // can still be passed on as an argument.
    if (FAILED(disp->GetTypeInfoCount(&count)) || count == 0 ||
        FAILED(disp->GetTypeInfo(0, 0, &info)) || !info)
        return members;
    // Goes from the interface to its base, one level per turn. The limit of 32 ends the walk even
    // if the type information refers back to itself.
    for (int depth = 0; info && depth < 32; ++depth) {
        TYPEATTR* attr = nullptr;
        if (FAILED(info->GetTypeAttr(&attr)) || !attr) break;
        const bool base = attr->guid == IID_IDispatch || attr->guid == IID_IUnknown;
        const WORD funcs = attr->cFuncs;
        const WORD impls = attr->cImplTypes;
        // The fields needed were copied above, as attr must not be used after this release.
        info->ReleaseTypeAttr(attr);
        // The members of IDispatch and IUnknown, such as Invoke and Release, are kept out of the
        // script's sight.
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
        // Without a base interface next is still null, which ends the loop.
        info = next;
    }
    // Left over when the loop ended by a break or by the depth limit; on the way out through a
    // null next there is nothing to release.
    if (info) info->Release();
    return members;
}

using Members = std::map<std::string, MemberSet>;

// Defines the members (udata) on the object below the top (the dispatch's
// pointer on the top), and returns the object.
duk_ret_t defineMembers(duk_context* ctx, void* udata)
{
    const duk_idx_t obj = duk_get_top(ctx) - 2;
    auto* disp = static_cast<IDispatch*>(duk_get_pointer(ctx, -1));
    for (const auto& [name, m] : *static_cast<const Members*>(udata)) {
        duk_push_lstring(ctx, name.data(), name.size());
        // Methods and indexed properties become plain functions, so a script writes item(3). Other
        // properties become accessors, and reading or assigning them calls the member.
        if (m.method || m.getWithParams) {
            // A name that is both method and property passes both flags, leaving the choice to the
            // object.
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
        // Takes the key, then the getter, then the setter from the stack, in the order they were
        // pushed above. A property with put alone gets no getter and reads as undefined.
        duk_def_prop(ctx, obj, how);
    }
    duk_pop(ctx);
    return 1;
}

// Defines the members of `disp` on the object below it on the stack (the
// pointer on the top); false with the error in their place when the engine
// raised one.
bool defineMembersOf(duk_context* ctx, IDispatch* disp)
{
    const Members members = membersOf(disp);
    // The longjmp ends inside the safe call, so the map in this frame is destroyed normally. Two
    // values go in, the object and the pointer, and one comes out, the object or the error.
    return duk_safe_call(ctx, defineMembers, const_cast<Members*>(&members), 2, 1) ==
           DUK_EXEC_SUCCESS;
}

// A script object for `disp` (null for none): holds a reference, released
// when the object is collected or the heap goes.
void pushDispatch(duk_context* ctx, IDispatch* disp)
{
    if (!disp) {
        duk_push_null(ctx);
        return;
    }
    // Nothing is cached: pushing the same dispatch twice gives two wrappers, each with its own
    // reference, and the script's === finds them different.
    duk_push_object(ctx);
    const duk_idx_t obj = duk_get_top_index(ctx);
    disp->AddRef();
    duk_push_pointer(ctx, disp);
    duk_put_prop_string(ctx, obj, kDispKey);
    duk_push_c_function(ctx, releaseDispatch, 1);
    // Set before the members are defined, so the reference is still released if defining them
    // raises and the object becomes garbage.
    duk_set_finalizer(ctx, obj);
    duk_push_pointer(ctx, disp);
    // Throwing on is fine in this frame, which holds plain values only.
    if (!defineMembersOf(ctx, disp)) (void)duk_throw(ctx);
}

duk_ret_t msgBox(duk_context* ctx)
{
    ScriptEngineImpl::Engine* engine = engineOf(ctx);
    if (!engine || !engine->site) return duk_error(ctx, DUK_ERR_ERROR, "no script site");
    // The style first: converting it can raise, which must not cross the text.
    const UINT style = duk_is_undefined(ctx, 1) ? 0 : duk_to_uint32(ctx, 1);
    const std::string text = duk_is_undefined(ctx, 0) ? std::string() : utf8Of(ctx, 0);
    int result = 1;
    engine->site->ShowMessageBox(text, style, result);
    duk_push_int(ctx, result);
    return 1;
}

void fatal(void*, const char* msg)
{
    LOG4CPLUS_FATAL(logger(), "script engine: " << (msg ? msg : "fatal error"));
    // Duktape's fatal handler must not return, as the heap is no longer usable.
    std::abort();
}

// The error on the top of the stack: its message and line, where the
// engine gives one.
ScriptError errorOf(duk_context* ctx)
{
    ScriptError e;
    if (duk_is_error(ctx, -1)) {
        // Read before utf8Of, which replaces the error object by its text.
        duk_get_prop_string(ctx, -1, "lineNumber");
        if (duk_is_number(ctx, -1)) e.line = duk_get_int(ctx, -1);
        duk_pop(ctx);
    }
    e.message = utf8Of(ctx, -1);  // the value becomes its text
    const std::string suffix = " (line " + std::to_string(e.line) + ")";
    if (e.line > 0 && e.message.size() > suffix.size() &&
        e.message.compare(e.message.size() - suffix.size(), suffix.size(), suffix) == 0)
        e.message.resize(e.message.size() - suffix.size());
    return e;
}

std::string errorText(const ScriptError& e)
{
    return e.line > 0 ? e.message + " (line " + std::to_string(e.line) + ")" : e.message;
}

bool isGlobalFunction(duk_context* ctx, const std::string& name)
{
    duk_get_global_lstring(ctx, name.data(), name.size());
    const bool f = duk_is_function(ctx, -1);
    duk_pop(ctx);
    return f;
}

// A by-reference argument: an object whose `value` holds the value.
void pushArgument(duk_context* ctx, const VARIANT& v)
{
    if (!(v.vt & VT_BYREF)) {
        pushVariant(ctx, v);
        return;
    }
    // Script functions cannot assign to a caller's variable, so they get an object and set its
    // "value", which writeBack reads after the call.
    duk_push_object(ctx);
    if (v.vt == (VT_BYREF | VT_VARIANT)) {
        if (v.pvarVal) pushVariant(ctx, *v.pvarVal);
        else duk_push_undefined(ctx);
    } else {
        pushVariant(ctx, v);
    }
    duk_put_prop_string(ctx, -2, "value");
}

// What the function left in a by-reference argument's `value` (the object
// at `idx`), written back in the argument's own type.
void writeBack(duk_context* ctx, duk_idx_t idx, VARIANT& v)
{
    duk_get_prop_string(ctx, idx, "value");
    VARIANT out;
    VariantInit(&out);
    toVariant(ctx, -1, out);
    duk_pop(ctx);
    // The target's type decides, not the script's: the caller reads the memory as the type it
    // passed in.
    const VARTYPE type = static_cast<VARTYPE>(v.vt & ~VT_BYREF);
    if (type == VT_VARIANT) {
        if (v.pvarVal) {
            // The old content is freed, then out's string or reference moves into the target. The
            // early return skips the VariantClear below, which would free what was just handed
            // over.
            VariantClear(v.pvarVal);
            *v.pvarVal = out;
            return;
        }
    } else if (type == VT_BSTR && out.vt == VT_BSTR && v.pbstrVal) {
        // The same handover for strings: the old one is freed and the new one belongs to the
        // caller.
        SysFreeString(*v.pbstrVal);
        *v.pbstrVal = out.bstrVal;
        return;
    } else if (out.vt == VT_I4 || out.vt == VT_R8 || out.vt == VT_BOOL) {
        // Numbers and booleans convert into one another by way of a double, with true as -1 like
        // VARIANT_TRUE. Storing 2.7 in a VT_I4 argument gives 2.
        const double d = out.vt == VT_I4 ? out.lVal : out.vt == VT_R8 ? out.dblVal : (out.boolVal ? -1 : 0);
        switch (type) {
        case VT_I4: *v.plVal = static_cast<LONG>(d); break;
        case VT_I2: *reinterpret_cast<std::int16_t*>(v.plVal) = static_cast<std::int16_t>(d); break;
        case VT_R8: *v.pdblVal = d; break;
        case VT_R4: *reinterpret_cast<float*>(v.plVal) = static_cast<float>(d); break;
        case VT_BOOL: *v.pboolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
        default: break;
        }
    }
    // Reached when nothing changed owner. A string left for a VT_I4 argument, for example, is
    // dropped here, and the caller's number stays as it was.
    VariantClear(&out);
}

struct CallScope;

// Calls the global function `name` (which exists) with DISPPARAMS order
// arguments; DISP_E_EXCEPTION with the error in `excepInfo` when it throws.
HRESULT callGlobal(ScriptEngineImpl::Engine& engine, const std::string& name, VARIANT* args, UINT n,
                   VARIANT* result, EXCEPINFO* excepInfo);

// Counts a call for as long as the scope lives. Script errors end inside the protected call it
// surrounds, so the destructor does run and depth returns to its former value.
struct CallScope {
    explicit CallScope(ScriptEngineImpl::Engine& e) : engine(e) { ++engine.depth; }
    ~CallScope() { --engine.depth; }
    ScriptEngineImpl::Engine& engine;
};

HRESULT callGlobal(ScriptEngineImpl::Engine& engine, const std::string& name, VARIANT* args, UINT n,
                   VARIANT* result, EXCEPINFO* excepInfo)
{
    duk_context* ctx = engine.ctx;
    // Everything pushed from here on is dropped by resetting the top to this index, whether the
    // call succeeds or throws. It is also the index of the array pushed next.
    const duk_idx_t base = duk_get_top(ctx);
    duk_push_array(ctx);  // the by-reference objects, for the write-back
    std::vector<UINT> refs;
    duk_get_global_lstring(ctx, name.data(), name.size());
    for (UINT i = 0; i < n; ++i) {
        // DISPPARAMS holds the last argument first, so with n = 3 the first one pushed is args[2].
        const UINT arg = n - 1 - i;
        pushArgument(ctx, args[arg]);
        if (args[arg].vt & VT_BYREF) {
            // The call consumes its arguments, so a second reference in the array keeps the object
            // within reach. Entry k there belongs to args[refs[k]]: with args[0] and args[2] by
            // reference out of three, refs is {2, 0}.
            duk_dup(ctx, -1);
            duk_put_prop_index(ctx, base, static_cast<duk_uarridx_t>(refs.size()));
            refs.push_back(arg);
        }
    }
    int rc;
    {
        CallScope scope(engine);
        rc = duk_pcall(ctx, static_cast<duk_idx_t>(n));
    }
    HRESULT hr = S_OK;
    if (rc != DUK_EXEC_SUCCESS) {
        const ScriptError e = errorOf(ctx);
        if (engine.site) engine.site->OnScriptError(e);
        // These strings pass to the caller, who frees them, as InvokeScriptMethod does.
        if (excepInfo) {
            *excepInfo = EXCEPINFO{};
            excepInfo->bstrSource = com::toBstr("ScriptEngine");
            excepInfo->bstrDescription = com::toBstr(errorText(e));
            excepInfo->scode = E_FAIL;
        }
        hr = kDispException;
    } else {
        // Reached only when the function returned normally; after a throw the caller's
        // by-reference arguments keep their values.
        for (std::size_t k = 0; k < refs.size(); ++k) {
            duk_get_prop_index(ctx, base, static_cast<duk_uarridx_t>(k));
            writeBack(ctx, -1, args[refs[k]]);
            duk_pop(ctx);
        }
        if (result) toVariant(ctx, -1, *result);
    }
    duk_set_top(ctx, base);
    return hr;
}

// The dispatch over the script's global functions.
class CommandDispatch final : public com::SimpleObject<IDispatch> {
public:
    // Shares the Engine record rather than the heap, so a host may keep the dispatch after the
    // script has ended: its calls then find ctx null and return E_UNEXPECTED.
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
            // The first name is the function, any others are argument names, which script
            // functions do not offer. Asking for a known "Run" plus "x" gives its id and
            // DISPID_UNKNOWN, with DISP_E_UNKNOWNNAME as the result.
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
        // Ids are positions in _names counted from 1, so id 1 is _names[0]. An id not handed out
        // by this dispatch is refused.
        if (id < 1 || static_cast<size_t>(id) > _names.size()) return DISP_E_MEMBERNOTFOUND;
        if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
        if (params && params->cNamedArgs > 0) return DISP_E_UNKNOWNNAME;
        const std::string& name = _names[id - 1];
        // Looked up again because the script may have assigned something else to the name since
        // the id was given out.
        if (!isFunction(ctx, name)) return DISP_E_MEMBERNOTFOUND;
        if (result) VariantInit(result);
        const HRESULT hr =
            callGlobal(*_engine, name, params ? params->rgvarg : nullptr, params ? params->cArgs : 0, result, excepInfo);
        // If the script was stopped during the call, closeEngine merely marked it. The outermost
        // call, back at depth 0, completes the stop here.
        if (_engine->depth == 0 && _engine->stopping && _engine->site) _engine->site->StopScript();
        return hr;
    }

private:
    static bool isFunction(duk_context* ctx, const std::string& name) { return isGlobalFunction(ctx, name); }
    // Gives a name the same id for the life of the dispatch and adds it on first use. Names are
    // not removed, as that would shift the ids callers already hold.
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
        // A command dispatch may still share the record, so it has to see that the heap is gone.
        _engine->ctx = nullptr;
        _engine->site = nullptr;
    }
}

void ScriptEngineImpl::changeState(ScriptState state)
{
    // Stored before the notification, so a handler that asks ScriptIsRunning gets the answer for
    // the new state.
    _state = state;
    OnStateChange(state);
}

void ScriptEngineImpl::closeEngine()
{
    // This copy keeps the record alive to the end of the function, although the member is reset
    // before the last notification.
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
    // When the stop was requested inside a call, the disconnected state was already announced
    // there and is not announced twice.
    if (!engine->stopping) changeState(SCRIPTSTATE_DISCONNECTED);
    // Set before the connections are cut, so an event that arrives in between is ignored by its
    // sink.
    engine->stopping = true;
    for (Engine::Connection& c : engine->connections) {
        // Unadvise comes first, while both references still keep the connection point and its
        // object alive.
        c.point->Unadvise(c.cookie);
        c.point->Release();
        c.object->Release();
    }
    engine->connections.clear();
    // The hook runs while the heap still exists, so a derived class can drop what it keeps there.
    OnBeforeEngineDeleted();
    // Destroying the heap runs the wrappers' finalizers, which release the automation objects the
    // script still held.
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
    // Inside a call the old heap could not be destroyed yet, as closeEngine would merely mark it,
    // so a new run cannot begin from there.
    if (_engine && _engine->depth > 0) {
        LOG4CPLUS_WARN(logger(), "RunScript refused inside a call of the script");
        return false;
    }
    // The previous script ends before the new text is read, so a file that fails to load leaves no
    // script running.
    closeEngine();
    std::string text;
    if (!GetStringText(text)) {
        reportError("no script text (" + GetScriptFileName() + ")");
        return false;
    }
    auto engine = std::make_shared<Engine>();
    engine->site = this;
    // The null arguments select Duktape's default allocation functions.
    engine->ctx = duk_create_heap(nullptr, nullptr, nullptr, nullptr, fatal);
    if (!engine->ctx) {
        reportError("the script engine could not be created");
        return false;
    }
    _engine = engine;
    duk_context* ctx = engine->ctx;
    duk_push_global_stash(ctx);
    // A raw pointer is enough: callbacks use it while the heap lives, and _engine holds the record
    // for that time. engineOf reads it back.
    duk_push_pointer(ctx, engine.get());
    duk_put_prop_string(ctx, -2, kEngineKey);
    duk_pop(ctx);
    duk_push_c_function(ctx, msgBox, 2);
    duk_put_global_string(ctx, "MsgBox");
    changeState(SCRIPTSTATE_STARTED);
    OnEngineCreated();
    _addingItems = true;
    // Items go in before the script is compiled and run, so its global code can already use them.
    // AddNamedItem refuses calls outside this window.
    AddNamedItems();
    _addingItems = false;

    const std::string file = GetScriptFileName();
    blankMetaLines(text);
    duk_push_lstring(ctx, text.data(), text.size());
    duk_push_string(ctx, file.empty() ? "script" : file.c_str());
    int rc;
    {
        CallScope scope(*engine);
        // Takes the text and the file name pushed above and leaves one value, the compiled
        // function or the error. The call then replaces the function by its result or error, so
        // there is one value to pop on each path.
        rc = duk_pcompile(ctx, 0);
        if (rc == 0) rc = duk_pcall(ctx, 0);
    }
    if (rc != 0) {
        // The error is read before closeEngine, since its text lives in the heap that goes away
        // there.
        OnScriptError(errorOf(ctx));
        duk_pop(ctx);
        closeEngine();
        return false;
    }
    duk_pop(ctx);
    if (engine->stopping) {  // stopped while its global code ran
        closeEngine();
        return false;
    }
    // The heap stays after the global code has finished: the functions it defined are what
    // commands, events and InvokeScriptMethod call from now on.
    changeState(SCRIPTSTATE_CONNECTED);
    return true;
}

bool ScriptEngineImpl::ScriptIsRunning()
{
    // False while the global code is still running, because the connected state is set after it.
    // InvokeScriptMethod and GetCommandDispatch are refused until then.
    return _engine && _engine->ctx && !_engine->stopping && _state == SCRIPTSTATE_CONNECTED;
}

void ScriptEngineImpl::OnEngineCreated() {}

void ScriptEngineImpl::OnBeforeEngineDeleted() {}

bool ScriptEngineImpl::GetStringText(std::string& text)
{
    const std::string file = GetScriptFileName();
    if (file.empty()) return false;
    return LoadScriptFromFile(file, text);
}

bool ScriptEngineImpl::LoadScriptFromFile(const std::string& path, std::string& text)
{
    text.clear();
    std::error_code ec;
    // The error-code form keeps a bad path from throwing. Directories are refused explicitly, as
    // some systems let a stream open one.
    if (path.empty() || std::filesystem::is_directory(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    // The text is handed over after a complete read; on failure the caller is left with an empty
    // string.
    text.swap(data);
    return true;
}

namespace {

bool lineAt(const std::string& text, TextCursor& at, std::string& line)
{
    // The cursor is the offset of the next unread byte. A final newline does not produce an extra
    // empty line: "a\r\nb\n" gives "a", then "b", then false.
    if (at.next >= text.size()) return false;
    std::size_t end = text.find('\n', at.next);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    line.assign(text, at.next, stop - at.next);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at.next = end == std::string::npos ? text.size() : end + 1;
    return true;
}

bool isWordChar(char c)
{
    // The dot and all bytes from 0x80 up count as word characters, so a plain file name or a UTF-8
    // letter is not split. The cast is needed because isalnum is undefined for negative values.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || (c & 0x80);
}

// Cuts the next token after any spaces: a quoted text without its quotes, a run of word
// characters, or one other character. The line: file = "a b.js" gives file, then =, then a b.js.
bool tokenAt(const std::string& line, TextCursor& at, std::string& token)
{
    std::size_t i = at.next;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) {
        at.next = line.size();
        return false;
    }
    if (line[i] == '"') {
        const std::size_t close = line.find('"', i + 1);
        // A quote that is not closed takes the rest of the line. An empty pair of quotes gives an
        // empty token, still with true, so callers must go by the result and not by the token's
        // length.
        const std::size_t end = close == std::string::npos ? line.size() : close;
        token.assign(line, i + 1, end - i - 1);
        at.next = close == std::string::npos ? line.size() : close + 1;
        return true;
    }
    std::size_t j = i + 1;
    if (isWordChar(line[i]))
        while (j < line.size() && isWordChar(line[j])) ++j;
    token.assign(line, i, j - i);
    at.next = j;
    return true;
}

}  // namespace

namespace {
void blankMetaLines(std::string& text)
{
    std::string out;
    out.reserve(text.size());
    TextCursor at;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        at.next = start;
        lineAt(text, at, line);
        const std::size_t end = at.next;  // past the line's end
        if (ScriptEngineImpl::IsMetaLine(line)) {
            if (end > start && text[end - 1] == '\n') out += '\n';
        } else {
            out.append(text, start, end - start);
        }
        start = end;
    }
    text.swap(out);
}
}  // namespace

bool ScriptEngineImpl::GetFirstLine(const std::string& text, TextCursor& at, std::string& line)
{
    // Starts over at the beginning; GetNextLine goes on with the same cursor, so the text must not
    // change between the calls.
    at.next = 0;
    return lineAt(text, at, line);
}

bool ScriptEngineImpl::GetNextLine(const std::string& text, TextCursor& at, std::string& line)
{
    return lineAt(text, at, line);
}

bool ScriptEngineImpl::IsMetaLine(const std::string& line)
{
    const std::size_t first = line.find_first_not_of(" \t\r\f\v");
    return first != std::string::npos && line[first] == '<';
}

bool ScriptEngineImpl::GetFirstToken(const std::string& line, TextCursor& at, std::string& token)
{
    at.next = 0;
    return tokenAt(line, at, token);
}

bool ScriptEngineImpl::GetNextToken(const std::string& line, TextCursor& at, std::string& token)
{
    return tokenAt(line, at, token);
}

bool ScriptEngineImpl::GetScriptFileNameText(std::string&)
{
    // With no name from a derived class, GetScriptFileName is empty and the default GetStringText
    // fails, so RunScript needs one of these overridden.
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
    // Nothing is shown by default, and the script's MsgBox returns this value.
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
    // The output is already null at this point, so a refused caller is left without a stale
    // pointer.
    if (!ScriptIsRunning()) return E_UNEXPECTED;
    *dispatch = new CommandDispatch(_engine);
    (*dispatch)->AddRef();
    return S_OK;
}

HRESULT ScriptEngineImpl::AddNamedItem(const std::string& name, IDispatch* item, bool globalMembers)
{
    // Works during AddNamedItems alone, that is after the heap exists and before any script code
    // has run.
    if (!_addingItems || !_engine || !_engine->ctx) return E_UNEXPECTED;
    if (!item) return E_POINTER;
    duk_context* ctx = _engine->ctx;
    pushDispatch(ctx, item);
    if (globalMembers) {
        // Each member's property, as the item has it, on the global object.
        duk_eval_string(ctx,
                        "(function (g, o) { Object.getOwnPropertyNames(o).forEach(function (k) {"
                        " Object.defineProperty(g, k, Object.getOwnPropertyDescriptor(o, k)); }); })");
        duk_push_global_object(ctx);
        // The stack holds the wrapper, the copying function and the global object, so -3 is the
        // wrapper. Copying property descriptors instead of values keeps accessors live: reading
        // the global name calls the object each time.
        duk_dup(ctx, -3);
        if (duk_pcall(ctx, 2) != DUK_EXEC_SUCCESS) LOG4CPLUS_WARN(logger(), "global members of " << name << ": " << utf8Of(ctx, -1));
        // Drops the function's result or error, leaving the wrapper on the top for the name below.
        // A failed copy is thus logged, and the item is still available under its own name.
        duk_pop(ctx);
    }
    duk_put_global_lstring(ctx, name.data(), name.size());
    return S_OK;
}

HRESULT ScriptEngineImpl::InvokeScriptMethod(const std::string& name, VARIANT* args, UINT count, VARIANT* result)
{
    if (!ScriptIsRunning()) return E_UNEXPECTED;
    if (count > 0 && !args) return E_POINTER;
    // A stop during the call resets _engine, but the checks after the call still need the record.
    std::shared_ptr<Engine> engine = _engine;
    if (!isGlobalFunction(engine->ctx, name)) return DISP_E_UNKNOWNNAME;
    if (result) VariantInit(result);
    EXCEPINFO info{};
    const HRESULT hr = callGlobal(*engine, name, args, count, result, &info);
    // Allocated by callGlobal when the function throws. The details have reached OnScriptError by
    // then, and the caller gets just the code.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    // Completes a stop that was requested during this call, once no outer call remains.
    if (engine->depth == 0 && engine->stopping && engine->site) engine->site->StopScript();
    return hr;
}

HRESULT ScriptEngineImpl::CreateObject(const std::string& progId, const std::string& prefix, IDispatch** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    BSTR name = com::toBstr(progId);
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(name, &clsid);
    SysFreeString(name);
    if (FAILED(hr)) return hr;
    IDispatch* made = nullptr;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&made));
    if (FAILED(hr)) return hr;
    if (!prefix.empty()) {
        // The connection takes a reference of its own, so the one in made still goes to the
        // caller. If connecting fails, that reference is released and the output stays null.
        hr = ConnectObject(made, prefix);
        if (FAILED(hr)) {
            made->Release();
            return hr;
        }
    }
    *object = made;
    return S_OK;
}

namespace {

// The sink of one connected object: each event calls "<prefix>_<name>",
// the name from the source interface's type information.
class EventSink final : public com::SimpleObject<IDispatch> {
public:
    // The weak pointer lets the event source keep the sink longer than the script lives without
    // keeping the Engine record alive.
    EventSink(std::weak_ptr<ScriptEngineImpl::Engine> engine, IDispatch* object, const IID& source,
              ITypeInfo* names, std::string prefix)
        : SimpleObject(IID_IDispatch), _engine(std::move(engine)), _object(object), _source(source), _names(names),
          _prefix(std::move(prefix))
    {
        _names->AddRef();
    }
    ~EventSink() override { _names->Release(); }

    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        // Event sources commonly ask the sink for their own event interface when it is advised.
        // The sink answers with its IDispatch, since the events arrive through Invoke.
        if (ppv && iid == _source) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        return SimpleObject::QueryInterface(iid, ppv);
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
    HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
                   UINT*) override
    {
        std::shared_ptr<ScriptEngineImpl::Engine> engine = _engine.lock();
        if (!engine || !engine->ctx || engine->stopping) return S_OK;  // nobody listens any more
        BSTR event = nullptr;
        // Events arrive as numbers, and the type information turns them into names. With prefix
        // "Btn" and event "Click" the script function called is Btn_Click.
        if (FAILED(_names->GetDocumentation(id, &event, nullptr, nullptr, nullptr)) || !event) return S_OK;
        const std::string function = _prefix + "_" + com::fromBstr(event);
        SysFreeString(event);
        // A script need not handle every event, so a missing function is no error for the source.
        if (!isGlobalFunction(engine->ctx, function)) return S_OK;
        if (result) VariantInit(result);
        engine->sources.push_back(_object);
        const HRESULT hr = callGlobal(*engine, function, params ? params->rgvarg : nullptr,
                                      params ? params->cArgs : 0, result, excepInfo);
        // Reached after a throwing handler as well, because callGlobal reports script errors by
        // its result; the stack of sources stays balanced.
        engine->sources.pop_back();
        if (engine->depth == 0 && engine->stopping && engine->site) engine->site->StopScript();
        return hr;
    }

private:
    std::weak_ptr<ScriptEngineImpl::Engine> _engine;
    IDispatch* _object;  // the connection holds it
    IID _source;
    ITypeInfo* _names;
    std::string _prefix;
};

// The default source interface of `object` and its connection point.
HRESULT defaultSource(IDispatch* object, IID& source, IConnectionPoint** point)
{
    *point = nullptr;
    IConnectionPointContainer* container = nullptr;
    HRESULT hr = object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    if (FAILED(hr)) return hr;
    IProvideClassInfo2* info = nullptr;
    // The class information names the default event interface. An object without it is taken to
    // have its first connection point as the default.
    if (SUCCEEDED(object->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&info)))) {
        hr = info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source);
        info->Release();
        if (SUCCEEDED(hr)) hr = container->FindConnectionPoint(source, point);
    } else {
        IEnumConnectionPoints* points = nullptr;
        hr = container->EnumConnectionPoints(&points);
        if (SUCCEEDED(hr)) {
            ULONG got = 0;
            hr = points->Next(1, point, &got);
            // Next answers S_FALSE, a success code, when nothing is left, so both the exact code
            // and the count are checked.
            if (hr == S_OK && got == 1) hr = (*point)->GetConnectionInterface(&source);
            else hr = CONNECT_E_NOCONNECTION;
            points->Release();
        }
    }
    container->Release();
    // The point may have been obtained before a later step failed. It is released here, so a
    // caller owns one only when the result is a success.
    if (FAILED(hr) && *point) {
        (*point)->Release();
        *point = nullptr;
    }
    return hr;
}

// The type information of `source` in the library of `object`'s own.
HRESULT sourceNames(IDispatch* object, const IID& source, ITypeInfo** names)
{
    *names = nullptr;
    ITypeInfo* own = nullptr;
    HRESULT hr = object->GetTypeInfo(0, 0, &own);
    // A success code without type information is turned into an error, so the code below can rely
    // on own.
    if (FAILED(hr) || !own) return FAILED(hr) ? hr : TYPE_E_ELEMENTNOTFOUND;
    ITypeLib* lib = nullptr;
    UINT index = 0;
    hr = own->GetContainingTypeLib(&lib, &index);
    own->Release();
    if (FAILED(hr)) return hr;
    hr = lib->GetTypeInfoOfGuid(source, names);
    lib->Release();
    return hr;
}

}  // namespace

HRESULT ScriptEngineImpl::ConnectObject(IDispatch* object, const std::string& prefix)
{
    if (!object) return E_POINTER;
    if (!_engine || !_engine->ctx || _engine->stopping) return E_UNEXPECTED;
    IID source{};
    IConnectionPoint* point = nullptr;
    HRESULT hr = defaultSource(object, source, &point);
    if (FAILED(hr)) return hr;
    ITypeInfo* names = nullptr;
    hr = sourceNames(object, source, &names);
    if (FAILED(hr)) {
        point->Release();
        return hr;
    }
    // The sink takes its own reference on names, so the local one can go right away.
    auto* sink = new EventSink(_engine, object, source, names, prefix);
    names->Release();
    // Holds the sink across Advise. Afterwards the connection point's reference keeps it; if
    // Advise failed without taking one, the Release below destroys the sink.
    sink->AddRef();
    DWORD cookie = 0;
    hr = point->Advise(sink, &cookie);
    sink->Release();
    if (FAILED(hr)) {
        point->Release();
        return hr;
    }
    // The sink keeps a plain pointer to the object and relies on this reference. The one on point
    // passes to the connection, and closeEngine or DisconnectObject gives both back.
    object->AddRef();
    _engine->connections.push_back({object, point, cookie});
    return S_OK;
}

HRESULT ScriptEngineImpl::DisconnectObject(IDispatch* object)
{
    if (!object) return E_POINTER;
    if (!_engine) return S_FALSE;
    HRESULT hr = S_FALSE;
    auto& all = _engine->connections;
    // Goes through the whole list, since an object connected under two prefixes has two entries
    // and loses both. Without a match the result stays S_FALSE.
    for (auto it = all.begin(); it != all.end();) {
        if (it->object != object) {
            ++it;
            continue;
        }
        it->point->Unadvise(it->cookie);
        it->point->Release();
        it->object->Release();
        it = all.erase(it);
        hr = S_OK;
    }
    return hr;
}

HRESULT ScriptEngineImpl::get_srcElement(IDispatch** element)
{
    // The last entry belongs to the innermost event being handled. Outside any event the element
    // is null and the call still succeeds.
    if (!element) return E_POINTER;
    *element = _engine && !_engine->sources.empty() ? _engine->sources.back() : nullptr;
    if (*element) (*element)->AddRef();
    return S_OK;
}

HRESULT ScriptEngineImpl::OnScriptError(const ScriptError& error)
{
    reportError(errorText(error));
    return S_OK;
}

}  // namespace script
