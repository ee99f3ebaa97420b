/*
 * Drives TxtData through its public calls against a real directory tree under /tmp, comparing
 * looked-up texts, bytes on disk, error messages and captured log events. TxtData is one instance
 * for the whole process, so the fixture clears it before and after each test and gives each test
 * its own root. Most tests set root, language and domain in that order, put a file in place or add
 * messages, then load, look up or save. The exit test instead relies on a global object whose
 * destructor runs during process exit.
 */
#include "support/lang/TxtData.h"

#include "platform/mishap/Error.h"

#include <gtest/gtest.h>
#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "testing/FileFaults.h"
#include "testing/TestSupport.h"

namespace fs = boost::filesystem;
using testsupport::errorMessage;

namespace {

// At exit, after the instance is gone, asks for it once more.
struct DeadReferenceProbe {
    // Stays false outside the exit test, so that the destructor leaves the exit code of an
    // ordinary run alone.
    bool armed = false;
    // The probe is built before main, so it is destroyed after an instance that a test asks for
    // later. The exit code carries the result: 42 for the expected message, 2 for another
    // logic_error, 3 if no exception came. It uses _exit because std::exit is already running.
    ~DeadReferenceProbe()
    {
        if (!armed) return;
        try {
            TxtData::getInstance();
        } catch (const std::logic_error& e) {
            ::_exit(std::string(e.what()) == "Dead Reference Detected" ? 42 : 2);
        }
        ::_exit(3);
    }
} g_probe;

// Keeps log events in memory so that tests can check level and text.
class Capture : public log4cplus::Appender {
public:
    // log4cplus wants destructorImpl called from the derived destructor: it calls the virtual
    // close(), which the base destructor could no longer dispatch here.
    ~Capture() override { destructorImpl(); }
    void close() override {}
    std::vector<std::pair<int, std::string>> events;
    bool containsAt(int level, const std::string& part) const
    {
        for (const auto& e : events)
            if (e.first == level && e.second.find(part) != std::string::npos) return true;
        return false;
    }
    // Counts exact matches, unlike the substring search of containsAt; each comparison adds 0 or
    // 1.
    int count(int level, const std::string& message) const
    {
        int n = 0;
        for (const auto& e : events) n += e.first == level && e.second == message;
        return n;
    }

protected:
    // Copies level and text, since the event object need not outlive this call.
    void append(const log4cplus::spi::InternalLoggingEvent& e) override
    {
        events.emplace_back(e.getLogLevel(), e.getMessage());
    }
};

// A root with lang/EN, lang/FR and lang/RU; the instance cleared around each test.
struct TxtDataTest : ::testing::Test {
    TxtData& txt = TxtData::getInstance();
    fs::path root;
    log4cplus::Logger logger = log4cplus::Logger::getInstance("Lang");
    // Plain pointer for reading the events; the logger's reference keeps the object alive, so it
    // must not be used after TearDown.
    Capture* log = nullptr;

    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char templ[] = "/tmp/lang-test-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(templ));
        root = templ;
        // setLanguage refuses a language without a directory, so these must exist first.
        for (const char* l : {"EN", "FR", "RU"}) fs::create_directories(root / "lang" / l);
        txt.clear();
        log4cplus::SharedAppenderPtr a(log = new Capture);
        logger.addAppender(a);
    }
    void TearDown() override
    {
        // Wrapping the raw pointer a second time works because log4cplus keeps the reference count
        // inside the appender itself.
        logger.removeAppender(log4cplus::SharedAppenderPtr(log));
        txt.clear();
        fs::remove_all(root);
    }

