/*
 * Pins down the tip database's text file value by value and checks what saving and restoring do
 * when something goes wrong. Files are either written by the database itself or put together by
 * hand from a valid template with one value replaced. A save keeps the earlier file under the same
 * name with .sav added, and a failed save must leave that earlier content readable. Restoring
 * merges into the tips in memory; a damaged file empties them, while a missing file or a refused
 * path leaves them alone.
 */
#include <log4cplus/loglevel.h>

#include <boost/archive/basic_archive.hpp>
#include <cstdio>
#include <sstream>

#include "frame/TipDB.h"
#include "frame/tests/TipTestSupport.h"
#include "testing/FileFaults.h"

using testsupport::raises;

namespace {

const char* const kBackboneLogger = "Conductor.Backbone";

// The text archive's header for the library version of this build.
std::string archiveHeader()
{
    // The leading 22 is the length of the signature text: 13 letters, two colons and 7 letters.
    // The version is taken from the library in use, so the expected header follows it.
    return "22 serialization::archive " +
           std::to_string(static_cast<unsigned>(boost::archive::BOOST_ARCHIVE_VERSION()));
}

// The values of a text archive one by one; a string is its length and then
// its characters as one value.
std::vector<std::string> archiveValues(const std::string& text)
{
    // Splitting at white space makes line breaks irrelevant. A name with a blank would fall into
    // several values, so the tips compared this way have one-word names.
    std::istringstream is(text);
    std::vector<std::string> values;
    std::string token;
    while (is >> token) values.push_back(token);
    return values;
}

// Gives the form used in the file: 8 February 2010, 14:03:27 becomes 20100208T140327, which is 15
// characters. Fractions of a second are dropped.
std::string isoDate(const boost::posix_time::ptime& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", int(t.date().year()),
                  int(t.date().month()), int(t.date().day()), int(t.time_of_day().hours()),
                  int(t.time_of_day().minutes()), int(t.time_of_day().seconds()));
    return text;
}

struct TipDBFile : ::testing::Test {
    testsupport::TempDir dir{"tipdb"};
    std::string path = dir / "styliiDB.dat";

    // Tip 0 bent with calibrations for B then A, tip 1 straight without.
    static TipDB twoTips()
    {
        // The first two tips inserted into an empty database get ids 0 and 1.
        TipDB db;
        db.insertTip("Ruby", 2.5, true);
        db.insertTip("Steel", 1.25, false);
        // B is entered before A on purpose, so the saved file shows that calibrations are ordered
        // by frontage and not by entry. The coordinates have exact binary values.
        const double coordB[3] = {1.5, -2.25, 100.0}, dirB[3] = {0.0, 0.0, 1.0};
        const double coordA[3] = {-0.5, 0.75, 64.0}, dirA[3] = {0.0, -1.0, 0.0};
        db.setTipCalib(0, "B", ProbeTipCalib(coordB, dirB));
        db.setTipCalib(0, "A", ProbeTipCalib(coordA, dirA));
        return db;
    }

    // A hand-made file of one tip (id 7), one calibration for frontage A.
    static std::string oneTipFile(const std::string& count = "1", const std::string& id = "7",
                                  const std::string& name = "4 Tip7",
                                  const std::string& bended = "0",
                                  const std::string& coordCount = "3",
                                  const std::string& date = "15 20100208T140327")
    {
        // The defaults form a valid file and each argument replaces one part. Strings carry their
        // length in front, as in "4 Tip7", so a test can also make the length disagree with the
        // text.
        return archiveHeader() + " " + count + " " + id + " 1 2\n0 " + name +
               " 2.50000000000000000e+00 " + bended + " 1 1 A 1 1\n1 " + coordCount +
               " 1 2 3 3 0 0 1 " + date;
    }
};

