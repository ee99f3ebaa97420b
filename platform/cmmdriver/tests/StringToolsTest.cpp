// The string tools' regular expressions and splitting, against results
// worked out by hand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cmmdriver/Toolbox.h"
#include "platform/com/OleAuto.h"
#include "testing/ComTestSupport.h"

using namespace CMMDriverLib;

namespace {

struct StringToolsMta {
    StringToolsMta() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~StringToolsMta() { CoUninitialize(); }
};

IStringTools* makeStringTools()
{
    IStringTools* tools = nullptr;
    EXPECT_EQ(S_OK, createStringTools(nullptr, IID_IStringTools, reinterpret_cast<void**>(&tools)));
    return tools;
}

BSTR units(const std::u16string& s) { return SysAllocStringLen(s.data(), static_cast<UINT>(s.size())); }

// "<matched> <start> <len>" of one of the four matchers.
std::string matched(IStringTools* tools, int which, const std::u16string& pattern, const std::u16string& text)
{
    BSTR p = units(pattern), t = units(text);
    VARIANT start, len;
    VariantInit(&start);
    VariantInit(&len);
    start.vt = VT_BSTR;  // whatever the caller left is replaced
    start.bstrVal = com::toBstr("old");
    VARIANT_BOOL yes = 7;
    HRESULT hr = E_FAIL;
    switch (which) {
    case 0: hr = tools->Match(p, t, &yes); break;
    case 1: hr = tools->MatchEx(p, t, &start, &len, &yes); break;
    case 2: hr = tools->Search(p, t, &yes); break;
    default: hr = tools->SearchEx(p, t, &start, &len, &yes); break;
    }
    EXPECT_EQ(S_OK, hr);
    std::string out = yes == VARIANT_TRUE ? "true" : yes == VARIANT_FALSE ? "false" : "?";
    if (which == 1 || which == 3) {
        EXPECT_EQ(VT_I4, start.vt);
        EXPECT_EQ(VT_I4, len.vt);
        out += " " + std::to_string(start.lVal) + " " + std::to_string(len.lVal);
    }
    VariantClear(&start);
    VariantClear(&len);
    SysFreeString(p);
    SysFreeString(t);
    return out;
}

std::vector<std::string> partsOf(const VARIANT& array)
{
    std::vector<std::string> parts;
    EXPECT_EQ(VT_ARRAY | VT_VARIANT, array.vt);
    if (array.vt != (VT_ARRAY | VT_VARIANT)) return parts;
    LONG low = 1, high = 0;
    SafeArrayGetLBound(array.parray, 1, &low);
    SafeArrayGetUBound(array.parray, 1, &high);
    EXPECT_EQ(0, low);
    for (LONG i = low; i <= high; ++i) {
        VARIANT part;
        VariantInit(&part);
        EXPECT_EQ(S_OK, SafeArrayGetElement(array.parray, &i, &part));
        EXPECT_EQ(VT_BSTR, part.vt);
        parts.push_back(com::fromBstr(part.bstrVal));
        VariantClear(&part);
    }
    return parts;
}

}  // namespace

