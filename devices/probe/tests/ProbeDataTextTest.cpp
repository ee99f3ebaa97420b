/*
 * Checks the XML text form of a probe record: element order, number format, bit-exact round trips,
 * refusal of bad texts, and saving to and loading from files. The tests build a record with
 * probeRecord and turn it into text through textOf. They then parse that text as XML, load it into
 * a second record, or damage it first and watch the load fail. Loading works in stages, checksum
 * first, then the body, then direction and mask, so a failed load can leave the earlier stages
 * stored. The file tests compare bytes on disk with the text from textOf, which uses bare line
 * feeds.
 */
#include "devices/probe/ProbeDataText.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "bodies/stiffset/Stiffset.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/ProbeRecords.h"

using testsupport::LogCapture;
using testsupport::probeRecord;
using testsupport::ProbeTarget;
using testsupport::probeTargets;

namespace {

const std::array<double, 3> kUp = {0, 0, 1};

// A failed save is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The test then goes on with whatever the string holds.
std::string textOf(const ProbeData& data)
{
    std::string text;
    EXPECT_TRUE(saveToString(text, data));
    return text;
}

// Changes the first match only, so renaming an element takes two calls, one for the opening and
// one for the closing tag. A pattern that is not found fails the test; otherwise a case meant to
// be damaged would silently run on good text.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Compares the stored bytes instead of using ==, so that -0.0 and 0.0 count as different. A sign
// of zero lost in the text would otherwise go unnoticed.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(ProbeDataText, ElementsFollowTheFixedOrder)
{
    const std::vector<std::string> head = {"Data_Checksum", "Data_RB_Id", "Data_RB_TargetCount"};
    const std::vector<std::string> tail = {"Data_RB_Dir", "Data_Target_Mask_Thickness"};
    const std::vector<std::string> plain = {"Data_RB_TargetSize", "Data_RB_TargetPos",
                                            "Data_RB_TargetHasNormal", "Data_RB_TargetHasAngle"};
    // One record and the element names expected for it. The flags stay empty when there are no
    // targets, because the flag elements are then absent as well.
    struct Case {
        const char* what;
        std::vector<ProbeTarget> targets;
        std::vector<std::string> perTarget;  // the elements between head and tail
        std::vector<std::string> flags;      // HasNormal, HasAngle per target
    };
    // The order of the pushes matters, because the names are compared as a sequence: normal comes
    // before angle, and both follow the four plain elements.
    std::vector<std::string> both = plain;
    both.push_back("Data_RB_TargetNormal");
    both.push_back("Data_RB_TargetAngle");
    std::vector<std::string> angleOnly = plain;
    angleOnly.push_back("Data_RB_TargetAngle");
    const Case cases[] = {
        {"no targets", {}, {}, {}},
        {"angle, no normal", {{6, 1, 2, 3, std::nullopt, 30.0, true}}, angleOnly, {"0", "1"}},
        {"normal and angle", {{6, 1, 2, 3, kUp, 30.0}}, both, {"1", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = textOf(probeRecord("RB", c.targets, {0.5, 0, -1}, 7, 99));
        const auto tree = testsupport::parseXml(text);
        const auto& root = tree.get_child("boost_serialization");
        // With no targets the head meets the tail directly, giving five elements. One target with
        // normal and angle adds six between them, giving eleven.
        std::vector<std::string> expected = head;
        expected.insert(expected.end(), c.perTarget.begin(), c.perTarget.end());
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(testsupport::childNames(root), expected);
        EXPECT_EQ(root.get<std::string>("Data_Checksum"), "99");
        EXPECT_EQ(root.get<std::string>("Data_RB_Id"), "RB");
        EXPECT_EQ(root.get<std::string>("Data_RB_TargetCount"), std::to_string(c.targets.size()));
        EXPECT_EQ(root.get<std::string>("Data_Target_Mask_Thickness"), "7");
        const auto& dir = root.get_child("Data_RB_Dir");
        EXPECT_EQ(testsupport::childNames(dir),
                  (std::vector<std::string>{"count", "item", "item", "item"}));
        // Collects the text of the children in document order, so the count comes first: direction
        // (0.5, 0, -1) gives "3", "0.5", "0", "-1".
        std::vector<std::string> items;
        for (const auto& child : dir) items.push_back(child.second.data());
        EXPECT_EQ(items, (std::vector<std::string>{"3", "0.5", "0", "-1"}));
        // Without this guard the case with no targets would index an empty vector and look up
        // elements that do not exist.
        if (!c.flags.empty()) {
            EXPECT_EQ(root.get<std::string>("Data_RB_TargetHasNormal"), c.flags[0]);
            EXPECT_EQ(root.get<std::string>("Data_RB_TargetHasAngle"), c.flags[1]);
        }
    }
}

TEST(ProbeDataText, DoublesHaveSeventeenSignificantDigits)
{
    // Seventeen significant digits are enough to get any double back exactly. 0.1 has no exact
    // binary form and shows a trailing 1, while -2.5 is exact and is written without padding
    // zeros.
    const std::string text = textOf(probeRecord("RB", {{0.1, 1.0 / 3, -2.5, 1e-300}}));
    const auto root = testsupport::parseXml(text).get_child("boost_serialization");
    EXPECT_EQ(root.get<std::string>("Data_RB_TargetSize"), "0.10000000000000001");
    std::vector<std::string> items;
    for (const auto& child : root.get_child("Data_RB_TargetPos"))
        items.push_back(child.second.data());
    EXPECT_EQ(items, (std::vector<std::string>{"3", "0.33333333333333331", "-2.5", "1e-300"}));
    // The archive's own header opens the text and the root's end closes it.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n", 0),
              0u);
    EXPECT_NE(text.find("<boost_serialization signature=\"serialization::archive\""),
              std::string::npos);
    // 24 characters are the 22 of the closing tag plus two line feeds.
    EXPECT_EQ(text.substr(text.size() - 24), "</boost_serialization>\n\n");
}

TEST(ProbeDataText, RoundTripKeepsEveryBitAndRenumbersTargets)
{
    // Values that a careless text conversion would change: repeating fractions, the smallest
    // denormal, the largest finite double, negative zero and a number with many digits.
    const double odd[] = {0.1,
                          -1.0 / 3,
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::max(),
                          -0.0,
                          123456789.123456789};
    std::vector<ProbeTarget> targets;
    // Rotating the index puts the values into different fields: target 0 gets size 0.1, x -1/3, y
    // the denormal and z the maximum. Targets 1, 3 and 5 have a normal and target 3 alone has an
    // angle, so targets with and without the optional parts are mixed in one record.
    for (std::size_t i = 0; i < 6; ++i) {
        ProbeTarget t{odd[i], odd[(i + 1) % 6], odd[(i + 2) % 6], odd[(i + 3) % 6]};
        if (i % 2) t.normal = std::array<double, 3>{odd[i], odd[(i + 4) % 6], odd[(i + 5) % 6]};
        if (i == 3) t.angle = odd[i];
        targets.push_back(t);
    }
    // The id holds characters that XML must escape. 65535 and 0xFFFFFFFF are the largest unsigned
    // values of 16 and 32 bits. The target ids are out of order on purpose: 2, 3, 8, 17, 40, 100
    // come back as 0 to 5.
    const ProbeData source = probeRecord("Probe <&> \"7\"", targets, {odd[0], odd[1], odd[4]},
                                         65535, 0xFFFFFFFFu, {40, 3, 17, 2, 8, 100});
    ProbeData back;
    ASSERT_TRUE(loadFromString(textOf(source), back));
    EXPECT_EQ(back.getStiffset().getId(), "Probe <&> \"7\"");
    EXPECT_EQ(back.getChecksum(), 0xFFFFFFFFu);
    EXPECT_EQ(back.getMaskThickness(), 65535);
    double d[3];
    back.getDefaultDir(d[0], d[1], d[2]);
    EXPECT_TRUE(sameBits(d[0], odd[0]) && sameBits(d[1], odd[1]) && sameBits(d[2], odd[4]));

    // Stored in the order of ascending ids, read back as 0 to n - 1.
    const auto in = probeTargets(source);
    const auto out = probeTargets(back);
    // Must stop the test on a mismatch, because the loop below indexes both lists by the size of
    // one. The has_value checks in the loop are assertions for a similar reason: an empty optional
    // must not be dereferenced.
    ASSERT_EQ(out.size(), in.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].first, static_cast<int>(i));
        const ProbeTarget& a = in[i].second;
        const ProbeTarget& b = out[i].second;
        EXPECT_TRUE(sameBits(a.size, b.size) && sameBits(a.x, b.x) && sameBits(a.y, b.y) &&
                    sameBits(a.z, b.z));
        ASSERT_EQ(a.normal.has_value(), b.normal.has_value());
        if (a.normal) {
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(sameBits((*a.normal)[k], (*b.normal)[k]));
        }
        ASSERT_EQ(a.angle.has_value(), b.angle.has_value());
        if (a.angle) {
            EXPECT_TRUE(sameBits(*a.angle, *b.angle));
        }
    }
    // Both comparisons hold although the target ids of the two records differ, so neither the text
    // nor the computed checksum reflects the id numbers.
    EXPECT_EQ(textOf(back), textOf(source));
    EXPECT_EQ(back.computeChecksum(), source.computeChecksum());
}

