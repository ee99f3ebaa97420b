#include "support/admin/FileTools.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <boost/regex.hpp>
#include <fstream>
#include <sstream>

#include "support/admin/tests/AdminTestSupport.h"

using admintest::errorMessage;
namespace fs = boost::filesystem;

namespace {

struct FileToolsTest : ::testing::Test {
    admintest::TempDir dir;

    std::string file(const std::string& leaf, const std::string& content = "x") const
    {
        const std::string path = dir / leaf;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string folder(const std::string& leaf) const
    {
        const std::string path = dir / leaf;
        fs::create_directories(path);
        return path;
    }
    static std::string content(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST(FileNameChecks, WholePathsAndNameParts)
{
    struct Case {
        std::string text;
        bool path, part;
    };
    const Case cases[] = {
        {"run1.csv", true, true},
        {"data\\run1.csv", true, false},
        {"data/run1.csv", true, false},
        {"C:/x", true, false},
        {"", true, false},
        {".", true, false},
        {"..", true, false},
        {"...", true, true},
        {"a..b", true, true},
        {std::string("a\0b", 3), true, false},
        {"a*b", false, false},
        {"a?b", false, false},
        {"a\"b", false, false},
        {"a<b", false, false},
        {"a>b", false, false},
        {"a|b", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.path, admin::checkFilePartName(c.text)) << c.text;
        EXPECT_EQ(c.part, admin::checkNamePart(c.text)) << c.text;
    }
}

TEST(FileNameSplitting, EitherSeparatorOnInputSlashesOut)
{
    struct Case {
        const char *path, *dir, *leaf, *base, *extension;
    };
    const Case cases[] = {
        {"C:/x/report.tar.gz", "C:/x", "report.tar.gz", "report.tar", ".gz"},
        {"C:\\x\\report.tar.gz", "C:/x", "report.tar.gz", "report.tar", ".gz"},
        {"/data\\run/README", "/data/run", "README", "README", ""},
        {"notes.txt", "", "notes.txt", "notes", ".txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.dir, admin::getFileDir(c.path)) << c.path;
        EXPECT_EQ(c.leaf, admin::getFileLeaf(c.path)) << c.path;
        EXPECT_EQ(c.base, admin::getFileNameBaseName(c.path)) << c.path;
        EXPECT_EQ(c.extension, admin::getFileNameExtension(c.path)) << c.path;
    }
    EXPECT_EQ("Incorrect file name", errorMessage([] { admin::getFileDir("a/b*.txt"); }));
}

TEST_F(FileToolsTest, ChecksOfDirectoriesAndFiles)
{
    const std::string f = file("a.txt");
    const std::string d = folder("sub");
    const std::string missing = dir / "missing";
    EXPECT_EQ("", errorMessage([&] { admin::checkDirectory(d); }));
    EXPECT_EQ("Not a directory", errorMessage([&] { admin::checkDirectory(f); }));
    EXPECT_EQ("Does not exist", errorMessage([&] { admin::checkDirectory(missing); }));
    EXPECT_EQ("Incorrect file name", errorMessage([&] { admin::checkDirectory(d + "/*"); }));
    EXPECT_EQ("", errorMessage([&] { admin::checkFile(f); }));
    EXPECT_EQ("Not a file but a directory", errorMessage([&] { admin::checkFile(d); }));
    EXPECT_EQ("Does not exist", errorMessage([&] { admin::checkFile(missing); }));
    EXPECT_TRUE(admin::exist(f));
    EXPECT_TRUE(admin::exist(d));
    EXPECT_FALSE(admin::exist(missing));
    EXPECT_EQ("Incorrect file name", errorMessage([&] { admin::exist(f + "?"); }));
    // Backslashes separate too.
    EXPECT_EQ("", errorMessage([&] { admin::checkFile(dir.path.string() + "\\a.txt"); }));
}

TEST_F(FileToolsTest, RenameRefusesAnExistingTarget)
{
    const std::string a = file("a.txt", "alpha");
    const std::string b = file("b.txt", "beta");
    EXPECT_EQ("Already exists", errorMessage([&] { admin::renameFile(a, b); }));
    EXPECT_EQ("alpha", content(a));
    EXPECT_EQ("beta", content(b));

    const std::string c = dir / "c.txt";
    EXPECT_TRUE(admin::renameFile(a, c));
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ("alpha", content(c));
    EXPECT_EQ("Does not exist", errorMessage([&] { admin::renameFile(a, dir / "d.txt"); }));
    EXPECT_EQ("Not a file but a directory",
              errorMessage([&] { admin::renameFile(folder("sub"), dir / "d"); }));
    EXPECT_EQ("Incorrect file name", errorMessage([&] { admin::renameFile(c, dir / "<d>"); }));
    EXPECT_TRUE(fs::exists(c));
}

TEST_F(FileToolsTest, CopyRefusesAnExistingTargetWithALogLine)
{
    const std::string a = file("a.txt", "alpha");
    const std::string b = file("b.txt", "beta");
    admintest::LogCapture log("Admin");
    EXPECT_FALSE(admin::copyFile(a, b));
    EXPECT_TRUE(log.has(40000, "copying file " + a + " to " + b));
    EXPECT_EQ("beta", content(b));

    const std::string c = dir / "c.txt";
    EXPECT_TRUE(admin::copyFile(a, c));
    EXPECT_EQ("alpha", content(c));
    EXPECT_EQ("alpha", content(a));
    EXPECT_FALSE(admin::copyFile(dir / "missing", dir / "e.txt"));
    EXPECT_EQ("Incorrect file name", errorMessage([&] { admin::copyFile(a, "|"); }));
}

TEST_F(FileToolsTest, EraseOnlyFiles)
{
    const std::string a = file("a.txt");
    const std::string d = folder("sub");
    EXPECT_EQ("Not a file but a directory", errorMessage([&] { admin::eraseFile(d); }));
    EXPECT_EQ("Does not exist", errorMessage([&] { admin::eraseFile(dir / "missing"); }));
    EXPECT_TRUE(admin::eraseFile(a));
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(d));
}

TEST_F(FileToolsTest, SizesAreWhole)
{
    EXPECT_EQ(5u, admin::getFileSize(file("five", "12345")));
    EXPECT_EQ(0u, admin::getFileSize(file("empty", "")));
    EXPECT_EQ("Not a file but a directory", errorMessage([&] { admin::getFileSize(folder("d")); }));
    EXPECT_EQ("Does not exist", errorMessage([&] { admin::getFileSize(dir / "missing"); }));

    // A sparse file past 4 GiB keeps its high bits.
    const std::string big = dir / "big";
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::uint64_t size = (std::uint64_t(1) << 32) + 3;
    const bool truncated = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    if (!truncated) GTEST_SKIP() << "no large sparse files here";
    EXPECT_EQ(size, admin::getFileSize(big));
}

TEST_F(FileToolsTest, DirectoryNamesSortedAndMatchedWhole)
{
    for (const char* d : {"FR", "EN", "DE", "XEN"}) folder(d);
    file("README");
    EXPECT_EQ((std::vector<std::string>{"DE", "EN", "FR", "XEN"}),
              admin::getDirNames(dir.path.string(), ".*"));
    EXPECT_EQ((std::vector<std::string>{"EN"}), admin::getDirNames(dir.path.string(), "E."));
    EXPECT_EQ("Does not exist", errorMessage([&] { admin::getDirNames(dir / "missing", ".*"); }));
    EXPECT_EQ("Not a directory", errorMessage([&] { admin::getDirNames(dir / "README", ".*"); }));
    EXPECT_EQ("Incorrect file name", errorMessage([&] { admin::getDirNames(dir / "*", ".*"); }));
    EXPECT_THROW(admin::getDirNames(dir.path.string(), "(unclosed"), boost::regex_error);
}

TEST_F(FileToolsTest, FilesByExactExtension)
{
    file("a.txt");
    file("b.TXT");
    file("c.txt.bak");
    file("d.txt");
    folder("e.txt");
    std::vector<std::string> names = admin::getFileNamesWithExtension(dir.path.string(), ".txt");
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"a.txt", "d.txt"}), names);
    EXPECT_EQ("Bad extension name ('.' not present)",
              errorMessage([&] { admin::getFileNamesWithExtension(dir.path.string(), "txt"); }));
    EXPECT_EQ("Bad extension name ('.' not present)",
              errorMessage([&] { admin::getFileNamesWithExtension(dir / "missing", ""); }));
    EXPECT_EQ("Does not exist",
              errorMessage([&] { admin::getFileNamesWithExtension(dir / "missing", ".txt"); }));
    EXPECT_EQ("Not a directory",
              errorMessage([&] { admin::getFileNamesWithExtension(dir / "a.txt", ".txt"); }));
}

}  // namespace
