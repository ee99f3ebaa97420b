#include "platform/win/Process.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>

TEST(Process, CountsByNameWithoutCaseOrExeSuffix)
{
    const std::string self = program_invocation_short_name;  // this test program
    const int count = win::countProcessesByName(self);
    EXPECT_GE(count, 1);

    std::string upper = self;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(count, win::countProcessesByName(upper + ".EXE"));
    EXPECT_EQ(count, win::countProcessesByName(self + ".exe"));

    EXPECT_EQ(0, win::countProcessesByName(""));
    EXPECT_EQ(0, win::countProcessesByName("no-such-program-4711"));
    EXPECT_EQ(0, win::countProcessesByName(self.substr(0, self.size() - 1)));  // whole names only
}
