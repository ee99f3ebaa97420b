#include "platform/win/ShellPath.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/win/Registry.h"
#include "testing/RegistryTestSupport.h"
#include "testing/TestSupport.h"

using namespace win;

namespace {

// A MAX_PATH buffer holding `text`.
struct PathBuffer {
    char16_t chars[kMaxPathChars] = {};
    explicit PathBuffer(const std::u16string& text) { text.copy(chars, text.size()); }
    std::u16string text() const { return chars; }
};

}  // namespace

TEST(ShellPath, RelativeNamesAndTheFolderOfAFile)
{
    struct Case {
        const char16_t* path;
        BOOL relative;
        const char16_t* folder;
        BOOL cut;
    };
    const Case cases[] = {
        {u"/opt/scripts/protocol.js", 0, u"/opt/scripts", 1},
        {u"/protocol.js", 0, u"/", 1},
        {u"/", 0, u"/", 0},
        {u"protocol.js", 1, u"", 1},
        {u"pages/dialog.htm", 1, u"pages", 1},
        {u"C:\\scripts\\protocol.js", 0, u"C:\\scripts", 1},
        {u"\\\\server\\share", 0, u"\\\\server", 1},
        {u"http://localhost/page.htm", 1, u"http://localhost", 1},
        {u"", 1, u"", 0},
    };
    for (const Case& c : cases) {
        PathBuffer path(c.path);
        EXPECT_EQ(c.relative, PathIsRelativeW(path.chars))
            << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));
        EXPECT_EQ(c.cut, PathRemoveFileSpecW(path.chars))
            << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));
        EXPECT_EQ(std::u16string(c.folder), path.text());
    }
}

TEST(ShellPath, AppendJoinsWithOneSeparatorAndRefusesWhatDoesNotFit)
{
    struct Case {
        const char16_t* path;
        const char16_t* more;
        const char16_t* joined;
    };
    const Case cases[] = {
        {u"/opt/scripts", u"page.htm", u"/opt/scripts/page.htm"},
        {u"/opt/scripts/", u"page.htm", u"/opt/scripts/page.htm"},
        {u"/", u"page.htm", u"/page.htm"},
        {u"", u"page.htm", u"page.htm"},
        {u"/opt", u"/pages/page.htm", u"/opt/pages/page.htm"},
        {u"/opt", u"", u"/opt"},
    };
    for (const Case& c : cases) {
        PathBuffer path(c.path);
        EXPECT_EQ(1, PathAppendW(path.chars, c.more));
        EXPECT_EQ(std::u16string(c.joined), path.text());
    }

    // 259 characters fit with the terminator, 260 do not.
    const std::u16string folder = u"/" + std::u16string(250, u'd');
    PathBuffer fits(folder);
    EXPECT_EQ(1, PathAppendW(fits.chars, u"1234567"));
    EXPECT_EQ(259u, fits.text().size());
    PathBuffer tooLong(folder);
    EXPECT_EQ(0, PathAppendW(tooLong.chars, u"12345678"));
    EXPECT_EQ(folder, tooLong.text());
}

TEST(ShellPath, ExistenceAndContentTypeFromTheClassesRoot)
{
    testsupport::TempRegistryStore store;
    testsupport::TempDir dir{"shell-path"};
    testsupport::writeFile(dir / "page.htm", "<html></html>");
    testsupport::writeFile(dir / "page.txt", "text");
    const auto wide = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
    EXPECT_EQ(1, PathFileExistsW(wide(dir / "page.htm").c_str()));
    EXPECT_EQ(1, PathFileExistsW(wide(dir.path.string()).c_str()));
    EXPECT_EQ(0, PathFileExistsW(wide(dir / "missing.htm").c_str()));
    EXPECT_EQ(0, PathFileExistsW(u""));

    // No HKCR entries: only the HTML extensions are known.
    EXPECT_EQ(1, PathIsContentTypeW(u"/x/page.htm", u"text/html"));
    EXPECT_EQ(1, PathIsContentTypeW(u"/x/PAGE.HTML", u"Text/HTML"));
    EXPECT_EQ(0, PathIsContentTypeW(u"/x/page.txt", u"text/html"));
    EXPECT_EQ(0, PathIsContentTypeW(u"/x.htm/page", u"text/html"));
    EXPECT_EQ(0, PathIsContentTypeW(u"/x/page.htm", u"text/plain"));

    RegKey key;
    ASSERT_EQ(RegStatus::Ok,
              regCreateKey(RegKey::root(RegRoot::ClassesRoot), ".txt", RegAccess::ReadWrite, key));
    ASSERT_EQ(RegStatus::Ok, regSetString(key, "Content Type", "text/plain"));
    regCloseKey(key);
    ASSERT_EQ(RegStatus::Ok,
              regCreateKey(RegKey::root(RegRoot::ClassesRoot), ".htm", RegAccess::ReadWrite, key));
    ASSERT_EQ(RegStatus::Ok, regSetString(key, "Content Type", "application/xhtml+xml"));
    regCloseKey(key);
    EXPECT_EQ(1, PathIsContentTypeW(u"/x/page.txt", u"text/plain"));
    EXPECT_EQ(0, PathIsContentTypeW(u"/x/page.htm", u"text/html"));  // the registry's answer holds
    EXPECT_EQ(1, PathIsContentTypeW(u"/x/page.html", u"text/html"));
}
