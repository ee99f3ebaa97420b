#include "platform/com/DispatchArgs.h"

#include <cstdio>

namespace com::disp {

namespace {

// The value a by-reference variant refers to, or the variant itself.
const VARIANT* valueOf(const VARIANT* v)
{
    while (v && v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
    return v;
}

bool number(const VARIANT* v, double& out)
{
    switch (v->vt) {
    case VT_I2: out = v->iVal; return true;
    case VT_I4: out = v->lVal; return true;
    case VT_INT: out = v->intVal; return true;
    case VT_R4: out = v->fltVal; return true;
    case VT_R8: out = v->dblVal; return true;
    case VT_BOOL: out = v->boolVal ? -1 : 0; return true;
    case VT_EMPTY: out = 0; return true;
    default: return false;
    }
}

}  // namespace

Call::~Call()
{
    for (IUnknown* u : _held)
        if (u) u->Release();
    for (BSTR b : _strings) SysFreeString(b);
}

VARIANT* Call::arg(UINT index)
{
    const UINT named = _p->cNamedArgs;
    const UINT positional = _p->cArgs - named;
    if (index < positional) return &_p->rgvarg[_p->cArgs - 1 - index];
    if (named == 1 && _p->rgdispidNamedArgs && _p->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT &&
        index == positional)
        return &_p->rgvarg[0];
    return nullptr;
}

bool Call::expect(UINT count, UINT optional)
{
    if (_p->cArgs > count || _p->cArgs + optional < count) {
        _error = DISP_E_BADPARAMCOUNT;
        return false;
    }
    return true;
}

bool Call::mismatch(UINT index)
{
    _error = DISP_E_TYPEMISMATCH;
    // The argument's place in rgvarg, which holds them last first.
    const UINT positional = _p->cArgs - _p->cNamedArgs;
    if (_argErr) *_argErr = index < positional ? _p->cArgs - 1 - index : 0;
    return false;
}

bool Call::get(UINT index, double& value)
{
    const VARIANT* v = valueOf(arg(index));
    if (!v || !number(v, value)) return mismatch(index);
    return true;
}

bool Call::get(UINT index, float& value)
{
    double d = 0;
    if (!get(index, d)) return false;
    value = static_cast<float>(d);
    return true;
}

bool Call::get(UINT index, LONG& value)
{
    double d = 0;
    const VARIANT* v = valueOf(arg(index));
    if (!v || !number(v, d)) return mismatch(index);
    value = static_cast<LONG>(d);
    return true;
}

bool Call::getBool(UINT index, VARIANT_BOOL& value)
{
    double d = 0;
    const VARIANT* v = valueOf(arg(index));
    if (!v || !number(v, d)) return mismatch(index);
    value = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return true;
}

bool Call::get(UINT index, BSTR& value)
{
    const VARIANT* v = valueOf(arg(index));
    if (!v) return mismatch(index);
    if (v->vt == VT_BSTR || v->vt == VT_EMPTY) {
        value = v->vt == VT_BSTR ? v->bstrVal : nullptr;  // null: the empty string
        return true;
    }
    double d = 0;
    if (!number(v, d)) return mismatch(index);
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", d);
    value = toBstr(text);
    _strings.push_back(value);
    return true;
}

bool Call::get(UINT index, VARIANT& value)
{
    const VARIANT* v = valueOf(arg(index));
    if (!v) {
        VariantInit(&value);
        value.vt = VT_ERROR;
        value.scode = DISP_E_PARAMNOTFOUND;
        return true;
    }
    value = *v;
    return true;
}

bool Call::get(UINT index, VARIANT*& value)
{
    VARIANT* v = arg(index);
    if (v && v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
    if (!v) {
        VariantInit(&_missing);
        _missing.vt = VT_ERROR;
        _missing.scode = DISP_E_PARAMNOTFOUND;
        v = &_missing;
    }
    value = v;
    return true;
}

bool Call::getInterface(UINT index, REFIID iid, void** value)
{
    *value = nullptr;
    const VARIANT* v = valueOf(arg(index));
    if (!v) return mismatch(index);
    IUnknown* u = nullptr;
    if (v->vt == VT_DISPATCH) u = v->pdispVal;
    else if (v->vt == VT_UNKNOWN) u = v->punkVal;
    else if (v->vt != VT_EMPTY) return mismatch(index);
    if (!u) return true;
    if (FAILED(u->QueryInterface(iid, value))) return mismatch(index);
    _held.push_back(static_cast<IUnknown*>(*value));
    return true;
}

namespace {
template <class T>
bool byRef(VARIANT* v, VARTYPE vt, T*& out, T* VARIANT::*member)
{
    if (!v || v->vt != (VT_BYREF | vt)) return false;
    out = v->*member;
    return true;
}
}  // namespace

bool Call::getRef(UINT index, double*& value)
{
    return byRef(arg(index), VT_R8, value, &VARIANT::pdblVal) || mismatch(index);
}
bool Call::getRef(UINT index, LONG*& value)
{
    return byRef(arg(index), VT_I4, value, &VARIANT::plVal) || mismatch(index);
}
bool Call::getBoolRef(UINT index, VARIANT_BOOL*& value)
{
    return byRef(arg(index), VT_BOOL, value, &VARIANT::pboolVal) || mismatch(index);
}
bool Call::getRef(UINT index, BSTR*& value)
{
    return byRef(arg(index), VT_BSTR, value, &VARIANT::pbstrVal) || mismatch(index);
}

void Call::set(VARIANT* result, double value)
{
    if (!result) return;
    VariantClear(result);
    result->vt = VT_R8;
    result->dblVal = value;
}
void Call::set(VARIANT* result, float value)
{
    if (!result) return;
    VariantClear(result);
    result->vt = VT_R4;
    result->fltVal = value;
}
void Call::set(VARIANT* result, LONG value)
{
    if (!result) return;
    VariantClear(result);
    result->vt = VT_I4;
    result->lVal = value;
}
void Call::setBool(VARIANT* result, VARIANT_BOOL value)
{
    if (!result) return;
    VariantClear(result);
    result->vt = VT_BOOL;
    result->boolVal = value;
}
void Call::set(VARIANT* result, BSTR value)
{
    if (!result) {
        SysFreeString(value);
        return;
    }
    VariantClear(result);
    result->vt = VT_BSTR;
    result->bstrVal = value;
}
void Call::set(VARIANT* result, VARIANT value)
{
    if (!result) {
        VariantClear(&value);
        return;
    }
    VariantClear(result);
    *result = value;
}
void Call::setInterface(VARIANT* result, IUnknown* value)
{
    if (!result) {
        if (value) value->Release();
        return;
    }
    VariantClear(result);
    IDispatch* d = nullptr;
    if (value && SUCCEEDED(value->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)))) {
        value->Release();
        result->vt = VT_DISPATCH;
        result->pdispVal = d;
        return;
    }
    result->vt = VT_UNKNOWN;
    result->punkVal = value;
}

}  // namespace com::disp