    // Differs from the gtest hook SetUp only in case. The order matters, as setLanguage needs the
    // root. Language and domain stick until clear(), so calling this again without clear() would
    // not switch them.
    void setUp(const std::string& language, const std::string& domain = "ui")
    {
        txt.setRoot(root.string());
        txt.setLanguage(language);
        txt.setDomain(domain);
    }
    fs::path file(const std::string& language, const std::string& name) const
    {
        return root / "lang" / language / name;
    }
    // Binary mode keeps CR and LF exactly as given. The temporary stream closes at the end of the
    // statement, so the file is complete when the next call reads it.
    static void write(const fs::path& path, const std::string& bytes)
    {
        std::ofstream(path.string(), std::ios::binary) << bytes;
    }
    // A missing file gives an empty string, not an error.
    static std::string read(const fs::path& path)
    {
        std::ifstream in(path.string(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// A missing file counts as a loaded, empty domain: four lookups give the marker, but only the
// first one looks for the file and warns.
TEST_F(TxtDataTest, MissingDomainFileGivesTheMarkerAndWarnsOnce)
{
    setUp("EN");
    const std::string marker = "#####Tolvane-Not Defined#####";
    EXPECT_EQ(marker, txt.getUndefinedText());
    EXPECT_EQ(marker, txt.gettext(1));
    EXPECT_EQ(marker, txt.gettext(2));
    EXPECT_EQ(marker, txt.getDomainText("ui", 3));
    EXPECT_EQ(1, log->count(30000, "Domain file not found " + file("EN", "ui_EN.dat").string()));

    // The file appearing later is not looked for until the domain is reloaded.
    txt.addMessage("other", "x");
    // Saving another domain and renaming its file is a simple way to get a valid archive under the
    // wanted name.
    ASSERT_TRUE(txt.saveDomain("other"));
    fs::rename(file("EN", "other_EN.dat"), file("EN", "ui_EN.dat"));
    EXPECT_EQ(marker, txt.gettext(0));
    txt.loadDomain("ui");
    EXPECT_EQ("x", txt.gettext(0));
}

// Without a domain gettext throws. With a domain but no root or language, the lookup logs the
// error and returns its message as the text.
TEST_F(TxtDataTest, LookupsBeforeSetUp)
{
    EXPECT_EQ("TxtData Domain Not Defined", errorMessage([&] { txt.gettext(1); }));
    txt.setDomain("ui");
    EXPECT_EQ("TxtData Root Path Not Defined", txt.gettext(1));
    EXPECT_TRUE(
        log->containsAt(40000, "TxtData Root Path Not Defined"));  // the error logged itself
    txt.setRoot(root.string());
    EXPECT_EQ("TxtData Language Not Defined", txt.getDomainText("ui", 1));
    txt.setLanguage("EN");
    EXPECT_EQ(txt.getUndefinedText(), txt.gettext(1));  // the domain had stayed unloaded
}

TEST_F(TxtDataTest, NamesAreSetOnceUntilClear)
{
    setUp("EN");
    txt.setLanguage("FR");   // ignored
    txt.setDomain("other");  // ignored
    // Ids start at 0 in an empty domain.
    EXPECT_EQ(0u, txt.addMessage("ui", "hello"));
    ASSERT_TRUE(txt.saveDomainToText("ui"));
    // The file's place and name show that EN stayed in force although FR was asked for later.
    EXPECT_TRUE(fs::exists(file("EN", "ui_EN.txt")));
    EXPECT_EQ("hello", txt.gettext(0));

    txt.clear();
    EXPECT_EQ("TxtData Domain Not Defined", errorMessage([&] { txt.gettext(0); }));
    setUp("FR");
    // The text added under EN is gone after clear(), and FR has no file of its own.
    EXPECT_EQ(txt.getUndefinedText(), txt.gettext(0));
    EXPECT_EQ(1, log->count(30000, "Domain file not found " + file("FR", "ui_FR.dat").string()));
}

TEST_F(TxtDataTest, SetUpErrors)
{
    EXPECT_EQ("TxtData Root Path Not Defined", errorMessage([&] { txt.setLanguage("EN"); }));
    EXPECT_EQ("Does not exist", errorMessage([&] { txt.setRoot((root / "missing").string()); }));
    EXPECT_EQ("Incorrect file name", errorMessage([&] { txt.setRoot(root.string() + "/*"); }));
    txt.setRoot(root.string());
    EXPECT_EQ("TxtData Language Dir does not exist", errorMessage([&] { txt.setLanguage("DE"); }));
    // The path exists but is no directory, so a mere existence check would let IT through.
    std::ofstream((root / "lang" / "IT").string()) << "a file, not a directory";
    EXPECT_EQ("TxtData Language Dir does not exist", errorMessage([&] { txt.setLanguage("IT"); }));
}

// Names from outside become parts of file paths: each must be one plain name.
TEST_F(TxtDataTest, NamesThatWouldLeaveTheLanguageTreeAreRefused)
{
    // Makes "../outside" lead to a real directory, root/lang/../outside. The refusal must
    // therefore come from the check of the name, not from a missing directory.
    fs::create_directories(root / "outside");
    txt.setRoot(root.string());
    for (const std::string bad : {"", "..", ".", "../outside", "EN/..", "EN\\..", "E*", "E|N"})
        EXPECT_EQ("TxtData Invalid String", errorMessage([&] { txt.setLanguage(bad); })) << bad;
    txt.setLanguage("EN");
    // The explicit length 3 keeps the zero byte inside the string; a plain literal would end after
    // "a".
    for (const std::string& bad : std::vector<std::string>{"", "..", "../../x", "a/b", "a\\b",
                                                           "a?b", std::string("a\0b", 3)}) {
        // Each call that takes a domain name is tried by itself, since a check in one of them
        // would not cover the others.
        EXPECT_EQ("TxtData Invalid String", errorMessage([&] { txt.setDomain(bad); })) << bad;
        EXPECT_EQ("TxtData Invalid String", errorMessage([&] { txt.getDomainText(bad, 1); }));
        EXPECT_EQ("TxtData Invalid String", errorMessage([&] { txt.addMessage(bad, "x"); }));
        EXPECT_EQ("TxtData Invalid String", errorMessage([&] { txt.loadDomain(bad); }));
        EXPECT_EQ("TxtData Invalid String", errorMessage([&] { txt.loadDomainFromText(bad); }));
        EXPECT_EQ("TxtData Invalid String", errorMessage([&] { txt.saveDomain(bad); }));
        EXPECT_EQ("TxtData Invalid String", errorMessage([&] { txt.saveDomainToText(bad); }));
    }
    // A well-formed but unknown name gets a different error: saving does not create the domain.
    EXPECT_EQ("TxtData Domain does not exist", errorMessage([&] { txt.saveDomain("never"); }));
    EXPECT_EQ("TxtData Domain does not exist",
              errorMessage([&] { txt.saveDomainToText("never"); }));
}

// Neighbouring lines with the same id join with a line feed; an id that returns after another one
// is ignored.
TEST_F(TxtDataTest, TextFileLinesMerge)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::map<unsigned, std::string> expected;
    };
    // In "text as is" the id may have blanks before it, and the text starts after the first
    // semicolon with its blanks kept. 4294967296 is one past the 32-bit range: if it wrapped to 0,
    // its "no" would come first and hide "zero". Ids 1 and 6 are absent from every case, so a
    // parser that took "x6" for 6 would be caught below.
    const Case cases[] = {
        {"joined", "3;Hello\r\n3;World\r\n#3;skipped\r\n5;", {{3, "Hello\nWorld"}, {5, ""}}},
        {"lf only", "3;Hello\n3;World\n#3;skipped\n5;", {{3, "Hello\nWorld"}, {5, ""}}},
        {"first wins", "7;first\r\n8;x\r\n7;second", {{7, "first"}, {8, "x"}}},
        {"no semicolon", "9", {{9, ""}}},
        {"text as is",
         "  4; a;b \r\n\r\nx6;no\r\n-1;no\r\n4294967296;no\r\n0;zero",
         {{4, " a;b "}, {0, "zero"}}},
        {"empty lines inside", "2;a\r\n\r\n2;b", {{2, "a\nb"}}},
    };
    for (const Case& c : cases) {
        // Drops the previous case's texts and names, which would otherwise carry over.
        txt.clear();
        setUp("EN");
        write(file("EN", "ui_EN.txt"), c.bytes);
        txt.loadDomainFromText("ui");
        for (const auto& [id, text] : c.expected) EXPECT_EQ(text, txt.gettext(id)) << c.name;
        EXPECT_EQ(txt.getUndefinedText(), txt.gettext(1)) << c.name;
        EXPECT_EQ(txt.getUndefinedText(), txt.gettext(6)) << c.name;
    }
}

TEST_F(TxtDataTest, TextFileWrittenWithCrLfBetweenLines)
{
    setUp("EN");
    write(file("EN", "ui_EN.txt"), "0;zero\n3;a\n3;b\n12;twelve");
    txt.loadDomainFromText("ui");
    ASSERT_TRUE(txt.saveDomainToText("ui"));
    // Lines come out in id order with the id repeated for each line of a text, and no line end
    // follows the last one.
    EXPECT_EQ("0;zero\r\n3;a\r\n3;b\r\n12;twelve", read(file("EN", "ui_EN.txt")));

    // Texts that are empty or end in a line feed come back as they were.
    EXPECT_EQ(1u, txt.addMessage("ui", ""));
    EXPECT_EQ(2u, txt.addMessage("ui", "x\n"));
    EXPECT_EQ(4u, txt.addMessage("ui", "\n\ny"));
    ASSERT_TRUE(txt.saveDomainToText("ui"));
    // A text is split at each line feed, so "x\n" becomes "2;x" and an empty "2;", and "\n\ny"
    // becomes three lines. Dropping empty pieces would lose those line feeds on reading.
    EXPECT_EQ("0;zero\r\n1;\r\n2;x\r\n2;\r\n3;a\r\n3;b\r\n4;\r\n4;\r\n4;y\r\n12;twelve",
              read(file("EN", "ui_EN.txt")));
    txt.loadDomainFromText("ui");
    EXPECT_EQ("", txt.gettext(1));
    EXPECT_EQ("x\n", txt.gettext(2));
    EXPECT_EQ("\n\ny", txt.gettext(4));
    EXPECT_EQ("a\nb", txt.gettext(3));
}

TEST_F(TxtDataTest, CarriageReturnsRoundTrip)
{
    // Exactly one CR before the LF belongs to the line end.
    setUp("EN");
    // "3;a\r\r\n" loses one CR with its LF and leaves "a\r", which joins with "b" to "a\r\nb". The
    // last line has no LF, so its CR is text.
    write(file("EN", "ui_EN.txt"), "3;a\r\r\n3;b\r\n4;c\rd\n5;e\r");
    txt.loadDomainFromText("ui");
    EXPECT_EQ("a\r\nb", txt.gettext(3));
    EXPECT_EQ("c\rd", txt.gettext(4));
    EXPECT_EQ("e\r", txt.gettext(5));

    // Ids 3 to 5 are taken, so these get 0, 1, 2, 6 and 7. The last one, "y\r\r", ends the file
    // without a line end and must keep both CRs.
    const char* const texts[] = {"x\r", "\r", "\r\n\r", "z\r\n", "y\r\r"};
    std::vector<unsigned> ids;
    for (const char* text : texts) ids.push_back(txt.addMessage("ui", text));
    ASSERT_TRUE(txt.saveDomainToText("ui"));
    txt.loadDomainFromText("ui");
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(texts[i], txt.gettext(ids[i])) << i;
}

TEST_F(TxtDataTest, ArchiveFileRoundTrip)
{
    setUp("EN");
    // Covers line feeds, XML special characters, a byte outside ASCII and an empty text.
    const std::vector<std::string> texts{"plain", "two\nlines", "<xml & \"quotes\">", "caf\xE9",
                                         ""};
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(i, txt.addMessage("ui", texts[i]));
    ASSERT_TRUE(txt.saveDomain("ui"));

    const std::string xml = read(file("EN", "ui_EN.dat"));
    for (const char* tag :
         {"<ui_EN", "<count>5</count>", "<item_version>", "<item>", "<first>0</first>",
          "<second>plain</second>", "caf\xC3\xA9"})  // UTF-8 in the file
        EXPECT_NE(std::string::npos, xml.find(tag)) << tag;

    // Forgets the texts in memory, so that the lookups below have to read the file.
    txt.clear();
    setUp("EN");
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], txt.gettext(static_cast<unsigned>(i)));
}

