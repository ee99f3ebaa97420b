/*
 * Tests the definition of a scale bar: its point names, reference distances, cross ratios and
 * target size, plus the dates and names of its certificate. Distances and ratios are stored under
 * keys that ignore the order of the names, which the lookups, the duplicate checks and the saved
 * file all depend on. The definition goes through save and restore as a text file of
 * whitespace-separated tokens, and numbers must come back bit for bit. The certificate is read
 * separately, by restoreInfo, from a Latin-1 text with sections. Much of the checking concerns
 * what a bar or a file still holds after an operation has failed.
 */
#include "scalebar/ScaleBar.h"

#include <gtest/gtest.h>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/lexical_cast.hpp>
#include <stdexcept>
#include <string>

#include "scalebar/RodGaugeError.h"
#include "testing/FileFaults.h"
#include "testing/TestSupport.h"

using boost::gregorian::date;
using sbc::ScaleBar;
using testsupport::raises;

namespace {

// Names and keys are given out of order on purpose of the comparison with the saved file, where
// they appear sorted. The values 0.1 + 0.2 and 3.0000000000000004 need 17 significant digits, so a
// shorter output would change them.
ScaleBar horizBar()
{
    ScaleBar bar;
    bar.initScaleBar("horiz_01", {"T4", "T1", "T3", "T2"});
    bar.addRefDist("T4", "T1", 1234.5678);
    bar.addRefDist("T2", "T3", 0.1 + 0.2);
    bar.addCrossRatio("T3", "T1", "T4", "T2", 3.0000000000000004);
    bar.setTargetsSize(6.35);
    return bar;
}

// Compares doubles exactly, since a saved definition must come back unchanged. The certificate is
// left out; it is not part of the definition file.
void expectSameDefinition(const ScaleBar& a, const ScaleBar& b)
{
    EXPECT_EQ(a.getId(), b.getId());
    EXPECT_EQ(a.getPtIdColl(), b.getPtIdColl());
    EXPECT_EQ(a.getRefDistColl(), b.getRefDistColl());
    EXPECT_EQ(a.getCrossRatioColl(), b.getCrossRatioColl());
    EXPECT_EQ(a.isTargetSizeInit(), b.isTargetSizeInit());
    // getTargetsSize raises on a bar that was never sized, so it may be called only once both
    // sides are known to agree on this.
    if (a.isTargetSizeInit()) {
        EXPECT_EQ(a.getTargetsSize(), b.getTargetsSize());
    }
}

TEST(ScaleBar, NewDefinition)
{
    ScaleBar bar;
    EXPECT_EQ(bar.getId(), "");
    EXPECT_TRUE(bar.getPtIdColl().empty());
    EXPECT_FALSE(bar.isTargetSizeInit());
    EXPECT_TRUE(
        raises<sbc::RodGaugeError>([&] { bar.getTargetsSize(); }, "Set targets size before use"));
    // Both variables start with other values, which proves that the getter overwrites them even
    // when no calibration is known.
    date d(2000, 1, 1);
    std::string who = "x";
    bar.getCalibrationDate(d, who);
    EXPECT_TRUE(d.is_not_a_date());
    EXPECT_EQ(who, "");
}

TEST(ScaleBar, KeysDoNotDependOnTheOrderOfTheirNames)
{
    ScaleBar bar;
    bar.initScaleBar("bar", {"A", "B", "C", "D"});
    bar.addRefDist("A", "B", 500);
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { bar.addRefDist("B", "A", 500); },
                                           "Can't insert reference distance, already inserted"));
    // The lookup takes the names in either order, because A B and B A are one key; the same rule
    // makes the addition above a duplicate.
    EXPECT_EQ(bar.getRefDist("B", "A"), 500);
    // Negative ratios are accepted, unlike distances, which must be above zero.
    bar.addCrossRatio("D", "B", "A", "C", -2.5);
    EXPECT_EQ(bar.getCrossRatio("A", "B", "C", "D"), -2.5);
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { bar.addCrossRatio("A", "C", "B", "D", 1); },
                                           "Can't insert cross ratio, already inserted"));
    // The stored number is returned as it is for any order of the four names. It is not converted,
    // although a cross ratio in general changes when its points are permuted, so the caller must
    // know which order the value belongs to.
    EXPECT_EQ(bar.getCrossRatio("C", "D", "A", "B"), -2.5);
}

