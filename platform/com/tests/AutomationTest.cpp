/*
 * Checks the automation layer of platform/com through the calls a client makes, from GUID text and
 * counted strings up to per-thread error information. Strings and arrays are first tried alone,
 * then as the payload of variants, and later variants are held in arrays and those arrays in
 * variants again. Several tests clear or destroy a source before reading its copy, which shows
 * whether the copy owns its memory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/Guid.h"
#include "platform/com/OleAuto.h"

TEST(Guid, TextFormRoundTripsAndComparesByValue)
{
    const GUID id{0x2FBDDDD2, 0x7511, 0x4CAB, {0xA7, 0x8F, 0x06, 0xB7, 0x4E, 0xF5, 0xBE, 0xED}};
    EXPECT_EQ(com::guidText(id), "{2FBDDDD2-7511-4CAB-A78F-06B74EF5BEED}");
    GUID back;
    ASSERT_TRUE(com::parseGuid("{2fbdddd2-7511-4cab-a78f-06b74ef5beed}", back));
    EXPECT_EQ(back, id);
    EXPECT_FALSE(back != id);
    GUID other = id;
    // Flips one bit of the final byte, 0xED to 0xEC, so equality has to look at all sixteen bytes
    // to tell the two apart.
    other.Data4[7] ^= 1;
    EXPECT_NE(other, id);
    EXPECT_TRUE(id < other || other < id);
    for (const char* bad : {"", "{2FBDDDD2-7511-4CAB-A78F-06B74EF5BEE}", "2FBDDDD2-7511-4CAB-A78F-06B74EF5BEED",
                            "{2FBDDDD2-7511-4CAB-A78F-06B74EF5BEEG}", "{2FBDDDD2+7511-4CAB-A78F-06B74EF5BEED}"}) {
        GUID untouched = id;
        EXPECT_FALSE(com::parseGuid(bad, untouched)) << bad;
        EXPECT_EQ(untouched, id);
    }
    // Two braces, 32 digits and 4 hyphens make 38 characters, and the terminator makes 39. A
    // buffer of 38 is refused with 0; on success the returned count includes the terminator.
    char16_t wide[39];
    EXPECT_EQ(StringFromGUID2(id, wide, 38), 0);
    ASSERT_EQ(StringFromGUID2(id, wide, 39), 39);
    EXPECT_EQ(com::toUtf8(wide), com::guidText(id));
}

TEST(Bstr, RoundTripsUtf16TextsWithTheirLengthInUnits)
{
    struct Case {
        std::string utf8;
        // Counts UTF-16 code units, neither bytes nor characters: the third text is 10 bytes but 6
        // units, and the fourth has 7 characters in 9 units because two of them need surrogate
        // pairs.
        unsigned units;
    };
    const Case cases[] = {
        {"", 0},
        {"TolvaneTrovix Plugin", 20},
        {"d\xC3\xA9j\xC3\xA0 \xE2\x82\xAC", 6},                 // é, à, €
        {"tip \xF0\x9F\x93\x8F \xF0\x90\x8D\x88", 9},            // two characters outside the basic plane
    };
    for (const Case& c : cases) {
        BSTR b = com::toBstr(c.utf8);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(SysStringLen(b), c.units) << c.utf8;
        EXPECT_EQ(b[c.units], 0);
        EXPECT_EQ(com::fromBstr(b), c.utf8);
        BSTR copy = SysAllocString(b);
        EXPECT_EQ(SysStringLen(copy), c.units);
        EXPECT_EQ(std::memcmp(copy, b, c.units * sizeof(OLECHAR)), 0);
        SysFreeString(copy);
        SysFreeString(b);
    }
    // A counted string keeps embedded zeros; a null text gives zeros.
    const char16_t withZero[] = {u'a', 0, u'b'};
    BSTR z = SysAllocStringLen(withZero, 3);
    // The length is stored with the string, not found by scanning, so the zero in the middle does
    // not cut it to 1.
    EXPECT_EQ(SysStringLen(z), 3u);
    EXPECT_EQ(z[2], u'b');
    SysFreeString(z);
    BSTR blank = SysAllocStringLen(nullptr, 2);
    EXPECT_EQ(blank[0], 0);
    EXPECT_EQ(blank[1], 0);
    SysFreeString(blank);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    // A malformed sequence and a lone surrogate become U+FFFD.
    EXPECT_EQ(com::toUtf16("a\xFF" "b"), (std::u16string{u'a', 0xFFFD, u'b'}));
    // 0xD800 opens a surrogate pair that x cannot complete, so only that unit is replaced, by the
    // three bytes EF BF BD, and x survives.
    EXPECT_EQ(com::toUtf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBD" "x");
}

TEST(SafeArray, VectorOfFloatsHoldsItsValuesInOrderWithinItsBounds)
{
    const ULONG n = 4;  // points, three floats each
    SAFEARRAY* a = SafeArrayCreateVector(VT_R4, 0, 3 * n);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(SafeArrayGetDim(a), 1u);
    LONG lower = -1, upper = -1;
    EXPECT_EQ(SafeArrayGetLBound(a, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(a, 1, &upper), S_OK);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, LONG(3 * n - 1));
    VARTYPE vt = VT_EMPTY;
    EXPECT_EQ(SafeArrayGetVartype(a, &vt), S_OK);
    EXPECT_EQ(vt, VT_R4);
    for (LONG i = 0; i < LONG(3 * n); ++i) {
        // Steps of one half from -1 to 4.5 are exact in a float, which allows comparison with
        // EXPECT_EQ, and no two are equal, so a wrong order shows.
        float v = 0.5f * float(i) - 1.0f;
        ASSERT_EQ(SafeArrayPutElement(a, &i, &v), S_OK);
    }
    void* data = nullptr;
    // Access locks the array until the matching SafeArrayUnaccessData. While locked it cannot be
    // destroyed, and the refused destroy leaves it usable; a second unlock finds no lock to undo
    // and returns E_UNEXPECTED.
    ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
    const float* f = static_cast<const float*>(data);
    for (ULONG i = 0; i < 3 * n; ++i) EXPECT_EQ(f[i], 0.5f * float(i) - 1.0f);
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(a), E_UNEXPECTED);

    float out = 0;
    for (LONG bad : {LONG(-1), LONG(3 * n), LONG(1000)}) {
        EXPECT_EQ(SafeArrayGetElement(a, &bad, &out), DISP_E_BADINDEX) << bad;
        EXPECT_EQ(SafeArrayPutElement(a, &bad, &out), DISP_E_BADINDEX) << bad;
    }
    EXPECT_EQ(SafeArrayGetLBound(a, 2, &lower), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
    EXPECT_EQ(SafeArrayDestroy(nullptr), E_INVALIDARG);

    // Bounds from another lower index; other element types are not made.
    SAFEARRAY* b = SafeArrayCreateVector(VT_R4, 5, 2);
    LONG at = 6;
    float v = 2.5f;
    EXPECT_EQ(SafeArrayPutElement(b, &at, &v), S_OK);
    at = 4;
    EXPECT_EQ(SafeArrayPutElement(b, &at, &v), DISP_E_BADINDEX);
    SafeArrayDestroy(b);
    EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 2), nullptr);
}

namespace {

// A reference counter for a stack object: it starts with one reference and Release only lowers the
// number, never deletes, so refs can still be read after a release.
struct Counted final : IUnknown {
    int refs = 1;
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
};

}  // namespace

TEST(Variant, ClearAndCopyOwnTheirStringsArraysAndReferences)
{
    VARIANT s;
    VariantInit(&s);
    EXPECT_EQ(s.vt, VT_EMPTY);
    s.vt = VT_BSTR;
    s.bstrVal = com::toBstr("SIMTIP");
    VARIANT copy;
    ASSERT_EQ(VariantCopy(&copy, &s), S_OK);
    EXPECT_NE(copy.bstrVal, s.bstrVal);
    EXPECT_EQ(com::fromBstr(copy.bstrVal), "SIMTIP");
    EXPECT_EQ(VariantClear(&s), S_OK);
    EXPECT_EQ(s.vt, VT_EMPTY);
    EXPECT_EQ(com::fromBstr(copy.bstrVal), "SIMTIP");

    Counted object;
    VARIANT u;
    u.vt = VT_UNKNOWN;
    // Stored without AddRef, so u borrows the object's first reference and is not cleared.
    // VariantCopy adds one, giving 2, and clearing copy takes it back to 1.
    u.punkVal = &object;
    ASSERT_EQ(VariantCopy(&copy, &u), S_OK);  // clears the string it held
    EXPECT_EQ(object.refs, 2);
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(object.refs, 1);

    VARIANT arr;
    arr.vt = VT_ARRAY | VT_R4;
    arr.parray = SafeArrayCreateVector(VT_R4, 0, 3);
    LONG i = 2;
    float v = 7.0f;
    SafeArrayPutElement(arr.parray, &i, &v);
    ASSERT_EQ(VariantCopy(&copy, &arr), S_OK);
    EXPECT_NE(copy.parray, arr.parray);
    float got = 0;
    EXPECT_EQ(SafeArrayGetElement(copy.parray, &i, &got), S_OK);
    EXPECT_EQ(got, 7.0f);
    EXPECT_EQ(VariantClear(&arr), S_OK);
    EXPECT_EQ(VariantClear(&copy), S_OK);

    for (VARTYPE vt : {VT_I4, VT_R4, VT_R8, VT_BOOL}) {
        VARIANT a, b;
        a.vt = vt;
        // The members share storage: writing the double zeroes all eight bytes before lVal sets
        // four of them. Comparing lVal afterwards checks raw bits, so even for VT_BOOL, whose
        // value is two bytes wide, four bytes must be carried over.
        a.dblVal = 0;
        a.lVal = -3;
        ASSERT_EQ(VariantCopy(&b, &a), S_OK);
        EXPECT_EQ(b.vt, vt);
        EXPECT_EQ(b.lVal, -3);
    }
    VARIANT odd;
    odd.vt = 0x0100;
    EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE);
    EXPECT_EQ(odd.vt, 0x0100);
}

TEST(Variant, ChangeTypeToDoubleTakesNumbersBooleansAndNumericText)
{
    struct Case {
        VARIANT value;
        HRESULT hr;
        double expected;
    };
    auto make = [](VARTYPE vt, auto set) {
        VARIANT v;
        v.vt = vt;
        set(v);
        return v;
    };
    LONG referenced = 12;
    // VARIANT_TRUE is -1, hence -1 and not 1 as a double. An empty variant counts as 0, but empty
    // text does not convert. Blanks around a number are skipped, while other trailing text such as
    // mm rejects the whole string.
    std::vector<Case> cases = {
        {make(VT_I4, [](VARIANT& v) { v.lVal = -7; }), S_OK, -7},
        {make(VT_R4, [](VARIANT& v) { v.fltVal = 0.5f; }), S_OK, 0.5},
        {make(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; }), S_OK, -1},
        {VARIANT(), S_OK, 0},
        {make(VT_BSTR, [](VARIANT& v) { v.bstrVal = com::toBstr(" 2.5e3 "); }), S_OK, 2500},
        {make(VT_BSTR, [](VARIANT& v) { v.bstrVal = com::toBstr("2.5 mm"); }), DISP_E_TYPEMISMATCH, 0},
        {make(VT_BSTR, [](VARIANT& v) { v.bstrVal = com::toBstr(""); }), DISP_E_TYPEMISMATCH, 0},
        {make(VT_I4 | VT_BYREF, [&](VARIANT& v) { v.plVal = &referenced; }), S_OK, 12},
        {make(VT_DISPATCH, [](VARIANT& v) { v.pdispVal = nullptr; }), DISP_E_TYPEMISMATCH, 0},
    };
    for (Case& c : cases) {
        VARIANT out;
        EXPECT_EQ(c.hr, VariantChangeType(&out, &c.value, 0, VT_R8));
        if (c.hr == S_OK) {
            EXPECT_EQ(out.vt, VT_R8);
            EXPECT_EQ(out.dblVal, c.expected);
        }
        // Frees the strings of the table. For the VT_BYREF case nothing is freed, as the variant
        // does not own the LONG it points to.
        VariantClear(&c.value);
    }
    VARIANT same;
    same.vt = VT_BSTR;
    same.bstrVal = com::toBstr("4");
    EXPECT_EQ(S_OK, VariantChangeType(&same, &same, 0, VT_R8));  // in place: the string is freed
    EXPECT_EQ(same.vt, VT_R8);
    EXPECT_EQ(same.dblVal, 4);
    EXPECT_EQ(DISP_E_BADVARTYPE, VariantChangeType(&same, &same, 0, VT_UNKNOWN));
    EXPECT_EQ(same.vt, VT_R8);
}

namespace {

// An object whose value property is 2.5.
class Valued final : public IDispatch {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Answers only a property read of DISPID_VALUE with somewhere to put the result; flags may
    // carry other bits too. The result is overwritten without a clear, so it must not own anything
    // on entry.
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override
    {
        if (id != DISPID_VALUE || !(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
        result->vt = VT_R8;
        result->dblVal = 2.5;
        return S_OK;
    }
};

// Puts the type before the value so that one string comparison checks both: a 2 stored as VT_I2
// gives "i2 2" and does not pass for "i4 2".
std::string shown(const VARIANT& v)
{
    switch (v.vt) {
    case VT_I4: return "i4 " + std::to_string(v.lVal);
    case VT_I2: return "i2 " + std::to_string(v.iVal);
    case VT_R8: return "r8 " + std::to_string(v.dblVal);
    case VT_BOOL: return v.boolVal == VARIANT_TRUE ? "bool true" : v.boolVal == VARIANT_FALSE ? "bool false" : "bool ?";
    case VT_BSTR: return "bstr " + com::fromBstr(v.bstrVal);
    default: return "vt " + std::to_string(v.vt);
    }
}

}  // namespace

// Conversions among the automation scalars: rounding half to even, overflow,
// booleans both ways, texts, and an object's value property unless
// VARIANT_NOVALUEPROP.
TEST(Variant, ChangeTypeConvertsAmongNumbersBooleansAndTexts)
{
    Valued valued;
    auto v = [](VARTYPE vt, auto set) {
        VARIANT x;
        x.vt = vt;
        set(x);
        return x;
    };
    // The range is applied after rounding, so 2147483647.4 becomes 2147483647 and fits a LONG,
    // while 2147483648.0 overflows. For VT_I2, 32768 is one too many.
    auto r8 = [&](double d) { return v(VT_R8, [d](VARIANT& x) { x.dblVal = d; }); };
    auto text = [&](const char* t) { return v(VT_BSTR, [t](VARIANT& x) { x.bstrVal = com::toBstr(t); }); };
    auto boolean = [&](bool b) { return v(VT_BOOL, [b](VARIANT& x) { x.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE; }); };
    // Converting the object first reads its value property; a LONG then comes from rounding that
    // 2.5 to 2.
    auto object = [&] { return v(VT_DISPATCH, [&](VARIANT& x) { x.pdispVal = &valued; }); };
    struct Case {
        VARIANT from;
        VARTYPE to;
        // VARIANT_ALPHABOOL turns a boolean into a word instead of a number; VARIANT_NOVALUEPROP
        // forbids reading the object's value, which leaves nothing to convert.
        WORD flags;
        HRESULT hr;
        std::string expected;
    };
    // 0.25 becomes true because it is not zero; rounding it first would give false. One third is
    // written with 15 significant digits, and 0.1 comes out as plain 0.1.
    std::vector<Case> cases = {
        {r8(2.5), VT_I4, 0, S_OK, "i4 2"},
        {r8(3.5), VT_I4, 0, S_OK, "i4 4"},
        {r8(-2.5), VT_I2, 0, S_OK, "i2 -2"},
        {r8(2147483647.4), VT_I4, 0, S_OK, "i4 2147483647"},
        {r8(2147483648.0), VT_I4, 0, DISP_E_OVERFLOW, ""},
        {r8(32768), VT_I2, 0, DISP_E_OVERFLOW, ""},
        {text(" 41 "), VT_I4, 0, S_OK, "i4 41"},
        {text("4x"), VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
        {text("True"), VT_BOOL, 0, S_OK, "bool true"},
        {text("false"), VT_I4, 0, S_OK, "i4 0"},
        {text("0"), VT_BOOL, 0, S_OK, "bool false"},
        {r8(0.25), VT_BOOL, 0, S_OK, "bool true"},
        {boolean(true), VT_I2, 0, S_OK, "i2 -1"},
        {boolean(true), VT_BSTR, 0, S_OK, "bstr -1"},
        {boolean(false), VT_BSTR, VARIANT_ALPHABOOL, S_OK, "bstr False"},
        {v(VT_I4, [](VARIANT& x) { x.lVal = -12; }), VT_BSTR, 0, S_OK, "bstr -12"},
        {r8(0.1), VT_BSTR, 0, S_OK, "bstr 0.1"},
        {r8(1.0 / 3.0), VT_BSTR, 0, S_OK, "bstr 0.333333333333333"},
        {VARIANT(), VT_BSTR, 0, S_OK, "bstr "},
        {text("same"), VT_BSTR, 0, S_OK, "bstr same"},
        {object(), VT_R8, 0, S_OK, "r8 2.500000"},
        {object(), VT_I4, 0, S_OK, "i4 2"},
        {object(), VT_R8, VARIANT_NOVALUEPROP, DISP_E_TYPEMISMATCH, ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(shown(c.from) + " to " + std::to_string(c.to));
        // The output starts out owning a string: success has to free and replace it, failure has
        // to keep it.
        VARIANT out = text("old");
        EXPECT_EQ(c.hr, VariantChangeType(&out, &c.from, c.flags, c.to));
        if (c.hr == S_OK) EXPECT_EQ(c.expected, shown(out));
        else EXPECT_EQ("bstr old", shown(out));  // untouched on failure
        VariantClear(&out);
        if (c.from.vt != VT_DISPATCH) VariantClear(&c.from);
    }
}

// Arrays of variants own copies of their elements; a deep copy and the
// destruction free what they hold.
TEST(SafeArray, VariantElementsAreCopiedAndCleared)
{
    // Three elements from index 1, so 1 to 3 are valid and 4 is refused. Elements start as
    // VT_EMPTY, which index 2, never written, still shows in the copy.
    SAFEARRAY* a = SafeArrayCreateVector(VT_VARIANT, 1, 3);
    ASSERT_NE(nullptr, a);
    VARIANT text;
    text.vt = VT_BSTR;
    text.bstrVal = com::toBstr("kept");
    LONG at = 1;
    ASSERT_EQ(S_OK, SafeArrayPutElement(a, &at, &text));
    VariantClear(&text);  // the array has its own copy
    VARIANT number;
    number.vt = VT_R8;
    number.dblVal = 1.5;
    at = 3;
    ASSERT_EQ(S_OK, SafeArrayPutElement(a, &at, &number));
    at = 4;
    EXPECT_EQ(DISP_E_BADINDEX, SafeArrayPutElement(a, &at, &number));
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(S_OK, SafeArrayCopy(a, &copy));
    ASSERT_EQ(S_OK, SafeArrayDestroy(a));
    VARIANT out;
    at = 1;
    ASSERT_EQ(S_OK, SafeArrayGetElement(copy, &at, &out));
    EXPECT_EQ(VT_BSTR, out.vt);
    EXPECT_EQ("kept", com::fromBstr(out.bstrVal));
    VariantClear(&out);
    at = 2;
    ASSERT_EQ(S_OK, SafeArrayGetElement(copy, &at, &out));
    EXPECT_EQ(VT_EMPTY, out.vt);
    at = 3;
    ASSERT_EQ(S_OK, SafeArrayGetElement(copy, &at, &out));
    EXPECT_EQ(1.5, out.dblVal);
    VARIANT holder;
    holder.vt = VT_ARRAY | VT_VARIANT;
    // Hands the array over to holder: clearing holder destroys it, so there is no separate
    // SafeArrayDestroy for copy.
    holder.parray = copy;
    VARIANT second;
    VariantInit(&second);
    ASSERT_EQ(S_OK, VariantCopy(&second, &holder));
    EXPECT_NE(copy, second.parray);
    EXPECT_EQ(S_OK, VariantClear(&second));
    EXPECT_EQ(S_OK, VariantClear(&holder));
}

// The thread's error information is taken once by GetErrorInfo; it is the
// object that CreateErrorInfo made, with what was set.
TEST(ErrorInfo, CreatedSetAndTakenOncePerThread)
{
    // A non-null start value, since GetErrorInfo has to write null when there is nothing to give.
    IErrorInfo* none = reinterpret_cast<IErrorInfo*>(&none);
    EXPECT_EQ(S_FALSE, GetErrorInfo(0, &none));
    EXPECT_EQ(nullptr, none);
    ICreateErrorInfo* create = nullptr;
    ASSERT_EQ(S_OK, CreateErrorInfo(&create));
    create->SetSource(u"ScriptBridge.CMMProtocolScript.1");
    create->SetDescription(u"Cannot establish a connection");
    create->SetGUID(IID_IDispatch);
    create->SetHelpContext(7);
    IErrorInfo* info = nullptr;
    ASSERT_EQ(S_OK, create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)));
    // The thread takes a reference of its own, so both pointers can be released and the object
    // lives on.
    EXPECT_EQ(S_OK, SetErrorInfo(0, info));
    info->Release();
    create->Release();
    std::thread([] {
        IErrorInfo* other = nullptr;
        EXPECT_EQ(S_FALSE, GetErrorInfo(0, &other));  // another thread's is its own
    }).join();
    // Hands the thread's reference to the caller and empties the slot. It is the last one, so the
    // Release further down returns 0.
    ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
    BSTR text = nullptr;
    ASSERT_EQ(S_OK, info->GetDescription(&text));
    EXPECT_EQ("Cannot establish a connection", com::fromBstr(text));
    SysFreeString(text);
    ASSERT_EQ(S_OK, info->GetSource(&text));
    EXPECT_EQ("ScriptBridge.CMMProtocolScript.1", com::fromBstr(text));
    SysFreeString(text);
    GUID guid{};
    DWORD context = 0;
    info->GetGUID(&guid);
    info->GetHelpContext(&context);
    EXPECT_EQ(IID_IDispatch, guid);
    EXPECT_EQ(7u, context);
    EXPECT_EQ(0u, info->Release());
    EXPECT_EQ(S_FALSE, GetErrorInfo(0, &info));  // taken
    EXPECT_EQ(S_OK, SetErrorInfo(0, nullptr));
}
