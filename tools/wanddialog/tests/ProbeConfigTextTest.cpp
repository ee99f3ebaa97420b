// The dump lines and the bounded reading of parameter files.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "testing/TestSupport.h"
#include "tools/wanddialog/ProbeConfigText.h"

using namespace wanddialog;

TEST(ProbeConfigText, VersionsAndDumpLines)
{
    EXPECT_EQ(versionText(0x01020003u), "1.2-3");
    EXPECT_EQ(versionText(0xFFFFFFFFu), "255.255-65535");
    EXPECT_EQ(dongleHardwareText(0x174210A5u), "5954-4261");
    EXPECT_EQ(dumpLine("Probe Id ", "4660"), "Probe Id            4660");
    EXPECT_EQ(dumpLine("Low Batt. Threshold", "20"), "Low Batt. Threshold 20");
    EXPECT_EQ(dumpLine("A label longer than twenty", "1"), "A label longer than twenty1");
    EXPECT_EQ(errorValue(19), "ERR19");
}

// A blank of the label matches any run of white space (none included, as
// sscanf does); the number may follow blanks and ends the match.
TEST(ProbeConfigText, LabelsAndNumbers)
{
    struct Case {
        const char* line;
        bool matches;
        int value;
    };
    const Case cases[] = {
        {"Time To Shutdown    1800000", true, 1800000},
        {"Time\tTo  Shutdown 5 and more", true, 5},
        {"TimeToShutdown 7", true, 7},
        {"Time To Shutdown -3", true, -3},
        {"  Time To Shutdown 1", false, 0},
        {"Time To Shutdown", false, 0},
        {"Time To Shutdown x1", false, 0},
        {"Time To Shutdown 99999999999", false, 0},
        {"Notify To Shutdown 1", false, 0},
    };
    for (const Case& c : cases) {
        int value = 0;
        EXPECT_EQ(matchNumber(c.line, "Time To Shutdown", value), c.matches) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
    std::string word;
    EXPECT_TRUE(matchWord("Buzzer Enabled      YES\r", "Buzzer Enabled", word));
    EXPECT_EQ(word, "YES");
    EXPECT_TRUE(matchWord("Buzzer Enabled " + std::string(600, 'w'), "Buzzer Enabled", word));
    EXPECT_EQ(word.size(), kMaxWordLength);
    EXPECT_FALSE(matchWord("Buzzer Enabled   ", "Buzzer Enabled", word));
}

// Lines end at LF or CR LF; a line over 512 characters is one line, too long.
TEST(ProbeConfigText, LinesAreBounded)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "f", "one\r\n" + std::string(512, 'a') + "\n" + std::string(513, 'b') +
                                          "\nafter\n\nlast");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen((dir / "f").c_str(), "rb"), &std::fclose);
    ASSERT_TRUE(f);
    std::string line;
    ASSERT_EQ(readLine(f.get(), line), LineRead::Line);
    EXPECT_EQ(line, "one");
    ASSERT_EQ(readLine(f.get(), line), LineRead::Line);
    EXPECT_EQ(line.size(), 512u);
    EXPECT_EQ(readLine(f.get(), line), LineRead::TooLong);
    EXPECT_TRUE(line.empty());
    ASSERT_EQ(readLine(f.get(), line), LineRead::Line);
    EXPECT_EQ(line, "after");
    ASSERT_EQ(readLine(f.get(), line), LineRead::Line);
    EXPECT_EQ(line, "");
    ASSERT_EQ(readLine(f.get(), line), LineRead::Line);
    EXPECT_EQ(line, "last");
    EXPECT_EQ(readLine(f.get(), line), LineRead::End);
}