TEST(ProbeDataText, BadTextsFailWithoutThrowingAndKeepWhatWasStoredBefore)
{
    ProbeData source = probeRecord("NEW", {{6, 1, 2, 3, kUp}}, {0, 1, 0}, 5, 77);
    const std::string good = textOf(source);
    // Includes the element name because the normal and the direction have a count of 3 too. The
    // bare count would not say which array is being damaged.
    const std::string pos = "<Data_RB_TargetPos>\n\t<count>3</count>";
    // The two flags tell how far the load gets before it fails. A checksum that was read is kept,
    // while the body is stored whole or not at all: a missing id or a bad target size leaves the
    // old body in place.
    struct Case {
        const char* what;
        std::string text;
        bool checksumStored;  // checksum 77
        bool bodyStored;      // id "NEW"
    };
    // The cases run from damage inside an array to text that is no XML at all. "item misnamed"
    // hits the x of the position, the first item with value 1, and so counts as damage to the
    // body. In "mask not a number" 5.5 fails because the mask is a whole number; by then the
    // checksum and body are stored.
    const Case cases[] = {
        {"array count 4", replaced(good, pos, "<Data_RB_TargetPos>\n\t<count>4</count>"), true,
         false},
        {"array count 2", replaced(good, pos, "<Data_RB_TargetPos>\n\t<count>2</count>"), true,
         false},
        {"normal count 4",
         replaced(good, "<Data_RB_TargetNormal>\n\t<count>3</count>",
                  "<Data_RB_TargetNormal>\n\t<count>4</count>"),
         true, false},
        {"no archive header", good.substr(good.find("<Data_Checksum>")), false, false},
        {"foreign signature", replaced(good, "serialization::archive", "other"), false, false},
        {"checksum misnamed",
         replaced(replaced(good, "<Data_Checksum>", "<Data_Sum>"), "</Data_Checksum>",
                  "</Data_Sum>"),
         false, false},
        {"id missing", replaced(good, "<Data_RB_Id>NEW</Data_RB_Id>", ""), true, false},
        {"size misnamed",
         replaced(replaced(good, "<Data_RB_TargetSize>", "<Size>"), "</Data_RB_TargetSize>",
                  "</Size>"),
         true, false},
        {"item misnamed", replaced(good, "<item>1</item>", "<it>1</it>"), true, false},
        {"size not a number", replaced(good, "<Data_RB_TargetSize>6<", "<Data_RB_TargetSize>6x<"),
         true, false},
        {"count not a number",
         replaced(good, "<Data_RB_TargetCount>1<", "<Data_RB_TargetCount>one<"), true, false},
        {"direction missing",
         good.substr(0, good.find("<Data_RB_Dir>")) + "</boost_serialization>\n", true, true},
        {"mask not a number",
         replaced(good, "<Data_Target_Mask_Thickness>5<", "<Data_Target_Mask_Thickness>5.5<"), true,
         true},
        {"not XML", "Point#:12", false, false},
        {"empty", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Id, checksum and mask differ from those in the damaged text (OLD against NEW, 1 against
        // 77, 1 against 5), so the checks below can tell which of the two a value came from.
        ProbeData data = probeRecord("OLD", {{6, 9, 9, 9}}, {0, 0, 0}, 1, 1);
        LogCapture log("Probe");
        EXPECT_FALSE(loadFromString(c.text, data));
        EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "could not decode stream " + c.text));
        EXPECT_EQ(data.getChecksum(), c.checksumStored ? 77u : 1u);
        EXPECT_EQ(data.getStiffset().getId(), c.bodyStored ? "NEW" : "OLD");
        // The mask is the last element, and every case fails at it or before it, so the old value
        // stays.
        EXPECT_EQ(data.getMaskThickness(), 1);
    }
}

