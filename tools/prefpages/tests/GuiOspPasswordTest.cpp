// The access lock: levels found by code, the shortest password, the encoding.
#include <gtest/gtest.h>

#include <array>

#include "tools/prefpages/GuiOspPassword.h"

namespace {

// Stored codes per level, as the operator's program takes them from its
// user settings.
class CodedLock : public GuiOspPassword {
public:
    explicit CodedLock(std::array<std::string, 5> codes) : _codes(std::move(codes)) {}
    std::string getUserLevel(int level) const override { return _codes.at(static_cast<std::size_t>(level)); }

private:
    std::array<std::string, 5> _codes;
};

TEST(GuiOspPassword, LevelsAreFoundByCodeTheLowerOfEqualCodesWinning)
{
    CodedLock lock({"", "code-one", "code-two", "code-two", "code-four"});
    struct Case {
        std::string password;
        OmbrelUserLevel level;
    };
    const Case cases[] = {
        {"code-one", USER_LEVEL_1},
        {"code-two", USER_LEVEL_2},  // levels 2 and 3 share it
        {"code-four", USER_LEVEL_4},
        {"code-fou", USER_LEVEL_0},  // no code matches
        {"", USER_LEVEL_0},
    };
    for (const Case& c : cases) {
        lock.setUserPasswd(c.password);
        EXPECT_EQ(lock.getPasswdUserLevel(), c.level) << c.password;
        EXPECT_EQ(lock.getUserPasswd(), c.password);
    }
}

TEST(GuiOspPassword, APasswordOfFiveCharactersIsLevelZeroWhateverItMatches)
{
    CodedLock lock({"", "", "", "", "12345"});
    lock.setUserPasswd("12345");
    EXPECT_EQ(lock.getPasswdUserLevel(), USER_LEVEL_0);
    CodedLock six({"", "", "", "", "123456"});
    six.setUserPasswd("123456");
    EXPECT_EQ(six.getPasswdUserLevel(), USER_LEVEL_4);
    // The base has no codes: every password is level 0.
    GuiOspPassword base;
    base.setUserPasswd("123456");
    EXPECT_EQ(base.getPasswdUserLevel(), USER_LEVEL_0);
}

TEST(GuiOspPassword, CodeStringShiftsEachCharacterByItsPositionModuloTen)
{
    const GuiOspPassword lock;
    EXPECT_EQ(lock.codeString(""), "");
    // Shifts 3 7 1 9 4 6 2 8 5 11, then 3 again at position 10.
    EXPECT_EQ(lock.codeString("abcdefghijk"), "didmilipnun");
    // Sums wrap modulo 256; 0xFD + 3 is a NUL inside the result.
    EXPECT_EQ(lock.codeString("\xFD\xFF"), std::string("\x00\x06", 2));
    EXPECT_EQ(lock.codeString("abcdefghijk").size(), 11u);
}

TEST(GuiOspPassword, ForcingALevelTakesItsCodeUnlessTheCodeIsTooShort)
{
    CodedLock lock({"", "shrt", "level-two", "", ""});
    lock.forceUserLevel(2);
    EXPECT_EQ(lock.getPasswdUserLevel(), USER_LEVEL_2);
    EXPECT_EQ(lock.getUserPasswd(), "level-two");
    lock.forceUserLevel(1);
    EXPECT_EQ(lock.getPasswdUserLevel(), USER_LEVEL_0);
    // A copy carries the password.
    lock.forceUserLevel(2);
    CodedLock copy(lock);
    EXPECT_EQ(copy.getPasswdUserLevel(), USER_LEVEL_2);
}

}  // namespace
