#include "platform/mishap/Console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string contentOf(std::FILE* f)
{
    std::rewind(f);
    std::string text;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) text.push_back(static_cast<char>(c));
    return text;
}

TEST(ConsoleTest, WritesTheGivenLengthOrTheWholeText)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(nullptr, f);
    writeConsole(f, "abcdef", 3, 7);
    writeConsole(f, "-xyz\n", 0, 12);
    // Not a terminal: no colour codes.
    EXPECT_EQ("abc-xyz\n", contentOf(f));
    std::fclose(f);
}

TEST(ConsoleTest, NullHandleWritesNothing)
{
    writeConsole(nullptr, "lost", 0, 7);
    EXPECT_NE(nullptr, stdOutputConsole());
}

}  // namespace
