#include "comm/oadi/StPacket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include "testing/OadiTestSupport.h"

using oadi::StPacket;
using testsupport::PacketValue;
using testsupport::valueOf;

namespace {

// A German-like locale: decimal comma, grouping of three with ".".
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

std::vector<std::string> numberForms()
{
    StPacket p(1);
    p.addArg(1.5, 5);
    p.addArg(-0.25, 3);
    p.addArg(2.6, 0);
    p.addArg(1500.0, -1);
    p.addArg(-0.000125, -1);
    p.addArg(0.0, 2);
    p.addArg(4000000000ul);
    p.addArg(-42);
    p.addArg(1234567);
    p.addArg(true);
    p.addArg(false);
    p.addArg(std::numeric_limits<double>::quiet_NaN(), 3);
    p.addArg(-std::numeric_limits<double>::quiet_NaN(), -1);
    p.addArg(std::numeric_limits<double>::infinity(), 2);
    p.addArg(-std::numeric_limits<double>::infinity(), -1);
    p.addArg(1e300, -1);
    return valueOf(p).args;
}

const std::vector<std::string> kNumberForms = {
    "1.50000",    "-0.250", "3",       "1.500000e+003", "-1.250000e-004", "0.00",
    "4000000000", "-42",    "1234567", "true",          "false",          "nan",
    "nan",        "inf",    "-inf",    "1.000000e+300"};

}  // namespace

TEST(StPacket, NumberFormsInEveryGlobalLocale)
{
    EXPECT_EQ(numberForms(), kNumberForms);
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    const auto underComma = numberForms();
    std::locale::global(previous);
    EXPECT_EQ(underComma, kNumberForms);
}

// Fixed decimals round the exact binary value to nearest, ties to even;
// a negative value that rounds to zero keeps its sign; values too long for
// a short buffer are written in full.
TEST(StPacket, FixedDecimalsRounding)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {0.125, 2, "0.12"},          {0.375, 2, "0.38"},       {2.5, 0, "2"},
        {3.5, 0, "4"},               {-2.5, 0, "-2"},          {1.000005, 5, "1.00001"},
        {0.000005, 5, "0.00001"},    {-0.000004, 5, "-0.00000"}, {-0.0, 2, "-0.00"},
        {5e-324, 5, "0.00000"},      {-123456789.987654321, 5, "-123456789.98765"},
        {0.1, 10, "0.1000000000"},   {4503599627370497.0, 1, "4503599627370497.0"},
        {-0.57735, 5, "-0.57735"},   {1234.5678904, 6, "1234.567890"},
    };
    for (const auto& c : cases) {
        StPacket p(1);
        p.addArg(c.value, c.decimals);
        EXPECT_EQ(p.getListArgs()->front(), c.text) << c.value << " to " << c.decimals;
    }
    for (const auto& [value, decimals] :
         {std::pair{1e300, 5}, std::pair{-std::numeric_limits<double>::max(), 120},
          std::pair{1e-300, 320}}) {
        char expected[1024];
        std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
        StPacket p(1);
        p.addArg(value, decimals);
        EXPECT_EQ(p.getListArgs()->front(), expected) << value << " to " << decimals;
    }
}

// The fixed form is the same as printf's over the values a measurement
// sends and past them: every magnitude, ties at every step of 2^-k, the
// largest values before the long form, subnormals.
TEST(StPacket, FixedDecimalsAsPrintfWrites)
{
    std::mt19937_64 random(174);
    std::vector<double> values = {0.0, -0.0, 1e18, 999999999999999.9, 9.2e9, -9.3e9,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::min(), 0.5, 1.5, 0.015625};
    for (int i = 0; i < 20000; ++i) {
        // A random mantissa at a random scale between 1e-12 and 1e17.
        const double unit = std::ldexp(static_cast<double>(random() >> 11), -53);
        const double scale = std::pow(10.0, static_cast<int>(random() % 30) - 12);
        values.push_back((random() & 1 ? -unit : unit) * scale);
        // A tie: an odd multiple of 2^-k.
        const int k = 1 + static_cast<int>(random() % 40);
        values.push_back(std::ldexp(static_cast<double>((random() % 100000) * 2 + 1), -k));
    }
    int differing = 0;
    for (const double value : values) {
        for (int decimals = 0; decimals <= 10; ++decimals) {
            char expected[512];
            std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
            StPacket p(1);
            p.addArg(value, decimals);
            if (p.getListArgs()->front() != expected && ++differing <= 10)
                ADD_FAILURE() << p.getListArgs()->front() << " for " << expected;
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST(StPacket, TextArgumentsKeepEveryByte)
{
    StPacket p(3);
    p.addArg("literal");  // text, not a boolean
    p.addArg(std::string("a,b>\r\n", 6));
    p.addArg(std::string("\0x", 2));
    p.addArg("");
    EXPECT_EQ(valueOf(p), (PacketValue{3, {"literal", "a,b>\r\n", std::string("\0x", 2), ""}}));
    EXPECT_EQ(StPacket().getMsgId(), 0);
    EXPECT_TRUE(StPacket().getListArgs()->empty());
}

TEST(StPacket, CopyOwnsItsArgumentsAndAssignmentMoves)
{
    auto* source = new StPacket(7);
    source->addArg("x");
    const StPacket copy(*source);
    delete source;
    EXPECT_EQ(valueOf(copy), (PacketValue{7, {"x"}}));

    StPacket from(copy);
    StPacket to(9);
    to.addArg("old");
    to = from;
    EXPECT_EQ(valueOf(to), (PacketValue{7, {"x"}}));
    EXPECT_TRUE(from.getListArgs()->empty());

    std::list<std::string> out{"stale"};
    to.getListArgs(out);
    EXPECT_EQ(out, std::list<std::string>{"x"});
    to.getListArgs(*to.getListArgs());
    EXPECT_EQ(to.getListArgs()->size(), 1u);
}

// A restarted packet is a new message: none of the kept arguments' text
// shows, more arguments than it kept follow in order, and a copy sees only
// the new ones.
TEST(StPacket, RestartStartsANewMessageOverKeptArguments)
{
    StPacket p(1);
    p.addArg(std::string(40, 'x'));
    p.addArg("a");
    p.addArg(2.5, 3);
    p.restart(5);
    EXPECT_EQ(valueOf(p), (PacketValue{5, {}}));
    p.addArg(true);
    p.addArg(-0.25, 3);
    p.addArg(1500.0, -1);
    p.addArg(std::numeric_limits<double>::infinity(), 2);
    p.addArg(7);
    const PacketValue expected{5, {"true", "-0.250", "1.500000e+003", "inf", "7"}};
    EXPECT_EQ(valueOf(p), expected);
    EXPECT_EQ(valueOf(StPacket(p)), expected);
    p.restart(6);
    p.addArg(std::string("\0y", 2));
    EXPECT_EQ(valueOf(p), (PacketValue{6, {std::string("\0y", 2)}}));
}