TEST_F(TxtDataTest, DamagedArchiveGoesToTheCallerAndIsReadAgain)
{
    setUp("EN");
    write(file("EN", "ui_EN.dat"), "not an archive");
    EXPECT_ANY_THROW(txt.gettext(0));
    EXPECT_ANY_THROW(txt.gettext(0));  // still unloaded: read again
    txt.addMessage("good", "fine");
    ASSERT_TRUE(txt.saveDomain("good"));
    // Replaces the damaged file in place. The next lookup finds it without loadDomain, unlike a
    // file that was missing at first.
    fs::copy_file(file("EN", "good_EN.dat"), file("EN", "ui_EN.dat"),
                  fs::copy_option::overwrite_if_exists);
    EXPECT_EQ("fine", txt.gettext(0));
}

TEST_F(TxtDataTest, FailedSaveKeepsThePreviousFile)
{
    setUp("EN");
    txt.addMessage("ui", "first");
    ASSERT_TRUE(txt.saveDomain("ui"));
    ASSERT_TRUE(txt.saveDomainToText("ui"));
    const std::string dat = read(file("EN", "ui_EN.dat"));
    const std::string text = read(file("EN", "ui_EN.txt"));

    // The files cannot be written: the saves say so and the old files stay.
    txt.addMessage("ui", "second");
    {
        // The text file would be "0;first", CR LF and "1;second": 17 bytes, just over the limit.
        // The limit ends with the block, before the files are read back.
        const testsupport::FileSizeLimit full(16);  // the disk fills up during the write
        EXPECT_FALSE(txt.saveDomain("ui"));
        EXPECT_FALSE(txt.saveDomainToText("ui"));
    }
    EXPECT_EQ(dat, read(file("EN", "ui_EN.dat")));
    EXPECT_EQ(text, read(file("EN", "ui_EN.txt")));

    // The archive refuses an element name with a blank half-way: no file is left.
    txt.addMessage("a b", "x");
    EXPECT_FALSE(txt.saveDomain("a b"));
    EXPECT_FALSE(fs::exists(file("EN", "a b_EN.dat")));
    for (const auto& entry : fs::directory_iterator(file("EN", "")))  // no temporary file left
        EXPECT_NE(".tmp", entry.path().extension().string()) << entry.path();
}

