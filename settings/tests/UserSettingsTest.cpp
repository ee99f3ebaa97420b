/*
 * Checks UserSettings through its public calls: codes for levels 0 to 4, a beep flag, and three
 * ways out and back in (archives, the text form and plain copies). The archive tests send an
 * object through saved() and loaded() and compare what comes back, or take the XML apart to see
 * how codes are stored. The fixture resets the default access code, which is shared by all
 * objects, around each test.
 */
#include "settings/UserSettings.h"

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <memory>

#include "settings/tests/TestSupport.h"

using namespace prefstoretest;

namespace {

// The default code is static state, so a test that sets it would otherwise change the objects
// built in later tests.
struct UserSettingsTest : ::testing::Test {
    void SetUp() override { UserSettings::setDefaultAccessCode(""); }
    void TearDown() override { UserSettings::setDefaultAccessCode(""); }
};

// The "sc" values of each level, from an XML archive.
std::vector<std::vector<std::string>> scrambled(const std::string& xml)
{
    std::vector<std::vector<std::string>> levels;
    for (const std::string& name : itemsOneTabDeep(xml)) {
        // An "nbC" item opens a level and the "sc" items after it belong to that level, so an "sc"
        // before the first "nbC" would call back() on an empty vector.
        if (name == "nbC") levels.emplace_back();
        if (name == "sc") levels.back().push_back("");
    }
    const std::vector<std::string> values = elementTexts(xml, "sc");
    std::size_t next = 0;
    // The texts come as one flat list in the same order as the items; at() throws if there are
    // fewer texts than items.
    for (auto& level : levels)
        for (auto& value : level) value = values.at(next++);
    return levels;
}

}  // namespace

TEST_F(UserSettingsTest, DefaultCodeComesFromTheDeployment)
{
    EXPECT_EQ(UserSettings().getUserLevel(1), "");
    UserSettings::setDefaultAccessCode("Kq9#xZ");
    // Built after the default was set: levels 1 to 4 take it, level 0 stays empty.
    const UserSettings s;
    EXPECT_EQ(s.getUserLevel(0), "");
    for (int level = 1; level <= 4; ++level) EXPECT_EQ(s.getUserLevel(level), "Kq9#xZ");
    EXPECT_TRUE(s.isBeepOn());
}

TEST_F(UserSettingsTest, LevelsOutsideZeroToFourAreRefused)
{
    UserSettings s;
    s.setUserLevel(4, "four");
    EXPECT_EQ(s.getUserLevel(4), "four");
    EXPECT_EQ(errorMessage([&] { s.getUserLevel(-1); }), "level is out of bounds-1");
    EXPECT_EQ(errorMessage([&] { s.getUserLevel(5); }), "level is out of bounds5");
    EXPECT_EQ(errorMessage([&] { s.setUserLevel(5, "x"); }), "level is out of bounds5");
    // An object with the same single change compares equal, so the refused call with level 5 left
    // nothing behind.
    EXPECT_FALSE(s != [] {
        UserSettings u;
        u.setUserLevel(4, "four");
        return u;
    }());
}

TEST_F(UserSettingsTest, ArchivesCarryEveryCode)
{
    UserSettings s;
    s.setBeepOn(false);
    s.setUserLevel(0, "abc");
    s.setUserLevel(1, "");
    s.setUserLevel(2, "a b;c");
    s.setUserLevel(3, "123456");
    // Forty bytes, among them a control character and two above 0x7f, which a text or XML archive
    // must also carry unchanged.
    s.setUserLevel(4, std::string("\x01\x7f\x80\xff", 4) + std::string(36, 'z'));
    for (ArchiveType type : {TEXT_ARCHIVE, BINARY_ARCHIVE, XML_ARCHIVE}) {
        std::unique_ptr<Settings> back(loaded(type, saved(type, &s)));
        ASSERT_NE(back, nullptr);
        const auto& u = dynamic_cast<const UserSettings&>(*back);
        for (int level = 0; level <= 4; ++level)
            EXPECT_EQ(u.getUserLevel(level), s.getUserLevel(level)) << level;
        EXPECT_FALSE(u.isBeepOn());
    }
}

