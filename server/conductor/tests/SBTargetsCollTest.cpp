// Scale-bar trajectories: the CRC, the target lines, the file header, the
// boxes, the cursor, and the trajectory-file checks of the stereo calibration.

#include "server/conductor/modules/SBTargetsColl.h"

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <boost/crc.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "server/conductor/modules/StereoCalib.h"
#include "server/conductor/modules/TrajectoryCrc.h"
#include "testing/LittleEndianBytes.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::LeBytes;

// A reference from another implementation, so that an error in the project's own CRC cannot
// confirm itself.
std::uint16_t boostCrc16(const std::string& bytes)
{
    boost::crc_16_type crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return crc.checksum();
}

const unsigned char* bytesOf(const std::string& s)
{
    // Points into s, so the string has to outlive the use of the result.
    return reinterpret_cast<const unsigned char*>(s.data());
}

// A target as the file gives it: measures, axis, centre 1, edge 1, centre 2, edge 2.
struct TargetLine {
    int measures;
    const char* axis;
    int c1[3];
    int e1;
    int c2[3];
    int e2;
    // The number expected for the axis text, written by hand so that the checksum test does not
    // depend on the parser.
    int axisValue;

    std::string text() const
    {
        // In the file each edge follows its own centre, while in the checksum both centres come
        // before both edges.
        std::ostringstream os;
        os << measures << ';' << axis << ';' << c1[0] << ';' << c1[1] << ';' << c1[2] << ';' << e1
           << ';' << c2[0] << ';' << c2[1] << ';' << c2[2] << ';' << e2;
        return os.str();
    }
    // The 40 checksum bytes: measures, both centres, both edges, axis last.
    void put(LeBytes& b) const
    {
        b.i32(measures);
        for (int v : c1) b.i32(v);
        for (int v : c2) b.i32(v);
        b.i32(e1).i32(e2).i32(axisValue);
    }
};

const double kVolume[10] = {-1500.5, 1500.25, -1200, 1200, 1800, 3200.125, 0.1, 2, 3, 1e-3};
// The same ten values as text, with both separators, tab and semicolon, and an exponent. They must
// read back exactly equal to kVolume.
const char* const kVolumeLine = "-1500.5;1500.25\t-1200;1200;1800;3200.125;0.1;2;3;1e-3";
// The second target has different edges, 150 and 151, and an axis other than 0, so swapped edges
// or a lost axis would change the checksum.
const TargetLine kTargets[] = {
    {10, "XY", {0, 0, 2000}, 200, {0, 500, 2500}, 200, 0},
    {4, "Z", {-300, 120, 2100}, 150, {300, -120, 2600}, 151, 2},
};

// The checksum of the volume and the targets, from the bytes written out here.
std::uint16_t expectedChecksum(const std::vector<TargetLine>& targets)
{
    // Ten doubles make 80 bytes and each target adds 40, so the two targets of kTargets give 200
    // bytes in all.
    LeBytes b;
    for (double v : kVolume) b.f64(v);
    for (const auto& t : targets) t.put(b);
    return boostCrc16(b.s);
}

// The text of a trajectory file in parts, so that a test can spoil a single one. Four header lines
// come first, which makes lines[0] the fifth line of the file.
struct TrajectoryText {
    std::string title = "Calibration trajectory";
    std::string productId = "3";
    std::string volume = kVolumeLine;
    std::string checksum;
    std::vector<std::string> lines;
    std::string eol = "\n";

    std::string text() const
    {
        std::string s = title + eol + productId + eol + volume + eol + checksum + eol;
        for (const auto& l : lines) s += l + eol;
        return s;
    }
};

TrajectoryText validTrajectory()
{
    TrajectoryText t;
    // The comment and the empty line are there to be skipped: they count as lines of the file but
    // not as targets, and the checksum does not cover them.
    t.lines = {"; boxes of the left side", kTargets[0].text(), "", kTargets[1].text()};
    t.checksum = std::to_string(expectedChecksum({kTargets[0], kTargets[1]}));
    return t;
}

SBTargetsColl readColl(const std::string& text)
{
    std::istringstream is(text);
    SBTargetsColl coll;
    is >> coll;
    return coll;
}

std::string readError(const std::string& text)
{
    return testsupport::errorMessage([&] { readColl(text); });
}

