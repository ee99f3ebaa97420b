// Damaged domain files: the archive library's error reaches the caller, the
// domain stays unloaded and is read again on the next lookup.
#include <gtest/gtest.h>

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/xml_archive_exception.hpp>
#include <boost/filesystem.hpp>

#include "support/lang/TxtData.h"
#include "testing/TestSupport.h"

namespace fs = boost::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

struct DamagedDomainFiles : ::testing::Test {
    testsupport::TempDir root{"lang-damaged"};
    TxtData& txt = TxtData::getInstance();

    void SetUp() override
    {
        fs::create_directories(root.path / "lang" / "EN");
        txt.clear();
        txt.setRoot(root.path.string());
        txt.setLanguage("EN");
        txt.setDomain("ui");
    }
    void TearDown() override { txt.clear(); }
    std::string domainFile() const { return root / "lang/EN/ui_EN.dat"; }
};

// The library's archive reads the closing tag in its destructor, where a
// missing tag ended the program at the first lookup.
TEST_F(DamagedDomainFiles, FileWithoutItsClosingTagIsRefused)
{
    txt.addMessage("ui", "hello");
    ASSERT_TRUE(txt.saveDomain("ui"));
    const std::string good = readFile(domainFile());
    const auto tag = good.rfind("</boost_serialization>");
    ASSERT_NE(std::string::npos, tag);
    txt.clear();
    SetUp();

    for (const std::string& damaged : {good.substr(0, tag), good.substr(0, tag + 10)}) {
        writeFile(domainFile(), damaged);
        EXPECT_THROW(txt.gettext(0), boost::archive::archive_exception);
        EXPECT_THROW(txt.loadDomain("ui"), boost::archive::archive_exception);
    }
    writeFile(domainFile(), good);
    EXPECT_EQ("hello", txt.gettext(0));  // still unloaded, so read again
}

// An end tag longer than its item's name: the library compared them reading
// past the end of the name.
TEST_F(DamagedDomainFiles, EndTagOfAnotherLengthIsRefused)
{
    txt.addMessage("ui", "hello");
    ASSERT_TRUE(txt.saveDomain("ui"));
    std::string file = readFile(domainFile());
    const auto at = file.find("</second>");
    ASSERT_NE(std::string::npos, at);
    file.replace(at, 9, "</secondAndMuchMore>");
    writeFile(domainFile(), file);
    EXPECT_THROW(txt.loadDomain("ui"), boost::archive::xml_archive_exception);
}

}  // namespace
