/*
 * Compares the conversion with an independent decoder for every byte from 0x80 to 0xFF, then with
 * fixed pairs of texts, and last through the log layouts. The pairs cover text that must stay as
 * it is, lone Windows-1252 bytes and malformed sequences.
 */
#include "platform/mishap/Utf8Text.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <log4cplus/loglevel.h>
#include <log4cplus/spi/loggingevent.h>

#include <sstream>
#include <string>

namespace {

// glibc's own Windows-1252 decoder, as the oracle of one byte.
std::string iconvCp1252(unsigned char byte)
{
    iconv_t cd = iconv_open("UTF-8", "CP1252");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    // iconv advances the pointers and lowers the counts, so outp ends just behind the bytes
    // written.
    std::size_t inLeft = 1, outLeft = sizeof out;
    const std::size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // The conversion fails for a byte the code page leaves unassigned, and the replacement
    // character is the expected result.
    if (done == static_cast<std::size_t>(-1)) return "\xEF\xBF\xBD";  // unassigned: U+FFFD
    return std::string(out, outp);
}

TEST(Utf8TextTest, EveryHighByteAloneIsItsWindows1252Character)
{
    // An int counter is needed: an unsigned char could never exceed 0xFF and the loop would not
    // end.
    for (int b = 0x80; b <= 0xFF; ++b) {
        const std::string byte(1, static_cast<char>(b));
        // The letter z is no continuation byte, so a lead byte such as 0xC3 cannot form a sequence
        // and must be converted alone.
        EXPECT_EQ(mishap::printableUtf8("a" + byte + "z"),
                  "a" + iconvCp1252(static_cast<unsigned char>(b)) + "z")
            << std::hex << b;
    }
}

TEST(Utf8TextTest, KeepsUtf8AndConvertsWhatIsNot)
{
    const struct {
        const char* text;
        const char* printed;
    } cases[] = {
        {"plain ASCII\n", "plain ASCII\n"},
        {"Param\xC3\xA8tres \xE2\x80\x94 \xF0\x9F\x98\x80",
         "Param\xC3\xA8tres \xE2\x80\x94 \xF0\x9F\x98\x80"},
        // The socket error table's dash, and accents of the language texts.
        {"foreign host\x97that is", "foreign host\xE2\x80\x94that is"},
        {"Param\xE8tres", "Param\xC3\xA8tres"},
        // Broken sequences: each byte on its own.
        {"\xC3", "\xC3\x83"},
        {"\xE2\x80", "\xC3\xA2\xE2\x82\xAC"},
        {"\xC3\xA8\xE8", "\xC3\xA8\xC3\xA8"},
        // Overlong forms and surrogates are no UTF-8.
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
    };
    // In the pair E2 80 the sequence lacks its third byte, so E2 becomes U+00E2 and 80 becomes
    // U+20AC.
    for (const auto& c : cases) EXPECT_EQ(mishap::printableUtf8(c.text), c.printed) << c.text;
}

TEST(Utf8TextTest, LayoutPrintsTheFormattedLineAsUtf8)
{
    const log4cplus::spi::InternalLoggingEvent event("Test", log4cplus::ERROR_LOG_LEVEL,
                                                     "client FD_CONNECT : host\x97that is",
                                                     __FILE__, __LINE__);
    std::ostringstream simple, pattern;
    // The temporary layout lives until the end of the statement, long enough for the call.
    mishap::utf8Layout()->formatAndAppend(simple, event);
    mishap::utf8Layout("%p [%c] %m%n")->formatAndAppend(pattern, event);
    EXPECT_EQ(simple.str(), "ERROR - client FD_CONNECT : host\xE2\x80\x94that is\n");
    EXPECT_EQ(pattern.str(), "ERROR [Test] client FD_CONNECT : host\xE2\x80\x94that is\n");
}

}  // namespace
