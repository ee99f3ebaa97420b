/*
 * Runs the text and CSV export and import of a Stiffset against real files in a temporary folder
 * and compares whole file contents, so a change in padding, separators or decimals shows up at
 * once. Import tests start from lists that already hold a point, which tells a refused file (lists
 * unchanged) from an accepted one (lists replaced). Failures are checked twice, by the returned
 * bool and by the message that LogCapture collects for the "Stiffset" logger. The last test
 * exports from four threads while log messages are being sent, and compares the results with
 * reference files written beforehand.
 */
#include "bodies/stiffset/StiffsetExchange.h"

#include <gtest/gtest.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <thread>
#include <vector>

#include "bodies/stiffset/Stiffset.h"
#include "library/processing/math/Vector.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

namespace {

using Rb::Stiffset;
using testsupport::LogCapture;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::vec;
using testsupport::writeFile;

// Target 3 without normal, target 1 with one.
Stiffset twoTargets()
{
    // Target 3 goes in before target 1, so an export in insertion order would differ from the
    // expected id order.
    Stiffset body("T");
    body.insertTarget(3, 1, 2, 3);
    body.insertTarget(1, 4, 5, 6, 0, 0, 1, 90);
    return body;
}

// The size check returns from this helper alone, which keeps the loop inside both vectors; the
// calling test goes on. Points must match exactly, without a tolerance.
void expectPoints(const std::vector<Vector>& got, const std::vector<Vector>& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(testsupport::maxAbsDiff(got[i], expected[i]), 0.0) << "point " << i;
}

TEST(StiffsetExchange, TextExportWritesOneLinePerTargetInIdOrder)
{
    TempDir dir;
    ASSERT_TRUE(Rb::exportToTxt(twoTargets(), dir / "t.txt"));
    // The columns are position, normal and scale. A target without normal gets three zeros, the
    // scale is written as 1, and the angle 90 of target 1 does not appear.
    EXPECT_EQ(readFile(dir / "t.txt"),
              "4.000000\t5.000000\t6.000000\t0.000000\t0.000000\t1.000000\t1.000000\n"
              "1.000000\t2.000000\t3.000000\t0.000000\t0.000000\t0.000000\t1.000000\n");
    // A body without targets still counts as a successful export and leaves an empty file.
    ASSERT_TRUE(Rb::exportToTxt(Stiffset(), dir / "empty.txt"));
    EXPECT_EQ(readFile(dir / "empty.txt"), "");

    std::vector<Vector> positions, normals;
    ASSERT_TRUE(Rb::importFromTxt(positions, normals, dir / "t.txt"));
    expectPoints(positions, {vec({4, 5, 6}), vec({1, 2, 3})});
    // A target without normal comes back as a zero normal, so both lists keep one entry per target
    // and the same index means the same target.
    expectPoints(normals, {vec({0, 0, 1}), vec({0, 0, 0})});

    EXPECT_FALSE(Rb::exportToTxt(twoTargets(), dir / "no/folder.txt"));
}

TEST(StiffsetExchange, TextExportThatCannotReachTheDiskFails)
{
    // The capture has to exist before the export runs, or the message would be missed. On Linux
    // /dev/full can be opened but refuses the data with "no space left", so the error may only
    // surface when buffered text is flushed; the export has to check the stream after that point.
    LogCapture log("Stiffset");
    EXPECT_FALSE(Rb::exportToTxt(twoTargets(), "/dev/full"));
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "Unknown error exporting to /dev/full"));
}

