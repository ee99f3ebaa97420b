/*
 * Pins how korvo::format fills a literal from an argument list, and how formatText puts one value
 * into a text and leaves the rest, even %%, untouched.
 */
#include <gtest/gtest.h>

#include "ui/app/TextFormat.h"

namespace {

TEST(TextFormat, LiteralsTakeTheirArgumentsInOrder)
{
    using korvo::format;
    EXPECT_EQ(format("%s: %s\r\n%s: %.2f", {"Tip", "T1", "Diameter", 3}), "Tip: T1\r\nDiameter: 3.00");
    EXPECT_EQ(format("%d of %d (%.3f) 100%%", {2, 5, 0.12345}), "2 of 5 (0.123) 100%");
    // Missing arguments and unknown conversions stay as written.
    EXPECT_EQ(format("%s and %s", {"one"}), "one and %s");
    EXPECT_EQ(format("%n%x%", {"a"}), "%n%x%");
    // The argument's own type wins: text given to %d is written as text.
    EXPECT_EQ(format("%d", {"text"}), "text");
}

TEST(TextFormat, ALanguageTextTakesOnlyItsFirstPlaceholder)
{
    using korvo::formatText;
    EXPECT_EQ(formatText("Tip %s is active", "T1"), "Tip T1 is active");
    // %n is passed over, so x lands in the first %s.
    EXPECT_EQ(formatText("%n%s%s", "x"), "%nx%s");
    EXPECT_EQ(formatText("%d%% done %s", 40), "40%% done %s");
    EXPECT_EQ(formatText("no placeholder %", 1), "no placeholder %");
}

}  // namespace