SBTarget parsed(const std::string& line)
{
    // A line that is refused is reported, and the test goes on with the target as it is.
    SBTarget t;
    EXPECT_TRUE(t.fromString(line)) << line;
    return t;
}

std::vector<int> fieldsOf(const SBTarget& t)
{
    // Both centres come before both edges here, unlike in the file, where the first edge is field
    // 6. Expected lists have to follow this order.
    return {t._nNbMeasures,    t._nAxis,          t._aBox1Center[0], t._aBox1Center[1],
            t._aBox1Center[2], t._aBox2Center[0], t._aBox2Center[1], t._aBox2Center[2],
            t._nBox1Size,      t._nBox2Size};
}

TEST(TrajectoryCrc, CheckValueAndAgreementWithBoost)
{
    const std::string digits = "123456789";
    // 0xBB3D is the known check value of this CRC for the digits 1 to 9. The table version and the
    // bitwise version must both give it.
    EXPECT_EQ(trajectoryCrc16(bytesOf(digits), digits.size()), 0xBB3D);
    EXPECT_EQ(trajectoryCrc16Bitwise(bytesOf(digits), digits.size()), 0xBB3D);
    // No bytes leave the starting value of 0, and the null pointer is not read.
    EXPECT_EQ(trajectoryCrc16(nullptr, 0), 0);

    // The fixed seed gives the same strings on every run, so a failing round can be repeated.
    std::mt19937 rng(93);
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 299, which includes the empty string.
        std::string s(rng() % 300, '\0');
        for (char& c : s) c = static_cast<char>(rng() & 0xFF);
        const std::uint16_t table = trajectoryCrc16(bytesOf(s), s.size());
        ASSERT_EQ(table, trajectoryCrc16Bitwise(bytesOf(s), s.size())) << round;
        ASSERT_EQ(table, boostCrc16(s)) << round;
        // Continuing from a part's CRC gives the whole one.
        const std::size_t cut = s.empty() ? 0 : rng() % s.size();
        // The third argument is the CRC to go on from, here that of the first cut bytes.
        ASSERT_EQ(trajectoryCrc16(bytesOf(s) + cut, s.size() - cut,
                                  trajectoryCrc16(bytesOf(s), cut)),
                  table);
    }
}

TEST(SBTargetsColl, ChecksumCoversVolumeThenTargetsAxisLast)
{
    const SBTargetsColl coll = readColl(validTrajectory().text());
    ASSERT_EQ(coll.size(), 2u);
    EXPECT_EQ(coll.computeChecksum(), expectedChecksum({kTargets[0], kTargets[1]}));
    // Reading stores the checksum from the file's fourth line and does not compute it, so the two
    // can be compared.
    EXPECT_EQ(coll.getChecksum(), coll.computeChecksum());

    // Only the volume for an empty list.
    TrajectoryText t = validTrajectory();
    // The stored checksum is still that of two targets. Reading accepts this; the comparison is
    // left to the caller.
    t.lines = {"; nothing"};
    EXPECT_EQ(readColl(t.text()).computeChecksum(), expectedChecksum({}));
    // A default collection: eighty zero bytes.
    EXPECT_EQ(SBTargetsColl().computeChecksum(), boostCrc16(std::string(80, '\0')));
}

TEST(SBTarget, ParsesTheTenFieldsInFileOrder)
{
    const SBTarget t = parsed("10;XY;0;0;2000;200;0;500;2500;200");
    // "XY" gives axis 0, and the two edges stand at the end of the list as fieldsOf() puts them
    // there.
    EXPECT_EQ(fieldsOf(t), (std::vector<int>{10, 0, 0, 0, 2000, 0, 500, 2500, 200, 200}));

    // Tabs and runs of separators, separators at both ends, extra fields.
    EXPECT_EQ(fieldsOf(parsed("\t7;;Z\t\t-1;-2;-3;40;4;5;6;41;;extra;x\t")),
              (std::vector<int>{7, 2, -1, -2, -3, 4, 5, 6, 40, 41}));
}