TEST(ScaleBar, Refusals)
{
    ScaleBar bar;
    bar.initScaleBar("bar", {"A", "B", "C", "D"});
    bar.addRefDist("A", "C", 10);
    // The first row breaks two rules at once, an unknown point and a zero distance, and the
    // message shows that the names are checked first. In the others a single rule is broken.
    struct Case {
        std::function<void()> call;
        const char* message;
    } const cases[] = {
        {[&] { bar.addRefDist("A", "Z", 0); }, "Can't find point Z on scale bar"},
        {[&] { bar.addRefDist("A", "B", 0); }, "Invalid reference distance, should be >0"},
        {[&] { bar.addRefDist("A", "B", -3); }, "Invalid reference distance, should be >0"},
        {[&] { bar.addRefDist("B", "B", 5); }, "Invalid reference distance, point B repeated"},
        {[&] { bar.addCrossRatio("A", "B", "C", "E", 3); }, "Can't find point E on scale bar"},
        {[&] { bar.addCrossRatio("A", "B", "C", "A", 3); },
         "Invalid cross ratio, a point is repeated"},
        {[&] { bar.getRefDist("A", "B"); }, "Can't find this reference distance in collection"},
        {[&] { bar.getCrossRatio("A", "B", "C", "D"); },
         "Can't find this cross ratio in collection"},
        {[&] { bar.setTargetsSize(0); }, "Invalid targets size, should be > 0"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(raises<sbc::RodGaugeError>(c.call, c.message)) << c.message;
    // The distance A C from the start is still the only entry, so no refused call left anything
    // behind.
    EXPECT_EQ(bar.getRefDistColl().size(), 1u);
    EXPECT_TRUE(bar.getCrossRatioColl().empty());
    EXPECT_FALSE(bar.isTargetSizeInit());
    // A name with a space leaves the names empty; the identifier is set.
    EXPECT_TRUE(raises<sbc::RodGaugeError>(
        [&] {
            bar.initScaleBar("other", {"A", "B C"});
        },
        "Invalid point id 'B C', no space required"));
    EXPECT_EQ(bar.getId(), "other");
    EXPECT_TRUE(bar.getPtIdColl().empty());
    // The failed call has also dropped the old distance between A and C. After such an error the
    // bar holds nothing but its new identifier and has to be initialised again.
    EXPECT_TRUE(bar.getRefDistColl().empty());
}

TEST(ScaleBar, CopiesAreDeepAndCarryTheCertificate)
{
    ScaleBar bar = horizBar();
    bar.setCalibrationDate(date(2009, 3, 5), "Lab 2");
    bar.setVerificationDate(date(2010, 1, 2), "V");
    ScaleBar copy(bar);
    // Changing the copy must leave the source alone, which the next two checks confirm on bar.
    copy.initScaleBar("other", {"X"});
    EXPECT_EQ(bar.getRefDistColl().size(), 2u);
    EXPECT_EQ(bar.getId(), "horiz_01");
    ScaleBar assigned;
    assigned = bar;
    expectSameDefinition(assigned, bar);
    // The copy has been through initScaleBar since it was made and still reports the dates, so a
    // new definition does not clear the certificate.
    for (ScaleBar* b : {&copy, &assigned}) {
        date d;
        std::string who;
        b->getCalibrationDate(d, who);
        EXPECT_EQ(d, date(2009, 3, 5));
        EXPECT_EQ(who, "Lab 2");
        b->getVerificationDate(d, who);
        EXPECT_EQ(who, "V");
    }
}

TEST(ScaleBar, FileBytesAndExactRoundTrip)
{
    testsupport::TempDir dir;
    const ScaleBar bar = horizBar();
    const std::string file = dir / "bar.txt";
    // Names and keys come out sorted, and the line of point names ends with a space. Numbers take
    // the shortest form that reads back to the same double: a fixed 17 digits would print 6.35 as
    // 6.3499999999999996.
    bar.save(file);
    EXPECT_EQ(testsupport::readFile(file),
              "BEGIN_SCALEBAR_FILE\n"
              "\n"
              "SCALEBAR_ID horiz_01\n"
              "POINTS_ID T1 T2 T3 T4 \n"
              "\n"
              "REF_DIST\n"
              "T1 T4 1234.5678\n"
              "T2 T3 0.30000000000000004\n"
              "\n"
              "REF_CROSS_RATIO\n"
              "T1 T2 T3 T4 3.0000000000000004\n"
              "\n"
              "TARGETS_SIZE 6.35\n"
              "\n"
              "END_SCALEBAR_FILE\n");
    ScaleBar back;
    back.restore(file);
    expectSameDefinition(back, bar);
    // Exact comparison is meant here; 0.1 + 0.2 is not the double 0.3, and a rounded file would
    // give the latter.
    EXPECT_EQ(back.getRefDist("T1", "T4"), 1234.5678);
    EXPECT_EQ(back.getRefDist("T2", "T3"), 0.1 + 0.2);

    // A definition never sized writes -1 and reads back not sized.
    ScaleBar empty;
    // A bar without points is a valid definition and can be saved.
    empty.initScaleBar("e", {});
    empty.save(file);
    EXPECT_NE(testsupport::readFile(file).find("TARGETS_SIZE -1\n"), std::string::npos);
    back.restore(file);
    expectSameDefinition(back, empty);
    // back still held the distances of the first file, so restore has to clear the old definition
    // and not add to it.
    EXPECT_TRUE(back.getRefDistColl().empty());
}

TEST(ScaleBar, RestoreTakesTokensWhateverTheLayout)
{
    testsupport::TempDir dir;
    const std::string file = dir / "bar.txt";
    testsupport::writeFile(file,
                           "BEGIN_SCALEBAR_FILE SCALEBAR_ID 45deg_2 POINTS_ID a b c d REF_DIST "
                           "b a 1e3 d\tc\r\n5.5 REF_CROSS_RATIO d c b a 3 TARGETS_SIZE 0 "
                           "END_SCALEBAR_FILE trailing words");
    // Starts from a filled bar of size 6.35. Restoring replaces the identifier and the keys, and
    // the size 0 in the file makes the bar unsized again. The tab, the carriage return and the
    // words after the end marker make no difference to the tokens, and 1e3 reads as 1000.
    ScaleBar bar = horizBar();
    bar.restore(file);
    EXPECT_EQ(bar.getId(), "45deg_2");
    EXPECT_EQ(bar.getRefDist("a", "b"), 1000);
    EXPECT_EQ(bar.getRefDist("c", "d"), 5.5);
    EXPECT_EQ(bar.getCrossRatio("a", "b", "c", "d"), 3);
    EXPECT_FALSE(bar.isTargetSizeInit());
}

TEST(ScaleBar, DamagedFilesRaiseAndKeepWhatWasRead)
{
    testsupport::TempDir dir;
    const std::string file = dir / "bar.txt";
    const std::string good =
        "BEGIN_SCALEBAR_FILE SCALEBAR_ID b POINTS_ID A B C D REF_DIST A B 7 REF_CROSS_RATIO "
        "A B C D 3 TARGETS_SIZE 2 END_SCALEBAR_FILE";
    const std::string invalid = "Invalid ScaleBar file";
    // The rows cut or damage the file one section further on each time. Adding 13 to the position
    // of TARGETS_SIZE keeps the word and its space but no number, and dropping the last character
    // spoils the end marker. The value 1e999 is beyond the range of a double and is refused, not
    // read as infinity. Errors in the content, such as a repeated point, keep the message of the
    // method that refuses it.
    struct Case {
        std::string text, message;
    } const cases[] = {
        {"", "file " + file + " is not a valid ScaleBar file"},
        {"BEGIN_SCALEBAR SCALEBAR_ID b", "file " + file + " is not a valid ScaleBar file"},
        {"BEGIN_SCALEBAR_FILE", invalid},
        {"BEGIN_SCALEBAR_FILE POINTS_ID A", invalid},
        {"BEGIN_SCALEBAR_FILE SCALEBAR_ID", invalid},
        {"BEGIN_SCALEBAR_FILE SCALEBAR_ID b A B REF_DIST", invalid},
        {"BEGIN_SCALEBAR_FILE SCALEBAR_ID b POINTS_ID A B", invalid},
        {"BEGIN_SCALEBAR_FILE SCALEBAR_ID b POINTS_ID A B A REF_DIST",
         "Can't insert point A, already inserted"},
        {"BEGIN_SCALEBAR_FILE SCALEBAR_ID b POINTS_ID A B REF_DIST A B seven", invalid},
        {"BEGIN_SCALEBAR_FILE SCALEBAR_ID b POINTS_ID A B REF_DIST A B 7", invalid},
        {"BEGIN_SCALEBAR_FILE SCALEBAR_ID b POINTS_ID A B REF_DIST A B 7 B A 8",
         "Can't insert reference distance, already inserted"},
        {"BEGIN_SCALEBAR_FILE SCALEBAR_ID b POINTS_ID A B REF_DIST A X 7",
         "Can't find point X on scale bar"},
        {"BEGIN_SCALEBAR_FILE SCALEBAR_ID b POINTS_ID A B REF_DIST A B 7 REF_CROSS_RATIO A B",
         invalid},
        {good.substr(0, good.find("TARGETS_SIZE") + 13), invalid},
        {good.substr(0, good.find(" END")), invalid},
        {good.substr(0, good.size() - 1), invalid},
        {"BEGIN_SCALEBAR_FILE SCALEBAR_ID b POINTS_ID A B REF_DIST A B 1e999 REF_CROSS_RATIO "
         "TARGETS_SIZE 1 END_SCALEBAR_FILE",
         invalid},
    };
    for (const auto& c : cases) {
        testsupport::writeFile(file, c.text);
        ScaleBar bar;
        EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { bar.restore(file); }, c.message)) << c.text;
    }
    // What was read before the failure stays.
    testsupport::writeFile(file, good.substr(0, good.find("REF_CROSS_RATIO") + 20));
    // The file now stops 20 characters after the start of REF_CROSS_RATIO, which is 15 letters
    // long, so it ends in A B and two of the four names are absent. The distance section before it
    // was complete.
    ScaleBar bar;
    EXPECT_THROW(bar.restore(file), sbc::RodGaugeError);
    EXPECT_EQ(bar.getId(), "b");
    EXPECT_EQ(bar.getRefDist("A", "B"), 7);
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { bar.restore(dir / "missing.txt"); },
                                           "Can't restore ScaleBar file " + (dir / "missing.txt")));
}

