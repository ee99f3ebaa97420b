/*
 * Checks how integers are put into translatable texts, first with made-up formats and then with
 * the shipped English and French files. A text whose conversions do not suit the values is
 * expected back unchanged with the values appended, so a bad translation still shows its numbers.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/components/bodyforge/BodyForgeLibrary.h"
#include "ui/components/bodyforge/tests/BodyForgeTexts.h"

namespace {

TEST(BodyForgeTexts, IntegerFormatsAreFilledAndOthersShownWithTheValues)
{
    const struct {
        std::string format;
        std::vector<int> values;
        std::string expected;
    } cases[] = {
        {"Too close to C%d.", {12}, "Too close to C12."},
        {"C%-4d|%+i|%05u", {7, 8, 9}, "C7   |+8|00009"},
        {"100%% of C%d", {3}, "100% of C3"},
        {"Target %s", {3}, "Target %s 3"},
        {"Target %n", {3}, "Target %n 3"},
        {"C%d and C%d", {3}, "C%d and C%d 3"},
        {"no conversion", {4}, "no conversion 4"},
        {"trailing %", {4}, "trailing % 4"},
        {"%ld", {4}, "%ld 4"},
        {"C%d, C%d", {1, 2}, "C1, C2"},
        {std::string(5000, 'x') + "%d", {5}, std::string(5000, 'x') + "5"},
    };
    for (const auto& c : cases) EXPECT_EQ(bodyforge::formatInts(c.format, c.values), c.expected) << c.format;
}

TEST(BodyForgeTexts, ShippedTextsHoldEveryIdAndPassTheFormatCheck)
{
    // Every id the library shows: 0, 2 and 4 to 34.
    for (const char* language : {"EN", "FR"}) {
        SCOPED_TRACE(language);
        bodyforgetest::useShippedTexts(language);
        for (unsigned id : {0u, 2u}) EXPECT_NE(bodyforge::text(id), TxtData::_sUndefined);
        for (unsigned id = 4; id <= 34; ++id) EXPECT_NE(bodyforge::text(id), TxtData::_sUndefined) << id;
        EXPECT_EQ(bodyforge::formatText(18, {7}).find("%"), std::string::npos);
        // A rejected format would end in a separate 7, so finding C7 proves that the number was
        // filled in at its place.
        EXPECT_NE(bodyforge::formatText(18, {7}).find("C7"), std::string::npos);
        EXPECT_NE(bodyforge::formatText(20, {4}).find("C4"), std::string::npos);
        EXPECT_NE(bodyforge::formatText(21, {1, 2}).find("C2"), std::string::npos);
        EXPECT_NE(bodyforge::formatText(22, {1, 2, 3}).find("C3"), std::string::npos);
    }
    // French text in the language's code page.
    EXPECT_EQ(bodyforge::text(19), "R\xE9" "essayer");
}

}  // namespace
