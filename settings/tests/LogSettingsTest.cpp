/*
 * Checks the module table of LogSettings: the default names and levels, the refusal of an index
 * outside the current table, and the refusal of an archive whose two lists differ in length.
 */
#include "settings/LogSettings.h"

#include <gtest/gtest.h>

#include <memory>

#include "settings/tests/TestSupport.h"

using namespace prefstoretest;

TEST(LogSettings, DefaultModules)
{
    const LogSettings s;
    ASSERT_EQ(s.moduleCount(), 12u);
    EXPECT_EQ(s.moduleName(0), "Conductor");
    EXPECT_EQ(s.moduleName(11), "Camfeed");
    EXPECT_EQ(s.level(OAData::MOD_CONDUCTOR), OAData::LOG_INFO);
    for (int i = 1; i < 12; ++i)
        EXPECT_EQ(s.level(static_cast<OAData::LogModules>(i)), OAData::LOG_WARNING);
}

TEST(LogSettings, IndexesBeyondTheModulesAreRefused)
{
    LogSettings s;
    // The text replaces the twelve default modules with a single one, so index 1 is now out of
    // range as well.
    s.fromString("A;2;");
    const auto twelve = static_cast<OAData::LogModules>(12);
    EXPECT_EQ(errorMessage([&] { LogSettings().moduleName(12); }), "Invalid module Settings Id 12");
    EXPECT_EQ(errorMessage([&] { s.level(OAData::MOD_SIGHTKIT); }), "Invalid module Settings Id 1");
    EXPECT_EQ(errorMessage([&] { s.setLevel(twelve, OAData::LOG_DEBUG); }),
              "Invalid module Settings Id 12");
    EXPECT_NE(errorMessage([&] { s.level(static_cast<OAData::LogModules>(-1)); }), "");
    // The refused setLevel must leave the table as it was, neither grown nor changed.
    EXPECT_EQ(s.toString(), "A;2;");
    s.setLevel(OAData::MOD_CONDUCTOR, OAData::LOG_TRACE);
    EXPECT_EQ(s.toString(), "A;6;");
}

TEST(LogSettings, ArchiveWithSequencesOfDifferentLengthsIsRefused)
{
    const LogSettings s;
    std::string xml = saved(XML_ARCHIVE, &s);
    const std::string count = "<_vLevels>\n\t\t<count>12</count>";
    ASSERT_NE(xml.find(count), std::string::npos);
    xml.replace(xml.find(count), count.size(), "<_vLevels>\n\t\t<count>11</count>");
    const std::string last = "\t\t<item>3</item>\n\t</_vLevels>";
    // Taking out one item along with the lowered count keeps the level list readable by itself: 11
    // levels now face 12 names.
    xml.replace(xml.find(last), last.size(), "\t</_vLevels>");
    EXPECT_NE(errorMessage([&] { delete loaded(XML_ARCHIVE, xml); }), "");
}