TEST(ScaleBar, SaveRefusesWhatCouldNotBeReadBackAndKeepsTheOldFile)
{
    testsupport::TempDir dir;
    const std::string file = dir / "bar.txt";
    horizBar().save(file);
    const std::string before = testsupport::readFile(file);
    // Reading splits at whitespace and finds the end of the names by the next keyword. An empty
    // name would vanish, a tab would make two names of one, and a point called REF_DIST would end
    // the list too early, so save refuses them.
    struct Case {
        std::string id;
        ScaleBar::PtIdColl names;
        std::string message;
    } const cases[] = {
        {"", {"A"}, "invalid id ''"},
        {"my bar", {"A"}, "invalid id 'my bar'"},
        {"bar\n", {"A"}, "invalid id 'bar\n'"},
        {"bar", {"A", "B\tC"}, "invalid point id 'B\tC'"},
        {"bar", {"", "A"}, "invalid point id ''"},
        {"bar", {"A", "REF_DIST"}, "invalid point id 'REF_DIST'"},
    };
    for (const auto& c : cases) {
        ScaleBar bar;
        // This call stands outside raises, so it must accept these names; save is stricter than
        // initScaleBar, which objects to a space in a point name.
        bar.initScaleBar(c.id, c.names);
        EXPECT_TRUE(raises<sbc::RodGaugeError>(
            [&] { bar.save(file); }, "Can't save ScaleBar file " + file + ", " + c.message))
            << c.message;
    }
    EXPECT_EQ(testsupport::readFile(file), before);
    // A single entry in the folder means that the refused saves left no temporary file beside the
    // old one.
    EXPECT_EQ(testsupport::folderEntries(dir.path).size(), 1u);
    // A disk that fills up during the save.
    {
        // The first line of the file alone takes 20 bytes, so the limit strikes during the write.
        // The block ends the limit before the checks that follow.
        testsupport::FileSizeLimit limit(16);
        EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { horizBar().save(file); },
                                               "Can't create ScaleBar file " + file));
    }
    // The old content survives a write that fails halfway, so the new text can't have been written
    // straight over it.
    EXPECT_EQ(testsupport::readFile(file), before);
    EXPECT_EQ(testsupport::folderEntries(dir.path).size(), 1u);
    // A folder that does not exist is an error; save does not create it.
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { horizBar().save(dir / "no/bar.txt"); },
                                           "Can't create ScaleBar file " + (dir / "no/bar.txt")));
}