TEST(SBTarget, AxisFromTheFirstLetterFoundElseZero)
{
    // The letters are looked for in the order X, Y, Z wherever they stand in the text, so "ZX"
    // gives 0 and "ZY" gives 1. Lower case does not count: "axis" and "y" fall back to 0, the same
    // value as X.
    const struct {
        const char* axis;
        int expected;
    } cases[] = {{"X", 0}, {"Y", 1}, {"Z", 2}, {"ZX", 0}, {"ZY", 1}, {"axis", 0}, {"y", 0}};
    SBTarget t;
    for (const auto& c : cases) {
        // The same object after a "Z" line: the axis never carries over.
        ASSERT_TRUE(t.fromString("1;Z;0;0;0;1;0;0;0;1"));
        ASSERT_TRUE(t.fromString(std::string("1;") + c.axis + ";0;0;0;1;0;0;0;1"));
        EXPECT_EQ(t._nAxis, c.expected) << c.axis;
    }
}

TEST(SBTarget, SkipsEmptyCommentAndShortLines)
{
    // These lines are skipped without an error. A leading semicolon makes a comment even of ten
    // good fields, and the doubled one at the end of a line adds no empty tenth field.
    for (const char* line : {"", ";", "; 10;X;0;0;0;1;0;0;0;1", "10", "10;X", "10;X;0;0;0;1;0;0;0",
                             "10;X;0;0;0;1;0;0;0;;", "10;;;X;;0"}) {
        SBTarget t;
        EXPECT_FALSE(t.fromString(line)) << line;
    }
}

TEST(SBTarget, AnythingButAWholeNumberIsAConversionError)
{
    // Numbers are taken strictly: a blank, a plus sign, an exponent, a fraction or a value beyond
    // 32 bits such as 3000000000 is refused. The fields are counted from 1 in file order, so the
    // centre of box 2 begins at field 7.
    const struct {
        const char* line;
        const char* field;
    } cases[] = {
        {"10;XY; 0;0;2000;200;0;500;2500;200", "box 1 centre x (field 3)"},
        {"10 ;XY;0;0;2000;200;0;500;2500;200", "number of measures (field 1)"},
        {"10;XY;0;0;2000;200 ;0;500;2500;200", "box 1 edge (field 6)"},
        {"10;XY;0;0;2000;200;0;500;2500;2e2", "box 2 edge (field 10)"},
        {"10;XY;0;0;2000;200;0;500;+2500;200", "box 2 centre z (field 9)"},
        {"10;XY;0;0;2000;200;0;1.5;2500;200", "box 2 centre y (field 8)"},
        {"10;XY;0;0;2000;200;3000000000;500;2500;200", "box 2 centre x (field 7)"},
        {"ten;XY;0;0;2000;200;0;500;2500;200", "number of measures (field 1)"},
        // Converted as it comes: a bad number on a line too short to keep.
        {"10;XY;0;zero", "box 1 centre y (field 4)"},
        // Non-empty lines without a number.
        {"\t;\t", "number of measures (field 1)"},
        {"   ", "number of measures (field 1)"},
    };
    for (const auto& c : cases) {
        SBTarget t;
        // Only the part naming the field is looked for. A target parsed by itself has no line
        // number to report.
        const std::string message = testsupport::errorMessage([&] { t.fromString(c.line); });
        EXPECT_NE(message.find(c.field), std::string::npos) << c.line << ": " << message;
    }
}