// Each line is one target; a line that is not one refuses the whole file
// and the lists keep what they held.
TEST(StiffsetExchange, TextImportReadsOneTargetPerLineOrRefusesTheFile)
{
    TempDir dir;
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        std::vector<Vector> positions, normals;  // after a start with one point
    };
    // No accepted case yields (9, 9, 9), so a leftover start value cannot pass for an imported
    // one.
    const std::vector<Vector> kept = {vec({9, 9, 9})};
    // A seventh number divides the other six: "2 4 6 0 0 2 2" gives position (1, 2, 3) and normal
    // (0, 0, 1). Without it nothing is divided. Three to five numbers give a zero normal, so the 4
    // and 5 of "1 2 3 4 5" are dropped. Fewer than three, more than seven, a scale of 0 or any
    // text refuses the file, even when earlier lines were good. Blank lines are skipped, and an
    // empty file succeeds with empty lists.
    const Case cases[] = {
        {"scale 2 halves everything",
         "2\t4\t6\t0\t0\t2\t2\n8 10 12 2 0 0 2\n",
         true,
         {vec({1, 2, 3}), vec({4, 5, 6})},
         {vec({0, 0, 1}), vec({1, 0, 0})}},
        {"lines of three",
         "1 2 3\n4 5 6\n7 8 9\n",
         true,
         {vec({1, 2, 3}), vec({4, 5, 6}), vec({7, 8, 9})},
         {vec({0, 0, 0}), vec({0, 0, 0}), vec({0, 0, 0})}},
        {"lines of six and seven",
         "7 14 21 7 0 0 7\n1 2 3 0 1 0\n",
         true,
         {vec({1, 2, 3}), vec({1, 2, 3})},
         {vec({1, 0, 0}), vec({0, 1, 0})}},
        {"a single short line", "1\t2\t3\n", true, {vec({1, 2, 3})}, {vec({0, 0, 0})}},
        {"five numbers, no line end", "1 2 3 4 5", true, {vec({1, 2, 3})}, {vec({0, 0, 0})}},
        {"CR LF and blank lines",
         "1 2 3\r\n\r\n  \t\n4 5 6\r\n\n",
         true,
         {vec({1, 2, 3}), vec({4, 5, 6})},
         {vec({0, 0, 0}), vec({0, 0, 0})}},
        {"empty", "", true, {}, {}},
        {"text on a line", "1 2 3 0 0 1 1\n4 5 x 6\n", false, kept, kept},
        {"a number with text", "1 2 3mm\n", false, kept, kept},
        {"two numbers", "1 2 3\n1 2\n4 5 6\n", false, kept, kept},
        {"eight numbers", "1 2 3 0 0 1 1 5\n", false, kept, kept},
        {"scale 0", "1 2 3 0 0 1 0\n", false, kept, kept},
        {"later scale 0", "1 2 3 0 0 1 1\n1 2 3 0 0 1 0\n", false, kept, kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same file is rewritten for each case, so nothing of a longer earlier text may remain
        // in it.
        writeFile(dir / "in.txt", c.text);
        std::vector<Vector> positions = kept, normals = kept;
        EXPECT_EQ(Rb::importFromTxt(positions, normals, dir / "in.txt"), c.ok);
        expectPoints(positions, c.positions);
        expectPoints(normals, c.normals);
    }
    LogCapture log("Stiffset");
    writeFile(dir / "zero.txt", "1 2 3 0 0 1 0\n");
    std::vector<Vector> positions, normals;
    Rb::importFromTxt(positions, normals, dir / "zero.txt");
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "Could not read scale 0 in file " + (dir / "zero.txt")));
    writeFile(dir / "short.txt", "1 2 3\n1 2\n");
    Rb::importFromTxt(positions, normals, dir / "short.txt");
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "Could not read line 2 in file " + (dir / "short.txt")));
    positions = kept;
    EXPECT_FALSE(Rb::importFromTxt(positions, normals, dir / "missing.txt"));
    expectPoints(positions, kept);
}

TEST(StiffsetExchange, CsvExportPadsEveryCellToItsColumn)
{
    TempDir dir;
    Stiffset body;
    // Inserted as 2, then 1; the rows below are expected in id order. Cells have three decimals,
    // so 0.0004 becomes 0.000.
    body.insertTarget(2, 12.345, -3, 100.5);
    body.insertTarget(1, 0.0004, 7.25, -0.5);
    ASSERT_TRUE(Rb::exportToCsv(body, dir / "b.csv"));
    EXPECT_EQ(readFile(dir / "b.csv"),
              "X         ;Y         ;Z         ;\n"
              "0.000     ;7.250     ;-0.500    ;\n"
              "12.345    ;-3.000    ;100.500   ;\n");

    Stiffset wide;
    // Cells are at least 10 characters wide. 123456789.125 needs 13, which widens the X column,
    // header included, while Y and Z stay at 10.
    wide.insertTarget(1, 123456789.125, 1, 1);
    ASSERT_TRUE(Rb::exportToCsv(wide, dir / "w.csv"));
    EXPECT_EQ(readFile(dir / "w.csv"),
              "X            ;Y         ;Z         ;\n"
              "123456789.125;1.000     ;1.000     ;\n");

    ASSERT_TRUE(Rb::exportToCsv(Stiffset(), dir / "e.csv"));
    EXPECT_EQ(readFile(dir / "e.csv"), "X         ;Y         ;Z         ;\n");

    // An older, longer file is replaced.
    writeFile(dir / "e.csv", std::string(500, 'x'));
    ASSERT_TRUE(Rb::exportToCsv(Stiffset(), dir / "e.csv"));
    EXPECT_EQ(readFile(dir / "e.csv"), "X         ;Y         ;Z         ;\n");
    EXPECT_FALSE(Rb::exportToCsv(body, dir / "no/folder.csv"));
}

