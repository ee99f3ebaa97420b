#include "platform/win/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLineToArgv, SplitsByTheRulesOfQuotesAndBackslashes)
{
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"-c 3 -p 4000", {"-c", "3", "-p", "4000"}},
        {"  -l\tFR  ", {"-l", "FR"}},
        {"-h \"F F\"", {"-h", "F F"}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"\"\"", {""}},
        {"x \"\" y", {"x", "", "y"}},
        {"C:\\data\\file", {"C:\\data\\file"}},
        {"\"C:\\dir\\\\\"", {"C:\\dir\\"}},   // 2n backslashes before a quote: n, the quote acts
        {"a\\\"b", {"a\"b"}},                // 2n+1: n and a literal quote
        {"a\\\\\\\"b", {"a\\\"b"}},
        {"\"a\"\"b\"", {"a\"b"}},            // "" inside quotes: one quote
        {"\"open to the end", {"open to the end"}},
    };
    for (const Case& c : cases) EXPECT_EQ(win::CommandLineToArgv(c.line), c.words) << c.line;
}