TEST(StringTools, MatchersAnswerATableOfPatterns)
{
    StringToolsMta mta;
    IStringTools* tools = makeStringTools();
    ASSERT_TRUE(tools);
    struct Case {
        std::u16string pattern, text;
        std::string match, matchEx, search, searchEx;
    };
    const Case cases[] = {
        {u"\\d+", u"abc123def", "false", "false -1 0", "true", "true 3 3"},
        {u"\\d+", u"2024", "true", "true 0 4", "true", "true 0 4"},
        {u"X=(-?\\d+\\.\\d+)", u"POS X=-12.50 Y=3.00", "false", "false -1 0", "true", "true 4 8"},
        // Ordered alternatives: a search takes the first that fits, a
        // match the one that covers the whole text.
        {u"a|ab", u"ab", "true", "true 0 2", "true", "true 0 1"},
        {u"", u"", "true", "true 0 0", "true", "true 0 0"},
        {u"", u"xyz", "false", "false -1 0", "true", "true 0 0"},
        {u"abc", u"ABC", "false", "false -1 0", "false", "false -1 0"},
        // $ is the end of the text only.
        {u"OK\\r?$", u"READY\r\nOK\r", "false", "false -1 0", "true", "true 7 3"},
        // Positions count UTF-16 units.
        {u"\u00e9+", u"caf\u00e9\u00e9!", "false", "false -1 0", "true", "true 3 2"},
        {u"[a-z]+\\s+[0-9]{2}", u"probe  42", "true", "true 0 9", "true", "true 0 9"},
        // Patterns that do not compile.
        {u"[", u"[", "false", "false -1 0", "false", "false -1 0"},
        {u"(a", u"(a", "false", "false -1 0", "false", "false -1 0"},
    };
    for (const Case& c : cases) {
        const std::string name = com::toUtf8(c.pattern) + " in " + com::toUtf8(c.text);
        EXPECT_EQ(c.match, matched(tools, 0, c.pattern, c.text)) << name;
        EXPECT_EQ(c.matchEx, matched(tools, 1, c.pattern, c.text)) << name;
        EXPECT_EQ(c.search, matched(tools, 2, c.pattern, c.text)) << name;
        EXPECT_EQ(c.searchEx, matched(tools, 3, c.pattern, c.text)) << name;
    }

    // Null texts are empty; null out values are skipped.
    VARIANT_BOOL yes = VARIANT_FALSE;
    EXPECT_EQ(S_OK, tools->MatchEx(nullptr, nullptr, nullptr, nullptr, &yes));
    EXPECT_EQ(VARIANT_TRUE, yes);
    EXPECT_EQ(E_POINTER, tools->Search(nullptr, nullptr, nullptr));

    // CheckPattern: the compiler's message, or none.
    for (const auto& [pattern, compiles] : {std::pair<const char*, bool>{"a{2,3}(b|c)*", true},
                                            {"(a", false}, {"[z-a]", false}, {"a{3,2}", false}}) {
        BSTR p = com::toBstr(pattern);
        VARIANT message;
        VariantInit(&message);
        VARIANT_BOOL ok = 7;
        EXPECT_EQ(S_OK, tools->CheckPattern(p, &message, &ok));
        EXPECT_EQ(compiles ? VARIANT_TRUE : VARIANT_FALSE, ok) << pattern;
        ASSERT_EQ(VT_BSTR, message.vt) << pattern;
        EXPECT_EQ(compiles, com::fromBstr(message.bstrVal).empty()) << pattern;
        VariantClear(&message);
        SysFreeString(p);
    }
    tools->Release();
}

TEST(StringTools, SplitStringGivesThePartsBetweenSeparatorsAndTheirCount)
{
    StringToolsMta mta;
    IStringTools* tools = makeStringTools();
    ASSERT_TRUE(tools);
    struct Case {
        const char* text;
        const char* separator;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"a,b,,c", ",", {"a", "b", "", "c"}},
        {"x::y::", "::", {"x", "y", ""}},
        {",", ",", {"", ""}},
        {"no separator", ";", {"no separator"}},
        {"a.b", ".", {"a", "b"}},  // literal, not a pattern
        {"abc", "", {"abc"}},
        {"", ",", {}},
    };
    for (const Case& c : cases) {
        BSTR text = com::toBstr(c.text), separator = com::toBstr(c.separator);
        VARIANT array;
        VariantInit(&array);
        int count = -1;
        EXPECT_EQ(S_OK, tools->SplitString(text, separator, &array, &count));
        EXPECT_EQ(static_cast<int>(c.parts.size()), count) << c.text;
        EXPECT_EQ(c.parts, partsOf(array)) << c.text;
        VariantClear(&array);
        SysFreeString(text);
        SysFreeString(separator);
    }

    // Through automation, as a script calls it: the out arguments by
    // reference.
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(S_OK, tools->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)));
    EXPECT_EQ(1, testsupport::dispIdOf(dispatch, "SplitString"));
    VARIANT target;
    VariantInit(&target);
    VARIANT args[3];
    args[2].vt = VT_BSTR;
    args[2].bstrVal = com::toBstr("10;20");
    args[1].vt = VT_BSTR;
    args[1].bstrVal = com::toBstr(";");
    args[0].vt = VT_BYREF | VT_VARIANT;
    args[0].pvarVal = &target;
    DISPPARAMS params{args, nullptr, 3, 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(S_OK, dispatch->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr));
    EXPECT_EQ(2, result.vt == VT_INT ? result.intVal : result.lVal);
    EXPECT_EQ((std::vector<std::string>{"10", "20"}), partsOf(target));
    VariantClear(&target);
    VariantClear(&args[2]);
    VariantClear(&args[1]);
    dispatch->Release();
    tools->Release();
}