TEST(SBTargetsColl, ConversionErrorsNameTheFieldAndTheLine)
{
    // The sixth field ends with a letter O instead of a zero, which the message has to quote as it
    // stands.
    const std::string bad = "10;XY;0;0;2000;20O;0;500;2500;200";
    TrajectoryText t = validTrajectory();
    t.lines.push_back(bad);  // line 9
    EXPECT_EQ(readError(t.text()), "Bad number \"20O\" for box 1 edge (field 6) on line 9");

    const struct {
        const char* what;
        TrajectoryText text;
        const char* message;
    } cases[] = {
        {"product id above a byte", [] { auto x = validTrajectory(); x.productId = "256"; return x; }(),
         "Bad number \"256\" for product id (field 1) on line 2"},
        {"negative product id", [] { auto x = validTrajectory(); x.productId = "-3"; return x; }(),
         "Bad number \"-3\" for product id (field 1) on line 2"},
        {"blank after product id", [] { auto x = validTrajectory(); x.productId = "3 "; return x; }(),
         "Bad number \"3 \" for product id (field 1) on line 2"},
        {"checksum above 16 bits", [] { auto x = validTrajectory(); x.checksum = "65536"; return x; }(),
         "Bad number \"65536\" for checksum (field 1) on line 4"},
        {"empty checksum", [] { auto x = validTrajectory(); x.checksum = ""; return x; }(),
         "Bad number \"\" for checksum (field 1) on line 4"},
        {"volume value", [] { auto x = validTrajectory(); x.volume = "1;2;3,5"; return x; }(),
         "Bad number \"3,5\" for volume value 3 (field 3) on line 3"},
        {"empty volume line", [] { auto x = validTrajectory(); x.volume = ""; return x; }(),
         "Bad number \"\" for volume value 1 (field 1) on line 3"},
    };
    // The whole message is compared, so the quoted text, the field and the line must all be right.
    for (const auto& c : cases) EXPECT_EQ(readError(c.text.text()), c.message) << c.what;

    // The message names the first line that is not there: two lines are given here, and none
    // below.
    EXPECT_EQ(readError("title\n3\n"), "Missing line 3");
    EXPECT_EQ(readError(""), "Missing line 1");
}

TEST(SBTargetsColl, ReadsTheHeaderAndKeepsWhatTheFileLeavesOut)
{
    SBTargetsColl coll = readColl(validTrajectory().text());
    EXPECT_EQ(coll.getProductId(), 3);
    const auto volume = coll.getUserVolume();
    for (int k = 0; k < 10; ++k) EXPECT_EQ(volume[k], kVolume[k]) << k;
    // The edges 150 and 151 stand at the end, each still with its own box.
    EXPECT_EQ(fieldsOf(coll[1]), (std::vector<int>{4, 2, -300, 120, 2100, 300, -120, 2600, 150, 151}));

    // A second reading replaces the targets and the cursor; a volume line
    // starting with ';' or shorter than ten keeps the volume values it lacks.
    coll.addMeasure();
    coll.setLongestObsFirst(false);
    TrajectoryText t;
    t.productId = "7";
    t.volume = "5;6";
    t.checksum = "12";
    t.lines = {"1;X;0;0;0;1;0;0;0;1"};
    // Read into the same collection, so anything the new text does not set would show its old
    // value.
    std::istringstream(t.text()) >> coll;
    EXPECT_EQ(coll.size(), 1u);
    EXPECT_EQ(coll.getCurTargetIdx(), 0u);
    EXPECT_EQ(coll.getNbMeasuresInCurTarget(), 0u);
    // The flag set by addMeasure() survives the reading, unlike the cursor.
    EXPECT_TRUE(coll.getAdded());
    EXPECT_EQ(coll.getLongestObs(), 1u);
    EXPECT_EQ(coll.getProductId(), 7);
    EXPECT_EQ(coll.getChecksum(), 12);
    EXPECT_EQ(coll.getUserVolume()[0], 5.0);
    // "5;6" replaces the first two volume values; the third is still the one from the first file.
    EXPECT_EQ(coll.getUserVolume()[1], 6.0);
    EXPECT_EQ(coll.getUserVolume()[2], kVolume[2]);

    // The semicolon makes this line a comment, so the 1 and 2 are not taken and the 5 stays.
    t.volume = ";1;2";
    std::istringstream(t.text()) >> coll;
    EXPECT_EQ(coll.getUserVolume()[0], 5.0);

    // Values after the tenth are ignored.
    t.volume = "1;2;3;4;5;6;7;8;9;10;oops";
    std::istringstream(t.text()) >> coll;
    EXPECT_EQ(coll.getUserVolume()[9], 10.0);
}