TEST_F(TxtDataTest, AddMessageTakesTheSmallestFreeId)
{
    setUp("EN");
    // Adding to a domain that has no file creates it.
    EXPECT_EQ(0u, txt.addMessage("empty", "a"));
    write(file("EN", "ui_EN.txt"), "0;a\n1;b\n3;d");
    txt.loadDomainFromText("ui");
    // Ids 0, 1 and 3 are in use, so the gap at 2 is filled first and the next message goes to 4.
    EXPECT_EQ(2u, txt.addMessage("ui", "c"));
    EXPECT_EQ(4u, txt.addMessage("ui", "e"));
    EXPECT_EQ("c", txt.gettext(2));

    // With only the language missing the error names the language; with both missing it names the
    // root, which is therefore checked first.
    txt.clear();
    txt.setRoot(root.string());
    EXPECT_EQ("TxtData Language Not Defined", errorMessage([&] { txt.addMessage("ui", "x"); }));
    txt.clear();
    EXPECT_EQ("TxtData Root Path Not Defined", errorMessage([&] { txt.addMessage("ui", "x"); }));
}

// Texts in memory keep the bytes of the language's code page; the archive file holds UTF-8. 0xCF
// is U+041F in 1251, written D0 9F, and U+00CF in 1252, written C3 8F.
TEST_F(TxtDataTest, CodePageFollowsTheLanguage)
{
    // The same byte is a different letter in 1251 and in 1252.
    struct Case {
        const char* language;
        const char* utf8;  // how 0xCF reads
    };
    for (const Case& c : {Case{"RU", "\xD0\x9F"}, Case{"EN", "\xC3\x8F"}, Case{"FR", "\xC3\x8F"}}) {
        txt.clear();
        setUp(c.language);
        write(file(c.language, std::string("ui_") + c.language + ".txt"), "1;\xCF");
        txt.loadDomainFromText("ui");
        // The text file is taken byte for byte, so the lookup shows no difference between
        // languages; only the saved archive does.
        EXPECT_EQ("\xCF", txt.gettext(1)) << c.language;
        ASSERT_TRUE(txt.saveDomain("ui"));
        EXPECT_NE(std::string::npos,
                  read(file(c.language, std::string("ui_") + c.language + ".dat")).find(c.utf8))
            << c.language;
    }
    // A letter the code page lacks comes out as '?'.
    txt.clear();
    setUp("RU");
    // The FR archive from the loop is still on disk, since clear() touches only memory.
    write(file("RU", "ui_RU.dat"), read(file("FR", "ui_FR.dat")));  // holds U+00CF
    std::string xml = read(file("RU", "ui_RU.dat"));
    // Renames the opening tag, then the closing one, which is the last place where the old name
    // remains.
    xml.replace(xml.find("ui_FR"), 5, "ui_RU");
    xml.replace(xml.rfind("ui_FR"), 5, "ui_RU");
    write(file("RU", "ui_RU.dat"), xml);
    EXPECT_EQ("?", txt.gettext(1));
}

