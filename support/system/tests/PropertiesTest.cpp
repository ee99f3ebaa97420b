/*
 * Exercises a sorted map of text properties: reading it from "key = value" lines, changing it in
 * code, extracting subsets and printing it. Loading replaces the former entries, but a file that
 * can't be opened leaves them in place. Printing and reading belong together: what print writes,
 * init must restore exactly, including carriage returns. An entry that no line can represent makes
 * print throw before it writes anything.
 */
#include "support/system/Properties.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/system/SystemError.h"
#include "support/system/tests/TestFiles.h"

namespace {

// Skipped are lines without '=', lines with an empty key or value, and lines whose first non-blank
// character is '#'. Further along, '#' is ordinary text: "k # = v" gives the key "k #". The last
// line counts although no line feed ends it.
const char* const kFile =
    "  key1 =  value one  \n"
    "x=\n"
    "=y\n"
    "x = a=b\n"
    "   # note = 1\n"
    "k # = v\n"
    " \t \t\n"
    "\n"
    "no equal sign\n"
    "a = b # c\r\n"
    "twice = first\n"
    "twice = second\n"
    "\tlast\t=\tno line feed";

std::string print(const sys::Properties& p)
{
    std::ostringstream os;
    p.print(os);
    return os.str();
}

// A lambda without captures converts to this function pointer. Exceptions of other types pass
// through and fail the test.
std::string failureOf(void (*call)(sys::Properties&), sys::Properties& p)
{
    try {
        call(p);
    } catch (const sys::SystemError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(PropertiesTest, ReadsKeyValueLinesAndSkipsTheRest)
{
    std::istringstream is(kFile);
    sys::Properties p;
    // Must be gone after init, which replaces the entries instead of adding to them.
    p.setProperty("stale", "gone");
    p.init(is);
    // Keys are ordered by character code, so the tab (9) comes before the blank (32), and both
    // before the letters. Of the two "twice" lines the later one wins.
    EXPECT_EQ(print(p),
              "\tlast=no line feed\n"
              "  key1=value one  \n"
              "a=b # c\n"
              "k #=v\n"
              "twice=second\n"
              "x=a=b\n");

    // Printing and reading back gives the same entries.
    std::istringstream again(print(p));
    sys::Properties copy;
    copy.init(again);
    EXPECT_EQ(print(copy), print(p));
    EXPECT_EQ(copy.size(), 6u);
}

// Only the blanks next to the separator go: a key keeps what stands before
// them, a value everything after them, end blanks included.
TEST(PropertiesTest, BlanksGoOnlyAroundTheSeparator)
{
    struct Case {
        const char* line;
        const char* key;
        const char* value;
    };
    // The first '=' separates, so "k = a = b " has the key "k" and the value "a = b ".
    const Case cases[] = {
        {"k=v", "k", "v"},
        {"k \t= \tv", "k", "v"},
        {"k = v  ", "k", "v  "},
        {"k = v\t", "k", "v\t"},
        {"k = two  words \t ", "k", "two  words \t "},
        {"  k = v", "  k", "v"},
        {"\tk=v", "\tk", "v"},
        {"k = a = b ", "k", "a = b "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::istringstream is(c.line + std::string("\n"));
        sys::Properties p;
        p.init(is);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p.getProperty(c.key, "missing"), c.value);
    }
    // With the blanks around the separator removed, the key or the value is empty, and the line
    // gives no entry.
    for (const char* skipped : {"k =  ", "  = v", " \t=\t "}) {
        std::istringstream is(skipped);
        sys::Properties p;
        p.init(is);
        EXPECT_EQ(p.size(), 0u) << skipped;
    }
}

TEST(PropertiesTest, LookupChangeAndRemoval)
{
    sys::Properties p;
    p.setProperty("Key", "  raw ");
    // An empty value can be set in code, although a line with an empty value is skipped on
    // reading.
    p.setProperty("empty", "");
    EXPECT_EQ(p.getProperty("Key"), "  raw ");
    EXPECT_TRUE(p.exists("empty"));
    EXPECT_FALSE(p.exists("key"));
    EXPECT_EQ(p.getProperty("key", "default"), "default");
    // Without a default a missing key raises an error; with one, as above, the default is
    // returned. Keys are case-sensitive, so "key" does not find "Key".
    EXPECT_NE(failureOf([](sys::Properties& q) { q.getProperty("key"); }, p)
                  .find("\"The key could not be find in the map\""),
              std::string::npos);
    EXPECT_FALSE(p.removeProperty("missing"));
    EXPECT_EQ(p.size(), 2u);
    EXPECT_TRUE(p.removeProperty("Key"));
    EXPECT_EQ(p.size(), 1u);

    // The copy has its own entries: adding to it leaves the source at one.
    sys::Properties copy(p);
    copy.setProperty("other", "1");
    EXPECT_EQ(p.size(), 1u);
    // Assigning an object to itself through a reference must not lose its entries.
    sys::Properties& same = copy;
    copy = same;
    EXPECT_EQ(copy.size(), 2u);
    p = copy;
    EXPECT_EQ(p.getProperty("other"), "1");
    p.init();
    EXPECT_EQ(p.size(), 0u);
}

TEST(PropertiesTest, SubsetByPrefix)
{
    sys::Properties p;
    for (const char* key : {"cam.gain", "cam.exposure", "camera", "xcam.y", "cam"})
        p.setProperty(key, key);
    // The prefix is cut from the keys and must stand at their start: "cam.gain" becomes "gain",
    // and "xcam.y" is left out. With the prefix "cam", the key "cam" itself becomes the empty key.
    EXPECT_EQ(print(p.getPropertySubset("cam.")), "exposure=cam.exposure\ngain=cam.gain\n");
    EXPECT_EQ(print(p.getPropertySubset("cam")),
              "=cam\n.exposure=cam.exposure\n.gain=cam.gain\nera=camera\n");
    EXPECT_EQ(p.getPropertySubset("").size(), p.size());
    EXPECT_EQ(p.getPropertySubset("zz").size(), 0u);
}

TEST(PropertiesTest, FileErrorsKeepTheEntries)
{
    systest::TempDir dir;
    sys::Properties p;
    p.setProperty("kept", "1");
    struct Case {
        std::string name;
        const char* message;
    };
    const Case cases[] = {
        {"", "Invalid input fileName"},
        {(dir.path() / "none.properties").string(), "Can't open file for reading"}};
    for (const auto& c : cases) {
        try {
            p.init(c.name);
            ADD_FAILURE() << c.name;
        } catch (const sys::SystemError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.message + "\""),
                      std::string::npos);
        }
        // Both failures must occur before the old entries are cleared.
        EXPECT_TRUE(p.exists("kept"));
    }
    p.init(dir.write("a.properties", "a = 1\r\nb=2\n"));
    EXPECT_EQ(print(p), "a=1\nb=2\n");
}

TEST(PropertiesTest, CarriageReturnsRoundTripAndLineFeedsAreRefused)
{
    // Exactly one CR before the LF belongs to the line end.
    std::istringstream is("a = 1\r\r\nb=2\r\nc=3\rx\nd=4\r");
    // Thus "1\r\r\n" keeps one CR, and so does the last line, whose CR is followed by no LF.
    sys::Properties p;
    p.init(is);
    EXPECT_EQ(p.getProperty("a"), "1\r");
    EXPECT_EQ(p.getProperty("b"), "2");
    EXPECT_EQ(p.getProperty("c"), "3\rx");
    EXPECT_EQ(p.getProperty("d"), "4\r");

    // Reading removes one CR before the LF, so a value ending in CR survives only if print writes
    // an additional one.
    for (const char* value : {"v\r", "\r", "v\r\r", "a\rb"}) {
        sys::Properties one;
        one.setProperty("k", value);
        std::istringstream again(print(one));
        sys::Properties copy;
        copy.init(again);
        EXPECT_EQ(copy.getProperty("k", "missing"), value) << print(one);
    }

    const std::pair<const char*, const char*> refused[] = {{"k", "a\nb"}, {"k", "v\n"}, {"k\n", "v"}};
    for (const auto& [key, value] : refused) {
        sys::Properties bad;
        // Sorts before "k", so writing entry by entry would already have put out "first=1" when
        // the bad entry was met. The check has to cover all entries before any output.
        bad.setProperty("first", "1");
        bad.setProperty(key, value);
        std::ostringstream os;
        try {
            bad.print(os);
            ADD_FAILURE() << key << '=' << value;
        } catch (const sys::SystemError& e) {
            EXPECT_NE(std::string(e.what()).find("\"A property holding a line feed cannot be written\""),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(os.str(), "");  // nothing half-written
    }
}
