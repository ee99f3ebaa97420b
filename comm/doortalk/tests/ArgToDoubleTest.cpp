#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "comm/doortalk/ArgReader.h"
#include "comm/oadi/StPacket.h"

namespace {

// The same double, bit for bit (any NaN matches any NaN).
bool sameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    std::uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

}  // namespace

// The fast reading answers what strtod answers: for the texts the writers
// make and for those it leaves to strtod.
TEST(ArgToDouble, AnswersWhatStrtodAnswers)
{
    const char* const texts[] = {"0", "-0", "-0.00000", "12.5", "-250.49950", "1500.25000",
                                 "0.57735", "1.500000e+003", "-2.5e-300", "4.9e-324", "1e-400",
                                 "1e400", "-1e400", "179769313486231570814527423731704356798070e268",
                                 "  12.5", "+3", "0x1p4", "inf", "-nan", "12abc", "1.2.3", "", "-",
                                 ".5", "5.", "1e", "1e+", "00012.000", "123456789012345678901234567890",
                                 "999999999999999", "9999999999999999", "0.000000000000001",
                                 "-123456789.012345", "1.", "1.-5", "12.5x", "1.2x345",
                                 "0.5773/", "0.:7735", "3.1234 ", "-7.12345e", "1.12345678",
                                 "1234567.12345678", "12345678.1234567", "1.123456789",
                                 "-9999999.99999999", "0.0000", "7.5 12"};
    for (const char* t : texts)
        EXPECT_TRUE(sameDouble(oisa::argToDouble(t), oisa::argToDoubleByStrtod(t))) << "[" << t << "]";

    // Doubles of every magnitude as the packets write them.
    std::mt19937_64 random(174);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        for (const int decimals : {-1, 0, 5, 17}) {
            oadi::StPacket packet(1);
            packet.addArg(value, decimals);
            const std::string& text = packet.getListArgs()->back();
            ASSERT_TRUE(sameDouble(oisa::argToDouble(text), oisa::argToDoubleByStrtod(text)))
                << text;
        }
    }
    // Coordinates and directions as the measured points carry them: up to
    // 15 digits, and the longer texts next to them.
    std::uniform_real_distribution<double> coordinate(-20000.0, 20000.0);
    for (int i = 0; i < 20000; ++i) {
        const double value = i % 2 ? coordinate(random) : coordinate(random) * 1e-4;
        for (const int decimals : {1, 4, 5, 6, 7, 8, 9, 10, 11}) {
            oadi::StPacket packet(1);
            packet.addArg(value, decimals);
            const std::string& text = packet.getListArgs()->back();
            ASSERT_TRUE(sameDouble(oisa::argToDouble(text), oisa::argToDoubleByStrtod(text)))
                << text;
        }
    }
}

// Integers as atoi reads them, past int's range cut to its 32 bits.
TEST(ArgToInt, AnswersWhatStrtolAnswers)
{
    const char* const texts[] = {"0", "-0", "2", "-7", "2147483647", "2147483648", "-2147483649",
                                 "4294967301", "999999999999999999", "-999999999999999999",
                                 "9999999999999999999", "99999999999999999999", "  7", "+7", "-",
                                 "", "12abc", "1.5", "-x", "0012"};
    for (const char* t : texts) {
        const int expected = static_cast<int>(static_cast<unsigned long>(std::strtol(t, nullptr, 10)));
        EXPECT_EQ(oisa::argToInt(t), expected) << "[" << t << "]";
    }
}
