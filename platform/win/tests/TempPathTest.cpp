/*
 * Checks that GetTempPathA answers TMPDIR, or /tmp/ when that is empty or unset, ending in one
 * slash, and what it returns for a short buffer. Each test sets the variable through a scoped
 * object that restores it, even when an expectation fails.
 */
#include "platform/win/TempPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

// TMPDIR for the life of the object.
class TmpDir {
public:
    explicit TmpDir(const char* value)
    {
        // Copied before the change, since setenv may invalidate the string getenv returned. It
        // stays disengaged when TMPDIR was unset, so the destructor can tell unset from empty.
        if (const char* old = std::getenv("TMPDIR")) _old = old;
        if (value)
            ::setenv("TMPDIR", value, 1);
        else
            ::unsetenv("TMPDIR");
    }
    ~TmpDir()
    {
        if (_old)
            ::setenv("TMPDIR", _old->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> _old;
};

TEST(TempPath, TmpdirElseTheSystemFolderWithAFinalSeparator)
{
    struct Case {
        const char* tmpdir;
        const char* expected;
    };
    const Case cases[] = {{"/var/work", "/var/work/"},
                          {"/var/work/", "/var/work/"},
                          {"", "/tmp/"},
                          {nullptr, "/tmp/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpdir ? c.tmpdir : "(unset)");
        TmpDir env(c.tmpdir);
        char buffer[64];
        EXPECT_EQ(win::GetTempPathA(sizeof buffer, buffer), std::strlen(c.expected));
        EXPECT_STREQ(buffer, c.expected);
    }
}

TEST(TempPath, ShortBufferGetsTheSizeNeededAndStaysUntouched)
{
    TmpDir env("/var/work");
    char buffer[10] = "untouched";
    EXPECT_EQ(win::GetTempPathA(10, buffer), 11u);  // "/var/work/" and the NUL
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(win::GetTempPathA(0, nullptr), 11u);
    // The smallest buffer that fits: success returns the length without the NUL, 10, while a short
    // buffer returned 11 with it.
    char exact[11];
    EXPECT_EQ(win::GetTempPathA(11, exact), 10u);
    EXPECT_STREQ(exact, "/var/work/");
}

}  // namespace
