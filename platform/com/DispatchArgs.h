#pragma once

#include <vector>

#include "platform/com/OAIdl.h"

// What the generated Invoke stubs use: the arguments of one call by their
// position in the declaration (the call holds them last first), converted
// to the member's types, and its result.
namespace com::disp {

class Call {
public:
    Call(DISPPARAMS* params, UINT* argErr) : _p(params), _argErr(argErr) {}
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // The argument count is `count` (`optional` of them may be left out,
    // the last ones); DISP_E_BADPARAMCOUNT otherwise.
    bool expect(UINT count, UINT optional = 0);
    HRESULT error() const { return _error; }

    // In arguments. A failed conversion sets DISP_E_TYPEMISMATCH (the
    // argument's index in rgvarg in argErr) and answers false.
    bool get(UINT index, double& value);
    bool get(UINT index, float& value);
    bool get(UINT index, LONG& value);  // also int (32 bits)
    bool getBool(UINT index, VARIANT_BOOL& value);
    bool get(UINT index, BSTR& value);  // borrowed
    bool get(UINT index, VARIANT& value);  // a shallow copy, borrowed
    // The argument itself, or the variant it refers to; for an optional
    // argument left out, a variant VT_ERROR DISP_E_PARAMNOTFOUND.
    bool get(UINT index, VARIANT*& value);
    // An interface pointer (null stays null), held until the call ends.
    bool getInterface(UINT index, REFIID iid, void** value);
    template <class E>
    bool getEnum(UINT index, E& value)
    {
        LONG v = 0;
        if (!get(index, v)) return false;
        value = static_cast<E>(v);
        return true;
    }

    // Out arguments: references (VT_BYREF) to a value of the type.
    bool getRef(UINT index, double*& value);
    bool getRef(UINT index, LONG*& value);
    bool getBoolRef(UINT index, VARIANT_BOOL*& value);
    bool getRef(UINT index, BSTR*& value);
    template <class E>
    bool getEnumRef(UINT index, E*& value)
    {
        LONG* v = nullptr;
        if (!getRef(index, v)) return false;
        value = reinterpret_cast<E*>(v);
        return true;
    }

    // Results (ownership passes to the result).
    static void set(VARIANT* result, double value);
    static void set(VARIANT* result, float value);
    static void set(VARIANT* result, LONG value);
    static void setBool(VARIANT* result, VARIANT_BOOL value);
    static void set(VARIANT* result, BSTR value);
    static void set(VARIANT* result, VARIANT value);
    // IDispatch when the object has it, else IUnknown.
    static void setInterface(VARIANT* result, IUnknown* value);

private:
    VARIANT* arg(UINT index);
    bool mismatch(UINT index);

    DISPPARAMS* _p;
    UINT* _argErr;
    HRESULT _error = S_OK;
    std::vector<IUnknown*> _held;
    std::vector<BSTR> _strings;
    VARIANT _missing;
};

}  // namespace com::disp
