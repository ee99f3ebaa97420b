#include "clients/setupassist/CommandTail.h"

#include <gtest/gtest.h>

using namespace setupassist;

namespace {

TEST(CommandTail, PartsAreQuotedOrRunToTheNextBlank)
{
    struct Case {
        const char* tail;
        const char* pattern;
        const char* source32;
        const char* source64;
    };
    const Case cases[] = {
        {"", "", "", ""},
        {"  \t ", "", "", ""},
        {"Suite", "Suite", "", ""},
        {"Suite /a/p.dll", "Suite", "/a/p.dll", ""},
        {"  Suite   /a/p.dll   /b/p.dll", "Suite", "/a/p.dll", "/b/p.dll"},
        // The 64-bit source unquoted is the whole rest.
        {"Suite /a/p.dll /b c/p.dll", "Suite", "/a/p.dll", "/b c/p.dll"},
        {"\"Suite A\" \"/x y/p.dll\" \"/z w/p.dll\"", "Suite A", "/x y/p.dll", "/z w/p.dll"},
        {"\"Suite A\"/a/p.dll /b/p.dll", "Suite A", "/a/p.dll", "/b/p.dll"},
        {"\"\" /a/p.dll", "", "/a/p.dll", ""},
        // A quote left open takes the rest of the text.
        {"\"Suite A /a/p.dll", "Suite A /a/p.dll", "", ""},
        {"Suite \"/x y/p.dll", "Suite", "/x y/p.dll", ""},
        {"Suite /a/p.dll \"/z w", "Suite", "/a/p.dll", "/z w"},
        // An unquoted part keeps the quotes inside it.
        {"Su\"ite /a/p.dll", "Su\"ite", "/a/p.dll", ""},
    };
    for (const Case& c : cases) {
        const CommandTail t = parseCommandTail(c.tail);
        EXPECT_EQ(c.pattern, t.pattern) << c.tail;
        EXPECT_EQ(c.source32, t.source32) << c.tail;
        EXPECT_EQ(c.source64, t.source64) << c.tail;
    }
}

TEST(CommandTail, ArgumentsJoinAsTheTailOfOneCommandLine)
{
    const char* args[] = {"Suite A", "/a/p.dll", "", "/b\tc"};
    EXPECT_EQ("\"Suite A\" /a/p.dll \"\" \"/b\tc\"", joinArguments(4, args));
    EXPECT_EQ("", joinArguments(0, args));
    const char* three[] = {"Suite A", "/x y/p.dll", "/z/p.dll"};
    const CommandTail t = parseCommandTail(joinArguments(3, three));
    EXPECT_EQ("Suite A", t.pattern);
    EXPECT_EQ("/x y/p.dll", t.source32);
    EXPECT_EQ("/z/p.dll", t.source64);
}

}  // namespace
