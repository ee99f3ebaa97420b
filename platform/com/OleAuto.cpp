/*
 * Implements counted UTF-16 strings, UTF-8 conversion, one-dimensional arrays and tagged variants,
 * layered so that each builds on the one before. Arrays and variants call each other: destroying
 * or copying an array of variants clears or copies its elements, and a variant that holds an array
 * destroys or copies it in turn. Ownership follows the type tag, so a variant has to be
 * initialised before it is cleared or used as a copy target. Type conversion goes through an
 * intermediate scalar, and the destination is replaced only once the result is complete.
 */
#include "platform/com/OleAuto.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// A BSTR points past a 32-bit byte count; the text ends with a zero unit.
BSTR SysAllocStringLen(LPCOLESTR text, UINT length)
{
    // For two characters this is 4 + 3 * 2 = 10 bytes: the count, the text and the terminator. The
    // stored count is 4, since it is in bytes and leaves the terminator out.
    const std::size_t bytes = sizeof(std::uint32_t) + (std::size_t(length) + 1) * sizeof(OLECHAR);
    auto* block = static_cast<unsigned char*>(std::malloc(bytes));
    if (!block) return nullptr;
    const std::uint32_t byteCount = length * sizeof(OLECHAR);
    std::memcpy(block, &byteCount, sizeof byteCount);
    BSTR out = reinterpret_cast<BSTR>(block + sizeof(std::uint32_t));
    if (text)
        std::memcpy(out, text, length * sizeof(OLECHAR));
    else
        std::memset(out, 0, length * sizeof(OLECHAR));
    out[length] = 0;
    return out;
}

// Measures up to the first zero unit, so text with embedded zeros has to go through
// SysAllocStringLen with an explicit length.
BSTR SysAllocString(LPCOLESTR text)
{
    if (!text) return nullptr;
    UINT n = 0;
    while (text[n]) ++n;
    return SysAllocStringLen(text, n);
}

// Reads the count stored just before the text, so embedded zeros are counted. The pointer must
// come from SysAllocStringLen or a function built on it; a plain literal has no count in front of
// it.
UINT SysStringLen(BSTR text)
{
    if (!text) return 0;
    std::uint32_t byteCount = 0;
    std::memcpy(&byteCount, reinterpret_cast<unsigned char*>(text) - sizeof byteCount,
                sizeof byteCount);
    return byteCount / sizeof(OLECHAR);
}

void SysFreeString(BSTR text)
{
    // The allocation begins at the count, not at the text, so the pointer is moved back before it
    // is freed.
    if (text) std::free(reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t));
}

