/*
 * Checks the writer against a temporary file, which is no terminal, and the colour sequences
 * directly as strings. The expected file content therefore holds the bare text, without escape
 * codes.
 */
#include "platform/mishap/Console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string contentOf(std::FILE* f)
{
    std::rewind(f);
    std::string text;
    // The int keeps EOF apart from a byte 0xFF, which a char could confuse with it.
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) text.push_back(static_cast<char>(c));
    return text;
}

TEST(ConsoleTest, WritesTheGivenLengthOrTheWholeText)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(nullptr, f);
    // Three of six bytes are written; the next call passes 0 and so takes its whole text.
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

TEST(ConsoleTest, AttributesBecomeTerminalColoursWithTheirBackground)
{
    const struct {
        unsigned short attributes;
        const char* colour;
    } cases[] = {
        {0x0B, "\033[1;36m"}, {0x0A, "\033[1;32m"}, {0x07, "\033[0;37m"}, {0x0E, "\033[1;33m"},
        {0x0C, "\033[1;31m"}, {0xC0, "\033[0;30;101m"}, {0x70, "\033[0;30;47m"},
    };
    // For 0x70 the foreground is 0 and the background 7, hence 30 and 47.
    for (const auto& c : cases) EXPECT_EQ(c.colour, consoleColour(c.attributes)) << c.attributes;
    EXPECT_STREQ("\033[0m", consoleColourReset());
}