TEST(ScaleBar, InformationFile)
{
    testsupport::TempDir dir;
    const std::string file = dir / "info.txt";
    // Latin-1 bytes: \xE9 is e acute.
    testsupport::writeFile(file,
                           "Organisme : Ignored before a section\r\n"
                           "== ETALONNAGE ==\r\n"
                           "Organisme\t:  Lab 2 \t\r\n"
                           "Date d'\xE9talonnage :   \r\n"
                           "Date d'\xE9talonnage : 05/03/2009\r\n"
                           "Prochain \xE9talonnage : 05-03-2011\n"
                           "Unknown key : 01/01/2001\n"
                           "CREATION\n"
                           "Cr\xE9\xE9 par le service : Andr\xE9\n"
                           "Cr\xE9\xE9 le : 31/12/2008\n"
                           "A line without colon changes nothing\n"
                           "VERIFICATION ET CREATION\n"
                           "Par : nobody\n"
                           "le : 01/02/2009\n");
    ScaleBar bar;
    // The line ahead of the first section is ignored, and so are unknown keys, empty values and
    // lines without a colon. The blank date therefore does no harm, and the line after it supplies
    // the value.
    bar.restoreInfo(file);
    date d;
    std::string who;
    bar.getCalibrationDate(d, who);
    // Dates are written day first, so 05/03/2009 is 5 March. The name has lost the tabs, spaces
    // and carriage return around it.
    EXPECT_EQ(d, date(2009, 3, 5));
    EXPECT_EQ(who, "Lab 2");
    bar.getNextCalibrationDate(d);
    // The file has 05-03-2011 here, so a hyphen separates as well as a slash.
    EXPECT_EQ(d, date(2011, 3, 5));
    bar.getCreationDate(d, who);
    // The last header holds "CREATION", tested before "VERIFICATION"; keys
    // are matched case for case.
    EXPECT_EQ(d, date(2009, 2, 1));
    // The Latin-1 byte E9 comes back as the two bytes C3 A9, so names are handed out in UTF-8.
    EXPECT_EQ(who, "Andr\xC3\xA9");
    bar.getVerificationDate(d, who);
    EXPECT_TRUE(d.is_not_a_date());
    EXPECT_EQ(who, "");
}

