/*
 * Checks the stylusprefs helpers on plain values, with no dialog, registry or dongle. Sequence
 * positions count from 1, and 0 means that no element is shown. The add and delete rows work on
 * one shared sequence, each starting from what the row before left, so their order matters. The
 * other tables have independent rows. A failing row prints its input, which tells it apart from
 * its neighbours.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/stylusprefs/BuzzSequence.h"

namespace {

using stylusprefs::eraseBuzz;
using stylusprefs::insertBuzz;

// The first two values are the same in each buzz, so the duration alone identifies an element in
// the expected lists.
BuzzPrms buzz(std::uint16_t duration) { return BuzzPrms{1000, 50, duration}; }

std::vector<std::uint16_t> durations(const std::vector<BuzzPrms>& s)
{
    std::vector<std::uint16_t> d;
    for (const BuzzPrms& b : s) d.push_back(b.duration);
    return d;
}

}  // namespace

// "Add" inserts after the shown element and shows the new one; "Del" removes
// the shown element and keeps the position in the sequence.
TEST(BuzzSequence, AddAndDelAtPositions)
{
    std::vector<BuzzPrms> s;
    std::size_t position = 0;
    EXPECT_FALSE(eraseBuzz(s, position)) << "Del on an empty sequence";
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(position, 0u);
    // Position 0 is valid here: the new buzz becomes element 1, which is the position returned.
    EXPECT_EQ(insertBuzz(s, 0, buzz(10)), 1u) << "Add on an empty sequence";

    // `at` is the position shown before the call, `shown` the one returned, and `after` the
    // durations then in the sequence, which starts as {10}.
    struct Add {
        std::size_t at;
        std::uint16_t duration;
        std::size_t shown;
        std::vector<std::uint16_t> after;
    };
    // The second row adds 15 after element 1 of {10, 20}, so it lands between them and is shown as
    // 2. Position 0 in the last row puts 5 in front of the first.
    for (const Add& a : std::vector<Add>{{1, 20, 2, {10, 20}},
                                         {1, 15, 2, {10, 15, 20}},
                                         {9, 30, 4, {10, 15, 20, 30}},  // past the end: after the last
                                         {0, 5, 1, {5, 10, 15, 20, 30}}}) {
        EXPECT_EQ(insertBuzz(s, a.at, buzz(a.duration)), a.shown) << a.at;
        EXPECT_EQ(durations(s), a.after) << a.at;
    }

    // `shown` is the position after the call, because eraseBuzz updates its argument in place.
    struct Del {
        std::size_t at;
        bool done;
        std::size_t shown;
        std::vector<std::uint16_t> after;
    };
    // Positions 0 and 6 lie outside the five elements: nothing is erased and the position stays as
    // it was. Deleting element 4 of {5, 15, 20, 30} moves the position to 3, and deleting the only
    // element leaves 0, as for an empty sequence.
    for (const Del& d : std::vector<Del>{{0, false, 0, {5, 10, 15, 20, 30}},
                                         {6, false, 6, {5, 10, 15, 20, 30}},
                                         {2, true, 2, {5, 15, 20, 30}},
                                         {4, true, 3, {5, 15, 20}},  // the last: the new last is shown
                                         {1, true, 1, {15, 20}},
                                         {2, true, 1, {15}},
                                         {1, true, 0, {}}}) {
        position = d.at;
        EXPECT_EQ(eraseBuzz(s, position), d.done) << d.at;
        EXPECT_EQ(position, d.shown) << d.at;
        EXPECT_EQ(durations(s), d.after) << d.at;
    }
}

// Only a format with one double conversion is given the rate; any other
// text is shown as it stands, so no argument that is not there is read.
TEST(BuzzSequence, RepetitionRateUsesOnlyASingleDoubleFormat)
{
    // The rate is 1000 ms divided by the total duration: 1000 / 250 = 4.0. The next line adds up
    // three buzzes, 100 + 150 + 250 = 500, giving 2.00.
    EXPECT_EQ(stylusprefs::repetitionRateText("Rate %.1f Hz", {buzz(250)}), "Rate 4.0 Hz");
    EXPECT_EQ(stylusprefs::repetitionRateText("%.2f", {buzz(100), buzz(150), buzz(250)}), "2.00");
    EXPECT_EQ(stylusprefs::repetitionRateText("Rate %.1f Hz", {}), "");
    // A total of zero has no rate, so the text is empty, just as for an empty sequence.
    EXPECT_EQ(stylusprefs::repetitionRateText("Rate %.1f Hz", {buzz(0)}), "") << "no duration";
    struct Case {
        const char* format;
        bool single;
    };
    // "%%" prints a percent sign and takes no argument, so it may stand beside the one conversion
    // but does not count as one. "%*.1f" would also read an int for its width, "%Lf" expects a
    // long double, and "%n" writes through a pointer.
    for (const Case& c : std::vector<Case>{{"%.1f", true},
                                           {"100%% at %-8.3lf", true},
                                           {"%g Hz", true},
                                           {"%e", true},
                                           {"no number", false},
                                           {"%.1f and %.1f", false},
                                           {"%s", false},
                                           {"%d Hz", false},
                                           {"%n%.1f", false},
                                           {"%*.1f", false},
                                           {"%Lf", false},
                                           {"%.1f %", false},
                                           {"%%", false}}) {
        EXPECT_EQ(stylusprefs::isSingleDoubleFormat(c.format), c.single) << c.format;
        if (!c.single) {
            EXPECT_EQ(stylusprefs::repetitionRateText(c.format, {buzz(250)}), c.format);
        }
    }
}

TEST(ButtonEvents, TheLastButtonWithAnEventWins)
{
    struct Case {
        std::uint32_t events[3];
        int id;
    };
    // Ids run from 22 to 30, three for each button: 22 + 3 * index + (kind - 1). Button 2 with
    // kind 2 gives 22 + 3 + 1 = 26. A kind above 3 counts as no event, so {2, 0, 7} falls back to
    // button 1 and gives 23.
    for (const Case& c : std::vector<Case>{{{0, 0, 0}, -1},
                                           {{1, 0, 0}, 22},
                                           {{3, 0, 0}, 24},
                                           {{0, 2, 0}, 26},
                                           {{2, 0, 1}, 28},  // buttons 1 and 3: button 3's text
                                           {{1, 1, 3}, 30},
                                           {{0, 0, 4}, -1},  // no such kind
                                           {{2, 0, 7}, 23}}) {
        EXPECT_EQ(stylusprefs::buttonEventTextId(c.events), c.id)
            << c.events[0] << " " << c.events[1] << " " << c.events[2];
    }
}

TEST(VersionText, CutBeforeTheThirdDot)
{
    EXPECT_EQ(stylusprefs::shortProductVersion("3.12.4.1578"), "3.12.4");
    EXPECT_EQ(stylusprefs::shortProductVersion("3.12.4"), "3.12.4");
    // Dots are counted, not numbers, so the empty part between two dots does not shift the cut.
    EXPECT_EQ(stylusprefs::shortProductVersion("1..2.3"), "1..2");
    EXPECT_EQ(stylusprefs::shortProductVersion(""), "");
    // The arguments are the value, the lowest and the highest allowed; both ends belong to the
    // range.
    EXPECT_EQ(stylusprefs::clampInto(0, 1, 60), 1u);
    EXPECT_EQ(stylusprefs::clampInto(101, 0, 100), 100u);
    EXPECT_EQ(stylusprefs::clampInto(30, 1, 60), 30u);
}
