// The base of the groups and the free save and load.
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <boost/archive/archive_exception.hpp>
#include <memory>

#include "settings/OisSettings.h"
#include "settings/SurveySettings.h"
#include "settings/tests/TestSupport.h"

using namespace prefstoretest;

// Runs once for each of the three formats: the exact class of the object and a null pointer must
// both survive the archive.
TEST(Settings, PlainObjectAndNullPointerRoundTrip)
{
    const ArchiveType types[] = {TEXT_ARCHIVE, BINARY_ARCHIVE, XML_ARCHIVE};
    for (ArchiveType type : types) {
        const Settings plain;
        std::unique_ptr<Settings> back(loaded(type, saved(type, &plain)));
        ASSERT_NE(back, nullptr);
        // Placed after ASSERT_NE, because typeid of a dereferenced null pointer would throw
        // instead of reporting a failure.
        EXPECT_EQ(typeid(*back), typeid(Settings));
        EXPECT_EQ(back->toString(), "");

        EXPECT_EQ(loaded(type, saved(type, nullptr)), nullptr);
    }
}

TEST(Settings, OtherArchiveTypesWriteAndReadNothing)
{
    const OisSettings s;
    EXPECT_EQ(saved(ArchiveType(3), &s), "");
    // The stream holds a complete text archive, so the null result comes from the archive type and
    // not from a lack of input.
    std::stringstream text(saved(TEXT_ARCHIVE, &s));
    Settings sentinel;
    Settings* p = &sentinel;  // must be reset
    load(text, ArchiveType(3), p);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(text.tellg(), 0);
}

TEST(Settings, FailedLoadHandsOutNothing)
{
    const OisSettings s;
    const std::string xml = saved(XML_ARCHIVE, &s);
    const std::string binary = saved(BINARY_ARCHIVE, &s);
    // The start stays intact, so load begins on valid input and has to fail on the way.
    std::stringstream cut(xml.substr(0, xml.size() - 40));
    Settings* p = nullptr;
    EXPECT_ANY_THROW(load(cut, XML_ARCHIVE, p));
    EXPECT_EQ(p, nullptr);
    std::stringstream cutBinary(binary.substr(0, binary.size() - 3));
    EXPECT_THROW(load(cutBinary, BINARY_ARCHIVE, p), boost::archive::archive_exception);
    EXPECT_EQ(p, nullptr);
    // This archive is whole; only the format it is read with differs.
    std::stringstream wrongKind(binary);
    EXPECT_THROW(load(wrongKind, TEXT_ARCHIVE, p), boost::archive::archive_exception);
    EXPECT_EQ(p, nullptr);
}

TEST(Settings, UnknownClassNameIsRefused)
{
    const SurveySettings s;
    std::string xml = saved(XML_ARCHIVE, &s);
    // Both names are 14 characters long, so the rest of the archive keeps its layout.
    xml.replace(xml.find("SurveySettings"), 14, "NoSuchSettings");
    Settings* p = nullptr;
    std::stringstream in(xml);
    EXPECT_THROW(load(in, XML_ARCHIVE, p), boost::archive::archive_exception);
    EXPECT_EQ(p, nullptr);
}

TEST(Settings, BaseCopiesOnTheFirstFlagOnly)
{
    SurveySettings target;
    SurveySettings source;
    source._maxSessionCount = 3;
    Settings& t = target;
    // The second and third flags alone copy nothing: the count stays at 10 although the source
    // holds 3.
    t.setFrom(&source, false, true, true);
    EXPECT_EQ(target._maxSessionCount, 10u);
    t.setFrom(&target, true, false, false);  // itself
    EXPECT_EQ(target._maxSessionCount, 10u);
    t.setFrom(&source, true, false, false);
    EXPECT_EQ(target._maxSessionCount, 3u);

    // All three start as true, so diffFrom has to write false into each one for equal objects.
    bool c = true, h = true, k = true;
    t.diffFrom(&source, c, h, k);
    EXPECT_FALSE(c || h || k);
    source._bDiagnosticMode = true;
    t.diffFrom(&source, c, h, k);
    EXPECT_TRUE(c);
    EXPECT_FALSE(h || k);
}