TEST(SBTargetsColl, CrLfAndLfFilesReadAlike)
{
    TrajectoryText lf = validTrajectory();
    TrajectoryText crlf = lf;
    // The carriage return must be removed before the fields are converted; if it stayed, the last
    // field would be "200" with an extra character and be refused.
    crlf.eol = "\r\n";
    const SBTargetsColl a = readColl(lf.text());
    const SBTargetsColl b = readColl(crlf.text());
    ASSERT_EQ(a.size(), b.size());
    for (unsigned int i = 0; i < a.size(); ++i) EXPECT_EQ(fieldsOf(a[i]), fieldsOf(b[i]));
    EXPECT_EQ(a.getChecksum(), b.getChecksum());
    EXPECT_EQ(a.getUserVolume(), b.getUserVolume());
    EXPECT_EQ(b.computeChecksum(), b.getChecksum());
    // No line end after the last target.
    std::string text = crlf.text();
    // Cuts off the final carriage return and line feed. The last target must be read all the same.
    text.resize(text.size() - 2);
    EXPECT_EQ(readColl(text).size(), 2u);
}

TEST(SBTarget, PointInBoxBoundsAreTheRoundedUpHalfEdge)
{
    SBTarget t;
    t._aBox1Center[0] = 10;
    t._aBox1Center[1] = -20;
    t._aBox1Center[2] = 2000;
    // Half of 5 is 2.5 and is rounded up to 3, so box 1 reaches from 7 to 13 in x. The even edge
    // of 4 below gives exactly 2.
    t._nBox1Size = 5;
    t._aBox2Center[0] = -100;
    t._aBox2Center[1] = 0;
    t._aBox2Center[2] = 0;
    t._nBox2Size = 4;
    for (int axis = 0; axis < 3; ++axis) {
        for (double sign : {1.0, -1.0}) {
            double p1[3] = {10, -20, 2000};
            double p2[3] = {-100, 0, 0};
            // Puts each point exactly on a face of its box, which still counts as inside. The
            // other two coordinates stay at the centre.
            p1[axis] += sign * 3;
            p2[axis] += sign * 2;
            EXPECT_TRUE(t.isPtInsideBox1(p1[0], p1[1], p1[2])) << axis;
            EXPECT_TRUE(t.isPtInsideBox2(p2[0], p2[1], p2[2])) << axis;
            // A step of 0.0001 beyond the face must already be outside.
            p1[axis] += sign * 0.0001;
            p2[axis] += sign * 0.0001;
            EXPECT_FALSE(t.isPtInsideBox1(p1[0], p1[1], p1[2])) << axis;
            EXPECT_FALSE(t.isPtInsideBox2(p2[0], p2[1], p2[2])) << axis;
        }
    }
}

TEST(SBTarget, ScaleBarEndsMayLieEitherWayRound)
{
    // With edges of 200 each box reaches 100 to either side of its centre, so box 2 spans 400 to
    // 600 in y and 2400 to 2600 in z.
    const SBTarget t = parsed("1;X;0;0;2000;200;0;500;2500;200");
    const struct {
        double a[3];
        double b[3];
        bool inside;
    } cases[] = {
        {{0, 0, 2000}, {0, 500, 2500}, true},
        {{50, -90, 1905}, {-100, 600, 2400}, true},
        {{0, 0, 2000}, {0, 0, 2000}, false},      // both in box 1
        {{0, 500, 2500}, {0, 500, 2500}, false},  // both in box 2
        {{0, 0, 2000}, {0, 500, 2701}, false},
        {{1000, 0, 0}, {0, 500, 2500}, false},
    };
    for (const auto& c : cases) {
        // Each case is asked twice with the ends exchanged, and the answer must not depend on
        // which end comes first.
        EXPECT_EQ(t.isSBInside(c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2]), c.inside);
        EXPECT_EQ(t.isSBInside(c.b[0], c.b[1], c.b[2], c.a[0], c.a[1], c.a[2]), c.inside);
    }
}

TEST(SBTarget, GeometryIgnoresTheNumberOfMeasures)
{
    const SBTarget base = parsed("10;Y;1;2;3;4;5;6;7;8");
    EXPECT_TRUE(base.isGeometryIdentical(parsed("99;Y;1;2;3;4;5;6;7;8")));
    // Each line differs from the base in one geometry field and has the same number of measures,
    // so that field alone must make the difference.
    for (const char* other : {"10;Z;1;2;3;4;5;6;7;8", "10;Y;0;2;3;4;5;6;7;8", "10;Y;1;2;0;4;5;6;7;8",
                              "10;Y;1;2;3;0;5;6;7;8", "10;Y;1;2;3;4;0;6;7;8", "10;Y;1;2;3;4;5;6;0;8",
                              "10;Y;1;2;3;4;5;6;7;0"})
        EXPECT_FALSE(base.isGeometryIdentical(parsed(other))) << other;
}