TEST(ProbeDataText, LineEndsOfEitherKindAreRead)
{
    const ProbeData source = probeRecord("CRLF", {{6, 1, 2, 3}}, {0, 0, 1}, 3);
    std::string crlf;
    // Puts a carriage return before each line feed. The result must load to the same record,
    // because the line ends stand between elements and are not part of any value.
    for (const char c : textOf(source)) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    ProbeData back;
    ASSERT_TRUE(loadFromString(crlf, back));
    EXPECT_EQ(textOf(back), textOf(source));
}

TEST(ProbeDataText, FileHoldsExactlyTheNewTextWithCrLf)
{
    testsupport::TempDir dir;
    const std::string path = dir / "probe.xml";
    // The old content is longer than the new text. A save that did not cut the file first would
    // leave a tail of x characters behind.
    testsupport::writeFile(path, std::string(20000, 'x'));
    const ProbeData source = probeRecord("FILE", {{6, 1, 2, 3, kUp, 12.5}}, {0, 0, 1}, 9, 4);
    // The last argument chooses binary mode. With false the line feeds reach the disk as carriage
    // return and line feed, even on a platform whose own text mode changes nothing.
    ASSERT_TRUE(saveToFile(path, source, false));
    std::string expected;
    for (const char c : textOf(source)) {
        if (c == '\n') expected += '\r';
        expected += c;
    }
    EXPECT_EQ(testsupport::readFile(path), expected);

    ::chmod(path.c_str(), 0444);  // read-only: still loaded
    ProbeData back;
    ASSERT_TRUE(loadFromFile(path, back));
    EXPECT_EQ(textOf(back), textOf(source));

    // Binary mode keeps line feeds.
    const std::string binary = dir / "probe.bin";
    ASSERT_TRUE(saveToFile(binary, source, true));
    EXPECT_EQ(testsupport::readFile(binary), textOf(source));
}