TEST_F(TipDBFile, SavesTheValuesOfTheFileInOrder)
{
    TipDB db = twoTips();
    ASSERT_TRUE(db.save(path));
    // The test does not choose the dates, so they are asked from the database before the
    // comparison.
    const std::string dateA = isoDate(db.tipCalibData(0, "A").calibDate());
    const std::string dateB = isoDate(db.tipCalibData(0, "B").calibDate());
    const std::vector<std::string> header = archiveValues(archiveHeader());
    std::vector<std::string> expected = header;
    // Tracking and version are written only with the first tip and the first calibration. Object
    // numbers run on across both kinds: tip 0 is 0, its calibrations are 1 and 2, and tip 1 is 3.
    const std::vector<std::string> body = {
        "2",  // tips
        "0",
        "1",
        "2",
        "0",  // id, tracking, version, object
        "4",
        "Ruby",
        "2.50000000000000000e+00",
        "1",
        "2",  // name, diameter, bent, calibrations
        "1",
        "A",
        "1",
        "1",
        "1",  // frontage, tracking, version, object
        "3",
        "-5.00000000000000000e-01",
        "7.50000000000000000e-01",
        "6.40000000000000000e+01",
        "3",
        "0.00000000000000000e+00",
        "-1.00000000000000000e+00",
        "0.00000000000000000e+00",
        "15",
        dateA,  //
        "1",
        "B",
        "2",  // frontage, object
        "3",
        "1.50000000000000000e+00",
        "-2.25000000000000000e+00",
        "1.00000000000000000e+02",
        "3",
        "0.00000000000000000e+00",
        "0.00000000000000000e+00",
        "1.00000000000000000e+00",
        "15",
        dateB,  //
        "1",
        "3",  // id, object
        "5",
        "Steel",
        "1.25000000000000000e+00",
        "0",
        "0",  //
    };
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(expected, archiveValues(testsupport::readFile(path)));

    TipDB back;
    ASSERT_TRUE(back.restore(path));
    std::list<unsigned short> ids;
    back.getListTipIds(ids);
    EXPECT_EQ((std::list<unsigned short>{0, 1}), ids);
    for (unsigned short id : {0, 1}) {
        std::string name, nameBack;
        double diameter, diameterBack;
        bool bended, bendedBack;
        db.getTipData(id, name, diameter, bended);
        back.getTipData(id, nameBack, diameterBack, bendedBack);
        EXPECT_EQ(name, nameBack);
        EXPECT_EQ(diameter, diameterBack);
        EXPECT_EQ(bended, bendedBack);
        // Frontage C is calibrated for neither tip, so the loop also compares a negative answer.
        for (const char* front : {"A", "B", "C"}) {
            ASSERT_EQ(db.isTipCalibrated(id, front), back.isTipCalibrated(id, front));
            if (!db.isTipCalibrated(id, front)) continue;
            const ProbeTipCalib calib = db.tipCalibData(id, front);
            const ProbeTipCalib calibBack = back.tipCalibData(id, front);
            EXPECT_EQ(tiptest::calibValues(calib), tiptest::calibValues(calibBack));
            // The file stores whole seconds, so this equality also requires that calibration dates
            // have no finer part.
            EXPECT_EQ(calib.calibDate(), calibBack.calibDate());
        }
    }
}

TEST_F(TipDBFile, EmptyDatabaseAndWindowsLineBreaks)
{
    TipDB empty;
    ASSERT_TRUE(empty.save(path));
    // Without tips the file is the header followed by a count of 0.
    EXPECT_EQ(archiveValues(archiveHeader() + " 0"), archiveValues(testsupport::readFile(path)));
    ASSERT_TRUE(empty.restore(path));
    EXPECT_EQ(0, empty.getNbTips());

    TipDB db = twoTips();
    ASSERT_TRUE(db.save(path));
    std::string text = testsupport::readFile(path), crlf;
    // Doubles each line end to a carriage return and line feed, as an editor on Windows might, and
    // one more is added at the end of the file.
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    testsupport::writeFile(path, crlf + "\r\n");
    TipDB back;
    ASSERT_TRUE(back.restore(path));
    EXPECT_EQ(2, back.getNbTips());
    // The third value is the last coordinate of calibration A, 64.
    EXPECT_EQ(64.0, tiptest::calibValues(back.tipCalibData(0, "A"))[2]);
}