namespace com {

std::u16string toUtf16(const std::string& utf8)
{
    std::u16string out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        // Stays U+FFFD unless a branch below accepts the sequence. A stray continuation byte, or a
        // lead byte that can't begin valid UTF-8, is replaced alone and consumes one byte.
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if (c >= 0xC2 && c < 0xF5) {
            const std::size_t want = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            // Keeps the payload bits of the lead byte; each continuation byte then adds six. E2 82
            // AC gives 2, then 0x82, then 0x20AC.
            char32_t v = c & (want == 2 ? 0x1F : want == 3 ? 0x0F : 0x07);
            std::size_t k = 1;
            for (; k < want && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k) v = (v << 6) | (s[i + k] & 0x3F);
            // The smallest value that needs this many bytes. Overlong forms fall below it: E0 80
            // 80 decodes to 0, under 0x800, and is rejected.
            const char32_t least = want == 2 ? 0x80 : want == 3 ? 0x800 : 0x10000;
            if (k == want && v >= least && v <= 0x10FFFF && !(v >= 0xD800 && v < 0xE000)) cp = v;
            // Consumes the lead byte and just the continuation bytes that matched, so the byte
            // that broke a sequence is decoded afresh. E2 41 gives U+FFFD and then "A".
            len = k;
        }
        i += len;
        if (cp >= 0x10000) {
            // Splits the 20 bits left after the subtraction into a surrogate pair: 0x1F600 becomes
            // 0xF600, giving D83D and DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string toUtf8(const std::u16string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // Joins a surrogate pair, the inverse of the split in toUtf16; the extra increment
            // steps over the low half so that it isn't taken for a lone surrogate.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;  // a lone surrogate
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Passes the length explicitly, so embedded zeros survive. Empty input still allocates a string of
// length 0 rather than giving null.
BSTR toBstr(const std::string& utf8)
{
    const std::u16string text = toUtf16(utf8);
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// Looks for the terminator instead of reading the stored count, so any zero-terminated text will
// do, not just a BSTR. Null gives an empty string.
std::string fromBstr(const OLECHAR* text)
{
    if (!text) return {};
    std::size_t n = 0;
    while (text[n]) ++n;
    return toUtf8(std::u16string(text, n));
}

}  // namespace com

namespace {

// Zero doubles as the answer for an unsupported element type, which SafeArrayCreateVector turns
// into null.
ULONG elementSize(VARTYPE vt)
{
    switch (vt) {
    case VT_R4: return sizeof(float);
    case VT_R8: return sizeof(double);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
    }
}

VARIANT* variantsOf(SAFEARRAY* array) { return static_cast<VARIANT*>(array->pvData); }

// The element at *index, or null outside the bounds.
unsigned char* elementAt(SAFEARRAY* array, const LONG* index)
{
    // Widened before subtracting because the distance can exceed a LONG: index 2147483647 with
    // lower bound -1 is offset 2147483648.
    const long long offset = static_cast<long long>(*index) - array->rgsabound[0].lLbound;
    if (offset < 0 || offset >= static_cast<long long>(array->rgsabound[0].cElements)) return nullptr;
    return static_cast<unsigned char*>(array->pvData) + offset * array->cbElements;
}

}  // namespace

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count)
{
    const ULONG size = elementSize(vt);
    if (size == 0) return nullptr;
    auto* array = new (std::nothrow) SAFEARRAY;
    if (!array) return nullptr;
    array->cbElements = size;
    array->vt = vt;
    array->rgsabound[0].cElements = count;
    array->rgsabound[0].lLbound = lowerBound;
    // Zeroed memory makes each VT_VARIANT element a valid VT_EMPTY one, ready for VariantCopy to
    // clear. An empty array still gets room for one element, since calloc may return null for zero
    // bytes and that would look like a failed allocation.
    array->pvData = std::calloc(count ? count : 1, size);
    if (!array->pvData) {
        delete array;
        return nullptr;
    }
    return array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array)
{
    if (!array) return E_INVALIDARG;
    // Tested before anything is released, so a refused array is left whole.
    if (array->cLocks) return DISP_E_ARRAYISLOCKED;
    if (array->vt == VT_VARIANT)
        for (ULONG k = 0; k < array->rgsabound[0].cElements; ++k) VariantClear(&variantsOf(array)[k]);
    std::free(array->pvData);
    delete array;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound)
{
    if (!array || !bound) return E_INVALIDARG;
    if (dim != 1) return DISP_E_BADINDEX;
    *bound = array->rgsabound[0].lLbound;
    return S_OK;
}

// The bound is inclusive: lower bound 1 with 3 elements gives 3. An empty array gives one less
// than its lower bound, so a loop from lower to upper runs zero times.
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound)
{
    if (!array || !bound) return E_INVALIDARG;
    if (dim != 1) return DISP_E_BADINDEX;
    *bound = static_cast<LONG>(array->rgsabound[0].lLbound +
                               static_cast<long long>(array->rgsabound[0].cElements) - 1);
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt)
{
    if (!array || !vt) return E_INVALIDARG;
    *vt = array->vt;
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* index, void* value)
{
    if (!array || !index || !value) return E_INVALIDARG;
    const unsigned char* at = elementAt(array, index);
    if (!at) return DISP_E_BADINDEX;
    if (array->vt == VT_VARIANT) {
        auto* out = static_cast<VARIANT*>(value);
        // The caller's buffer is treated as uninitialised: without this, VariantCopy would try to
        // release whatever its bytes seem to hold. Anything the buffer already owned is therefore
        // not released.
        VariantInit(out);
        return VariantCopy(out, reinterpret_cast<const VARIANT*>(at));
    }
    std::memcpy(value, at, array->cbElements);
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* index, void* value)
{
    if (!array || !index || !value) return E_INVALIDARG;
    unsigned char* at = elementAt(array, index);
    if (!at) return DISP_E_BADINDEX;
    // Here the target is a live element, so VariantCopy releases the old value. The array gets its
    // own duplicate and the caller keeps `value`.
    if (array->vt == VT_VARIANT) return VariantCopy(reinterpret_cast<VARIANT*>(at), static_cast<VARIANT*>(value));
    std::memcpy(at, value, array->cbElements);
    return S_OK;
}

// Accesses nest through the lock count. The count holds off SafeArrayDestroy, while reading and
// writing single elements don't consult it.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data)
{
    if (!array || !data) return E_INVALIDARG;
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array)
{
    if (!array) return E_INVALIDARG;
    // Stops the unsigned count from wrapping, which would leave the array locked.
    if (array->cLocks == 0) return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

// The copy has the same bounds and type but starts unlocked, whatever the lock count of the
// source.
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy)
{
    if (!array || !copy) return E_INVALIDARG;
    *copy = SafeArrayCreateVector(array->vt, array->rgsabound[0].lLbound,
                                  array->rgsabound[0].cElements);
    if (!*copy) return E_OUTOFMEMORY;
    if (array->vt == VT_VARIANT) {
        for (ULONG k = 0; k < array->rgsabound[0].cElements; ++k) {
            const HRESULT hr = VariantCopy(&variantsOf(*copy)[k], &variantsOf(array)[k]);
            if (FAILED(hr)) {
                // Elements not reached yet are still VT_EMPTY, so a partly filled copy can be
                // destroyed like a full one.
                SafeArrayDestroy(*copy);
                *copy = nullptr;
                return hr;
            }
        }
        return S_OK;
    }
    std::memcpy((*copy)->pvData, array->pvData,
                std::size_t(array->rgsabound[0].cElements) * array->cbElements);
    return S_OK;
}

// Overwrites without releasing anything, so it is for fresh storage or for a value whose contents
// have been released or handed on.
void VariantInit(VARIANT* v)
{
    if (!v) return;
    v->vt = VT_EMPTY;
    v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
    v->dblVal = 0.0;
}

namespace {

// The gate for clearing and copying. Plain VT_VARIANT is refused: a variant inside a variant is
// accepted just by reference or as an array element.
bool knownType(VARTYPE vt)
{
    // A reference owns nothing: it is cleared and copied as it is.
    if (vt & VT_BYREF) return true;
    switch (vt) {
    case VT_I2:
    case VT_ERROR:
    case VT_INT:
    case VT_EMPTY:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_BOOL:
    case VT_UNKNOWN:
        return true;
    default:
        return vt == (VT_ARRAY | VT_R4) || vt == (VT_ARRAY | VT_R8) || vt == (VT_ARRAY | VT_VARIANT);
    }
}

}  // namespace

HRESULT VariantClear(VARIANT* v)
{
    if (!v) return E_INVALIDARG;
    if (!knownType(v->vt)) return DISP_E_BADVARTYPE;
    if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
    if (v->vt == VT_UNKNOWN && v->punkVal) v->punkVal->Release();
    if (v->vt == VT_DISPATCH && v->pdispVal) v->pdispVal->Release();
    if ((v->vt & VT_ARRAY) && !(v->vt & VT_BYREF)) {
        const HRESULT hr = v->parray ? SafeArrayDestroy(v->parray) : S_OK;
        // A locked array stops the clearing here, and the variant keeps its type and its array.
        if (FAILED(hr)) return hr;
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src)
{
    if (!dest || !src) return E_INVALIDARG;
    if (dest == src) return S_OK;
    if (!knownType(src->vt)) return DISP_E_BADVARTYPE;
    // Starts as a bitwise copy, then owned strings and arrays are replaced with duplicates. `dest`
    // isn't touched until these have succeeded, so running out of memory leaves its old value in
    // place.
    VARIANT copy = *src;
    if (src->vt == VT_BSTR && src->bstrVal) {
        copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
    }
    if ((src->vt & VT_ARRAY) && !(src->vt & VT_BYREF) && src->parray) {
        const HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
        if (FAILED(hr)) return hr;
    }
    const HRESULT cleared = VariantClear(dest);
    if (FAILED(cleared)) {
        if (copy.vt == VT_BSTR) SysFreeString(copy.bstrVal);
        if (copy.vt & VT_ARRAY && copy.parray) SafeArrayDestroy(copy.parray);
        return cleared;
    }
    // References are added after the last step that can fail, so the error paths above have none
    // to give back.
    if (copy.vt == VT_UNKNOWN && copy.punkVal) copy.punkVal->AddRef();
    if (copy.vt == VT_DISPATCH && copy.pdispVal) copy.pdispVal->AddRef();
    *dest = copy;
    return S_OK;
}

namespace {

// A source value: a number (integral or not), a boolean or a text.
struct Scalar {
    // `number` is set for booleans too, as -1 or 0. `integral` and `empty` matter just for
    // conversion to text: they choose between plain decimal, "%.15g" and an empty string.
    enum Kind { Number, Boolean, Text } kind = Number;
    double number = 0;
    bool integral = true;
    bool empty = false;
    std::string text;
};

HRESULT scalarOf(const VARIANT* src, WORD flags, Scalar& out, int depth = 0)
{
    while (src->vt == (VT_BYREF | VT_VARIANT) && src->pvarVal) src = src->pvarVal;
    // From here on, each numeric case reads either the value inside the variant or, through a
    // pointer cast to the width of its type, the one it refers to.
    const bool byref = (src->vt & VT_BYREF) != 0;
    switch (src->vt & ~VT_BYREF) {
    case VT_EMPTY:
        out.number = 0;
        out.empty = true;
        return S_OK;
    case VT_I2: out.number = byref ? *reinterpret_cast<const std::int16_t*>(src->plVal) : src->iVal; return S_OK;
    case VT_I4: out.number = byref ? *src->plVal : src->lVal; return S_OK;
    case VT_INT: out.number = byref ? *reinterpret_cast<const int*>(src->plVal) : src->intVal; return S_OK;
    case VT_R4:
        out.number = byref ? *reinterpret_cast<const float*>(src->plVal) : src->fltVal;
        out.integral = false;
        return S_OK;
    case VT_R8:
        out.number = byref ? *src->pdblVal : src->dblVal;
        out.integral = false;
        return S_OK;
    case VT_BOOL:
        out.kind = Scalar::Boolean;
        out.number = (byref ? *src->pboolVal : src->boolVal) ? -1.0 : 0.0;
        return S_OK;
    case VT_BSTR:
        out.kind = Scalar::Text;
        out.text = com::fromBstr(byref ? *src->pbstrVal : src->bstrVal);
        return S_OK;
    case VT_DISPATCH: {
        IDispatch* d = byref ? *src->ppdispVal : src->pdispVal;
        // An object's value may itself be an object. Depths 0 to 4 are followed, so a sixth object
        // in the chain is refused, which ends a chain that leads back to itself.
        if ((flags & VARIANT_NOVALUEPROP) || !d || depth > 4) return DISP_E_TYPEMISMATCH;
        VARIANT value;
        VariantInit(&value);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        HRESULT hr = d->Invoke(DISPID_VALUE, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
        if (SUCCEEDED(hr)) hr = scalarOf(&value, flags, out, depth + 1);
        // The text has been copied into `out` by now, so the property value can be released
        // whether or not the conversion worked.
        VariantClear(&value);
        return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
    }
}

// A text as a number: decimal, or "True"/"False".
HRESULT numberOf(const Scalar& v, double& d)
{
    if (v.kind != Scalar::Text) {
        d = v.number;
        return S_OK;
    }
    std::string t = v.text;
    const auto first = t.find_first_not_of(" \t");
    const auto last = t.find_last_not_of(" \t");
    // For " 12 ", first is 1 and last is 2, which keeps the two characters "12". Text made up of
    // blanks becomes empty and is refused below.
    t = first == std::string::npos ? std::string() : t.substr(first, last - first + 1);
    std::string lower = t;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "true") {
        d = -1;
        return S_OK;
    }
    if (lower == "false") {
        d = 0;
        return S_OK;
    }
    const char* begin = t.c_str();
    char* end = nullptr;
    d = std::strtod(begin, &end);
    // The whole text must be used up: "12abc" stops at "a" and is a mismatch. strtod follows the C
    // locale for the decimal point.
    if (t.empty() || end == begin || *end) return DISP_E_TYPEMISMATCH;
    return S_OK;
}

}  // namespace

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, WORD flags, VARTYPE vt)
{
    if (!dest || !src) return E_INVALIDARG;
    if (vt != VT_R8 && vt != VT_I4 && vt != VT_I2 && vt != VT_BOOL && vt != VT_BSTR) return DISP_E_BADVARTYPE;
    Scalar v;
    HRESULT hr = scalarOf(src, flags, v);
    if (FAILED(hr)) return hr;
    VARIANT out;
    VariantInit(&out);
    out.vt = vt;
    if (vt == VT_BSTR) {
        std::string text;
        if (v.kind == Scalar::Text) {
            text = v.text;
        } else if (v.empty) {
            text.clear();
        } else if (v.kind == Scalar::Boolean) {
            text = (flags & VARIANT_ALPHABOOL) ? (v.number ? "True" : "False") : (v.number ? "-1" : "0");
        } else if (v.integral) {
            text = std::to_string(static_cast<long long>(v.number));
        } else {
            char buf[40];
            // Trailing zeros are dropped and large values take an exponent: 2.0 gives "2" and 1e20
            // gives "1e+20".
            std::snprintf(buf, sizeof buf, "%.15g", v.number);
            text = buf;
        }
        out.bstrVal = com::toBstr(text);
    } else {
        double d = 0;
        hr = numberOf(v, d);
        if (FAILED(hr)) return hr;
        if (vt == VT_R8) {
            out.dblVal = d;
        } else if (vt == VT_BOOL) {
            // Tests the unrounded number, so 0.5 is true although it would round to 0 as an
            // integer.
            out.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        } else {
            // Needed ahead of the range test, because a NaN compares false with both limits and
            // would get through to the cast.
            if (!std::isfinite(d)) return DISP_E_OVERFLOW;
            const double r = std::nearbyint(d);  // half to even (the default rounding mode)
            const double low = vt == VT_I4 ? -2147483648.0 : -32768.0;
            const double high = vt == VT_I4 ? 2147483647.0 : 32767.0;
            // The range applies to the rounded value: for VT_I2, 32767.4 becomes 32767 and fits,
            // while 32767.5 becomes 32768 and overflows.
            if (r < low || r > high) return DISP_E_OVERFLOW;
            if (vt == VT_I4) out.lVal = static_cast<LONG>(r);
            else out.iVal = static_cast<std::int16_t>(r);
        }
    }
    // Cleared only now that `out` is complete, which is what lets `dest` and `src` be the same
    // variant and leaves `dest` as it was when a conversion fails. If clearing is refused, the new
    // value is released instead.
    hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&out);
        return hr;
    }
    *dest = out;
    return S_OK;
}
