/*
 * Runs client-supplied paths and bare file names through the conductor's two checks and compares
 * the verdicts. For paths, the test builds one allowed folder and one foreign folder on disk,
 * links them, and walks a table in which a row without a reason must return a path and a row with
 * one must raise an error naming reason and path. The name check only looks at the string, so its
 * test needs no files.
 */
#include "server/conductor/PathPolicy.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "testing/TestSupport.h"

namespace pathpolicytest {

namespace fs = boost::filesystem;
using conductor::PathUse;

TEST(PathPolicyTest, ClientPathsInsideAndOutsideTheRoots)
{
    testsupport::TempDir root("policy-root");
    testsupport::TempDir other("policy-other");
    fs::create_directories(root.path / "sub");
    testsupport::writeFile(root / "sub/a.txt", "x");
    testsupport::writeFile(other / "b.txt", "x");
    // Both links lie inside the root but lead out of it, one through a folder and one as the file
    // itself. Comparing the path text with the root would accept them, so their refusal shows that
    // links are followed first.
    fs::create_symlink(other.path, root.path / "out");
    fs::create_symlink(other.path / "b.txt", root.path / "link.txt");
    const std::vector<std::string> roots{root.path.string()};
    // An accepted path comes back resolved, so it is compared with the canonical root; the
    // temporary folder may itself be reached through a link.
    const std::string r = fs::canonical(root.path).string();
    struct Case {
        std::string path;
        PathUse use;
        std::string reason;  // empty: accepted
        std::string shown = "";  // the path in the message, when not the path
    };
    // A file that does not exist yet passes for Write but not for Read. The row with a zero byte
    // builds it as a string of length one, because a literal would end there; the message shows
    // that byte as a question mark.
    const std::vector<Case> cases{
        {root / "sub/a.txt", PathUse::Read, ""},
        {root / "sub/./x/../a.txt", PathUse::Read, ""},
        {root / "sub/new.txt", PathUse::Write, ""},
        {other / "b.txt", PathUse::Read, "outside the allowed folders"},
        {root / "sub/../../b.txt", PathUse::Read, "outside the allowed folders"},
        {root / "out/b.txt", PathUse::Read, "outside the allowed folders"},
        {root / "link.txt", PathUse::Read, "outside the allowed folders"},
        {root / "sub", PathUse::Read, "not a regular file"},
        {root / "sub/missing.txt", PathUse::Read, "not a regular file"},
        {root / "sub/.hidden", PathUse::Write, "hidden file name"},
        {root / "sub/a.exe", PathUse::Write, "extension not allowed"},
        {std::string(root / "a") + std::string(1, '\0') + "b", PathUse::Read, "control character",
         root / "a?b"},
        {"", PathUse::Read, "empty path"},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.path);
        if (c.shown.empty()) c.shown = c.path;
        if (c.reason.empty()) {
            const std::string got = conductor::checkClientPath(c.path, roots, c.use, {".txt", ".csv"});
            EXPECT_EQ(got.compare(0, r.size(), r), 0) << got;
        } else {
            EXPECT_TRUE(testsupport::raises(
                [&] { conductor::checkClientPath(c.path, roots, c.use, {".txt", ".csv"}); },
                "Path refused : " + c.reason + " : " + c.shown));
        }
    }
    // Writing over a folder is refused.
    fs::create_directories(root.path / "dir.txt");
    // No extension list is passed here, and the name looks like an ordinary file, so the refusal
    // comes from what is on the disk.
    EXPECT_TRUE(testsupport::raises(
        [&] { conductor::checkClientPath(root / "dir.txt", roots, PathUse::Write); },
        "Path refused : not a regular file : " + root / "dir.txt"));
}

TEST(PathPolicyTest, PlainFileNames)
{
    for (const char* name : {"body1", "a.rb", "..x"})
        EXPECT_TRUE(conductor::isPlainFileName(name)) << name;
    // The length 3 keeps the zero byte inside the name; without it the string would be just "a",
    // which is a valid name.
    for (const std::string& name : {std::string(), std::string("."), std::string(".."),
                                    std::string("a/b"), std::string("a\\b"), std::string("a\tb"),
                                    std::string("a\0b", 3), std::string(256, 'x')})
        EXPECT_FALSE(conductor::isPlainFileName(name)) << name;
    // 255 characters is the longest name accepted; the 256 above is the first one refused.
    EXPECT_TRUE(conductor::isPlainFileName(std::string(255, 'x')));
}

}  // namespace pathpolicytest
