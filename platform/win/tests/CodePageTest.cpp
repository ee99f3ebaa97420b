#include "platform/win/CodePage.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cstring>
#include <string>

using win::CodePage;

namespace {

// The C library's decoding of one byte, or -1 where it has none.
long iconvDecode(const char* charset, unsigned char byte)
{
    iconv_t cd = ::iconv_open("UTF-32LE", charset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return -2;
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* inp = in;
    char* outp = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = 4;
    const size_t rc = ::iconv(cd, &inp, &inLeft, &outp, &outLeft);
    ::iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || outLeft != 0) return -1;
    return out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<long>(out[3]) << 24);
}

TEST(CodePage, TablesAgreeWithTheCLibrary)
{
    struct Case {
        CodePage page;
        const char* charset;
    };
    std::string missing;
    for (const Case& c :
         {Case{CodePage::Western1252, "CP1252"}, Case{CodePage::Cyrillic1251, "CP1251"}}) {
        // A page the C library lacks is left out; the others are still compared.
        if (iconvDecode(c.charset, 'A') == -2) {
            missing += std::string(" ") + c.charset;
            continue;
        }
        int compared = 0;
        for (int b = 0; b < 256; ++b) {
            const long expected = iconvDecode(c.charset, static_cast<unsigned char>(b));
            const std::wstring got =
                win::codePageToWide(std::string(1, static_cast<char>(b)), c.page);
            ASSERT_EQ(1u, got.size());
            if (expected < 0) {
                EXPECT_EQ(b, static_cast<long>(got[0])) << c.charset << " byte " << b;  // undefined
            } else {
                EXPECT_EQ(expected, static_cast<long>(got[0])) << c.charset << " byte " << b;
                ++compared;
            }
        }
        EXPECT_GE(compared, 251) << c.charset;
    }
    if (!missing.empty()) GTEST_SKIP() << "not available:" << missing;
}

TEST(CodePage, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (CodePage page : {CodePage::Western1252, CodePage::Cyrillic1251})
        EXPECT_EQ(all, win::wideToCodePage(win::codePageToWide(all, page), page));
}

TEST(CodePage, KnownTextsAndUnmappableCharacters)
{
    // "Привет" and the euro sign, which sits at different bytes.
    EXPECT_EQ("\xCF\xF0\xE8\xE2\xE5\xF2",
              win::wideToCodePage(L"\u041F\u0440\u0438\u0432\u0435\u0442", CodePage::Cyrillic1251));
    EXPECT_EQ("\x80", win::wideToCodePage(L"\u20AC", CodePage::Western1252));
    EXPECT_EQ("\x88", win::wideToCodePage(L"\u20AC", CodePage::Cyrillic1251));
    EXPECT_EQ(L"caf\u00E9", win::codePageToWide("caf\xE9", CodePage::Western1252));

    EXPECT_EQ("a?b", win::wideToCodePage(L"a\u041Fb", CodePage::Western1252));
    EXPECT_EQ("caf?", win::wideToCodePage(L"caf\u00E9", CodePage::Cyrillic1251));
    EXPECT_EQ("??", win::wideToCodePage(L"\u65E5\U0001F600", CodePage::Western1252));
    EXPECT_EQ("", win::wideToCodePage(L"", CodePage::Western1252));
}

}  // namespace

namespace {

TEST(CodePage, AnsiToOemKeepsAsciiAndMapsWesternLetters)
{
    struct Case {
        std::string ansi;
        std::string oem;
    };
    // Code page 850 bytes by hand: e-acute 0x82, u-umlaut 0x81, A-ring 0x8F, pound 0x9C.
    const Case cases[] = {
        {"ABC 012~", "ABC 012~"},
        {std::string("\0\x7f", 2), std::string("\0\x7f", 2)},
        {"\xe9\xfc\xc5\xa3", "\x82\x81\x8f\x9c"},
        {"a\x80z", "a?z"},  // the euro sign has no byte there
    };
    for (const Case& c : cases) EXPECT_EQ(win::ansiToOem(c.ansi), c.oem) << c.ansi;
}

}  // namespace

TEST(CodePage, UpperCaseFollowsTheUnicodeCapitals)
{
    // The C library's capitals in a Unicode locale, kept where the code page
    // can encode them.
    const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (unicode == static_cast<locale_t>(0)) GTEST_SKIP() << "no C.UTF-8 locale";
    for (CodePage page : {CodePage::Western1252, CodePage::Cyrillic1251}) {
        for (int b = 0; b < 0x100; ++b) {
            const std::string byte(1, static_cast<char>(b));
            const wchar_t ch = win::codePageToWide(byte, page)[0];
            const std::wstring capital(1, static_cast<wchar_t>(::towupper_l(ch, unicode)));
            std::string expected = win::wideToCodePage(capital, page);
            if (expected == "?" && capital != L"?") expected = byte;
            EXPECT_EQ(expected, win::upperCase(byte, page)) << int(page) << " byte " << b;
        }
    }
    ::freelocale(unicode);
    EXPECT_EQ("CAF\xC9 \xC0 L'\x8A\x9F", win::upperCase("caf\xE9 \xE0 l'\x9A\xFF"));
    EXPECT_EQ("\xB5\xDF", win::upperCase("\xB5\xDF"));  // no capital in the code page
}
