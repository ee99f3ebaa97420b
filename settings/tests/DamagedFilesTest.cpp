// Damaged settings files: every load raises the archive library's error and
// changes nothing, whatever the damage, and a count in the file never costs
// more memory than the file holds. Saves of one file that overlap each leave
// a complete file.
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/xml_archive_exception.hpp>
#include <cstdint>
#include <cstring>
#include <memory>

#include "settings/LogSettings.h"
#include "settings/OisSettings.h"
#include "settings/OmbrelControlSettings.h"
#include "settings/SafeFile.h"
#include "settings/SettingsInterface.h"
#include "settings/tests/TestSupport.h"

using namespace prefstoretest;
using boost::archive::archive_exception;

namespace {

// A length far beyond any file; allocating it would fail at once.
constexpr std::uint64_t kHuge = std::uint64_t(1) << 62;

// The archive up to its closing tag, without it.
std::string withoutClosingTag(const std::string& xml)
{
    const auto tag = xml.rfind("</boost_serialization>");
    EXPECT_NE(std::string::npos, tag);
    EXPECT_EQ(std::string::npos, xml.find_first_not_of("\n", tag + 22));
    return xml.substr(0, tag);
}

// The offset of the first byte where two archives differ.
std::size_t firstDifference(const std::string& a, const std::string& b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

void putLittleEndian(std::string& bytes, std::size_t offset, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The connection settings with a server address to find in the archives.
OisSettings marked()
{
    OisSettings ois;
    ois._sServerAddress = "host-marker";
    return ois;
}

// `load` refuses the text with the archive library's error and hands out nothing.
void expectRefused(ArchiveType type, const std::string& text)
{
    std::stringstream in(text);
    Settings* settings = nullptr;
    EXPECT_THROW(load(in, type, settings), archive_exception);
    EXPECT_EQ(nullptr, settings);
}

class DamagedSettingsFiles : public ::testing::Test {
protected:
    TempDir dir;
    std::string path(const std::string& leaf) const { return dir / leaf; }
};

// The library's XML archive reads its closing tag in its destructor, where a
// missing tag ended the program. Every XML load now reports it.
TEST_F(DamagedSettingsFiles, XmlWithoutItsClosingTagIsRefused)
{
    SettingsInterface writer;
    writer.saveCommonCfg(path("common.xml"), SettingsInterface::XML_FORMAT);
    writer.saveHdwCfg(path("hdw.xml"), SettingsInterface::XML_FORMAT);
    writer.save(path("both.xml"), SettingsInterface::XML_FORMAT);
    for (const char* file : {"common.xml", "hdw.xml", "both.xml"})
        writeFile(path(file), withoutClosingTag(readFile(path(file))));

    OisSettings ois;
    ois._nCommPort = 1234;
    SettingsInterface si;
    si.SetOisSettings(ois);
    const SettingsInterface before = si;
    {
        LogCapture log;
        EXPECT_THROW(si.loadCommonCfg(path("common.xml"), SettingsInterface::XML_FORMAT),
                     archive_exception);
        EXPECT_THROW(si.loadHdwCfg(path("hdw.xml"), true, SettingsInterface::XML_FORMAT),
                     archive_exception);
        EXPECT_EQ(log.messages(log4cplus::FATAL_LOG_LEVEL),
                  std::vector<std::string>(2, "loadCommonCfg - Error load archive"));
    }
    EXPECT_THROW(si.load(path("both.xml"), SettingsInterface::XML_FORMAT), archive_exception);
    EXPECT_FALSE(si != before);

    expectRefused(XML_ARCHIVE, withoutClosingTag(saved(XML_ARCHIVE, &ois)));
    // A closing tag of another name is what the archive library accepts.
    std::unique_ptr<Settings> other(
        loaded(XML_ARCHIVE, withoutClosingTag(saved(XML_ARCHIVE, &ois)) + "</x>"));
    ASSERT_NE(nullptr, other);
    EXPECT_FALSE(*other != ois);
}

// The archive names a registered class that is not a settings group: it
// cannot stand behind a Settings pointer and is refused before it is made.
// Nor can Settings itself be named as a new class: the library knows it from
// the start and then read and wrote past its table of classes.
TEST_F(DamagedSettingsFiles, PointerToAClassThatIsNoSettingsGroupIsRefused)
{
    const OisSettings ois;
    for (const char* other :
         {"SettingsInterface", "HdwUVCompSettings", "CommonUVCompSettings", "Settings"}) {
        const std::string name(other);
        expectRefused(XML_ARCHIVE, replaced(saved(XML_ARCHIVE, &ois), "class_name=\"OisSettings\"",
                                            "class_name=\"" + name + "\""));
        expectRefused(TEXT_ARCHIVE, replaced(saved(TEXT_ARCHIVE, &ois), "11 OisSettings",
                                             std::to_string(name.size()) + " " + name));
        std::string length(8, '\0');
        putLittleEndian(length, 0, name.size());
        expectRefused(BINARY_ARCHIVE, replaced(saved(BINARY_ARCHIVE, &ois),
                                               std::string("\x0b\0\0\0\0\0\0\0", 8) + "OisSettings",
                                               length + name));
    }
}

// The library indexes its class table with the pointer's class id, checked
// neither below 0 nor beyond the classes known: such ids ended the program.
TEST_F(DamagedSettingsFiles, PointerClassIdsOutsideTheTableAreRefused)
{
    const OisSettings ois;
    const std::string null = saved(BINARY_ARCHIVE, nullptr);
    const std::size_t id = null.size() - 2;  // a 16-bit id, the null tag here
    const std::string binary = saved(BINARY_ARCHIVE, &ois);
    ASSERT_EQ(std::string("\x01\x00", 2), binary.substr(id, 2));
    const std::string header = "22 serialization::archive 18 ";
    const std::string text = saved(TEXT_ARCHIVE, &ois);
    ASSERT_EQ(header + "1 11 OisSettings", text.substr(0, header.size() + 16));
    const std::string xml = saved(XML_ARCHIVE, &ois);
    for (const int bad : {-253, -2, 2, 81}) {
        std::string damaged = binary;
        damaged[id] = static_cast<char>(bad & 0xFF);
        damaged[id + 1] = static_cast<char>((bad >> 8) & 0xFF);
        expectRefused(BINARY_ARCHIVE, damaged);
        expectRefused(TEXT_ARCHIVE, header + std::to_string(bad) + text.substr(header.size() + 1));
        expectRefused(XML_ARCHIVE, replaced(xml, "<pSettings class_id=\"1\"",
                                            "<pSettings class_id=\"" + std::to_string(bad) + "\""));
    }
}

// An end tag longer than its item's name: the library compared them reading
// past the end of the name.
TEST_F(DamagedSettingsFiles, EndTagOfAnotherLengthIsRefused)
{
    const OisSettings ois;
    const std::string xml = saved(XML_ARCHIVE, &ois);
    for (const char* tag : {"</_nCommPortAndSomeMore>", "</_nComm>"}) {
        std::stringstream in(replaced(xml, "</_nCommPort>", tag));
        Settings* settings = nullptr;
        EXPECT_THROW(load(in, XML_ARCHIVE, settings), boost::archive::xml_archive_exception);
        EXPECT_EQ(nullptr, settings);
    }
}

// String lengths and collection counts beyond the bytes left in the file are
// refused before anything is allocated for them.
TEST_F(DamagedSettingsFiles, CountsBeyondTheFileAreRefused)
{
    const OisSettings ois = marked();

    std::string binary = saved(BINARY_ARCHIVE, &ois);
    const std::size_t marker = binary.find("host-marker");
    ASSERT_NE(std::string::npos, marker);
    for (const std::uint64_t length :
         {kHuge, std::uint64_t(0xFFFFFFFF), std::uint64_t(binary.size())}) {
        std::string damaged = binary;
        putLittleEndian(damaged, marker - 8, length);
        expectRefused(BINARY_ARCHIVE, damaged);
    }
    expectRefused(TEXT_ARCHIVE, replaced(saved(TEXT_ARCHIVE, &ois), "11 host-marker",
                                         std::to_string(kHuge) + " host-marker"));

    // The count of the log levels, in each archive kind.
    LogSettings twelve;
    LogSettings thirteen;
    thirteen.fromString(twelve.toString() + "Extra;1;");
    ASSERT_EQ(13u, thirteen.moduleCount());
    std::string levels = saved(BINARY_ARCHIVE, &twelve);
    const std::size_t count = firstDifference(levels, saved(BINARY_ARCHIVE, &thirteen));
    ASSERT_LT(count + 8, levels.size());
    ASSERT_EQ(12, levels[count]);
    putLittleEndian(levels, count, kHuge);
    expectRefused(BINARY_ARCHIVE, levels);
    expectRefused(XML_ARCHIVE, replaced(saved(XML_ARCHIVE, &twelve), "<count>12</count>",
                                        "<count>" + std::to_string(kHuge) + "</count>"));
    const std::string text = saved(TEXT_ARCHIVE, &twelve);
    const std::size_t at = firstDifference(text, saved(TEXT_ARCHIVE, &thirteen));
    ASSERT_EQ("12 ", text.substr(at - 1, 3));
    expectRefused(TEXT_ARCHIVE,
                  text.substr(0, at - 1) + std::to_string(kHuge) + text.substr(at + 1));

    // The same through the settings interface, which keeps its values.
    SettingsInterface().saveCommonCfg(path("common.cfg"), SettingsInterface::BINARY_FORMAT);
    std::string part = readFile(path("common.cfg"));
    const std::size_t address = part.find("127.0.0.1");
    ASSERT_NE(std::string::npos, address);
    putLittleEndian(part, address - 8, kHuge);
    writeFile(path("common.cfg"), part);
    SettingsInterface si;
    si.SetOisSettings(ois);
    const SettingsInterface before = si;
    LogCapture log;
    EXPECT_THROW(si.loadCommonCfg(path("common.cfg"), SettingsInterface::BINARY_FORMAT),
                 archive_exception);
    EXPECT_FALSE(si != before);
}

// A binary bool is one byte, 0 or 1; any other byte is damage.
TEST_F(DamagedSettingsFiles, BinaryBoolOtherThanZeroOrOneIsRefused)
{
    OisSettings on = marked();
    on._bLaunchServer = true;
    OisSettings off = marked();
    off._bLaunchServer = false;
    const std::string bytes = saved(BINARY_ARCHIVE, &on);
    const std::size_t flag = firstDifference(bytes, saved(BINARY_ARCHIVE, &off));
    ASSERT_LT(flag, bytes.size());
    ASSERT_EQ(1, bytes[flag]);
    for (const char value : {'\x02', '\x7f', '\xff'}) {
        std::string damaged = bytes;
        damaged[flag] = value;
        expectRefused(BINARY_ARCHIVE, damaged);
    }
    std::unique_ptr<Settings> back(loaded(BINARY_ARCHIVE, bytes));
    ASSERT_NE(nullptr, back);
    EXPECT_FALSE(*back != on);
}

// A text archive cut inside its last item, a string, is refused, not
// padded with zeros.
TEST_F(DamagedSettingsFiles, TextCutInsideTheLastStringIsRefused)
{
    OmbrelControlSettings control;
    control._sClientName = "client-marker";
    const std::string text = saved(TEXT_ARCHIVE, &control);
    const std::size_t marker = text.rfind("client-marker");
    ASSERT_NE(std::string::npos, marker);
    ASSERT_EQ(std::string::npos, text.find_first_not_of("\n", marker + 13));
    expectRefused(TEXT_ARCHIVE, text.substr(0, marker + 4));
}

// A save that starts while another save of the same file is half-way: both
// complete, and the file holds the one that finished last.
TEST_F(DamagedSettingsFiles, OverlappingSavesOfOneFileEachComplete)
{
    const std::string file = path("configOSP.cfg");
    writeFileReplacing(file, [&](std::ostream& os) {
        os << "outer begins ";
        os.flush();
        writeFileReplacing(file, [](std::ostream& inner) { inner << "inner"; });
        os << "and ends";
    });
    EXPECT_EQ("outer begins and ends", readFile(file));
    EXPECT_EQ(1, std::distance(boost::filesystem::directory_iterator(dir.path), {}));
}

}  // namespace