TEST(SBTargetsColl, WalkingMovesOnWhenATargetHasItsMeasures)
{
    TrajectoryText t = validTrajectory();
    // The target in the middle wants no measures, which tests how the cursor gets past it. The
    // requested total is 2 + 0 + 3 = 5.
    t.lines = {"2;X;0;0;0;1;0;0;0;1", "0;X;0;0;0;1;0;0;0;1", "3;X;0;0;0;1;0;0;0;1"};
    SBTargetsColl coll = readColl(t.text());
    EXPECT_EQ(coll.getNbWholeRequestedMeasures(), 5u);
    EXPECT_FALSE(coll.getAdded());

    // State after each call. The second call fills target 0 and moves the cursor on. The third
    // finds target 1 wanting nothing and moves to target 2 without counting, so the total stays at
    // 2. Six calls are therefore needed for five measures.
    const struct {
        unsigned int idx, inTarget, total;
    } after[] = {{0, 1, 1}, {1, 0, 2}, {2, 0, 2}, {2, 1, 3}, {2, 2, 4}, {3, 0, 5}};
    for (const auto& a : after) {
        coll.addMeasure();
        EXPECT_EQ(coll.getCurTargetIdx(), a.idx);
        EXPECT_EQ(coll.getNbMeasuresInCurTarget(), a.inTarget);
        EXPECT_EQ(coll.getNbMeasures(), a.total);
    }
    EXPECT_TRUE(coll.getAdded());
    // The cursor now stands one past the last target. Another call is refused and leaves both the
    // counter and the cursor as they were.
    EXPECT_TRUE(testsupport::raises([&] { coll.addMeasure(); }, "_nCurTargetIdx < size()"));
    EXPECT_EQ(coll.getNbMeasures(), 5u);
    EXPECT_EQ(coll.getCurTargetIdx(), 3u);

    coll.resetAdded();
    EXPECT_FALSE(coll.getAdded());
}

TEST(SBTargetsColl, ResetMeasuresRewindsOnlyTheCursor)
{
    TrajectoryText t = validTrajectory();
    t.lines = {"1;X;0;0;0;1;0;0;0;1", "2;X;0;0;0;1;0;0;0;1"};
    SBTargetsColl coll = readColl(t.text());
    // The first call completes target 0 and the second counts in target 1, so both the index and
    // the total have something to lose.
    coll.addMeasure();
    coll.addMeasure();
    coll.resetMeasures();
    EXPECT_EQ(coll.getCurTargetIdx(), 0u);
    EXPECT_EQ(coll.getNbMeasures(), 0u);
    // The flag is not part of the rewind; resetAdded() is the call that clears it.
    EXPECT_TRUE(coll.getAdded());
    EXPECT_EQ(coll.size(), 2u);
    EXPECT_EQ(SBTargetsColl().getNbWholeRequestedMeasures(), 0u);
}

TEST(SBTargetsColl, ProductIdAcceptsOnlyThree)
{
    TrajectoryText t = validTrajectory();
    // Reading a file takes any id that fits a byte, so the 7 gets in this way although the setter
    // would refuse it.
    t.productId = "7";
    SBTargetsColl coll = readColl(t.text());
    testsupport::LogCapture log("Conductor");
    EXPECT_TRUE(testsupport::raises([&] { coll.setProductId(4); }, "nId == 3"));
    // The refused id has changed nothing, and the failed condition is also written to the log.
    EXPECT_EQ(coll.getProductId(), 7);
    EXPECT_TRUE(log.contains("nId == 3"));
    coll.setProductId(3);
    EXPECT_EQ(coll.getProductId(), 3);
    EXPECT_EQ(SBTargetsColl().getProductId(), 3);
    EXPECT_EQ(SBTargetsColl().getLongestObs(), 0u);
}

// Writes a trajectory into a temporary folder and checks it through the calibration module, with
// the "Conductor" log recorded.
class TrajectoryFile : public ::testing::Test {
protected:
    testsupport::TempDir dir{"sbtraj"};
    std::string path = dir / "left.sbtj";
    testsupport::LogCapture log{"Conductor"};
    boost::array<double, 10> volume;