TEST(StiffsetExchange, CsvRoundTripRoundsToThreeDecimals)
{
    TempDir dir;
    Stiffset body;
    // Three decimals turn 1.23449 into 1.234 and -2.0006 into -2.001. The ids are not in the file,
    // so only the order of the rows, 4 before 7, links a position to its target.
    body.insertTarget(7, 1.23449, -2.0006, 3);
    body.insertTarget(4, 10, 20, 30.5);
    ASSERT_TRUE(Rb::exportToCsv(body, dir / "r.csv"));
    std::vector<Vector> positions;
    ASSERT_TRUE(Rb::importFromCsv(positions, dir / "r.csv"));
    expectPoints(positions, {vec({10, 20, 30.5}), vec({1.234, -2.001, 3})});
}

TEST(StiffsetExchange, CsvImportFindsColumnsByNameAndRefusesBadCells)
{
    TempDir dir;
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        std::vector<Vector> positions;  // after a start with one point
    };
    const std::vector<Vector> kept = {vec({9, 9, 9})};
    // The header decides which column is X, Y or Z, so "3;2;1" under "Z;Y;X" is (1, 2, 3). Spaces
    // after a number are accepted, a tab before one is not. Unlike the text import, an empty line
    // between rows refuses the file; a line end after the last row is fine.
    const Case cases[] = {
        {"columns in another order",
         "Z;Y;X\n3;2;1\n6 ; 5 ;4\n",
         true,
         {vec({1, 2, 3}), vec({4, 5, 6})}},
        {"an empty last line", "X;Y;Z\n1;2;3\n", true, {vec({1, 2, 3})}},
        {"no line end", "X;Y;Z\n1;2;3", true, {vec({1, 2, 3})}},
        {"the header alone", "X;Y;Z\n", true, {}},
        {"an empty line inside", "X;Y;Z\n\n1;2;3\n", false, kept},
        {"CR LF", "X;Y;Z\r\n1;2;3\r\n", true, {vec({1, 2, 3})}},
        {"an empty cell", "X;Y;Z\n1;2;3\n1;;3\n", false, kept},
        {"a tab before a number", "X;Y;Z\n1;\t2;3\n", false, kept},
        {"text after a number", "X;Y;Z\n1;2mm;3\n", false, kept},
        {"a missing column", "X;Y\n1;2\n", false, kept},
        {"a short line", "X;Y;Z\n1;2\n", false, kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir / "in.csv", c.text);
        std::vector<Vector> positions = kept;
        EXPECT_EQ(Rb::importFromCsv(positions, dir / "in.csv"), c.ok);
        expectPoints(positions, c.positions);
    }

    LogCapture log("Stiffset");
    // The header lacks Z. This file opens but has unusable content, which gives another message
    // than the file that is missing further down.
    writeFile(dir / "bad.csv", "X;Y\n1;2\n");
    std::vector<Vector> positions;
    Rb::importFromCsv(positions, dir / "bad.csv");
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "Invalid import file, can't read data file ('" + (dir / "bad.csv") + "')"));
    // A file that cannot be read keeps the points given.
    positions = kept;
    EXPECT_FALSE(Rb::importFromCsv(positions, dir / "missing.csv"));
    expectPoints(positions, kept);
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "Unknown error importing from " + (dir / "missing.csv")));
}

// Exports at the same time, and messages of any logger meanwhile, never end
// up in each other's file.
TEST(StiffsetExchange, ConcurrentCsvExportsKeepToTheirOwnFiles)
{
    TempDir dir;
    std::vector<Stiffset> bodies(4);
    std::vector<std::string> expected;
    for (int b = 0; b < 4; ++b) {
        // Body b gets b + 1 targets with X from 100 * b upwards, for example 200, 201 and 202 for
        // body 2. Rows that land in a wrong file therefore always change its content.
        for (int t = 0; t <= b; ++t) bodies[b].insertTarget(t, 100 * b + t, b, t);
        // The reference files are written one after another before any thread starts, so they show
        // the undisturbed output.
        ASSERT_TRUE(Rb::exportToCsv(bodies[b], dir / ("ref" + std::to_string(b) + ".csv")));
        expected.push_back(readFile(dir / ("ref" + std::to_string(b) + ".csv")));
    }
    std::vector<std::thread> threads;
    // One int per thread: each thread writes only its own element, so no lock is needed. A
    // std::vector<bool> would not allow this, because its elements can share a byte.
    std::vector<int> failures(4, 0);
    // The body number is captured by value since the loop variable changes while threads run. The
    // rest is captured by reference and outlives the threads because they are joined below.
    for (int b = 0; b < 4; ++b)
        threads.emplace_back([&, b] {
            const std::string name = dir / ("out" + std::to_string(b) + ".csv");
            for (int round = 0; round < 25; ++round) {
                // Sent before every export, so a message caught by an open export file would break
                // the comparison that follows.
                LOG4CPLUS_INFO(log4cplus::Logger::getInstance("RBDBExport"), "stray message");
                if (!Rb::exportToCsv(bodies[b], name) || readFile(name) != expected[b])
                    ++failures[b];
            }
        });
    // The counters may be read only after all threads have ended.
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