TEST_F(UserSettingsTest, CodesAreScrambledByTheirOwnContentAndLength)
{
    UserSettings s;
    s.setUserLevel(1, "secret");
    s.setUserLevel(3, "secret");
    s.setUserLevel(4, "aaaa");
    const auto levels = scrambled(saved(XML_ARCHIVE, &s));
    ASSERT_EQ(levels.size(), 5u);
    EXPECT_TRUE(levels[0].empty());
    // Equal codes at levels 1 and 3 give equal values, so the level number plays no part in the
    // scrambling.
    EXPECT_EQ(levels[1], levels[3]);
    ASSERT_EQ(levels[1].size(), 6u);
    ASSERT_EQ(levels[4].size(), 4u);
    // Neither the characters themselves nor a constant shift of them.
    EXPECT_NE(levels[1][0], std::to_string('s'));
    // Four equal characters must not give equal neighbours, which a constant shift would.
    EXPECT_NE(levels[4][0], levels[4][1]);
}

TEST_F(UserSettingsTest, NegativeCountReadsAsNoCode)
{
    UserSettings s;
    s.setUserLevel(2, "xy");
    std::string xml = saved(XML_ARCHIVE, &s);
    // Level 2 becomes a negative count without its two "sc" items.
    const auto count = xml.find("<nbC>2</nbC>");
    ASSERT_NE(count, std::string::npos);
    // The inner find stops at the first closing tag and the outer one at the second; 5 is the
    // length of "</sc>", so end lies just past level 2's last item.
    const auto end = xml.find("</sc>", xml.find("</sc>", count) + 1) + 5;
    xml.replace(count, end - count, "<nbC>-3</nbC>");
    std::unique_ptr<Settings> back(loaded(XML_ARCHIVE, xml));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(dynamic_cast<const UserSettings&>(*back).getUserLevel(2), "");
}

TEST_F(UserSettingsTest, TextForm)
{
    UserSettings s;
    s.setUserLevel(1, "one two");
    s.setUserLevel(4, "x");
    // In this text a code ends with 'a' and an empty one shows as a space, so "one two" becomes "
    // one twoa" and an empty level "  a".
    EXPECT_EQ(s.toString(), "1  a one twoa  a  a xa");
    UserSettings back;
    back.fromString(s.toString());
    EXPECT_FALSE(back != s);

    // The first 'a' inside "banana" already ends the code, so the rest no longer fits the form.
    s.setUserLevel(2, "banana");  // written, not readable
    UserSettings other;
    other.fromString(s.toString());
    EXPECT_EQ(other.getUserLevel(2), "");
}

TEST_F(UserSettingsTest, RefusedTextIsLoggedWithoutItsCodesAndChangesNoCode)
{
    UserSettings s;
    s.setUserLevel(3, "kept");
    LogCapture log;
    // Levels 0 and 1 can be read and level 2 is missing; level 0 still stays empty, so codes are
    // taken over only once the whole text has been accepted.
    s.fromString("0 hunter2a letmeina");
    EXPECT_FALSE(s.isBeepOn());  // the beep number was read
    EXPECT_EQ(s.getUserLevel(0), "");
    EXPECT_EQ(s.getUserLevel(3), "kept");
    EXPECT_EQ(
        log.messages(log4cplus::ERROR_LOG_LEVEL),
        std::vector<std::string>{"Input string for UserSettings not recognized (code of level 2)"});
    EXPECT_FALSE(log.contains("hunter2"));
    EXPECT_FALSE(log.contains("letmein"));

    // Five empty codes would clear level 3 if they were applied before the trailing text is
    // noticed.
    s.fromString("1  a  a  a  a  a extra");
    EXPECT_TRUE(log.contains("(text after the last code)"));
    EXPECT_EQ(s.getUserLevel(3), "kept");
}
