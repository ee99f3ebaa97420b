/*
 * Writes pairs of small texts into a temporary folder and checks how the comparison judges them,
 * then checks that a missing file raises a SystemError carrying its path. Each pair is tried in
 * both argument orders, since the outcome must not depend on which file comes first.
 */
#include "support/system/FileCompare.h"

#include <gtest/gtest.h>

#include "support/system/SystemError.h"
#include "support/system/tests/TestFiles.h"

TEST(FileCompareTest, ComparesLineByLine)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // A CR before the LF makes no difference, but a missing final LF does: "a\nb\n" and "a\nb"
    // count as different.
    const Case cases[] = {
        {"a\nb\n", "a\nb\n", true},
        {"a\nb\n", "a\nb", false},
        {"", "", true},
        {"a\r\nb\r\n", "a\nb\n", true},
        {"a\nb\n", "a\nc\n", false},
        {"a\n", "a\nb\n", false},
        {"", "\n", false},
    };
    systest::TempDir dir;
    for (const auto& c : cases) {
        const std::string a = dir.write("a.txt", c.a);
        const std::string b = dir.write("b.txt", c.b);
        EXPECT_EQ(sys::compareFileContent(a, b), c.same) << '"' << c.a << "\" \"" << c.b << '"';
        EXPECT_EQ(sys::compareFileContent(b, a), c.same) << '"' << c.b << "\" \"" << c.a << '"';
    }
}

TEST(FileCompareTest, MissingFileRaises)
{
    systest::TempDir dir;
    const std::string present = dir.write("a.txt", "x\n");
    const std::string missing = (dir.path() / "none.txt").string();
    for (const auto& pair : {std::make_pair(missing, present), std::make_pair(present, missing)}) {
        try {
            sys::compareFileContent(pair.first, pair.second);
            // Reached only when the call returned normally; the failure is recorded and the loop
            // still tries the other order.
            ADD_FAILURE() << "no error";
        } catch (const sys::SystemError& e) {
            EXPECT_NE(std::string(e.what()).find("\"Can't open file " + missing + "\""),
                      std::string::npos)
                << e.what();
        }
    }
}
