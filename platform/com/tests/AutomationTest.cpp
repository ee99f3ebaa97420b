#include <gtest/gtest.h>

#include <cstring>
#include <string>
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
    other.Data4[7] ^= 1;
    EXPECT_NE(other, id);
    EXPECT_TRUE(id < other || other < id);
    for (const char* bad : {"", "{2FBDDDD2-7511-4CAB-A78F-06B74EF5BEE}", "2FBDDDD2-7511-4CAB-A78F-06B74EF5BEED",
                            "{2FBDDDD2-7511-4CAB-A78F-06B74EF5BEEG}", "{2FBDDDD2+7511-4CAB-A78F-06B74EF5BEED}"}) {
        GUID untouched = id;
        EXPECT_FALSE(com::parseGuid(bad, untouched)) << bad;
        EXPECT_EQ(untouched, id);
    }
    char16_t wide[39];
    EXPECT_EQ(StringFromGUID2(id, wide, 38), 0);
    ASSERT_EQ(StringFromGUID2(id, wide, 39), 39);
    EXPECT_EQ(com::toUtf8(wide), com::guidText(id));
}

TEST(Bstr, RoundTripsUtf16TextsWithTheirLengthInUnits)
{
    struct Case {
        std::string utf8;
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
        float v = 0.5f * float(i) - 1.0f;
        ASSERT_EQ(SafeArrayPutElement(a, &i, &v), S_OK);
    }
    void* data = nullptr;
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
        VariantClear(&c.value);
    }
    VARIANT same;
    same.vt = VT_BSTR;
    same.bstrVal = com::toBstr("4");
    EXPECT_EQ(S_OK, VariantChangeType(&same, &same, 0, VT_R8));  // in place: the string is freed
    EXPECT_EQ(same.vt, VT_R8);
    EXPECT_EQ(same.dblVal, 4);
    EXPECT_EQ(DISP_E_BADVARTYPE, VariantChangeType(&same, &same, 0, VT_I4));
}