TEST_F(TipDBFile, EverySaveKeepsThePreviousFileAsBackup)
{
    TipDB db = twoTips();
    ASSERT_TRUE(db.save(path));
    // The first save has nothing to back up, so no .sav file appears.
    EXPECT_EQ((std::set<std::string>{"styliiDB.dat"}), testsupport::folderEntries(dir.path));
    const std::string first = testsupport::readFile(path);
    db.insertTip("Third", 3.0, false);
    ASSERT_TRUE(db.save(path));
    EXPECT_EQ(first, testsupport::readFile(path + ".sav"));
    EXPECT_NE(first, testsupport::readFile(path));
    // The whole folder is compared, so a leftover temporary file would fail the test.
    EXPECT_EQ((std::set<std::string>{"styliiDB.dat", "styliiDB.dat.sav"}),
              testsupport::folderEntries(dir.path));
}

TEST_F(TipDBFile, AFailedWriteLeavesThePreviousFile)
{
    TipDB small;
    small.insertTip("Only", 1.0, false);
    ASSERT_TRUE(small.save(path));
    const std::string previous = testsupport::readFile(path);
    TipDB big = twoTips();
    // 300 more tips make the file far larger than the limit set below, while the file of the small
    // database fits under it.
    for (int k = 0; k < 300; ++k) big.insertTip("Tip number " + std::to_string(k), 1.0, false);

    testsupport::LogCapture log(kBackboneLogger);
    {
        testsupport::FileSizeLimit fullDisk(4096);  // room for the backup, not for the new file
        EXPECT_FALSE(big.save(path));
    }
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "Error while writting TipDB" + path + "operation cancelled"));
    EXPECT_EQ(previous, testsupport::readFile(path));
    // The backup was already made when the write failed, so both names hold the old content.
    EXPECT_EQ(previous, testsupport::readFile(path + ".sav"));
    EXPECT_EQ((std::set<std::string>{"styliiDB.dat", "styliiDB.dat.sav"}),
              testsupport::folderEntries(dir.path));

    // The first save leaves no file at all.
    const std::string fresh = dir / "fresh.dat";
    {
        testsupport::FileSizeLimit fullDisk(4096);
        EXPECT_FALSE(big.save(fresh));
    }
    EXPECT_EQ((std::set<std::string>{"styliiDB.dat", "styliiDB.dat.sav"}),
              testsupport::folderEntries(dir.path));
    // The failed saves do not touch the tips in memory: 2 + 300 = 302.
    EXPECT_EQ(302, big.getNbTips());
}

TEST_F(TipDBFile, SaveFailuresBeforeWriting)
{
    TipDB db = twoTips();
    testsupport::LogCapture log(kBackboneLogger);
    // save() does not create missing folders, so this fails as a write error and not as a backup
    // error.
    const std::string missing = dir / "no folder/styliiDB.dat";
    EXPECT_FALSE(db.save(missing));
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "Error while writting TipDB" + missing + "operation cancelled"));

    // The previous file cannot be read: it is not replaced.
    boost::filesystem::create_directory(path);
    // A folder now sits where the file should be, so the step that makes the backup fails and its
    // message names the .sav path.
    EXPECT_FALSE(db.save(path));
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "Could not save TipDB on " + path + ".sav : TipDB save cancelled"));
    EXPECT_TRUE(boost::filesystem::is_directory(path));

    // A name with an asterisk is turned down at the same backup stage, although there is no file
    // to back up.
    const std::string badName = dir / "tips*.dat";
    EXPECT_FALSE(db.save(badName));
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "Could not save TipDB on " + badName + ".sav : TipDB save cancelled"));
}

TEST_F(TipDBFile, RestoreMergesIntoTheTipsInMemory)
{
    TipDB file;
    for (int k = 0; k < 5; ++k) file.insertTip("F" + std::to_string(k), 1.0, false);
    ASSERT_TRUE(file.save(path));

    TipDB db;
    // These tips get ids 0 to 3, and deleting the first three leaves only id 3, which the file
    // also contains.
    for (int k = 0; k < 4; ++k) db.insertTip("M", 2.0, true);
    for (unsigned short id : {0, 1, 2}) db.delTip(id);
    db.setName(3, "Mine");
    ASSERT_TRUE(db.restore(path));
    std::list<std::string> names;
    db.getListNames(names);
    // Ids 0, 1, 2 and 4 are added from the file. Id 3 exists on both sides, and the tip in memory
    // wins.
    EXPECT_EQ((std::list<std::string>{"F0", "F1", "F2", "Mine", "F4"}), names);
    // The file's tip 3 is straight, so the bent flag confirms that the whole tip was kept and not
    // just its name.
    EXPECT_TRUE(db.isTipBended(3));
}