TEST(ProbeDataText, FileFailuresAnswerFalseWithTheirLogLines)
{
    testsupport::TempDir dir;
    const ProbeData data = probeRecord("F", {});
    // The same target is passed to each load below, so the single id check at the end covers them
    // all.
    ProbeData into = probeRecord("KEEP", {});
    {
        // Each block has its own capture, so a line logged by an earlier failure cannot satisfy a
        // later check.
        LogCapture log("Probe");
        EXPECT_FALSE(loadFromFile(dir / "missing.xml", into));
        EXPECT_TRUE(log.contains("loadFromFile(" + (dir / "missing.xml") + ") fopen failed "));
    }
    {
        LogCapture log("Probe");
        EXPECT_FALSE(saveToFile(dir / "no/such/folder.xml", data, false));
        EXPECT_TRUE(log.contains("saveToFile(" + (dir / "no/such/folder.xml") + ") fopen failed "));
    }
    {
        const std::string shortFile = dir / "short.xml";
        std::string text;
        ASSERT_TRUE(saveToString(text, data));
        // Half of the text gives a file that opens and reads well but holds unfinished XML, so the
        // failure comes from decoding and not from file access.
        testsupport::writeFile(shortFile, text.substr(0, text.size() / 2));
        LogCapture log("Probe");
        EXPECT_FALSE(loadFromFile(shortFile, into));
        EXPECT_TRUE(log.contains("could not decode stream "));
    }
    {
        LogCapture log("Probe");
        // The expected line is the one about the file size and not the fopen one used for the
        // missing file.
        EXPECT_FALSE(loadFromFile(dir.path.string(), into));  // a folder
        EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                            "loadFromFile() Could not find file size " + dir.path.string()));
    }
    EXPECT_EQ(into.getStiffset().getId(), "KEEP");
}
