/*
 * Checks the file names built from a scale bar's name and the names picked out of lists of files.
 * The build functions keep the folder part of the bar's name, while the two list functions turn
 * file names into bar or trajectory names. Both list functions run over tables of cases, with a
 * fresh copy of the input since handleSbList empties its argument.
 */
#include "settings/StereoCalibSettings.h"

#include <gtest/gtest.h>

TEST(StereoCalibSettings, ScaleBarAndTrajectoryNames)
{
    StereoCalibSettings s;
    s._sbName = "SB12";
    EXPECT_EQ(s.buildXYName(), "SB12-horiz.sb");
    EXPECT_EQ(s.buildZName(), "SB12-45deg.sb");
    EXPECT_EQ(StereoCalibSettings::buildZName("X"), "X-45deg.sb");
    // 1 gives Small and 2 gives Middle; 0 and 3 both give Full.
    EXPECT_EQ(s.buildTrajectoryName(1), "trajectorySBSmall.txt");
    EXPECT_EQ(s.buildTrajectoryName(0), "trajectorySBFull.txt");
    s._sbName = "C:\\bars\\SB12";
    EXPECT_EQ(s.buildTrajectoryName(2), "C:\\bars\\trajectorySBMiddle.txt");
    s._sbName = "/data/bars/SB12";
    EXPECT_EQ(s.buildTrajectoryName(3), "/data/bars/trajectorySBFull.txt");
}

TEST(StereoCalibSettings, ScaleBarListKeepsCompletePairs)
{
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> bars;
    };
    // A bar needs both its horiz and its 45deg file: D lacks the second, and C.sb has neither
    // ending. A repeated horiz file still gives one A.
    const Case cases[] = {
        {{"A-horiz.sb", "B-45deg.sb", "A-45deg.sb", "C.sb", "B-horiz.sb", "D-horiz.sb"},
         {"A", "B"}},
        {{"A-horiz.sb", "A-horiz.sb", "A-45deg.sb"}, {"A"}},
        {{"A-45deg.sb"}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> files = c.files;
        EXPECT_EQ(StereoCalibSettings::handleSbList(files), c.bars);
        EXPECT_TRUE(files.empty());
        // The store's form answers the same and leaves its list alone.
        files = c.files;
        std::vector<std::string> list{"kept"};
        EXPECT_EQ(StereoCalibSettings::handleSbList(files, "/data/calibration sticks", list),
                  c.bars);
        EXPECT_TRUE(files.empty());
        EXPECT_EQ(list, std::vector<std::string>{"kept"});
    }
}

TEST(StereoCalibSettings, TrajectoryListKeepsStemsOfOddCount)
{
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> names;
    };
    // Each further file with the same stem toggles it: t1 is added, removed by t1.dat, then added
    // again by t1.x, which puts it after t2. Only the last extension is cut, and an empty name
    // closes every list, even for no files.
    const Case cases[] = {
        {{"t1.txt", "t2.txt", "readme"}, {"t1", "t2", ""}},
        {{"a.b.txt"}, {"a.b", ""}},
        {{"t1.txt", "t1.dat"}, {""}},
        {{"t1.txt", "t2.txt", "t1.dat", "t1.x"}, {"t2", "t1", ""}},
        {{}, {""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> files = c.files;
        EXPECT_EQ(StereoCalibSettings::handleTjList(files), c.names);
        EXPECT_EQ(files, c.files);
    }
}