    // -7 does not occur in kVolume, so a test can see whether the check has filled the volume or
    // left it alone.
    void SetUp() override { volume.fill(-7.0); }
    void write(const TrajectoryText& t) { testsupport::writeFile(path, t.text()); }
    bool valid() { return oapm::StereoCalib::isTrajectoryValid(path, volume); }
};

TEST_F(TrajectoryFile, ACorrectFileIsValidWhateverItsTitleAndProductId)
{
    TrajectoryText t = validTrajectory();
    write(t);
    EXPECT_TRUE(valid());
    for (int k = 0; k < 10; ++k) EXPECT_EQ(volume[k], kVolume[k]);
    // The checksum is computed from the contents of the file and has to match the bytes written
    // out in this test.
    EXPECT_EQ(oapm::StereoCalib::computeTrajectoryChecksum(path),
              expectedChecksum({kTargets[0], kTargets[1]}));

    // The title contains separators and numbers but is not parsed. Neither title nor product id
    // goes into the checksum, so the stored one still fits.
    t.title = "Another title; 1;2;3";
    t.productId = "12";
    write(t);
    EXPECT_TRUE(valid());
    t.eol = "\r\n";
    write(t);
    EXPECT_TRUE(valid());
}

TEST_F(TrajectoryFile, AnEditedBoxBreaksTheChecksum)
{
    TrajectoryText t = validTrajectory();
    const std::string stored = t.checksum;
    // lines[0] is the comment, so this replaces the first target. One edge goes from 200 to 201
    // and the stored checksum stays.
    t.lines[1] = "10;XY;0;0;2000;201;0;500;2500;200";
    write(t);
    EXPECT_FALSE(valid());
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "Bad Trajectory Checksum for " + path));
    // Computing the checksum succeeds even when it differs from the stored one; the trace message
    // names both.
    const unsigned short computed = oapm::StereoCalib::computeTrajectoryChecksum(path);
    EXPECT_NE(std::to_string(computed), stored);
    EXPECT_TRUE(log.has(log4cplus::TRACE_LOG_LEVEL, "Bad Checksum (" + stored + " instead of " +
                                                        std::to_string(computed) +
                                                        " in Trajectory " + path));
    EXPECT_EQ(volume[0], kVolume[0]);  // filled all the same
}

TEST_F(TrajectoryFile, AFileWithoutTargetsIsRefused)
{
    TrajectoryText t = validTrajectory();
    // Both lines are comments, the first one a good target behind a semicolon, so no target is
    // left.
    t.lines = {"; 10;XY;0;0;2000;200;0;500;2500;200", ";"};
    t.checksum = std::to_string(expectedChecksum({}));  // right for the volume alone
    write(t);
    EXPECT_FALSE(valid());
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL, "No data in Trajectory " + path));
    // The checksum is right, so the missing targets must be the one reason given.
    EXPECT_FALSE(log.contains("Bad Trajectory Checksum"));
    EXPECT_EQ(volume[0], kVolume[0]);
}

TEST_F(TrajectoryFile, UnreadableFilesAreInvalidWithChecksumZero)
{
    TrajectoryText t = validTrajectory();
    // The last field has two letters O in place of zeros. The conversion error ends the reading,
    // and the checks report it as an invalid file.
    t.lines.push_back("10;XY;0;0;2000;200;0;500;2500;2OO");
    write(t);
    EXPECT_FALSE(valid());
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "Error reading Trajectory file " + path));
    EXPECT_EQ(volume[0], -7.0);  // left as it was
    EXPECT_EQ(oapm::StereoCalib::computeTrajectoryChecksum(path), 0);

    // An empty path, a missing file, a folder and an odd file name. Each must give false and a
    // checksum of 0 rather than an exception.
    for (const std::string& other :
         {std::string(), dir / "missing.sbtj", dir.path.string(), dir / "bad*name.sbtj"}) {
        EXPECT_FALSE(oapm::StereoCalib::isTrajectoryValid(other, volume)) << other;
        EXPECT_EQ(oapm::StereoCalib::computeTrajectoryChecksum(other), 0) << other;
    }
    // None of these attempts has touched the volume of the caller either.
    EXPECT_EQ(volume[0], -7.0);
}

}  // namespace