TEST(ScaleBar, InformationFileDatesAndLongLines)
{
    testsupport::TempDir dir;
    const std::string file = dir / "info.txt";
    ScaleBar bar;
    // Day and month need two digits: 5/3/2009 and 05/3/2009 already fail as numbers, as does a
    // date without a year. Numbers that convert but form no date, such as 29 February in the
    // common year 2009, raise the range error of the date library instead.
    struct Case {
        const char* value;
        bool conversion;  // else a range error
    } const cases[] = {{"5/3/2009", true},    {"05/3/2009", true},   {"05/03", true},
                       {"05/03/", true},      {"xx/03/2009", true},  {"32/01/2009", false},
                       {"29/02/2009", false}, {"01/13/2009", false}, {"01/01/99999", false}};
    for (const auto& c : cases) {
        testsupport::writeFile(
            file,
            std::string("ETALONNAGE\nOrganisme : L\nDate d'\xE9talonnage : ") + c.value + "\n");
        bar.setCalibrationDate(date(2000, 1, 1), "");
        // Both kinds of error reach the caller as they are, not wrapped in a RodGaugeError, so a
        // caller that catches only the latter would miss them.
        if (c.conversion)
            EXPECT_THROW(bar.restoreInfo(file), boost::bad_lexical_cast) << c.value;
        else
            EXPECT_THROW(bar.restoreInfo(file), std::out_of_range) << c.value;
        date d;
        std::string who;
        bar.getCalibrationDate(d, who);
        EXPECT_EQ(who, "L");
        // The reading goes line by line: the name ahead of the bad date has been taken over, while
        // the date set before the call is kept.
        EXPECT_EQ(d, date(2000, 1, 1));
    }
    // A line of 511 characters or more ends the reading.
    testsupport::writeFile(file, "VERIFICATION\nVerifie par : A\n" + std::string(511, 'x') +
                                     "\nVerifie le : 01/01/2001\n");
    // Returns without an error. The name from before the long line is kept and the date after it
    // is never reached.
    bar.restoreInfo(file);
    date d;
    std::string who;
    bar.getVerificationDate(d, who);
    EXPECT_EQ(who, "A");
    EXPECT_TRUE(d.is_not_a_date());
    testsupport::writeFile(
        file, "VERIFICATION\n" + std::string(510, 'x') + "\nVerifie le : 01/01/2001\n");
    // With one character less the line is an ordinary one without a colon, and the date behind it
    // is read.
    bar.restoreInfo(file);
    bar.getVerificationDate(d, who);
    EXPECT_EQ(d, date(2001, 1, 1));
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { bar.restoreInfo(dir / "none"); },
                                           "Can't restore ScaleBar info file " + (dir / "none")));
}

}  // namespace
