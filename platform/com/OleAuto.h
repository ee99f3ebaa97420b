#pragma once

#include <cstdint>
#include <string>

#include "platform/com/Unknwn.h"


// Automation strings, variants and arrays.

// Strings: UTF-16, counted and zero-terminated. A null BSTR is the empty
// string.
using OLECHAR = char16_t;
using BSTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using LPOLESTR = OLECHAR*;

// A copy of the zero-terminated `text`; null for a null text or when memory
// runs out.
BSTR SysAllocString(LPCOLESTR text);
// `length` characters of `text` (of nothing when `text` is null: zeros), with
// a terminator after them; null when memory runs out.
BSTR SysAllocStringLen(LPCOLESTR text, UINT length);
// Characters (UTF-16 units) without the terminator; 0 for null.
UINT SysStringLen(BSTR text);
// Null does nothing.
void SysFreeString(BSTR text);

namespace com {

// UTF-8 to a new BSTR and back; a malformed sequence becomes U+FFFD.
BSTR toBstr(const std::string& utf8);
std::string fromBstr(const OLECHAR* text);
std::u16string toUtf16(const std::string& utf8);
std::string toUtf8(const std::u16string& text);

}  // namespace com

using VARIANT_BOOL = std::int16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

using VARTYPE = std::uint16_t;
enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_INT = 22,
    VT_ARRAY = 0x2000,
    // A reference to a value owned elsewhere (arguments passed in and out).
    VT_BYREF = 0x4000,
};

// One-dimensional arrays (of VT_R4, VT_R8 and VT_VARIANT so far; the
// elements of a VT_VARIANT array are copied and cleared as variants).
struct SAFEARRAYBOUND {
    ULONG cElements = 0;
    LONG lLbound = 0;
};
struct SAFEARRAY {
    std::uint16_t cDims = 1;
    std::uint16_t fFeatures = 0;
    ULONG cbElements = 0;
    ULONG cLocks = 0;
    void* pvData = nullptr;
    SAFEARRAYBOUND rgsabound[1];
    VARTYPE vt = VT_EMPTY;  // the element type
};

// `count` zeroed elements indexed from `lowerBound`; null for a type other
// than those or when memory runs out.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count);
// E_INVALIDARG for null, DISP_E_ARRAYISLOCKED while its data is accessed.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
UINT SafeArrayGetDim(SAFEARRAY* array);
// Dimension 1 only (DISP_E_BADINDEX otherwise); E_INVALIDARG for null.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
// The element at *index (copied to or from `value`); DISP_E_BADINDEX outside
// the bounds, E_INVALIDARG for a null argument.
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* index, void* value);
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* index, void* value);
// Locks the array and gives its first element; each access needs its
// unaccess (E_UNEXPECTED without one).
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);

struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    WORD wReserved1 = 0, wReserved2 = 0, wReserved3 = 0;
    union {
        LONG lVal;
        std::int16_t iVal;
        int intVal;
        HRESULT scode;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        LONG* plVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        BSTR* pbstrVal;
        IDispatch** ppdispVal;
        IUnknown** ppunkVal;
        VARIANT* pvarVal;
    };
    VARIANT() : dblVal(0.0) {}
};
using VARIANTARG = VARIANT;

void VariantInit(VARIANT* v);
// Frees what the variant owns (its string, array or reference) and makes it
// empty; DISP_E_BADVARTYPE, the variant untouched, for a type not above.
HRESULT VariantClear(VARIANT* v);
// Clears `dest` and gives it a copy of `src`: strings and arrays duplicated,
// interfaces with a reference more.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// The value of `src` (by reference too) as type `vt` in `dest` (cleared
// first; `dest` may be `src`); DISP_E_BADVARTYPE for a target other than
// VT_R8, VT_I4, VT_I2, VT_BOOL and VT_BSTR. Sources: numbers, VT_BOOL (true
// is -1), VT_EMPTY (0, ""), strings holding a decimal number (blanks around
// it allowed; "True" and "False" too) and, without VARIANT_NOVALUEPROP, an
// object's value property (DISPID_VALUE); DISP_E_TYPEMISMATCH otherwise.
// To integers: rounded half to even, DISP_E_OVERFLOW outside the type. To
// text: integers in decimal, doubles with up to 15 significant digits,
// booleans "-1" and "0" ("True", "False" with VARIANT_ALPHABOOL).
constexpr WORD VARIANT_NOVALUEPROP = 0x1;
constexpr WORD VARIANT_ALPHABOOL = 0x2;
constexpr DISPID DISPID_VALUE = 0;
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, WORD flags, VARTYPE vt);

// Error information: a description of the last failure of a call, kept per
// thread.
struct IErrorInfo : IUnknown {
    virtual HRESULT GetGUID(GUID* pGUID) = 0;
    virtual HRESULT GetSource(BSTR* pBstrSource) = 0;
    virtual HRESULT GetDescription(BSTR* pBstrDescription) = 0;
    virtual HRESULT GetHelpFile(BSTR* pBstrHelpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* pdwHelpContext) = 0;

protected:
    ~IErrorInfo() = default;
};
struct ICreateErrorInfo : IUnknown {
    virtual HRESULT SetGUID(REFGUID rguid) = 0;
    virtual HRESULT SetSource(LPCOLESTR szSource) = 0;
    virtual HRESULT SetDescription(LPCOLESTR szDescription) = 0;
    virtual HRESULT SetHelpFile(LPCOLESTR szHelpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD dwHelpContext) = 0;

protected:
    ~ICreateErrorInfo() = default;
};
inline constexpr IID IID_IErrorInfo{0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
inline constexpr IID IID_ICreateErrorInfo{0x22F03340, 0x547D, 0x101B,
                                          {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

// A new, empty error object (answering both interfaces), counted for the
// caller.
HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);
// Makes `perrinfo` the calling thread's error information (a reference
// kept; null clears it).
HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);
// Takes the calling thread's error information (the caller gets the
// reference; the thread's is cleared); S_FALSE, with null, when there is
// none.
HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);