TEST_F(TipDBFile, HandMadeFileReadsBack)
{
    testsupport::writeFile(path, oneTipFile());
    TipDB db;
    ASSERT_TRUE(db.restore(path));
    EXPECT_TRUE(db.isIdValid(7));
    const ProbeTipCalib calib = db.tipCalibData(7, "A");
    // Position first, then direction, in the order the file lists them.
    EXPECT_EQ((std::vector<double>{1, 2, 3, 0, 0, 1}), tiptest::calibValues(calib));
    EXPECT_EQ(boost::posix_time::ptime(boost::gregorian::date(2010, 2, 8),
                                       boost::posix_time::time_duration(14, 3, 27)),
              calib.calibDate());
}

TEST_F(TipDBFile, RottenFilesEmptyTheDatabase)
{
    struct Case {
        const char* what;
        std::string text;
    };
    const std::string good = oneTipFile();
    // Apart from the broken headers and the empty file, the texts derive from the valid one.
    // Cutting at "2.5000" ends the file after the tip's name; dropping 4 characters leaves 11 of
    // the 15 announced for the date. In the last row a second tip claims object number 0, which
    // the first already has.
    const Case cases[] = {
        {"bad signature", "22 serialization::archivX 18 0"},
        {"later library version", "22 serialization::archive 255 0"},
        {"empty file", ""},
        {"cut inside the tip", good.substr(0, good.find("2.5000"))},
        {"cut inside the date", good.substr(0, good.size() - 4)},
        {"negative count", oneTipFile("-1")},
        {"id of no tip", oneTipFile("1", "65535")},
        {"id out of range", oneTipFile("1", "70000")},
        {"bent flag 2", oneTipFile("1", "7", "4 Tip7", "2")},
        {"four coordinates", oneTipFile("1", "7", "4 Tip7", "0", "4")},
        {"month 13", oneTipFile("1", "7", "4 Tip7", "0", "3", "15 20101308T140327")},
        {"30 February", oneTipFile("1", "7", "4 Tip7", "0", "3", "15 20100230T140327")},
        {"hour 24", oneTipFile("1", "7", "4 Tip7", "0", "3", "15 20100208T240000")},
        {"date with a blank", oneTipFile("1", "7", "4 Tip7", "0", "3", "15 20100208 140327")},
        {"string longer than the file", oneTipFile("1", "7", "99999999 Tip7")},
        {"object named twice", oneTipFile("2") + " 8\n0 4 Tip8 2.50000000000000000e+00 0 0"},
    };
    for (const Case& c : cases) {
        testsupport::writeFile(path, c.text);
        TipDB db;
        // A tip is put in first to make the emptying visible: afterwards the count must be 0.
        db.insertTip("In memory", 1.0, false);
        testsupport::LogCapture log(kBackboneLogger);
        EXPECT_FALSE(db.restore(path)) << c.what;
        EXPECT_EQ(0, db.getNbTips()) << c.what;
        EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "TipDB is rotten : " + path)) << c.what;
    }
}

TEST_F(TipDBFile, MissingFileAndBadPath)
{
    TipDB db;
    db.insertTip("In memory", 1.0, false);
    // Nothing was read, so unlike with a damaged file the tip in memory stays.
    EXPECT_FALSE(db.restore(dir / "missing.dat"));
    EXPECT_EQ(1, db.getNbTips());
    // An empty path, one with a question mark and one with a NUL character raise instead of
    // returning false. The explicit length 3 keeps the characters after the NUL.
    for (const std::string& bad : {std::string(), dir / "a?b.dat", std::string("a\0b", 3)})
        EXPECT_TRUE(raises([&] { db.restore(bad); }, "Incorrect file path")) << bad;
    EXPECT_EQ(1, db.getNbTips());
}

}  // namespace