TEST_F(TxtDataTest, LanguagesAreTheSortedDirectories)
{
    // The old entry must vanish: getLang replaces the contents of the list instead of adding to
    // them.
    std::vector<std::string> languages{"stale"};
    EXPECT_EQ("TxtData Root Path Not Defined", errorMessage([&] { txt.getLang(languages); }));
    fs::create_directories(root / "lang" / "DE");
    // A plain file beside the language directories must not be listed.
    write(root / "lang" / "README", "x");
    txt.setRoot(root.string());
    txt.getLang(languages);
    EXPECT_EQ((std::vector<std::string>{"DE", "EN", "FR", "RU"}), languages);

    // A missing lang directory is an error, not an empty list.
    fs::remove_all(root / "lang");
    EXPECT_EQ("Does not exist", errorMessage([&] { txt.getLang(languages); }));
}

TEST_F(TxtDataTest, ConcurrentAddsGetDistinctIds)
{
    setUp("EN");
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread touches only its own element, so the test
    // needs no lock for it.
    std::vector<std::vector<unsigned>> ids(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                ids[t].push_back(txt.addMessage("ui", "t" + std::to_string(t)));
                // Mixes lookups with the adds, so that reading and changing the domain overlap
                // between threads.
                txt.gettext(ids[t].back());
            }
        });
    for (auto& th : threads) th.join();
    std::set<unsigned> all;
    for (const auto& v : ids) all.insert(v.begin(), v.end());
    // Four threads with 50 adds each give 200 different ids; a highest id of 199 then shows that
    // they run from 0 without gaps.
    EXPECT_EQ(200u, all.size());
    EXPECT_EQ(199u, *all.rbegin());
}

// EXPECT_EXIT runs the block in a child process, so arming the probe and exiting leave the other
// tests untouched. std::exit runs the static destructors, and the probe turns the outcome into the
// exit code.
TEST(TxtDataLifetime, InstanceAfterExitCleanUpIsADeadReference)
{
    EXPECT_EXIT(
        {
            g_probe.armed = true;
            TxtData::getInstance();
            std::exit(0);
        },
        ::testing::ExitedWithCode(42), "");
}

}  // namespace

namespace {

TEST_F(TxtDataTest, BackslashesInTheRootSeparateToo)
{
    std::string windowsStyle = root.string();
    std::replace(windowsStyle.begin(), windowsStyle.end(), '/', '\\');
    txt.setRoot(windowsStyle);
    txt.setLanguage("FR");
    txt.setDomain("ui");
    txt.addMessage("ui", "bonjour");
    ASSERT_TRUE(txt.saveDomainToText("ui"));
    // Read through the ordinary path with slashes, which shows that both spellings lead to the
    // same directory.
    EXPECT_EQ("0;bonjour", read(file("FR", "ui_FR.txt")));
}

}  // namespace
